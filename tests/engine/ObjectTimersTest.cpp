// The engine's restart of its objects' timers, as a forced camera asks for it
// when it starts and when it ends: every placed mesh's fade ramp starts again
// from its beginning. Lights and projectors share the slots below the sprites
// and carry no ramp: their payloads are not written (the sanitizer watches).
#include "tests/engine/EngineTestSupport.h"

namespace {

using test::EngineTree;

EMesh& MeshOf(HOBJECT h) { return *static_cast<EMesh*>(h->pObject); }

TEST(ObjectTimers, ForcingTheCameraRestartsEveryMeshsFade) {
    EngineTree tree;
    HOBJECT camera = EngineTree::Add(OT_MESH, "kamera.x");
    HOBJECT target = EngineTree::Add(OT_MESH, "beczka.x");
    HOBJECT crate = EngineTree::Add(OT_MESH, "skrzynia.x");
    HOBJECT light = EngineTree::Add(OT_LIGHT);
    HOBJECT projector = EngineTree::Add(OT_PROJECTOR);
    ASSERT_TRUE(camera && target && crate && light && projector);
    for (HOBJECT h : {camera, target, crate}) EXPECT_EQ(MeshOf(h).m_fFade, EMesh::kFadeStart);

    struct Case {
        const char* what;
        HOBJECT from, at;
    };
    for (const Case& c : {Case{"the camera forced into an object", camera, target},
                          Case{"the forced camera let go", nullptr, nullptr}}) {
        SCOPED_TRACE(c.what);
        // The ramps somewhere along their way.
        MeshOf(camera).m_fFade = 1.0f;
        MeshOf(target).m_fFade = 0.5f;
        MeshOf(crate).m_fFade = 0.25f;
        Engine.ForceCameraToLook(c.from, c.at);
        for (HOBJECT h : {camera, target, crate}) EXPECT_EQ(MeshOf(h).m_fFade, EMesh::kFadeStart) << h->m_szFileName;
    }
}

} // namespace
