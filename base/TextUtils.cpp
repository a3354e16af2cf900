// Text and file helpers of the shared line format, logging and word splitting.
#include "base/TextUtils.h"

#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "platform/Text.h"

#include <cfloat>
#include <cstdarg>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_logFolderLock;
std::string g_logFolder;

constexpr size_t kLogLineMax = 256;
constexpr int kFirstWordMax = 127;

unsigned char LowerPolish(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
    switch (c) {
    case 0xA5: return 0xB9;   // A ogonek
    case 0xC6: return 0xE6;   // C acute
    case 0xCA: return 0xEA;   // E ogonek
    case 0xA3: return 0xB3;   // L stroke
    case 0xD1: return 0xF1;   // N acute
    case 0xD3: return 0xF3;   // O acute
    case 0x8C: return 0x9C;   // S acute
    case 0x8F: return 0x9F;   // Z acute
    case 0xAF: return 0xBF;   // Z dot above
    default: return c;
    }
}

// The part of the line reader shared by the two public readers: reads up to n
// characters of one line (a LF or a CR LF pair ends it), tabs as spaces on
// request; false at the end of the stream with nothing read.
bool ReadLineChars(FILE* stream, char* buffer, int n, bool tabsToSpaces) {
    if (!buffer || n < 0) return false;
    buffer[0] = 0;
    if (!stream) return false;
    int stored = 0;
    bool tookAny = false;
    while (stored < n) {
        int c = std::getc(stream);
        if (c == EOF) break;
        tookAny = true;
        if (c == '\n') break;
        if (c == '\r') {
            // A CR LF pair ends the line like a lone LF; a lone CR is kept.
            int next = std::getc(stream);
            if (next == '\n') break;
            if (next != EOF) std::ungetc(next, stream);
        }
        if (c == '\t' && tabsToSpaces) c = ' ';
        buffer[stored++] = char(c);
    }
    buffer[stored] = 0;
    return tookAny;
}

// Copies the line (which may be the caller's own static buffer) into dest,
// without leading blanks; false when the line is too long.
bool TakeLine(const char* line, char* dest) {
    if (!line) line = "";
    size_t len = std::strlen(line);
    if (len > size_t(kWordBufferSize - 1)) return false;
    while (IsBlank(*line)) ++line, --len;
    std::memmove(dest, line, len + 1);
    return true;
}

char* SkipWordAndBlanks(char* p) {
    while (*p && !IsBlank(*p)) ++p;
    while (IsBlank(*p)) ++p;
    return p;
}

} // namespace

size_t CopyText(char* dest, size_t capacity, const char* src) {
    if (!dest || capacity == 0) return 0;
    if (!src) src = "";
    size_t n = 0;
    while (n + 1 < capacity && src[n]) {
        dest[n] = src[n];
        ++n;
    }
    dest[n] = 0;
    return n;
}

void SetLogFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(g_logFolderLock);
    g_logFolder = folder ? folder : "";
}

const char* GetLogFolder() {
    // Only changed at start-up and shut-down; the per-thread copy keeps the
    // returned pointer valid for the caller.
    thread_local std::string copy;
    std::lock_guard<std::mutex> lock(g_logFolderLock);
    copy = g_logFolder;
    return copy.c_str();
}

void WriteLog(const char* text, const char* fileName) {
    if (!fileName) fileName = "!error.txt";
    if (!text) text = "";
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_logFolderLock);
        if (g_logFolder.empty()) return;
        path = g_logFolder;
    }
    // Joined to the start directory instead of changing the current directory:
    // network threads print too, and a process-wide directory change would race
    // with their relative opens.
    path += '/';
    path += fileName;
    FILE* f = plat::OpenFile(path, "a");
    if (!f) return;
    size_t len = std::strlen(text);
    if (len > kLogLineMax) len = kLogLineMax;
    std::fwrite(text, 1, len, f);
    std::fputc('\n', f);
    std::fclose(f);
}

void TraceTechs(const char* line) {
    if (GameSettings.raporttechs) WriteLog(line, "!techs.txt");
}

void TraceTechsF(const char* format, ...) {
    if (!GameSettings.raporttechs) return;
    char line[kLogLineMax + 1];   // WriteLog keeps no more
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    TraceTechs(line);
}

void WriteTextLine(FILE* stream, const char* text, int n) {
    if (!stream) return;
    if (!text) text = "";
    size_t len = std::strlen(text);
    if (n < 0) n = 0;
    if (len > size_t(n)) len = size_t(n);
    std::fwrite(text, 1, len, stream);
    std::fputc('\n', stream);
}

bool ReadTextLine(FILE* stream, char* buffer, int n) {
    bool took = ReadLineChars(stream, buffer, n, true);
    if (buffer && n >= 0) TextKeys.ExpandLabels(buffer, size_t(n) + 1);
    return took;
}

bool ReadRawLine(FILE* stream, char* buffer, int n) { return ReadLineChars(stream, buffer, n, false); }

