// World entry and exit of the weapons, the weapon sets the player starts with
// and carries from world to world, and the weapons' block of saved games.
#include "game/CBronie.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/SavedBlock.h"
#include "base/SavedBlockRanges.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/EInput.h"
#include "multi/CMulti.h"
#include "render/ERenderer.h"
#include "ui/Panel.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

namespace {

constexpr const char* kFirstHeroHand = "models\\!bronie\\rusko_m26\\rusko_m26.x";
constexpr const char* kSecondHeroHand = "models\\!bronie\\m26\\m26.x";
constexpr uint32_t kHandFlags = 0x180;
constexpr uint32_t kHandFlags2 = 0x30011240;
constexpr float kHandScale = 0.1f;
constexpr int kPrecacheMesh = 4;

// The default sets: an item and the spare cartridges it comes with.
struct SetItem {
    const char* name;
    int spare;
    bool singlePlayerOnly;
};
constexpr SetItem kTeamModeSet[] = {{"DesertEagle", 45, false}, {"HKMP7", 0, false}, {"Scorpion", 50, false}};
constexpr SetItem kFirstHeroSet[] = {{"K-Bar", 1, true}, {"Remington", 80, false}, {"HKP2000", 52, false}};
constexpr SetItem kSecondHeroSet[] = {{"CS", 1, true}, {"DesertEagle", 45, false}, {"ColtM4", 64, false}};
constexpr int kTeamModeGroup = 2;
constexpr int kFirstHeroGroup = 1;
constexpr int kSecondHeroGroup = 3;
constexpr int kMultiGrenades = 3;
constexpr int kGrenadesAtStart = 6;
constexpr int kMedkitsEasy = 6;
constexpr int kMedkitsOther = 3;

constexpr int kStoredFloats = 16;

// The floats in their stored order.
template <class Bronie>
auto StoredFloats(Bronie& b) {
    return std::array<decltype(&b.m_fBob), kStoredFloats>{
        &b.m_fCurrentYaw,     &b.m_fAimBlend,    &b.m_fSway,        &b.m_fShotValue1,
        &b.m_fStandingTime,   &b.m_fMovingTime,  &b.m_fStillTime,   &b.m_fTurningTime,
        &b.m_fSwitchProgress, &b.m_fSwitchPhase, &b.m_fPreviousYaw, &b.m_fWheelPosition,
        &b.m_fRecoil,         &b.m_fShotValue3,  &b.m_fRecoilDecay, &b.m_fBob};
}

int32_t IdOf(const ItemInstance* weapon) {
    return weapon && weapon->desc ? weapon->desc->Unique_Id : CBronie::kNoWeaponId;
}

ItemInstance* CarriedOf(int32_t id) { return id == CBronie::kNoWeaponId ? nullptr : ItemMgr.FindCarriedItemById(id); }

// The block's bytes: 8 flags, 7 numbers, 16 floats, the animation's name,
// 27 ids, the orientation and the position.
constexpr int kBlockBytes = CBronie::kBlockBytes;
static_assert(kBlockBytes == 8 + 4 * (2 + CBronie::kGroups) + 4 * kStoredFloats + CBronie::kAnimBytes +
                                 4 * (2 + CBronie::kSlots) + int(ERotation::kBytes) + 12);

// What the floats can mean, in their stored order: the yaws follow the
// mouse's turns and the wheel its notches, the times grow while the player
// stands, walks or turns (years of play at most), the rest are blends,
// phases and factors of the view.
constexpr double kLongestTime = 1.0e9;
struct FloatRange {
    double low, high;
    const char* what;
};
constexpr double kReach = plat::meaning::kWorldReach;
constexpr FloatRange kFloatRanges[kStoredFloats] = {
    {-kReach, kReach, "the view's yaw"},          {-kReach, kReach, "the aim's blend"},
    {-kReach, kReach, "the sway"},                {-kReach, kReach, "the first shot value"},
    {0, kLongestTime, "the standing time"},       {0, kLongestTime, "the moving time"},
    {0, kLongestTime, "the still time"},          {0, kLongestTime, "the turning time"},
    {-kReach, kReach, "the switch's progress"},   {-kReach, kReach, "the switch's phase"},
    {-kReach, kReach, "the previous yaw"},        {-kReach, kReach, "the wheel's position"},
    {-kReach, kReach, "the recoil"},              {-kReach, kReach, "the third shot value"},
    {-kReach, kReach, "the recoil's decay"},      {-kReach, kReach, "the bob"}};

// The weapons' block: the fields stored as the weapons hold them, and those
// taken over on loading by steps of their own (the animation is queued, the
// places and the action are checked where they are taken, the weapons are
// found again among the carried items by their ids).
template <class Bronie>
struct WeaponRecord {
    Bronie& b;
    bool animLoop = false;
    int32_t rememberedPlace[CBronie::kGroups] = {};
    int32_t action = kActionNone;
    char anim[CBronie::kAnimBytes] = {};
    int32_t currentId = CBronie::kNoWeaponId;
    int32_t slotIds[CBronie::kSlots] = {};
    int32_t nextId = CBronie::kNoWeaponId;
};

// The block's fields in stored order, each with what it can mean: one list
// walked by the writer and the checking reader alike.
template <class Walk, class Record>
void WeaponFields(Walk& walk, Record& r) {
    auto& b = r.b;
    walk.Flag(b.m_bAiming, "a flag");
    walk.Flag(b.m_bFovRefresh, "a flag");
    walk.Flag(b.m_bHidden, "a flag");
    walk.Flag(b.m_bMeleeLanded, "a flag");
    walk.Flag(r.animLoop, "a flag");
    walk.Flag(b.m_bLightOn, "a flag");
    walk.Flag(b.m_bSecondBlowQueued, "a flag");
    walk.Flag(b.m_bFireHeld, "a flag");
    walk.Whole(b.m_nGrenadeWeapons, 0, CBronie::kSlots, "the count of grenade weapons");
    // Places and the action are checked where they are taken (an unknown one is mended with a line).
    for (auto& place : r.rememberedPlace) walk.Int(place);
    walk.Int(r.action);
    const auto values = StoredFloats(b);
    for (int i = 0; i < kStoredFloats; ++i)
        walk.Real(*values[i], kFloatRanges[i].low, kFloatRanges[i].high, kFloatRanges[i].what);
    walk.Bytes(r.anim, sizeof r.anim);
    walk.Id(r.currentId, "the weapon in hand");
    for (auto& id : r.slotIds) walk.Id(id, "a slot's weapon");
    walk.Id(r.nextId, "the next weapon");
    walk.Turn(b.m_WeaponOrientation, "the weapon's orientation");
    walk.Within(b.m_vWeaponPosition, kReach, "the weapon's position");
}

struct WeaponWriter : RangedBlockWriter {
    void Id(int32_t id, const char*) { out.WriteI32(id); }
    void Turn(const ERotation& r, const char* what) { Rotation(r, what); }
};

struct WeaponReader : RangedBlockReader {
    // An item's id (a byte) or "no weapon".
    void Id(int32_t& id, const char* what) {
        const int32_t value = in.ReadI32();
        if (in.Ok()) {
            check.Whole(value, 0, CBronie::kNoWeaponId, what);
            if (value > 255 && value != CBronie::kNoWeaponId) check.Fail(what, "is neither an item's id nor \"no weapon\"");
        }
        Put(id, value);
    }
    void Turn(ERotation& r, const char* what) {
        const std::span<const uint8_t> bytes = in.Take(ERotation::kBytes);
        ERotation value;
        if (bytes.size() != ERotation::kBytes || !value.FromBytes(bytes.data())) check.Fail(what, "is not a finite turn");
        else Put(r, value);
    }
};

}  // namespace

