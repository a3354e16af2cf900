// Keyframed animation sets made from a file's AnimationSet objects, and their
// sampling.
#include "platform/mesh/AnimationController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

// Turns parsed animation sets into time-sorted scale, rotation and translation channels, and
// interpolates those channels at a given time. Create does all the building: AddKeys checks each
// key and routes it to its channels, splitting matrix keys with Decompose, then the channels are
// sorted and the period is taken from the latest key. Sampling depends on that sorting. Rotations
// stay conjugated in storage and GetSRT turns them back. GetSRT does not wrap its position, so a
// looping caller passes it through GetPeriodicPosition first.
enum : uint32_t { kKeyRotation = 0, kKeyScale = 1, kKeyPosition = 2, kKeyMatrix = 3, kKeyMatrixToo = 4 };

// Keeps the first message when the string already holds one, and returns false so that a caller
// can report and leave in one statement.
bool Fail(std::string* error, const std::string& what) {
    if (error && error->empty()) *error = what;
    return false;
}

// Scale, rotation (the rotation itself) and translation of a matrix made as
// scale * rotation * translation. A mirroring matrix gets a negative x scale.
void Decompose(const Mat4& m, Vec3& scale, Quat& rotation, Vec3& translation) {
    translation = m.Row3(3);
    Vec3 rows[3] = {m.Row3(0), m.Row3(1), m.Row3(2)};
    // The rows of scale * rotation are the rotation's unit rows times the scale factors, so their
    // lengths are the factors without their signs.
    for (int r = 0; r < 3; ++r) scale[r] = Length(rows[r]);
    // A negative triple product means mirroring, but not along which axis, so x is chosen. A scale
    // of (1, -1, 1) comes back as (-1, 1, 1) with a half turn about Z, which multiplies out to the
    // same matrix.
    if (Dot(Cross(rows[0], rows[1]), rows[2]) < 0) {
        scale.x = -scale.x;
        rows[0] = -rows[0];
    }
    Mat4 pure;
    // Divides by the magnitude because row 0 has already been negated; the signed scale would
    // bring the mirroring back. A zero row is left as it is to avoid dividing by 0.
    for (int r = 0; r < 3; ++r) pure.SetRow(r, scale[r] != 0 ? rows[r] / std::fabs(scale[r]) : rows[r], 0);
    rotation = QuaternionRotationMatrix(pure);
}

template <class Key, class Value>
Value Sample(const std::vector<Key>& keys, float tick, const Value& none, Value (*lerp)(const Value&, const Value&, float)) {
    if (keys.empty()) return none;
    // The two end checks also cover a single key, and the negated form sends a NaN tick to the
    // first key.
    if (!(tick > keys.front().Time)) return keys.front().Value;
    if (!(tick < keys.back().Time)) return keys.back().Value;
    // Past the end checks the tick lies strictly between the first and last times, so both
    // neighbours exist. The later one is strictly after the tick, so the divisor is not 0 even
    // with duplicates: for times 0, 10, 10, 20 and tick 15, a is the second 10 and the fraction is
    // 0.5.
    auto after = std::upper_bound(keys.begin(), keys.end(), tick, [](float t, const Key& k) { return t < k.Time; });
    const Key& a = *(after - 1);
    const Key& b = *after;
    return lerp(a.Value, b.Value, (tick - a.Time) / (b.Time - a.Time));
}

Vec3 LerpVec3(const Vec3& a, const Vec3& b, float t) { return Lerp(a, b, t); }
Quat SlerpQuat(const Quat& a, const Quat& b, float t) { return QuaternionSlerp(a, b, t); }

template <class Key>
void SortByTime(std::vector<Key>& keys) {
    // Stable, so keys with equal times keep their file order: a jump runs up to the first of them
    // and continues from the last.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

// Appends a file key's values to the channels they belong to.
bool AddKeys(const XAnimationKey& key, std::vector<KeyVector3>& scale, std::vector<KeyQuaternion>& rotation,
             std::vector<KeyVector3>& translation, std::string* error) {
    // Indexed by key type, so the range check must come before any use.
    static const uint32_t kValues[] = {4, 3, 3, 16, 16};
    if (key.keyType > kKeyMatrixToo) return Fail(error, "AnimationKey: unknown key type " + std::to_string(key.keyType));
    for (size_t k = 0; k < key.times.size(); ++k) {
        const std::vector<float>& v = key.values[k];
        if (v.size() != kValues[key.keyType])
            return Fail(error, "AnimationKey: a key of type " + std::to_string(key.keyType) + " needs " +
                                   std::to_string(kValues[key.keyType]) + " values");
        float time = float(key.times[k]);
        switch (key.keyType) {
        // The file puts w first while Quat holds it last. The value is stored as read, still the
        // conjugate.
        case kKeyRotation: rotation.push_back({time, Quat{v[1], v[2], v[3], v[0]}}); break;
        case kKeyScale: scale.push_back({time, Vec3{v[0], v[1], v[2]}}); break;
        case kKeyPosition: translation.push_back({time, Vec3{v[0], v[1], v[2]}}); break;
        default: {
            Mat4 m;
            // The count check above guarantees the 16 floats copied here, taken row by row as Mat4
            // lays them out.
            std::memcpy(&m.m[0][0], v.data(), sizeof m.m);
            Vec3 s, t;
            Quat r;
            Decompose(m, s, r, t);
            scale.push_back({time, s});
            // Decompose yields the rotation itself; conjugating it matches the rotation keys of
            // the file, so GetSRT can treat both alike.
            rotation.push_back({time, QuaternionConjugate(r)});
            translation.push_back({time, t});
        }
        }
    }
    return true;
}

} // namespace

