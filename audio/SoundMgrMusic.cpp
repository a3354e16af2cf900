// The sound manager's music operations: one player at a time, made anew for
// every piece, and the stored music volume.
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "audio/MusicStreamer.h"
#include "audio/SoundFiles.h"
#include "audio/SoundMgr.h"
#include "engine/Debug.h"

#include <cmath>
#include <cstdio>

namespace {

void PrintFramed(const char* error, const char* path) {
    char line[320];
    std::snprintf(line, sizeof line, "Music File: %s", path);
    Console.Print(" ");
    Console.Print(error);
    Console.Print(line);
    Console.Print(" ");
}

} // namespace

void CSoundMgr::Music_Play(const char* path, bool loop) {
    NoteCall("CSoundMgr::Music_Play");
    if (!path) return;
    TraceTechs("Music_Play");
    Music_Stop();
    Music_Release();
    if (!SoundFileReadable(path)) {
        PrintFramed("ERROR in CSoundMgr::Music_Play(): Music file doesn't exist!", path);
        return;
    }
    if (m_pDS) {
        m_pMusic = std::make_unique<CMusicStreamer>(m_pDS.get());
        Debug.TrackAllocation("Mp3Lib");
        if (!m_pMusic->Open(path)) {
            PrintFramed("ERROR in CSoundMgr::Music_Play(): loading failed...", path);
            Music_Release();
            return;
        }
        // The stored volume as it is; later Music_SetVolume calls apply its
        // fourth root (the game sets the volume again right after the start).
        m_pMusic->Play(m_fMusicVolume, 0.0, loop);
    }
    TraceTechs("exiting Music_Play");
}

void CSoundMgr::Music_SetVolume(float volume) {
    m_fMusicVolume = volume;
    if (m_pMusic) m_pMusic->SetVolume(std::sqrt(std::sqrt(volume >= 0.0f ? volume : 0.0f)));
}

void CSoundMgr::Music_GetVolume(float* out) const {
    if (out) *out = m_fMusicVolume;
}

void CSoundMgr::Music_Pause() {
    if (m_pMusic) m_pMusic->Pause();
}

void CSoundMgr::Music_Resume() {
    if (m_pMusic) m_pMusic->Resume();
}

void CSoundMgr::Music_Stop() {
    if (m_pMusic) m_pMusic->Stop();
}

void CSoundMgr::Music_Release() {
    if (!m_pMusic) return;
    m_pMusic.reset();   // stops the thread, then closes the stream
    Debug.TrackAllocation("Mp3Lib");
}
