// The distance is the optimal string alignment one (Levenshtein's, with a swap of two
// neighbours counting as one slip), which is how people mistype: "--prest" is one letter from
// "--preset", "lsit" one swap from "list".
#include "run/nearest_name.h"

#include <algorithm>
#include <cctype>

namespace zm {
namespace {

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

size_t Distance(const std::string& a, const std::string& b) {
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

} // namespace

std::string NearestName(const std::string& typed, const std::vector<std::string>& names) {
    // Leading dashes are not letters of the name: "-json" is one dash from "--json".
    auto bare = [](const std::string& s) {
        return Lower(s.substr(
            s.find_first_not_of('-') == std::string::npos ? s.size() : s.find_first_not_of('-')));
    };
    const std::string want = bare(typed);
    if (want.empty() || typed.size() > 64) return "";
    std::string best;
    size_t bestDistance = SIZE_MAX;
    bool tie = false;
    for (const std::string& name : names) {
        const std::string candidate = bare(name);
        const size_t distance = Distance(want, candidate);
        if (distance > 2 || 2 * distance >= candidate.size()) continue;
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance && name != best) {
            tie = true;
        }
    }
    return tie ? "" : best;
}

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& names) {
    const std::string near = NearestName(typed, names);
    return near.empty() ? "" : "; did you mean " + near + "?";
}

} // namespace zm
