// The loaded animation sets of a model file answering the animation writers.
#include "skin/SkinAnimationController.h"

#include "platform/mesh/AnimationController.h"

#include <vector>

namespace {

// The platform's keys and the writers' keys hold the same time and value.
template <class To, class From>
void CopyKeys(uint32_t count, const From* from, To* to) {
    // Copied field by field because the two key types are distinct; a count of 0 touches neither
    // pointer.
    for (uint32_t i = 0; i < count; ++i) to[i] = {from[i].Time, from[i].Value};
}

} // namespace

// Adapts one platform set to the writers' interface: queries are passed straight on, and only the
// key getters convert, through a temporary array of the platform's key type.
class SkinFileAnimationController::Set : public SkinKeyframedAnimationSet {
public:
    // Borrowed from the controller, and null until the constructor of SkinFileAnimationController
    // fills it in.
    plat::KeyframedAnimationSet* set = nullptr;

    uint32_t GetNumAnimations() const override { return set->GetNumAnimations(); }
    double GetSourceTicksPerSecond() const override { return set->GetSourceTicksPerSecond(); }
    double GetPeriod() const override { return set->GetPeriod(); }
    double GetPeriodicPosition(double position) const override { return set->GetPeriodicPosition(position); }
    const char* GetAnimationNameByIndex(uint32_t animation) const override {
        return set->GetAnimationNameByIndex(animation);
    }
    void GetSRT(double periodicPosition, uint32_t animation, Vec3* scale, Quat* rotation,
                Vec3* translation) const override {
        set->GetSRT(periodicPosition, animation, scale, rotation, translation);
    }
    uint32_t GetNumScaleKeys(uint32_t animation) const override { return set->GetNumScaleKeys(animation); }
    uint32_t GetNumRotationKeys(uint32_t animation) const override { return set->GetNumRotationKeys(animation); }
    uint32_t GetNumTranslationKeys(uint32_t animation) const override {
        return set->GetNumTranslationKeys(animation);
    }
    // The caller's array must have room for GetNumScaleKeys entries; a channel without keys writes
    // nothing.
    void GetScaleKeys(uint32_t animation, SkinAnimationKeyVector* keys) const override {
        std::vector<plat::KeyVector3> own(set->GetNumScaleKeys(animation));
        set->GetScaleKeys(animation, own.data());
        CopyKeys(uint32_t(own.size()), own.data(), keys);
    }
    // The quaternions are copied unchanged, so they stay in the stored, conjugate form and do not
    // match what GetSRT returns.
    void GetRotationKeys(uint32_t animation, SkinAnimationKeyQuaternion* keys) const override {
        std::vector<plat::KeyQuaternion> own(set->GetNumRotationKeys(animation));
        set->GetRotationKeys(animation, own.data());
        CopyKeys(uint32_t(own.size()), own.data(), keys);
    }
    void GetTranslationKeys(uint32_t animation, SkinAnimationKeyVector* keys) const override {
        std::vector<plat::KeyVector3> own(set->GetNumTranslationKeys(animation));
        set->GetTranslationKeys(animation, own.data());
        CopyKeys(uint32_t(own.size()), own.data(), keys);
    }
};

SkinFileAnimationController::SkinFileAnimationController(std::unique_ptr<plat::AnimationController> controller)
    : m_pController(std::move(controller)) {
    // The parameter has been moved from by now, so the member is read instead. A null controller
    // gives an empty array of sets.
    const uint32_t count = m_pController ? m_pController->GetNumAnimationSets() : 0;
    m_Sets = std::make_unique<Set[]>(count);
    for (uint32_t i = 0; i < count; ++i) m_Sets[i].set = m_pController->GetAnimationSet(i);
}

// Defaulted here and not in the header, where Set and plat::AnimationController are only declared:
// unique_ptr needs the complete types to delete them.
SkinFileAnimationController::~SkinFileAnimationController() = default;

// With one set loaded, index 0 gives it and index 1 gives null. The returned set stays owned by
// this object and must not be deleted or used after it is gone.
SkinKeyframedAnimationSet* SkinFileAnimationController::GetAnimationSet(uint32_t index) {
    if (!m_pController || index >= m_pController->GetNumAnimationSets()) return nullptr;
    return &m_Sets[index];
}
