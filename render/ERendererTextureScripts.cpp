// Texture descriptions: the scan of the data tree for .tga and .dds files, the
// texture script that gives each file its settings, the .tga/.dds pairing, and
// the substitute lists of skinned-model textures.
#include "render/ERenderer.h"
#include "render/RendererInternal.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Files.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTextureScript = "scripts\\textures.txt";
constexpr const char* kSubstituteScript = "scripts\\texture_substitutes.txt";
// Folders with longer paths are skipped with all that lies below them. Each level adds at least
// two characters, a backslash and a name, so from "." the scan goes at most 383 levels down (1 + 2
// * 383 = 767).
constexpr size_t kMaxScanFolder = 768;

// Copies a name into a field, cutting it to the field with a log line.
void CopyField(char* dest, size_t capacity, const char* src) {
    // A count below the source's length means the name was cut. The log line quotes at most 300
    // characters of it, so a long name still fits the buffer with the text around it.
    if (CopyText(dest, capacity, src) < std::strlen(src)) {
        char line[400];
        std::snprintf(line, sizeof line, "Name cut to %zu characters: %.300s", capacity - 1, src);
        WriteLog(line);
    }
}

bool HasTextureExtension(std::string_view path) {
    // Five characters are the four of the extension and at least one before it. The comparison
    // ignores case, so "WALL.TGA" counts as well.
    if (path.size() < 5) return false;
    std::string ext(path.substr(path.size() - 4));
    return CompareNoCase(ext.c_str(), ".tga") == 0 || CompareNoCase(ext.c_str(), ".dds") == 0;
}

// The text without its last four characters (an extension), or null when it
// is shorter than that.
bool StemOf(const char* name, std::string& stem) {
    size_t len = name ? std::strlen(name) : 0;
    // Whatever the last four characters are, they go: "wall.tga" gives "wall", while "brick" gives
    // "b". A name of exactly four characters succeeds with an empty stem.
    if (len < 4) return false;
    stem.assign(name, len - 4);
    return true;
}

// One keyword of the texture script and what it does to the current
// description. Its numbers go through the line's record: a line whose number
// is not one, or none the field can mean, changes nothing.
struct ScriptKeyword {
    const char* word;
    // A plain function pointer, so the lambdas in the table must capture nothing. The keyword is
    // handed back to the function as the word the record gets with each number it reads.
    void (*act)(strtexturepaths& d, const char* arg, TextRecord& record, const char* word);
};

using plat::meaning::kDaySeconds;
using plat::meaning::kLongest;
using plat::meaning::kWorldReach;

// The field must be a char array inside the description: sizeof gives the limit for the copy, and
// on a pointer it would give the pointer's size. Animation frame names live in a separate
// allocation and so have their own function.
#define FIELD_NAME(field) \
    [](strtexturepaths& d, const char* a, TextRecord&, const char*) { CopyField(d.field, sizeof d.field, a); }
// The value is stored only after the record has accepted it, so a refused number leaves the field
// as it was.
#define FIELD_REAL(field, lo, hi)                                        \
    [](strtexturepaths& d, const char* a, TextRecord& r, const char* w) { \
        const float value = r.Real(a, lo, hi, w);                         \
        if (!r.Refused()) d.field = value;                                \
    }
// A flag can only be switched on. The rest of the line is ignored, so "transparent 0" sets it too.
#define FIELD_FLAG(field) [](strtexturepaths& d, const char*, TextRecord&, const char*) { d.field = true; }
#define MATERIAL(value) [](strtexturepaths& d, const char*, TextRecord&, const char*) { d.m_iMaterial = value; }

