// The sound manager: start-up, loading sounds (echo variant, cache, buffer),
// playing and releasing them through checked handles, their parameters, the
// listener, effects and the wave cache's front door.
#include "audio/SoundMgr.h"

#include "audio/MusicStreamer.h"
#include "audio/SoundCache.h"
#include "audio/SoundFiles.h"
#include "audio/WaveFile.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/LoadTimes.h"
#include "level/GameAI.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <thread>

using plat::Apply;
using plat::SoundResult;

// Owns the output device, the music player and a linked list of sound records, each with its own
// buffer. LoadSound turns a name into a wave, from the cache or from disk, copies it into a new
// buffer and links the record; callers get the bare record pointer as a handle. m_Live holds the
// same pointers as the list, so methods can test a handle without reading through it, and both
// must change together. 3D and listener settings are deferred and take effect at
// CommitDeferredSettings. One-shot sounds are collected at the start of a later load.
CSoundMgr SoundMgr;

namespace {

// Expects a format with a single %s. The line is cut at 319 characters, which leaves room for the
// longest name a record can hold.
void PrintName(const char* format, const char* name) {
    char line[320];
    std::snprintf(line, sizeof line, format, name);
    Console.Print(line);
}

plat::SoundVector ToSound(const Vec3& v) { return {v.x, v.y, v.z}; }

// Clamps that also settle NaN (on the low end).
float Clamp(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }
double Clamp(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// Result names the create failure prints; others print none.
bool NamedCreateError(SoundResult r) {
    switch (r) {
    case SoundResult::Allocated:
    case SoundResult::BadFormat:
    case SoundResult::BufferTooSmall:
    case SoundResult::ControlUnavailable:
    case SoundResult::InvalidCall:
    case SoundResult::InvalidParam:
    case SoundResult::NoAggregation:
    case SoundResult::OutOfMemory:
    case SoundResult::Uninitialized:
    case SoundResult::Unsupported: return true;
    default: return false;
    }
}

} // namespace

int32_t AttenuationOfVolume(float volume) {
    const double d = Clamp(volume, 0.0f, 1.0f);
    double e;   // decibels of attenuation
    if (d > 0.5)
        e = Clamp((1.0 - (d - 0.5) * 2.0) * 20.0 + 0.0, 0.0, 20.0);
    else if (d > 0.25)
        e = Clamp((1.0 - (d - 0.25) * 4.0) * 25.0 + 20.0, 20.0, 45.0);
    else if (d > 0.125)
        e = Clamp((1.0 - (d - 0.125) * 8.0) * 25.0 + 45.0, 45.0, 70.0);
    else
        e = Clamp((1.0 - d * 8.0) * 30.0 + 70.0, 70.0, 100.0);
    const auto v = static_cast<int32_t>(-10000.0 * e / 100.0);
    return std::clamp(v, plat::kVolumeMin, plat::kVolumeMax);
}

CSoundMgr::~CSoundMgr() {
    // The cache is another global with its own lifetime: only what this
    // object owns goes here.
    ReleaseAllSounds();
    // The player keeps a bare pointer to the device, so it has to go before the device does.
    m_pMusic.reset();
    m_pDSListener = nullptr;
    m_pDS.reset();
}

// ---- life cycle -------------------------------------------------------------

void CSoundMgr::Init(void* /*window*/) {
    NoteCall("CSoundMgr::Init");
    // A second Init starts from nothing: old sounds belong to the old device and cannot outlive
    // it.
    if (m_pDS || m_pSounds || m_pMusic) Destroy();
    m_pSounds = nullptr;
    m_Live.clear();
    m_pDSListener = nullptr;
    m_pDS = plat::SoundDevice::OpenDefault();
    if (!m_pDS) {
        Console.Print("Sound Initialize Failed... (DirectSoundCreate8)");
        Destroy();
        return;
    }
    // On failure Destroy drops the device again, and with no device LoadSound returns null, so the
    // game runs on without sound.
    if (m_pDS->SetPrimaryFormat(plat::PcmFormat(2, 44100, 16)) != SoundResult::Ok) {
        Console.Print("Sound Initialize Failed (SetPrimaryBufferFormat)...");
        Destroy();
        return;
    }
    m_pDSListener = &m_pDS->Listener();
    // These three only take effect together at the commit below.
    m_pDSListener->SetVelocity({}, Apply::Deferred);
    m_pDSListener->SetDistanceFactor(1.0f, Apply::Deferred);
    m_pDSListener->SetRolloffFactor(kRolloff, Apply::Deferred);
    CommitDeferredSettings();
    m_fMasterVolume = 1.0f;
    m_pMusic.reset();
    m_fMusicVolume = 1.0f;
}

void CSoundMgr::Destroy() {
    NoteCall("CSoundMgr::Destroy");
    // Buffers go before the device that made them. Unlike the destructor, this also empties the
    // shared wave cache.
    ReleaseAllSounds();
    ClearSoundCache();
    m_pDSListener = nullptr;
    Music_Release();
    m_pDS.reset();
}

// ---- handles ------------------------------------------------------------------

// While a cutscene is being skipped no new sound is made or started.
bool CSoundMgr::SoundAllowed() { return GameSettings.sound && !Engine.Skipping(); }

// Only looks the address up in the set, so a handle to a sound that has already been released is
// rejected without touching its memory.
bool CSoundMgr::IsLive(const strSound* sound) const { return sound && m_Live.count(sound) != 0; }

namespace {
// A status that cannot be read counts as not playing, which lets ReleaseFinishedSounds collect the
// sound. Reads through the pointer, so the caller must know the record is live.
bool BufferPlaying(strSound* sound) {
    uint32_t status = 0;
    return sound->buffer && sound->buffer->GetStatus(&status) == SoundResult::Ok && (status & plat::kStatusPlaying);
}

// Does not touch the list or m_Live; the caller unlinks the record first.
void Free(strSound* sound) {
    if (sound->buffer) sound->buffer->Stop();
    sound->buffer3D = nullptr;
    delete sound;   // releases the buffer
}
} // namespace

void CSoundMgr::ReleaseSound(strSound* sound) {
    NoteCall("CSoundMgr::ReleaseSound");
    // Walks the links themselves, so the head needs no special case. The handle is only compared
    // until it is found, so null or an unknown pointer changes nothing.
    for (strSound** link = &m_pSounds; *link; link = &(*link)->next) {
        if (*link == sound) {
            *link = sound->next;
            m_Live.erase(sound);
            Free(sound);
            return;
        }
    }
}

void CSoundMgr::ReleaseAllSounds() {
    NoteCall("CSoundMgr::ReleaseAllSounds");
    while (strSound* s = m_pSounds) {
        // The head moves on before the record is deleted, because next lives inside it.
        m_pSounds = s->next;
        Free(s);
    }
    m_Live.clear();
}

void CSoundMgr::ReleaseFinishedSounds() {
    for (strSound** link = &m_pSounds; *link;) {
        strSound* s = *link;
        // Sounds made through CreateSound3D or CreateSound2D are not one-shots and stay until
        // released by handle. A one-shot whose start was skipped is not playing either and goes
        // here too.
        if (s->oneShot && !BufferPlaying(s)) {
            *link = s->next;
            m_Live.erase(s);
            Free(s);
        } else {
            // Advances only past a record that is kept; after a removal the link already points at
            // the next one.
            link = &s->next;
        }
    }
}

// ---- loading --------------------------------------------------------------------

bool CSoundMgr::ResolveName(const char* file, char (&out)[strSound::kNameSize]) const {
    // Fails only for a name that does not fit; a missing echo variant falls back to the plain
    // name.
    const size_t length = std::strlen(file);
    if (length >= strSound::kNameSize) return false;
    CopyText(out, sizeof out, file);
    const strai* level = GameAI.GetCurrentLevel();
    if (!level || !level->echo) return true;
    const char* dot = std::strrchr(file, '.');
    if (!dot) return true;
    static constexpr char kEcho[] = "_echo.wav";
    // The length up to the last dot. For "ding.wav" it is 4 and the variant becomes
    // "ding_echo.wav"; sizeof kEcho counts the terminator, so a base of up to 246 characters still
    // fits in 256.
    const size_t base = static_cast<size_t>(dot - file);
    // A variant name that would not fit is not looked for.
    if (base + sizeof kEcho > sizeof out) return true;
    char echo[strSound::kNameSize];
    std::memcpy(echo, file, base);
    std::memcpy(echo + base, kEcho, sizeof kEcho);
    if (SoundFileReadable(echo)) CopyText(out, sizeof out, echo);
    return true;
}

strSound* CSoundMgr::LoadSound(const char* file, uint32_t flags) {
    if (!SoundAllowed()) return nullptr;
    loadtimes::Step step(loadtimes::Part::kSounds);
    // Done before the new record exists, so it cannot take the sound being loaded for a finished
    // one.
    ReleaseFinishedSounds();
    if (!m_pDS || !file || !*file) return nullptr;

    char name[strSound::kNameSize];
    if (!ResolveName(file, name)) {
        Console.Print("ERROR: SoundMgr.cpp  *** Sound file name longer than 255 characters!");
        PrintName("WaveFileName: %.200s...", file);
        return nullptr;
    }

    // Held by a unique_ptr until the end, so each early return below frees the record and its
    // buffer.
    auto record = std::make_unique<strSound>();
    CopyText(record->name, sizeof record->name, name);

    CWaveFile* wave = nullptr;
    std::unique_ptr<CWaveFile> temporary;
    CSoundCacheEntry* entry = nullptr;
    // The lookup uses the resolved name, so a wave cached under its plain name does not serve a
    // level with echo that has a variant file. A cached wave is borrowed; a wave read here belongs
    // to temporary and is dropped on return.
    if (SoundCache.Find(name, &entry)) {
        wave = entry->wave.get();
    } else {
        try {
            temporary = std::make_unique<CWaveFile>();
        } catch (const std::bad_alloc&) {
            Console.Print("ERROR: SoundMgr.cpp  *** Wave not created!");
            PrintName("WaveFileName: %s", name);
            return nullptr;
        }
        if (!temporary->LoadWaveFromFile(name)) {
            Console.Print("ERROR: SoundMgr.cpp  *** Sound loading problem!");
            PrintName("WaveFileName: %s", name);
            Console.Print(" ");
            return nullptr;
        }
        wave = temporary.get();
    }

    plat::BufferDesc desc;
    desc.flags = flags;
    desc.bytes = static_cast<uint32_t>(wave->m_Data.size());
    desc.format = wave->m_Format;
    const SoundResult r = m_pDS->CreateBuffer(desc, record->buffer);
    if (r != SoundResult::Ok) {
        Console.Print(" ");
        Console.Print("ERROR in SoundMgr.cpp:");
        PrintName("WaveFileName: %s", name);
        Console.Print("CreateSoundBuffer() failed...");
        if (NamedCreateError(r)) Console.Print(plat::SoundResultName(r));
        // An extra hint for the usual cause: a 3D buffer takes a single channel, so a stereo file
        // fails here.
        if ((flags & plat::kBufferCtrl3D) && wave->m_Format.channels > 1) Console.Print("---> 3D Sound have to be mono!");
        Console.Print(" ");
        return nullptr;
    }
    // The samples are copied, so the sound no longer depends on the wave, and unloading it from
    // the cache does not disturb playback.
    FillBuffer(wave, record->buffer.get());

    // Linked only once the buffer exists. Ownership passes to the list here, and m_Live gets the
    // same pointer.
    record->next = m_pSounds;
    m_pSounds = record.release();
    m_Live.insert(m_pSounds);
    return m_pSounds;
}

bool CSoundMgr::FillBuffer(CWaveFile* wave, plat::SoundBuffer* buffer) {
    if (!wave || !buffer) return false;
    bool restored = false;
    // A lost buffer cannot be locked, so it is restored first. After PlaySound has restored it,
    // this returns at once.
    if (RestoreBuffer(buffer, &restored) != SoundResult::Ok) return false;
    void* part = nullptr;
    uint32_t bytes = 0;
    if (buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, plat::kLockEntireBuffer) != SoundResult::Ok) return false;
    // Silence is the midpoint 128 for unsigned 8-bit samples and 0 for 16-bit ones. It fills
    // whatever the wave does not cover if the buffer is longer.
    std::memset(part, wave->m_Format.bitsPerSample == 8 ? 128 : 0, bytes);
    std::memcpy(part, wave->m_Data.data(), std::min<size_t>(bytes, wave->m_Data.size()));
    buffer->Unlock(part, bytes, nullptr, 0);
    return true;
}