// --- world entry and exit ---

void CBronie::OnEnterWorld() {
    NoteCall("CBronie::OnEnterWorld");
    TraceTechs("CBronie::OnEnterWorld");
    m_pCurrentWeapon = m_pNextWeapon = nullptr;
    m_fAimBlend = 0.0f;
    m_fSwitchPhase = 0.0f;
    for (int32_t& place : m_iRememberedPlace) place = 0;
    for (ItemInstance*& slot : m_pSlots) slot = nullptr;
    m_fCurrentYaw = m_fPreviousYaw = 0.0f;
    m_fSway = m_fStillTime = 0.0f;
    m_fShotValue1 = m_fShotValue3 = 0.0f;
    m_fRecoil = 0.0f;
    m_iAction = kActionNone;
    m_fMovingTime = m_fStandingTime = 0.0f;
    m_bHidden = false;
    m_szAnim[0] = m_szQueuedAnim[0] = 0;
    m_bAnimLoop = false;
    m_bWeaponsGiven = false;

    m_iLaserTexture = Renderer.GetTextureID(kLaserTexture);
    Engine.Precache(kGrenadeMesh, kPrecacheMesh);

    // The hand that throws grenades, hidden until a throw.
    ObjectDesc hand;
    hand.type = OT_SKINMESH;
    hand.flags = kHandFlags;
    hand.flags2 = kHandFlags2;
    hand.kind = KIND_ITEM;
    CopyText(hand.fileName, sizeof hand.fileName, GameSettings.m_bFirstHero ? kFirstHeroHand : kSecondHeroHand);
    m_hGrenadeHand = Engine.AddObject(&hand);
    Engine.SetObjectScale(m_hGrenadeHand, kHandScale, kHandScale, kHandScale);
    TraceTechs("exiting CBronie::OnEnterWorld");
}

