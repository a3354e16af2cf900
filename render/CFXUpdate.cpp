// The per-frame update of the live effects: range, following, flight of
// rockets, grenades, tracers and blood drops, spin, fades, growth, children.
#include "render/CFX.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "engine/ObjectFilters.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Moves every live effect on by one frame and ends those that are finished. Update walks the table
// and hands each record to UpdateEffect, which checks range, follows the attached object, flies,
// spins, fades, grows and then starts children, in that order. A false result means that the
// record was removed or now belongs to another effect, so the caller must not touch it again. The
// steps share m_fFrameTime, which Update sets first. Streaks are rebuilt once after the walk, if a
// tracer or spark was met.
constexpr float kRocketSpeed = 800.0f;
constexpr float kRocketWobble = 30.0f;
constexpr float kPlayerRocketWobble = 60.0f;   // the player's own rockets wander more
constexpr float kRocketWobbleRate1 = 13.0f;
constexpr float kRocketWobbleRate2 = 11.0f;
constexpr float kRocketStrobeInterval = 0.1f;
constexpr float kGrenadeGravity = 296.0f;
constexpr float kCoarseSkinDistance = 2000.0f;
// How near an effect with hurtPlayer must be to harm the player; crouching shortens the reach.
constexpr float kHurtReach = 72.0f;
constexpr float kHurtReachCrouched = 48.0f;
// Sets how long a light waits between sight tests, as distance divided by this.
constexpr float kLightCheckUnitsPerSecond = 6048.0f;
// A floor steeper than this takes no stain.
constexpr float kStainFloorMinY = 0.75f;
constexpr float kStainSize = 24.0f;
constexpr float kStainLife = 20.0f;
// Keeps the stain just above the floor, so that the two surfaces do not flicker through each
// other.
constexpr Vec3 kStainLift{0, 2, 0};
// Attached to an object farther than this, children start only while it is in front.
constexpr float kChildrenBehindReach = 512.0f;

Vec3 CameraPosition() {
    Vec3 p;
    Camera.GetPosition(&p);
    return p;
}

float FarDistance() {
    float far = 0;
    Camera.GetFarZ(&far);
    return far;
}

// After a call, history[0] is the current position and history[1] the one recorded before it.
void ShiftHistory(strFX& fx) {
    fx.history[2] = fx.history[1];
    fx.history[1] = fx.history[0];
    fx.history[0] = fx.position;
}

// The flight test of tracers, rockets and grenades: everything but the shooter
// and ladders, far skinned meshes by their spheres.
bool FlightHit(const strFX& fx, const Vec3& from, const Vec3& to, IntersectResult* result) {
    IntersectQuery query;
    query.m_pStart = &from;
    query.m_pEnd = &to;
    query.m_pFilter = FilterExcludeSelfAndLadders;
    query.m_hUser = fx.owner;
    query.m_bCoarseFar = 1;
    query.m_fCoarseDistance = kCoarseSkinDistance;
    return IntersectSegment.Intersect(&query, result) && result->m_bHit;
}

// Mesh effects that fly are not hit by their own flight test.
void MakeUnhittable(HOBJECT mesh) {
    uint32_t flags = 0;
    Engine.GetObjectFlags(mesh, &flags);
    if (!(flags & NOINTERSECT)) Engine.SetObjectFlags(mesh, NOINTERSECT, NOINTERSECT);
}

} // namespace

