// The animation tools: a model's keyframed animation set written as an
// animation file, forwards or backwards, and a whole folder of models at once.
#include "skin/ESkinMeshAnimation.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/SkinAnimationController.h"

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void WriteVec3(plat::ByteWriter& out, const Vec3& v) {
    out.WriteF32(v.x);
    out.WriteF32(v.y);
    out.WriteF32(v.z);
}

void WriteQuat(plat::ByteWriter& out, const Quat& q) {
    out.WriteF32(q.x);
    out.WriteF32(q.y);
    out.WriteF32(q.z);
    out.WriteF32(q.w);
}

// The set stores rotations conjugated; the file holds them the way
// MatrixTransformation takes them. Going through the transposed matrix gives
// the conjugate as the matrix conversion normalises it.
Quat FileRotation(const Quat& stored) {
    return QuaternionRotationMatrix(MatrixTranspose(MatrixRotationQuaternion(stored)));
}

// The keys of one animation in the order and timing they are written: as they
// are, or backwards with each time mirrored in the length of the set.
struct TrackKeys {
    // The three vectors must have equal lengths, since the file stores a single key count per
    // track. Export() checks this before it fills them.
    std::vector<SkinAnimationKeyVector> translations, scales;
    std::vector<SkinAnimationKeyQuaternion> rotations;
};

// Turning the order round as well as mirroring the times keeps them ascending, which the reader
// demands. With a length of 100, keys at 0, 30 and 100 become 0, 70 and 100, and the value that
// was at 30 is now at 70.
template <class Key>
void Reverse(std::vector<Key>& keys, double length) {
    std::vector<Key> backwards(keys.rbegin(), keys.rend());
    for (Key& key : backwards) {
        double mirrored = length - key.Time;
        // A key later than the length would mirror to a negative time, so it is held at 0; several
        // such keys all land on 0, which is still in order.
        key.Time = mirrored < 0 ? 0.0f : float(mirrored);
    }
    keys = std::move(backwards);
}

// The order of the writes is the file format: ReadTrack() takes the same fields in the same
// sequence with no markers between them, so a change here needs the same change there. A track
// with 2 keys takes 172 + 2 * 52 = 276 bytes.
void WriteTrack(plat::ByteWriter& out, const SkinKeyframedAnimationSet& set, uint32_t animation,
                const TrackKeys& keys) {
    out.WriteFixedText(set.GetAnimationNameByIndex(animation), 128);
    Vec3 scale{1, 1, 1}, translation;
    Quat rotation;
    set.GetSRT(set.GetPeriodicPosition(0.0), animation, &scale, &rotation, &translation);
    WriteVec3(out, translation);
    WriteQuat(out, rotation);
    WriteVec3(out, scale);
    out.WriteU32(uint32_t(keys.translations.size()));
    for (const auto& key : keys.translations) out.WriteF32(key.Time);
    for (const auto& key : keys.rotations) out.WriteF32(key.Time);
    for (const auto& key : keys.scales) out.WriteF32(key.Time);
    for (const auto& key : keys.translations) WriteVec3(out, key.Value);
    for (const auto& key : keys.rotations) WriteQuat(out, FileRotation(key.Value));
    for (const auto& key : keys.scales) WriteVec3(out, key.Value);
}

void PrintProblemWithFile(const char* file) {
    char line[512];
    std::snprintf(line, sizeof line, "ERROR: problems with file: %s", file);
    Console.Print(line);
}

// "walk.x" -> "walk.bin", in the output folder when there is one.
std::string OutputName(const std::string& modelFile, const char* outputFolder) {
    // Only the last dot counts, so "run.fast.x" gives "run.fast.bin"; a name without a dot just
    // gains the extension.
    size_t dot = modelFile.find_last_of('.');
    std::string name = (dot == std::string::npos ? modelFile : modelFile.substr(0, dot)) + ".bin";
    if (!outputFolder || !*outputFolder) return name;
    return std::string(outputFolder) + "\\" + name;
}

} // namespace

bool ESkinMeshAnimation::ExportAnimation(const char* file, SkinAnimationController* controller) {
    return Export(file, controller, false);
}

bool ESkinMeshAnimation::ExportAnimationReversed(const char* file, SkinAnimationController* controller) {
    return Export(file, controller, true);
}

