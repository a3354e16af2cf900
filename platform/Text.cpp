// ASCII case folding and comparison of names and keywords.
#include "platform/Text.h"

namespace plat {

// Folds and compares text byte by byte through FoldAscii, with CompareNoCaseAscii as the single
// comparison behind both the equality test and the substring search.
std::string FoldedAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

bool EqualNoCaseAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareNoCaseAscii(a, b) == 0;
}

int CompareNoCaseAscii(std::string_view a, std::string_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        // The cast fixes the order whether plain char is signed or not: byte 0xE1 becomes -31 and
        // sorts before 'a', 97.
        const signed char ca = static_cast<signed char>(FoldAscii(a[i]));
        const signed char cb = static_cast<signed char>(FoldAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool ContainsNoCaseAscii(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    // An empty part matches at start 0, even in an empty text.
    for (size_t start = 0; start + part.size() <= text.size(); ++start)
        if (CompareNoCaseAscii(text.substr(start, part.size()), part) == 0) return true;
    return false;
}

} // namespace plat
