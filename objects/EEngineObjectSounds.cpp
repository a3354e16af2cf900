// The looping sound an object plays while the camera is near (and its script
// variable allows it), and the voice lines of actions with their subtitles.
#include "objects/EEngineObject.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "game/CMainGame.h"
#include "level/GameAI.h"
#include "ui/Panel.h"

#include <cstdio>

namespace {

// Keeps one looping sound per object in step with camera distance and a script variable, and plays
// a single voice line with its subtitle for an action. For the loop, a null sound handle means
// silent and a held one means started. Each update makes at most one change, a start or a stop,
// and then waits for the next call. Voice lines share none of that state and depend only on the
// action's parameters and the voice setting.
constexpr uint32_t kObjectSoundFrame = 200;   // object sounds start this many frames into a world


// Callers check that the handle is set before coming here. Clearing it afterwards matters, because
// UpdateObjectSound takes a null handle as leave to create the sound again.
void StopObjectSound(ObjectSound& sound) {
    SoundMgr.StopSound(sound.handle);
    SoundMgr.ReleaseSound(sound.handle);
    sound.handle = nullptr;
}

}  // namespace

void EEngineObject::UpdateObjectSound(HOBJECT h) {
    NoteCall("EEngineObject::UpdateObjectSound");
    ObjectSound* sound = h ? h->pObjectSound : nullptr;
    if (!sound || MainGame.WorldFrame() < kObjectSoundFrame) return;
    // Heard up to twice its range, at full strength within half of it.
    const float hearing = 2.0f * sound->range;

    // With a range of 1000, hearing is 2000: at 2000 the sound is kept, at 2001 it is stopped and
    // released. This test comes before the variable is looked at, so a distant object costs no
    // script lookup.
    if (h->m_fCameraDistance > hearing) {
        if (!sound->handle) return;
        StopObjectSound(*sound);
        if (GameSettings.Debug > 0) Console.PrintConcat2(h->m_szName, " jestem poza zasiegiem - wylaczam dzwiek");
        return;
    }
    const bool gated = sound->variable[0] != 0;
    if (!sound->handle) {
        if (gated && !GameAI.IsVariableSet(sound->variable)) {
            if (GameSettings.Debug > 0)
                Console.PrintConcat3(h->m_szName, " ma miec dzwiek, ale zmienna nie ustawiona: ", sound->variable);
            return;
        }
        sound->handle = SoundMgr.CreateSound3D(sound->file, false, false);
        // A failed creation leaves the handle null, so the next update in range tries again.
        if (!sound->handle) return;
        SoundMgr.PlaySound(sound->handle, true);
        SoundMgr.SetRange(sound->handle, hearing);
        SoundMgr.SetMinRange(sound->handle, sound->range / 2.0f);
        SoundMgr.SetSoundPosition(sound->handle, &h->m_vPosition);
        if (GameSettings.Debug > 0) Console.PrintConcat3(h->m_szName, " wlacza dzwiek ", sound->file);
        return;
    }
    // Only a handle kept from an earlier call gets this far. An empty variable name means the
    // sound is not gated and distance alone ends it.
    if (gated && !GameAI.IsVariableSet(sound->variable) && SoundMgr.IsPlaying(sound->handle)) {
        StopObjectSound(*sound);
        if (GameSettings.Debug > 0) Console.PrintConcat3(h->m_szName, " wylacza dzwiek ", sound->file);
    }
}

void EEngineObject::PlayVoice(HOBJECT h) {
    NoteCall("EEngineObject::PlayVoice");
    const ActionParams* a = h ? h->pActionParams : nullptr;
    if (!a) return;
    const char* enemyFolder = GameSettings.m_bVoices ? "voices\\EnemyVN\\" : "voices\\EnemyV\\";
    const struct {
        const char* line;
        const char* folder;
    } voices[] = {{a->voiceRusko, "voices\\Rusko\\"},
                  {a->voiceDallan, "voices\\Dallan\\"},
                  {a->voiceOther, "voices\\Other\\"},
                  {a->voiceEnemy, enemyFolder}};
    // Table order is priority: the first non-empty line is used and the rest are ignored, even
    // when its file does not exist.
    for (const auto& voice : voices) {
        if (!voice.line[0]) continue;
        char file[256];
        char key[80];
        // The precision stops the read at the field's size, so a name filling the whole field
        // needs no terminator. A voiceOther of "abc" gives voices\Other\abc.wav and the text key
        // ">abc".
        std::snprintf(file, sizeof file, "%s%.*s.wav", voice.folder, int(sizeof a->voiceRusko), voice.line);
        std::snprintf(key, sizeof key, ">%.*s", int(sizeof a->voiceRusko), voice.line);
        if (FileExists(file)) {
            Panel.ShowSubtitle(TextKeys.GetText(key));
            SoundMgr.PlaySound2D(file, 1.0f, 0.0f);
        } else {
            Console.PrintConcat2(file, " nie istnieje!");
            Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
        }
        return;
    }
}
