// Seeded damage to the bytes of a data file.
#include "tests/harness/Damage.h"

#include <array>
#include <cstring>
#include <vector>

namespace test {
namespace {

// The damage's own dice (not the game's generator, which a run reseeds): the
// same seed draws the same numbers on every machine.
class Dice {
public:
    explicit Dice(uint32_t seed) : m_state(uint64_t(seed) * 0x9E3779B97F4A7C15ull + 1) {}

    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (0 when n is 0).
    size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }
    bool OneIn(size_t n) { return Below(n) == 0; }
    // A place in [0, size): half the time in the first `head` bytes, where the
    // headers keep their counts and sizes.
    size_t Place(size_t size, size_t head) { return OneIn(2) ? Below(std::min(size, head)) : Below(size); }

private:
    uint64_t m_state;
};

bool IsText(const std::string& bytes) { return bytes.find('\0') == std::string::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(char c) { return IsDigit(c) || IsLetter(c) || c == '_'; }

struct Span {
    size_t at, length;
};

// Picks some of the spans, each with a chance of one in `oneIn`, never none.
std::vector<Span> SomeOf(const std::vector<Span>& spans, size_t oneIn, Dice& dice) {
    std::vector<Span> picked;
    for (const Span& s : spans)
        if (dice.OneIn(oneIn)) picked.push_back(s);
    if (picked.empty() && !spans.empty()) picked.push_back(spans[dice.Below(spans.size())]);
    return picked;
}

// Replaces the spans (in order, not overlapping) by what `make` gives for each.
template <typename Make>
std::string Replaced(const std::string& bytes, const std::vector<Span>& spans, Make make) {
    std::string out;
    size_t from = 0;
    for (const Span& s : spans) {
        out.append(bytes, from, s.at - from);
        out += make(bytes.substr(s.at, s.length));
        from = s.at + s.length;
    }
    out.append(bytes, from, std::string::npos);
    return out;
}

std::string Cut(const std::string& bytes, Dice& dice) {
    if (bytes.size() < 2) return bytes;
    return bytes.substr(0, 1 + dice.Place(bytes.size() - 1, 64));
}

std::string FlipBits(std::string bytes, Dice& dice) {
    if (bytes.empty()) return bytes;
    const size_t flips = 1 + dice.Below(16);
    for (size_t i = 0; i < flips; ++i) bytes[dice.Place(bytes.size(), 256)] ^= char(1 << dice.Below(8));
    return bytes;
}

std::string LongLine(const std::string& bytes, Dice& dice) {
    const char filler = dice.OneIn(2) ? '9' : 'a';
    if (!IsText(bytes)) {
        std::string out = bytes;
        out.insert(dice.Place(bytes.size() + 1, 256), std::string(kLongLineLength, filler) + "\n");
        return out;
    }
    // A line that starts with a keyword of the file, so the reader takes it in.
    std::vector<size_t> lineStarts{0};
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && i + 1 < bytes.size()) lineStarts.push_back(i + 1);
    const size_t wordAt = lineStarts[dice.Below(lineStarts.size())];
    size_t wordEnd = wordAt;
    while (wordEnd < bytes.size() && wordEnd - wordAt < 64 && bytes[wordEnd] != ' ' && bytes[wordEnd] != '\t' &&
           bytes[wordEnd] != '\r' && bytes[wordEnd] != '\n')
        ++wordEnd;
    std::string line = bytes.substr(wordAt, wordEnd - wordAt) + " ";
    line += std::string(kLongLineLength - line.size(), filler);
    std::string out = bytes;
    out.insert(lineStarts[dice.Below(lineStarts.size())], line + "\n");
    return out;
}

// Numbers of a text: an optional minus, digits, a fraction and an exponent,
// not inside a word ("g_mWorld2", "1.5.2").
std::vector<Span> TextNumbers(const std::string& text) {
    std::vector<Span> spans;
    size_t i = 0;
    while (i < text.size()) {
        const bool starts = IsDigit(text[i]) || (text[i] == '-' && i + 1 < text.size() && IsDigit(text[i + 1]));
        if (!starts || (i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == '.'))) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IsDigit(text[end])) ++end;
        if (end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1]))
            for (++end; end < text.size() && IsDigit(text[end]);) ++end;
        if (end + 1 < text.size() && (text[end] == 'e' || text[end] == 'E')) {
            size_t e = end + 1;
            if (e < text.size() && (text[e] == '-' || text[e] == '+')) ++e;
            if (e < text.size() && IsDigit(text[e]))
                for (end = e; end < text.size() && IsDigit(text[end]);) ++end;
        }
        spans.push_back({i, end - i});
        i = end;
    }
    return spans;
}