void CFX::Update() {
    NoteCall("CFX::Update");
    // With drawing off nothing moves or ages; live effects stay frozen in their records.
    if (!GameSettings.DrawFX) return;
    m_fFrameTime = Engine.GetFrameTime();
    m_bStreaks = false;
    m_nRendered = 0;
    for (SpriteGroup& g : m_Groups) g.itemCount = 0;
    TraceTechs("CFX::Update");
    // A child started during the walk is updated in this same frame if it lands in a later slot,
    // and in the next frame if it lands in an earlier one.
    for (int i = 0; i < MAX_FX; ++i) {
        strFX& fx = m_FX[i];
        if (!fx.active || !UpdateEffect(fx)) continue;
        // A negative lifeTime means no end by age. Zero still gets the minimum number of frames.
        if (fx.lifeTime >= 0) {
            fx.lifeLeft -= m_fFrameTime;
            // Every effect is seen for three frames, however short its life.
            if (fx.lifeLeft <= 0 && fx.frames > 2) {
                RemoveFX(i);
                continue;
            }
        }
        ++fx.frames;
        ++m_nRendered;
    }
    if (m_bStreaks) BuildStreaks();
    else m_nStreaks = 0;
    TraceTechs("Exiting CFX::Update");
}

bool CFX::UpdateEffect(strFX& fx) {
    const float dt = m_fFrameTime;
    if (fx.type == FX_TRACER || fx.type == FX_SPARK) m_bStreaks = true;
    // Drops an object that is no longer in use before the steps below read it; the effect then
    // goes on unattached.
    if (fx.attached && !fx.attached->m_bUsed) fx.attached = nullptr;
    if (fx.useRotation) {
        fx.forward = fx.orientation.forward;
        fx.up = fx.orientation.up;
        fx.right = fx.orientation.right;
    }

    // Range: beyond it a replaceable effect ends; any other waits where it
    // is, still ageing.
    const float far = FarDistance();
    // Uses the place drawn last frame, as following and flight come later.
    fx.cameraDistance = Length(fx.drawPosition - CameraPosition());
    // A disappearDistance of 1 or less, or one beyond the far plane, leaves the far plane as the
    // limit: with the plane at 5000, a distance of 800 gives 800 and 0 gives 5000.
    fx.range = fx.disappearDistance > 1 && fx.disappearDistance < far ? fx.disappearDistance : far;
    // Worked out anew each frame, for TakeSlot as well as for the range test. Projectiles, endless
    // effects and those still owing an After child are kept. An effect that has not been updated
    // yet counts as not replaceable, because its record starts cleared.
    fx.replaceable = fx.type != FX_TRACER && !fx.rocket && !fx.grenade && fx.lifeTime > 0;
    for (const strFXDesc* after : fx.afterDesc)
        if (after) fx.replaceable = false;
    // With 5 of 20 seconds left this is 0.25; TakeSlot gives up the smallest first.
    if (fx.replaceable) fx.lifeFraction = fx.lifeLeft / fx.lifeTime;
    if (fx.cameraDistance > fx.range) {
        if (!fx.replaceable) return true;
        RemoveFX(fx.slot);
        return false;
    }

    if (fx.attached && !fx.move && fx.follow) FollowAttached(fx);
    // Both steps return true on impact. The impact effect they start cannot take this record, as a
    // rocket or grenade is not replaceable, so removing it here ends the right effect.
    if ((fx.rocket && RocketStep(fx)) || (fx.grenade && GrenadeStep(fx))) {
        RemoveFX(fx.slot);
        return false;
    }

    if (fx.move) {
        Decelerate(fx);
        // Recorded before the move, so forward points along the last completed step, not the one
        // about to be made.
        ShiftHistory(fx);
        fx.forward = Normalize(fx.history[0] - fx.history[1]);
        const ERotation along(fx.forward);
        fx.up = along.up;
        fx.right = along.right;
        if (fx.type == FX_TRACER) {
            if (TracerStep(fx)) {
                RemoveFX(fx.slot);
                return false;
            }
        } else if (fx.type == FX_BLOODDROP) {
            // The drop has already removed itself, and its stain may now hold the record; a
            // RemoveFX here could end the stain.
            if (BloodDropStep(fx)) return false;
        } else {
            fx.velocity.y -= fx.gravity * dt;
            fx.position += fx.velocity * dt;
            fx.drawPosition = fx.position;
        }
    }

    if (fx.hurtPlayer != 0) {
        const float reach = Player.IsCrouching() ? kHurtReachCrouched : kHurtReach;
        // hurtPlayer is health per second: 10 at a frame time of 0.02 takes 0.2.
        if (Length(fx.position - Player.Position()) < reach) Player.HandleHealth(-(dt * fx.hurtPlayer), false);
    }
    if (fx.spinning) SpinStep(fx);
    if (fx.lightSprite) LightVisibilityStep(fx);
    if (fx.move) {
        if (fx.meshObject) Engine.SetObjectPosition(fx.meshObject, &fx.position);
        else fx.drawPosition = fx.position;
    }
    Fade(fx);
    if (fx.grow != 0) {
        // Growth compounds: a grow of 0.5 at a frame time of 0.02 adds one percent this frame. A
        // negative value shrinks the effect.
        fx.scale += fx.scale * (fx.grow * dt);
        if (fx.meshObject) Engine.SetObjectScale(fx.meshObject, fx.scale.x, fx.scale.y, fx.scale.z);
        fx.size = fx.scale;
    }
    // While children are not allowed their timers stand still, so the wait resumes later instead
    // of ending in a burst.
    return !ChildrenAllowed(fx) || StartDueChildren(fx);
}