bool FileExists(const char* path) {
    if (!path || !*path) return false;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool NameOK(const char* name) {
    if (!name) return false;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
                  c == '-' || c == '.' || c == '\\' || c == '_';
        if (!ok) return false;
    }
    return true;
}

int CompareNoCase(const char* a, const char* b) {
    return plat::CompareNoCaseAscii(a ? a : "", b ? b : "");
}

bool IsFirstWord(const char* line, const char* keyword) {
    if (!line || !keyword) return false;
    char word[kFirstWordMax + 1];
    int n = 0;
    while (n < kFirstWordMax && line[n] && !IsBlank(line[n])) {
        word[n] = line[n];
        ++n;
    }
    word[n] = 0;
    return CompareNoCase(word, keyword) == 0;
}

bool ContainsNoCase(const char* text, const char* part) {
    if (!text || !part || !*text) return false;
    std::string lowText(text), lowPart(part);
    ToLowerPolish(lowText.data());
    ToLowerPolish(lowPart.data());
    return std::strstr(lowText.c_str(), lowPart.c_str()) != nullptr;
}

bool NearlyEqual(float a, float b, float epsilon) { return std::fabs(a - b) <= epsilon; }

const char* RestAfterFirstWord(const char* line) {
    thread_local char buffer[kWordBufferSize];
    if (!TakeLine(line, buffer)) return kStringTooLong;
    return SkipWordAndBlanks(buffer);
}

const char* GetWord(const char* line, int n) {
    thread_local char buffer[kWordBufferSize];
    if (!TakeLine(line, buffer)) return kStringTooLong;
    char* p = buffer;
    for (int i = 0; i < n && *p; ++i) p = SkipWordAndBlanks(p);
    char* end = p;
    while (*end && !IsBlank(*end)) ++end;
    *end = 0;
    return p;
}

int TextToInt(const char* text) {
    if (!text) return 0;
    while (IsBlank(*text) || *text == '\r' || *text == '\n') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    long long value = 0;
    bool saturated = false;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (saturated) continue;
        value = value * 10 + (*text - '0');
        if (value > 1LL + INT_MAX) saturated = true;
    }
    if (negative) value = -value;
    if (saturated || value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

double TextToDouble(const char* text) {
    if (!text) return 0.0;
    while (IsBlank(*text) || *text == '\r' || *text == '\n') ++text;
    // Take the longest prefix of the accepted form (no hex, no "inf" or "nan"),
    // then let from_chars convert it: it ignores the locale, unlike strtod.
    std::string number;
    const char* p = text;
    if (*p == '+' || *p == '-') {
        if (*p == '-') number += '-';
        ++p;
    }
    // Decimal magnitude of the first significant digit, to tell an overflow
    // from an underflow when the value does not fit a double.
    long long magnitude = 0;
    bool significant = false;
    size_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        number += *p;
        if (*p != '0') significant = true;
        if (significant) ++magnitude;
    }
    if (*p == '.') {
        number += '.';
        ++p;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            number += *p;
            if (!significant) {
                if (*p != '0') significant = true;
                else --magnitude;
            }
        }
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negative = false;
        if (*q == '+' || *q == '-') negative = (*q++ == '-');
        if (*q >= '0' && *q <= '9') {
            number += negative ? "e-" : "e";
            long long exponent = 0;
            for (; *q >= '0' && *q <= '9'; ++q) {
                number += *q;
                if (exponent < 1000000) exponent = exponent * 10 + (*q - '0');
            }
            magnitude += negative ? -exponent : exponent;
        }
    }
    double value = 0.0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude <= 0) return 0.0;   // too small: underflow
        return number[0] == '-' ? -DBL_MAX : DBL_MAX;
    }
    return value;
}

float TextToReal(const char* text) {
    const double value = TextToDouble(text);
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return float(value);
}

void CutAtFirstBlank(char* text) {
    if (!text) return;
    for (; *text; ++text)
        if (IsBlank(*text)) {
            *text = 0;
            return;
        }
}

void CutAtFirstSpace(char* text) {
    if (!text) return;
    if (char* s = std::strchr(text, ' ')) *s = 0;
}

void TrimTrailingBlanks(char* text) {
    if (!text || !*text) return;
    size_t len = std::strlen(text);
    while (len > 1 && IsBlank(text[len - 1])) --len;
    text[len] = 0;
}

int RandomInt() { return plat::Random(); }

float RandomFloat(float x) { return x * float(RandomInt()) / 32768.0f; }

float RandomSpread(float spread) {
    if (!(spread > 0)) return 0;
    const float sign = (RandomInt() & 1) ? -1.0f : 1.0f;
    return sign * float(RandomInt() & 0xFFFF) * spread / 65536.0f;
}

const char* FormatTwoDigits(int value) {
    thread_local char buffer[16];
    if (value >= 0 && value <= 9) std::snprintf(buffer, sizeof buffer, "0%d", value);
    else std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

void ToLowerPolish(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = char(LowerPolish(static_cast<unsigned char>(*text)));
}
