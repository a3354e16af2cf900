// The two syntaxes of .x files (text and binary tokens) read into one tree of
// data objects: each with its template name, its own name, the numbers and
// strings of its data in order, and its child objects and references.
#include "platform/mesh/XFileTree.h"

#include "platform/Bytes.h"

#include <charconv>
#include <cstring>

namespace plat {

namespace {

// Checks the 16-byte header, picks a parser by the format it names and lets it fill the XNode tree
// from the remaining bytes. Both parsers take the same path: ParseFile walks the top level, drops
// template declarations and hands each object to ParseObject, which calls itself for child
// objects. The numbers of one object form a flat sequence in file order, without separators or
// grouping, so whoever reads the tree must take them by counts and position, as Cursor does. The
// first failed step leaves its message and returns false through all its callers, which ends the
// parse.
constexpr int kMaxDepth = 64;

// Binary token codes.
enum : uint16_t {
    // Codes 1 to 7 are followed by a payload, which SkipPayload knows how to step over; the codes
    // from 10 on stand alone.
    kTokName = 1, kTokString = 2, kTokInteger = 3, kTokGuid = 5, kTokIntegerList = 6, kTokFloatList = 7,
    kTokOBrace = 10, kTokCBrace = 11, kTokOParen = 12, kTokCParen = 13, kTokOBracket = 14, kTokCBracket = 15,
    kTokOAngle = 16, kTokCAngle = 17, kTokDot = 18, kTokComma = 19, kTokSemicolon = 20, kTokTemplate = 31,
};

// ---- text ------------------------------------------------------------------

class TextParser {
public:
    TextParser(const char* p, const char* end, std::string* error) : m_p(p), m_End(end), m_pError(error) {}

    bool ParseFile(std::vector<XNode>& top) {
        for (;;) {
            SkipSpace();
            if (m_p >= m_End) return true;
            std::string word;
            if (!ReadIdentifier(word)) return Fail("a template or object name was expected");
            if (word == "template") {
                if (!SkipTemplate()) return false;
                continue;
            }
            // The object is built in place. The reference stays valid during the call because top
            // does not grow again until ParseObject has returned.
            top.emplace_back();
            if (!ParseObject(word, top.back(), 0)) return false;
        }
    }

private:
    bool Fail(const char* what) {
        // The first message wins: an outer caller that fails as a consequence cannot replace the
        // more exact reason.
        if (m_pError && m_pError->empty()) *m_pError = what;
        return false;
    }

    // Comments count as space: '#' or "//" runs up to the newline, which the next turn of the loop
    // then passes. A single '/' is left for the caller to refuse.
    void SkipSpace() {
        while (m_p < m_End) {
            char c = *m_p;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                ++m_p;
            } else if (c == '#' || (c == '/' && m_p + 1 < m_End && m_p[1] == '/')) {
                while (m_p < m_End && *m_p != '\n') ++m_p;
            } else {
                break;
            }
        }
    }

    // Digits, '-' and '.' may stand in a name, so ParseObject must test for a number before it
    // tests for a name. The cast is needed where char is signed: bytes from 0x80 up would be
    // negative there, and names outside ASCII would break off.
    static bool IsNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.' || (unsigned char)c >= 0x80;
    }

    bool ReadIdentifier(std::string& out) {
        const char* s = m_p;
        while (m_p < m_End && IsNameChar(*m_p)) ++m_p;
        out.assign(s, m_p);
        return !out.empty();
    }

    // Entered just after the word "template". The template's name and members are passed over
    // unread; only braces are counted, and the one that brings the depth back to 0 ends it.
    bool SkipTemplate() {
        int depth = 0;
        while (m_p < m_End) {
            char c = *m_p++;
            if (c == '{') ++depth;
            else if (c == '}' && --depth <= 0) return true;
        }
        return Fail("unterminated template");
    }

