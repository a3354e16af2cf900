// The console variables' dispatcher, which applies the names the program knows
// to the settings and components, and the configuration file reader ("zq.cfg"
// and console scripts).
#include "app/StartUpDialog.h"
#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "ui/Panel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool AsFlag(const char* value) { return TextToInt(value) != 0; }

// The three numbers of "Fog", "ambient" and "SkyLight", taken as ParseVector
// takes them.
struct Three {
    float x = 0, y = 0, z = 0;
};

Three ThreeNumbers(const char* value) {
    Three t;
    ParseVector(value, &t);
    return t;
}

// What a known name does besides being stored. True ends the dispatch.
using Effect = bool (*)(class Console& console, const char* value, bool fromConfigFile);

struct KnownName {
    const char* name;
    bool GameSettings::*flag = nullptr;
    int32_t GameSettings::*integer = nullptr;
    float GameSettings::*real = nullptr;
    Effect effect = nullptr;
    // The values "zq.cfg" may give the field (flags and integers: whole
    // numbers); the file is written by hand, and a number beyond them leaves
    // the field at its default.
    double low = 0, high = 0;
};

constexpr float kPi = 3.1415927f;

bool Nothing(class Console&, const char*, bool) { return false; }

bool Bloom(class Console& console, const char*, bool) {
    float cone = 0, power = 0;
    console.GetVariable("BloomCone", &cone);
    console.GetVariable("BloomPower", &power);
    Env.SetBloomParams(cone, power);
    return false;
}

bool StartCutScene(class Console&, const char* value, bool) {
    CutScene.StartScene(value);
    return true;
}

bool WideScreen(class Console&, const char* value, bool) {
    Panel.SetLetterbox(AsFlag(value));
    return false;
}

bool Gimme(class Console&, const char* value, bool) {
    if (Multi.IsSinglePlayer()) ItemMgr.GiveItem(value, 1);
    return false;
}

bool SkyLightPower(class Console&, const char* value, bool) {
    Env.SetSkyLightPower(TextToReal(value));
    return false;
}

bool DebugLights(class Console&, const char* value, bool) {
    float v = TextToReal(value);
    // Truncated like a C cast, held inside the integer range.
    GameSettings.DebugLights = v >= 2147483520.0f ? INT32_MAX : v <= -2147483648.0f ? INT32_MIN : int32_t(v);
    return false;
}

bool Health(class Console&, const char* value, bool) {
    PlayerStatus.m_fHealth = TextToReal(value);
    return false;
}

bool Fov(class Console&, const char* value, bool) {
    GameSettings.FOV = GameSettings.m_fCurrentFOV = TextToReal(value);
    Camera.SetupCamera();
    return false;
}

bool BitDepth(class Console&, const char* value, bool) {
    GameSettings.bitdepth = TextToInt(value) == 32 ? 32 : 16;
    return false;
}

bool FullScreen(class Console&, const char* value, bool) {
    StartUpFullScreen = AsFlag(value);
    return false;
}

bool RunWorld(class Console&, const char* value, bool fromConfigFile) {
    CopyText(GameSettings.runworld, sizeof GameSettings.runworld, value);
    if (fromConfigFile) return false;   // "zq.cfg" only names the start world
    Engine.StartWorld(value);
    return true;
}

bool DrawFog(class Console&, const char* value, bool) {
    if (AsFlag(value)) Env.EnableFog();
    else Env.DisableFog();
    return false;
}

bool NumConsoleLines(class Console& console, const char* value, bool) {
    console.numconsolelines = TextToInt(value);
    return false;
}

bool FarZ(class Console&, const char* value, bool) {
    Camera.SetFarZ(TextToReal(value));
    return false;
}

