// The effect file parser: finds our declarations in the GLSL text, checks them,
// and leaves GLSL for each stage that keeps the file's line numbers.
#include "platform/effect/EffectSource.h"

#include "platform/gfx/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace plat::effect {

namespace {

// ---- Lexer --------------------------------------------------------------------------

enum class Tok : uint8_t { Ident, Number, String, Punct, Directive, End };

// One token of the file. text is a view into the source, so tokens are usable only while that text
// lives. begin and end are byte offsets, end not included, and take in a string's quotes; the
// edits that cut declarations out of the GLSL are built from them. line is the line the token
// starts on.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;   // a string's text without the quotes
    size_t begin = 0, end = 0;
    int line = 1;
};

// Thrown by Fail from any depth of the lexer or parser and caught in ParseEffect, which turns it
// into the "file(line): message" text. Parsing therefore stops at the first error.
struct Failure {
    int line;
    std::string what;
};

// Marked noreturn so that functions and lambdas with a result can end in it without returning a
// made-up value.
[[noreturn]] void Fail(int line, std::string what) { throw Failure{line, std::move(what)}; }

// Cuts the text into tokens in a single forward pass. Punctuation comes out one character at a
// time, so "<=" is two tokens and a minus sign is never part of the number after it.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    Token Next() {
        SkipSpaceAndComments();
        Token t;
        t.begin = m_pos;
        t.line = m_line;
        // At the end of the text the token keeps its default kind, End, with empty text. Calling
        // Next again gives the same token, so a parser loop has to test for End itself or it would
        // spin here.
        if (m_pos >= m_text.size()) {
            t.end = m_pos;
            return t;
        }
        char c = m_text[m_pos];
        if (c == '#') {   // a preprocessor line, continuation lines included
            size_t s = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '\n') {
                // A backslash right before the line break carries the directive on to the next
                // line. The break is counted here because SkipSpaceAndComments will not see it;
                // the token keeps the line of its '#', taken above.
                if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') {
                    m_pos += 2;
                    ++m_line;
                    continue;
                }
                ++m_pos;
            }
            t.kind = Tok::Directive;
            t.text = m_text.substr(s, m_pos - s);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t s = m_pos;
            while (m_pos < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                ++m_pos;
            t.kind = Tok::Ident;
            t.text = m_text.substr(s, m_pos - s);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && m_pos + 1 < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos + 1])))) {
            size_t s = m_pos;
            while (m_pos < m_text.size()) {
                char d = m_text[m_pos];
                // A sign belongs to the number only right after an exponent letter: "1e-5" is one
                // token, "1-5" is three. In a hexadecimal number E is a digit, so "0x1E-5" ends
                // before the minus.
                bool exponentSign = (d == '+' || d == '-') && m_pos > s && (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E') &&
                                    !(m_text.substr(s, 2) == "0x" || m_text.substr(s, 2) == "0X");
                // Letters are taken in as well, for suffixes, exponents and hex digits. Something
                // like "2abc" thus becomes one Number token, which ToNumber refuses later.
                if (std::isalnum(static_cast<unsigned char>(d)) || d == '.' || exponentSign)
                    ++m_pos;
                else
                    break;
            }
            t.kind = Tok::Number;
            t.text = m_text.substr(s, m_pos - s);
        } else if (c == '"') {
            // s is past the opening quote, so text leaves the quotes out, while t.begin still
            // points at the quote itself.
            size_t s = ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\n') ++m_pos;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"') Fail(t.line, "a text in quotes does not end on its line");
            t.kind = Tok::String;
            t.text = m_text.substr(s, m_pos - s);
            ++m_pos;
        } else {
            t.kind = Tok::Punct;
            t.text = m_text.substr(m_pos, 1);
            ++m_pos;
        }
        t.end = m_pos;
        return t;
    }

private:
    void SkipSpaceAndComments() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '*') {
                int startLine = m_line;
                size_t close = m_text.find("*/", m_pos + 2);
                if (close == std::string_view::npos) Fail(startLine, "a comment /* is never closed");
                // Line breaks inside the comment have to be counted, or every token after it would
                // report too small a line.
                for (size_t i = m_pos; i < close; ++i)
                    if (m_text[i] == '\n') ++m_line;
                m_pos = close + 2;
            } else {
                break;
            }
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

// ---- Vocabulary ------------------------------------------------------------------------

struct Named {
    // A word of the effect format and the device value it stands for. The tables below are
    // searched by Lookup without regard to case and listed by Joined in error messages, so an
    // entry added here is accepted and shown in the message at once.
    const char* name;
    uint32_t value;
};

const Named kCompare[] = {{"NEVER", gfx::kCmpNever},       {"LESS", gfx::kCmpLess},
                          {"EQUAL", gfx::kCmpEqual},       {"LESSEQUAL", gfx::kCmpLessEqual},
                          {"GREATER", gfx::kCmpGreater},   {"NOTEQUAL", gfx::kCmpNotEqual},
                          {"GREATEREQUAL", gfx::kCmpGreaterEqual}, {"ALWAYS", gfx::kCmpAlways}};
const Named kBlend[] = {{"ZERO", gfx::kBlendZero},           {"ONE", gfx::kBlendOne},
                        {"SRCCOLOR", gfx::kBlendSrcColor},   {"INVSRCCOLOR", gfx::kBlendInvSrcColor},
                        {"SRCALPHA", gfx::kBlendSrcAlpha},   {"INVSRCALPHA", gfx::kBlendInvSrcAlpha},
                        {"DESTALPHA", gfx::kBlendDestAlpha}, {"INVDESTALPHA", gfx::kBlendInvDestAlpha},
                        {"DESTCOLOR", gfx::kBlendDestColor}, {"INVDESTCOLOR", gfx::kBlendInvDestColor},
                        {"SRCALPHASAT", gfx::kBlendSrcAlphaSat}};
const Named kBlendOp[] = {{"ADD", gfx::kBlendOpAdd}, {"SUBTRACT", gfx::kBlendOpSubtract},
                          {"REVSUBTRACT", gfx::kBlendOpRevSubtract}, {"MIN", gfx::kBlendOpMin},
                          {"MAX", gfx::kBlendOpMax}};
const Named kStencilOp[] = {{"KEEP", gfx::kStencilKeep},       {"ZERO", gfx::kStencilZero},
                            {"REPLACE", gfx::kStencilReplace}, {"INCRSAT", gfx::kStencilIncrSat},
                            {"DECRSAT", gfx::kStencilDecrSat}, {"INVERT", gfx::kStencilInvert},
                            {"INCR", gfx::kStencilIncr},       {"DECR", gfx::kStencilDecr}};