// Sets restored only when the memory was lost and is back, which tells the caller that the samples
// are gone and must be written again. A buffer that was never lost gives Ok with restored false.
SoundResult CSoundMgr::RestoreBuffer(plat::SoundBuffer* buffer, bool* restored) {
    if (restored) *restored = false;
    if (!buffer) return SoundResult::InvalidParam;
    uint32_t status = 0;
    SoundResult r = buffer->GetStatus(&status);
    if (r != SoundResult::Ok) return r;
    if (!(status & plat::kStatusBufferLost)) return SoundResult::Ok;
    r = buffer->Restore();
    // The first Restore above counts as a try, so there are at most kMaxRestoreTries - 1 waits of
    // 10 ms, spent on the calling thread. A result other than BufferLost ends the loop at once.
    for (int tries = 1; r == SoundResult::BufferLost && tries < kMaxRestoreTries; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r = buffer->Restore();
    }
    if (r != SoundResult::Ok) return r;
    if (restored) *restored = true;
    return SoundResult::Ok;
}

// ---- creating and playing ---------------------------------------------------------

strSound* CSoundMgr::CreateSound3D(const char* file, bool frequencyControl, bool effects) {
    NoteCall("CSoundMgr::CreateSound3D");
    // Effects and frequency control must be asked for when the buffer is made, so they are
    // creation flags and not later settings.
    uint32_t flags = kFlags3D;
    if (effects) flags |= plat::kBufferCtrlFx;
    if (frequencyControl) flags |= plat::kBufferCtrlFrequency;
    strSound* sound = LoadSound(file, flags);
    if (!sound) return nullptr;
    sound->frequencyControl = frequencyControl;
    // Needed even at full volume, since it brings in the master volume.
    SetVolume(sound, 1.0f);
    sound->buffer3D = sound->buffer->Get3D();
    if (!sound->buffer3D) {
        Console.Print("ERROR in CSoundMgr::CreateSound3D() problems with 3D buffer...");
        // The sound is still returned and can play; SetSoundPosition and SetRange then do nothing
        // because buffer3D is null.
        return sound;
    }
    sound->buffer3D->SetMode(plat::Mode3D::Normal, Apply::Deferred);
    sound->buffer3D->SetVelocity({}, Apply::Deferred);
    CommitDeferredSettings();
    return sound;
}

