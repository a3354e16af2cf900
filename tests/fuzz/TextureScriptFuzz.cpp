// The texture scripts as the renderer reads them at start: the input is both
// "scripts\textures.txt" and "scripts\texture_substitutes.txt" (the two share
// their "texture NAME" lines), and every picture name it mentions is a small
// picture under "textures", so the scan of the data tree finds the names the
// script describes, folders and odd characters included. Then every
// description is loaded as a mesh's texture would be: the picture, its
// normal, detail, grass, environment and water maps, its animation frames,
// and the copy of each loaded file that the used-textures setting makes.
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Pictures made for the script's names; enough for a family of maps and a few
// animation frames, few enough to keep an input cheap.
constexpr size_t kMaxPictures = 24;

bool IsPictureName(std::string_view word) {
    if (word.size() < 5) return false;
    std::string ext(word.substr(word.size() - 4));
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".tga" || ext == ".dds";
}

// A name the target may write below "textures": no climbing, no root, nothing
// the file system would read as something else. (What the game does with the
// other names is what the reader is fuzzed for; the target only makes files.)
bool SafeToMake(const std::string& relative) {
    if (relative.empty() || relative.size() > 200 || relative[0] == '/') return false;
    if (relative.find("..") != std::string::npos || relative.find("//") != std::string::npos) return false;
    for (char c : relative)
        if (c == '\0' || c == ':' || c == '\r') return false;
    return true;
}

// The words of the text that end in .tga or .dds, backslashes turned into
// folder separators.
std::vector<std::string> PictureNames(std::string_view text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size() && names.size() < kMaxPictures) {
        size_t begin = text.find_first_not_of(" \t\r\n", at);
        if (begin == std::string_view::npos) break;
        size_t end = text.find_first_of(" \t\r\n", begin);
        if (end == std::string_view::npos) end = text.size();
        std::string word(text.substr(begin, end - begin));
        at = end;
        if (!IsPictureName(word)) continue;
        for (char& c : word)
            if (c == '\\') c = '/';
        if (SafeToMake(word)) names.push_back(word);
    }
    return names;
}

void Check(double value, double lo, double hi, const std::string& what) {
    if (!fuzz::Within(value, lo, hi)) fuzz::Implausible("texture description " + what + " " + std::to_string(value));
}

// What a description holds after the script: every number within what its
// keyword can mean.
void Plausible(const strtexturepaths& d) {
    const std::string name = d.m_szFileName;
    const double reach = 1.0e6;
    Check(d.m_fAnimationSpeed, 0, 86400.0, name + ": animation speed");
    Check(d.m_fDetailDensity, -reach, reach, name + ": detail density");
    Check(d.m_fNormalDensity, -reach, reach, name + ": normal density");
    Check(d.m_fWaterHeight, -reach, reach, name + ": water height");
    Check(d.m_fWaterTransparency, 0, reach, name + ": water transparency");
    for (float c : d.m_fWaterColor) Check(c, 0, 1, name + ": water colour");
    Check(d.m_fAddWaterParam, -reach, reach, name + ": add-water parameter");
    Check(d.m_fAddWaterDensity, -reach, reach, name + ": add-water density");
    Check(d.m_fWaterFogFar, 0, reach, name + ": water fog far");
    Check(d.m_fWaterFogNear, 0, reach, name + ": water fog near");
    Check(d.m_fSpecularPower, 0, reach, name + ": specular power");
    Check(d.m_fSpecularCone, 0, reach, name + ": specular cone");
    Check(d.m_nAnimationFrames, 0, strtexturepaths::kMaxAnimationFrames, name + ": animation frames");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("scripts/textures.txt", data, size);
    input.Write("scripts/texture_substitutes.txt", data, size);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : PictureNames(text)) input.Write("textures/" + name, fuzz::kSmallTga, sizeof fuzz::kSmallTga);

    fuzz::GameDevice();
    GameSettings.SetDefaults();
    // Lines are read with the text keys expanded, as in the game.
    TextKeys.Init();
    GameSettings.extractusedtextures = true;
    Renderer.Create();
    Renderer.Init();
    std::vector<std::string> described;
    for (strtexturepaths* d = RendererTestAccess::TexturePaths(); d; d = d->next) {
        Plausible(*d);
        described.push_back(d->m_szFileName);
    }
    for (const std::string& name : described) {
        Renderer.CreateTextureForMesh(name.c_str(), nullptr, 0);
        Renderer.FindTextureSubstitutes(name.c_str());
    }
    Renderer.Shutdown();
    Renderer.Destroy();
    TextKeys.Shutdown();
    return 0;
}