const Named kCull[] = {{"NONE", gfx::kCullNone}, {"CW", gfx::kCullCW}, {"CCW", gfx::kCullCCW}};
const Named kFill[] = {{"POINT", gfx::kFillPoint}, {"WIREFRAME", gfx::kFillWireframe}, {"SOLID", gfx::kFillSolid}};
const Named kBool[] = {{"FALSE", 0}, {"TRUE", 1}};
const Named kColourBits[] = {{"RED", gfx::kColorWriteRed}, {"GREEN", gfx::kColorWriteGreen},
                             {"BLUE", gfx::kColorWriteBlue}, {"ALPHA", gfx::kColorWriteAlpha}};
const Named kFilter[] = {{"NONE", gfx::kTexfNone}, {"POINT", gfx::kTexfPoint}, {"LINEAR", gfx::kTexfLinear},
                         {"ANISOTROPIC", gfx::kTexfAnisotropic}};
const Named kAddress[] = {{"WRAP", gfx::kAddressWrap}, {"MIRROR", gfx::kAddressMirror}, {"CLAMP", gfx::kAddressClamp}};

// How the value of a pass state is written, which picks the branch of StateValue that reads it. A
// new kind needs a case there, otherwise its states would all read as 0.
enum class Kind : uint8_t { Bool, Compare, Blend, BlendOp, StencilOp, Cull, Fill, ColourMask, Number, Float };

// One pass state: the name used in the file, the device state it sets and the way its value is
// read.
struct StateInfo {
    const char* name;
    gfx::RenderState state;
    Kind kind;
};

using RS = gfx::RenderState;
const StateInfo kStates[] = {
    {"ZEnable", RS::ZEnable, Kind::Bool},
    {"ZWriteEnable", RS::ZWriteEnable, Kind::Bool},
    {"ZFunc", RS::ZFunc, Kind::Compare},
    {"AlphaBlendEnable", RS::AlphaBlendEnable, Kind::Bool},
    {"SrcBlend", RS::SrcBlend, Kind::Blend},
    {"DestBlend", RS::DestBlend, Kind::Blend},
    {"BlendOp", RS::BlendOp, Kind::BlendOp},
    {"AlphaTestEnable", RS::AlphaTestEnable, Kind::Bool},
    {"AlphaRef", RS::AlphaRef, Kind::Number},
    {"AlphaFunc", RS::AlphaFunc, Kind::Compare},
    {"CullMode", RS::CullMode, Kind::Cull},
    {"FillMode", RS::FillMode, Kind::Fill},
    {"StencilEnable", RS::StencilEnable, Kind::Bool},
    {"StencilFail", RS::StencilFail, Kind::StencilOp},
    {"StencilZFail", RS::StencilZFail, Kind::StencilOp},
    {"StencilPass", RS::StencilPass, Kind::StencilOp},
    {"StencilFunc", RS::StencilFunc, Kind::Compare},
    {"StencilRef", RS::StencilRef, Kind::Number},
    {"StencilMask", RS::StencilMask, Kind::Number},
    {"StencilWriteMask", RS::StencilWriteMask, Kind::Number},
    {"TwoSidedStencilMode", RS::TwoSidedStencilMode, Kind::Bool},
    {"CcwStencilFail", RS::CcwStencilFail, Kind::StencilOp},
    {"CcwStencilZFail", RS::CcwStencilZFail, Kind::StencilOp},
    {"CcwStencilPass", RS::CcwStencilPass, Kind::StencilOp},
    {"CcwStencilFunc", RS::CcwStencilFunc, Kind::Compare},
    {"ColorWriteEnable", RS::ColorWriteEnable, Kind::ColourMask},
    {"DepthBias", RS::DepthBias, Kind::Float},
    {"SlopeScaleDepthBias", RS::SlopeScaleDepthBias, Kind::Float},
};

// A GLSL type a parameter may have, with its shape. The parser takes rows > 1 as the sign of a
// matrix, and rows * columns as the count of numbers in one value.
struct TypeInfo {
    const char* glsl;
    ParamType type;
    ParamClass cls;
    uint32_t rows, columns;
};
const TypeInfo kTypes[] = {
    {"float", ParamType::Float, ParamClass::Scalar, 1, 1},
    {"vec2", ParamType::Float, ParamClass::Vector, 1, 2},
    {"vec3", ParamType::Float, ParamClass::Vector, 1, 3},
    {"vec4", ParamType::Float, ParamClass::Vector, 1, 4},
    {"mat4", ParamType::Float, ParamClass::MatrixRows, 4, 4},
    {"int", ParamType::Int, ParamClass::Scalar, 1, 1},
    {"bool", ParamType::Bool, ParamClass::Scalar, 1, 1},
    {"sampler2D", ParamType::Texture2D, ParamClass::Object, 1, 1},
    {"samplerCube", ParamType::TextureCube, ParamClass::Object, 1, 1},
};

// The match is exact, case included, as GLSL type names are. Null means the type cannot be a
// parameter; ParseValue also gets null for constructors outside the table and then keeps their
// numbers as written.
const TypeInfo* FindType(std::string_view name) {
    for (const TypeInfo& t : kTypes)
        if (name == t.glsl) return &t;
    return nullptr;
}

std::string Joined(const Named* table, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += table[i].name;
    }
    return s;
}

// Takes the table by reference to an array so its size is deduced. An empty result means the word
// is unknown, which has to stay distinct from a found value of 0, such as FALSE.
template <size_t N>
std::optional<uint32_t> Lookup(const Named (&table)[N], std::string_view word) {
    for (const Named& n : table)
        if (EqualNoCaseAscii(word, n.name)) return n.value;
    return std::nullopt;
}