strSound* CSoundMgr::CreateSound2D(const char* file, bool effects) {
    NoteCall("CSoundMgr::CreateSound2D");
    strSound* sound = LoadSound(file, kFlags2D | (effects ? plat::kBufferCtrlFx : 0u));
    if (sound) SetVolume(sound, 1.0f);
    return sound;
}

void CSoundMgr::PlaySound3D(const char* file, const Vec3* position, float range) {
    NoteCall("CSoundMgr::PlaySound3D");
    if (!SoundAllowed()) return;
    TraceTechs("PlaySound D3DXVECTOR3");
    strSound* sound = CreateSound3D(file, false, false);
    if (sound) {
        // Marks the sound for ReleaseFinishedSounds, since no handle is handed out that could
        // release it.
        sound->oneShot = true;
        if (position) SetSoundPosition(sound, position);
        SetRange(sound, range);
        SetVolume(sound, 1.0f);
        // Without this commit the sound would start with its place and range still pending.
        CommitDeferredSettings();
        PlaySound(sound, false);
    }
    TraceTechs("exiting PlaySound D3DXVECTOR3");
}

void CSoundMgr::PlaySound2D(const char* file, float volume, float pan) {
    NoteCall("CSoundMgr::PlaySound2D");
    if (!SoundAllowed()) return;
    TraceTechs("PlaySound 2D");
    strSound* sound = CreateSound2D(file, false);
    if (sound) {
        sound->oneShot = true;
        // Volume and pan are set before the start, so the first samples are already right.
        SetVolume(sound, volume);
        SetPan(sound, pan);
        PlaySound(sound, false);
    }
    TraceTechs("exiting PlaySound 2D");
}