bool FogFar(class Console&, const char* v, bool) { return Env.SetFogFar(TextToReal(v), 0), false; }
bool FogNear(class Console&, const char* v, bool) { return Env.SetFogNear(TextToReal(v), 0), false; }
bool FogR(class Console&, const char* v, bool) { return Env.SetFogR(TextToReal(v), 0), false; }
bool FogG(class Console&, const char* v, bool) { return Env.SetFogG(TextToReal(v), 0), false; }
bool FogB(class Console&, const char* v, bool) { return Env.SetFogB(TextToReal(v), 0), false; }
bool AmbientR(class Console&, const char* v, bool) { return Env.SetAmbientR(TextToReal(v), 0), false; }
bool AmbientG(class Console&, const char* v, bool) { return Env.SetAmbientG(TextToReal(v), 0), false; }
bool AmbientB(class Console&, const char* v, bool) { return Env.SetAmbientB(TextToReal(v), 0), false; }
bool SkyLightR(class Console&, const char* v, bool) { return Env.SetSkyLightR(TextToReal(v)), false; }
bool SkyLightG(class Console&, const char* v, bool) { return Env.SetSkyLightG(TextToReal(v)), false; }
bool SkyLightB(class Console&, const char* v, bool) { return Env.SetSkyLightB(TextToReal(v)), false; }

bool Fog(class Console&, const char* value, bool) {
    Three c = ThreeNumbers(value);
    Env.SetFogR(c.x, 0);
    Env.SetFogG(c.y, 0);
    Env.SetFogB(c.z, 0);
    return false;
}

bool Ambient(class Console&, const char* value, bool) {
    Three c = ThreeNumbers(value);
    Env.SetAmbientR(c.x, 0);
    Env.SetAmbientG(c.y, 0);
    Env.SetAmbientB(c.z, 0);
    return false;
}

bool SkyLight(class Console&, const char* value, bool) {
    Three c = ThreeNumbers(value);
    Env.SetSkyLightR(c.x);
    Env.SetSkyLightG(c.y);
    Env.SetSkyLightB(c.z);
    return false;
}

// The forward axis of an orientation made from yaw and pitch (roll 0): roll
// about Z, then pitch about X, then yaw about Y, row vectors, left-handed.
Three ForwardFromYawPitch(float yaw, float pitch) {
    Three f;
    f.x = std::cos(pitch) * std::sin(yaw);
    f.y = -std::sin(pitch);
    f.z = std::cos(pitch) * std::cos(yaw);
    return f;
}

// Both angles are read back from the variables, so a line giving one of them
// combines with the other one as the world (or an earlier line) left it.
Three DirectionFromVariables(class Console& console, const char* rotationName, const char* pitchName) {
    float rotation = 0, pitch = 0;
    console.GetVariable(rotationName, &rotation);
    console.GetVariable(pitchName, &pitch);
    return ForwardFromYawPitch(rotation * kPi / 180.0f, pitch * kPi / 180.0f);
}

bool SkyLightAngles(class Console& console, const char*, bool) {
    Three f = DirectionFromVariables(console, "SkyLightRotation", "SkyLightPitch");
    const Vec3 direction{f.x, f.y, f.z};
    Env.SetSkyLightDirection(&direction);
    return false;
}

bool LensFlareAngles(class Console& console, const char*, bool) {
    Three f = DirectionFromVariables(console, "LensFlareRotation", "LensFlarePitch");
    const Vec3 direction{f.x, f.y, f.z};
    Env.SetLensFlareDirection(&direction);
    return false;
}

bool Gamma(class Console&, const char* v, bool) { return Camera.SetGamma(TextToReal(v)), false; }
bool GammaR(class Console&, const char* v, bool) { return Camera.SetGammaR(TextToReal(v)), false; }
bool GammaG(class Console&, const char* v, bool) { return Camera.SetGammaG(TextToReal(v)), false; }
bool GammaB(class Console&, const char* v, bool) { return Camera.SetGammaB(TextToReal(v)), false; }