    bool ParseObject(const std::string& type, XNode& node, int depth) {
        // Recursion follows the file's nesting, so the limit bounds the stack. A top-level object
        // has depth 0, so 65 levels are read and a 66th is refused.
        if (depth > kMaxDepth) return Fail("objects nested too deeply");
        node.type = type;
        SkipSpace();
        // The name is optional: "Frame Root {" gives the name Root, "Mesh {" leaves it empty.
        // Where no name can be read, m_p does not move and the test for '{' below reports it.
        if (m_p < m_End && *m_p != '{') ReadIdentifier(node.name);
        SkipSpace();
        if (m_p >= m_End || *m_p != '{') return Fail("'{' expected after an object name");
        ++m_p;
        for (;;) {
            SkipSpace();
            if (m_p >= m_End) return Fail("unexpected end of file inside an object");
            char c = *m_p;
            if (c == '}') {
                ++m_p;
                return true;
            }
            // Separators carry no meaning here: "2;1.0;,3.5;;" simply adds 2, 1 and 3.5 to the
            // numbers.
            if (c == ',' || c == ';') {
                ++m_p;
            } else if (c == '<') {
                const char* close = static_cast<const char*>(std::memchr(m_p, '>', size_t(m_End - m_p)));
                if (!close) return Fail("unterminated GUID");
                m_p = close + 1;
            } else if (c == '"') {
                const char* close = static_cast<const char*>(std::memchr(m_p + 1, '"', size_t(m_End - m_p - 1)));
                if (!close) return Fail("unterminated string");
                // The text between the quotes is taken as it stands, without escapes, so a
                // backslash in a texture path stays one backslash.
                node.strings.emplace_back(m_p + 1, close);
                m_p = close + 1;
            } else if (c == '{') {
                ++m_p;
                SkipSpace();
                XNode ref;
                ref.isReference = true;
                ReadIdentifier(ref.name);
                // Whatever follows the name, such as a GUID, is dropped up to the closing brace.
                const char* close = static_cast<const char*>(std::memchr(m_p, '}', size_t(m_End - m_p)));
                if (!close) return Fail("unterminated reference");
                m_p = close + 1;
                node.children.push_back(std::move(ref));
            } else if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
                // from_chars takes a leading '-' but no leading '+', so the plus is passed first.
                // It ignores the locale, so '.' is the decimal point on every machine.
                if (c == '+') ++m_p;
                double value = 0;
                auto [end, ec] = std::from_chars(m_p, m_End, value);
                if (ec != std::errc() || end == m_p) return Fail("a number could not be read");
                m_p = end;
                node.nums.AddDouble(value);
            } else if (IsNameChar(c)) {
                std::string word;
                ReadIdentifier(word);
                node.children.emplace_back();
                // The child consumes its own closing brace, so this loop goes on with the parent's
                // next member.
                if (!ParseObject(word, node.children.back(), depth + 1)) return false;
            } else {
                return Fail("unexpected character in an object");
            }
        }
    }

    const char* m_p;
    const char* m_End;
    std::string* m_pError;
};

// ---- binary ----------------------------------------------------------------

class BinaryParser {
public:
    BinaryParser(const uint8_t* p, size_t size, bool doubles, std::string* error)
        : m_In(p, size), m_bDoubles(doubles), m_pError(error) {}

    bool ParseFile(std::vector<XNode>& top) {
        // A single byte left at the end is not ignored: Token cannot read 16 bits from it and the
        // parse fails.
        while (m_In.Remaining() > 0) {
            uint16_t tok;
            if (!Token(tok)) return false;
            if (tok == kTokTemplate) {
                if (!SkipTemplate()) return false;
                continue;
            }
            if (tok != kTokName) return Fail("a template or object name was expected");
            std::string type;
            if (!NamePayload(type)) return false;
            top.emplace_back();
            if (!ParseObject(type, top.back(), 0)) return false;
        }
        return true;
    }

private:
    bool Fail(const char* what) {
        if (m_pError && m_pError->empty()) *m_pError = what;
        return false;
    }
    // Every read goes through the reader, which never passes the end; a short
    // read fails the parse.
    bool InFile() { return m_In.Ok() || Fail("unexpected end of file"); }
    bool U16(uint16_t& v) {
        v = m_In.ReadU16();
        return InFile();
    }
    bool U32(uint32_t& v) {
        v = m_In.ReadU32();
        return InFile();
    }
    bool Token(uint16_t& tok) { return U16(tok); }
    bool NamePayload(std::string& out) {
        uint32_t len;
        if (!U32(len)) return false;
        std::span<const uint8_t> text = m_In.Take(len);
        // The length comes from the file, so the text is copied only once the reader has confirmed
        // that all of it is there.
        if (!InFile()) return false;
        out.assign(reinterpret_cast<const char*>(text.data()), text.size());
        return true;
    }
    // A list of n items of the given width must fit in what is left.
    bool ListFits(uint32_t n, size_t width) {
        // Dividing what is left avoids a product that could overflow: with 100 bytes left and a
        // width of 8, 12 items pass and 13 fail. Callers may then compute n * width freely.
        return n <= m_In.Remaining() / width || Fail("a list is longer than the file");
    }
    // Steps over the payload of a token read elsewhere.
    bool SkipPayload(uint16_t tok) {
        uint32_t n;
        switch (tok) {
        case kTokName: {
            std::string s;
            return NamePayload(s);
        }
        case kTokString: {
            std::string s;
            uint16_t term;
            return NamePayload(s) && U16(term);
        }
        case kTokInteger: return U32(n);
        case kTokGuid: return m_In.Skip(16) || InFile();
        case kTokIntegerList: return U32(n) && ListFits(n, 4) && m_In.Skip(size_t(n) * 4);
        case kTokFloatList: {
            size_t w = m_bDoubles ? 8 : 4;
            return U32(n) && ListFits(n, w) && m_In.Skip(size_t(n) * w);
        }
        default: return true;
        }
    }
    bool SkipTemplate() {
        int depth = 0;
        while (m_In.Remaining() > 0) {
            uint16_t tok;
            // The payload must be stepped over before the next token is read, or its bytes would
            // be taken for tokens: an integer 10 holds the same value as kTokOBrace and would
            // upset the depth.
            if (!Token(tok) || !SkipPayload(tok)) return false;
            if (tok == kTokOBrace) ++depth;
            else if (tok == kTokCBrace && --depth <= 0) return true;
        }
        return Fail("unterminated template");
    }

