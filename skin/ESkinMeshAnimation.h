// Keyframe animations of skinned models: the ".bin" animation file, its reader
// and writers, and the sampler that writes the pose of an animation at a time
// into the link fields, one per bone name, shared by every model.
//
// The animation file, little-endian and unpadded:
//   u32 track count N, f64 ticks per second, f64 period (seconds), then N tracks;
//   a track: char[128] bone name, f32[3] pose translation, f32[4] pose rotation
//   (x y z w), f32[3] pose scale, u32 key count K, then K translation times, K
//   rotation times, K scale times (f32 ticks), K translations (f32[3]), K
//   rotations (f32[4]) and K scales (f32[3]): 172 + 52 K bytes.
#pragma once
#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

class SkinAnimationController;

// The sampling target of one bone name. Its values are scratch: they hold the
// pose the last sampling wrote, until the instance copies them into its nodes.
struct LinkField {
    char szName[128] = "";
    Vec3 vTranslation;
    Quat qRotation;
    Vec3 vScale{1, 1, 1};
    Mat4 mMatrix;
    LinkField* pNext = nullptr;
};

// One animated bone of an animation. The rotation and scale times are kept as
// the file gives them; the sampler times all three channels by the translation
// times.
struct strSkinAnimationTrack {
    char szName[128] = "";
    LinkField* pLinkField = nullptr;
    Vec3 vPoseTranslation;   // the bone at the start of the animation; not sampled
    Quat qPoseRotation;
    Vec3 vPoseScale;
    uint32_t iNumKeys = 0;
    std::vector<float> fTranslationTimes, fRotationTimes, fScaleTimes;
    std::vector<Vec3> vTranslations;
    std::vector<Quat> qRotations;
    std::vector<Vec3> vScales;
};

// One loaded animation. The model base names it and reads its description;
// the file fills the rest.
struct strSkinAnimation {
    char szName[128] = "";
    uint8_t bDefault = 0;          // the animation a new instance starts with
    uint32_t iNumTracks = 0;
    std::vector<strSkinAnimationTrack> pTracks;
    double dTicksPerSecond = 0;
    double dPeriod = 0;            // seconds
    double dSpeed = 1.0;
    float fPitch = 0, fYaw = 0, fRoll = 0;   // degrees
    Mat4 mOrientation;             // built from the three angles
};

// What the sampler reads and writes of an instance's animation layer.
struct strAnimationLayer {
    uint32_t iAnimation = 0;       // index into the instance's animation table
    uint8_t bLoop = 0;
    double dStep = 0;              // seconds the latest sampling added to the time
    double dTime = 0;              // play time, seconds
    uint8_t bFinished = 0;         // a non-looping animation has passed its end
    double dBlendDuration = 0;
    double dBlendRemaining = 0;
};

// Samples the animation at the layer's time into the link fields of its
// tracks. A looping layer wraps the time into the period; any other stops at
// the end and says whether it has passed it in its finished flag.
void FillLinkFieldsWithMatrices(const strSkinAnimation* anim, strAnimationLayer* layer);

class ESkinMeshAnimation {
public:
    ESkinMeshAnimation() = default;
    virtual ~ESkinMeshAnimation() { Shutdown(); }
    ESkinMeshAnimation(const ESkinMeshAnimation&) = delete;
    ESkinMeshAnimation& operator=(const ESkinMeshAnimation&) = delete;

    // Frees every link field (the end of the run; tests). Animations still
    // loaded point into them, so the models go first.
    void Shutdown();

    // Reads an animation file into the record. A missing file, or one whose
    // counts run past its end, leaves the record empty and gives false; the
    // second kind also prints a line. A file with no tracks is a valid, empty
    // animation.
    bool Load_Animation_From_Bin_File(const char* file, strSkinAnimation* anim);
    // The link field of the track's bone name (any case), made when there is
    // none yet.
    void GetLinkField(const strSkinAnimationTrack* track, LinkField** out);
    bool FindLinkField(const char* name, LinkField** out) const;
    // Every link field to the rest pose: no translation or rotation, unit scale,
    // the identity matrix. Bones an animation does not move keep this state.
    void ResetLinkFields();
    void ReleaseAnimation(strSkinAnimation* anim);

    // The writers of the animation tools: the first animation set of a model's
    // controller as an animation file, forwards or played backwards.
    bool ExportAnimation(const char* file, SkinAnimationController* controller);
    bool ExportAnimationReversed(const char* file, SkinAnimationController* controller);
    // Every "*.x" model of the input folder exported to a ".bin" of the same
    // name in the output folder (empty: the data root). Reports each model on
    // the console; true when all succeeded. The models keep their controller
    // only in editor mode.
    bool ExportFolder(const char* inputFolder, const char* outputFolder);

    const LinkField* FirstLinkField() const { return m_pLinkFields; }

private:
    bool Export(const char* file, SkinAnimationController* controller, bool reversed);

    LinkField* m_pLinkFields = nullptr;   // newest first
};

extern ESkinMeshAnimation SkinMeshAnimation;
