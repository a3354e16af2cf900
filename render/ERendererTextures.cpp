// The texture registry: ids, records, loading through the descriptions, mesh and
// skinned-model users, animation switches.
#include "render/ERenderer.h"
#include "render/RendererInternal.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/LoadTimes.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/gfx/TextureFiles.h"
#include "skin/ESkinMesh.h"

#include <cstdio>
#include <cstring>
#include <string>

// Keeps texture records in a linked list and an id table, so that the rest of the program can
// refer to a texture by a small number. A request strips the folder from the name and returns the
// registered record, or makes a new one, copies the settings of its description into it and loads
// the file. Mesh and skinned-model requests also add a user node to the record and, when it had no
// users before, attach its normal, detail, grass, environment and water maps. Descriptions are
// read when a record is made, so Init has to run before the first request. Deleting a record takes
// it out of the list, the table and the map pointers of other records.
ERenderer Renderer;

namespace {

constexpr const char* kEditorTexture = "doopa_do_edytora.tga";
// Each skipped level halves the size, so two of them turn a 1024-wide texture into a 256-wide one.
constexpr uint32_t kLowResolutionSkippedLevels = 2;

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    // The size test must come first: for a shorter text the subtraction would wrap to a huge
    // offset and substr would throw.
    return text.size() >= end.size() && plat::EqualNoCaseAscii(text.substr(text.size() - end.size()), end);
}

// The registry's name rule: the first characters equal exactly, the whole
// names equal ignoring the case of A-Z.
bool SameTextureName(const char* a, const char* b) { return a[0] == b[0] && CompareNoCase(a, b) == 0; }

} // namespace

ERenderer::ERenderer() = default;

ERenderer::~ERenderer() { Destroy(); }

void ERenderer::Create() {
    FreeTextureSubstitutes();
    ReadTextureSubstitutes();
}

void ERenderer::Destroy() {
    // Texture records are not touched here; Shutdown deletes them.
    FreeTextureDescriptions();
    FreeTextureSubstitutes();
}

void ERenderer::Init() {
    NoteCall("ERenderer::Init");
    FreeTextureDescriptions();
    LoadTextureDescriptions();
    PairTextureDescriptions();
}

void ERenderer::Shutdown() {
    NoteCall("ERenderer::Shutdown");
    DeleteAllTextures();
}

// ---- Lookup ----------------------------------------------------------------------

const char* ERenderer::StripPath(const char* name) {
    // The result points into the caller's string and lives only as long as it does. "a\b/c.tga"
    // gives "c.tga", and "a/" gives an empty name, which CreateTexture refuses.
    if (!name) return nullptr;
    const char* leaf = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') leaf = p + 1;
    return leaf;
}

// Expects a name without a folder, since nothing is stripped here. The first letter must match in
// case: "Wall.tga" and "wall.tga" are two textures, while "wall.tga" and "wALL.TGA" are one.
strtexture* ERenderer::FindTexture(const char* name) {
    if (!name) return nullptr;
    for (strtexture* t = m_pTextures; t; t = t->next)
        if (SameTextureName(t->m_szName, name)) return t;
    return nullptr;
}

strtexture* ERenderer::GetTextureByID(unsigned id) {
    // A negative number passed as an id becomes a huge unsigned value and is refused here too.
    if (id >= unsigned(MAX_TEXTURES)) return nullptr;
    return m_TextureTable[id];
}

// Despite its name this can load a texture: a name that is not registered goes on to
// CreateTexture. The three flags are ignored, and 0 is returned when no record could be made.
int ERenderer::GetTextureID(const char* name, bool, bool, bool) {
    if (!name || !*name) return 0;   // no name means no texture
    // The list ends at its first null entry. Names are compared here with their folder, so a
    // request with a path misses and is matched by CreateTexture after stripping.
    for (int i = 0; i < MAX_TEXTURES && m_UnusedTextures[i]; ++i)
        if (SameTextureName(m_UnusedTextures[i]->m_szName, name)) return m_UnusedTextures[i]->m_iID;
    strtexture* t = CreateTexture(name, false);
    return t ? t->m_iID : 0;
}

void ERenderer::SetTexture(unsigned stage, unsigned id) {
    strtexture* t = GetTextureByID(id);
    // An unknown id leaves the stage as it was. A known record without a loaded 2D texture passes
    // null to the device.
    if (!t || !g_pD3DInterface) return;
    g_pD3DInterface->SetTexture(stage, t->m_pTexture.Get());
}

// ---- Creation ----------------------------------------------------------------------

