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

}  // namespace test
