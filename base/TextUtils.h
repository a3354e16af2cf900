// Text and file helpers every reader and diagnostic uses: the line reader of the
// shared data-file format, word helpers, case-insensitive comparisons, logging.
//
// The shared line format of every text data file: a line ends at a line feed
// (CR LF is accepted); its first word is the keyword, compared ignoring the case
// of A-Z only; arguments follow; there is no comment syntax, and each reader
// passes over lines whose keyword it does not know. Text is code page 1250.
#pragma once
#include <cstddef>
#include <cstdio>

// "Blank" means a space or a tab.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Bounded copy that always terminates (when capacity > 0); returns the length
// copied. A null source copies an empty text.
size_t CopyText(char* dest, size_t capacity, const char* src);

// --- logging and files -------------------------------------------------------

// Appends the text (at most 256 characters) and a line feed to the named file in
// the start directory (null: "!error.txt"). The file is opened and closed for
// every line, so a log is complete even if the program stops abruptly. Never
// changes the current directory; a file that cannot be opened is skipped.
void WriteLog(const char* text, const char* fileName = nullptr);
// The step trace: the line goes to "!techs.txt" (through WriteLog) while the
// trace switch GameSettings.raporttechs is on, and nowhere otherwise.
void TraceTechs(const char* line);
// The same with the line formatted as by printf; nothing is formatted while the
// switch is off.
void TraceTechsF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The folder the logs go to: the console's start directory once it is up.
// Empty before that, and then WriteLog writes nothing.
void SetLogFolder(const char* folder);
const char* GetLogFolder();

// Writes at most n characters of the text and a line feed.
void WriteTextLine(FILE* stream, const char* text, int n);

// Reads one line into a buffer of n + 1 bytes: stops at a line feed (not stored;
// a CR right before it is dropped too) or the end of the stream; after n
// characters it stops before taking another, so the rest of the line comes with
// the next call. Tabs become spaces, then text-key labels are expanded and the
// result is cut to n characters. A stream already at its end gives an empty line.
// Returns false when nothing could be read (the stream was at its end).
bool ReadTextLine(FILE* stream, char* buffer, int n);
// The same without the tab conversion and without label expansion.
bool ReadRawLine(FILE* stream, char* buffer, int n);

// True when the data file can be opened for binary reading.
bool FileExists(const char* path);
// True when every character is A-Z, a-z, 0-9 or one of ! - . \ _ (empty passes,
// null fails). Used before file names are built from names found in data. It
// lets ".." through: names from peers must also pass plat::IsSafeDataName.
bool NameOK(const char* name);

// --- comparison and search ---------------------------------------------------

// 0 when equal ignoring the case of A-Z; otherwise -1 or 1: the longer text is
// greater when one ends first, else the first differing pair (lowered) decides
// as signed bytes. Null counts as an empty text.
int CompareNoCase(const char* a, const char* b);
// The line's first word (at most 127 characters) equals the keyword by
// CompareNoCase. A line starting with a blank has an empty first word.
bool IsFirstWord(const char* line, const char* keyword);
// Whether part occurs in text, both lowered by ToLowerPolish (on copies: the
// texts stay as they are). An empty text gives false; an empty part in a
// non-empty text true.
bool ContainsNoCase(const char* text, const char* part);
bool NearlyEqual(float a, float b, float epsilon);

// --- taking lines apart ------------------------------------------------------
// Results live in per-thread static buffers until the next call of the same
// function; a caller that needs two results copies the first. Passing a
// function its own previous result is allowed.

constexpr int kWordBufferSize = 512;
constexpr const char* kStringTooLong = "_string too long!";

// The line without its leading blanks, its first word and the blanks behind it;
// trailing blanks stay. A line over 511 characters gives "_string too long!".
const char* RestAfterFirstWord(const char* line);
// Word n (0 = first) of the line; empty when the line has fewer words. Same
// limit and over-long result as RestAfterFirstWord.
const char* GetWord(const char* line, int n);

// Leading blanks, an optional sign, digits (and for reals a decimal point and an
// exponent); the rest is ignored; no number gives 0. Always the C locale.
// Out-of-range values saturate.
int TextToInt(const char* text);
float TextToReal(const char* text);
// TextToReal at double precision, saturating at the double range.
double TextToDouble(const char* text);

// Three reals from the first three words of the text into out->x, y, z; a null
// or empty text or a null output leaves the output unchanged.
template <class Vector>
void ParseVector(const char* text, Vector* out) {
    if (!text || !*text || !out) return;
    char second[kWordBufferSize];
    char third[kWordBufferSize];
    CopyText(second, sizeof second, RestAfterFirstWord(text));
    CopyText(third, sizeof third, RestAfterFirstWord(second));
    out->x = TextToReal(text);
    out->y = TextToReal(second);
    out->z = TextToReal(third);
}

void CutAtFirstBlank(char* text);     // ends the text at its first space or tab
void CutAtFirstSpace(char* text);     // ends the text at its first space (tabs do not count)
void TrimTrailingBlanks(char* text);  // never removes the first character

// --- numbers and case --------------------------------------------------------

int RandomInt();                  // 0..32767 from the program's one generator
float RandomFloat(float x);       // x * r / 32768, in [0, x)
// A random offset within half the spread either way: the sign from the low bit
// of one draw (set: negative), the size from the low 16 bits of a second, as
// spread * r / 65536. Nothing is drawn, and 0 comes back, for a spread that is
// not above 0.
float RandomSpread(float spread);
const char* FormatTwoDigits(int value);   // "07", "12", "-3"; per-thread static buffer
// A-Z and the nine Polish capitals of code page 1250 to their small letters.
void ToLowerPolish(char* text);