void CBronie::OnExitWorld() {
    NoteCall("CBronie::OnExitWorld");
    if (m_hGrenadeHand) Engine.DeleteObject(m_hGrenadeHand);
    m_hGrenadeHand = nullptr;
    TraceTechs("CBronie::OnExitWorld");
    RemoveLaser();
    RemoveFlashlight();
    // The weapons themselves are items: the item manager lets them go.
    m_pCurrentWeapon = nullptr;
    for (ItemInstance*& slot : m_pSlots) slot = nullptr;
    TraceTechs("exiting CBronie::OnExitWorld");
}

// --- weapon sets ---

void CBronie::GiveWeaponsOnce() {
    if (m_bWeaponsGiven) return;
    if (!Multi.IsSinglePlayer() && !(Multi.IsOwnPlayerInPlay() && Multi.IsOwnPlayerAlive())) return;
    m_bWeaponsGiven = true;
    RestoreWeapons();
}

bool CBronie::GiveRememberedWeapons() {
    bool any = false;
    for (int slot = 0; slot < kSlots; ++slot) {
        const RememberedWeapon& record = m_Remembered[slot];
        if (!record.used) continue;
        any = true;
        TraceTechs("Przed Gimme");
        TraceTechs(record.name);
        ItemMgr.GiveItem(record.name, 1);
        if (ItemInstance* weapon = m_pSlots[slot]) {
            weapon->spare = record.spare;
            weapon->magazine = record.magazine;
        }
    }
    return any;
}

void CBronie::RestoreWeapons() {
    // A saved game's blocks give the weapons of a loaded world.
    if (SaveMgr.m_bLoadedFromSave) return;
    TraceTechs("RestoreWeapons");
    const bool any = GiveRememberedWeapons();
    TraceTechs("1");
    if (m_iRememberedSlot >= 0 && m_iRememberedSlot < kSlots && m_pSlots[m_iRememberedSlot]) {
        // Back in hand at once, as it was when the level ended.
        m_pCurrentWeapon = m_pSlots[m_iRememberedSlot];
        m_pNextWeapon = nullptr;
        Engine.SetObjectFlags(m_pCurrentWeapon->model, kModelShown, 0xFFFFFFFFu);
        PlayAnimation(m_pCurrentWeapon->desc->Anim_Idle, true);
        Panel.ShowWeaponSlots();
        m_iAction = kActionNone;
        m_fWheelPosition = float(Mouse.m_Current.wheel);
        m_fSwitchProgress = 0.0f;
    }
    TraceTechs("2");
    if (!any) GimmeDefaultWeapons();
    TraceTechs("exiting RestoreWeapons");
}

void CBronie::GimmeDefaultWeapons() {
    TraceTechs("GimmeDefaultWeapons");
    const bool multi = !Multi.IsSinglePlayer();
    if (multi) PlayerStatus.m_iGrenades = kMultiGrenades;
    auto give = [multi](const SetItem (&set)[3]) {
        for (const SetItem& item : set)
            if (!(multi && item.singlePlayerOnly)) ItemMgr.GiveItem(item.name, item.spare);
    };
    // The team modes arm everyone alike, whichever hero they play.
    if (multi && Multi.GameMode() > 1) {
        give(kTeamModeSet);
        SelectGroup(kTeamModeGroup);
        TraceTechs("exiting GimmeDefaultWeapons - multi");
        return;
    }
    if (GameSettings.m_bFirstHero) {
        give(kFirstHeroSet);
        SelectGroup(kFirstHeroGroup);
    } else {
        give(kSecondHeroSet);
        SelectGroup(kSecondHeroGroup);
    }
    TraceTechs("exiting GimmeDefaultWeapons");
}

void CBronie::RememberWeapons() {
    m_iRememberedSlot = kNoSlot;
    for (int slot = 0; slot < kSlots; ++slot) {
        RememberedWeapon& record = m_Remembered[slot];
        const ItemInstance* weapon = m_pSlots[slot];
        // An empty slot keeps what it held at an earlier level end.
        if (!weapon || !weapon->desc) continue;
        if (weapon == m_pCurrentWeapon) m_iRememberedSlot = slot;
        record.used = true;
        CopyText(record.name, sizeof record.name, weapon->desc->Name);
        record.magazine = weapon->magazine;
        record.spare = weapon->spare;
    }
}

