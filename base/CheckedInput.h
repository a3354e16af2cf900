// The checked numbers of a text record, and the one console line that refuses
// a record. A reader of a text data file makes a TextRecord for each line it
// takes, reads the line's numbers through it, and stores nothing of the line
// when Refused() says so; a reader of bytes reads through a
// plat::CheckedByteReader and calls RefuseRecord with its fault. Either way the
// console gets one line naming the file, the line (or the block) and the value.
#pragma once
#include "platform/CheckedNumbers.h"

#include <string>

// One console line: "ERROR in <context>: <file>, <where>: <fault>; <what> refused".
// Context, where and what may be empty or null ("line 3", "block 2" for where;
// "line", "file", "saved game" for what).
void RefuseRecord(const char* context, const char* file, const char* where, const std::string& fault,
                  const char* what = "record");

// The numbers of one line of a text data file.
class TextRecord {
public:
    TextRecord(const char* context, const char* file, int line) : m_Context(context), m_File(file), m_Line(line) {}

    // The field's number. An empty field (a field missing at the end of a line)
    // reads 0; a field that does not begin with a number, or whose number is not
    // within [lo, hi], fails the record.
    float Real(const char* field, double lo, double hi, const char* what);
    int Int(const char* field, int lo, int hi, const char* what);
    // A length, a radius, a duration: 0 .. max.
    float NonNegative(const char* field, double max, const char* what) { return Real(field, 0.0, max, what); }
    // A coordinate of a position or an offset.
    float Coordinate(const char* field, const char* what) {
        return Real(field, -plat::meaning::kWorldReach, plat::meaning::kWorldReach, what);
    }
    // Three numbers from the first three words of the text into a vector, each
    // within [-reach, reach] (the world's reach by default).
    template <class Vector>
    Vector ReadVector(const char* text, const char* what, double reach = plat::meaning::kWorldReach);

    // The check itself, for a reader's own conditions (Check().Fail(...)).
    plat::NumberCheck& Check() { return m_Check; }
    bool Ok() const { return m_Check.Ok(); }
    // When a check failed: the console line, once, and true.
    bool Refused(const char* what = "line");

private:
    // The field's three words for ReadVector.
    static void ThreeWords(const char* text, std::string out[3]);

    const char* m_Context;
    const char* m_File;
    int m_Line;
    plat::NumberCheck m_Check;
    bool m_bReported = false;
};

// Whether the text, after blanks, begins with a number of the shared format
// (an optional sign, then a digit, or a point followed by a digit).
bool BeginsWithNumber(const char* text);

template <class Vector>
Vector TextRecord::ReadVector(const char* text, const char* what, double reach) {
    std::string word[3];
    ThreeWords(text, word);
    Vector v;
    v.x = Real(word[0].c_str(), -reach, reach, what);
    v.y = Real(word[1].c_str(), -reach, reach, what);
    v.z = Real(word[2].c_str(), -reach, reach, what);
    return v;
}
