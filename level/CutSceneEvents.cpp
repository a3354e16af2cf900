// The timed events of a cutscene phase (shots and their tracers, blood, kills,
// effects, voices) and the bullet hits on its actors.
#include "level/CutScene.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// A killed actor's rag doll: its start values and the push it gets away from
// its killer, 1.6 + [0, 1.2) - [0, 1.0).
constexpr float kRagDollStart = 20.0f;
constexpr float kRagDollFactor = 0.8f;
constexpr float kKillPush = 1.6f;
constexpr float kKillPushUp = 1.2f;
constexpr float kKillPushDown = 1.0f;
constexpr int kHitSounds = 3;

// One of the effects at random; null when there are none.
const strFXDesc* PickOne(const EffectList& list) { return list.Empty() ? nullptr : list.Pick(); }

void NormaliseAxes(ERotation* r) {
    r->forward = Normalize(r->forward);
    r->right = Normalize(r->right);
    r->up = Normalize(r->up);
}

}  // namespace

bool CutScene::FireShot(int actor, const char* socket) {
    HOBJECT h = ActorAt(actor);
    if (!h) {
        Console.PrintInt("Brak aktora do strzalu: ", actor);
        return false;
    }
    const ItemDescription* weapon = m_pScene ? ItemMgr.FindDescription(m_pScene->bron[actor]) : nullptr;
    if (!weapon) {
        Console.PrintInt("Brak broni u aktora ", actor);
        return false;
    }
    // A socket that cannot be read leaves the shot to come from the actor
    // itself, along its own axes.
    Vec3 position;
    ERotation rotation;
    if (!Engine.GetSocketPosition(h, socket, &position, &rotation)) {
        Console.PrintConcat2("Nie czytam socketa strzalu: ", socket ? socket : "");
        Engine.GetObjectPosition(h, &position);
        Engine.GetObjectRotation(h, &rotation);
    }
    NormaliseAxes(&rotation);

    // One of the sounds of others firing it, else its own shot sound.
    const int sounds = std::min(weapon->Shoot_Sound_Enemy_Count, ItemDescription::kMaxVariants);
    const char* sound = sounds > 0 ? weapon->Shoot_Sound_Enemy[RandomInt() % sounds] : weapon->Shoot_Sound;
    if (sound[0]) SoundMgr.PlaySound3D(sound, &position, kShotSoundRange);
    if (const strFXDesc* muzzle = PickOne(weapon->Enemy_Shoot_FX))
        FX.AddFX(muzzle, h, socket, false);

    // The actor's own shot must not hit it.
    uint32_t savedFlags = 0;
    Engine.GetObjectFlags(h, &savedFlags);
    Engine.SetObjectFlags(h, NOINTERSECT, NOINTERSECT);
    if (weapon->Shotgun) {
        // Each pellet turns a little further from the one before, sideways
        // and up or down alike.
        for (int pellet = 0; pellet < kPellets; ++pellet) {
            const float sign = RandomInt() % 2 == 0 ? 1.0f : -1.0f;
            const Vec3 third = rotation.up;
            rotation.RotateAxisAngle(third, sign * RandomFloat(kPelletSpread));
            const Vec3 second = rotation.right;
            rotation.RotateAxisAngle(second, sign * RandomFloat(kPelletSpread));
            LaunchTracer(h, weapon, &position, &rotation);
        }
    } else {
        const Vec3 third = rotation.up;
        rotation.RotateAxisAngle(third, kPi / 2);
        LaunchTracer(h, weapon, &position, &rotation);
    }
    Engine.SetObjectFlags(h, savedFlags, 0xFFFFFFFFu);
    return true;
}

void CutScene::LaunchTracer(HOBJECT actor, const ItemDescription* weapon, const Vec3* position,
                            const ERotation* rotation) {
    if (!position || !rotation) return;
    FX.AddTracer(*position, rotation->forward * kTracerSpeed, *rotation, weapon, actor,
                 weapon && weapon->Bright_Bullet);
    Renderer.AddStrobo(position);
}

bool CutScene::StartBlood(int actor, const char* socket) {
    Vec3 position;
    if (!Engine.GetSocketPosition(ActorAt(actor), socket, &position, nullptr)) return false;
    FX.AddFXByName(kBloodEffect, &position, nullptr);
    return true;
}

bool CutScene::KillActor(int victim, int killer) {
    HOBJECT body = ActorAt(victim);
    if (!body) {
        Console.PrintInt("Nie ma zabitego aktora ", victim);
        return false;
    }
    HOBJECT by = ActorAt(killer);
    if (!by) {
        Console.PrintInt("Nie ma zabitego aktora ", killer);
        return false;
    }
    if (!body->pObject) {
        Console.Print("Zabijany obiekt jest nieprawidlowy (!Object)");
        return false;
    }
    Vec3 from, to;
    Engine.GetObjectPosition(by, &from);
    Engine.GetObjectPosition(body, &to);
    Vec3 direction = to - from;
    float length = Length(direction);
    if (length == 0) length = 1;
    direction = direction * (1.0f / length);
    float push = kKillPush + RandomFloat(kKillPushUp);
    push -= RandomFloat(kKillPushDown);
    const Vec3 velocity = direction * push;
    if (body->m_nType == OT_SKINMESH) {
        auto* skin = static_cast<ESkinMesh*>(body->pObject);
        skin->StartPhysicsOLD(kRagDollStart, kRagDollFactor, true, true);
        skin->AddRagDollVelocity(&velocity);
    }
    return true;
}

bool CutScene::StartFX(int actor, const char* socket, const char* effect) {
    HOBJECT h = ActorAt(actor);
    if (!Engine.GetSocketPosition(h, socket, nullptr, nullptr)) return false;
    const strFXDesc* desc = FX.FindDescription(effect);
    if (!desc) {
        Console.PrintConcat2("Nie ma FXCreate ", effect ? effect : "");
        return false;
    }
    strFX* fx = FX.AddFX(desc, h, socket, true);
    // Record 0 holds nothing: the effect did not start.
    const bool started = fx && fx->slot > 0;
    if (started && desc->lifeTime < 0 && m_nEndlessFX < kMaxEndlessFX - 1) m_EndlessFX[m_nEndlessFX++] = fx;
    return true;
}

bool CutScene::PlayVoice(const char* file, const char* socket) {
    // The guide's socket only says whether the line may play: a voice has no
    // place of its own.
    if (!Engine.GetSocketPosition(m_hGuide, socket, nullptr, nullptr)) {
        Console.PrintConcat2("Socket voice failed - ", socket ? socket : "");
        return false;
    }
    SoundMgr.PlaySound2D(file, 1.0f, 0.0f);
    return true;
}

bool CutScene::BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT, int) {
    NoteCall("CutScene::BulletHit");
    if (!weapon || !hit || !hit->m_hObject) return false;
    if (std::find(std::begin(m_hActors), std::end(m_hActors), hit->m_hObject) == std::end(m_hActors)) return false;
    if (const strFXDesc* body = PickOne(weapon->BodyHits()))
        FX.AddFXAt(body, &hit->m_vPoint, nullptr);
    else
        FX.AddFXByName(kHitEffect, &hit->m_vPoint, nullptr);
    char sound[64];
    std::snprintf(sound, sizeof sound, "sounds\\hero\\wcialo%i.wav", 1 + RandomInt() % kHitSounds);
    SoundMgr.PlaySound3D(sound, &hit->m_vPoint, kHitSoundRange);
    return true;
}
