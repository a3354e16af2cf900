// The engine brought up on a temp data tree with real static meshes (every mesh
// a world names is written as the test box before the world is read, unless the
// test asks for the files it wrote itself or the name begins with "missing"),
// the world reader emptied, and helpers to load world text and read the console.
#pragma once
#include "base/TextUtils.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "render/ELensFlare.h"
#include "render/VisBlockers.h"
#include "tests/engine/EngineTestSupport.h"
#include "world/EWorldMgr.h"

#include <cstring>
#include <sstream>
#include <string>

namespace worldtest {

class WorldTree : public test::EngineTree {
public:
    // ownMeshes: the test writes the mesh files itself; otherwise every mesh a
    // loaded world names is the test box.
    explicit WorldTree(bool ownMeshes = false) : m_bOwnMeshes(ownMeshes) {
        MeshMgr.DeleteAll();
        Reset();
    }
    ~WorldTree() {
        Engine.Reset();
        MeshMgr.DeleteAll();
        Reset();
    }

    // Writes worlds/<name> and loads it as "worlds\<name>".
    bool Load(const std::string& name, const std::string& text) {
        Write("worlds/" + name, text);
        if (!m_bOwnMeshes) WriteNamedMeshes(text);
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

private:
    // The file of every "mesh" and "sky_mesh" line (the key in any letter
    // case, the name the rest of the line); a name that leaves the tree is
    // left alone.
    static void WriteNamedMeshes(const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string key, file;
            words >> key >> std::ws;
            std::getline(words, file);
            while (!file.empty() && (file.back() == ' ' || file.back() == '\t' || file.back() == '\r')) file.pop_back();
            const bool meshKey = CompareNoCase(key.c_str(), "mesh") == 0 || CompareNoCase(key.c_str(), "sky_mesh") == 0;
            if (meshKey && file.find("..") == std::string::npos) WriteMesh(file.c_str());
        }
    }

    bool m_bOwnMeshes = false;

    static void Reset() {
        WorldMgr.Reset();
        VisBlockers.Clear();
        LensFlare.m_szScriptName[0] = 0;
        GameSettings.m_bEditorMode = false;
    }
};

}  // namespace worldtest
