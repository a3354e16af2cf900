// steady_clock behind the performance counter and tick count; localtime_r for the date.
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace plat {
namespace {
// Reads the system clocks for elapsed seconds, milliseconds and the local date. Each reader first
// tries its own replaceable source, which the setters at the end install. The sources are plain
// globals without a lock, so set them while no other thread reads a clock.
std::function<double()> g_perf;
std::function<uint32_t()> g_millis;
std::function<LocalTime()> g_local;
const auto g_start = std::chrono::steady_clock::now();
} // namespace

double PerfSeconds() {
    if (g_perf) return g_perf();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

uint32_t Milliseconds() {
    if (g_millis) return g_millis();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, so the count returns to 0 after 4294967296 ms, about 49.7 days.
    return uint32_t(uint64_t(ms));
}

LocalTime LocalNow() {
    if (g_local) return g_local();
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    LocalTime lt;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.dayOfWeek = tm.tm_wday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    // Taken from the same now as the other fields, so they agree across a second's edge.
    lt.milliseconds = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return lt;
}

void SetPerfSecondsSource(std::function<double()> source) { g_perf = std::move(source); }
void SetMillisecondsSource(std::function<uint32_t()> source) { g_millis = std::move(source); }
void SetLocalTimeSource(std::function<LocalTime()> source) { g_local = std::move(source); }

} // namespace plat
