// The enemies' shouted lines, three at most at once, each placed where its
// speaker stands with an echo that lengthens with the distance to the camera;
// and the goggles kept on their head socket.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// How often a character considers saying something, and how long it keeps
// quiet after its own line before it repeats itself.
constexpr float kVoiceCheckPeriod = 0.4f;
constexpr float kRepeatQuiet = 4.0f;
// A first sighting farther off than this is not worth a shout.
constexpr float kFirstSightingRange = 3000.0f;

constexpr float kVoiceRange = 5048.0f;
constexpr float kEchoWetDry = 26.0f;
constexpr float kEchoFeedback = 50.0f;
constexpr float kEchoDelayPerUnit = 0.06f;   // milliseconds per unit of camera distance
constexpr float kEchoMinDelay = 120.0f;
constexpr float kEchoMaxDelay = 420.0f;

// The numbered lines of each group in the usual sets: first sighting,
// repeated while seeing, wounded, and the fourth group.
struct LineRange {
    int first;
    int count;
};
constexpr LineRange kEnLines[CPostacMgr::kVoiceGroups] = {{1, 17}, {18, 30}, {48, 10}, {58, 10}};

// The set of sound category 2 has lines of its own, some shared by groups.
constexpr int kSkGroup0[] = {1, 3, 6, 10};
constexpr int kSkGroup1[] = {10, 5, 6};
constexpr int kSkGroup2[] = {2, 4, 5, 7, 8, 9};
constexpr int kSkGroup3[] = {10, 6};
struct LineList {
    const int* numbers;
    int count;
};
constexpr LineList kSkLines[CPostacMgr::kVoiceGroups] = {{kSkGroup0, int(std::size(kSkGroup0))},
                                                         {kSkGroup1, int(std::size(kSkGroup1))},
                                                         {kSkGroup2, int(std::size(kSkGroup2))},
                                                         {kSkGroup3, int(std::size(kSkGroup3))}};
constexpr int32_t kOwnLinesCategory = 2;

// True with a chance of `numerator` in `denominator`.
bool Chance(int numerator, int denominator) { return RandomInt() % denominator < numerator; }

}  // namespace

int CPostacMgr::VoiceGroupSize(int32_t soundCategory, int group) {
    if (group < 0 || group >= kVoiceGroups) return 0;
    return soundCategory == kOwnLinesCategory ? kSkLines[group].count : kEnLines[group].count;
}

bool CPostacMgr::VoiceFile(int32_t soundCategory, bool altVoices, int group, int pick, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = 0;
    if (group < 0 || group >= kVoiceGroups || pick < 0) return false;
    char folder[64];
    VoiceFolder(soundCategory, altVoices, folder, sizeof folder, nullptr, 0);
    int n = 0;
    if (soundCategory == kOwnLinesCategory) {
        const LineList& lines = kSkLines[group];
        n = std::snprintf(out, capacity, "%s\\Sk%02d.wav", folder, lines.numbers[pick % lines.count]);
    } else {
        const LineRange& lines = kEnLines[group];
        n = std::snprintf(out, capacity, "%s\\En%02d.wav", folder, lines.first + pick % lines.count);
    }
    if (n <= 0 || size_t(n) >= capacity) {
        out[0] = 0;
        return false;
    }
    return true;
}

float CPostacMgr::VoiceEchoDelay(float cameraDistance) {
    return std::clamp(cameraDistance * kEchoDelayPerUnit, kEchoMinDelay, kEchoMaxDelay);
}

void CPostacMgr::UpdateVoiceChannels() {
    NoteCall("CPostacMgr::UpdateVoiceChannels");
    freeVoice = -1;
    for (int i = 0; i < kVoiceChannels; ++i) {
        strSound*& sound = voiceSounds[i];
        if (sound && !SoundMgr.IsPlaying(sound)) {
            SoundMgr.StopSound(sound);
            SoundMgr.ReleaseSound(sound);
            sound = nullptr;
        }
        if (!sound && freeVoice < 0) freeVoice = i;
    }
}

void CPostacMgr::UpdateVoice(strpostac* character) {
    NoteCall("CPostacMgr::UpdateVoice");
    if (!character || !character->pDsc) return;
    strpostac& c = *character;
    if (c.bPartner || c.pDsc->silent || (c.pActFaza && c.pActFaza->shut_up)) return;

    c.fSinceVoice += fFrameTime;
    c.fVoiceTimer += fFrameTime;
    if (c.fVoiceTimer < kVoiceCheckPeriod) return;
    c.fVoiceTimer = 0;

    if (!c.bVoiceSighted && c.bSeesTarget) {
        // The first sighting is shouted or not once: a far one stays unsaid,
        // and from then on only the repeated lines come.
        if (c.fTargetDist <= kFirstSightingRange && Chance(2, 3)) PlayVoice(&c, 0);
        c.bVoiceSighted = true;
    } else if (freeVoice >= 0 && c.bSeesTarget && c.fSinceVoice > kRepeatQuiet && Chance(1, 3)) {
        PlayVoice(&c, 1);
    }
}

void CPostacMgr::PlayVoice(strpostac* character, int group) {
    NoteCall("CPostacMgr::PlayVoice");
    if (freeVoice < 0 || freeVoice >= kVoiceChannels || !character || !character->pDsc) return;
    strpostac& c = *character;
    char path[128];
    if (!VoiceFile(c.pDsc->sound_category, GameSettings.m_bVoices, group, RandomInt(), path, sizeof path)) return;

    strSound* sound = SoundMgr.CreateSound3D(path, false, true);
    if (!sound) return;
    voiceSounds[freeVoice] = sound;
    // One new line a frame: the next free channel is looked for next frame.
    freeVoice = -1;

    DSFXEcho echo;
    echo.wetDryMix = kEchoWetDry;
    echo.feedback = kEchoFeedback;
    echo.leftDelay = echo.rightDelay = VoiceEchoDelay(c.fCameraDist);
    echo.panDelay = 0;
    SoundMgr.SetEchoFX(sound, &echo);
    SoundMgr.SetRange(sound, kVoiceRange);
    SoundMgr.SetSoundPosition(sound, &c.vPos);
    SoundMgr.PlaySound(sound, false);
    c.fSinceVoice = 0;
}

void CPostacMgr::ReleaseVoices() {
    NoteCall("CPostacMgr::ReleaseVoices");
    for (strSound*& sound : voiceSounds) {
        if (!sound) continue;
        SoundMgr.StopSound(sound);
        SoundMgr.ReleaseSound(sound);
        sound = nullptr;
    }
    freeVoice = 0;
}

void CPostacMgr::UpdateGoggles(strpostac* character) {
    NoteCall("CPostacMgr::UpdateGoggles");
    if (!character || !character->hGoggles || !character->pDsc) return;
    strpostac& c = *character;
    Vec3 position;
    ERotation rotation;
    if (!Engine.GetSocketPosition(c.hObject, c.pDsc->socket_gogle, &position, &rotation)) {
        Console.PrintConcat3(c.name, " nie ma socketa gogli ", c.pDsc->socket_gogle);
        return;
    }
    Engine.SetObjectPositionAndRotation(c.hGoggles, &position, &rotation);
}