void CSoundMgr::PlaySound(strSound* sound, bool loop) {
    if (!SoundAllowed() || !IsLive(sound) || !sound->buffer) return;
    TraceTechs("PlaySound hSnd");
    // Recorded before the restore, so StopNonLoopingSounds goes by the latest request even when
    // this play is skipped.
    sound->looping = loop;
    bool restored = false;
    if (RestoreBuffer(sound->buffer.get(), &restored) != SoundResult::Ok) {
        // Still lost after the tries: this play is skipped, the next one tries again.
        TraceTechs("exiting PlaySound hSnd");
        return;
    }
    // A restored buffer has lost its samples. The record keeps the resolved name, so the echo
    // variant chosen at load time is read again even if the level has changed since.
    if (restored) {
        CSoundCacheEntry* entry = nullptr;
        if (SoundCache.Find(sound->name, &entry)) {
            FillBuffer(entry->wave.get(), sound->buffer.get());
        } else {
            CWaveFile wave;
            if (wave.LoadWaveFromFile(sound->name)) {
                FillBuffer(&wave, sound->buffer.get());
            } else {
                Console.Print("ERROR in CSoundMgr::PlaySound(): Sound loading problem!");
                PrintName("WaveFileName: %s", sound->name);
            }
        }
    }
    sound->buffer->Play(loop);
    TraceTechs("exiting PlaySound hSnd");
}

