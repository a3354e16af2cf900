// Starting and ending live effects: what a started record holds, the two
// switches, the limits, the sink record and "!FX.txt" when the table is full,
// replacement, the explosion gate, sockets, mesh effects and removal.
#include "engine/EMeshSocketsMgr.h"
#include "platform/Files.h"
#include "render/ERenderer.h"
#include "tests/render/FXTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <cmath>
#include <set>

namespace {

using namespace fxtest;

TEST(FXStart, ARecordCopiesItsDescriptionWithAlphaTakenFromRed) {
    FXTree tree;
    strFXDesc d = Desc(FX_SPRITE, 2.0f, "dym");
    d.color = Vec3{0.5f, 0.25f, 1.0f};
    d.position = Vec3{1, 2, 3};
    d.scale = Vec3{24, 12, 1};
    d.additive = true;
    d.objectFlags = 0x101;
    d.objectFlags2 = 0x40;
    d.lightSprite = true;
    d.spinning = true;
    d.spinSpeed = 180;
    strFX* fx = FX.AddFX(&d);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx, &FX.m_FX[1]);   // record 0 is never used
    EXPECT_TRUE(fx->active);
    EXPECT_TRUE(fx->visible);
    EXPECT_EQ(fx->slot, 1);
    EXPECT_STREQ(fx->name, "dym");
    EXPECT_EQ(fx->ownerByte, 16);
    // Channels are scaled by 255 and truncated: 0.5 gives 0x7F, 0.25 gives 0x3F and 1.0 gives
    // 0xFF. The top byte repeats red's 0x7F, since the description has no alpha of its own here.
    EXPECT_EQ(fx->packedColor, 0x7F7F3FFFu);
    EXPECT_EQ(fx->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(fx->drawPosition, fx->position);
    EXPECT_EQ(fx->history[2], fx->position);
    EXPECT_EQ(fx->size, (Vec3{24, 12, 1}));
    EXPECT_EQ(fx->lifeTime, 2.0f);
    EXPECT_EQ(fx->lifeLeft, 2.0f);
    // The description gives the spin in degrees and the record holds radians, so 180 becomes pi.
    EXPECT_NEAR(fx->spinSpeed, kPi, 1e-6f);
    EXPECT_NE(fx->texture, 0);
    // The description's raw flag words are kept, and the bits for its boolean settings are ORed in
    // on top, so neither source may overwrite the other.
    EXPECT_EQ(fx->drawFlags, 0x101u | FXDRAW_OWN_AXES | FXDRAW_LIGHT_SPRITE);
    EXPECT_EQ(fx->blendFlags, 0x40u | FXBLEND_ADDITIVE);
    EXPECT_EQ(FX.CountLive(), 1);
    // A null description gives a null result, not the sink record that a refused start returns.
    EXPECT_EQ(FX.AddFX(nullptr), nullptr);
}

// A random width of 10 around x = 100 must stay within 95 to 105. A width of zero or below leaves
// the coordinate exactly where the description put it.
TEST(FXStart, SpreadsJitterByHalfTheirWidthEitherWay) {
    FXTree tree;
    strFXDesc d = Desc(FX_NONE, 1.0f);
    d.position = Vec3{100, 0, 0};
    d.positionRandom = Vec3{10, 0, -4};   // no spread for y and z
    std::set<bool> sides;
    for (int i = 0; i < 200; ++i) {
        const strFX* fx = FX.AddFX(&d);
        EXPECT_GE(fx->position.x, 95.0f);
        EXPECT_LE(fx->position.x, 105.0f);
        EXPECT_EQ(fx->position.y, 0.0f);
        EXPECT_EQ(fx->position.z, 0.0f);
        // The set gathers which side of the centre each draw fell on. Both values must turn up,
        // which 200 draws make practically certain, so a spread that goes one way only would fail.
        sides.insert(fx->position.x > 100.0f);
        // Giving the record back on each pass keeps the table from filling during the loop. The
        // position has to be read before this.
        FX.RemoveFX(fx->slot);
    }
    EXPECT_EQ(sides.size(), 2u);
}

TEST(FXStart, UseRotationTurnsTheVelocityByTheOrientation) {
    FXTree tree;
    strFXDesc d = Desc(FX_SPARK, 1.0f);
    d.move = true;
    d.useRotation = true;
    d.velocity = Vec3{0, 0, 50};
    d.orientation = ERotation(kPi / 2, 0, 0);   // a quarter turn about the vertical
    const strFX* fx = FX.AddFX(&d);
    // The velocity points along local z, so after the turn it must be the orientation's forward
    // axis times 50.
    ExpectNear(fx->velocity, d.orientation.forward * 50.0f);
    // Checks that the turn really happened: without it x would stay 0 and the 50 would remain on
    // z. The absolute value leaves the turning direction open.
    EXPECT_NEAR(std::fabs(fx->velocity.x), 50.0f, 1e-3f);
}

// Turning AddFX off stops the spark but lets the tracer through, while turning DrawFX off stops
// both.
TEST(FXStart, TheSwitches) {
    struct Case {
        bool addFX, drawFX;
        int32_t type;
        bool starts;
    } cases[] = {
        {true, true, FX_SPARK, true},   {false, true, FX_SPARK, false},  {false, true, FX_TRACER, true},
        {true, false, FX_TRACER, false}, {true, false, FX_SPARK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.addFX << c.drawFX << c.type);
        FXTree tree;
        GameSettings.AddFX = c.addFX;
        GameSettings.DrawFX = c.drawFX;
        const strFXDesc d = Desc(c.type, 1.0f);
        // A refused start returns record 0 and not null, so the result can be read without a check
        // and the caller tells a refusal by its inactive state.
        strFX* fx = FX.AddFX(&d);
        EXPECT_EQ(fx->active, c.starts);
        EXPECT_EQ(fx == &FX.m_FX[0], !c.starts);
    }
}

TEST(FXStart, WithDrawFXOffNothingUpdatesAndTheTableKeepsItsState) {
    FXTree tree;
    // With a life of 0 the effect ends within a few updates once they run, so surviving ten steps
    // below shows that the update was skipped and not that time was left.
    const strFXDesc d = Desc(FX_NONE, 0.0f);
    FX.AddFX(&d);
    GameSettings.DrawFX = false;
    FXTree::Step(10);
    EXPECT_EQ(FX.CountLive(), 1);
    EXPECT_EQ(FX.m_FX[1].frames, 0u);
    GameSettings.DrawFX = true;
    FXTree::Step(4);
    EXPECT_EQ(FX.CountLive(), 0);
}

TEST(FXStart, ASpriteWithoutAFileAndLimitedEffectsBeyondEightyGetTheSink) {
    FXTree tree;
    strFXDesc noFile = Desc(FX_SPRITE, 1.0f);
    noFile.file[0] = 0;
    // Marked limited so that the refusal also tests the counter: a place kept by a failed start
    // would shrink the limit for good.
    noFile.limited = true;
    EXPECT_FALSE(FX.AddFX(&noFile)->active);
    EXPECT_EQ(FX.m_nLimited, 0);   // given back

    strFXDesc hole = Desc(FX_NONE, 10.0f, "hole");
    hole.limited = true;
    for (int i = 0; i < CFX::MAX_LIMITED; ++i) ASSERT_TRUE(FX.AddFX(&hole)->active) << i;
    strFX* refused = FX.AddFX(&hole);
    EXPECT_EQ(refused, &FX.m_FX[0]);
    // The refused start must leave no record with its name behind, so the count stays exactly at
    // the limit.
    EXPECT_EQ(CountNamed("hole"), CFX::MAX_LIMITED);
    // One ends; the next one fits.
    FX.RemoveFX(FirstNamed("hole")->slot);
    // Removal has to lower the counter as well as free the record, because the next limited start
    // is judged by this number.
    EXPECT_EQ(FX.m_nLimited, CFX::MAX_LIMITED - 1);
    EXPECT_TRUE(FX.AddFX(&hole)->active);
}

TEST(FXStart, AFullTableWithNothingReplaceableHandsOutTheClearedSinkAndListsTheTable) {
    FXTree tree;
    // A negative life means the effect does not run out, which leaves nothing replaceable once the
    // table is full.
    const strFXDesc forever = Desc(FX_NONE, -1.0f, "wieczny");
    // Records are handed out in rising order from 1, so MAX_FX - 1 starts fill the table.
    for (int i = 1; i < CFX::MAX_FX; ++i) ASSERT_EQ(FX.AddFX(&forever)->slot, i);
    FXTree::Step();   // replaceability is judged by the update

    const strFXDesc late = Desc(FX_SPARK, 1.0f, "spozniony");
    // The second pass meets the name and rocket flag scribbled into the sink by the first, which
    // is what shows that each refusal clears it.
    for (int refusal = 0; refusal < 2; ++refusal) {
        SCOPED_TRACE(refusal);
        // Deleting the list first means that finding it below proves this very refusal wrote it.
        plat::DeleteFile("!FX.txt");
        strFX* sink = FX.AddFX(&late);
        ASSERT_EQ(sink, &FX.m_FX[0]);
        // Whatever a caller wrote into it last time is gone.
        EXPECT_FALSE(sink->active);
        EXPECT_EQ(sink->name[0], 0);
        EXPECT_EQ(sink->rocket, false);
        CopyText(sink->name, sizeof sink->name, "scribble");
        sink->rocket = true;
        EXPECT_TRUE(tree.Exists("!FX.txt"));   // written for every refusal
        EXPECT_TRUE(ConsoleHas("MAX_FX exceeded!"));
    }
    const std::string list = tree.Read("!FX.txt");
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the list and ignores the rest.
    EXPECT_EQ(list.rfind("Lista FX:\n \n\nwieczny\n", 0), 0u);
    FXTree::Step();
    EXPECT_FALSE(FX.m_FX[0].active);   // the sink is never updated as an effect
}

// Fillers live 4 seconds, so the edited records have a quarter, an eighth and a sixteenth left.
// Record 100 is nearest its end but still owes an After child, so the choice must fall on 200.
TEST(FXStart, AFullTableReplacesTheEffectNearestItsEndButNotOneWaitingForAnAfterChild) {
    FXTree tree;
    const strFXDesc child = Desc(FX_NONE, 1.0f, "dziecko");
    const strFXDesc filler = Desc(FX_NONE, 4.0f, "zwykly");
    for (int i = 1; i < CFX::MAX_FX; ++i) FX.AddFX(&filler);
    FX.m_FX[300].lifeLeft = 1.0f;    // a quarter left
    FX.m_FX[200].lifeLeft = 0.5f;    // an eighth left
    FX.m_FX[100].lifeLeft = 0.25f;   // least left, but an After child is pending
    FX.m_FX[100].afterDesc[0] = &child;
    // The long delay keeps the child pending through the step; if it had already started, record
    // 100 would no longer be protected.
    FX.m_FX[100].afterTimer[0] = 100.0f;
    // The update works out the replaceable marks from the edited lives, so the step must come
    // after the edits and before the new start.
    FXTree::Step();
    EXPECT_FALSE(FX.m_FX[100].replaceable);
    EXPECT_TRUE(FX.m_FX[200].replaceable);

    const strFXDesc fresh = Desc(FX_SPARK, 1.0f, "nowy");
    strFX* fx = FX.AddFX(&fresh);
    EXPECT_EQ(fx, &FX.m_FX[200]);
    EXPECT_STREQ(fx->name, "nowy");
    EXPECT_EQ(fx->frames, 0u);
    EXPECT_STREQ(FX.m_FX[100].name, "zwykly");
}

// The gate is strict: frames 150 and 200 start the effect without its explosion, and 201 is the
// first to explode.
TEST(FXStart, AnExplosionWaitsForTheWorldsTwoHundredthFrame) {
    for (const uint32_t frame : {150u, 200u, 201u}) {
        SCOPED_TRACE(frame);
        FXTree tree;
        GameSettings.raporttechs = true;
        MainGame.SetWorldFrame(frame);
        strFXDesc d = Desc(FX_NONE, 1.0f, "wybuch");
        d.position = Vec3{0, 0, 400};
        d.explosionPower = 100;
        EXPECT_TRUE(FX.AddFX(&d)->active);   // it shows either way
        const bool explodes = frame > 200;
        // Looks for a lit strobe at the effect's position in every strobe slot, so the test does
        // not depend on which one the explosion takes.
        bool strobe = false;
        for (int i = 0; i < RendererTestAccess::kStrobes; ++i)
            strobe |= RendererTestAccess::StroboTime()[i] > 0 && RendererTestAccess::StroboPos()[i] == d.position;
        EXPECT_EQ(strobe, explodes);
        // Without an explosion the report may not exist. Empty text then makes the searches below
        // fail, as expected for those frames.
        const std::string techs = tree.Exists("!techs.txt") ? tree.Read("!techs.txt") : "";
        EXPECT_EQ(techs.find("AddFX wola eksplozje: wybuch") != std::string::npos, explodes);
        EXPECT_EQ(techs.find("Engine::HandleExplosion") != std::string::npos, explodes);
        EXPECT_EQ(techs.find("Po zawolaniu eksplozji") != std::string::npos, explodes);
    }
}

// An emitter at (0, 0, 300) whose "dysza" socket sits 60 above it.
class SocketTree : public FXTree {
public:
    SocketTree() {
        // The socket file must be on disk before Init reads the definitions.
        Write("scripts/mesh_sockets/emiter.txt", "mesh_filename emiter.x\nsocket dysza 0 0 60\n");
        MeshSocketsMgr.Init();
        emitter = Add(OT_MESH, "emiter.x");
        Move({0, 0, 300});
    }
    void Move(const Vec3& to) const { Engine.SetObjectPosition(emitter, &to); }
    HOBJECT emitter = nullptr;
};

TEST(FXSockets, AnEffectOnASocketStartsThereAndFollowsItWithItsOwnCopyOfTheName) {
    SocketTree tree;
    strFXDesc d = Desc(FX_SPARK);
    d.position = Vec3{0, 0, 10};   // an offset in the socket's frame
    char socket[16] = "dysza";
    strFX* fx = FX.AddFX(&d, tree.emitter, socket, true);
    // The socket's local (0, 0, 60) comes out as 60 up in the world, while the effect's own offset
    // of 10 comes out along world z: 300 + 10 = 310.
    ExpectNear(fx->position, {0, 60, 310});
    EXPECT_STREQ(fx->socket, "dysza");
    // If the effect kept the caller's pointer, the step below would look up "gone" and print the
    // console complaint that the last check rules out.
    CopyText(socket, sizeof socket, "gone");   // the caller's text dies

    tree.Move({100, 0, 300});
    FXTree::Step();
    // The drawn position is the moved socket itself, (100, 60, 300). The offset of 10 that shifted
    // the start is not part of it.
    ExpectNear(fx->drawPosition, {100, 60, 300});
    EXPECT_FALSE(ConsoleHas("FX nie czyta socketa"));
}

// A missing socket does not refuse the effect: it starts at the object's origin, reports the name,
// and still follows the object when that moves.
TEST(FXSockets, ASocketThatCannotBeReadPlacesTheEffectOnItsObject) {
    SocketTree tree;
    strFXDesc d = Desc(FX_SPARK);
    strFX* fx = FX.AddFX(&d, tree.emitter, "brak", true);
    EXPECT_TRUE(fx->active);
    ExpectNear(fx->position, {0, 0, 300});
    EXPECT_TRUE(ConsoleHas("FX nie czyta socketa brak"));
    tree.Move({0, 50, 300});
    FXTree::Step();
    ExpectNear(fx->drawPosition, {0, 50, 300});
}

TEST(FXSockets, AnOverLongSocketNameIsCutWithAConsoleLine) {
    SocketTree tree;
    // Must stay longer than kSocketBytes, or nothing would be cut. The last byte of the record's
    // buffer is kept for the terminator.
    const std::string name(100, 's');
    strFXDesc d = Desc(FX_NONE);
    strFX* fx = FX.AddFX(&d, tree.emitter, name.c_str(), false);
    EXPECT_EQ(std::string(fx->socket), name.substr(0, strFX::kSocketBytes - 1));
    EXPECT_TRUE(ConsoleHas("Effect socket name too long, cut"));
}

TEST(FXMesh, AMeshEffectMakesItsObjectAndDeletesItWhenItEnds) {
    FXTree tree;
    FXTree::WriteMesh("odlamek.x");
    strFXDesc d = Desc(FX_MESH, 0.0f, "odlamek");
    CopyText(d.file, sizeof d.file, "odlamek.x");
    d.position = Vec3{0, 0, 200};
    d.scale = Vec3{2, 2, 2};
    d.objectFlags = 0x10;
    d.objectFlags2 = 0x8;
    strFX* fx = FX.AddFX(&d);
    // The handle is saved now because the record is not to be relied on once the effect ends.
    // Reading it afterwards depends on the engine marking a deleted object unused and keeping its
    // memory.
    HOBJECT mesh = fx->meshObject;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_nKind, KIND_EFFECT_MESH);
    EXPECT_EQ(mesh->m_nFlags, 0x10u | OF_VISIBLE | OF_NOT_LIT);
    EXPECT_EQ(mesh->m_nFlags2, 0x8u | OF2_GROUND_LIT);
    EXPECT_EQ(mesh->m_vPosition, d.position);
    float sx = 0, sy = 0, sz = 0;
    Engine.GetObjectScale(mesh, &sx, &sy, &sz);
    EXPECT_EQ(sx, 2.0f);
    FXTree::Step(4);
    EXPECT_FALSE(fx->active);
    EXPECT_FALSE(mesh->m_bUsed);
}