// One bad key discards the whole controller, so a caller never receives a partly filled one.
std::unique_ptr<AnimationController> AnimationController::Create(const std::vector<XAnimationSet>& sets,
                                                                 uint32_t ticksPerSecond, std::string* error) {
    auto controller = std::make_unique<AnimationController>();
    for (const XAnimationSet& source : sets) {
        KeyframedAnimationSet set;
        set.m_Name = source.name;
        // The fallback also keeps the period's division below away from 0.
        set.m_TicksPerSecond = ticksPerSecond ? ticksPerSecond : kDefaultTicksPerSecond;
        float lastTick = 0;
        for (const XAnimation& a : source.animations) {
            KeyframedAnimationSet::Animation anim;
            anim.name = a.frameName;
            for (const XAnimationKey& key : a.keys)
                if (!AddKeys(key, anim.scale, anim.rotation, anim.translation, error)) return nullptr;
            // Several key objects may feed one channel, so sorting waits until all are added, and
            // comes before back() is read as the latest key.
            SortByTime(anim.scale);
            SortByTime(anim.rotation);
            SortByTime(anim.translation);
            if (!anim.scale.empty()) lastTick = std::max(lastTick, anim.scale.back().Time);
            if (!anim.rotation.empty()) lastTick = std::max(lastTick, anim.rotation.back().Time);
            if (!anim.translation.empty()) lastTick = std::max(lastTick, anim.translation.back().Time);
            set.m_Animations.push_back(std::move(anim));
        }
        // One period for the whole set, from its longest channel: a last key at tick 9600 with
        // 4800 ticks per second gives 2 seconds.
        set.m_Period = lastTick / set.m_TicksPerSecond;
        controller->m_Sets.push_back(std::move(set));
    }
    return controller;
}

KeyframedAnimationSet* AnimationController::GetAnimationSetByName(const char* name) {
    if (!name) return nullptr;
    // The pointer returned leads into m_Sets and is valid only while the controller lives.
    for (KeyframedAnimationSet& set : m_Sets)
        if (set.m_Name == name) return &set;
    return nullptr;
}

// ---- queries -----------------------------------------------------------------

double KeyframedAnimationSet::GetPeriodicPosition(double position) const {
    if (!(m_Period > 0) || !std::isfinite(position)) return 0;
    // fmod keeps the sign of the position, hence the correction: with a period of 2, 5 gives 1,
    // and -0.5 gives 1.5.
    double p = std::fmod(position, m_Period);
    if (p < 0) p += m_Period;
    // Adding the period to a tiny negative remainder can round to the period itself, so that case
    // becomes 0. The end is thus excluded: a position equal to the period gives the start.
    return p < m_Period ? p : 0;
}

const char* KeyframedAnimationSet::GetAnimationNameByIndex(uint32_t animation) const {
    const Animation* a = Find(animation);
    // The text belongs to the set, so the pointer must not outlive it.
    return a ? a->name.c_str() : nullptr;
}

bool KeyframedAnimationSet::GetAnimationIndexByName(const char* name, uint32_t* animation) const {
    if (!name) return false;
    for (uint32_t i = 0; i < m_Animations.size(); ++i)
        if (m_Animations[i].name == name) {
            // The index output is optional, so the call can also just test whether a frame is
            // animated.
            if (animation) *animation = i;
            return true;
        }
    return false;
}

void KeyframedAnimationSet::GetSRT(double periodicPosition, uint32_t animation, Vec3* scale, Quat* rotation,
                                   Vec3* translation) const {
    // An empty animation stands in for an index out of range, so Sample returns the neutral values
    // without a separate path.
    static const Animation kNone;
    const Animation* a = Find(animation);
    if (!a) a = &kNone;
    // A position past the last key simply holds that key.
    float tick = float(periodicPosition * m_TicksPerSecond);
    if (scale) *scale = Sample(a->scale, tick, Vec3{1, 1, 1}, LerpVec3);
    // Interpolating the conjugates and conjugating the result equals interpolating the rotations,
    // since the dot product and weights are the same.
    if (rotation) *rotation = QuaternionConjugate(Sample(a->rotation, tick, Quat{}, SlerpQuat));
    if (translation) *translation = Sample(a->translation, tick, Vec3{}, LerpVec3);
}

uint32_t KeyframedAnimationSet::GetNumScaleKeys(uint32_t animation) const {
    const Animation* a = Find(animation);
    return a ? uint32_t(a->scale.size()) : 0;
}
uint32_t KeyframedAnimationSet::GetNumRotationKeys(uint32_t animation) const {
    const Animation* a = Find(animation);
    return a ? uint32_t(a->rotation.size()) : 0;
}
uint32_t KeyframedAnimationSet::GetNumTranslationKeys(uint32_t animation) const {
    const Animation* a = Find(animation);
    return a ? uint32_t(a->translation.size()) : 0;
}
// The caller's array needs room for GetNumScaleKeys entries; with an index out of range it is left
// untouched.
void KeyframedAnimationSet::GetScaleKeys(uint32_t animation, KeyVector3* keys) const {
    const Animation* a = Find(animation);
    if (a && keys) std::copy(a->scale.begin(), a->scale.end(), keys);
}
// Copies the keys as stored, so a caller must conjugate them to get the rotations GetSRT would
// return.
void KeyframedAnimationSet::GetRotationKeys(uint32_t animation, KeyQuaternion* keys) const {
    const Animation* a = Find(animation);
    if (a && keys) std::copy(a->rotation.begin(), a->rotation.end(), keys);
}
void KeyframedAnimationSet::GetTranslationKeys(uint32_t animation, KeyVector3* keys) const {
    const Animation* a = Find(animation);
    if (a && keys) std::copy(a->translation.begin(), a->translation.end(), keys);
}

} // namespace plat
