// The record of stand-in calls: main thread only, off unless a test records.
#include "app/StandInCalls.h"

#include <utility>

namespace {
bool g_recording = false;
std::vector<std::string> g_calls;
} // namespace

void NoteStandInCall(const char* what) {
    if (g_recording && what) g_calls.emplace_back(what);
}

void StartRecordingStandInCalls() {
    g_calls.clear();
    g_recording = true;
}

std::vector<std::string> StopRecordingStandInCalls() {
    g_recording = false;
    return std::exchange(g_calls, {});
}
