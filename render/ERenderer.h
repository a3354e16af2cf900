// ERenderer: the multi-pass world renderer (global `Renderer`). It owns the
// texture registry, which loads every texture of the program once and names it
// by a small id, and the texture descriptions that the data-tree scan and the
// texture script give each texture file. The frame and its passes are added to
// this class in their own files; this header keeps one section per part.
#pragma once
#include "engine/EEffectMgr.h"
#include "engine/ObjectSlot.h"
#include "platform/gfx/Resources.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>

class EMesh;
class ESkinMesh;

// Texture ids run from 1 to MAX_TEXTURES - 1; 0 means no texture.
constexpr int MAX_TEXTURES = 1024;

// ---- Texture descriptions (data-tree scan and texture script) -----------------

// The surface material a texture gives bullets, steps and effects.
enum TextureMaterial : int {
    MATERIAL_CEMENT = 0,
    MATERIAL_METAL = 1,
    MATERIAL_WOOD = 2,
    MATERIAL_SAND = 3,
    MATERIAL_SNOW = 4,
    MATERIAL_WATER = 5,   // also glass and plastic
    MATERIAL_COAL = 6,
};

// One .tga or .dds file of the data tree with the settings the texture script
// gives it (render/RendererInternal.h).
struct strtexturepaths;

// Random replacement textures for one skinned-model texture.
struct strtexturesubstitutes {
    static constexpr int kNameSize = 64;
    static constexpr unsigned kMaxSubstitutes = 31;

    char m_szStem[kNameSize] = "";
    char m_szSubstitutes[32][kNameSize] = {};
    unsigned m_nSubstitutes = 0;
    strtexturesubstitutes* prev = nullptr;
    strtexturesubstitutes* next = nullptr;
};

// ---- Texture registry ----------------------------------------------------------

// A static-mesh subset drawn with a texture.
struct strlistameshy {
    HOBJECT m_hObject = nullptr;
    EMesh* m_pMesh = nullptr;
    unsigned m_iSubset = 0;
    strlistameshy* next = nullptr;
    strlistameshy* prev = nullptr;
};

// A skinned-model material drawn with a texture.
struct strlistaskinmeshy {
    HOBJECT m_hObject = nullptr;
    ESkinMesh* m_pSkinMesh = nullptr;
    unsigned m_iMaterial = 0;
    bool m_bRigid = false;   // a rigid part (drawn unskinned), else bone-weighted
    strlistaskinmeshy* next = nullptr;
    strlistaskinmeshy* prev = nullptr;
};

// One loaded texture with the settings of its description and its users.
struct strtexture {
    static constexpr int kNameSize = 512;
    static constexpr unsigned kMaxFrames = 128;

    int m_iID = 0;
    char m_szName[kNameSize] = "";   // without directory, as the first caller spelled it
    bool m_bListedThisFrame = false;
    bool m_bAnimated = false;
    unsigned m_iCurrentFrame = 0;    // 0: the base texture; k: animation frame k
    unsigned m_nFrames = 0;
    float m_fAnimationSpeed = 1.0f;
    float m_fAnimationTime = 0.0f;
    bool m_bPlaying = false;
    plat::gfx::Ref<plat::gfx::Texture> m_pTexture;          // null for cube maps and failed loads
    plat::gfx::Ref<plat::gfx::CubeTexture> m_pCubeTexture;
    plat::gfx::Ref<plat::gfx::Texture> m_pFrames[kMaxFrames];   // frame k is slot k - 1
    strtexture* m_pNormalMap = nullptr;
    strtexture* m_pDetailMap = nullptr;
    strtexture* m_pGrassMap = nullptr;
    strtexture* m_pEnvironmentMap = nullptr;
    strtexture* m_pAddWaterMap = nullptr;
    float m_fAddWaterParam = 1.0f;
    float m_fNormalDensity = 1.0f;
    float m_fAddWaterDensity = 1.0f;
    bool m_bWater = false;
    float m_fWaterHeight = 16.0f;
    float m_fWaterColor[3] = {1.0f, 1.0f, 1.0f};
    float m_fWaterFogFar = 20000.0f;
    float m_fWaterFogNear = 0.0f;
    float m_fWaterTransparency = 1.0f;
    float m_fDetailDensity = 16.0f;
    strlistameshy* m_pMeshUsers = nullptr;
    strlistaskinmeshy* m_pSkinMeshUsers = nullptr;
    bool m_bFullyBrightInNormalMask = false;
    bool m_bTransparent = false;
    bool m_bTranslucent = false;
    bool m_bAdditive = false;
    bool m_bStain = false;
    bool m_b2Sided = false;
    bool m_bSpecular = false;
    float m_fSpecularPower = 1.05f;
    float m_fSpecularCone = 24.0f;
    bool m_bNoFog = false;
    bool m_bNoLight = false;
    bool m_bDoNotRender = false;
    int m_iMaterial = MATERIAL_CEMENT;
    strtexture* next = nullptr;
    strtexture* prev = nullptr;
};

