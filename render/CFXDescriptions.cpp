// Effect descriptions: the record's defaults, the "afx" files, the cache, the
// blood-drop lists and the list of live effects written when the table is full.
#include "render/CFX.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Files.h"

#include <cstring>
#include <string>

namespace {

// A line of an effect file: as long as the word helpers take whole.
constexpr int kLineChars = kWordBufferSize - 1;
// A line of a blood-drop list.
constexpr int kBloodLineChars = 256;

// Copies a name that came from data into a fixed field; a name that does not
// fit is cut, and the console says so, since the cut name may no longer match
// the file or description it meant.
void CopyName(char* dest, size_t capacity, const char* src, const char* what) {
    if (!src) src = "";
    if (CopyText(dest, capacity, src) == std::strlen(src)) return;
    char line[Console::kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "%s too long, cut to %zu characters: %s", what, capacity - 1, dest);
    Console.Print(line);
}

using plat::meaning::kDaySeconds;
using plat::meaning::kLongest;
using plat::meaning::kWorldReach;
// A spin in degrees per second: far beyond any sprite's turn.
constexpr double kSpinReach = 1.0e5;
// A colour component: 0..1, with room for colours made brighter than white.
constexpr double kColourReach = 255.0;
// A relative growth per second, health per second, an explosion's power.
constexpr double kRateReach = 1.0e4;

// Each number of a line lies within [lo, hi] (each component of a vector).
struct VectorKey {
    const char* key;
    Vec3 strFXDesc::*field;
    double lo, hi;
};
struct FloatKey {
    const char* key;
    float strFXDesc::*field;
    double lo, hi;
};
struct BoolKey {
    const char* key;
    bool strFXDesc::*field;
};

// Spreads are sizes of a random part: never below 0.
constexpr VectorKey kVectorKeys[] = {
    {"Pos", &strFXDesc::position, -kWorldReach, kWorldReach},
    {"Pos_Rand", &strFXDesc::positionRandom, 0, kWorldReach},
    {"Scale", &strFXDesc::scale, -kLongest, kLongest},
    {"Scale_Rand", &strFXDesc::scaleRandom, 0, kLongest},
    {"Color", &strFXDesc::color, 0, kColourReach},
    {"Vel", &strFXDesc::velocity, -kLongest, kLongest},
    {"Vel_Rand", &strFXDesc::velocityRandom, 0, kLongest},
};
constexpr FloatKey kFloatKeys[] = {
    {"Spinning_Speed", &strFXDesc::spinSpeed, -kSpinReach, kSpinReach},
    {"Spinning_Speed_Rand", &strFXDesc::spinSpeedRandom, 0, kSpinReach},
    {"Accelerate_After", &strFXDesc::decelerateAfter, 0, kDaySeconds},
    {"Accelerate_Coef", &strFXDesc::deceleration, -kLongest, kLongest},
    {"Accelerate_For", &strFXDesc::decelerateFor, 0, kDaySeconds},
    // Negative: the effect never ends by time.
    {"Life_Time", &strFXDesc::lifeTime, -kDaySeconds, kDaySeconds},
    {"Life_Time_Rand", &strFXDesc::lifeTimeRandom, 0, kDaySeconds},
    {"Gravity", &strFXDesc::gravity, -kLongest, kLongest},
    {"Grow", &strFXDesc::grow, -kRateReach, kRateReach},
    {"Disappear_Distance", &strFXDesc::disappearDistance, 0, kLongest},
    {"FadeIn_Time", &strFXDesc::fadeInTime, 0, kDaySeconds},
    // Negative heals.
    {"Hurt_Player", &strFXDesc::hurtPlayer, -kRateReach, kRateReach},
    {"Explosion_Power", &strFXDesc::explosionPower, 0, kRateReach},
};
constexpr BoolKey kBoolKeys[] = {
    {"Move", &strFXDesc::move},
    {"Use_Rotation", &strFXDesc::useRotation},
    {"Spinning_Sprite", &strFXDesc::spinning},
    {"Fade_Out", &strFXDesc::fadeOut},
    {"Additive", &strFXDesc::additive},
    {"Multiply", &strFXDesc::multiply},
    {"Light_Sprite", &strFXDesc::lightSprite},
    {"Flat_Rotation", &strFXDesc::flat},
};

struct TypeWord {
    const char* word;
    int32_t type;
};
// "None" is no word here: it leaves the type as it was, like any unknown word.
constexpr TypeWord kTypeWords[] = {
    {"Sprite", FX_SPRITE}, {"Mesh", FX_MESH}, {"Spark", FX_SPARK}, {"BloodDrop", FX_BLOODDROP}};

// "After time name spread" or "Every period name spread" into the first free
// entry of that table; a ninth line finds none and is ignored. The time and
// the spread are seconds, 0 .. a day; a line whose numbers are not is refused.
void ReadChildLine(TextRecord& record, const char* args, float* times, float* spreads,
                   char (*names)[strFXDesc::kNameBytes]) {
    int free = 0;
    while (free < strFXDesc::kChildren && names[free][0]) ++free;
    if (free == strFXDesc::kChildren) return;
    char name[kWordBufferSize];
    CopyText(name, sizeof name, GetWord(args, 1));
    // A line without a name leaves the entry free, as a child that never starts.
    if (!name[0]) return;
    char first[kWordBufferSize];
    CopyText(first, sizeof first, GetWord(args, 0));
    const float time = record.NonNegative(first, kDaySeconds, "child's time");
    const float spread = record.NonNegative(GetWord(args, 2), kDaySeconds, "child's spread");
    if (record.Refused()) return;
    times[free] = time;
    spreads[free] = spread;
    CopyName(names[free], sizeof names[free], name, "Effect child name");
}

// One line of an effect file applied to its description; a line whose number
// is not one, or lies outside what its key can mean, is refused with a
// console line and changes nothing.
void ApplyLine(strFXDesc& d, const char* line, const char* path, int lineNumber) {
    // A copy: the word helpers reuse the buffer they return.
    char args[kWordBufferSize];
    CopyText(args, sizeof args, RestAfterFirstWord(line));
    TextRecord record("CFX::ReadDescription", path, lineNumber);
    for (const VectorKey& k : kVectorKeys)
        if (IsFirstWord(line, k.key)) {
            // Numbers the line leaves out read as 0.
            Vec3 v;
            v.x = record.Real(GetWord(args, 0), k.lo, k.hi, k.key);
            v.y = record.Real(GetWord(args, 1), k.lo, k.hi, k.key);
            v.z = record.Real(GetWord(args, 2), k.lo, k.hi, k.key);
            if (!record.Refused()) d.*k.field = v;
            return;
        }
    for (const FloatKey& k : kFloatKeys)
        if (IsFirstWord(line, k.key)) {
            const float value = record.Real(args, k.lo, k.hi, k.key);
            if (!record.Refused()) d.*k.field = value;
            return;
        }
    for (const BoolKey& k : kBoolKeys)
        if (IsFirstWord(line, k.key)) {
            // Anything but "true" is false, as the format has it.
            d.*k.field = CompareNoCase(args, "true") == 0;
            return;
        }
    if (IsFirstWord(line, "Type")) {
        for (const TypeWord& t : kTypeWords)
            if (CompareNoCase(args, t.word) == 0) d.type = t.type;
        return;
    }
    if (IsFirstWord(line, "Filename")) {
        CopyName(d.file, sizeof d.file, args, "Effect file name");
        return;
    }
    if (IsFirstWord(line, "After")) {
        ReadChildLine(record, args, d.afterTime, d.afterRandom, d.afterName);
        return;
    }
    if (IsFirstWord(line, "Every")) ReadChildLine(record, args, d.everyPeriod, d.everyRandom, d.everyName);
}

// One blood-drop list into its table; false when the file cannot be opened.
bool ReadNameList(const char* path, char (*names)[CFX::kBloodNameBytes], int* count) {
    *count = 0;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    char line[kBloodLineChars + 1];
    for (int n = 1; *count < CFX::kBloodNames && ReadTextLine(f, line, kBloodLineChars); ++n) {
        TrimTrailingBlanks(line);
        // A line of blanks only names nothing either.
        if (!line[0] || !*GetWord(line, 0) || IsFirstWord(line, "//")) continue;
        // Control bytes are no part of a file name: the line is junk.
        const char* p = line;
        while (*p && static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F) ++p;
        if (*p) {
            char where[32];
            std::snprintf(where, sizeof where, "line %d", n);
            RefuseRecord("CFX::ReadBloodDrops", path, where, "the name holds a control character", "line");
            continue;
        }
        CopyName(names[*count], CFX::kBloodNameBytes, line, "Blood texture name");
        ++*count;
    }
    std::fclose(f);
    return true;
}

} // namespace

