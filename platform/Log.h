// Where the platform layer reports problems. The console installs itself as the
// sink once it exists; until then lines go to standard error.
#pragma once
#include <string_view>

namespace plat {

using LogSink = void (*)(std::string_view line);

// Replaces the sink (nullptr restores standard error). Returns the previous one.
LogSink SetLogSink(LogSink sink);

// Reports one line through the current sink.
void LogLine(std::string_view line);

} // namespace plat