    bool ParseObject(const std::string& type, XNode& node, int depth) {
        if (depth > kMaxDepth) return Fail("objects nested too deeply");
        node.type = type;
        uint16_t tok;
        if (!Token(tok)) return false;
        if (tok == kTokName) {
            // tok now holds the token after the name, so the brace test below serves named and
            // unnamed objects alike.
            if (!NamePayload(node.name) || !Token(tok)) return false;
        }
        if (tok != kTokOBrace) return Fail("'{' expected after an object name");
        for (;;) {
            if (!Token(tok)) return false;
            switch (tok) {
            case kTokCBrace: return true;
            case kTokComma:
            case kTokSemicolon: break;
            case kTokGuid:
                if (!SkipPayload(tok)) return false;
                break;
            case kTokInteger: {
                uint32_t v;
                if (!U32(v)) return false;
                // Integers are taken as unsigned: 0xFFFFFFFF becomes 4294967295, not -1. A double
                // holds every 32-bit value exactly.
                node.nums.AddDouble(v);
                break;
            }
            case kTokIntegerList: {
                uint32_t n;
                if (!U32(n) || !ListFits(n, 4)) return false;
                // The list is passed as a pointer into the file's bytes, which Cursor later reads
                // in place, so the input must outlive the tree. Bytes pointed at this way may be
                // unaligned and are read with memcpy.
                node.nums.AddList(XNumbers::Kind::Int32, n, m_In.Take(size_t(n) * 4).data());
                break;
            }
            case kTokFloatList: {
                uint32_t n;
                size_t w = m_bDoubles ? 8 : 4;
                if (!U32(n) || !ListFits(n, w)) return false;
                node.nums.AddList(m_bDoubles ? XNumbers::Kind::Float64 : XNumbers::Kind::Float32, n,
                                  m_In.Take(size_t(n) * w).data());
                break;
            }
            case kTokString: {
                std::string s;
                uint16_t term;
                // A string token is a name payload followed by one more 16-bit value, which is
                // read to keep the position right and then dropped.
                if (!NamePayload(s) || !U16(term)) return false;
                node.strings.push_back(std::move(s));
                break;
            }
            case kTokOBrace: {   // a reference: { name [guid] }
                XNode ref;
                ref.isReference = true;
                // Tokens other than names are skipped with their payload. If several names appear,
                // the last one stays.
                for (;;) {
                    if (!Token(tok)) return false;
                    if (tok == kTokCBrace) break;
                    if (tok == kTokName) {
                        if (!NamePayload(ref.name)) return false;
                    } else if (!SkipPayload(tok)) {
                        return false;
                    }
                }
                node.children.push_back(std::move(ref));
                break;
            }
            case kTokName: {
                std::string childType;
                if (!NamePayload(childType)) return false;
                node.children.emplace_back();
                if (!ParseObject(childType, node.children.back(), depth + 1)) return false;
                break;
            }
            default: return Fail("unexpected token in an object");
            }
        }
    }

    ByteReader m_In;
    bool m_bDoubles;
    std::string* m_pError;
};

} // namespace

// The header is four fields of four characters: "xof ", version, format and float size. On failure
// top may hold half-read objects, so callers should use it only after true.
bool ParseXTree(const uint8_t* data, size_t size, std::vector<XNode>& top, std::string* error) {
    top.clear();
    // The size is tested first, so the comparisons of all four fields stay within the data.
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        if (error) *error = "not a .x file (no \"xof \" header)";
        return false;
    }
    const char* h = reinterpret_cast<const char*>(data);
    if (std::memcmp(h + 4, "0302", 4) != 0 && std::memcmp(h + 4, "0303", 4) != 0) {
        if (error) *error = "unknown .x version";
        return false;
    }
    bool doubles;
    // Checked for text files too, although only the binary parser uses it, to choose 4 or 8 bytes
    // per float in a list.
    if (std::memcmp(h + 12, "0032", 4) == 0) doubles = false;
    else if (std::memcmp(h + 12, "0064", 4) == 0) doubles = true;
    else {
        if (error) *error = "unknown float size in the header";
        return false;
    }
    // A fresh string, because Fail writes only into an empty one: an old message in the caller's
    // string would otherwise hide the new one.
    std::string err;
    bool ok;
    if (std::memcmp(h + 8, "txt ", 4) == 0) {
        TextParser parser(h + 16, h + size, &err);
        ok = parser.ParseFile(top);
    } else if (std::memcmp(h + 8, "bin ", 4) == 0) {
        BinaryParser parser(data + 16, size - 16, doubles, &err);
        ok = parser.ParseFile(top);
    } else {
        err = "compressed or unknown .x format";
        ok = false;
    }
    if (!ok && error) *error = err;
    return ok;
}

} // namespace plat