// Reads a whole token as a number, or gives nothing if any character is left over. With
// integerOnly, "1.5" is refused because strtoll stops at the point, and "010" is ten, not octal.
// Integers too large for strtoll come back clamped to its limits, so callers that need a range
// check it themselves.
std::optional<double> ToNumber(std::string_view text, bool integerOnly = false) {
    std::string s(text);
    // Drops GLSL suffixes: "1.0f" becomes "1.0" and "10u" becomes "10". In a hex number an F is a
    // digit and stops the loop: "0x1Fu" loses its u and stays "0x1F", which is 31.
    while (!s.empty() && (s.back() == 'f' || s.back() == 'F' || s.back() == 'u' || s.back() == 'U')) {
        if ((s.back() == 'f' || s.back() == 'F') && s.size() > 2 && (s[1] == 'x' || s[1] == 'X')) break;   // hex digit
        s.pop_back();
    }
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    double v;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        v = double(std::strtoull(s.c_str(), &end, 16));
    } else if (integerOnly) {
        v = double(std::strtoll(s.c_str(), &end, 10));
    } else {
        v = std::strtod(s.c_str(), &end);
    }
    if (!end || *end) return std::nullopt;
    // Every number of an effect ends up in a float or an integer: one past the
    // float range (1e39, 1e999) means nothing there.
    if (!(std::fabs(v) <= double(FLT_MAX))) return std::nullopt;
    return v;
}

// ---- Parser -------------------------------------------------------------------------------

struct Edit {
    size_t begin, end;
    std::string vertex, fragment;
};

// Walks the file with one token of look-ahead, m_tok. Text it does not recognise is left as GLSL;
// each declaration of the effect format is stored in m_out and leaves edits behind, and Finish
// applies those to make the text of each stage.
class Parser {
public:
    // Loads the first token, so every parse method can start from m_tok. This may already throw a
    // Failure, which is why ParseEffect constructs the parser inside its try block.
    Parser(std::string_view text, EffectSource& out) : m_text(text), m_lexer(text), m_out(out) { Advance(); }

    // The keywords count only outside all braces and parentheses, so a local variable or function
    // argument named pass stays ordinary GLSL. The Parse methods consume their own brackets, so
    // depth and parens count just those of the GLSL code.
    void Run() {
        int depth = 0, parens = 0;
        while (m_tok.kind != Tok::End) {
            // Preprocessor conditions are not evaluated here: declarations in both branches of an
            // #if are read. The same parameter declared in each branch is therefore a duplicate,
            // and braces must balance over the branches taken together.
            if (m_tok.kind == Tok::Directive) {
                CheckDirective(m_tok);
                Advance();
                continue;
            }
            if (depth == 0 && parens == 0 && m_tok.kind == Tok::Ident) {
                std::string_view w = m_tok.text;
                if (w == "technique") {
                    ParseTechnique();
                    continue;
                }
                if (w == "sampler") {
                    ParseSampler();
                    continue;
                }
                if (w == "uniform") {
                    ParseUniform();
                    continue;
                }
                if (w == "pass") Fail(m_tok.line, "a pass outside a technique");
                if (w == "attribute") {
                    ParseAttribute();
                    continue;
                }
                if (w == "varying") {
                    // Only the word is replaced; the type and name after it go through the loop as
                    // ordinary text and reach both stages.
                    m_edits.push_back({m_tok.begin, m_tok.end, "out", "in"});
                    Advance();
                    continue;
                }
            }
            if (m_tok.kind == Tok::Punct) {
                char c = m_tok.text[0];
                if (c == '{') ++depth;
                // The depth is lowered inside the test, and only for a closing brace, because &&
                // stops earlier for other characters.
                if (c == '}' && --depth < 0) Fail(m_tok.line, "a closing brace without its opening one");
                if (c == '(') ++parens;
                if (c == ')' && --parens < 0) Fail(m_tok.line, "a closing parenthesis without its opening one");
            }
            Advance();
        }
        if (depth != 0) Fail(m_tok.line, "a brace is never closed");
        Finish();
    }

private:
    void Advance() {
        // The last consumed token is kept because its end offset marks where a declaration stops
        // once m_tok has moved on.
        m_prev = m_tok;
        m_tok = m_lexer.Next();
    }
    bool IsPunct(char c) const { return m_tok.kind == Tok::Punct && m_tok.text[0] == c; }
    // Checks the current token and steps past it. Code that needs the offsets of that token has to
    // read them before calling this, as the array size and annotation parsing do.
    void Expect(char c, const char* where) {
        if (!IsPunct(c)) Fail(m_tok.line, std::string("'") + c + "' expected " + where + Found());
        Advance();
    }
    // The tail of an "expected" message. It starts with its own comma so it can be added straight
    // to the sentence.
    std::string Found() const {
        if (m_tok.kind == Tok::End) return ", found the end of the file";
        return ", found '" + std::string(m_tok.text) + "'";
    }
    std::string ExpectIdent(const char* what) {
        if (m_tok.kind != Tok::Ident) Fail(m_tok.line, std::string(what) + " expected" + Found());
        std::string s(m_tok.text);
        Advance();
        return s;
    }
    // Removes [begin, end) from both stages. Finish puts back the line breaks of the removed text.
    void Blank(size_t begin, size_t end) { m_edits.push_back({begin, end, "", ""}); }

    // The blanks after '#' are skipped first, since "#  include" is a valid way to write the
    // directive.
    void CheckDirective(const Token& t) {
        std::string_view d = t.text.substr(1);
        while (!d.empty() && (d[0] == ' ' || d[0] == '\t')) d.remove_prefix(1);
        if (d.starts_with("include")) Fail(t.line, "effect files cannot include other files");
        if (d.starts_with("version")) Fail(t.line, "effect files have no #version line: the device chooses it");
    }