// Tested in this order; every keyword that matches acts, so "water" both makes
// a water surface and sets the water material.
const ScriptKeyword kScriptKeywords[] = {
    {"animation_frame",
     [](strtexturepaths& d, const char* a, TextRecord&, const char*) {
         // Frames beyond the limit are dropped without a message.
         if (d.m_nAnimationFrames >= strtexturepaths::kMaxAnimationFrames) return;
         // The array is made at the first frame, so a description without animation holds a null
         // pointer here. Its entries start zeroed, which makes the unused names empty.
         if (!d.m_pAnimationFrames)
             d.m_pAnimationFrames = std::make_unique<strtexturepaths::FrameName[]>(strtexturepaths::kMaxAnimationFrames);
         CopyField(d.m_pAnimationFrames[d.m_nAnimationFrames], strtexturepaths::kFrameNameSize, a);
         ++d.m_nAnimationFrames;
     }},
    {"animation_speed", FIELD_REAL(m_fAnimationSpeed, 0, kDaySeconds)},   // seconds a frame
    {"priority", FIELD_FLAG(m_bPriority)},
    {"normal", FIELD_NAME(m_szNormalMap)},
    {"normal2", FIELD_NAME(m_szNormalMap2)},
    {"normal3", FIELD_NAME(m_szNormalMap3)},
    {"normal_mask", FIELD_NAME(m_szNormalMask)},
    {"detail_density", FIELD_REAL(m_fDetailDensity, -kWorldReach, kWorldReach)},
    {"normal_density", FIELD_REAL(m_fNormalDensity, -kWorldReach, kWorldReach)},
    {"fully_bright_in_normal_mask", FIELD_FLAG(m_bFullyBrightInNormalMask)},
    {"water", FIELD_FLAG(m_bWater)},
    {"water_height", FIELD_REAL(m_fWaterHeight, -kWorldReach, kWorldReach)},
    {"water_transparent", FIELD_REAL(m_fWaterTransparency, 0, kWorldReach)},
    {"water_color",
     [](strtexturepaths& d, const char* a, TextRecord& r, const char* w) {
         float colour[3];
         // All three parts are read before one is stored, so a bad number cannot leave a
         // half-changed colour. "water_color 255 51 0" becomes 1.0, 0.2, 0.0.
         for (int i = 0; i < 3; ++i) colour[i] = float(r.Int(GetWord(a, i), 0, 255, w)) / 255.0f;
         if (r.Refused()) return;
         for (int i = 0; i < 3; ++i) d.m_fWaterColor[i] = colour[i];
     }},
    {"add_water", FIELD_NAME(m_szAddWaterMap)},
    {"add_water_height", FIELD_REAL(m_fAddWaterParam, -kWorldReach, kWorldReach)},
    {"add_water_density", FIELD_REAL(m_fAddWaterDensity, -kWorldReach, kWorldReach)},
    {"add_water_param", FIELD_REAL(m_fAddWaterParam, -kWorldReach, kWorldReach)},
    {"water_fog_far", FIELD_REAL(m_fWaterFogFar, 0, kLongest)},
    {"water_fog_near", FIELD_REAL(m_fWaterFogNear, 0, kLongest)},
    {"transparent", FIELD_FLAG(m_bTransparent)},
    {"translucent", FIELD_FLAG(m_bTranslucent)},
    {"additive", FIELD_FLAG(m_bAdditive)},
    {"stain", FIELD_FLAG(m_bStain)},
    {"2sided", FIELD_FLAG(m_b2Sided)},
    {"environmental", FIELD_NAME(m_szEnvironmentMap)},
    {"effect", FIELD_NAME(m_szEffect)},
    {"specular",
     [](strtexturepaths& d, const char* a, TextRecord& r, const char* w) {
         // The power, then the cone when the line has one.
         float power = d.m_fSpecularPower, cone = d.m_fSpecularCone;
         // "specular" alone keeps the current power and cone and only sets the flag, "specular 20"
         // changes the power, and "specular 20 5" changes both. If either number is refused, the
         // flag is not set either.
         if (*a) power = r.Real(GetWord(a, 0), 0, kWorldReach, w);
         if (*a && *GetWord(a, 1)) cone = r.Real(GetWord(a, 1), 0, kWorldReach, w);
         if (r.Refused()) return;
         d.m_bSpecular = true;
         d.m_fSpecularPower = power;
         d.m_fSpecularCone = cone;
     }},
    {"no_fog", FIELD_FLAG(m_bNoFog)},
    {"no_light", FIELD_FLAG(m_bNoLight)},
    {"do_not_render", FIELD_FLAG(m_bDoNotRender)},
    {"cement", MATERIAL(MATERIAL_CEMENT)},
    {"wood", MATERIAL(MATERIAL_WOOD)},
    {"sand", MATERIAL(MATERIAL_SAND)},
    {"metal", MATERIAL(MATERIAL_METAL)},
    {"snow", MATERIAL(MATERIAL_SNOW)},
    {"water", MATERIAL(MATERIAL_WATER)},
    {"coal", MATERIAL(MATERIAL_COAL)},
    {"glass", MATERIAL(MATERIAL_WATER)},
    {"plastic", MATERIAL(MATERIAL_WATER)},
    {"detail", FIELD_NAME(m_szDetailMap)},
    {"grow",
     [](strtexturepaths& d, const char* a, TextRecord&, const char*) {
         // In the no-light mode the line is passed over and the grass map name stays as it was.
         if (!GameSettings.m_bNoLightMode) CopyField(d.m_szGrassMap, sizeof d.m_szGrassMap, a);
     }},
};

