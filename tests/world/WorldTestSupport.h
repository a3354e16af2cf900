// The engine brought up on a temp data tree with static meshes as mesh payloads
// (empty ones made without loading a file, unless the test asks for the real
// ones the game plugs in), the
// world reader emptied, and helpers to load world text and read the console.
#pragma once
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "render/ELensFlare.h"
#include "render/VisBlockers.h"
#include "tests/engine/EngineTestSupport.h"
#include "world/EWorldMgr.h"

#include <cstring>
#include <string>

namespace worldtest {

class WorldTree : public test::EngineTree {
public:
    // realMeshes: mesh objects load their .x files through the mesh manager;
    // otherwise a mesh is an empty EMesh (a file named "missing..." fails).
    explicit WorldTree(bool realMeshes = false) {
        LinkStaticMeshes();
        if (!realMeshes) {
            EngineLinks& l = Links();
            l.meshCreate = [](HOBJECT owner, const char* file, float* radius) -> void* {
                if (std::strncmp(file, "missing", 7) == 0) return nullptr;
                auto* mesh = new EMesh;
                mesh->m_hObject = owner;
                if (radius) *radius = 10.0f;
                return mesh;
            };
            // An empty mesh has no geometry to scale: only the factors are kept.
            l.meshSetScale = [](void* mesh, const Vec3& s) { static_cast<EMesh*>(mesh)->m_vScale = s; };
        }
    }

    // Writes worlds/<name> and loads it as "worlds\<name>".
    bool Load(const std::string& name, const std::string& text) {
        Write("worlds/" + name, text);
        return WorldMgr.LoadWorld(("worlds\\" + name).c_str());
    }

    // True when some console line contains the text.
    static bool ConsoleHas(const std::string& text) {
        for (int i = 0; i < Console.kLines; ++i)
            if (Console.GetLine(i).find(text) != std::string::npos) return true;
        return false;
    }
    static int ConsoleCount(const std::string& text) {
        int n = 0;
        for (int i = 0; i < Console.kLines; ++i)
            if (Console.GetLine(i).find(text) != std::string::npos) ++n;
        return n;
    }

    static HOBJECT Find(const char* name) { return Engine.FindObject(name, false); }
    static EMesh* MeshOf(HOBJECT h) { return h ? static_cast<EMesh*>(h->pObject) : nullptr; }
};

}  // namespace worldtest