class ERenderer {
public:
    ERenderer();
    virtual ~ERenderer();
    ERenderer(const ERenderer&) = delete;
    ERenderer& operator=(const ERenderer&) = delete;

    // ---- Lifecycle ---------------------------------------------------------
    // What the object's construction and destruction stand for in the
    // program's life: Create reads "scripts\texture_substitutes.txt", Destroy
    // frees the descriptions and the substitutes (not the textures). The data
    // root must be set first, so the program's start and end call them
    // (BeginProgram and EndProgram, app/WinMain.h), as do the tests.
    void Create();
    void Destroy();
    // Scans the data tree, reads "scripts\textures.txt" and pairs .tga and .dds.
    void Init();
    void Shutdown();   // deletes every texture
    // Starts the texture counter again (at every world switch).
    void RestartTextureCounter() { m_nTextures = 0; }

    // ---- Frame ---------------------------------------------------------------
    void OnEnterWorld();   // sky-light projector made; the three frame lists emptied
    void Update();         // frame time, strobes, sky projector, frame lists
    void PreRenderScene();
    // Every scene pass in its fixed order; with the menu on (the shell hands
    // down the menu's state) the frame is entered and draws nothing.
    void RenderScene(bool menuOn);
    // Lights a strobe at the position for kStroboTime, taking the slot with the
    // least time left (the lowest on ties).
    void AddStrobo(const Vec3* position);
    // The current level's "no_water_specular": water without the sky light.
    void SetNoWaterSpecular(bool on) { m_bNoWaterSpecular = on; }
    // Makes the static-mesh declaration current unless it already is.
    void UseMeshVertexDeclaration();

    // Polygon statistics of the frame, counted while PrintPolygonCount is on.
    struct PolygonStats {
        int32_t m_nVisibleMeshPolygons = 0;
        int32_t m_nRenderedMeshPolygons = 0;
        int32_t m_nVisibleShadowPolygons = 0;
        int32_t m_nSwitchedSubsets = 0;
        int32_t m_nSubsetsBelow100 = 0;
        int32_t m_nSubsets100To499 = 0;
        int32_t m_nSubsets500To999 = 0;
        int32_t m_nTechniqueSwitches = 0;
    };
    // The statistics of the last frame drawn while they were counted.
    const PolygonStats& Stats() const { return m_Stats; }

    // ---- Texture registry ------------------------------------------------------
    // The id of a texture by file name (any directory is dropped), loading it
    // on first request; 0 when it cannot be created. The flags do nothing.
    int GetTextureID(const char* name, bool flag1 = false, bool flag2 = false, bool flag3 = false);
    strtexture* GetTextureByID(unsigned id);
    // Binds the texture of the id to a sampler stage (nothing for a free id).
    void SetTexture(unsigned stage, unsigned id);
    // Register a mesh subset or skinned material as a user of the texture and
    // create the texture's extra maps for its first user.
    int CreateTextureForMesh(const char* name, EMesh* mesh, unsigned subset);
    int CreateTextureForSkinMesh(const char* name, ESkinMesh* mesh, unsigned material, bool rigid);
    void UnlinkMesh(EMesh* mesh);
    void UnlinkSkinMesh(ESkinMesh* mesh);
    void DeleteAllTextures();
    void AnimationPlay(const char* name);
    void AnimationPause(const char* name);
    void AnimationStop(const char* name);
    // The loaded textures, the newest first (a list through `next`).
    strtexture* Textures() const { return m_pTextures; }

    // ---- Texture descriptions ----------------------------------------------------
    strtexturesubstitutes* FindTextureSubstitutes(const char* name);

private:
    // The renderer's own files reach the rest through RendererInternal
    // (render/RendererInternal.h); the tests through RendererTestAccess.
    friend struct RendererInternal;
    friend struct RendererTestAccess;

    // ---- Lifecycle ---------------------------------------------------------
    int m_nTextures = 0;   // the texture counter, started again at every world switch

