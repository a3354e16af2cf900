// The animation file reader, the shared link fields and the sampler.
#include "skin/ESkinMeshAnimation.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Bytes.h"
#include "platform/Files.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

ESkinMeshAnimation SkinMeshAnimation;

namespace {

constexpr size_t kTimingBytes = 16;        // ticks per second and period, after the track count
constexpr size_t kTrackFixedBytes = 172;   // name, pose, key count
constexpr size_t kBytesPerKey = 52;        // three times, translation, rotation, scale

constexpr const char* kContext = "ESkinMeshAnimation::Load_Animation_From_Bin_File()";
// The clock of an animation: ticks per second, and a key's time in ticks at
// most a day of that clock either way.
constexpr double kMostTicksPerSecond = 1.0e6;
// A pose's or a key's scale, each axis: far beyond any model, mirrored or not.
constexpr double kScaleReach = 1.0e4;

Quat ReadQuat(plat::CheckedByteReader& in, const char* what) {
    const double reach = plat::meaning::kAngleReach;
    Quat q;
    q.x = in.F32(-reach, reach, what);
    q.y = in.F32(-reach, reach, what);
    q.z = in.F32(-reach, reach, what);
    q.w = in.F32(-reach, reach, what);
    return q;
}

void Refuse(const char* file, const char* where, const std::string& fault) {
    RefuseRecord(kContext, file, where, fault.empty() ? std::string("the file ends early") : fault, "file");
}

// Reads one track after its name; false at the first value that fails.
bool ReadTrack(plat::CheckedByteReader& in, strSkinAnimationTrack& track, double mostTicks) {
    track.vPoseTranslation = in.Position<Vec3>("pose translation");
    track.qPoseRotation = ReadQuat(in, "pose rotation");
    track.vPoseScale = in.Within<Vec3>(kScaleReach, "pose scale");
    const uint32_t keys = in.Count(UINT32_MAX, kBytesPerKey, "key count");
    if (!in.Ok()) return false;
    track.iNumKeys = keys;
    // The times of each kind in order: the sampler searches them as sorted.
    auto readTimes = [&](std::vector<float>& times, const char* what) {
        times.resize(keys);
        float last = -float(mostTicks);
        for (float& t : times) {
            t = in.F32(-mostTicks, mostTicks, what);
            if (in.Ok() && t < last) in.Check().Fail(what, "go back in time");
            last = t;
        }
    };
    readTimes(track.fTranslationTimes, "translation key times");
    readTimes(track.fRotationTimes, "rotation key times");
    readTimes(track.fScaleTimes, "scale key times");
    track.vTranslations.resize(keys);
    for (Vec3& v : track.vTranslations) v = in.Position<Vec3>("key translation");
    track.qRotations.resize(keys);
    for (Quat& q : track.qRotations) q = ReadQuat(in, "key rotation");
    track.vScales.resize(keys);
    for (Vec3& v : track.vScales) v = in.Within<Vec3>(kScaleReach, "key scale");
    return in.Ok();
}

void PrintKeyNotFound() { Console.Print("ERROR in FillLinkFieldsWithMatrices(): key not found!"); }

// The first key of the interval holding the tick, searched from a guess in
// proportion to where the tick lies between the first and the last key; -1
// when no interval holds it. The last key counts as an interval of its own, so
// a tick outside the keys takes the last key.
int FindKey(const std::vector<float>& times, float tick) {
    const int count = int(times.size());
    float span = times[count - 1] - times[0];
    float share = span == 0 ? 0.0f : (tick - times[0]) / span;
    float guess = std::trunc(float(count - 1) * share);
    int key = 0;
    if (guess >= float(count - 1)) key = count - 1;
    else if (guess > 0) key = int(guess);   // a negative or undefined share starts at 0
    bool forward = times[key] < tick;
    for (int pass = 0; pass < 2; ++pass) {
        for (; key >= 0 && key < count; key += forward ? 1 : -1) {
            int next = key + 1 < count ? key + 1 : count - 1;
            if (key == next || (times[key] <= tick && tick <= times[next])) return key;
        }
        key = 0;
        forward = true;
    }
    return -1;
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float u, float d) {
    return {a.x + (b.x - a.x) * u / d, a.y + (b.y - a.y) * u / d, a.z + (b.z - a.z) * u / d};
}

void SampleTrack(const strSkinAnimationTrack& track, float tick) {
    if (!track.pLinkField) return;
    if (track.iNumKeys == 0) {
        PrintKeyNotFound();
        return;
    }
    const std::vector<float>& times = track.fTranslationTimes;
    int key = FindKey(times, tick);
    if (key < 0) {
        PrintKeyNotFound();
        return;
    }
    int next = key + 1 < int(track.iNumKeys) ? key + 1 : key;
    float u = 0, d = 1;
    if (key != next && times[next] - times[key] != 0) {
        u = tick - times[key];
        d = times[next] - times[key];
    }
    LinkField& link = *track.pLinkField;
    link.vTranslation = Lerp(track.vTranslations[key], track.vTranslations[next], u, d);
    link.vScale = Lerp(track.vScales[key], track.vScales[next], u, d);
    link.qRotation = QuaternionSlerp(track.qRotations[key], track.qRotations[next], u / d);
    link.mMatrix = MatrixTransformation(link.vScale, link.qRotation, link.vTranslation);
}

} // namespace