strtexture* ERenderer::CreateTexture(const char* requested, bool cube) {
    // An empty name means "no texture"; it must not end the game.
    if (!requested || !*requested) return nullptr;
    const char* name = StripPath(requested);
    if (!*name) return nullptr;
    // The comparison is >= because m_szName also has to hold the closing zero.
    if (std::strlen(name) >= size_t(strtexture::kNameSize)) {
        WriteLog("Texture name too long, refused:");
        WriteLog(name);
        return nullptr;
    }
    // A registered name is returned as it stands; the cube flag and the description are not looked
    // at again.
    if (strtexture* found = FindTexture(name)) return found;

    // Whether the caller asked for a Targa name decides the loader below; it
    // is tested on the caller's text without changing it.
    bool tgaRequested = plat::ContainsNoCaseAscii(requested, ".tga");

    // Id 0 is reserved for "no texture", so the search starts at 1 and at most MAX_TEXTURES - 1
    // records exist. The lowest free slot is taken, so the id of a deleted texture is given out
    // again.
    int id = 1;
    while (id < MAX_TEXTURES && m_TextureTable[id]) ++id;
    if (id >= MAX_TEXTURES) {
        Console.Print("MAX_TEXTURES hit!");
        return nullptr;
    }
    if (GameSettings.raporttextures) {
        char line[600];
        std::snprintf(line, sizeof line, "texture %s", name);
        WriteLog(line, "!textures.txt");
    }

    // The record is linked and named before its file is loaded. A failed load therefore leaves it
    // registered, and later requests for the name get this record from FindTexture instead of
    // trying the file again.
    auto* t = new strtexture();
    t->m_iID = id;
    t->next = m_pTextures;
    if (m_pTextures) m_pTextures->prev = t;
    m_pTextures = t;
    m_TextureTable[id] = t;
    CopyText(t->m_szName, sizeof t->m_szName, name);

    // Without a description the bare name is itself the file to open, and the record keeps its
    // default settings.
    const char* file = name;
    const strtexturepaths* desc = FindTextureDescription(name);
    if (desc) {
        file = desc->m_szPath;
        t->m_bFullyBrightInNormalMask = desc->m_bFullyBrightInNormalMask;
        t->m_bTransparent = desc->m_bTransparent;
        t->m_bTranslucent = desc->m_bTranslucent;
        t->m_bAdditive = desc->m_bAdditive;
        t->m_bStain = desc->m_bStain;
        t->m_b2Sided = desc->m_b2Sided;
        t->m_bDoNotRender = desc->m_bDoNotRender;
        t->m_bSpecular = desc->m_bSpecular;
        t->m_iMaterial = desc->m_iMaterial;
        t->m_bNoFog = desc->m_bNoFog;
        t->m_bNoLight = desc->m_bNoLight;
        t->m_fDetailDensity = desc->m_fDetailDensity;
        t->m_bWater = desc->m_bWater;
        t->m_fWaterHeight = desc->m_fWaterHeight;
        std::memcpy(t->m_fWaterColor, desc->m_fWaterColor, sizeof t->m_fWaterColor);
        t->m_fWaterFogFar = desc->m_fWaterFogFar;
        t->m_fWaterFogNear = desc->m_fWaterFogNear;
        t->m_fAddWaterParam = desc->m_fAddWaterParam;
        t->m_fWaterTransparency = desc->m_fWaterTransparency;
        t->m_fSpecularPower = desc->m_fSpecularPower;
        t->m_fSpecularCone = desc->m_fSpecularCone;
        t->m_fNormalDensity = desc->m_fNormalDensity;
        t->m_fAddWaterDensity = desc->m_fAddWaterDensity;
        // Any frame count above 0 makes the texture animated, and a described texture starts in
        // the playing state.
        t->m_bAnimated = desc->m_nAnimationFrames > 0;
        t->m_nFrames = desc->m_nAnimationFrames;
        t->m_fAnimationSpeed = desc->m_fAnimationSpeed;
        t->m_bPlaying = true;
    }

    // Both tests are made before either is reported, so a file that is missing and also has a
    // wrong extension gets both messages.
    bool missing = !FileExists(file);
    bool badFormat = !EndsWithNoCase(file, ".tga") && !EndsWithNoCase(file, ".dds");
    if (missing) {
        Console.PrintConcat3("Texture ", file, " does not exist!");
        WriteLog(file);
        WriteLog("Texture does not exist!");
    }
    if (badFormat) {
        WriteLog(file);
        WriteLog("Bad Format!");
    }
    if (missing || badFormat) {
        // Nothing is loaded; the record stays registered without a texture
        // and the program ends after this frame.
        Engine.RequestQuit();
    } else {
        LoadTextureFile(t, desc, file, cube, tgaRequested);
    }
    return t;
}

