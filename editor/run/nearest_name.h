// "did you mean ...": the name a mistyped word was most likely meant to be.
#pragma once

#include <string>
#include <vector>

namespace zm {

// The name nearest to `typed` among `names`, compared without case, when it is near enough to
// be a slip of the keys: at most two letters added, dropped, changed or swapped next to each
// other, and fewer than half of the name's letters. "" when none is (or two are equally near).
std::string NearestName(const std::string& typed, const std::vector<std::string>& names);

// "; did you mean NAME?" for the nearest name, or "".
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& names);

} // namespace zm