KnownName Flag(const char* name, bool GameSettings::*field) { return {name, field, nullptr, nullptr, nullptr, 0, 1}; }
KnownName Int(const char* name, int32_t GameSettings::*field, double low, double high) {
    return {name, nullptr, field, nullptr, nullptr, low, high};
}
KnownName Real(const char* name, float GameSettings::*field, double low, double high) {
    return {name, nullptr, nullptr, field, nullptr, low, high};
}
KnownName Does(const char* name, Effect effect) { return {name, nullptr, nullptr, nullptr, effect}; }
// An effect whose number "zq.cfg" may give only within [low, high]; from a
// console script or the console any number goes through as before.
KnownName DoesIn(const char* name, Effect effect, double low, double high) {
    return {name, nullptr, nullptr, nullptr, effect, low, high};
}
bool HasRange(const KnownName& known) { return known.high > known.low; }

// A level of which only "not 0" counts: any whole number of 32 bits but the
// two ends, which TextToInt also gives for a number too long for the field.
constexpr double kAnyLevelLow = INT32_MIN + 1.0, kAnyLevelHigh = INT32_MAX - 1.0;

// The value of a flag, an integer or a real field within what "zq.cfg" may
// give it. A flag or an integer must be written as a whole number: "1e39" is
// not 1, and a number too long for 32 bits is not the largest one.
bool InFieldRange(const KnownName& known, const char* valueText) {
    // Text that is no number is no value of the field (an empty value reads 0).
    const char* first = valueText;
    while (IsBlank(*first)) ++first;
    if (*first && !BeginsWithNumber(first)) return false;
    const float real = TextToReal(valueText);
    if (known.real || known.effect) return real >= known.low && real <= known.high;
    const int whole = TextToInt(valueText);
    return whole >= known.low && whole <= known.high && float(whole) == real;
}

// Refuses a number out of its field's range with a console line and puts the
// field back to its default.
void KeepDefault(class Console& console, const KnownName& known, const char* valueText) {
    static const class GameSettings defaults{};
    // One console line of 79 characters: the value is cut to what fits.
    char line[Console::kLineBytes];
    std::snprintf(line, sizeof line, "%s: %s %.16s out of range: default kept", Console::kConfigFile, known.name,
                  valueText);
    console.Print(line);
    float value = 0;
    if (known.flag) value = (GameSettings.*known.flag = defaults.*known.flag) ? 1.0f : 0.0f;
    else if (known.integer) value = float(GameSettings.*known.integer = defaults.*known.integer);
    else value = GameSettings.*known.real = defaults.*known.real;
    console.SetVariable(known.name, value, true);
}

// Refuses a line of an effect whose number is out of its range: nothing of it
// is done or stored.
void RefuseEffect(class Console& console, const KnownName& known, const char* valueText) {
    char line[Console::kLineBytes];
    std::snprintf(line, sizeof line, "%s: %s %.16s out of range: line refused", Console::kConfigFile, known.name,
                  valueText);
    console.Print(line);
}

using GS = class GameSettings;

