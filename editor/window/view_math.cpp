// The view's arithmetic (see view_math.h).
#include "window/view_math.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace zm {

// Maps pixel columns to frames and keeps the visible range valid. ShowAll, ZoomAround and
// ShowFrames each set a rough range and leave ClampView to make it legal. The remaining functions
// choose stereo lanes and menu access keys and share no state. FrameAt may return length itself,
// one past the last frame.
int32_t ViewRange::FrameAt(int x) const {
    const double f = std::floor(first + x * perPixel);
    if (f < 0) return 0;
    if (f > length) return length;
    return static_cast<int32_t>(f);
}

void ClampView(ViewRange* view) {
    if (view->width < 1) view->width = 1;
    const double widest = std::max(1.0, static_cast<double>(view->length)) / view->width;
    // The upper limit is raised to kMinPerPixel for short sounds, as std::clamp needs ordered
    // bounds: 10 frames in 1000 columns would give 0.01. This runs before `first`, whose limit
    // depends on perPixel.
    view->perPixel = std::clamp(view->perPixel, kMinPerPixel, std::max(widest, kMinPerPixel));
    const double maxFirst = std::max(0.0, view->length - view->VisibleFrames());
    view->first = std::clamp(view->first, 0.0, maxFirst);
}

void ShowAll(ViewRange* view) {
    view->first = 0;
    view->perPixel = 1e300;
    ClampView(view);
}

void ZoomAround(ViewRange* view, double factor, int x) {
    const double pinned = view->first + x * view->perPixel;
    view->perPixel *= factor;
    // Settles perPixel before `first` is derived from it: with first 100, 4 frames a pixel and x
    // 50, frame 300 is pinned, and factor 0.5 gives first 200.
    ClampView(view);
    view->first = pinned - x * view->perPixel;
    ClampView(view);
}

void ShowFrames(ViewRange* view, int32_t first, int32_t count) {
    view->perPixel = std::max(1, count) / static_cast<double>(std::max(1, view->width));
    view->first = first;
    ClampView(view);
}

int LaneAt(int y, int top, int height, int channels) {
    if (channels < 2 || height <= 0) return 0;
    return y - top < height / 2 ? 0 : 1;
}

int32_t ChannelOfDrag(int from, int to, int channels) {
    if (channels < 2) return 0;
    return from == to ? from : 2;
}

std::vector<std::string> WithAccessKeys(const std::vector<std::string>& texts) {
    std::set<char> taken;
    auto label = [](const std::string& t) { return t.substr(0, t.find('\t')); };
    // Explicit keys of all items are reserved first, even those of later ones: for "Own" and
    // "&Open" the first becomes "O&wn".
    for (const std::string& t : texts) {
        const std::string l = label(t);
        const size_t amp = l.find('&');
        if (amp != std::string::npos && amp + 1 < l.size())
            taken.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(l[amp + 1]))));
    }
    std::vector<std::string> out;
    for (const std::string& t : texts) {
        const std::string l = label(t);
        if (l.empty() || l.find('&') != std::string::npos) {
            out.push_back(t);
            continue;
        }
        std::string result = t;
        for (size_t i = 0; i < l.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(l[i]);
            if (!std::isalnum(c)) continue;
            const char key = static_cast<char>(std::tolower(c));
            if (taken.count(key)) continue;
            taken.insert(key);
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(i), '&');
            break;
        }
        out.push_back(result);
    }
    return out;
}

} // namespace zm
