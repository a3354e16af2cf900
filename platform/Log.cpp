// Line sink of the platform layer.
#include "platform/Log.h"

#include <atomic>
#include <cstdio>

namespace plat {
namespace {
// The sink sits in an atomic, and LogLine loads it once, so the pointer it tests is the one it
// calls.
std::atomic<LogSink> g_sink{nullptr};
}

LogSink SetLogSink(LogSink sink) { return g_sink.exchange(sink); }

void LogLine(std::string_view line) {
    if (LogSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace plat