// Moves only what is drawn, the mesh or drawPosition; fx.position keeps its value. A socket that
// cannot be read falls back to the object's own position.
void CFX::FollowAttached(strFX& fx) {
    Vec3 p;
    Engine.GetObjectPosition(fx.attached, &p);
    if (fx.socket[0] && !Engine.GetSocketPosition(fx.attached, fx.socket, &p, nullptr)) {
        Console.PrintConcat2("FX nie czyta socketa ", fx.socket);
        Engine.GetObjectPosition(fx.attached, &p);
    }
    if (fx.meshObject) Engine.SetObjectPosition(fx.meshObject, &p);
    else fx.drawPosition = p;
}

// Flies along the orientation's forward axis, not fx.velocity, with two sine waves pushing
// sideways and upwards. The waves are speeds: at a frame time of 0.01 the rocket goes 8 units
// forward and an amplitude of 30 shifts it by at most 0.3 on each axis. Returns true on impact and
// leaves the removal to the caller.
bool CFX::RocketStep(strFX& fx) {
    if (!fx.meshObject) return false;
    const float dt = m_fFrameTime;
    MakeUnhittable(fx.meshObject);
    fx.stroboTimer -= dt;
    // The timer starts at zero in a cleared record, so the first step already flashes.
    if (fx.stroboTimer < 0) {
        fx.stroboTimer = kRocketStrobeInterval;
        Renderer.AddStrobo(&fx.position);
    }
    const float amplitude = fx.owner && fx.owner == GameView.playerBody ? kPlayerRocketWobble : kRocketWobble;
    const float rates[2] = {kRocketWobbleRate1, kRocketWobbleRate2};
    float wobble[2];
    for (int i = 0; i < 2; ++i) {
        fx.wobblePhase[i] += rates[i] * dt;
        if (fx.wobblePhase[i] > kTwoPi) fx.wobblePhase[i] -= kTwoPi;
        wobble[i] = std::sin(fx.wobblePhase[i]) * amplitude;
    }
    const Vec3 from = fx.position;
    const ERotation& o = fx.orientation;
    fx.position += o.forward * (kRocketSpeed * dt) + o.right * (wobble[0] * dt) + o.up * (wobble[1] * dt);
    ShiftHistory(fx);

    IntersectResult hit;
    if (fx.noHitTest || !FlightHit(fx, from, fx.position, &hit)) {
        Engine.SetObjectPosition(fx.meshObject, &fx.position);
        return false;
    }
    // The impact is placed at history[1], recorded before this step, which keeps it on the near
    // side of the surface that was hit.
    const strFXDesc* impact = ProjectileImpact(fx.weapon, hit.m_iTexture);
    if (impact) AddFXAt(impact, &fx.history[1], nullptr);
    // The other players see the impact where this one did.
    Multi.SendEffect(fx.ownerByte, fx.effectId, impact ? impact->name : "", fx.history[1]);
    return true;
}