// Builds the header and then one track per animation in a byte buffer. The early returns for a
// null argument, a missing set or an empty one leave an existing file of that name as it was; only
// a key count mismatch deletes it.
bool ESkinMeshAnimation::Export(const char* file, SkinAnimationController* controller, bool reversed) {
    if (!file || !controller) return false;
    SkinKeyframedAnimationSet* set = controller->GetAnimationSet(0);
    if (!set) {
        Console.Print("ERROR: pAnimationSet==NULL");
        return false;
    }
    const uint32_t animations = set->GetNumAnimations();
    if (animations == 0) {
        Console.Print("ERROR: there's no animations!");
        return false;
    }
    // The file is made in memory and put in place whole through the atomic
    // writer; a refused animation leaves no file of that name behind.
    auto refuse = [&](const char* line) {
        plat::DeleteFile(file);
        Console.Print(line);
        return false;
    };

    std::vector<uint8_t> bytes;
    plat::ByteWriter writer(bytes);
    writer.WriteU32(animations);
    writer.WriteU64(std::bit_cast<uint64_t>(set->GetSourceTicksPerSecond()));
    writer.WriteU64(std::bit_cast<uint64_t>(set->GetPeriod()));
    // The length is in ticks, the unit of the key times it mirrors: 4800 ticks per second over 2
    // seconds gives 9600.
    const double length = set->GetSourceTicksPerSecond() * set->GetPeriod();
    for (uint32_t animation = 0; animation < animations; ++animation) {
        // The translation count stands for all three channels. The sampler finds a key index in
        // the translation times and uses it for rotations and scales too, so unequal counts cannot
        // be expressed.
        const uint32_t count = set->GetNumTranslationKeys(animation);
        if (set->GetNumRotationKeys(animation) != count || set->GetNumScaleKeys(animation) != count)
            return refuse("ERROR: number of animation keys is wrong!");
        TrackKeys keys;
        keys.translations.resize(count);
        keys.rotations.resize(count);
        keys.scales.resize(count);
        // An animation without keys skips the getters, as the data pointer of an empty vector may
        // be null, and is still written as a track with a count of 0.
        if (count > 0) {
            set->GetTranslationKeys(animation, keys.translations.data());
            set->GetRotationKeys(animation, keys.rotations.data());
            set->GetScaleKeys(animation, keys.scales.data());
        }
        // All three channels are reversed with the same length, so entries that shared an index
        // before still share one afterwards.
        if (reversed) {
            Reverse(keys.translations, length);
            Reverse(keys.rotations, length);
            Reverse(keys.scales, length);
        }
        WriteTrack(writer, *set, animation, keys);
    }
    if (!plat::WriteFileAtomic(file, bytes.data(), bytes.size())) {
        PrintProblemWithFile(file);
        return false;
    }
    return true;
}

// A model that fails does not stop the loop; the rest are still tried and the result stays false.
// A folder with no matching models gives true.
bool ESkinMeshAnimation::ExportFolder(const char* inputFolder, const char* outputFolder) {
    const std::string folder = inputFolder ? inputFolder : "";
    const std::string pattern = folder.empty() ? "*.x" : folder + "\\*.x";
    bool allExported = true;
    for (const plat::DirEntry& entry : plat::ScanFolder(pattern)) {
        if (entry.folder) continue;
        const std::string model = folder.empty() ? entry.name : folder + "\\" + entry.name;
        std::string text = "Processing " + model + "...";
        char error[512];
        bool exported = false;
        if (HOBJECT object = Engine.AddObjectFromFile(OT_SKINMESH, model.c_str(), 0, 0, nullptr, nullptr)) {
            auto* skin = static_cast<ESkinMesh*>(object->pObject);
            // The model's base owns the controller and this is a borrowed pointer, so the object
            // is deleted only after the export. A model without a controller passes null, which
            // ExportAnimation() turns into a failure.
            SkinAnimationController* controller =
                skin && skin->m_pBase ? skin->m_pBase->m_pAnimController.get() : nullptr;
            exported = ExportAnimation(OutputName(entry.name, outputFolder).c_str(), controller);
            if (!exported) {
                std::snprintf(error, sizeof error, "ERROR#1 in EXPORT Animation! problem with %s", model.c_str());
                Console.Print(error);
            }
            Engine.DeleteObject(object);
        } else {
            // The number tells the two failures apart: #2 means no object could be made from the
            // model, #1 that it loaded but its animation was not exported.
            std::snprintf(error, sizeof error, "ERROR#2 in EXPORT Animation! problem with %s", model.c_str());
            Console.Print(error);
        }
        text += exported ? " OK!" : " Failed...";
        Console.Print(text.c_str());
        allExported = allExported && exported;
    }
    return allExported;
}
