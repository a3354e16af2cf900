// The console's text buffer, print family, log and log backups.
#include "base/Console.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <cstdarg>
#include <cstring>

// Keeps the newest lines of text in a fixed array that moves up one row per print, and passes the
// same text to the log. The print variants format into a local buffer first and then go through
// Print, which takes m_Lock and hands over to PrintLocked; that method and ScrollLocked count on
// the lock being held already. Create has to run before the log backups, which need the start
// directory, and Destroy after the exit backup, since it frees the variable that asks for one.
class Console Console;

namespace {

// Platform lines (path refusals, device notes) reach the console like any print.
void PlatformLineToConsole(std::string_view line) {
    char text[Console::kMaxPrinted + 1];
    size_t n = line.size() < Console::kMaxPrinted ? line.size() : Console::kMaxPrinted;
    std::memcpy(text, line.data(), n);
    text[n] = 0;
    Console.Print(text);
}

// Passing null to %s is undefined, so the print variants turn a missing text into an empty one.
const char* OrEmpty(const char* s) { return s ? s : ""; }

} // namespace

Console::Console() { SetVariable("quit", 0.0f, false); }

Console::~Console() { FreeVariables(); }

// Starts with Destroy, so a second Create begins from the same state as the first. The sink goes
// in last, once the log folder is set and the buffer cleared.
void Console::Create() {
    Destroy();
    m_szStartDir = plat::DataRoot();
    SetLogFolder(m_szStartDir.c_str());
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::memset(m_Lines, 0, sizeof m_Lines);
    }
    numconsolelines = 5;
    SetVariable("quit", 0.0f, false);
    plat::SetLogSink(&PlatformLineToConsole);
    m_bSinkInstalled = true;
}

void Console::Destroy() {
    if (m_bSinkInstalled) {
        plat::SetLogSink(nullptr);
        m_bSinkInstalled = false;
    }
    FreeVariables();
    SetLogFolder("");
}

// --- printing ------------------------------------------------------------------

void Console::ScrollLocked() {
    // Source and target overlap, so memmove is needed: 127 rows of 80 bytes, 10160 in all, move up
    // by one.
    std::memmove(m_Lines[0], m_Lines[1], sizeof m_Lines - sizeof m_Lines[0]);
    std::memset(m_Lines[kLines - 1], 0, kLineBytes);
}

void Console::PrintLocked(const char* text) {
    ScrollLocked();
    if (!text || !*text) return;   // an empty line, and nothing logged
    WriteLog(text, kLogFile);
    // The screen takes at most kMaxPrinted characters of the text.
    char copy[kMaxPrinted + 1];
    size_t len = std::strlen(text);
    if (len > size_t(kMaxPrinted)) len = kMaxPrinted;
    std::memcpy(copy, text, len);
    copy[len] = 0;
    const char* p = copy;
    // No character is lost at a split: a line takes 79, the next starts with
    // the 80th. Each remainder is printed as a text of its own: scrolled in
    // and appended to the log in its turn.
    while (len >= size_t(kLineBytes)) {
        // A text of 200 characters fills rows of 79, 79 and 42, while the log is given 200, 121
        // and 42 characters. As len is at least 80 here, the remainder is never empty.
        std::memcpy(m_Lines[kLines - 1], p, kLineBytes - 1);
        m_Lines[kLines - 1][kLineBytes - 1] = 0;
        p += kLineBytes - 1;
        len -= kLineBytes - 1;
        ScrollLocked();
        WriteLog(p, kLogFile);
    }
    // At most 79 characters are left, so the terminator stays inside the row.
    std::memcpy(m_Lines[kLines - 1], p, len);
    m_Lines[kLines - 1][len] = 0;
}

void Console::Print(const char* text) {
    std::lock_guard<std::mutex> lock(m_Lock);
    PrintLocked(text);
}

void Console::PrintVectorValues(const char* text, float x, float y, float z) {
    char line[kMaxFormatted + 1];
    // snprintf cuts at 255 characters and still terminates, so an overlong text loses its tail,
    // here the values.
    std::snprintf(line, sizeof line, "%s(%f, %f, %f)", OrEmpty(text), x, y, z);
    Print(line);
}

void Console::PrintConcat2(const char* a, const char* b) {
    char line[kMaxFormatted + 1];
    std::snprintf(line, sizeof line, "%s%s", OrEmpty(a), OrEmpty(b));
    Print(line);
}

void Console::PrintConcat3(const char* a, const char* b, const char* c) {
    char line[kMaxFormatted + 1];
    std::snprintf(line, sizeof line, "%s%s%s", OrEmpty(a), OrEmpty(b), OrEmpty(c));
    Print(line);
}

void Console::PrintConcat4(const char* a, const char* b, const char* c, const char* d) {
    char line[kMaxFormatted + 1];
    std::snprintf(line, sizeof line, "%s%s%s%s", OrEmpty(a), OrEmpty(b), OrEmpty(c), OrEmpty(d));
    Print(line);
}

void Console::PrintFloat(const char* text, float value) {
    char line[kMaxFormatted + 1];
    std::snprintf(line, sizeof line, "%s%f", OrEmpty(text), double(value));
    Print(line);
}

void Console::PrintInt(const char* text, int32_t value) {
    char line[kMaxFormatted + 1];
    std::snprintf(line, sizeof line, "%s%d", OrEmpty(text), int(value));
    Print(line);
}

void Console::PrintFloatText(const char* text, float value, const char* after) {
    char line[kMaxFormatted + 1];
    std::snprintf(line, sizeof line, "%s%f%s", OrEmpty(text), double(value), OrEmpty(after));
    Print(line);
}

std::string Console::GetLine(int i) const {
    if (i < 0 || i >= kLines) return {};
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Lines[i];
}

// --- log backups -----------------------------------------------------------------

void Console::BackupLog(bool deleteAlways) {
    if (m_szStartDir.empty()) return;
    std::string log = m_szStartDir + "/!Console.txt";
    float backup = 0.0f;
    bool wanted = GetVariable("BackupConsole", &backup) && backup != 0.0f;
    if (wanted) {
        plat::LocalTime t = plat::LocalNow();
        char name[128];
        std::snprintf(name, sizeof name, "!Console %i-%i-%i at %i-%i-%i.txt", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        // Holding m_Lock keeps prints from other threads out of the log during the copy. The mutex
        // is not recursive, so nothing may print to the console in this block.
        std::lock_guard<std::mutex> lock(m_Lock);
        plat::CopyFile(log, m_szStartDir + "/" + name);
    }
    // The start call drops the old log even when no copy was wanted; the exit call deletes it only
    // when one was, and otherwise leaves it on disk.
    if (wanted || deleteAlways) {
        std::lock_guard<std::mutex> lock(m_Lock);
        plat::DeleteFile(log);
    }
}

void Console::BackupLogAtStart() { BackupLog(true); }

void Console::BackupLogAtExit() { BackupLog(false); }