void ERenderer::LoadTextureFile(strtexture* t, const strtexturepaths* desc, const char* file, bool cube,
                                bool tgaRequested) {
    using namespace plat::gfx;
    loadtimes::Step step(loadtimes::Part::kTextures);
    // A description marked as priority keeps its full size even with low textures on. Otherwise a
    // 2D request for "wall.dds" skips two levels and one for "wall.tga" skips none; for cube maps
    // it is the other way round.
    bool lowResolution = GameSettings.m_bLowTextures && !(desc && desc->m_bPriority);
    TextureFileOptions options;
    // Only these two loads took the level skip; a .tga request keeps its full
    // chain even when a paired .dds is what gets loaded.
    if (lowResolution && (cube ? tgaRequested : !tgaRequested)) options.skipTopLevels = kLowResolutionSkippedLevels;
    if (Device* device = g_pD3DInterface) {
        // Only one of the two members is filled, depending on the cube flag. SetTexture binds
        // m_pTexture alone, so a cube map has to be bound from m_pCubeTexture.
        Result r = cube ? CreateCubeTextureFromFile(*device, file, options, t->m_pCubeTexture)
                        : CreateTextureFromFile(*device, file, options, t->m_pTexture);
        if (!Succeeded(r) && GameSettings.Debug > 0) Console.PrintConcat3("Texture ", file, " failed to load");
    }
    if (GameSettings.extractusedtextures) ExtractUsedTexture(file, t->m_szName);

    if (t->m_bAnimated && desc && desc->m_pAnimationFrames) {
        // Frame names are relative to the folder of the main file: "tex\water\a.dds" gives
        // "tex\water\". A file without a separator gives an empty folder.
        std::string folder(file);
        size_t cut = folder.find_last_of("\\/");
        folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
        // The kMaxFrames bound keeps k inside m_pFrames when the description lists more frames
        // than the record can hold.
        for (unsigned k = 0; k < t->m_nFrames && k < strtexture::kMaxFrames; ++k) {
            std::string frame = folder + desc->m_pAnimationFrames[k];
            Console.PrintConcat2("Doczytuje animacje ", frame.c_str());
            // A refused frame leaves its slot unfilled while the following frames keep their own
            // indices.
            if (!plat::IsSafeDataName(frame)) {
                Console.PrintConcat2("Animation frame outside the data tree refused: ", frame.c_str());
                continue;
            }
            // Frames use the default options, so the low-texture level skip does not apply to
            // them.
            if (Device* device = g_pD3DInterface) CreateTextureFromFile(*device, frame, {}, t->m_pFrames[k]);
        }
    }
}

void ERenderer::ExtractUsedTexture(const char* loadedFile, const char* strippedName) {
    if (!loadedFile || !strippedName) return;
    // The whole path is tested, so a folder with "misc" in its name excludes everything below it.
    if (plat::ContainsNoCaseAscii(loadedFile, "misc")) return;
    std::string_view name(strippedName), loaded(loadedFile);
    // The copy must land inside "!textures\": a plain file name of at least
    // an extension's length.
    if (name.size() < 4 || loaded.size() < 4 || name.find_first_of("\\/:") != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        WriteLog("ExtractUsedTexture: name refused:");
        WriteLog(strippedName);
        return;
    }
    // The copy takes its name from the request and its extension from the file really loaded:
    // "wall.tga" served by "x\wall.dds" becomes "!textures\wall.dds". Cutting four characters fits
    // because the caller lets through only .tga and .dds files.
    std::string target = "!textures\\";
    target.append(name.substr(0, name.size() - 4));
    target.append(loaded.substr(loaded.size() - 4));
    plat::MakeFolder("!textures");
    plat::CopyFile(loadedFile, target);
}

