// Components that exist only as stand-ins (doing the least until their own work
// lands) note each call the program makes of them here, so a test can see in
// which order the shell drives them. Nothing is kept unless a test records.
#pragma once
#include <string>
#include <vector>

// Notes one call ("D3DMain::Render") while recording is on.
void NoteStandInCall(const char* what);

// Starts a fresh record; StopRecordingStandInCalls ends it and hands it over.
void StartRecordingStandInCalls();
std::vector<std::string> StopRecordingStandInCalls();
