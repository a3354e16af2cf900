// Effect descriptions: the record's defaults, the "afx" files, the cache, the
// blood-drop lists and the list of live effects written when the table is full.
#include "render/CFX.h"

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

struct VectorKey {
    const char* key;
    Vec3 strFXDesc::*field;
};
struct FloatKey {
    const char* key;
    float strFXDesc::*field;
};
struct BoolKey {
    const char* key;
    bool strFXDesc::*field;
};

constexpr VectorKey kVectorKeys[] = {
    {"Pos", &strFXDesc::position},     {"Pos_Rand", &strFXDesc::positionRandom},
    {"Scale", &strFXDesc::scale},      {"Scale_Rand", &strFXDesc::scaleRandom},
    {"Color", &strFXDesc::color},      {"Vel", &strFXDesc::velocity},
    {"Vel_Rand", &strFXDesc::velocityRandom},
};
constexpr FloatKey kFloatKeys[] = {
    {"Spinning_Speed", &strFXDesc::spinSpeed},
    {"Spinning_Speed_Rand", &strFXDesc::spinSpeedRandom},
    {"Accelerate_After", &strFXDesc::decelerateAfter},
    {"Accelerate_Coef", &strFXDesc::deceleration},
    {"Accelerate_For", &strFXDesc::decelerateFor},
    {"Life_Time", &strFXDesc::lifeTime},
    {"Life_Time_Rand", &strFXDesc::lifeTimeRandom},
    {"Gravity", &strFXDesc::gravity},
    {"Grow", &strFXDesc::grow},
    {"Disappear_Distance", &strFXDesc::disappearDistance},
    {"FadeIn_Time", &strFXDesc::fadeInTime},
    {"Hurt_Player", &strFXDesc::hurtPlayer},
    {"Explosion_Power", &strFXDesc::explosionPower},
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
// entry of that table; a ninth line finds none and is ignored.
void ReadChildLine(const char* args, float* times, float* spreads, char (*names)[strFXDesc::kNameBytes]) {
    int free = 0;
    while (free < strFXDesc::kChildren && names[free][0]) ++free;
    if (free == strFXDesc::kChildren) return;
    char name[kWordBufferSize];
    CopyText(name, sizeof name, GetWord(args, 1));
    // A line without a name leaves the entry free, as a child that never starts.
    if (!name[0]) return;
    times[free] = TextToReal(args);
    spreads[free] = TextToReal(GetWord(args, 2));
    CopyName(names[free], sizeof names[free], name, "Effect child name");
}

// One line of an effect file applied to its description.
void ApplyLine(strFXDesc& d, const char* line) {
    // A copy: the word helpers reuse the buffer they return.
    char args[kWordBufferSize];
    CopyText(args, sizeof args, RestAfterFirstWord(line));
    for (const VectorKey& k : kVectorKeys)
        if (IsFirstWord(line, k.key)) {
            // Numbers the line leaves out read as 0.
            Vec3 v{};
            ParseVector(args, &v);
            d.*k.field = v;
            return;
        }
    for (const FloatKey& k : kFloatKeys)
        if (IsFirstWord(line, k.key)) {
            d.*k.field = TextToReal(args);
            return;
        }
    for (const BoolKey& k : kBoolKeys)
        if (IsFirstWord(line, k.key)) {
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
        ReadChildLine(args, d.afterTime, d.afterRandom, d.afterName);
        return;
    }
    if (IsFirstWord(line, "Every")) ReadChildLine(args, d.everyPeriod, d.everyRandom, d.everyName);
}

// One blood-drop list into its table; false when the file cannot be opened.
bool ReadNameList(const char* path, char (*names)[CFX::kBloodNameBytes], int* count) {
    *count = 0;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    char line[kBloodLineChars + 1];
    while (*count < CFX::kBloodNames && ReadTextLine(f, line, kBloodLineChars)) {
        TrimTrailingBlanks(line);
        // A line of blanks only names nothing either.
        if (!line[0] || !*GetWord(line, 0) || IsFirstWord(line, "//")) continue;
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
    while (ReadTextLine(f, line, kLineChars)) ApplyLine(*entry, line);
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