    // "< TYPE NAME = VALUE; ... >"
    std::vector<AnnotationDecl> ParseAnnotations() {
        std::vector<AnnotationDecl> list;
        // Taken before Expect moves on, so that the blanked range starts at '<' itself.
        size_t begin = m_tok.begin;
        Expect('<', "");
        while (!IsPunct('>')) {
            if (m_tok.kind == Tok::End) Fail(m_tok.line, "annotations are never closed with '>'");
            int line = m_tok.line;
            std::string type = ExpectIdent("an annotation type (string, float, int or bool)");
            AnnotationDecl a;
            a.name = ExpectIdent("an annotation name");
            Expect('=', "after the annotation name");
            if (type == "string") {
                if (m_tok.kind != Tok::String) Fail(m_tok.line, "annotation " + a.name + " needs a text in quotes");
                a.type = ParamType::String;
                a.text = std::string(m_tok.text);
                Advance();
            } else if (type == "float" || type == "int" || type == "bool") {
                a.type = type == "float" ? ParamType::Float : type == "int" ? ParamType::Int : ParamType::Bool;
                bool negative = false;
                // The lexer gives the minus as a token of its own, so the sign is remembered and
                // applied once the number is read.
                if (IsPunct('-')) {
                    negative = true;
                    Advance();
                }
                std::optional<double> v;
                if (a.type == ParamType::Bool && m_tok.kind == Tok::Ident)
                    v = m_tok.text == "true" ? std::optional<double>(1.0)
                        : m_tok.text == "false" ? std::optional<double>(0.0) : std::nullopt;
                else if (m_tok.kind == Tok::Number)
                    v = ToNumber(m_tok.text, a.type == ParamType::Int);
                // v is empty both for a token of the wrong kind and for a number ToNumber refused,
                // such as 1.5 for an int, so one message covers both.
                if (!v) Fail(m_tok.line, "annotation " + a.name + " needs a " + type + " value" + Found());
                a.number = negative ? -*v : *v;
                Advance();
            } else {
                Fail(line, "annotation type " + type + " is not known (string, float, int or bool)");
            }
            for (const AnnotationDecl& b : list)
                if (b.name == a.name) Fail(line, "annotation " + a.name + " is given twice");
            Expect(';', "after an annotation");
            list.push_back(std::move(a));
        }
        // m_tok is still the '>' here, so its end closes the range. Left in, the annotation would
        // not be valid GLSL.
        Blank(begin, m_tok.end);
        Advance();
        return list;
    }

    // Numbers of one value of GLSL constructor syntax, flattened.
    void ParseValue(std::vector<double>& numbers, int depth = 0) {
        // Bounds the recursion, so a long run of nested constructors ends in a message and not in
        // an exhausted stack.
        if (depth > 8) Fail(m_tok.line, "a first value nests too deeply");
        bool negative = false;
        // Signs may be repeated, each minus turning the result round: "--1" gives 1.
        while (IsPunct('-') || IsPunct('+')) {
            if (IsPunct('-')) negative = !negative;
            Advance();
        }
        if (m_tok.kind == Tok::Number) {
            std::optional<double> v = ToNumber(m_tok.text);
            if (!v) Fail(m_tok.line, "'" + std::string(m_tok.text) + "' is not a number a float can hold");
            numbers.push_back(negative ? -*v : *v);
            Advance();
            return;
        }
        if (m_tok.kind == Tok::Ident && (m_tok.text == "true" || m_tok.text == "false")) {
            numbers.push_back(m_tok.text == "true" ? 1.0 : 0.0);
            Advance();
            return;
        }
        if (m_tok.kind != Tok::Ident) Fail(m_tok.line, "a first value expected" + Found());
        std::string ctor(m_tok.text);
        Advance();
        if (IsPunct('[')) {   // an array constructor: TYPE[N](...)
            Advance();
            if (m_tok.kind == Tok::Number) Advance();
            Expect(']', "in an array constructor");
        }
        Expect('(', ("after " + ctor).c_str());
        // Marks where this constructor's numbers begin, so a minus in front of it changes those
        // and not the ones already in the list.
        size_t start = numbers.size();
        std::vector<double> inner;
        while (true) {
            // An argument is always read first, so an empty pair of parentheses fails in the
            // nested call with "a first value expected".
            ParseValue(inner, depth + 1);
            if (IsPunct(',')) {
                Advance();
                continue;
            }
            Expect(')', "closing a first value");
            break;
        }
        // A single number fills a vector, and a matrix's diagonal.
        const TypeInfo* t = FindType(ctor);
        if (t && inner.size() == 1 && t->rows * t->columns > 1) {
            // Copied out first, because assign overwrites inner. For mat4(2) it makes sixteen
            // zeros, and then positions 0, 5, 10 and 15 become 2; for vec3(0.5) it makes three
            // times 0.5. A scalar constructor such as float(2) does not come here, as its type has
            // one component.
            double v = inner[0];
            inner.assign(t->rows * t->columns, t->rows > 1 ? 0.0 : v);
            if (t->rows > 1)
                for (uint32_t i = 0; i < t->rows; ++i) inner[i * t->columns + i] = v;
        }
        numbers.insert(numbers.end(), inner.begin(), inner.end());
        if (negative)
            for (size_t i = start; i < numbers.size(); ++i) numbers[i] = -numbers[i];
    }