// The names the program knows, in the order they are tested. "DropDebug" and
// "Say" are handled before and after the list. The ranges of the fields are
// what they can mean: a screen side up to the largest texture a device makes,
// the three difficulties, speed and size factors far beyond any the game uses
// but short of the frame times and sizes that overflow.
const KnownName kKnownNames[] = {
    Does("credits", Nothing),
    Does("BloomCone", Bloom),
    Does("BloomPower", Bloom),
    Does("CutScene", StartCutScene),
    Flag("Demo", &GS::Demo),
    Flag("RaportVariables", &GS::RaportVariables),
    Flag("LoadOneLevelTextureOnly", &GS::LoadOneLevelTextureOnly),
    Does("WideScreen", WideScreen),
    Flag("AddFX", &GS::AddFX),
    Does("Gimme", Gimme),
    Does("SkyLightPower", SkyLightPower),
    Real("LightPowerMultiplier", &GS::LightPowerMultiplier, 0, 1000),
    Flag("UpdateBezier", &GS::UpdateBezier),
    Flag("UpdateModels", &GS::UpdateModels),
    Flag("UpdateObjects", &GS::UpdateObjects),
    Flag("DrawFX", &GS::DrawFX),
    Flag("DrawHandsLight", &GS::DrawHandsLight),
    Flag("DrawWorld", &GS::DrawWorld),
    Does("DebugLights", DebugLights),
    Flag("DebugVM", &GS::DebugVM),
    Flag("DebugCharacters", &GS::DebugCharacters),
    Flag("RecalculateCamera", &GS::RecalculateCamera),
    Flag("RecalculateSkyShadow", &GS::RecalculateSkyShadow),
    Flag("UseSkyLight", &GS::UseSkyLight),
    Int("NumApprovedLights", &GS::NumApprovedLights, 0, 1000000),
    DoesIn("Health", Health, -1.0e6, 1.0e6),
    Flag("God", &GS::God),
    Flag("Invisible", &GS::Invisible),
    Flag("NoClip", &GS::NoClip),
    DoesIn("FOV", Fov, 0.01, 3.1),
    Int("screenwidth", &GS::screenwidth, 1, 16384),
    Int("screenheight", &GS::screenheight, 1, 16384),
    Does("bitdepth", BitDepth),
    Does("FullScreen", FullScreen),
    Does("runworld", RunWorld),
    Real("SkinMeshSpeed", &GS::SkinMeshSpeed, 0, 100),
    Real("GlobalTimeSpeed", &GS::GlobalTimeSpeed, 0, 100),
    Flag("loadmodels", &GS::loadmodels),
    Flag("DrawHUD", &GS::DrawHUD),
    Does("DrawFog", DrawFog),
    Flag("DrawFPS", &GS::DrawFPS),
    Flag("PrintPolygonCount", &GS::PrintPolygonCount),
    Flag("DrawTransparent", &GS::DrawTransparent),
    Flag("DrawTranslucent", &GS::DrawTranslucent),
    Flag("DrawSky", &GS::DrawSky),
    Flag("DrawWater", &GS::DrawWater),
    Flag("raportsubsets", &GS::raportsubsets),
    Flag("raporttextures", &GS::raporttextures),
    Flag("sound", &GS::sound),
    DoesIn("numconsolelines", NumConsoleLines, 0, 1000),
    Flag("extractusedtextures", &GS::extractusedtextures),
    Flag("raporttechs", &GS::raporttechs),
    DoesIn("farz", FarZ, 0, plat::meaning::kLongest),
    DoesIn("fogfar", FogFar, 0, plat::meaning::kLongest),
    DoesIn("fognear", FogNear, 0, plat::meaning::kLongest),
    DoesIn("fogr", FogR, 0, 255),
    DoesIn("fogg", FogG, 0, 255),
    DoesIn("fogb", FogB, 0, 255),
    Does("Fog", Fog),
    DoesIn("ambientr", AmbientR, 0, 255),
    DoesIn("ambientg", AmbientG, 0, 255),
    DoesIn("ambientb", AmbientB, 0, 255),
    Does("ambient", Ambient),
    DoesIn("skylightr", SkyLightR, 0, 255),
    DoesIn("skylightg", SkyLightG, 0, 255),
    DoesIn("skylightb", SkyLightB, 0, 255),
    Does("SkyLight", SkyLight),
    DoesIn("SkyLightRotation", SkyLightAngles, -plat::meaning::kAngleReach, plat::meaning::kAngleReach),
    DoesIn("SkyLightPitch", SkyLightAngles, -plat::meaning::kAngleReach, plat::meaning::kAngleReach),
    DoesIn("LensFlareRotation", LensFlareAngles, -plat::meaning::kAngleReach, plat::meaning::kAngleReach),
    DoesIn("LensFlarePitch", LensFlareAngles, -plat::meaning::kAngleReach, plat::meaning::kAngleReach),
    Flag("DrawSprites", &GS::DrawSprites),
    Flag("DrawProjectors", &GS::DrawProjectors),
    Flag("DrawLights", &GS::DrawLights),
    Real("FontSizeCoef", &GS::FontSizeCoef, 0.01, 100),
    Flag("StartMenu", &GS::StartMenu),
    Flag("EnableMultiplayer", &GS::EnableMultiplayer),
    Real("NoClipSpeed", &GS::NoClipSpeed, 0, 100000),
    Flag("DrawCameraCoordinates", &GS::DrawCameraCoordinates),
    Flag("DrawCompass", &GS::DrawCompass),
    Int("Difficulty", &GS::Difficulty, 0, 2),
    DoesIn("Gamma", Gamma, 0, 10),
    DoesIn("GammaR", GammaR, 0, 10),
    DoesIn("GammaG", GammaG, 0, 10),
    DoesIn("GammaB", GammaB, 0, 10),
    Int("Debug", &GS::Debug, kAnyLevelLow, kAnyLevelHigh),
    Int("SystemDebug", &GS::SystemDebug, kAnyLevelLow, kAnyLevelHigh),
    Flag("EnableAntialiasing", &GS::EnableAntialiasing),
};

} // namespace

