// The characters' block of a saved game read as the save manager reads it,
// with a soldier described (a small skinned body of six bones, a standing
// phase and a ghost phase) and a shadow without a body. Whatever the block,
// the characters it makes keep their routes within their arrays and their
// texts within their fields; saved and read back, they give the same bytes.
#include "base/FileCacheManager.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "level/GameAI.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: after loading the characters' block %s\n", what);
    std::abort();
}

const char* const kModel =
    "xof 0303txt 0032\n"
    "Frame Bip01 {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,90,0,1;; }\n"
    " Frame Bip01_Spine1 {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,30,0,1;; }\n"
    "  Frame Bip01_Neck {\n   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,30,0,1;; }\n"
    "   Frame Bip01_Head {\n    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; }\n"
    "   }\n  }\n }\n"
    " Frame Bip01_L_Foot {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,-82,0,1;; }\n }\n"
    " Frame Bip01_R_Foot {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -10,-82,0,1;; }\n }\n"
    "}\n";

const char* const kScript =
    "postac wrog\nmodel models\\postac\\postac.x\nHP 100\ndefault_faza stoi\n"
    "faza stoi\nanimacja stoi\nloop\n"
    "faza duch\nghost\n"
    "\npostac cien\nHP 10\ndefault_faza stoi\nfaza stoi\nloop\n";

bool Load(const uint8_t* data, size_t size) {
    test::MemoryStream file;
    if (size) file.Writer().WriteBytes(data, size);
    file.Rewind();
    const bool loaded = PostacMgr.Load(file);
    return loaded;
}

std::vector<uint8_t> SavedBlock() {
    test::MemoryStream f;
    if (!PostacMgr.Save(f)) Finding("could not be saved");
    std::vector<uint8_t> bytes = f.Bytes();
    return bytes;
}

bool Ended(const char* text, size_t width) { return std::memchr(text, '\0', width) != nullptr; }

// A character the block made holds what a game writes: a place, a route's
// points and directions within the world's reach, its times and health finite
// and within a long game's reach.
void Plausible(const strpostac& c) {
    auto within = [&c](const char* what, double value, double low, double high) {
        if (!fuzz::Within(value, low, high))
            fuzz::Implausible(std::string("characters' block: ") + c.name + " " + what + " " + std::to_string(value));
    };
    for (const Vec3* v : {&c.vPos, &c.vMoveDir, &c.vFaceDir, &c.vLastPos, &c.vTargetPoint, &c.vEndPoint})
        for (float x : {v->x, v->y, v->z}) within("a point or direction", x, -1.0e6, 1.0e6);
    for (int i = 0; i < c.pointCount && i < strpostac::kPoints; ++i)
        for (float x : {c.points[i].x, c.points[i].y, c.points[i].z}) within("a route point", x, -1.0e6, 1.0e6);
    for (float v : {c.fHealth, c.fSegPos, c.fSegLen, c.fPhaseTime, c.fClock, c.fCorpseTime})
        within("a time, length or health", v, -1.0e9, 1.0e9);
    within("the length along the path", c.runToBezierLen, -1.0e9, 1.0e9);
}

void CheckCharacters() {
    for (const strpostac& c : PostacMgr.Characters()) {
        if (!c.used) continue;
        if (c.pointCount < 0 || c.pointCount > strpostac::kPoints || c.placeCount < 0 ||
            c.placeCount > strpostac::kRoutePlaces || c.pointIndex < 0 ||
            (c.pointCount > 0 && c.pointIndex >= c.pointCount))
            Finding("left a route count or index outside its array");
        for (const char* text : {c.name, c.animBase, c.animDn, c.animUp, c.animBotDn, c.animBotUp, c.resumePhase,
                                 c.runToPhase, c.runToMesh, c.runToBezier})
            if (!Ended(text, 64)) Finding("left a text running past its field");
        if (!c.pDsc) Finding("left a character without its description");
        Plausible(c);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("models/postac/postac.x", kModel);
    input.Write("scripts/postacie.txt", kScript);
    PostacMgr.Reset();
    PostacMgrTestAccess::ReadDescriptionFile("scripts\\postacie.txt");

    if (Load(data, size)) {
        CheckCharacters();
        const std::vector<uint8_t> saved = SavedBlock();
        PostacMgr.DeleteAllCharacters();
        if (!Load(saved.data(), saved.size())) Finding("refused its own block");
        if (SavedBlock() != saved) Finding("wrote other bytes after its own block was read back");
    }

    PostacMgr.DeleteAllCharacters();
    PostacMgr.Reset();
    GameAI.Reset();
    Engine.Reset();
    SkinMeshMgr.DeleteAllSkinMeshes();
    SkinMeshAnimation.Shutdown();
    FileCacheManager.Shutdown();
    return 0;
}