    // Reads one parameter. The declaration itself stays in the GLSL, with its annotations and
    // first value cut out; an array of matrices is the exception and is rewritten as a uniform
    // block. The order is fixed: type, name, array size, annotations, first value, semicolon.
    void ParseUniform() {
        Token uniformTok = m_tok;
        int line = m_tok.line;
        Advance();
        while (m_tok.kind == Tok::Ident && (m_tok.text == "lowp" || m_tok.text == "mediump" || m_tok.text == "highp"))
            Advance();
        std::string typeName = ExpectIdent("a parameter type");
        // In "uniform Name { ... }" the block's name was just read as the type. Testing for the
        // brace before FindType gives the fitting message instead of "type is not supported".
        if (IsPunct('{'))
            Fail(line, "uniform blocks are made by the effect compiler: declare the array as a parameter instead");
        const TypeInfo* type = FindType(typeName);
        if (!type)
            Fail(line, "parameter type " + typeName +
                           " is not supported (float, vec2, vec3, vec4, mat4, int, bool, sampler2D, samplerCube)");
        ParameterDecl p;
        p.name = ExpectIdent("a parameter name");
        p.type = type->type;
        p.cls = type->cls;
        p.rows = type->rows;
        p.columns = type->columns;
        p.line = line;
        // End of the text a uniform block would replace: the name, or below the ']' of the array
        // size. It must stop before annotations and first value, which have edits of their own,
        // since edits may not overlap.
        size_t declEnd = m_prev.end;
        if (IsPunct('[')) {
            Advance();
            // The size has to be a literal number: macros are not expanded here, so a name is
            // refused. The lower limit of 1 matters because elements == 0 means "not an array",
            // which keeps "[1]" distinct from a plain parameter.
            std::optional<double> n = m_tok.kind == Tok::Number ? ToNumber(m_tok.text, true) : std::nullopt;
            if (!n || *n < 1 || *n > 4096) Fail(m_tok.line, "parameter " + p.name + " needs an array size from 1 to 4096");
            p.elements = uint32_t(*n);
            Advance();
            declEnd = m_tok.end;
            Expect(']', "after the array size");
            if (p.cls == ParamClass::Object) Fail(line, "texture parameters cannot be arrays");
        }
        if (IsPunct(',')) Fail(line, "declare one parameter per uniform line");
        if (IsPunct('<')) p.annotations = ParseAnnotations();
        if (IsPunct('=')) {
            size_t begin = m_tok.begin;
            int initLine = m_tok.line;
            Advance();
            if (p.cls == ParamClass::Object) Fail(initLine, "texture parameter " + p.name + " cannot have a first value");
            std::vector<double> numbers;
            ParseValue(numbers);
            uint32_t want = p.Count() * p.Components();
            // A single number fills every component of a vector or matrix.
            if (numbers.size() == 1 && want > 1 && !p.elements) {
                double v = numbers[0];
                numbers.assign(want, p.rows > 1 ? 0.0 : v);
                if (p.rows > 1)
                    for (uint32_t i = 0; i < p.rows; ++i) numbers[i * p.columns + i] = v;
            }
            if (numbers.size() != want)
                Fail(initLine, "parameter " + p.name + " needs " + std::to_string(want) + " numbers in its first value, not " +
                                   std::to_string(numbers.size()));
            // Integer and boolean parameters keep 32-bit integers: a fraction or a
            // number beyond them has no value there.
            if (p.type == ParamType::Int || p.type == ParamType::Bool) {
                // All 32-bit integers are exact in a double, so the limits and the test for a
                // fraction lose nothing. 2.0 passes, 2.5 does not.
                for (double v : numbers)
                    if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v))
                        Fail(initLine, "parameter " + p.name +
                                           " needs whole numbers from -2147483648 to 2147483647 in its first value");
            }
            // GLSL writes matrices column by column; we keep them row by row.
            if (p.rows > 1) {
                // Transposes each matrix in place. The inner loop starts at r + 1 so that each
                // pair is swapped once; starting at 0 would swap everything back. A translation
                // written in GLSL at positions 12, 13 and 14 ends up at 3, 7 and 11.
                for (uint32_t e = 0; e < p.Count(); ++e) {
                    double* m = numbers.data() + size_t(e) * 16;
                    for (int r = 0; r < 4; ++r)
                        for (int c = r + 1; c < 4; ++c) std::swap(m[r * 4 + c], m[c * 4 + r]);
                }
            }
            p.initial = std::move(numbers);
            // Cuts from '=' up to the semicolon, which stays to end the declaration in the GLSL.
            Blank(begin, m_tok.begin);
        }
        if (!IsPunct(';')) Fail(m_tok.line, "';' expected after parameter " + p.name + Found());
        Advance();
        // The block has no instance name, so shader code keeps using the array under its own name.
        // row_major matches the row by row order in which values are kept. The text ends at '}'
        // because the file's own semicolon, beyond declEnd, still follows it.
        if (p.cls == ParamClass::MatrixRows && p.elements) {
            p.inBlock = true;
            std::string block = "layout(std140, row_major) uniform " + BlockName(p.name) + " { mat4 " + p.name + "[" +
                                std::to_string(p.elements) + "]; }";
            m_edits.push_back({uniformTok.begin, declEnd, block, block});
        }
        for (const ParameterDecl& q : m_out.parameters)
            if (q.name == p.name) Fail(line, "parameter " + p.name + " is declared twice (first on line " + std::to_string(q.line) + ")");
        m_out.parameters.push_back(std::move(p));
    }

    // Makes the declaration a vertex input with two edits side by side: the word, then everything
    // after it up to and including the semicolon. The second keeps its text in the vertex stage
    // and is empty in the fragment stage. Nothing is stored in m_out.
    void ParseAttribute() {
        Token attr = m_tok;
        Advance();
        while (!IsPunct(';')) {
            // Stopping at a brace reports a forgotten semicolon on the line of the attribute,
            // before the search runs on through the next function.
            if (m_tok.kind == Tok::End || IsPunct('{')) Fail(attr.line, "';' expected after a vertex input");
            Advance();
        }
        // The fragment stage has no vertex inputs.
        m_edits.push_back({attr.begin, attr.end, "in", ""});
        m_edits.push_back({attr.end, m_tok.end, "", ""});
        m_edits.back().vertex = std::string(m_text.substr(attr.end, m_tok.end - attr.end));
        Advance();
    }

    // "NAME = VALUE ;" pairs up to the closing brace, with the value's words.
    struct Setting {
        std::string name;
        std::vector<Token> value;
        int line;
    };
    // Reads a braced list for both passes and sampler blocks, without judging names or values. It
    // consumes the closing brace, so afterwards m_prev is that brace; ParseSampler relies on this
    // for the end of its blank.
    std::vector<Setting> ParseSettings(const char* where) {
        std::vector<Setting> list;
        Expect('{', where);
        while (!IsPunct('}')) {
            if (m_tok.kind == Tok::End) Fail(m_tok.line, std::string("'}' expected closing ") + where);
            Setting s;
            s.line = m_tok.line;
            // Most likely a '}' is missing before it. Without this test the word would be taken
            // for a state name and the message would speak of a missing '='.
            if (m_tok.kind == Tok::Ident && m_tok.text == "pass") Fail(m_tok.line, "a pass inside a pass");
            s.name = ExpectIdent("a state name");
            Expect('=', ("after " + s.name).c_str());
            while (!IsPunct(';')) {
                // Meeting the closing brace means the last setting lacks its semicolon, so the
                // error names the line of that setting.
                if (m_tok.kind == Tok::End || IsPunct('}')) Fail(s.line, "';' expected after the value of " + s.name);
                s.value.push_back(m_tok);
                Advance();
            }
            if (s.value.empty()) Fail(s.line, s.name + " needs a value");
            Advance();
            list.push_back(std::move(s));
        }
        Advance();
        return list;
    }

    // The tokens are joined without spaces, so "- 1" and "-1" give the same text, as do "RED |
    // BLUE" and "RED|BLUE".
    static std::string Words(const std::vector<Token>& value) {
        std::string s;
        for (const Token& t : value) s += t.text;
        return s;
    }

    // Turns the words of a setting into the 32-bit value stored for the state, or fails with the
    // list of what is allowed. Names are looked up without regard to case.
    uint32_t StateValue(const StateInfo& info, const Setting& s) {
        std::string v = Words(s.value);
        // Has a result type although Fail never returns, so the branches below can simply write
        // "return bad(...)".
        auto bad = [&](const std::string& expected) -> uint32_t {
            Fail(s.line, std::string(info.name) + " = " + v + ": expected " + expected);
        };
        auto named = [&](const auto& table) -> uint32_t {
            if (auto r = Lookup(table, v)) return *r;
            return bad(Joined(table, std::size(table)));
        };
        switch (info.kind) {
        case Kind::Bool: {
            if (auto r = Lookup(kBool, v)) return *r;
            if (v == "0" || v == "1") return uint32_t(v[0] - '0');
            return bad("TRUE or FALSE");
        }
        case Kind::Compare: return named(kCompare);
        case Kind::Blend: return named(kBlend);
        case Kind::BlendOp: return named(kBlendOp);
        case Kind::StencilOp: return named(kStencilOp);
        case Kind::Cull: return named(kCull);
        case Kind::Fill: return named(kFill);
        case Kind::ColourMask: {
            uint32_t mask = 0;
            // Goes through the tokens and not the joined text, since each colour name has to be
            // looked up alone. Names and numbers may be mixed, their bits being joined: "1 | 4"
            // gives 5.
            for (const Token& t : s.value) {
                if (t.kind == Tok::Punct && t.text == "|") continue;
                if (auto r = Lookup(kColourBits, t.text)) {
                    mask |= *r;
                } else if (auto n = ToNumber(t.text, true); t.kind == Tok::Number && n && *n >= 0 && *n <= 15) {
                    mask |= uint32_t(*n);
                } else {
                    return bad("RED, GREEN, BLUE and ALPHA joined with |, or a number 0 to 15");
                }
            }
            return mask;
        }
        case Kind::Number: {
            // Exactly one token is asked for, so "-1", which is two, is refused. The upper limit
            // is the largest uint32_t, past which the cast below would be undefined.
            auto n = s.value.size() == 1 && s.value[0].kind == Tok::Number ? ToNumber(v, true) : std::nullopt;
            if (!n || *n < 0 || *n > 4294967295.0) return bad("a whole number");
            return uint32_t(*n);
        }
        case Kind::Float: {
            // The value is either one number or a minus and a number. The sign is put back after
            // ToNumber, and the float then travels as its bits because every state value shares
            // one integer type.
            bool negative = s.value.size() == 2 && s.value[0].text == "-";
            const Token& t = s.value.back();
            auto n = t.kind == Tok::Number && (s.value.size() == 1 || negative) ? ToNumber(t.text) : std::nullopt;
            if (!n) return bad("a number");
            return gfx::FloatBits(float(negative ? -*n : *n));
        }
        }
        // Not reached by the kinds above, as each case returns or fails; it gives the function a
        // result on every path.
        return 0;
    }

    // Reads a pass whose name may be left out. Both functions are required, in any order among the
    // states. The words vertex and fragment must be in lower case, while state names may be in any
    // case.
    PassDecl ParsePass() {
        PassDecl pass;
        pass.line = m_tok.line;
        Advance();   // "pass"
        if (m_tok.kind == Tok::Ident) pass.name = ExpectIdent("a pass name");
        if (IsPunct('<')) pass.annotations = ParseAnnotations();
        for (const Setting& s : ParseSettings("a pass")) {
            if (s.name == "vertex" || s.name == "fragment") {
                if (s.value.size() != 1 || s.value[0].kind != Tok::Ident)
                    Fail(s.line, s.name + " needs the name of a function");
                (s.name == "vertex" ? pass.vertex : pass.fragment) = std::string(s.value[0].text);
                continue;
            }
            const StateInfo* info = nullptr;
            for (const StateInfo& i : kStates)
                if (EqualNoCaseAscii(s.name, i.name)) info = &i;
            if (!info) Fail(s.line, "unknown pass state " + s.name);
            uint32_t value = StateValue(*info, s);
            // A state set twice keeps one entry with the later value, so pass.states holds no
            // state more than once.
            auto same = std::find_if(pass.states.begin(), pass.states.end(),
                                     [&](const StateSetting& x) { return x.state == info->state; });
            if (same != pass.states.end())
                same->value = value;
            else
                pass.states.push_back({info->state, value});
        }
        std::string label = pass.name.empty() ? std::string("a pass") : "pass " + pass.name;
        if (pass.vertex.empty()) Fail(pass.line, label + " has no vertex function");
        if (pass.fragment.empty()) Fail(pass.line, label + " has no fragment function");
        return pass;
    }

    // Reads a technique in one of two forms: with passes in braces, or ended by a semicolon, in
    // which case it borrows the passes of an earlier one. Either way passesOf is the index of the
    // technique that holds the passes, so readers need not tell the forms apart. The whole text is
    // blanked from both stages.
    void ParseTechnique() {
        size_t begin = m_tok.begin;
        size_t edits = m_edits.size();   // the whole block is blanked at its end
        TechniqueDecl t;
        t.line = m_tok.line;
        Advance();
        t.name = ExpectIdent("a technique name");
        for (const TechniqueDecl& o : m_out.techniques)
            if (o.name == t.name) Fail(t.line, "technique " + t.name + " is declared twice (first on line " + std::to_string(o.line) + ")");
        // Switches become #define lines in Prelude. For "technique T : A, B = 2" the list is A
        // with an empty value and B with "2", which turn into "#define A 1" and "#define B 2".
        if (IsPunct(':')) {
            Advance();
            while (m_tok.kind == Tok::Ident || IsPunct(',')) {
                if (IsPunct(',')) {
                    Advance();
                    continue;
                }
                std::string name(m_tok.text);
                Advance();
                std::string value;
                if (IsPunct('=')) {
                    Advance();
                    if (m_tok.kind != Tok::Ident && m_tok.kind != Tok::Number)
                        Fail(m_tok.line, "switch " + name + " needs a value after '='");
                    value = std::string(m_tok.text);
                    Advance();
                }
                // Prelude itself defines VERTEX or FRAGMENT to tell the stages apart, GLSL keeps
                // the GL_ names, and the generated code uses names that start with gfx. A switch
                // of such a name would change or break them.
                if (name == "VERTEX" || name == "FRAGMENT" || name.starts_with("GL_") || name.starts_with("gfx"))
                    Fail(t.line, "switch name " + name + " is kept for the effect compiler");
                t.switches.emplace_back(std::move(name), std::move(value));
            }
            if (t.switches.empty()) Fail(t.line, "switch names expected after ':'");
        }
        if (IsPunct('<')) t.annotations = ParseAnnotations();
        if (IsPunct(';')) {
            // The same passes as the family's head, with this technique's switches.
            auto head = std::find_if(m_out.techniques.rbegin(), m_out.techniques.rend(),
                                     [](const TechniqueDecl& o) { return !o.passes.empty(); });
            if (head == m_out.techniques.rend())
                Fail(t.line, "technique " + t.name + " has no passes and no technique with passes comes before it");
            // Turns the reverse iterator into an index. With A holding passes and B borrowing
            // them, a third technique finds A one step before rend, and 1 - 1 gives index 0.
            t.passesOf = size_t(m_out.techniques.rend() - head - 1);
            // Borrowed passes count in full, because the switches of this technique make them
            // different programs.
            CountPrograms(head->passes.size(), t.line);
            // Drops the blanks its annotations added. They lie inside the range blanked next, and
            // overlapping edits would spoil the copying in Finish.
            m_edits.resize(edits);
            Blank(begin, m_tok.end);
            Advance();
        } else {
            Expect('{', ("after technique " + t.name).c_str());
            while (!IsPunct('}')) {
                if (m_tok.kind == Tok::Ident && m_tok.text == "pass") {
                    t.passes.push_back(ParsePass());
                    continue;
                }
                Fail(m_tok.line, "'pass' or '}' expected in technique " + t.name + Found());
            }
            if (t.passes.empty()) Fail(t.line, "technique " + t.name + " has no passes");
            CountPrograms(t.passes.size(), t.line);
            // The technique is not in the list yet, so the present size is the index it gets
            // below.
            t.passesOf = m_out.techniques.size();
            m_edits.resize(edits);
            Blank(begin, m_tok.end);
            Advance();
        }
        m_out.techniques.push_back(std::move(t));
    }

    // Adds to a total for the whole file, so the limit is on all techniques together; the error
    // falls on the technique that passes it.
    void CountPrograms(size_t passes, int line) {
        m_programs += passes;
        if (m_programs > kMaxPrograms)
            Fail(line, "more than " + std::to_string(kMaxPrograms) + " pass programs in one effect");
    }

    // Reads the sampler states of a texture parameter. The name is not looked up yet, so the block
    // may stand before the parameter's declaration; Finish brings the two together. States not
    // given keep the defaults of SamplerStates.
    void ParseSampler() {
        size_t begin = m_tok.begin;
        int line = m_tok.line;
        Advance();
        std::string name = ExpectIdent("the name of a texture parameter");
        SamplerStates st;
        for (const Setting& s : ParseSettings("sampler states")) {
            std::string v = Words(s.value);
            auto named = [&](const auto& table) -> uint32_t {
                if (auto r = Lookup(table, v)) return *r;
                Fail(s.line, s.name + " = " + v + ": expected " + Joined(table, std::size(table)));
            };
            if (EqualNoCaseAscii(s.name, "MinFilter")) st.minFilter = named(kFilter);
            else if (EqualNoCaseAscii(s.name, "MagFilter")) st.magFilter = named(kFilter);
            else if (EqualNoCaseAscii(s.name, "MipFilter")) st.mipFilter = named(kFilter);
            else if (EqualNoCaseAscii(s.name, "AddressU")) st.addressU = named(kAddress);
            else if (EqualNoCaseAscii(s.name, "AddressV")) st.addressV = named(kAddress);
            else if (EqualNoCaseAscii(s.name, "AddressW")) st.addressW = named(kAddress);
            else if (EqualNoCaseAscii(s.name, "MaxAnisotropy")) {
                auto n = ToNumber(v, true);
                if (!n || *n < 1 || *n > 16) Fail(s.line, "MaxAnisotropy needs a number from 1 to 16");
                st.maxAnisotropy = uint32_t(*n);
            } else if (EqualNoCaseAscii(s.name, "MipMapLodBias")) {
                // The joined text may start with a minus, which is taken off before reading and
                // applied afterwards.
                bool negative = !v.empty() && v[0] == '-';
                auto n = ToNumber(negative ? std::string_view(v).substr(1) : std::string_view(v));
                if (!n) Fail(s.line, "MipMapLodBias needs a number");
                st.mipLodBias = float(negative ? -*n : *n);
            } else {
                Fail(s.line, "unknown sampler state " + s.name);
            }
        }
        for (const auto& [n, l, s] : m_samplers)
            if (n == name) Fail(line, "sampler states of " + name + " are given twice");
        m_samplers.push_back({name, line, st});
        // ParseSettings has already moved past the closing brace, so its end is found in m_prev.
        Blank(begin, m_prev.end);
    }

    // Runs once the whole file is read, as its checks need every declaration: it enforces the
    // limits, hands sampler states to their parameters, and then writes the text of both stages.
    void Finish() {
        uint32_t textures = 0, blocks = 0;
        for (ParameterDecl& p : m_out.parameters) {
            // The count goes up inside the test, after &&, so it rises only for texture
            // parameters; the error names the first one over the limit.
            if (p.cls == ParamClass::Object && ++textures > kMaxTextureParameters)
                Fail(p.line, "more than " + std::to_string(kMaxTextureParameters) + " texture parameters");
            if (p.inBlock && ++blocks > kMaxBlockParameters)
                Fail(p.line, "more than " + std::to_string(kMaxBlockParameters) + " matrix arrays");
        }
        for (const SamplerBlock& block : m_samplers) {
            auto p = std::find_if(m_out.parameters.begin(), m_out.parameters.end(),
                                  [&](const ParameterDecl& q) { return q.name == block.name; });
            if (p == m_out.parameters.end() || p->cls != ParamClass::Object)
                Fail(block.line, "sampler states for " + block.name + ", which is not a texture parameter");
            p->sampler = block.states;
        }
        // m_tok is the End token by now, so this is reported on the last line of the file.
        if (m_out.techniques.empty()) Fail(m_tok.line, "the effect has no technique");
        // Both stages' text, with our declarations out and the lines kept.
        std::sort(m_edits.begin(), m_edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
        for (int stage = 0; stage < 2; ++stage) {
            std::string& out = stage == 0 ? m_out.vertexGlsl : m_out.fragmentGlsl;
            out.clear();
            // Offset of the first character not copied yet. Each edit has to begin at or after it;
            // with overlapping edits the subtraction below would wrap round and copy far too much.
            size_t at = 0;
            for (const Edit& e : m_edits) {
                out.append(m_text.substr(at, e.begin - at));
                // Line breaks are put back only if the replacement has none. A technique block
                // spanning five lines leaves four empty breaks, so the code after it keeps its
                // line numbers. An attribute spread over two lines keeps its own break in the
                // vertex text, and gets one back in the fragment text, where it is empty.
                out += stage == 0 ? e.vertex : e.fragment;
                // Keep every line break the replaced text had.
                for (size_t i = e.begin; i < e.end; ++i)
                    if (m_text[i] == '\n' && (stage == 0 ? e.vertex : e.fragment).find('\n') == std::string::npos)
                        out += '\n';
                at = e.end;
            }
            out.append(m_text.substr(at));
        }
    }

    // Sampler states waiting for Finish, with the line to blame if the name turns out not to be a
    // texture parameter.
    struct SamplerBlock {
        std::string name;
        int line;
        SamplerStates states;
    };

    // A view that the tokens and edits refer to by offset, so the caller's text must outlive the
    // parser.
    std::string_view m_text;
    Lexer m_lexer;
    EffectSource& m_out;
    Token m_tok, m_prev;
    std::vector<Edit> m_edits;
    std::vector<SamplerBlock> m_samplers;
    size_t m_programs = 0;   // passes of every technique so far, borrowed ones included
};

} // namespace

