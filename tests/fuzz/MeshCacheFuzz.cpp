// The optimised mesh cache ("!opt\<path>y.x", binary .x as the mesh manager
// writes it, but any .x is read) as the game reads it when it places a static
// mesh whose cache is there: the mesh manager takes the cache without checking
// the geometry again, the renderer asks for its textures, and a mesh that
// casts a shadow gets its shadow volume built from it. With no source file
// beside it, a cache that is refused leaves the mesh out.
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "objects/EEngineObject.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("!opt/prefabs_fuzz.xy.x", data, size);
    HOBJECT h = Engine.AddObjectFromFile(OT_MESH, "prefabs\\fuzz.x", OF_DEFAULT | OF_SHADOW, 0, nullptr, nullptr);
    if (h) EngineObject.PrepareObjectForWorld(h);
    // A cache taken gives a mesh within the world's reach.
    if (h && h->m_nType == OT_MESH && h->pObject)
        if (const strmesh* record = static_cast<EMesh*>(h->pObject)->m_pMesh) {
            for (float c : {record->m_vMin.x, record->m_vMin.y, record->m_vMin.z, record->m_vMax.x, record->m_vMax.y,
                            record->m_vMax.z})
                if (!fuzz::Within(c, -1.0e6, 1.0e6)) fuzz::Implausible("mesh cache bounds " + std::to_string(c));
            if (!fuzz::Within(record->m_fRadius, 0, 1.8e6))
                fuzz::Implausible("mesh cache radius " + std::to_string(record->m_fRadius));
        }
    Engine.Reset();
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