#undef FIELD_NAME
#undef FIELD_REAL
#undef FIELD_FLAG
#undef MATERIAL

} // namespace

// ---- The scan --------------------------------------------------------------------

void ERenderer::LoadTextureDescriptions() {
    // The scan has to come first: the script only adds settings to descriptions already in the
    // list and creates none itself.
    ScanTextureFolder(".");
    ReadTextureScript();
}

void ERenderer::ScanTextureFolder(const char* folder) {
    if (!folder || !*folder || std::strlen(folder) > kMaxScanFolder) return;
    // Entries come in name order, which puts a .dds file after its .tga twin
    // in the description list (the pairing relies on that).
    for (const plat::DirEntry& e : plat::ScanFolder(std::string(folder) + "\\*.*")) {
        // This leaves out "." and "..", which would send the recursion round the same folders,
        // along with every other name that begins with a dot.
        if (e.name.empty() || e.name[0] == '.') continue;
        std::string path = std::string(folder) + "\\" + e.name;
        if (e.folder) ScanTextureFolder(path.c_str());
        else AddTextureDescription(path.c_str());
    }
}

void ERenderer::AddTextureDescription(const char* path) {
    if (!path || !HasTextureExtension(path)) return;
    if (!NameOK(path)) {
        // No description; the program ends after the current frame.
        WriteLog(path);
        Engine.RequestQuit();
        return;
    }
    const char* slash = std::strrchr(path, '\\');
    if (!slash) return;

    auto* d = new strtexturepaths();
    CopyField(d->m_szFileName, sizeof d->m_szFileName, slash + 1);
    CopyField(d->m_szPath, sizeof d->m_szPath, path);
    std::string stem;
    StemOf(d->m_szFileName, stem);
    CopyField(d->m_szStem, sizeof d->m_szStem, stem.c_str());
    // Taken from the path as given, since the copies in the fields may have been cut.
    std::string ext(path + std::strlen(path) - 4);
    d->m_bTga = CompareNoCase(ext.c_str(), ".tga") == 0;
    // New entries go to the head, which turns the scan order round: wall.dds is added first and
    // wall.tga after it, so the list reads wall.tga, wall.dds.
    d->next = m_pTexturePaths;
    if (m_pTexturePaths) m_pTexturePaths->prev = d;
    m_pTexturePaths = d;
}

// Finds a description by stem alone, ignoring case, extension and folder. Where several files
// share a stem, the one added last is met first and wins.
strtexturepaths* ERenderer::FindTextureDescription(const char* name) {
    std::string stem;
    if (!StemOf(name, stem)) return nullptr;
    for (strtexturepaths* d = m_pTexturePaths; d; d = d->next) {
        if (CompareNoCase(d->m_szStem, stem.c_str()) != 0) continue;
        // Until the pairing has run this gives the .tga itself, so the script's settings land
        // there. Afterwards a paired .tga is answered with its .dds.
        return d->m_bTga && d->m_pPairedDds ? d->m_pPairedDds : d;
    }
    return nullptr;
}

// ---- The texture script ------------------------------------------------------------

void ERenderer::ReadTextureScript() {
    FILE* f = plat::OpenFile(kTextureScript, "rb");
    if (!f) return;
    char line[257];
    strtexturepaths* current = nullptr;
    // A read that reaches the end of the file ends the loop before its line is
    // handled: a last line without a line break is not used.
    for (int lineNumber = 1; ReadTextLine(f, line, 256) && !std::feof(f); ++lineNumber) {
        char arg[kWordBufferSize];
        CopyText(arg, sizeof arg, RestAfterFirstWord(line));
        if (IsFirstWord(line, "texture")) {
            // An unknown name makes this null, so the lines below it are dropped and do not change
            // the texture named before.
            current = FindTextureDescription(arg);
            if (current) {
                // A second entry is reported but still applied on top of the first: names and
                // numbers are replaced, flags stay set and animation frames are appended.
                if (current->m_bDescribed) Console.PrintConcat2(current->m_szFileName, " - Kolejny wpis!");
                current->m_bDescribed = true;
            }
        }
        if (!current) continue;
        // One record for each line, so a refused number does not affect the lines that follow.
        TextRecord record("ERenderer::ReadTextureScript", kTextureScript, lineNumber);
        for (const ScriptKeyword& k : kScriptKeywords)
            if (IsFirstWord(line, k.word)) k.act(*current, arg, record, k.word);
    }
    std::fclose(f);
}