bool CSoundMgr::IsPlaying(strSound* sound) { return IsLive(sound) && BufferPlaying(sound); }

void CSoundMgr::StopSound(strSound* sound) {
    NoteCall("CSoundMgr::StopSound");
    // The record stays in the list and can be played again; only a release frees it.
    if (IsLive(sound) && sound->buffer) sound->buffer->Stop();
}

void CSoundMgr::StopNonLoopingSounds() {
    NoteCall("CSoundMgr::StopNonLoopingSounds");
    // Goes by the loop flag of the last PlaySound, not by what the buffer is doing now.
    for (strSound* s = m_pSounds; s; s = s->next)
        if (!s->looping && s->buffer) s->buffer->Stop();
}

void CSoundMgr::StopAllSounds() {
    NoteCall("CSoundMgr::StopAllSounds");
    for (strSound* s = m_pSounds; s; s = s->next)
        if (s->buffer) s->buffer->Stop();
}

// ---- parameters -------------------------------------------------------------------

void CSoundMgr::SetSoundPosition(strSound* sound, const Vec3* position) {
    if (!position || !IsLive(sound) || !sound->buffer3D) return;
    // Deferred: heard only after CommitDeferredSettings, so several moves can be applied in one
    // go.
    sound->buffer3D->SetPosition(ToSound(*position), Apply::Deferred);
}

