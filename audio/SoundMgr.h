// CSoundMgr (the global SoundMgr): every sound effect of the game, positional
// 3D sounds and 2D sounds with volume and pan, each in a buffer holding its
// whole wave, with an optional echo or reverb; the 3D listener; the wave
// cache; and the one music player.
//
// A sound handle is the address of its strSound record. Handles are checked
// against the live sound list before anything is done with them, so a handle
// that another component kept after a release (ReleaseAllSounds at world
// exit) does nothing instead of touching freed memory.
#pragma once
#include "platform/math/Math.h"
#include "platform/sound/SoundTypes.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

class CMusicStreamer;
class CWaveFile;
namespace plat {
class Sound3DBuffer;
class SoundBuffer;
class SoundEffectSlot;
class SoundDevice;
class SoundListener;
} // namespace plat

// The parameter records of the two effects a sound can carry.
using DSFXEcho = plat::EchoParams;
using DSFXWavesReverb = plat::ReverbParams;

struct strSound {
    static constexpr int kNameSize = 256;   // 255 characters and a terminator
    static constexpr unsigned kMaxEffects = 10;

    char name[kNameSize] = "";                  // after the echo substitution
    std::unique_ptr<plat::SoundBuffer> buffer;  // the whole wave
    bool oneShot = false;                       // released by the next creation once stopped
    bool looping = false;                       // the loop argument of the last PlaySound
    bool frequencyControl = false;
    float volume = 1.0f;                        // 0..1, before the master volume
    plat::Sound3DBuffer* buffer3D = nullptr;    // null for 2D sounds
    unsigned effectCount = 0;
    plat::SoundEffectKind effects[kMaxEffects] = {};
    strSound* next = nullptr;
};

class CSoundMgr {
public:
    // Buffer flags of the two kinds of sound.
    static constexpr uint32_t kFlags2D = plat::kBufferCtrlPan | plat::kBufferCtrlVolume;   // 0xC0
    static constexpr uint32_t kFlags3D =
        plat::kBufferCtrl3D | plat::kBufferCtrlVolume | plat::kBufferMute3DAtMaxDistance;  // 0x20090
    static constexpr float kRolloff = 0.4f;
    // A lost buffer is restored at most this many times, 10 ms apart, before
    // its play is given up (the sound focus may be away for long).
    static constexpr int kMaxRestoreTries = 10;

    CSoundMgr() = default;
    ~CSoundMgr();
    CSoundMgr(const CSoundMgr&) = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;

    // --- life cycle ---
    // Opens the default output (stereo, 44100 Hz, 16 bits) and sets up the
    // listener (rolloff 0.4). A failure prints its line and leaves the
    // manager without device: creates return null, plays do nothing.
    void Init(void* window = nullptr);
    void Destroy();

    // --- creating and playing (gated: "sound" off or a pending cutscene stop) ---
    void PlaySound3D(const char* file, const Vec3* position, float range);
    void PlaySound2D(const char* file, float volume, float pan);
    strSound* CreateSound3D(const char* file, bool frequencyControl, bool effects);
    strSound* CreateSound2D(const char* file, bool effects);
    void PlaySound(strSound* sound, bool loop);
    bool IsPlaying(strSound* sound);
    void StopSound(strSound* sound);
    void ReleaseSound(strSound* sound);
    void ReleaseAllSounds();
    void StopNonLoopingSounds();
    void StopAllSounds();

    // --- sound parameters ---
    void SetSoundPosition(strSound* sound, const Vec3* position);
    void SetRange(strSound* sound, float range);         // max = max(range, 1), min = 0.1 x max
    void SetMinRange(strSound* sound, float distance);   // accepted and ignored
    void SetVolume(strSound* sound, float volume);
    void SetAttenuationPercent(strSound* sound, double percent);
    void SetPan(strSound* sound, float pan);
    void SetFrequency(strSound* sound, float hertz);
    void SetMasterVolume(float value);
    void GetMasterVolume(float* out) const;

    // --- listener ---
    void SetListenerPosition(const Vec3* position);
    void SetListenerOrientation(const Vec3* front, const Vec3* top);
    void CommitDeferredSettings();

    // --- effects (sounds created with effects; the sound must be stopped) ---
    void SetEchoFX(strSound* sound, const DSFXEcho* params);
    void SetEchoParameters(strSound* sound, const DSFXEcho* params);
    void SetReverbFX(strSound* sound, const DSFXWavesReverb* params);
    void SetReverbParameters(strSound* sound, const DSFXWavesReverb* params);

    // --- wave cache ---
    bool PreloadSound(const char* file);
    bool UnloadSound(const char* file);
    void ClearSoundCache();

    // --- counts and text ---
    int GetSoundCount() const;
    int GetPlayingSoundCount();
    void PrintText(const char* text);

    // --- music ---
    void Music_Play(const char* path, bool loop);
    void Music_SetVolume(float volume);
    void Music_GetVolume(float* out) const;
    void Music_Pause();
    void Music_Resume();
    void Music_Stop();
    void Music_Release();

    // --- the parts the manager is made of ---
    strSound* LoadSound(const char* file, uint32_t flags);
    bool FillBuffer(CWaveFile* wave, plat::SoundBuffer* buffer);
    // The status query's error, else Ok with *restored telling whether the
    // buffer had been lost; BufferLost when it stays lost after the tries.
    plat::SoundResult RestoreBuffer(plat::SoundBuffer* buffer, bool* restored);
    void ReleaseFinishedSounds();
    // True for a handle of the live sound list.
    bool IsLive(const strSound* sound) const;

    plat::SoundDevice* GetDevice() const { return m_pDS.get(); }
    plat::SoundListener* GetListener() const { return m_pDSListener; }
    CMusicStreamer* GetMusicPlayer() const { return m_pMusic.get(); }
    strSound* FirstSound() const { return m_pSounds; }

private:
    // The gate of every create and play.
    static bool SoundAllowed();
    // The file name the sound is loaded from: the "_echo.wav" variant in a
    // level with echo when that file exists. False for a name too long.
    bool ResolveName(const char* file, char (&out)[strSound::kNameSize]) const;
    void ApplyVolume(strSound* sound, float volume);
    // Appends the effect to a live sound that lacks it and has room; its slot
    // then (null when nothing was added or the buffer refused the chain).
    plat::SoundEffectSlot* AddEffect(strSound* sound, plat::SoundEffectKind kind, const char* failure);
    plat::SoundEffectSlot* EffectOf(strSound* sound, plat::SoundEffectKind kind) const;

    std::unique_ptr<plat::SoundDevice> m_pDS;
    plat::SoundListener* m_pDSListener = nullptr;
    strSound* m_pSounds = nullptr;
    // The handles of the list, for the check every handle call makes: the
    // list itself is walked only to release.
    std::unordered_set<const strSound*> m_Live;
    float m_fMasterVolume = 0.0f;
    std::unique_ptr<CMusicStreamer> m_pMusic;
    float m_fMusicVolume = 0.0f;
};

extern CSoundMgr SoundMgr;

// Buffer volume (hundredths of a decibel) of a linear volume 0..1 through the
// game's four-piece attenuation curve: 1, 0.5, 0.25, 0.125, 0 give 0, -2000,
// -4500, -7000, -10000.
int32_t AttenuationOfVolume(float volume);