// Unlike a sprite, which is refused without a file, a mesh effect with no file name still starts
// and leaves a console line.
TEST(FXMesh, AMeshEffectWithoutAFileSaysSoAndStillAsks) {
    FXTree tree;
    const strFXDesc d = Desc(FX_MESH, 1.0f, "bezpliku");
    EXPECT_TRUE(FX.AddFX(&d)->active);
    EXPECT_TRUE(ConsoleHas("bezpliku tworzy mesha bez nazwy!"));
}

TEST(FXRemove, OutOfTableAndFreeSlotsAreLeftAlone) {
    FXTree tree;
    const strFXDesc d = Desc(FX_NONE);
    FX.AddFX(&d);
    // One past the end, below the start, the sink, and a slot that holds nothing: the live effect
    // in slot 1 must survive all four calls.
    for (const int slot : {CFX::MAX_FX, -1, 0, 5}) FX.RemoveFX(slot);
    EXPECT_EQ(FX.CountLive(), 1);
    FX.RemoveAllFX();
    EXPECT_EQ(FX.CountLive(), 0);
}

TEST(FXByName, UnknownNamesAreSaidAndAPlacedStartAddsTheOffset) {
    FXTree tree;
    // An unknown name gives null, whereas a refused AddFX gives the sink, so callers starting
    // effects by name must check the result.
    EXPECT_EQ(FX.AddFXByName("nieznany", nullptr, nullptr), nullptr);
    EXPECT_TRUE(ConsoleHas("Effect nieznany not found"));
    EXPECT_EQ(FX.AddFXAttached("nieznany2", nullptr, nullptr, false), nullptr);
    EXPECT_TRUE(ConsoleHas("Effect nieznany2 not found"));
    EXPECT_EQ(FX.AddFXByName("", nullptr, nullptr), nullptr);

    tree.Write("afx/krew.afx", "Type BloodDrop\nPos 0 10 0\nLife_Time 1\n");
    FX.ReadAllDescriptions();
    const Vec3 at{5, 0, 5};
    const ERotation turned(1.0f, 0, 0);
    // The file is krew.afx and the request is in capitals, so the lookup ignores case.
    strFX* fx = FX.AddFXByName("KREW", &at, &turned);
    ASSERT_NE(fx, nullptr);
    // The given place plus the description's offset: (5, 0, 5) + (0, 10, 0).
    EXPECT_EQ(fx->position, (Vec3{5, 10, 5}));
    EXPECT_EQ(fx->orientation, turned);
    // A blood drop darkens what it covers; the shared description is not changed.
    EXPECT_TRUE(fx->multiply);
    EXPECT_TRUE(fx->blendFlags & FXBLEND_MULTIPLY);
    EXPECT_FALSE(FX.FindDescription("krew")->multiply);
}