// Runs for a texture that had no users yet. The maps are made through plain CreateTexture, so they
// get no user nodes and no extra maps of their own.
void ERenderer::CreateExtraMaps(strtexture* t, const char* name, bool trace) {
    if (trace) TraceTechs("additional textures");
    strtexturepaths* desc = FindTextureDescription(name);
    if (!desc) {
        Console.PrintConcat2(t->m_szName, " Nie p");
        Console.PrintConcat2("sname: ", name);
        return;
    }
    // Map records are shared by name like any other, so the do-not-render mark applies to every
    // texture that uses the same map.
    auto extra = [this](const char* mapName, bool cube) {
        strtexture* map = CreateTexture(mapName, cube);
        if (map) map->m_bDoNotRender = true;
        return map;
    };
    if (trace) TraceTechs("Before normal");
    if (desc->m_szNormalMap[0]) {
        t->m_pNormalMap = extra(desc->m_szNormalMap, false);
    } else {
        // With no normal map named, one is looked for by convention: "wall.tga" is cut to "wall"
        // and becomes "wall_normal.tga". A length of at least 5 leaves one character before the
        // extension. The description is checked first because CreateTexture on a name without a
        // file would ask the engine to quit.
        size_t len = std::strlen(name);
        if (len >= 5 && !t->m_pNormalMap) {
            std::string candidate(name, len - 4);
            candidate += "_normal";
            candidate.append(name + len - 4);
            if (FindTextureDescription(candidate.c_str())) t->m_pNormalMap = extra(candidate.c_str(), false);
        }
    }
    if (trace) TraceTechs("Before detail");
    if (desc->m_szDetailMap[0] && !t->m_pDetailMap) t->m_pDetailMap = extra(desc->m_szDetailMap, false);
    if (trace) TraceTechs("Before grass");
    if (desc->m_szGrassMap[0] && !t->m_pGrassMap) t->m_pGrassMap = extra(desc->m_szGrassMap, false);
    if (trace) {
        char line[400];
        std::snprintf(line, sizeof line, "before environmental %s", desc->m_szEnvironmentMap);
        TraceTechs(line);
    }
    // This is the one map loaded as a cube texture. Like the detail, grass and water maps, it is
    // left alone if already set.
    if (desc->m_szEnvironmentMap[0] && !t->m_pEnvironmentMap)
        t->m_pEnvironmentMap = extra(desc->m_szEnvironmentMap, true);
    if (trace) TraceTechs("before add water");
    if (desc->m_szAddWaterMap[0] && !t->m_pAddWaterMap) t->m_pAddWaterMap = extra(desc->m_szAddWaterMap, false);
}

int ERenderer::CreateTextureForMesh(const char* requested, EMesh* mesh, unsigned subset) {
    TraceTechs("CreateTexture for mesh");
    if (!requested || !*requested) return 0;
    // In the one-texture mode all meshes share the editor texture, and the extra maps are looked
    // up under that name as well.
    const char* name = GameSettings.LoadOneLevelTextureOnly ? kEditorTexture : StripPath(requested);
    TraceTechs("Before Create texture body");
    strtexture* t = CreateTexture(name, false);
    if (!t) return 0;
    // This must be read before the node is added below, or the record would always seem to have
    // users and the extra maps would never be made.
    bool hadUsers = t->m_pMeshUsers || t->m_pSkinMeshUsers;

    TraceTechs("Adding mesh tree");
    // A null mesh still gets its texture id but leaves no user behind. Repeated calls for the same
    // mesh and subset each add a node; UnlinkMesh removes them all.
    if (mesh) {
        auto* node = new strlistameshy();
        node->m_hObject = mesh->m_hObject;
        node->m_pMesh = mesh;
        node->m_iSubset = subset;
        node->next = t->m_pMeshUsers;
        if (t->m_pMeshUsers) t->m_pMeshUsers->prev = node;
        t->m_pMeshUsers = node;
        if (!mesh->m_hObject) Console.PrintConcat2("No mesh m_hObject! ", mesh->m_szName);
    }
    if (!hadUsers) CreateExtraMaps(t, name, true);
    TraceTechs("Exiting Create texture");
    return t->m_iID;
}

int ERenderer::CreateTextureForSkinMesh(const char* requested, ESkinMesh* mesh, unsigned material, bool rigid) {
    if (!requested || !*requested) return 0;
    const char* name = StripPath(requested);
    strtexture* t = CreateTexture(name, false);
    if (!t) {
        Console.Print("CreateTexture failed");
        return 0;
    }
    // A mesh and material pair is listed once. A repeated call returns here, so the rigid flag of
    // the first call stays.
    for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next)
        if (n->m_pSkinMesh == mesh && n->m_iMaterial == material) return t->m_iID;
    bool hadUsers = t->m_pMeshUsers || t->m_pSkinMeshUsers;
    if (mesh) {
        auto* node = new strlistaskinmeshy();
        node->m_hObject = mesh->m_hObject;
        node->m_pSkinMesh = mesh;
        node->m_iMaterial = material;
        node->m_bRigid = rigid;
        node->next = t->m_pSkinMeshUsers;
        if (t->m_pSkinMeshUsers) t->m_pSkinMeshUsers->prev = node;
        t->m_pSkinMeshUsers = node;
        if (!mesh->m_hObject) Console.Print("No skinmesh m_hObject!");
    }
    if (!hadUsers) CreateExtraMaps(t, name, false);
    return t->m_iID;
}

