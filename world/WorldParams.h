// The keys of the object parameter lines of world files, each defined once as a
// row of (key, overflow label, arguments) where every argument names its form,
// the record field it fills and the text capacity. The reader and the writer of
// a family walk the same rows, so a key read is a key written.
#pragma once
#include "base/CheckedInput.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace worldparams {

// How one argument is read and written.
enum class Form : uint8_t {
    None,          // end of the row's arguments
    SwitchInt,     // whole number, stored in an int32 as 0 or 1
    SwitchByte,    // whole number, stored in a byte as 0 or 1
    Switch1Byte,   // whole number, on only when exactly 1, stored in a byte
    Whole,         // whole number, int32 as given
    Real,          // decimal real, float
    Count,         // decimal real cut toward zero, int32
    Word,          // the argument at its place, at most capacity - 1 characters
    Text,          // the whole rest of the line, at most capacity - 1 characters
    Skip,          // a place the reader ignores; written as 0
    SkipReal,      // a place the reader ignores; written as 0.000000
    ClearByte,     // any line turns the byte off; written as 0
    IndexedWord,   // an index 0..count-1, then a word into entry index (entries of capacity bytes)
};

// What a number of a row can mean, beyond being finite: any value within the
// world's reach (a coordinate, an offset, a factor), a length or a distance
// (0 or more), or a time in seconds (0 up to a day).
enum class Span : uint8_t { Any, NonNegative, Seconds };

struct Arg {
    Form form = Form::None;
    uint16_t offset = 0;     // of the field in its record
    uint16_t capacity = 0;   // texts: the field's bytes to use, the terminator included
    uint16_t count = 0;      // IndexedWord: number of entries
    bool isFile = false;     // a data-tree file name: refused when it leaves the tree
    bool asStored = false;   // switches the writer writes as stored, not as 0 or 1
    Span span = Span::Any;   // Real and Count: the range the number must lie in
};

inline constexpr int kMaxArgs = 11;

// Row flags.
inline constexpr uint8_t kWriteOnly = 0x1;      // the writer writes it; no reader takes it
inline constexpr uint8_t kWideFirstGap = 0x2;   // four blanks after the first value
inline constexpr uint8_t kFreshCamera = 0x4;    // starts from a camera-positioning record of defaults

struct Key {
    const char* key;
    const char* label;           // field name printed when a text is refused
    Arg args[kMaxArgs];
    uint8_t flags = 0;
    const char* badIndexLine = nullptr;   // IndexedWord: console line for an index out of range
};

// The families, in writer order.
std::span<const Key> ActionKeys();         // ActionParams, 97 keys
std::span<const Key> DeathKeys();          // DeathParams, 34 keys and one written only
std::span<const Key> LightControlKeys();   // LightControlParams, 2 keys
std::span<const Key> BezierKeys();         // BezierSettings, 3 keys
// Keys of the world reader's mesh blocks that change a record the same way.
std::span<const Key> RigidBodyKeys();      // RigidBodyPhysicsParams, 18 keys
std::span<const Key> PathGenerationKeys(); // path_generation, 1 key

// The movement settings of an object's Bezier motion, as the engine hands them
// out and takes them back.
struct BezierSettings {
    uint8_t enabled = 0;
    char startNode[132] = "";
    int32_t laps = 0;
    float storedValue = 0;
    uint8_t timedLaps = 0;
    float lapPeriod = 0;
    uint8_t startsMoving = 1;
    uint8_t storedSwitch = 0;
    uint8_t passesBlockers = 1;
    float lookAhead = 64.0f;
};

// The row of the family whose key is the keyword (ASCII case ignored), or null.
// Rows written only are never found.
const Key* FindKey(std::span<const Key> family, const char* keyword);

// Reads the line's arguments into the record as the row says. labelOverride,
// when given, replaces the row's overflow label. Every number is checked first:
// a line with a number that is not one, not finite or outside what its field
// can mean is refused whole with one console line (the record untouched), and
// the result is false.
bool ApplyLine(const Key& row, const char* line, void* record, const char* labelOverride = nullptr);
// Appends the row's line for the record to the text.
void WriteLine(std::string& text, const Key& row, const void* record);
// Appends the text formatted as by printf, whatever its length: the world
// writer builds the whole file in memory before it writes it.
void AppendFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The world files' whole number: leading blanks, an optional sign, digits taken
// modulo 2^32 up to the first non-digit; no digits give 0.
uint32_t ParseWhole(const char* text);
// A decimal real in the C locale; no number gives 0.
float ParseReal(const char* text);

// --- the checked numbers of a world file's lines ---

// Degrees of an angle: as many turns either way as the shared angle range.
inline constexpr double kDegreesReach = plat::meaning::kAngleReach * 57.29577951308232;
// A stored whole number of 32 bits (flags, colours, ids): written unsigned,
// older files may give it signed.
inline constexpr int64_t kLeastBits = INT32_MIN;
inline constexpr int64_t kMostBits = UINT32_MAX;

// The world file and line being read, named by a refused line's console line;
// the reader sets it for every line (an empty file when no load runs).
void SetLinePlace(const char* file, int line);
// A record of the current line's numbers ("world file" context).
TextRecord LineRecord();
// The field's whole number within [lo, hi]: an empty field reads 0; text that
// does not begin with a number, or a number outside the range, fails the
// record. Digits up to the first other character count, as ParseWhole reads.
int64_t CheckedWhole(TextRecord& record, const char* field, int64_t lo, int64_t hi, const char* what);

}  // namespace worldparams
