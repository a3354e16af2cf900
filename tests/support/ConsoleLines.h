// The console's lines as a test reads them back: every non-empty line in the
// console's own order, and whether one of them is exactly a given text.
#pragma once
#include "base/Console.h"

#include <algorithm>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < Console.kLines; ++i)
        if (std::string line = Console.GetLine(i); !line.empty()) lines.push_back(line);
    return lines;
}

inline bool ConsoleHasLine(const std::string& line) {
    const std::vector<std::string> lines = ConsoleLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The console's log ("!console.txt") as the texts printed, one a line. A text
// longer than a screen line is logged whole and then once more for each
// remainder that scrolls in after it (from its 80th character on, then its
// 159th, ...); the remainders are left out here, so that a test finds a text
// followed by the next one printed, and counts each print once.
inline std::string PrintedLog(const std::string& log) {
    const size_t step = size_t(Console::kLineBytes - 1);
    std::string out, whole;
    size_t next = 0;   // where the whole text's next remainder starts; 0: none
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        at = end + 1;
        if (next && next < whole.size()) {
            // The log cuts each text it writes, so compare what both hold.
            const size_t n = std::min(whole.size() - next, line.size());
            if (n > 0 && whole.compare(next, n, line, 0, n) == 0) {
                next += step;
                continue;
            }
        }
        out += line;
        out += '\n';
        whole = line;
        next = line.size() > step ? step : 0;
    }
    return out;
}

}  // namespace test