    // ---- Frame ---------------------------------------------------------------
    // The frame: per-frame texture lists, strobes, the technique cache and the
    // fixed order of the scene passes.
    static constexpr int kStrobes = 5;
    static constexpr float kStroboTime = 0.04f;       // seconds a strobe stays lit
    static constexpr float kStroboParkedY = -1e9f;    // where an expired strobe waits
    static constexpr float kShadowCasterRange = 4000.0f;

    void OnExitWorld();
    void UpdateStrobes();
    void BuildFrameTextureLists();
    void RenderProjectorShadowMaps();
    // The phases of RenderScene, in their fixed order (ERendererFrame.cpp).
    // BeginScenePasses says whether polygons are counted this frame;
    // RenderBasePasses whether the skinned meshes left transparent parts.
    bool BeginScenePasses(plat::gfx::Device& d);
    bool RenderBasePasses(plat::gfx::Device& d, bool counting);
    void RenderAmbientPasses(plat::gfx::Device& d, bool skinSkippedTransparent);
    void RenderLightPasses(plat::gfx::Device& d);
    void RenderTranslucentPasses(plat::gfx::Device& d, bool counting);
    void RenderWeaponPass(plat::gfx::Device& d);
    // Sets the technique on the effect unless it is the one set last; a null
    // technique always leaves the effect without one, so nothing draws.
    void SetTechnique(plat::effect::Effect* effect, EffectHandle technique);
    void RenderDebugLights();
    void RenderSkinMeshesDebugLights();

    // Base, transparent, depth and hands-light passes.
    bool RenderSceneBase();   // true when a subset or texture was left for the transparent pass
    void RenderSceneBaseTransparent();
    void RenderSceneDepth();
    void RenderSkinMeshesDepth();
    void RenderSceneHandsLight();
    void RenderSkinMeshesHandsLight();
    // Ambient and water passes.
    void RenderSceneAmbient();
    void RenderSceneAmbientTransparent();
    void RenderSceneAmbientTranslucent();
    void RenderSceneAmbientWater();
    // Strobe, fog, additive and stain passes.
    void RenderStrobo();
    void RenderSceneFog();
    void RenderSceneFogT();
    void RenderSkinMeshesFog();
    void RenderSceneAdditive();
    void RenderSkinMeshesAdditive();
    void RenderSceneStain();
    void RenderSkinMeshesStain();

    // The light step: each approved light in view with a lit object in view
    // adds its light, after its shadow volumes marked the stencil buffer.
    static constexpr float kSkinShadowCasterRange = 2000.0f;   // skinned volumes from lights
    static constexpr float kSkinSimpleLightRange = 640.0f;     // skinned models lit by "techSimple" from here
    static constexpr float kSkinDetailLightRange = 1280.0f;    // skinned highlights and reflections below this
    void RenderSceneLights();
    void RenderSceneShadowsForLight(HOBJECT light);
    void RenderSkinMeshesShadowsForLight(HOBJECT light);
    void RenderSceneLight(HOBJECT light);
    void RenderSceneLightLinked(HOBJECT light);
    void RenderSkinMeshesLight(HOBJECT light);

    // The skinned models' bone-weighted parts: their first image and depth,
    // then their ambient colour, each followed by its transparent pass.
    bool RenderSkinMeshesBase();   // true when a transparent texture with a drawable user was met
    void RenderSkinMeshesBaseTransparent();
    void RenderSkinMeshesAmbient();
    void RenderSkinMeshesAmbientTransparent();   // draws with the declaration the ambient pass left

    // Projectors: before the scene each stale shadow map is drawn from the
    // projector (static meshes of its lit list, skinned meshes in view); in
    // the scene each projector adds its light to the objects it lights.
    void RenderProjectorShadowMap(HOBJECT projector);
    void RenderProjectorSceneShadow(const Mat4& view, HOBJECT projector);
    void RenderProjectorSkinMeshesShadow(const Mat4& view, HOBJECT projector);
    void RenderSceneProjector(HOBJECT projector);
    void RenderProjectorScene(const Mat4& view, HOBJECT projector);
    void RenderProjectorSceneLinked(const Mat4& view, HOBJECT projector);
    // True when a "specular" texture with a shown user was met.
    bool RenderProjectorSkinMeshes(const Mat4& view, HOBJECT projector);
    void RenderProjectorSkinMeshesSpecular(const Mat4& view, HOBJECT projector);

