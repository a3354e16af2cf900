// HeroChatter: the heroes' voice comments on the fight. Every 0.4 s a snapshot
// of the fight is kept; when it differs enough from an earlier one and neither
// hero is speaking, the player's own hero says a line as a flat sound, or the
// partner says one as a placed sound with an echo.
#pragma once
#include "base/CallNotes.h"
#include "platform/math/Math.h"

#include <cstddef>
#include <cstdint>

struct strpostac;
struct strSound;

// One look at the fight.
struct PlayerSnapshot {
    float playerHealth = 0;
    float partnerHealth = 0;
    float partnerDistance = 0;   // from the player
    bool partnerPresent = false;
    int32_t playerKills = 0;
    int32_t otherKills = 0;
    int32_t enemiesAlive = 0;    // living characters that are not the partner
};

// The class and its one global object share the name (`HeroChatter.Update`);
// say `class HeroChatter` where the type itself is meant.
class HeroChatter {
public:
    static constexpr int kHistory = 101;          // only the newest 16 are compared
    static constexpr int kClearedHistory = 100;   // what a world entry clears
    static constexpr float kSnapshotInterval = 0.4f;
    static constexpr int kKinds = 12;
    static constexpr int kSlotsPerKind = 10;
    static constexpr int kSlots = kKinds * kSlotsPerKind;
    static constexpr int32_t kNoKind = 99;        // nothing said yet in this world
    static constexpr uint32_t kFirstFrame = 200;  // no comment while the world is still being set up
    static constexpr float kPartnerRange = 4648.0f;
    static constexpr float kPartnerInnerRange = 1200.0f;

    // The voice tables, by comment kind, ten slots a kind. An entry names
    // "voices\Rusko\" (main hero) or "voices\Dallan\" (second hero) + entry + ".wav".
    static const char* const kMainHeroVoices[kSlots];
    static const char* const kSecondHeroVoices[kSlots];
    // The voice file of a slot ("voices\Dallan\Dl06t01.wav"); false for a slot
    // outside the table or a buffer too small.
    static bool VoiceFile(bool mainHero, int slot, char* out, size_t capacity);

    // Everything back to the start of the program (tests).
    void Reset();

    void OnEnterWorld();
    void OnExitWorld();
    // Every gameplay frame while the menu is closed.
    void Update();
    void Render();

    void TakeSnapshot();
    void ChooseComment();
    void PartnerComment(int32_t kind);
    void OwnComment(int32_t kind);
    // A line of the hero's table, placed at the position when one is given.
    void PlayComment(bool mainHero, int32_t kind, const Vec3* position);

    // A character died: by the player's hand, or anyone else's. The
    // characters' hit code calls it where it knows the killer.
    void CountKill(bool byPlayer);

    strpostac* m_pPartner = nullptr;   // found again at every snapshot
    float m_fFrameTime = 0;
    PlayerSnapshot m_History[kHistory];   // entry n was taken n x 0.4 s ago
    float m_fSnapshotTimer = 0;
    float m_fPartnerTimer = 0;   // since the partner's last line ended
    float m_fOwnTimer = 0;       // since the own hero's last line ended
    float m_fPartnerDistance = 0;   // at the last snapshot that found a partner
    strSound* m_pOwnSound = nullptr;
    strSound* m_pPartnerSound = nullptr;
    int32_t m_iLastPartnerKind = kNoKind;
    int32_t m_iLastOwnKind = kNoKind;
    int32_t m_iPlayerKills = 0;   // since world entry
    int32_t m_iOtherKills = 0;
};

extern class HeroChatter HeroChatter;
