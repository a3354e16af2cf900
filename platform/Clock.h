// The program's clocks: the performance counter, the millisecond system time and
// the local date. Tests replace each source; nothing else reads the system clock.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

struct LocalTime {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;   // month 1..12, dayOfWeek 0 = Sunday
    int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

double PerfSeconds();        // monotonic seconds since an arbitrary start
uint32_t Milliseconds();     // monotonic milliseconds, wraps like a 32-bit tick count
LocalTime LocalNow();

// An empty function restores the real source.
void SetPerfSecondsSource(std::function<double()> source);
void SetMillisecondsSource(std::function<uint32_t()> source);
void SetLocalTimeSource(std::function<LocalTime()> source);

} // namespace plat
