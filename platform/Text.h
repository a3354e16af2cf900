// ASCII case folding and comparison: the one rule every name and keyword match
// of the program uses. Only A-Z fold; the game's text is code page 1250, so a
// byte of 0x80 or above is a letter of its own and is never changed, whatever
// the user's locale says.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// A name given: a text that is there and not empty. A fixed field of a record
// read from a file counts as named when its first byte is not the end, whether
// or not the field is terminated.
constexpr bool Named(const char* text) { return text && text[0]; }

// A-Z to a-z; every other byte as it is.
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The text with A-Z folded to a-z.
std::string FoldedAscii(std::string_view text);

bool EqualNoCaseAscii(std::string_view a, std::string_view b);

// 0 when equal ignoring the case of A-Z; otherwise -1 or 1: the first differing
// pair of folded bytes decides, compared as signed chars (the way the game's
// text has always compared, so bytes of 0x80 and above sort before ASCII);
// when one text is the start of the other, the longer is greater.
int CompareNoCaseAscii(std::string_view a, std::string_view b);

// True when part occurs in text ignoring the case of A-Z; an empty part occurs
// in every text.
bool ContainsNoCaseAscii(std::string_view text, std::string_view part);

} // namespace plat