// The entry point. out is cleared at the start and again on failure, so a caller never sees a
// half-read effect; on success error is empty. Only Failure is caught, so other exceptions, such
// as running out of memory, pass through to the caller.
bool ParseEffect(std::string_view text, std::string_view fileName, EffectSource& out, std::string& error) {
    out = EffectSource();
    out.fileName = std::string(fileName);
    error.clear();
    try {
        Parser parser(text, out);
        parser.Run();
    } catch (const Failure& f) {
        error = std::string(fileName) + "(" + std::to_string(f.line) + "): " + f.what;
        out = EffectSource();
        return false;
    }
    return true;
}

// The one place this name is formed: ParseUniform writes it into the GLSL, and whoever looks the
// block up in a linked program needs the same text. A parameter called bones gives fxblock_bones.
std::string BlockName(std::string_view parameter) { return "fxblock_" + std::string(parameter); }

namespace {
// Compilers do not all report the source string of a #line, so the parts of a
// program are told apart by their line numbers: the prelude counts from
// kPreludeLine, the effect file from 1 and the generated entry point from
// kEntryLine.
constexpr int kPreludeLine = 900000;
// Must stay below kPreludeLine and above the line count of an effect file, because MapCompilerLog
// tells the parts apart by comparing with these two numbers.
constexpr int kEntryLine = 800000;

// The text put in front of a stage. The stage name and the switches are defined first, so that all
// the text after them can test them. The closing #line has to come directly before the effect's
// text, or its messages would name the wrong lines.
std::string Prelude(const TechniqueDecl& technique, const char* stage) {
    std::string s = "#line " + std::to_string(kPreludeLine) + "\n#define ";
    s += stage;
    s += " 1\n";
    for (const auto& [name, value] : technique.switches) s += "#define " + name + " " + (value.empty() ? "1" : value) + "\n";
    s += gfx::kProgramConventionGlsl;
    s += "\n#line 1\n";
    return s;
}
} // namespace