// Links each .tga to the first unclaimed .dds of the same stem further down the list and copies
// settings to it. The values are those of the moment, so the script must have been read before.
// Only the fields listed here are carried over; a new setting that the .dds needs has to be added.
void ERenderer::PairTextureDescriptions() {
    for (strtexturepaths* t = m_pTexturePaths; t; t = t->next) {
        if (!t->next || !t->m_bTga) continue;
        for (strtexturepaths* d = t->next; d; d = d->next) {
            if (d->m_bTga || CompareNoCase(d->m_szStem, t->m_szStem) != 0) continue;
            t->m_pPairedDds = d;
            d->m_b2Sided = t->m_b2Sided;
            d->m_bAdditive = t->m_bAdditive;
            d->m_bStain = t->m_bStain;
            d->m_bDoNotRender = t->m_bDoNotRender;
            d->m_bNoFog = t->m_bNoFog;
            d->m_bNoLight = t->m_bNoLight;
            d->m_bSpecular = t->m_bSpecular;
            // This also marks the .dds as taken: the test at the top of the inner loop passes over
            // it when a later entry looks for a twin.
            d->m_bTga = t->m_bTga;
            d->m_bTranslucent = t->m_bTranslucent;
            d->m_bTransparent = t->m_bTransparent;
            std::memcpy(d->m_szGrassMap, t->m_szGrassMap, sizeof d->m_szGrassMap);
            break;
        }
    }
}

void ERenderer::FreeTextureDescriptions() {
    while (strtexturepaths* d = m_pTexturePaths) {
        // The head moves on before the delete, because the link is inside the object being freed;
        // at the end the head is null. A paired .dds is an entry of this same list, so it is freed
        // in its own turn and not through the pairing pointer.
        m_pTexturePaths = d->next;
        delete d;
    }
}

// ---- Substitutes ---------------------------------------------------------------------

void ERenderer::ReadTextureSubstitutes() {
    FILE* f = plat::OpenFile(kSubstituteScript, "rb");
    if (!f) return;
    char line[256];
    while (ReadTextLine(f, line, 255)) {
        char arg[kWordBufferSize];
        CopyText(arg, sizeof arg, RestAfterFirstWord(line));
        if (IsFirstWord(line, "texture")) {
            auto* s = new strtexturesubstitutes();
            std::string stem = arg;
            // Names of four characters or fewer are kept whole: "wall.tga" is stored as "wall",
            // but "abc" stays "abc".
            if (stem.size() > 4) stem.resize(stem.size() - 4);
            CopyField(s->m_szStem, sizeof s->m_szStem, stem.c_str());
            // The newest record is the head, and the "substitute" lines below rely on that to find
            // the texture they belong to. If a texture is named twice, the later record is the one
            // a search meets first.
            s->next = m_pTextureSubstitutes;
            if (m_pTextureSubstitutes) m_pTextureSubstitutes->prev = s;
            m_pTextureSubstitutes = s;
        }
        if (IsFirstWord(line, "substitute")) {
            strtexturesubstitutes* s = m_pTextureSubstitutes;
            // A substitute before the first "texture" line, or one past the limit, is ignored.
            if (!s || s->m_nSubstitutes >= strtexturesubstitutes::kMaxSubstitutes) continue;
            // The substitute's name is stored with its extension, unlike the stem it is listed
            // under.
            CopyField(s->m_szSubstitutes[s->m_nSubstitutes], strtexturesubstitutes::kNameSize, arg);
            ++s->m_nSubstitutes;
        }
    }
    std::fclose(f);
}

// The result stays owned by the list and is valid until FreeTextureSubstitutes. Null means the
// name is shorter than four characters or has no record.
strtexturesubstitutes* ERenderer::FindTextureSubstitutes(const char* name) {
    std::string stem;
    if (!StemOf(name, stem)) return nullptr;
    for (strtexturesubstitutes* s = m_pTextureSubstitutes; s; s = s->next)
        if (CompareNoCase(s->m_szStem, stem.c_str()) == 0) return s;
    return nullptr;
}

void ERenderer::FreeTextureSubstitutes() {
    while (strtexturesubstitutes* s = m_pTextureSubstitutes) {
        m_pTextureSubstitutes = s->next;
        delete s;
    }
}
