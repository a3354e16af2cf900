// What the animation writers ask of a model's animation controller: its first
// keyframed animation set, with the set's timing, its animations (one per
// animated frame) by name, the pose of each at a time and the keys of each
// channel. The controller that loads with a model's ".x" file answers these;
// the writers see nothing else of it.
#pragma once
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>

namespace plat {
class AnimationController;
}

// One key of a translation or scale channel, and of a rotation channel.
struct SkinAnimationKeyVector {
    float Time = 0;   // ticks
    Vec3 Value;
};
struct SkinAnimationKeyQuaternion {
    float Time = 0;   // ticks
    Quat Value;
};

class SkinKeyframedAnimationSet {
public:
    virtual ~SkinKeyframedAnimationSet() = default;

    virtual uint32_t GetNumAnimations() const = 0;
    virtual double GetSourceTicksPerSecond() const = 0;
    // Length of one run through the set, in seconds.
    virtual double GetPeriod() const = 0;
    // A play position in seconds turned into one within the period.
    virtual double GetPeriodicPosition(double position) const = 0;
    // The frame an animation moves; null for an index out of range.
    virtual const char* GetAnimationNameByIndex(uint32_t animation) const = 0;
    // The animation's scale, rotation and translation at a periodic position
    // (seconds); the rotation in the convention of MatrixTransformation.
    virtual void GetSRT(double periodicPosition, uint32_t animation, Vec3* scale, Quat* rotation,
                        Vec3* translation) const = 0;

    virtual uint32_t GetNumScaleKeys(uint32_t animation) const = 0;
    virtual uint32_t GetNumRotationKeys(uint32_t animation) const = 0;
    virtual uint32_t GetNumTranslationKeys(uint32_t animation) const = 0;
    // Each fills as many keys as the matching count gives. Rotation keys come as
    // the set stores them: the conjugate of the rotation GetSRT gives at the
    // key's time.
    virtual void GetScaleKeys(uint32_t animation, SkinAnimationKeyVector* keys) const = 0;
    virtual void GetRotationKeys(uint32_t animation, SkinAnimationKeyQuaternion* keys) const = 0;
    virtual void GetTranslationKeys(uint32_t animation, SkinAnimationKeyVector* keys) const = 0;
};

class SkinAnimationController {
public:
    virtual ~SkinAnimationController() = default;
    // The set at that index; null when there is none.
    virtual SkinKeyframedAnimationSet* GetAnimationSet(uint32_t index) = 0;
};

// The animation sets a model's ".x" file loaded with, seen through the
// writers' interface.
class SkinFileAnimationController : public SkinAnimationController {
public:
    explicit SkinFileAnimationController(std::unique_ptr<plat::AnimationController> controller);
    ~SkinFileAnimationController() override;
    SkinKeyframedAnimationSet* GetAnimationSet(uint32_t index) override;

private:
    class Set;
    std::unique_ptr<plat::AnimationController> m_pController;
    std::unique_ptr<Set[]> m_Sets;
};
