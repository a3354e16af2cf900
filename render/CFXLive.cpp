// Live effects: starting and ending them, world entry and exit.
#include "render/CFX.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "render/ERenderer.h"

#include <cmath>
#include <cstring>

// Turns effect descriptions into live records in the fixed table m_FX and takes them out again.
// The calls by name, at a place, attached and for tracers all end in AddFX, which gets a slot from
// AdmitFX, fills the record in stages and starts an explosion or an engine mesh where one is asked
// for. Slot 0 is never given to an effect: it is the sink that refused requests get back.
// m_nLimited is shared, so what AdmitFX adds for a limited effect RemoveFX must take off. World
// entry clears the table and reads the descriptions; world exit ends what is still live.
CFX FX;

namespace {

constexpr float kExplosionSoundRange = 6000.0f;
constexpr int kExplosionSounds = 5;
// Explosions wait until the world has settled after its entry.
constexpr uint32_t kFirstExplosionFrame = 200;
// Power at or below this counts as no explosion at all.
constexpr float kExplosionPowerMin = 0.001f;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr uint32_t kMeshEffectFlags = OF_VISIBLE | OF_NOT_LIT;
constexpr uint32_t kMeshEffectFlags2 = OF2_GROUND_LIT;

// The base with a random offset within half the spread either way, per axis.
Vec3 Jitter(const Vec3& base, const Vec3& spread) {
    return base + Vec3{RandomSpread(spread.x), RandomSpread(spread.y), RandomSpread(spread.z)};
}

// Maps 0..1 to 0..255, cutting off the fraction: 0.5 gives 127. The negated test also sends NaN to
// 0, which must not reach the integer conversion. Both clamps are needed, since Fade can leave the
// 0..1 range in the last frames of a very short effect.
uint32_t ColourByte(float c) {
    const float v = c * 255.0f;
    if (!(v > 0)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

} // namespace

// Wiping the raw bytes also empties the names, pointers and timers, which the rest of the code
// reads as "none". The orientation is then given its default value, as zero bytes are not a usable
// rotation.
void strFX::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    orientation = ERotation{};
}

CFX::CFX() = default;
CFX::~CFX() = default;

// Forgets the records without deleting their engine meshes; RemoveAllFX is the call that does
// that.
void CFX::Reset() {
    for (strFX& fx : m_FX) fx.Clear();
    for (strFXDesc& d : m_Cache) d.Clear();
    for (SpriteGroup& g : m_Groups) g = SpriteGroup{};
    m_pStreakVB.Reset();
    m_nStreaks = 0;
    m_bStreaks = false;
    m_nBloodDrops = m_nBloodStains = 0;
    m_fFrameTime = 0;
    m_nRendered = m_nLimited = 0;
}

// Builds a rotation facing along v, applies the turn to it and takes the new forward axis, scaled
// back to the old length. A zero vector has no direction to build from, so it is returned as it
// is.
Vec3 CFX::TurnedAlong(const Vec3& v, const Quat& turn) {
    const float length = Length(v);
    if (length == 0) return v;
    ERotation r(v);
    r.Multiply(&turn);
    return r.forward * length;
}

// Red fills the top byte as well as its own, so (1, 0.5, 0) packs to FFFF7F00 in hexadecimal.
uint32_t CFX::PackColor(const Vec3& c) {
    const uint32_t red = ColourByte(c.x);
    return red << 24 | red << 16 | ColourByte(c.y) << 8 | ColourByte(c.z);
}

strFX* CFX::Sink() {
    // Callers may write into what they get back without a test; whatever the
    // last one left there is wiped before the next.
    m_FX[0].Clear();
    return &m_FX[0];
}

// Takes the first free record, else the replaceable one with the smallest share of its life left.
// Returns 0 when there is neither, which works as "none" because the search starts at 1.
int CFX::TakeSlot() {
    for (int i = 1; i < MAX_FX; ++i)
        if (!m_FX[i].active) return i;
    int chosen = 0;
    // Above 1, so that an effect with its whole life still ahead can be chosen too.
    float best = 1.1f;
    for (int i = 1; i < MAX_FX; ++i) {
        const strFX& fx = m_FX[i];
        if (fx.replaceable && fx.lifeFraction < best) {
            best = fx.lifeFraction;
            chosen = i;
        }
    }
    return chosen;
}

// Returns nullptr only for a null description. A refused request returns the sink, which looks
// like a record but is not live, so a result that is not null does not prove that an effect
// started. The pointer stays good only while the effect lives, because its record is used again
// afterwards.
strFX* CFX::AddFX(const strFXDesc* desc, HOBJECT attach, const char* socket, bool follow) {
    NoteCall("CFX::AddFX");
    if (!desc) return nullptr;
    int slot = 0;
    if (strFX* refused = AdmitFX(*desc, &slot)) return refused;
    // Must come before StartRecord: clearing the old record alone would leave its mesh in the
    // engine and its place in m_nLimited taken.
    if (m_FX[slot].active) RemoveFX(slot);   // replaced

    strFX& fx = m_FX[slot];
    // The order matters from here on. StartRecord wipes the record, RollMotion needs useRotation
    // and orientation from CopyDescription, and PlaceOnObject turns the velocity that RollMotion
    // rolled.
    StartRecord(fx, slot, *desc, attach, socket, follow);
    CopyDescription(fx, *desc);
    RollMotion(fx, *desc);
    PlaceOnObject(fx, attach);
    ArmChildren(fx, *desc);

    // Comes after PlaceOnObject, so that the blast is at the socket and not at the bare offset
    // from the description.
    if (fx.explosionPower > kExplosionPowerMin && GameView.worldFrame > kFirstExplosionFrame) Explode(fx);

    // Fade leaves the colour alone for effects that neither fade in nor out, so it has to be
    // packed once here.
    fx.packedColor = PackColor(fx.color);
    fx.drawPosition = fx.position;
    SetUpByType(fx, *desc);
    return &fx;
}

// Returns nullptr and sets the slot when the effect may start, otherwise the sink. The limited
// count goes up before the slot is known, so each later refusal has to take it back.
strFX* CFX::AdmitFX(const strFXDesc& desc, int* slot) {
    // Tracers are part of the shooting, not decoration: only DrawFX stops them.
    if (!GameSettings.AddFX && desc.type != FX_TRACER) return Sink();
    if (!GameSettings.DrawFX) return Sink();
    if (desc.limited) {
        if (m_nLimited >= MAX_LIMITED) return Sink();
        ++m_nLimited;
    }
    if (desc.type == FX_SPRITE && !desc.file[0]) {
        if (desc.limited) --m_nLimited;
        return Sink();
    }
    *slot = TakeSlot();
    // The table is full and nothing in it may be replaced.
    if (*slot == 0) {
        Console.Print("MAX_FX exceeded!");
        if (desc.limited) --m_nLimited;
        strFX* sink = Sink();
        WriteFXList();
        return sink;
    }
    return nullptr;
}

// The clear wipes the old socket text, so the socket argument must not point into this same
// record; StartChild makes a copy for that reason.
void CFX::StartRecord(strFX& fx, int slot, const strFXDesc& desc, HOBJECT attach, const char* socket, bool follow) {
    fx.Clear();
    fx.slot = slot;
    CopyText(fx.name, sizeof fx.name, desc.name);
    fx.attached = attach;
    if (socket && CopyText(fx.socket, sizeof fx.socket, socket) < std::strlen(socket))
        Console.PrintConcat2("Effect socket name too long, cut: ", fx.socket);
    fx.follow = follow;
    fx.ownerByte = 16;
    fx.effectId = 0;
    fx.active = fx.visible = true;
}

void CFX::CopyDescription(strFX& fx, const strFXDesc& desc) {
    fx.additive = desc.additive;
    fx.fadeOut = desc.fadeOut;
    // A blood drop always darkens what it covers; the description, often the
    // shared cached one, is left as it is.
    fx.multiply = desc.multiply || desc.type == FX_BLOODDROP;
    fx.move = desc.move;
    fx.useRotation = desc.useRotation;
    fx.lightSprite = desc.lightSprite;
    fx.limited = desc.limited;
    fx.brightTracer = desc.brightTracer;
    fx.noHitTest = desc.noHitTest;
    fx.hitCode = desc.hitCode;
    fx.flat = desc.flat;
    fx.explosionPower = desc.explosionPower;
    fx.gravity = desc.gravity;
    fx.grow = desc.grow;
    fx.disappearDistance = desc.disappearDistance;
    fx.fadeInTime = desc.fadeInTime;
    fx.hurtPlayer = desc.hurtPlayer;
    fx.decelerateAfter = desc.decelerateAfter;
    fx.deceleration = desc.deceleration;
    fx.decelerateFor = desc.decelerateFor;
    fx.weapon = desc.weapon;
    fx.owner = desc.owner;
    fx.orientation = desc.orientation;
}

// Rolls the random parts once, at the start. The spin speed is given in degrees per second and
// kept in radians, so 90 becomes about 1.57.
void CFX::RollMotion(strFX& fx, const strFXDesc& desc) {
    fx.lifeTime = fx.lifeLeft = desc.lifeTime + RandomFloat(desc.lifeTimeRandom);
    fx.spinning = desc.spinning;
    if (fx.spinning) fx.spinSpeed = (desc.spinSpeed + RandomFloat(desc.spinSpeedRandom)) * kDegreesToRadians;

    fx.position = Jitter(desc.position, desc.positionRandom);
    // With all three points equal, the trail starts without a jump from the origin.
    fx.history[0] = fx.history[1] = fx.history[2] = fx.position;
    fx.scale = fx.size = Jitter(desc.scale, desc.scaleRandom);
    fx.velocity = Jitter(desc.velocity, desc.velocityRandom);
    if (fx.useRotation) fx.velocity = TurnedAlong(fx.velocity, fx.orientation.quaternion);
    fx.color = desc.color;
    fx.type = desc.type;
}

// A moving effect has its velocity turned into the world and, with a socket, starts exactly there,
// dropping its rolled position. One that does not move needs a socket to be placed here and takes
// the orientation too. Without a socket neither kind has its position changed.
void CFX::PlaceOnObject(strFX& fx, HOBJECT attach) {
    if (attach && fx.move) {
        // The velocity is given in the object's frame.
        fx.velocity = TurnedAlong(fx.velocity, attach->m_Rotation.quaternion);
        if (fx.socket[0]) {
            Vec3 p = attach->m_vPosition;
            if (!Engine.GetSocketPosition(attach, fx.socket, &p, nullptr)) {
                Console.PrintConcat2("FX nie czyta socketa ", fx.socket);
                Engine.GetObjectPosition(attach, &p);
            }
            fx.position = fx.drawPosition = p;
        }
    } else if (attach && fx.socket[0]) {
        // The position is an offset in the socket's frame; a socket that
        // cannot be read leaves the object's own place and orientation.
        Vec3 p;
        Engine.GetObjectPosition(attach, &p);
        ERotation q = attach->m_Rotation;
        if (!Engine.GetSocketPosition(attach, fx.socket, &p, &q)) {
            Console.PrintConcat2("FX nie czyta socketa ", fx.socket);
            Engine.GetObjectPosition(attach, &p);
            q = attach->m_Rotation;
        }
        if (LengthSq(fx.position) != 0) p += TurnedAlong(fx.position, q.quaternion);
        fx.position = fx.drawPosition = p;
        fx.orientation = q;
    }
}

// The two timers run in opposite directions. An After timer counts down from its delay, while an
// Every timer counts up to its period from a random head start below zero: with period 2 and a
// roll of 0.5 it starts at -0.5 and the first child comes after 2.5 seconds. Pairs with no names
// keep the null descriptions left by the clear, and the update skips them.
void CFX::ArmChildren(strFX& fx, const strFXDesc& desc) {
    for (int j = 0; j < strFXDesc::kChildren; ++j) {
        if (!desc.afterName[j][0] && !desc.everyName[j][0]) continue;
        fx.afterTimer[j] = desc.afterTime[j] + RandomFloat(desc.afterRandom[j]);
        fx.afterDesc[j] = desc.afterDesc[j];
        fx.everyPeriod[j] = desc.everyPeriod[j];
        fx.everyRandom[j] = desc.everyRandom[j];
        fx.everyDesc[j] = desc.everyDesc[j];
        fx.everyTimer[j] = -RandomFloat(desc.everyRandom[j]);
    }
}

void CFX::Explode(const strFX& fx) {
    TraceTechsF("AddFX wola eksplozje: %s", fx.name);
    Engine.HandleExplosion(&fx.position, fx.explosionPower);
    char sound[64];
    std::snprintf(sound, sizeof sound, "sounds\\weapons\\exp%d.wav", RandomInt() % kExplosionSounds + 1);
    SoundMgr.PlaySound3D(sound, &fx.position, kExplosionSoundRange);
    Renderer.AddStrobo(&fx.position);
    TraceTechs("Po zawolaniu eksplozji");
}

// Only sprites, blood drops and meshes need anything prepared; tracers and other types fall
// through to the default. It has to run last in AddFX, because the mesh copies its position,
// orientation and scale from the finished record.
void CFX::SetUpByType(strFX& fx, const strFXDesc& desc) {
    const auto spriteFlags = [&] {
        fx.drawFlags = desc.objectFlags | (fx.useRotation || fx.spinning ? FXDRAW_OWN_AXES : 0) |
                       (fx.lightSprite ? FXDRAW_LIGHT_SPRITE : 0);
        fx.blendFlags = (fx.additive ? FXBLEND_ADDITIVE : 0) | desc.objectFlags2 | (fx.multiply ? FXBLEND_MULTIPLY : 0);
    };
    switch (fx.type) {
    case FX_SPRITE:
        fx.texture = Renderer.GetTextureID(desc.file);
        spriteFlags();
        break;
    case FX_BLOODDROP:
        // Without a list the drop is drawn untextured.
        if (m_nBloodDrops > 0) fx.texture = Renderer.GetTextureID(m_BloodDrops[RandomInt() % m_nBloodDrops]);
        spriteFlags();
        break;
    case FX_MESH: {
        ObjectDesc od;
        od.type = OT_MESH;
        if (!desc.file[0]) Console.PrintConcat2(desc.name, " tworzy mesha bez nazwy!");
        if (CopyText(od.fileName, sizeof od.fileName, desc.file) < std::strlen(desc.file))
            Console.PrintConcat2("Effect mesh file name too long, cut: ", od.fileName);
        od.flags = desc.objectFlags | kMeshEffectFlags;
        od.flags2 = desc.objectFlags2 | kMeshEffectFlags2;
        od.kind = KIND_EFFECT_MESH;
        od.position = fx.position;
        od.rotation = fx.orientation;
        od.scale = fx.scale;
        fx.meshObject = Engine.AddObject(&od);
        Engine.SetObjectScale(fx.meshObject, fx.scale.x, fx.scale.y, fx.scale.z);
        break;
    }
    default: break;
    }
}

const strFXDesc* CFX::FindNamedOrSay(const char* name) const {
    if (!name || !*name) return nullptr;
    const strFXDesc* desc = FindDescription(name);
    if (!desc) Console.PrintConcat3("Effect ", name, " not found");
    return desc;
}

strFX* CFX::AddFXByName(const char* name, const Vec3* position, const ERotation* orientation) {
    NoteCall("CFX::AddFXByName");
    const strFXDesc* desc = FindNamedOrSay(name);
    return desc ? AddFXAt(desc, position, orientation) : nullptr;
}

// Works on a copy, as the description may be the shared cached one. The position is added to the
// description's own, while the orientation replaces it: an offset of (0, 10, 0) placed at (100, 0,
// 50) starts at (100, 10, 50).
strFX* CFX::AddFXAt(const strFXDesc* desc, const Vec3* position, const ERotation* orientation) {
    NoteCall("CFX::AddFXAt");
    if (!desc) return nullptr;
    strFXDesc placed = *desc;
    if (position) placed.position += *position;
    if (orientation) placed.orientation = *orientation;
    return AddFX(&placed);
}

strFX* CFX::AddFXAttached(const char* name, HOBJECT attach, const char* socket, bool follow) {
    NoteCall("CFX::AddFXAttached");
    const strFXDesc* desc = FindNamedOrSay(name);
    return desc ? AddFX(desc, attach, socket, follow) : nullptr;
}

// Does nothing for a bad slot or an effect already ended, so a repeated call cannot lower
// m_nLimited twice. The final clear also resets fx.slot, so callers must not use the record as the
// old effect afterwards.
void CFX::RemoveFX(int slot) {
    NoteCall("CFX::RemoveFX");
    if (slot < 0 || slot >= MAX_FX) return;
    strFX& fx = m_FX[slot];
    if (!fx.active) return;
    if (fx.meshObject) Engine.DeleteObject(fx.meshObject);
    if (fx.limited) --m_nLimited;
    fx.Clear();
}

void CFX::RemoveAllFX() {
    NoteCall("CFX::RemoveAllFX");
    for (int i = 0; i < MAX_FX; ++i)
        if (m_FX[i].active) RemoveFX(i);
}

void CFX::OnEnterWorld() {
    NoteCall("CFX::OnEnterWorld");
    // The last world's objects, effect meshes included, are gone already.
    for (strFX& fx : m_FX) fx.Clear();
    // Clearing the records directly bypasses RemoveFX, so the count has to be reset by hand.
    m_nLimited = 0;
    ReadAllDescriptions();
    CreateStreakBuffer();
}

void CFX::OnExitWorld() {
    NoteCall("CFX::OnExitWorld");
    ReleaseStreakBuffer();
    RemoveAllFX();
}

int CFX::CountLive() const {
    int n = 0;
    for (const strFX& fx : m_FX) n += fx.active ? 1 : 0;
    return n;
}

// The description can be a local because AddFX copies what it needs from it. The weapon and owner
// are kept as pointers and read again when the tracer hits, so they must outlast its flight.
strFX* CFX::AddTracer(const Vec3& start, const Vec3& velocity, const ERotation& orientation,
                      const ItemDescription* weapon, HOBJECT owner, bool bright) {
    // Every streak is the same long thin quad living five seconds at most.
    constexpr Vec3 kTracerScale{1.8f, 1.8f, 32.0f};
    constexpr float kTracerLife = 5.0f;
    constexpr uint32_t kTracerFlags = 129;
    strFXDesc tracer;
    tracer.type = FX_TRACER;
    tracer.move = true;
    tracer.useRotation = false;
    tracer.gravity = 0;
    tracer.lifeTime = kTracerLife;
    tracer.lifeTimeRandom = 0;
    tracer.objectFlags = kTracerFlags;
    tracer.position = start;
    tracer.velocity = velocity;
    tracer.orientation = orientation;
    tracer.scale = kTracerScale;
    tracer.brightTracer = bright;
    tracer.weapon = weapon;
    tracer.owner = owner;
    return AddFX(&tracer, nullptr, nullptr, false);
}
