/*
 * Turns the fields of a text record into range-checked numbers and prints the console line that
 * refuses a bad one. Real and Int pass their values through the record's single NumberCheck and
 * return 0 once it has failed, so a returned 0 alone does not tell a fault from a real zero. The
 * caller therefore reads its fields first, then asks Refused, and stores them only when that is
 * false.
 */
#include "base/CheckedInput.h"

#include "base/Console.h"
#include "base/TextUtils.h"

#include <cstdio>

void RefuseRecord(const char* context, const char* file, const char* where, const std::string& fault,
                  const char* what) {
    std::string line = "ERROR";
    if (context && *context) {
        line += " in ";
        line += context;
    }
    line += ": ";
    line += file && *file ? file : "(no file)";
    if (where && *where) {
        line += ", ";
        line += where;
    }
    line += ": ";
    line += fault.empty() ? std::string("bad value") : fault;
    line += "; ";
    line += what && *what ? what : "record";
    line += " refused";
    Console.Print(line.c_str());
}

bool BeginsWithNumber(const char* text) {
    if (!text) return false;
    while (IsBlank(*text)) ++text;
    if (*text == '+' || *text == '-') ++text;
    if (*text == '.') ++text;
    // Only the beginning is looked at: "-.5" and "12abc" pass, "." and "abc" do not.
    return *text >= '0' && *text <= '9';
}

namespace {
bool IsEmptyField(const char* field) {
    if (!field) return true;
    while (IsBlank(*field) || *field == '\r' || *field == '\n') ++field;
    return !*field;
}
} // namespace

float TextRecord::Real(const char* field, double lo, double hi, const char* what) {
    // The 0 of an empty field still has to lie in the range, so with lo = 1 a missing field fails
    // the record.
    if (IsEmptyField(field)) return float(m_Check.Real(0.0, lo, hi, what));
    if (!BeginsWithNumber(field)) {
        m_Check.Fail(what, "is not a number");
        return 0.0f;
    }
    // Checked at double precision, so a value past the float range fails
    // instead of becoming the largest float.
    const double value = TextToDouble(field);
    m_Check.Real(value, lo, hi, what);
    return m_Check.Ok() ? float(value) : 0.0f;
}

int TextRecord::Int(const char* field, int lo, int hi, const char* what) {
    if (IsEmptyField(field)) return int(m_Check.Whole(0, lo, hi, what));
    if (!BeginsWithNumber(field)) {
        m_Check.Fail(what, "is not a number");
        return 0;
    }
    // TextToInt saturates: a number past the int range lands on its limit,
    // which the range then refuses unless the field may mean it.
    const int value = TextToInt(field);
    m_Check.Whole(value, lo, hi, what);
    return m_Check.Ok() ? value : 0;
}

void TextRecord::ThreeWords(const char* text, std::string out[3]) {
    const char* p = text ? text : "";
    for (int n = 0; n < 3; ++n) {
        while (IsBlank(*p)) ++p;
        const char* start = p;
        while (*p && !IsBlank(*p) && *p != '\r' && *p != '\n') ++p;
        // With fewer than three words the rest stay empty, and Real reads those as 0: "1 2" gives
        // x = 1, y = 2, z = 0.
        out[n].assign(start, p);
    }
}

bool TextRecord::Refused(const char* what) {
    if (m_Check.Ok()) return false;
    if (!m_bReported) {
        char where[32];
        std::snprintf(where, sizeof where, "line %d", m_Line);
        RefuseRecord(m_Context, m_File, m_Line > 0 ? where : nullptr, m_Check.Fault(), what);
        m_bReported = true;
    }
    return true;
}