void CSoundMgr::SetRange(strSound* sound, float range) {
    if (!IsLive(sound) || !sound->buffer3D) return;
    // Ranges below 1 and NaN become 1. A range of 50 sets the outer distance to 50 and the inner
    // one to 5.
    const float maximum = range >= 1.0f ? range : 1.0f;
    sound->buffer3D->SetMaxDistance(maximum, Apply::Deferred);
    sound->buffer3D->SetMinDistance(0.1f * maximum, Apply::Deferred);
}

void CSoundMgr::SetMinRange(strSound* /*sound*/, float /*distance*/) {
    // The inner distance is always a tenth of the range (SetRange).
}

void CSoundMgr::SetVolume(strSound* sound, float volume) {
    if (IsLive(sound)) ApplyVolume(sound, volume);
}

// Stores the sound's own volume before the master is applied, so that SetMasterVolume can work it
// out afresh. With volume 0.5 and master 0.5 the buffer gets AttenuationOfVolume(0.25), which is
// -4500. Does not test the handle, so callers pass a live record.
void CSoundMgr::ApplyVolume(strSound* sound, float volume) {
    sound->volume = Clamp(volume, 0.0f, 1.0f);
    if (sound->buffer) sound->buffer->SetVolume(AttenuationOfVolume(sound->volume * m_fMasterVolume));
}

void CSoundMgr::SetAttenuationPercent(strSound* sound, double percent) {
    if (!IsLive(sound) || !sound->buffer) return;
    // Percent of full attenuation: 30 gives -3000, 0 is full level. It bypasses the master and
    // leaves the stored volume alone, so the next SetVolume or SetMasterVolume replaces it.
    const auto v = static_cast<int32_t>(-100.0 * Clamp(percent, 0.0, 100.0));
    sound->buffer->SetVolume(std::clamp(v, plat::kVolumeMin, plat::kVolumeMax));
}

void CSoundMgr::SetPan(strSound* sound, float pan) {
    if (!IsLive(sound) || !sound->buffer) return;
    // NaN is caught here because Clamp would turn it into -1, hard left, instead of the centre. A
    // pan of 0.5 gives 5000.
    const float p = pan == pan ? Clamp(pan, -1.0f, 1.0f) : 0.0f;
    sound->buffer->SetPan(static_cast<int32_t>(10000.0f * p));
}

void CSoundMgr::SetFrequency(strSound* sound, float hertz) {
    if (!IsLive(sound) || !sound->buffer || !sound->frequencyControl) return;
    // Negative and NaN rates end at the bottom of the range, not at its top.
    uint32_t f = plat::kFrequencyMin;
    // Compared as floats before the cast, because converting a float outside the range of uint32_t
    // is undefined.
    if (hertz >= static_cast<float>(plat::kFrequencyMax))
        f = plat::kFrequencyMax;
    else if (hertz >= static_cast<float>(plat::kFrequencyMin))
        f = static_cast<uint32_t>(hertz);
    sound->buffer->SetFrequency(f);
}

void CSoundMgr::SetMasterVolume(float value) {
    // Keeps the square root, so 0.25 becomes a factor of 0.5; negative values and NaN become 0.
    // The factor may exceed 1, as AttenuationOfVolume clamps the product.
    m_fMasterVolume = std::sqrt(value >= 0.0f ? value : 0.0f);
    for (strSound* s = m_pSounds; s; s = s->next) ApplyVolume(s, s->volume);
}

void CSoundMgr::GetMasterVolume(float* out) const {
    // Gives the stored factor, the square root of what was set: after SetMasterVolume(0.25) it is
    // 0.5.
    if (out) *out = m_fMasterVolume;
}

// ---- listener -----------------------------------------------------------------------

void CSoundMgr::SetListenerPosition(const Vec3* position) {
    // The listener is null before Init and after Destroy, when this does nothing.
    if (m_pDSListener && position) m_pDSListener->SetPosition(ToSound(*position), Apply::Deferred);
}