void strFXDesc::Reset() {
    const HOBJECT keptOwner = owner;
    Clear();
    scale = Vec3{1, 1, 1};
    color = Vec3{1, 1, 1};
    spinSpeed = 90.0f;
    lifeTime = 1.0f;
    objectFlags = 1;
    owner = keptOwner;
}

void strFXDesc::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    orientation = ERotation{};
}

const strFXDesc* CFX::FindDescription(const char* name) const {
    // Free entries have empty names too: an empty name must not find them.
    if (!name || !*name) return nullptr;
    for (const strFXDesc& d : m_Cache)
        if (CompareNoCase(d.name, name) == 0) return &d;
    return nullptr;
}

void CFX::ReadAllDescriptions() {
    for (strFXDesc& d : m_Cache) d.Clear();
    for (const plat::DirEntry& entry : plat::ScanFolder("afx\\*.afx")) {
        if (entry.folder || entry.name.empty() || entry.name[0] == '.') continue;
        ReadDescription(("afx\\" + entry.name).c_str());
    }
    LinkChildDescriptions();
    ReadBloodDrops();
}

void CFX::ReadDescription(const char* path) {
    if (!path || !*path) return;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return;
    strFXDesc* entry = nullptr;
    for (strFXDesc& d : m_Cache)
        if (!d.name[0]) {
            entry = &d;
            break;
        }
    if (!entry) {
        Console.Print("MAX_FXCACHE exceeded!");
        std::fclose(f);
        return;
    }

    // The name is the file's name without its folder and its ".afx".
    const char* tail = std::strrchr(path, '\\');
    std::string name = tail ? tail + 1 : path;
    if (name.size() > 4) name.resize(name.size() - 4);
    if (name.empty()) {
        Console.PrintConcat2("Effect file without a name refused: ", path);
        std::fclose(f);
        return;
    }
    // Every field zero but the orientation, which is the identity: effects
    // that take their orientation from the description need a real one.
    entry->Clear();
    entry->objectFlags = 1;
    CopyName(entry->name, sizeof entry->name, name.c_str(), "Effect name");

    char line[kLineChars + 1];
    for (int n = 1; ReadTextLine(f, line, kLineChars); ++n) ApplyLine(*entry, line, path, n);
    std::fclose(f);
}

void CFX::LinkChildDescriptions() {
    for (strFXDesc& d : m_Cache) {
        if (!d.name[0]) continue;
        for (int j = 0; j < strFXDesc::kChildren; ++j) {
            d.afterDesc[j] = d.afterName[j][0] ? FindDescription(d.afterName[j]) : nullptr;
            d.everyDesc[j] = d.everyName[j][0] ? FindDescription(d.everyName[j]) : nullptr;
        }
    }
}

void CFX::ReadBloodDrops() {
    m_nBloodDrops = m_nBloodStains = 0;
    // Without drops there are no stains either.
    if (!ReadNameList("scripts\\BloodDrops.txt", m_BloodDrops, &m_nBloodDrops)) return;
    ReadNameList("scripts\\BloodDropsOF.txt", m_BloodStains, &m_nBloodStains);
}

void CFX::WriteFXList() {
    std::string text = "Lista FX:\n \n";
    for (const strFX& fx : m_FX) {
        text += fx.name;
        text += '\n';
    }
    if (!plat::WriteFileAtomic("!FX.txt", text.data(), text.size())) Console.Print("nie moge pisac !FX.txt");
}