// Builds the complete GLSL of both stages for one pass. The switches come from technique, while
// the functions come from pass, which for a borrowing technique belongs to another one; this is
// how the same pass yields different programs.
void PassSources(const EffectSource& source, const TechniqueDecl& technique, const PassDecl& pass, std::string& vertex,
                 std::string& fragment) {
    // Starts with a line break so that #line begins a line of its own even when the effect file
    // does not end with one.
    std::string entry = "\n#line " + std::to_string(kEntryLine) + "\n";
    vertex = Prelude(technique, "VERTEX") + source.vertexGlsl;
    // The pass function takes no arguments and returns the position. The offset is multiplied by w
    // because the division by w comes later: with w = 4 an offset of 0.01 adds 0.04, which the
    // division turns back into 0.01.
    vertex += entry + "void main() {\n    gl_Position = " + pass.vertex +
              "();\n    gl_Position.xy += gfx_PixelOffset * gl_Position.w;\n}\n";
    fragment = Prelude(technique, "FRAGMENT") + source.fragmentGlsl;
    // The pass function returns the colour and the generated main writes the output, so the alpha
    // test can run on the final alpha in between.
    fragment += entry + "out vec4 fragColor;\nvoid main() {\n    vec4 colour = " + pass.fragment +
                "();\n    gfxAlphaTest(colour.a);\n    fragColor = colour;\n}\n";
}