// Falls under kGrenadeGravity whatever fx.gravity says, and flies by its velocity, unlike the
// rocket. Returns true on impact, like RocketStep.
bool CFX::GrenadeStep(strFX& fx) {
    if (!fx.meshObject) return false;
    const float dt = m_fFrameTime;
    MakeUnhittable(fx.meshObject);
    fx.velocity.y -= kGrenadeGravity * dt;
    const Vec3 from = fx.position;
    fx.position += fx.velocity * dt;
    ShiftHistory(fx);
    IntersectResult hit;
    if (!FlightHit(fx, from, fx.position, &hit)) {
        Engine.SetObjectPosition(fx.meshObject, &fx.position);
        return false;
    }
    if (const strFXDesc* impact = ProjectileImpact(fx.weapon, hit.m_iTexture)) AddFXAt(impact, &fx.history[1], nullptr);
    return true;
}

// Waits out decelerateAfter, then takes deceleration units per second off the speed for
// decelerateFor seconds. At speed 100, a deceleration of 50 and a frame time of 0.1 leave 95. The
// direction is kept, and the speed stops at zero so that the effect cannot turn back.
void CFX::Decelerate(strFX& fx) {
    if (fx.deceleration == 0) return;
    const float dt = m_fFrameTime;
    fx.decelerateAfter -= dt;
    if (fx.decelerateAfter > 0) return;
    fx.decelerateAfter = 0;
    fx.decelerateFor -= dt;
    if (!(fx.decelerateFor > 0)) {
        fx.deceleration = 0;   // done for good
        return;
    }
    const float speed = Length(fx.velocity) - fx.deceleration * dt;
    fx.velocity = speed > 0 ? Normalize(fx.velocity) * speed : Vec3{};
}

// Returns true when the bullet has hit something; BulletHit has then dealt with it and the caller
// removes the streak.
bool CFX::TracerStep(strFX& fx) {
    const float dt = m_fFrameTime;
    fx.velocity.y -= fx.gravity * dt;
    const Vec3 from = fx.position;
    fx.position += fx.velocity * dt;
    if (fx.noHitTest) return false;

    // The host's own shots must not hit the body it shoots from.
    HOBJECT body =
        GameView.IsServer() && fx.owner && fx.owner == GameView.playerBody ? GameView.playerBody : nullptr;
    uint32_t bodyFlags = 0;
    if (body) {
        // Read first, so that a body which was unhittable before the shot is given that state
        // back.
        Engine.GetObjectFlags(body, &bodyFlags);
        Engine.SetObjectFlags(body, NOINTERSECT, NOINTERSECT);
    }
    IntersectResult hit;
    const bool hitSomething = FlightHit(fx, from, fx.position, &hit);
    // Restored before either return and before BulletHit, or the body would stay unhittable after
    // the shot.
    if (body) Engine.SetObjectFlags(body, bodyFlags, NOINTERSECT);
    if (!hitSomething) return false;
    MainGame.BulletHit(fx.weapon, &hit, fx.owner, fx.hitCode);
    return true;
}