std::string BadNumbers(const std::string& bytes, Dice& dice) {
    if (IsText(bytes)) {
        static const char* const kBad[] = {"2147483648",           "-2147483649", "4294967296", "-1",
                                           "-2147483648",          "0",           "1e39",       "-1e39",
                                           "99999999999999999999", "1e-39"};
        return Replaced(bytes, SomeOf(TextNumbers(bytes), 3, dice),
                        [&](const std::string&) { return std::string(kBad[dice.Below(std::size(kBad))]); });
    }
    // Binary: little-endian words that, read as a count, a size or an offset,
    // are far beyond the file.
    if (bytes.size() < 4) return bytes;
    static const uint32_t kBad[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x40000000u, 0x00010000u, 0xFFFFu};
    std::string out = bytes;
    const size_t words = 1 + dice.Below(8);
    for (size_t i = 0; i < words; ++i) {
        const size_t at = dice.Place(out.size() - 3, 128);
        const uint32_t v = kBad[dice.Below(std::size(kBad))];
        for (size_t b = 0; b < 4; ++b) out[at + b] = char(v >> (8 * b));
    }
    return out;
}

// A word that names a file: it holds a letter, does not start like a number,
// and has a folder separator or an extension that starts with a letter.
bool IsName(std::string_view word) {
    if (word.size() < 3 || IsDigit(word[0]) || word[0] == '-' || word[0] == '.') return false;
    bool letter = false;
    for (char c : word) letter = letter || IsLetter(c);
    if (!letter) return false;
    if (word.find('\\') != std::string_view::npos || word.find('/') != std::string_view::npos) return true;
    const size_t dot = word.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= word.size() || word.size() - dot - 1 > 4) return false;
    return IsLetter(word[dot + 1]);
}

bool IsNameChar(char c) {
    return IsWordChar(c) || c == '.' || c == '\\' || c == '/' || c == '-' || c == '!' || c == ':';
}

std::string ClimbingNames(const std::string& bytes, Dice& dice, const std::string& outside) {
    constexpr std::string_view kClimb = "..\\..\\..\\";
    std::vector<Span> names;
    const bool text = IsText(bytes);
    for (size_t i = 0; i < bytes.size();) {
        if (!IsNameChar(bytes[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < bytes.size() && IsNameChar(bytes[end])) ++end;
        // In binary files the name keeps its length, so it must hold the climb.
        if (IsName(std::string_view(bytes).substr(i, end - i)) && (text || end - i > kClimb.size() + 2))
            names.push_back({i, end - i});
        i = end;
    }
    return Replaced(bytes, SomeOf(names, 2, dice), [&](const std::string& name) {
        if (!text) return std::string(kClimb) + name.substr(kClimb.size());
        const size_t slash = name.find_last_of("\\/");
        const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
        const std::string choices[] = {"..\\..\\" + base,       std::string(kClimb) + base,
                                       "worlds\\..\\..\\..\\" + base, outside + "\\" + base,
                                       outside + "/" + base,    "C:\\" + base};
        return choices[dice.Below(std::size(choices))];
    });
}

std::string Junk(const std::string& bytes, Dice& dice) {
    std::string out(bytes.empty() ? 1 + dice.Below(4096) : bytes.size(), '\0');
    for (char& c : out) c = char(dice.Next());
    return out;
}

constexpr std::array<std::pair<Damage, const char*>, 7> kNames{{{Damage::Cut, "cut"},
                                                                {Damage::Emptied, "empty"},
                                                                {Damage::FlippedBits, "bits"},
                                                                {Damage::LongLine, "longline"},
                                                                {Damage::BadNumbers, "numbers"},
                                                                {Damage::ClimbingNames, "names"},
                                                                {Damage::Junk, "junk"}}};

} // namespace

const char* DamageName(Damage damage) {
    for (const auto& [d, name] : kNames)
        if (d == damage) return name;
    return "?";
}

std::optional<Damage> DamageFromName(std::string_view name) {
    for (const auto& [d, n] : kNames)
        if (name == n) return d;
    return std::nullopt;
}

std::optional<std::string> Damaged(const std::string& bytes, Damage damage, uint32_t seed,
                                   const std::string& outside) {
    Dice dice(seed);
    std::string out;
    switch (damage) {
    case Damage::Cut: out = Cut(bytes, dice); break;
    case Damage::Emptied: out.clear(); break;
    case Damage::FlippedBits: out = FlipBits(bytes, dice); break;
    case Damage::LongLine: out = LongLine(bytes, dice); break;
    case Damage::BadNumbers: out = BadNumbers(bytes, dice); break;
    case Damage::ClimbingNames: out = ClimbingNames(bytes, dice, outside); break;
    case Damage::Junk: out = Junk(bytes, dice); break;
    }
    if (out == bytes) return std::nullopt;
    return out;
}

} // namespace test