std::string MapCompilerLog(std::string_view log, std::string_view fileName, int passLine) {
    std::string out;
    size_t i = 0;
    while (i < log.size()) {
        // Messages start "S:L(C): " (Mesa) or "S:L: " (others), S being the source string.
        bool atStart = i == 0 || log[i - 1] == '\n' || log[i - 1] == ' ';
        // Also accepted after a space, since some compilers put a word such as "ERROR: " in front.
        // Digits in the middle of a word are not taken for a place.
        if (atStart && std::isdigit(static_cast<unsigned char>(log[i]))) {
            size_t j = i;
            while (j < log.size() && std::isdigit(static_cast<unsigned char>(log[j]))) ++j;
            // Two numbers with a colon between them are needed; anything else, such as a plain
            // number in a message, falls through and is copied as it is.
            if (j < log.size() && log[j] == ':' && j + 1 < log.size() && std::isdigit(static_cast<unsigned char>(log[j + 1]))) {
                size_t k = j + 1;
                while (k < log.size() && std::isdigit(static_cast<unsigned char>(log[k]))) ++k;
                int line = std::atoi(std::string(log.substr(j + 1, k - j - 1)).c_str());
                if (k < log.size() && log[k] == '(') {   // a column
                    // The column is dropped. If its parenthesis never closes, k stays where it was
                    // and the text is copied unchanged.
                    size_t close = log.find(')', k);
                    if (close != std::string_view::npos) k = close + 1;
                }
                out += std::string(fileName) + "(";
                // The higher range is tested first, because a prelude line is also greater than
                // kEntryLine.
                if (line >= kPreludeLine)
                    out += "effect compiler prelude " + std::to_string(line - kPreludeLine);
                else if (line >= kEntryLine)
                    out += std::to_string(passLine);
                else
                    out += std::to_string(line);
                out += ")";
                // Goes on right behind the place, so the colon and the message after it are copied
                // by the line below.
                i = k;
                continue;
            }
        }
        out += log[i++];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

} // namespace plat::effect