bool CFX::BloodDropStep(strFX& fx) {
    const float dt = m_fFrameTime;
    fx.velocity.y -= fx.gravity * dt;
    const Vec3 from = fx.position;
    fx.position += fx.velocity * dt;
    const SegmentHit hit = IntersectSegment.FirstHit(from, fx.position, {.m_pFilter = FilterStaticWorld});
    if (!hit.m_bHit) return false;
    // The drop ends before its stain starts, which may take its record.
    RemoveFX(fx.slot);
    // From here on fx is no longer the drop, so only locals and the stain list are used. The
    // normal's y is 1 on a level floor and 0.75 at a slope of about 41 degrees; walls, ceilings
    // and steeper floors fall below that.
    if (Normalize(hit.m_vNormal).y < kStainFloorMinY || m_nBloodStains <= 0) return true;

    strFXDesc stain;
    stain.type = FX_SPRITE;
    CopyText(stain.file, sizeof stain.file, m_BloodStains[RandomInt() % m_nBloodStains]);
    // A limited life also lets TakeSlot give up old stains when the table is full.
    stain.lifeTime = kStainLife;
    stain.fadeOut = false;
    stain.additive = false;
    stain.multiply = true;
    stain.useRotation = true;
    stain.scale = Vec3{kStainSize, kStainSize, kStainSize};
    // Black: the multiply pass draws texture plus colour, so a white stain
    // would leave the floor as it was; black multiplies it by the stain.
    stain.color = Vec3{0, 0, 0};
    stain.position = hit.m_vPoint + kStainLift;
    // Laid flat: the upright quad tipped a quarter turn about its own right axis.
    stain.orientation = ERotation{};
    stain.orientation.RotateAxisAngle(stain.orientation.right, kPi / 2);
    AddFX(&stain);
    return true;
}

// Turns the effect to face along the line from the camera and then rolls it about that line. The
// orientation is rebuilt every frame, so whatever the description gave is overwritten.
void CFX::SpinStep(strFX& fx) {
    const Vec3 towards = Normalize(fx.position - CameraPosition());
    fx.spinAngle += fx.spinSpeed * m_fFrameTime;
    // One subtraction is enough as long as a single frame turns less than a full circle.
    if (fx.spinAngle > kTwoPi) fx.spinAngle -= kTwoPi;
    if (fx.spinAngle < -kTwoPi) fx.spinAngle += kTwoPi;
    ERotation r(towards);
    r.RotateAxisAngle(towards, fx.spinAngle);
    fx.orientation = r;
    fx.forward = r.forward;
    fx.up = r.up;
    fx.right = r.right;
}

// Keeps the last answer in lightVisible until the timer runs out, which spares a segment test per
// light and frame. At 3024 units the next test comes after half a second, at 6048 after one. The
// timer starts at zero, so a new light is tested at once.
void CFX::LightVisibilityStep(strFX& fx) {
    fx.lightCheckTimer -= m_fFrameTime;
    if (fx.lightCheckTimer > 0) return;
    // Far lights are looked at less often.
    const Vec3 eye = CameraPosition();
    fx.lightCheckTimer = Length(fx.position - eye) / kLightCheckUnitsPerSecond;
    fx.lightVisible = !IntersectSegment
                           .FirstHit(eye, fx.position,
                                     {.m_pFilter = FilterMeshesExcludePlayer,
                                      .m_hUser = GameView.playerBody,
                                      .m_bCanSeeThru = 1,
                                      .m_bCoarseFar = 0,
                                      .m_fCoarseDistance = 1.0f})
                           .m_bHit;
}

// Scales the colour up over fadeInTime and then, with fadeOut, down over the rest of the life.
// With a fade-in of 1 and a life of 5, the factor is 0.5 at age 0.5 and again at age 3. The tests
// also prevent a division by zero and keep endless effects from fading out.
void CFX::Fade(strFX& fx) {
    const float age = fx.lifeTime - fx.lifeLeft;
    float f;
    if (fx.fadeInTime != 0 && age < fx.fadeInTime) f = age / fx.fadeInTime;
    else if (fx.fadeOut && fx.lifeTime - fx.fadeInTime > 0)
        f = 1 - (age - fx.fadeInTime) / (fx.lifeTime - fx.fadeInTime);
    else return;
    // A multiplied sprite is invisible at white, so it fades the other way.
    if (fx.multiply) f = 1 - f;
    const Vec3 c = fx.color * f;
    if (fx.meshObject) Engine.SetSpriteColor(fx.meshObject, c.x, c.x, c.y, c.z);
    else fx.packedColor = PackColor(c);
}