void CBronie::ResetWeapons() {
    for (RememberedWeapon& record : m_Remembered) record = RememberedWeapon();
    PlayerStatus.m_iMedkits = GameSettings.Difficulty != 0 ? kMedkitsOther : kMedkitsEasy;
    if (Multi.IsSinglePlayer()) PlayerStatus.m_iGrenades = kGrenadesAtStart;
    m_pCurrentWeapon = nullptr;
    m_fWeaponLowered = 0.0f;
    m_fHandHidden = 1.0f;
    m_bHandShown = false;
    m_iRememberedSlot = kNoSlot;
}

void CBronie::RemoveAllWeapons() {
    m_pCurrentWeapon = nullptr;
    for (ItemInstance*& slot : m_pSlots) {
        if (slot) ItemMgr.RemoveItem(slot->index);
        slot = nullptr;
    }
    m_bAiming = false;
}

// --- the saved block ---

bool CBronie::Save(plat::ByteWriter& stream) {
    // What the loader would refuse is not written: the save fails instead.
    bool finite = m_WeaponOrientation.AllFinite() && std::isfinite(m_vWeaponPosition.x) &&
                  std::isfinite(m_vWeaponPosition.y) && std::isfinite(m_vWeaponPosition.z);
    for (float* value : StoredFloats(*this)) finite = finite && std::isfinite(*value);
    if (!finite) {
        Console.Print("CBronie::Save: the weapons hold a value that is not a number");
        return false;
    }
    WeaponRecord<const CBronie> record{*this};
    record.animLoop = m_bAnimLoop;
    std::copy(std::begin(m_iRememberedPlace), std::end(m_iRememberedPlace), record.rememberedPlace);
    record.action = m_iAction;
    // The name and zeros after it, whatever the buffer held before.
    CopyText(record.anim, sizeof record.anim, m_szAnim);
    record.currentId = IdOf(m_pCurrentWeapon);
    for (int slot = 0; slot < kSlots; ++slot) record.slotIds[slot] = IdOf(m_pSlots[slot]);
    record.nextId = IdOf(m_pNextWeapon);
    WeaponWriter writer{{{stream}}};
    WeaponFields(writer, record);
    return stream.Ok();
}

bool CBronie::Load(plat::ByteReader& stream) {
    TraceTechs("Bronie.Load");
    // Checked whole before anything is taken over.
    uint8_t bytes[kBlockBytes];
    WeaponRecord<CBronie> b{*this};
    std::string fault = "the block ends early";
    if (ReadBytes(stream, bytes, kBlockBytes)) {
        WeaponReader check{{{plat::ByteReader(bytes, sizeof bytes)}}};
        WeaponFields(check, b);
        fault = check.Ok() ? std::string() : check.Fault();
    }
    if (!fault.empty()) {
        RefuseRecord("saved game", "the weapons' block", nullptr, fault, "block");
        return false;
    }
    WeaponReader store{{{plat::ByteReader(bytes, sizeof bytes), true}}};
    WeaponFields(store, b);

    // The animation that was playing starts again with the next update.
    m_bQueuedAnimLoop = b.animLoop;
    CopyText(m_szQueuedAnim, sizeof m_szQueuedAnim, b.anim);   // cut to its field, always ended
    for (int g = 0; g < kGroups; ++g) {
        const int32_t place = b.rememberedPlace[g];
        if (place < 0 || place >= kPlaces) {
            Console.PrintInt("CBronie::Load: no such place in a weapon group, taken as 0: ", place);
            m_iRememberedPlace[g] = 0;
        } else {
            m_iRememberedPlace[g] = place;
        }
    }

    // The weapons are the carried items the items' block brought back.
    m_pCurrentWeapon = CarriedOf(b.currentId);
    for (int slot = 0; slot < kSlots; ++slot) m_pSlots[slot] = CarriedOf(b.slotIds[slot]);
    m_pNextWeapon = CarriedOf(b.nextId);
    Panel.RebuildWeaponIcons();

    // A throw saved half done is not finished: the hand goes down again.
    m_fWeaponLowered = 0.0f;
    m_fHandHidden = 0.0f;
    m_bHandShown = false;
    m_bGrenadeKeyHeld = false;
    Engine.SetObjectFlags(m_hGrenadeHand, 0, OF_VISIBLE);
    if (b.action >= kActionGrenadeRaise && b.action <= kActionGrenadeLower) {
        m_iAction = kActionGrenadeLower;
    } else if (b.action < kActionNone || b.action > kActionGrenadeLower) {
        Console.PrintInt("CBronie::Load: unknown weapon action, none taken: ", b.action);
        m_iAction = kActionNone;
    } else {
        m_iAction = b.action;
    }
    TraceTechs("Exiting Bronie.Load");
    return true;
}
