// GameSettings: the one record of program options, switches and detected device
// facts. Every component reads and writes its fields directly; it has no logic.
#pragma once
#include <cstdint>

// Flags are one byte, integers signed 32-bit, reals 32-bit floats. Fields that a
// console variable sets carry that variable's name (the console compares names
// without regard to case), so "screenwidth" in "zq.cfg" lands in `screenwidth`.
//
// The class and its one global object share the name, the way the rest of the
// program writes it (`GameSettings.screenwidth`); say `class GameSettings` where
// the type itself is meant.
class GameSettings {
public:
    static constexpr int kTextSize = 80;   // start world, level text, level override

    // Back to the construction defaults (tests and a fresh start).
    void SetDefaults();

    // --- game state ---
    bool m_bGameActive = false;     // gameplay has control rather than the menu
    bool m_bGameEnded = false;      // an end condition fired ("end_game", "end_demo", "multi_end")
    float m_fGameEndTimer = 0.0f;   // time counter of the end sequence
    bool m_bDemoEnded = false;      // "end_demo" fired: the menu stays shut until the program ends
    int32_t Difficulty = 1;         // 0 easy, 1 normal, 2 hard
    bool m_bFirstHero = true;       // 1 the first playable hero, 0 the second
    char runworld[kTextSize] = "worlds\\test.w";   // the start world
    bool StartMenu = false;         // open the main menu instead of the start world
    bool EnableMultiplayer = false; // the main menu offers the multiplayer pages
    bool Demo = false;              // the demo build flag (console "Demo"; nothing reads it yet)
    char m_szLevelText[kTextSize] = "";   // description text of the current level (level set-up)
    bool m_bEditorMode = false;     // editor mode: keeps animation controllers, stops physics, keeps disabled records

    // --- debug, trace and cheat switches ---
    int32_t Debug = 0;              // debug level of the console traces
    int32_t SystemDebug = 0;        // draw the debug statistics
    bool raporttechs = false;       // the trace switch: step lines to "!techs.txt"
    bool RaportVariables = false;
    bool raportsubsets = false;
    bool raporttextures = false;
    bool extractusedtextures = false;
    bool PrintPolygonCount = false;
    bool DrawFPS = false;
    bool DrawWorld = false;
    int32_t DebugLights = 0;
    bool DebugVM = false;
    bool DebugCharacters = false;
    bool DrawCameraCoordinates = false;   // taken as a flag by the console; nothing reads it
    bool DrawCompass = false;             // taken as a flag by the console; nothing reads it
    int32_t m_nLightsRendered = 0;  // lights drawn this frame (renderer)
    bool God = false;
    bool Invisible = false;
    bool NoClip = false;
    float NoClipSpeed = 640.0f;
    bool AddFX = true;

    // --- per-frame update and drawing switches ---
    bool UpdateBezier = true;
    bool loadmodels = true;         // nothing reads it
    bool UpdateModels = true;
    bool UpdateObjects = true;
    bool DrawFX = true;
    bool DrawHandsLight = true;
    bool RecalculateCamera = true;
    bool RecalculateSkyShadow = true;
    bool UseSkyLight = true;
    bool DrawHUD = true;
    bool DrawSky = true;            // nothing reads it
    bool DrawWater = true;
    bool DrawSprites = true;
    bool DrawProjectors = true;
    bool DrawLights = true;
    bool DrawTransparent = true;
    bool DrawTranslucent = true;
    bool m_bWireframe = false;
    int32_t NumApprovedLights = 10;
    float LightPowerMultiplier = 1.0f;
    float FontSizeCoef = 1.0f;
    float SkinMeshSpeed = 1.0f;
    float GlobalTimeSpeed = 1.0f;

    // --- camera ---
    float FOV = 1.1f;               // the base field-of-view factor
    float m_fCurrentFOV = 1.1f;     // the factor in use (weapons zoom, cutscenes)

    // --- audio, subtitles and input (kept in "save\keys.cfg") ---
    bool sound = true;
    float m_fSoundVolume = 1.0f;
    bool m_bMusic = true;
    float m_fMusicVolume = 1.0f;
    bool m_bSubtitles = true;
    bool m_bVoices = true;          // the alternative enemy voice sets (folders ending in "N")
    float m_fMouseSpare = 0.2f;     // kept in the key-bindings file only
    float m_fMouseSensitivity = 0.4f;
    bool m_bInvertMouse = false;
    float m_fMotionBlur = 1.0f;

    // --- screen and video ---
    int32_t screenheight = 480;
    int32_t screenwidth = 640;
    int32_t bitdepth = 16;          // 32 or 16
    float m_fScaleX = 640.0f / 1024.0f;   // 2D layout factors from the 1024 x 768 design grid
    float m_fScaleY = 640.0f / 1024.0f;
    bool m_bLowTextures = false;
    bool LoadOneLevelTextureOnly = false;
    bool EnableAntialiasing = false;
    bool bUseStencilShadows = true;  // video option 1
    bool m_bSkinMeshShadows = true;  // video option 2
    bool m_bVideoOption3 = true;     // specular
    bool m_bVideoOption4 = true;     // environment maps
    bool m_bVideoOption5 = true;     // detail maps
    bool m_bVideoOption6 = true;     // shader-model-3 projector techniques
    bool m_bPostProcess = true;      // video option 7
    bool m_bDepthOfField = true;     // video option 8

    // --- device facts (written by the device set-up) ---
    bool m_bNoLightMode = false;
    bool m_bMultisampleSupported = false;
    bool m_bPixelShader20 = false;
    bool m_bPixelShader30 = false;
    bool m_bStencil = false;
    int32_t m_iDepthStencilFormat = 0;

    // --- values other subsystems read as constants ---
    bool m_bPathDebug = false;
    bool m_bDrawCharacterPaths = false;   // the characters' path drawing
    float m_fCharacterValue30 = 30.0f;    // the global corpse time of the characters, seconds
    char m_szLevelOverride[kTextSize] = "";
    bool m_bDrawSkinMeshes = true;
};

extern class GameSettings GameSettings;

// The 2D layout factors of the current screen: pixels per unit of the
// 1024 x 768 design grid, across and down.
inline float Sx() { return GameSettings.m_fScaleX; }
inline float Sy() { return GameSettings.m_fScaleY; }