void ESkinMeshAnimation::Shutdown() {
    while (m_pLinkFields) {
        LinkField* next = m_pLinkFields->pNext;
        delete m_pLinkFields;
        m_pLinkFields = next;
    }
}

bool ESkinMeshAnimation::Load_Animation_From_Bin_File(const char* file, strSkinAnimation* anim) {
    if (!anim) return false;
    anim->iNumTracks = 0;
    anim->pTracks.clear();
    anim->dSpeed = 1.0;
    anim->fPitch = anim->fYaw = anim->fRoll = 0;
    std::vector<uint8_t> bytes;
    if (!file || !plat::ReadWholeFile(file, bytes)) return false;

    plat::ByteReader bytesIn(bytes);
    plat::CheckedByteReader in(bytesIn);
    // Every count is held against the bytes that are left before anything is
    // made of it, so a damaged file cannot ask for more than it holds.
    const uint32_t tracks = in.U32(0, UINT32_MAX, "track count");
    if (!in.Ok()) {
        Refuse(file, "header", in.Fault());
        return false;
    }
    if (tracks == 0) return true;
    if (bytesIn.Remaining() < kTimingBytes || uint64_t(tracks) * kTrackFixedBytes > bytesIn.Remaining() - kTimingBytes) {
        Refuse(file, "header", "the track count " + std::to_string(tracks) + " is more than the file holds");
        return false;
    }
    const double ticksPerSecond = in.F64(0.0, kMostTicksPerSecond, "ticks per second");
    const double period = in.F64(0.0, plat::meaning::kDaySeconds, "period");
    if (!in.Ok()) {
        Refuse(file, "header", in.Fault());
        return false;
    }
    std::vector<strSkinAnimationTrack> read(tracks);
    for (size_t i = 0; i < read.size(); ++i) {
        strSkinAnimationTrack& track = read[i];
        bytesIn.ReadFixedText(track.szName, sizeof track.szName);
        if (!ReadTrack(in, track, plat::meaning::kDaySeconds * ticksPerSecond)) {
            const std::string where = "track " + std::to_string(i + 1) + " (\"" + track.szName + "\")";
            Refuse(file, where.c_str(), in.Fault());
            return false;
        }
    }
    // The writer ends the file with its last track: more is damage.
    if (bytesIn.Remaining() != 0) {
        Refuse(file, "end", std::to_string(bytesIn.Remaining()) + " bytes follow the last track");
        return false;
    }
    anim->dTicksPerSecond = ticksPerSecond;
    anim->dPeriod = period;
    for (strSkinAnimationTrack& track : read) GetLinkField(&track, &track.pLinkField);
    anim->pTracks = std::move(read);
    anim->iNumTracks = tracks;
    return true;
}

void ESkinMeshAnimation::GetLinkField(const strSkinAnimationTrack* track, LinkField** out) {
    if (!track || !out) return;
    if (FindLinkField(track->szName, out)) return;
    auto* link = new LinkField;
    CopyText(link->szName, sizeof link->szName, track->szName);
    link->pNext = m_pLinkFields;
    m_pLinkFields = link;
    *out = link;
}

bool ESkinMeshAnimation::FindLinkField(const char* name, LinkField** out) const {
    if (!out) return false;
    *out = nullptr;
    if (!name) return false;
    for (LinkField* link = m_pLinkFields; link; link = link->pNext) {
        if (CompareNoCase(link->szName, name) == 0) {
            *out = link;
            return true;
        }
    }
    return false;
}

void ESkinMeshAnimation::ResetLinkFields() {
    for (LinkField* link = m_pLinkFields; link; link = link->pNext) {
        link->vTranslation = {};
        link->qRotation = {};
        // A unit scale, as the identity matrix beside it says: a bone that a
        // newly blended animation does not move keeps its size.
        link->vScale = {1, 1, 1};
        link->mMatrix = {};
    }
}

void ESkinMeshAnimation::ReleaseAnimation(strSkinAnimation* anim) {
    if (!anim) return;
    anim->pTracks.clear();
    anim->pTracks.shrink_to_fit();
    anim->iNumTracks = 0;
}

void FillLinkFieldsWithMatrices(const strSkinAnimation* anim, strAnimationLayer* layer) {
    if (!anim || !layer) return;
    const double period = anim->dPeriod;
    const double time = layer->dTime;
    double local = time;
    if (layer->bLoop) {
        double runs = period > 0 ? std::trunc(time / period) : 0.0;
        local = time - runs * period;
        if (local > period) local = period;
    } else if (time > period) {
        local = period;
        layer->bFinished = 1;
    } else {
        layer->bFinished = 0;
    }
    const float tick = float(local * anim->dTicksPerSecond);
    for (const strSkinAnimationTrack& track : anim->pTracks) SampleTrack(track, tick);
}