void CSoundMgr::SetListenerOrientation(const Vec3* front, const Vec3* top) {
    if (m_pDSListener && front && top) m_pDSListener->SetOrientation(ToSound(*front), ToSound(*top), Apply::Deferred);
}

void CSoundMgr::CommitDeferredSettings() {
    // Also applies the pending settings of the 3D buffers, not just the listener's.
    if (m_pDSListener) m_pDSListener->CommitDeferredSettings();
}

// ---- effects ------------------------------------------------------------------------

plat::SoundEffectSlot* CSoundMgr::AddEffect(strSound* sound, plat::SoundEffectKind kind, const char* failure) {
    // Null also for a full list or a kind already present, so SetEchoFX and SetReverbFX change
    // nothing on a second call; the parameter setters are the way to alter an existing effect.
    if (!IsLive(sound) || !sound->buffer || sound->effectCount >= strSound::kMaxEffects) return nullptr;
    for (unsigned i = 0; i < sound->effectCount; ++i)
        if (sound->effects[i] == kind) return nullptr;
    // SetEffects takes the whole chain each time, so the array keeps the kinds in the order they
    // were added.
    sound->effects[sound->effectCount++] = kind;
    // The effect stays counted even when the buffer refuses the chain.
    if (sound->buffer->SetEffects(std::span(sound->effects, sound->effectCount)) != SoundResult::Ok)
        Console.Print(failure);
    return sound->buffer->FindEffect(kind);
}

plat::SoundEffectSlot* CSoundMgr::EffectOf(strSound* sound, plat::SoundEffectKind kind) const {
    // Finds an effect without adding one, so setting parameters on a sound that lacks it does
    // nothing.
    return IsLive(sound) && sound->buffer ? sound->buffer->FindEffect(kind) : nullptr;
}

void CSoundMgr::SetEchoFX(strSound* sound, const DSFXEcho* params) {
    plat::SoundEffectSlot* slot = AddEffect(sound, plat::SoundEffectKind::Echo, "ERROR: SetFX() Echo failed...");
    if (slot && params) slot->SetEchoParameters(*params);
}

void CSoundMgr::SetEchoParameters(strSound* sound, const DSFXEcho* params) {
    plat::SoundEffectSlot* slot = EffectOf(sound, plat::SoundEffectKind::Echo);
    if (slot && params) slot->SetEchoParameters(*params);
}

void CSoundMgr::SetReverbFX(strSound* sound, const DSFXWavesReverb* params) {
    plat::SoundEffectSlot* slot =
        AddEffect(sound, plat::SoundEffectKind::Reverb, "ERROR: SetFX() Waves Reverb failed...");
    if (slot && params) slot->SetReverbParameters(*params);
}

void CSoundMgr::SetReverbParameters(strSound* sound, const DSFXWavesReverb* params) {
    plat::SoundEffectSlot* slot = EffectOf(sound, plat::SoundEffectKind::Reverb);
    if (slot && params) slot->SetReverbParameters(*params);
}

// ---- wave cache, counts ------------------------------------------------------------

bool CSoundMgr::PreloadSound(const char* file) { return file && SoundCache.LoadToCache(file); }

// Takes the name as given and does not look for an echo variant, so a variant has to be unloaded
// by its own name.
bool CSoundMgr::UnloadSound(const char* file) { return file && SoundCache.UnloadByName(file); }

void CSoundMgr::ClearSoundCache() {
    NoteCall("CSoundMgr::ClearSoundCache");
    SoundCache.Clear();
}

int CSoundMgr::GetSoundCount() const {
    int n = 0;
    // Counts stopped sounds and one-shots not yet collected as well.
    for (const strSound* s = m_pSounds; s; s = s->next) ++n;
    return n;
}

int CSoundMgr::GetPlayingSoundCount() {
    int n = 0;
    for (strSound* s = m_pSounds; s; s = s->next) n += BufferPlaying(s) ? 1 : 0;
    return n;
}

void CSoundMgr::PrintText(const char* text) { Console.Print(text ? text : ""); }
