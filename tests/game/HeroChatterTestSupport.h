// The heroes' comments on a small scene for one test: every voice line of both
// tables as a short wave in a temp data tree, the sound manager on a loopback
// output (a line plays until the test mixes past its end), the character
// table with a partner and enemies made from real descriptions, the world past
// its set-up frames, and the calls the sound manager notes.
#pragma once
#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/HeroChatter.h"
#include "game/PlayerStatus.h"
#include "platform/Random.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/support/CallLog.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace chattertest {

constexpr int kRate = 22050;
constexpr size_t kLineFrames = 2205;   // a tenth of a second

// Who says a line.
enum class Speaker { Own, Partner };

// The comment kind of a voice file name, -1 when no table names it.
inline int KindOfFile(const std::string& name) {
    char file[64];
    for (bool mainHero : {true, false})
        for (int slot = 0; slot < HeroChatter::kSlots; ++slot)
            if (HeroChatter::VoiceFile(mainHero, slot, file, sizeof file) && name == file)
                return slot / HeroChatter::kSlotsPerKind;
    return -1;
}

class ChatterScene : public ::testing::Test {
public:
    static constexpr float kDt = 0.1f;

    ChatterScene() {
        test::ResetAllGlobals();
        Console.Create();
        WriteVoices();
        plat::SoundDevice::UseLoopbackAsDefault(kRate, 2);
        SoundMgr.Init();
        EngineTestAccess::FrameTime() = kDt;
        MainGame.SetWorldFrame(300);
        m_pEnemy = Description("wrog", false, false);
        m_pPartnerDsc = Description("partner", true, false);
        m_pSilentDsc = Description("partner_cichy", true, true);
        HeroChatter.OnEnterWorld();
    }
    ~ChatterScene() override {
        test::ResetAllGlobals();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }

    static strPostacDsc* Description(const char* name, bool partner, bool silent) {
        strPostacDsc* d = PostacMgrTestAccess::NewDescription();
        CopyText(d->name, sizeof d->name, name);
        d->partner = partner;
        d->silent = silent;
        d->HP = 100;
        return d;
    }
    static strpostac* AddCharacter(strPostacDsc* description, const Vec3& position) {
        strpostac* c = PostacMgrTestAccess::NewCharacter(description);
        c->vPos = position;
        return c;
    }
    strpostac* AddPartner(bool silent, const Vec3& position = {300, 0, 0}) {
        return AddCharacter(silent ? m_pSilentDsc : m_pPartnerDsc, position);
    }
    std::vector<strpostac*> AddEnemies(int count) {
        std::vector<strpostac*> enemies;
        for (int i = 0; i < count; ++i) enemies.push_back(AddCharacter(m_pEnemy, {1000.0f + 100.0f * i, 0, 500}));
        return enemies;
    }

    // A quiet fight: everyone at full health, `enemies` alive, nobody killed,
    // the partner at `partnerDistance`, in every compared snapshot.
    static void QuietHistory(int enemies = 5, float partnerDistance = 300.0f) {
        for (PlayerSnapshot& s : HeroChatter.m_History) {
            s = PlayerSnapshot{};
            s.playerHealth = 100;
            s.partnerHealth = 1000;
            s.partnerDistance = partnerDistance;
            s.partnerPresent = true;
            s.enemiesAlive = enemies;
        }
        HeroChatter.m_fPartnerDistance = partnerDistance;
    }
    // Snapshots from `from` to `to` (inclusive) get `enemies` alive.
    static void EnemiesAlive(int from, int to, int enemies) {
        for (int i = from; i <= to; ++i) HeroChatter.m_History[i].enemiesAlive = enemies;
    }

    // The chatter back to a fresh world entry with both heroes quiet for the given times.
    static void Quiet(float ownSeconds, float partnerSeconds) {
        HeroChatter.OnEnterWorld();
        HeroChatter.m_fOwnTimer = ownSeconds;
        HeroChatter.m_fPartnerTimer = partnerSeconds;
    }

    // The voice lines the sound manager holds, placed or flat.
    static std::vector<std::string> Lines(Speaker speaker) {
        std::vector<std::string> names;
        for (const strSound* s = SoundMgr.FirstSound(); s; s = s->next)
            if ((s->buffer3D != nullptr) == (speaker == Speaker::Partner)) names.emplace_back(s->name);
        return names;
    }

    // Mixes the loopback output for that many seconds: lines play on and end.
    static void Mix(float seconds) {
        std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
        SoundMgr.GetDevice()->Render(out.data(), out.size() / 2);
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) HeroChatter.Update();
    }

    test::TempTree tree;
    strPostacDsc* m_pEnemy = nullptr;
    strPostacDsc* m_pPartnerDsc = nullptr;
    strPostacDsc* m_pSilentDsc = nullptr;

private:
    void WriteVoices() const {
        std::vector<int16_t> tone(kLineFrames);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 50) * 200 - 5000);
        const std::vector<uint8_t> wave =
            plat::MakeWaveFile(plat::PcmFormat(1, kRate, 16), tone.data(), tone.size() * sizeof(int16_t));
        const std::string bytes(wave.begin(), wave.end());
        char file[64];
        for (bool mainHero : {true, false}) {
            for (int slot = 0; slot < HeroChatter::kSlots; ++slot) {
                ASSERT_TRUE(HeroChatter::VoiceFile(mainHero, slot, file, sizeof file));
                std::string relative(file);
                for (char& c : relative)
                    if (c == '\\') c = '/';
                tree.Write(relative, bytes);
            }
        }
    }
};

}  // namespace chattertest
