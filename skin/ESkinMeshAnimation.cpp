// The animation file reader, the shared link fields and the sampler.
#include "skin/ESkinMeshAnimation.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Bytes.h"
#include "platform/Files.h"

#include <bit>
#include <cmath>
#include <cstdio>

ESkinMeshAnimation SkinMeshAnimation;

namespace {

constexpr size_t kTimingBytes = 16;        // ticks per second and period, after the track count
constexpr size_t kTrackFixedBytes = 172;   // name, pose, key count
constexpr size_t kBytesPerKey = 52;        // three times, translation, rotation, scale

Quat ReadQuat(plat::ByteReader& in) {
    Quat q;
    q.x = in.ReadF32();
    q.y = in.ReadF32();
    q.z = in.ReadF32();
    q.w = in.ReadF32();
    return q;
}

double ReadF64(plat::ByteReader& in) { return std::bit_cast<double>(in.ReadU64()); }

void ReportDamaged(const char* file) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "ERROR in ESkinMeshAnimation::Load_Animation_From_Bin_File(): the file ends before the data its "
                  "counts announce, AnimFile=%s",
                  file);
    Console.Print(line);
}

// Reads one track after its name; false when the key count runs past the end.
bool ReadTrack(plat::ByteReader& in, strSkinAnimationTrack& track) {
    track.vPoseTranslation = plat::ReadVector<Vec3>(in);
    track.qPoseRotation = ReadQuat(in);
    track.vPoseScale = plat::ReadVector<Vec3>(in);
    uint32_t keys = in.ReadU32();
    if (!in.Ok() || uint64_t(keys) * kBytesPerKey > in.Remaining()) return false;
    track.iNumKeys = keys;
    auto readTimes = [&](std::vector<float>& times) {
        times.resize(keys);
        for (float& t : times) t = in.ReadF32();
    };
    readTimes(track.fTranslationTimes);
    readTimes(track.fRotationTimes);
    readTimes(track.fScaleTimes);
    track.vTranslations.resize(keys);
    for (Vec3& v : track.vTranslations) v = plat::ReadVector<Vec3>(in);
    track.qRotations.resize(keys);
    for (Quat& q : track.qRotations) q = ReadQuat(in);
    track.vScales.resize(keys);
    for (Vec3& v : track.vScales) v = plat::ReadVector<Vec3>(in);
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

    plat::ByteReader in(bytes);
    uint32_t tracks = in.ReadU32();
    if (!in.Ok()) {
        ReportDamaged(file);
        return false;
    }
    if (tracks == 0) return true;
    // Every count is held against the bytes that are left before anything is
    // made of it, so a damaged file cannot ask for more than it holds.
    if (in.Remaining() < kTimingBytes || uint64_t(tracks) * kTrackFixedBytes > in.Remaining() - kTimingBytes) {
        ReportDamaged(file);
        return false;
    }
    anim->dTicksPerSecond = ReadF64(in);
    anim->dPeriod = ReadF64(in);
    std::vector<strSkinAnimationTrack> read(tracks);
    for (strSkinAnimationTrack& track : read) {
        in.ReadFixedText(track.szName, sizeof track.szName);
        if (!ReadTrack(in, track)) {
            ReportDamaged(file);
            return false;
        }
    }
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