TEST(FXWorld, EntryReadsTheDescriptionsAndExitEndsEveryEffect) {
    FXTree tree;
    tree.Write("afx/dym.afx", "Type Spark\nLife_Time -1\n");
    FX.OnEnterWorld();
    ASSERT_NE(FX.FindDescription("dym"), nullptr);
    FX.AddFXByName("dym", nullptr, nullptr);
    FXTree::WriteMesh("odlamek.x");
    // Both effects have endless lives, so only the exit can end them. It must also delete the mesh
    // object and release the streak buffer.
    strFXDesc mesh = Desc(FX_MESH, -1.0f);
    CopyText(mesh.file, sizeof mesh.file, "odlamek.x");
    HOBJECT object = FX.AddFX(&mesh)->meshObject;
    EXPECT_EQ(FX.CountLive(), 2);
    FX.OnExitWorld();
    EXPECT_EQ(FX.CountLive(), 0);
    EXPECT_FALSE(object->m_bUsed);
    EXPECT_EQ(FX.m_pStreakVB.Get(), nullptr);
}

TEST(FXSegmentHit, ShortSegmentsNeverHitAndAHitGivesPointAndNormal) {
    FXTree tree;
    FXTree::AddAt(OT_MESH, {0, 0, 300});   // its near face at z = 260
    // This segment crosses the face at z = 260 but is only about 0.51 long, so it is rejected for
    // its length and its ends stay untouched.
    Vec3 a{0, 0, 259.8f}, b{0, 0.1f, 260.3f};
    EXPECT_FALSE(FX.FindSegmentHit(&a, &b, nullptr, false, nullptr, false, false));
    EXPECT_EQ(a, (Vec3{0, 0, 259.8f}));
    a = Vec3{0, 0, 0};
    b = Vec3{0.5f, 0.4f, 0};
    EXPECT_FALSE(FX.FindSegmentHit(&a, &b, nullptr, false, nullptr, false, false));

    a = Vec3{0, 0, 200};
    b = Vec3{0, 0, 280};
    // Both points are inputs and outputs: on a hit the first becomes the hit point and the second
    // the surface normal, here facing back along the segment. Callers that need the original ends
    // must keep copies.
    ASSERT_TRUE(FX.FindSegmentHit(&a, &b, nullptr, false, nullptr, false, false));
    ExpectNear(a, {0, 0, 260});
    ExpectNear(b, {0, 0, -1});
}

} // namespace
