// The optimised mesh cache ("!opt\<path>y.x", binary .x as the mesh manager
// writes it, but any .x is read) as the game reads it when it places a static
// mesh whose cache is there: the mesh manager takes the cache without checking
// the geometry again, the renderer asks for its textures, and a mesh that
// casts a shadow gets its shadow volume built from it. With no source file
// beside it, a cache that is refused leaves the mesh out.
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("!opt/prefabs_fuzz.xy.x", data, size);
    HOBJECT h = Engine.AddObjectFromFile(OT_MESH, "prefabs\\fuzz.x", OF_DEFAULT | OF_SHADOW, 0, nullptr, nullptr);
    if (h) EngineObject.PrepareObjectForWorld(h);
    Engine.Reset();
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
