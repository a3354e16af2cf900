// The animation sets of a model file, as keyframes the export tools read: per
// set its timing and one animation per animated frame, each with scale,
// rotation and translation keys, sampled at any time.
//
// Rotation keys are held as the file stores them: the conjugate of the
// rotation they stand for. GetSRT gives the rotation itself, in the convention
// of MatrixTransformation (MatrixRotationQuaternion of it is the frame's
// rotation), so a file's key k means MatrixRotationQuaternion (conjugate (k)).
#pragma once

#include "platform/math/Math.h"
#include "platform/mesh/XFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// One key of a scale or translation channel, and of a rotation channel; times
// in ticks.
struct KeyVector3 {
    float Time = 0;
    Vec3 Value;
    friend bool operator==(const KeyVector3&, const KeyVector3&) = default;
};
struct KeyQuaternion {
    float Time = 0;
    Quat Value;
    friend bool operator==(const KeyQuaternion&, const KeyQuaternion&) = default;
};

// Ticks per second of a file that does not say.
inline constexpr uint32_t kDefaultTicksPerSecond = 4800;

class KeyframedAnimationSet {
public:
    const char* GetName() const { return m_Name.c_str(); }
    uint32_t GetNumAnimations() const { return uint32_t(m_Animations.size()); }
    double GetSourceTicksPerSecond() const { return m_TicksPerSecond; }
    // Seconds from tick 0 to the last key of any channel (0 without keys).
    double GetPeriod() const { return m_Period; }
    // A play position in seconds brought into 0 .. period: sets loop, so a
    // position beyond the period (or before 0) wraps around.
    double GetPeriodicPosition(double position) const;
    // The frame an animation moves; null for an index out of range.
    const char* GetAnimationNameByIndex(uint32_t animation) const;
    // The index of the animation moving that frame (exact name); false when none.
    bool GetAnimationIndexByName(const char* name, uint32_t* animation) const;
    // Scale, rotation and translation at a periodic position (seconds): each
    // channel interpolated between the keys around the tick (linear, rotations
    // along the shorter arc), held at its first key before it and at its last
    // after it. A channel without keys gives scale (1, 1, 1), no rotation or no
    // translation. Any output may be null; an index out of range gives those
    // same neutral values.
    void GetSRT(double periodicPosition, uint32_t animation, Vec3* scale, Quat* rotation, Vec3* translation) const;

    uint32_t GetNumScaleKeys(uint32_t animation) const;
    uint32_t GetNumRotationKeys(uint32_t animation) const;
    uint32_t GetNumTranslationKeys(uint32_t animation) const;
    // Each fills as many keys as the matching count gives, in time order.
    void GetScaleKeys(uint32_t animation, KeyVector3* keys) const;
    void GetRotationKeys(uint32_t animation, KeyQuaternion* keys) const;
    void GetTranslationKeys(uint32_t animation, KeyVector3* keys) const;

private:
    friend class AnimationController;
    struct Animation {
        std::string name;
        std::vector<KeyVector3> scale, translation;
        std::vector<KeyQuaternion> rotation;
    };
    const Animation* Find(uint32_t animation) const {
        return animation < m_Animations.size() ? &m_Animations[animation] : nullptr;
    }

    std::string m_Name;
    double m_TicksPerSecond = kDefaultTicksPerSecond;
    double m_Period = 0;
    std::vector<Animation> m_Animations;
};

class AnimationController {
public:
    // The sets in file order. Every key must hold the values of its kind (4 for
    // a rotation, 3 for a scale or position, 16 for a matrix, which is split
    // into the three channels); otherwise null with *error set. `ticksPerSecond`
    // 0 means the default.
    static std::unique_ptr<AnimationController> Create(const std::vector<XAnimationSet>& sets,
                                                       uint32_t ticksPerSecond, std::string* error);

    uint32_t GetNumAnimationSets() const { return uint32_t(m_Sets.size()); }
    // The set at that index; null when there is none.
    KeyframedAnimationSet* GetAnimationSet(uint32_t index) { return index < m_Sets.size() ? &m_Sets[index] : nullptr; }
    const KeyframedAnimationSet* GetAnimationSet(uint32_t index) const {
        return index < m_Sets.size() ? &m_Sets[index] : nullptr;
    }
    // The first set of that name (exact); null when there is none.
    KeyframedAnimationSet* GetAnimationSetByName(const char* name);

private:
    std::vector<KeyframedAnimationSet> m_Sets;
};

} // namespace plat