    // The sky light: its shadow map (drawn after the sky projector moved),
    // the stencil volumes of what moves, then the sun's light.
    void RenderSkyProjector();
    // True when a subset needing a pass of its own was left out.
    bool RenderSkyProjectorSceneShadow(const Mat4& skyView);
    void RenderSkyProjectorSceneShadowT(const Mat4& skyView);
    void RenderSceneShadowsForSkyLight();
    void RenderSkinMeshesShadowsForSkyLight();
    void RenderSkyProjectorScene(const Mat4& view);
    void RenderSkyProjectorSceneT(const Mat4& view);
    // True when a texture of the other kind (transparent or not) had a drawable user.
    bool RenderSkyProjectorSkinMeshes(const Mat4& view, bool bindMaterial, bool transparentPass);
    // What the opaque and the transparent sun passes share.
    void RenderSunTextures(efekt& fx, const Mat4& view, bool transparent);

    // The device declaration of the static-mesh vertex, made on the current
    // device when first needed (null without a device).
    plat::gfx::VertexDeclaration* MeshVertexDeclaration();
    // The device declaration of the skinned vertex (76 bytes, four blend
    // weights and four bone indices): the one the device's start-up made while
    // it belongs to the current device, else one made here (null without a device).
    plat::gfx::VertexDeclaration* SkinVertexDeclaration();
    // The device declaration of the mesh shadow data (position and normal).
    plat::gfx::VertexDeclaration* ShadowVertexDeclaration();
    // The skinned shadow vertex declaration the skinned-model manager made at
    // start-up, while it belongs to the current device (else null).
    plat::gfx::VertexDeclaration* SkinShadowVertexDeclaration();

    PolygonStats m_Stats;

    EffectHandle m_pCurrentTechnique;   // null: none set since the pass began
    Vec3 m_vStroboPos[kStrobes] = {};
    float m_fStroboTime[kStrobes] = {};
    bool m_bHasTransparent = false;
    bool m_bHasTranslucent = false;
    bool m_bFogTransparent = false;
    bool m_bSkyStencilCasters = false;
    float m_fFrameTime = 0.0f;
    // The current level's "no_water_specular" switch (the level scripts hand
    // it down when they select a level): water then gets no sky-light colour.
    bool m_bNoWaterSpecular = false;

    // Per-frame null-terminated lists of texture records (never owning).
    strtexture* m_FrameMeshTextures[MAX_TEXTURES] = {};
    strtexture* m_FrameSkinTextures[MAX_TEXTURES] = {};
    strtexture* m_FrameAllTextures[MAX_TEXTURES] = {};
    strtexture* m_UnusedTextures[MAX_TEXTURES] = {};   // textures without mesh users

    // ---- Texture registry ------------------------------------------------------
    strtexture* CreateTexture(const char* name, bool cube);
    strtexture* FindTexture(const char* name);
    void DeleteTexture(strtexture* texture);
    // The part of a name after its last directory separator.
    static const char* StripPath(const char* name);
    // Copies a loaded texture file into "!textures\" (extractusedtextures).
    void ExtractUsedTexture(const char* loadedFile, const char* strippedName);

    strtexture* m_pTextures = nullptr;              // the newest first
    strtexture* m_TextureTable[MAX_TEXTURES] = {};  // entry 0 is never used

    // ---- Texture descriptions ----------------------------------------------------
    void LoadTextureDescriptions();
    void ScanTextureFolder(const char* folder);
    void AddTextureDescription(const char* path);
    void ReadTextureScript();
    void PairTextureDescriptions();
    strtexturepaths* FindTextureDescription(const char* name);
    void ReadTextureSubstitutes();
    void FreeTextureDescriptions();
    void FreeTextureSubstitutes();

    strtexturepaths* m_pTexturePaths = nullptr;              // the newest first
    strtexturesubstitutes* m_pTextureSubstitutes = nullptr;  // the newest first

    plat::gfx::Ref<plat::gfx::VertexDeclaration> m_pMeshDecl;
    plat::gfx::Ref<plat::gfx::VertexDeclaration> m_pShadowDecl;
    plat::gfx::Ref<plat::gfx::VertexDeclaration> m_pSkinDecl;
    void CreateExtraMaps(strtexture* texture, const char* name, bool trace);
    void LoadTextureFile(strtexture* texture, const strtexturepaths* desc, const char* file, bool cube,
                         bool tgaRequested);
};

extern ERenderer Renderer;