// An attached effect is judged by its object, which must not be occluded, beyond the far plane, or
// distant and behind the view. A free one is judged by its own camera distance.
bool CFX::ChildrenAllowed(const strFX& fx) const {
    const float far = FarDistance();
    if (fx.attached) {
        Vec3 p;
        Engine.GetObjectPosition(fx.attached, &p);
        const float distance = Length(p - CameraPosition());
        if (fx.attached->m_bOccluded || distance > far) return false;
        return !(distance > kChildrenBehindReach && !fx.attached->m_bInFront);
    }
    if (fx.disappearDistance > 1 && fx.cameraDistance > fx.disappearDistance) return false;
    return !(fx.cameraDistance > far);
}

// Returns false when a new child was given this very record, which can happen in a full table once
// the parent is replaceable. Timers and descriptions are therefore updated before StartChild, as
// fx may be a different effect after it.
bool CFX::StartDueChildren(strFX& fx) {
    const float dt = m_fFrameTime;
    for (int j = 0; j < strFXDesc::kChildren; ++j) {
        if (!fx.everyDesc[j]) continue;
        fx.everyTimer[j] += dt;
        if (fx.everyTimer[j] < fx.everyPeriod[j]) continue;
        // The timer restarts instead of keeping the overshoot, so a long frame starts each Every
        // child once at most.
        fx.everyTimer[j] = -RandomFloat(fx.everyRandom[j]);
        if (StartChild(fx, *fx.everyDesc[j]) == &fx) return false;
    }
    for (int j = 0; j < strFXDesc::kChildren; ++j) {
        if (!fx.afterDesc[j]) continue;
        fx.afterTimer[j] -= dt;
        if (fx.afterTimer[j] > 0) continue;
        const strFXDesc* child = fx.afterDesc[j];
        fx.afterDesc[j] = nullptr;   // each After child starts once
        if (StartChild(fx, *child) == &fx) return false;
    }
    return true;
}

// Works out the child's place from the parent. If the parent is free or the child moves, the
// offset becomes a world position by adding the parent's. A still child of an attached parent
// keeps the bare offset, which PlaceOnObject then applies in the socket's frame.
strFX* CFX::StartChild(const strFX& parent, const strFXDesc& child) {
    strFXDesc placed = child;
    // A moving child's offset is given in the object's frame.
    if (parent.attached && placed.move) placed.position = TurnedAlong(placed.position, parent.attached->m_Rotation.quaternion);
    if (placed.move || !parent.attached) placed.position += parent.position;
    placed.orientation = parent.orientation;
    if (!parent.attached) return AddFX(&placed);
    // The child may be given the parent's own record: keep what it hands on.
    char socket[strFX::kSocketBytes];
    CopyText(socket, sizeof socket, parent.socket);
    return AddFX(&placed, parent.attached, socket[0] ? socket : nullptr, parent.follow);
}

// Falls back to the first concrete effect when the texture is unknown, its material is outside the
// metal to plastic range, or the weapon has no effects for it. The result can be null, so callers
// test it.
const strFXDesc* CFX::ProjectileImpact(const ItemDescription* weapon, uint32_t textureId) const {
    if (!weapon) return nullptr;
    const strFXDesc* chosen = weapon->Hit_FX[kSurfaceConcrete].entries[0];
    if (const strtexture* texture = Renderer.GetTextureByID(textureId)) {
        const int material = texture->m_iMaterial;
        const EffectList& list = weapon->SurfaceList(material, false);
        if (material >= kMaterialMetal && material <= kMaterialPlastic && !list.Empty()) chosen = list.Pick();
    }
    return chosen;
}