// ---- Users and deletion ---------------------------------------------------------------

namespace {

// Removes and deletes each node that match accepts. The head is taken by reference, so the
// texture's own list pointer moves on when its first node goes.
template <class Node, class Match>
void UnlinkNodes(Node*& head, Match match) {
    for (Node* n = head; n;) {
        // Read before the node may be deleted, since n->next is gone afterwards.
        Node* next = n->next;
        if (match(n)) {
            if (n->prev) n->prev->next = n->next;
            else head = n->next;
            if (n->next) n->next->prev = n->prev;
            delete n;
        }
        n = next;
    }
}

} // namespace

void ERenderer::UnlinkMesh(EMesh* mesh) {
    // A mesh may use many textures and nothing here records which, so all lists are walked. Nodes
    // hold a bare pointer, which would dangle if they outlived the mesh.
    if (!mesh) return;
    for (strtexture* t = m_pTextures; t; t = t->next)
        UnlinkNodes(t->m_pMeshUsers, [mesh](strlistameshy* n) { return n->m_pMesh == mesh; });
}

void ERenderer::UnlinkSkinMesh(ESkinMesh* mesh) {
    if (!mesh) return;
    for (strtexture* t = m_pTextures; t; t = t->next)
        UnlinkNodes(t->m_pSkinMeshUsers, [mesh](strlistaskinmeshy* n) { return n->m_pSkinMesh == mesh; });
}

void ERenderer::DeleteTexture(strtexture* t) {
    if (!t) return;
    TraceTechs("DeleteTexture");
    TraceTechs(t->m_szName);
    // A record without a predecessor moves the list head only if it really is the head.
    if (t->prev) t->prev->next = t->next;
    else if (m_pTextures == t) m_pTextures = t->next;
    if (t->next) t->next->prev = t->prev;
    UnlinkNodes(t->m_pMeshUsers, [](strlistameshy*) { return true; });
    UnlinkNodes(t->m_pSkinMeshUsers, [](strlistaskinmeshy*) { return true; });
    // Clearing the slot frees the id for the next CreateTexture; the comparison keeps another
    // record's slot from being emptied.
    if (t->m_iID > 0 && t->m_iID < MAX_TEXTURES && m_TextureTable[t->m_iID] == t) m_TextureTable[t->m_iID] = nullptr;
    // Records of other textures may point at this one as a map.
    for (strtexture* o = m_pTextures; o; o = o->next) {
        for (strtexture** map : {&o->m_pNormalMap, &o->m_pDetailMap, &o->m_pGrassMap, &o->m_pEnvironmentMap,
                                 &o->m_pAddWaterMap})
            if (*map == t) *map = nullptr;
    }
    delete t;   // the texture references go with the record
    TraceTechs("exiting DeleteTexture");
}

void ERenderer::DeleteAllTextures() {
    NoteCall("ERenderer::DeleteAllTextures");
    while (m_pTextures) DeleteTexture(m_pTextures);
    // These lists hold bare record pointers and end at the first null, so clearing entry 0 empties
    // them and nobody walks into deleted records.
    m_FrameMeshTextures[0] = nullptr;
    m_FrameSkinTextures[0] = nullptr;
    m_FrameAllTextures[0] = nullptr;
    m_UnusedTextures[0] = nullptr;
}

// ---- Animation switches ---------------------------------------------------------------

void ERenderer::AnimationPlay(const char* name) {
    if (!name) return;
    // Only the flag changes, so a paused animation goes on from its kept time and frame.
    if (strtexture* t = FindTexture(name)) t->m_bPlaying = true;
    else Console.PrintConcat2("AnimationPlay: not found ", name);
}

void ERenderer::AnimationPause(const char* name) {
    if (!name) return;
    if (strtexture* t = FindTexture(name)) t->m_bPlaying = false;
    else Console.PrintConcat2("AnimationPause: not found ", name);
}

void ERenderer::AnimationStop(const char* name) {
    if (!name) return;
    if (strtexture* t = FindTexture(name)) {
        // Unlike a pause this also rewinds, so the next AnimationPlay starts from frame 0.
        t->m_bPlaying = false;
        t->m_fAnimationTime = 0.0f;
        t->m_iCurrentFrame = 0;
    } else {
        Console.PrintConcat2("AnimationStop: not found ", name);
    }
}
