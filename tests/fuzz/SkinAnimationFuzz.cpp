// A skinned model's ".bin" animation file, read as the model base reads each
// one, then sampled as an instance samples it: looping at a time within and
// far beyond its period, and once past its end. An animation it took must
// have a clock, poses and keys an animation can have.
#include "platform/CheckedNumbers.h"
#include "skin/ESkinMeshAnimation.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>

namespace {

// Holds x, y and z to the same bound on both sides of zero; `what` starts the message, so a
// finding names the track and the field as well as the number.
void PlausibleVector(const Vec3& v, double reach, const std::string& what) {
    for (float x : {v.x, v.y, v.z})
        if (!fuzz::Within(x, -reach, reach)) fuzz::Implausible(what + " " + std::to_string(x));
}
// Each component is held to the angle reach on its own. Unit length is not asked for, so a
// quaternion that is not normalised passes.
void PlausibleQuat(const Quat& q, const std::string& what) {
    const double reach = plat::meaning::kAngleReach;
    for (float x : {q.x, q.y, q.z, q.w})
        if (!fuzz::Within(x, -reach, reach)) fuzz::Implausible(what + " " + std::to_string(x));
}

// `mostTicks` is the furthest a key may lie from zero, in the animation's own ticks; the caller
// works it out from the clock.
void Plausible(const strSkinAnimationTrack& t, double mostTicks) {
    const std::string name = std::string("track \"") + t.szName + "\": ";
    const double reach = plat::meaning::kWorldReach;
    PlausibleVector(t.vPoseTranslation, reach, name + "pose translation");
    PlausibleQuat(t.qPoseRotation, name + "pose rotation");
    // Scales have their own bound of 1e4 in either direction, so a mirroring scale such as -1
    // passes.
    PlausibleVector(t.vPoseScale, 1e4, name + "pose scale");
    if (t.fTranslationTimes.size() != t.iNumKeys || t.qRotations.size() != t.iNumKeys || t.vScales.size() != t.iNumKeys)
        fuzz::Implausible(name + "key lists of other sizes than its count " + std::to_string(t.iNumKeys));
    // Each list of times is walked by its own length and compared only with itself.
    for (const std::vector<float>* times : {&t.fTranslationTimes, &t.fRotationTimes, &t.fScaleTimes})
        for (size_t k = 0; k < times->size(); ++k) {
            if (!fuzz::Within((*times)[k], -mostTicks, mostTicks))
                fuzz::Implausible(name + "key time " + std::to_string((*times)[k]));
            // Only a step back is refused: times 0, 5, 5 pass, while 0, 5, 4 do not.
            if (k > 0 && (*times)[k] < (*times)[k - 1]) fuzz::Implausible(name + "key times going back");
        }
    for (const Vec3& v : t.vTranslations) PlausibleVector(v, reach, name + "key translation");
    for (const Quat& q : t.qRotations) PlausibleQuat(q, name + "key rotation");
    for (const Vec3& v : t.vScales) PlausibleVector(v, 1e4, name + "key scale");
}

void Plausible(const strSkinAnimation& a) {
    if (!fuzz::Within(a.dTicksPerSecond, 0.0, 1e6)) fuzz::Implausible("ticks per second " + std::to_string(a.dTicksPerSecond));
    if (!fuzz::Within(a.dPeriod, 0.0, plat::meaning::kDaySeconds)) fuzz::Implausible("period " + std::to_string(a.dPeriod));
    if (a.pTracks.size() != a.iNumTracks) fuzz::Implausible("a track list of another size than its count");
    // Key times are in ticks, so the limit in seconds is scaled by the rate: at 30 ticks per
    // second a key may lie up to 30 times kDaySeconds from zero.
    for (const strSkinAnimationTrack& t : a.pTracks) Plausible(t, plat::meaning::kDaySeconds * a.dTicksPerSecond);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("models/fuzz/animations/fuzz.bin", data, size);
    strSkinAnimation animation;
    if (SkinMeshAnimation.Load_Animation_From_Bin_File("models\\fuzz\\animations\\fuzz.bin", &animation)) {
        Plausible(animation);
        // The third time, -2.5, lies before the start, which a looping layer has to wrap as well.
        // The last entry is the one with looping off.
        for (const auto& [loop, time] : {std::pair{1, 0.37}, {1, 1e6}, {1, -2.5}, {0, 1e6}}) {
            // A fresh layer for each time keeps one sample from affecting the next.
            strAnimationLayer layer;
            layer.bLoop = uint8_t(loop);
            layer.dTime = time;
            FillLinkFieldsWithMatrices(&animation, &layer);
        }
    }
    // Reached whether or not the file was taken, so the release also has to cope with an animation
    // whose load was refused.
    SkinMeshAnimation.ReleaseAnimation(&animation);
    SkinMeshAnimation.Shutdown();
    return 0;
}