void Console::SetVariableFromText(const char* name, const char* valueText, bool fromConfigFile) {
    if (!name) return;
    if (CompareNoCase(name, "DropDebug") == 0) {
        Print("............");
        Debug.Drop();
        return;
    }
    if (!valueText) return;
    if (fromConfigFile) {
        for (const KnownName& known : kKnownNames) {
            if (CompareNoCase(name, known.name) != 0) continue;
            if (known.effect && HasRange(known) && !InFieldRange(known, valueText)) {
                RefuseEffect(*this, known, valueText);
                return;
            }
            break;
        }
    }
    SetVariable(name, TextToReal(valueText), fromConfigFile);

    for (const KnownName& known : kKnownNames) {
        if (CompareNoCase(name, known.name) != 0) continue;
        if (fromConfigFile && !known.effect && !InFieldRange(known, valueText)) KeepDefault(*this, known, valueText);
        else if (known.flag) GameSettings.*known.flag = AsFlag(valueText);
        else if (known.integer) GameSettings.*known.integer = TextToInt(valueText);
        else if (known.real) GameSettings.*known.real = TextToReal(valueText);
        else if (known.effect && known.effect(*this, valueText, fromConfigFile)) return;
        break;
    }

    // These take three numbers, which one float cannot hold: they always read 0.
    SetVariable("Fog", 0.0f, false);
    SetVariable("Ambient", 0.0f, false);
    SetVariable("SkyLight", 0.0f, false);

    if (CompareNoCase(name, "Say") == 0) Multi.SendChat(valueText);
}

void Console::ExecuteLine(const char* line) {
    NoteCall("Console::ExecuteLine");
    if (!line) return;
    char name[ConsoleVariable::kMaxName + 1];
    CopyText(name, sizeof name, line);
    CutAtFirstBlank(name);
    char value[kWordBufferSize];
    CopyText(value, sizeof value, RestAfterFirstWord(line));
    SetVariableFromText(name, value, false);
}

void Console::ReadConfigFile(const char* fileName) {
    if (!fileName) return;
    std::string path;
    if (!plat::ResolveDataPath(fileName, path)) return;
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return;   // a missing file is skipped without a word
    bool fromConfigFile = CompareNoCase(fileName, kConfigFile) == 0;
    constexpr int kLineMax = 256;
    char line[kLineMax + 1];
    char value[kWordBufferSize];
    // Every line is dispatched, an empty one too: it sets the variable with the
    // empty name, as does the empty line after a final line feed.
    while (!std::feof(f) && !std::ferror(f)) {
        ReadTextLine(f, line, kLineMax);
        TrimTrailingBlanks(line);
        CopyText(value, sizeof value, RestAfterFirstWord(line));
        CutAtFirstBlank(line);
        SetVariableFromText(line, value, fromConfigFile);
    }
    std::fclose(f);
    GameSettings.m_fScaleX = float(GameSettings.screenwidth) / 1024.0f;
    GameSettings.m_fScaleY = float(GameSettings.screenheight) / 768.0f;
}

void Console::Exec(const char* fileName) {
    if (!fileName || !*fileName) return;
    ReadConfigFile(fileName);
}
