// A check the sound manager makes before it picks a file: the echo variant
// of a wave, a music file.
#pragma once

// True when the data-file name stays inside the data tree and names a file
// that can be opened for reading.
bool SoundFileReadable(const char* name);
