// The sprite manager on the recording device: records per texture, the
// visibility test, the quads written into the blend buffers, and drawing.
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "render/SpriteMgr.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace rendertest;

// Sprites go in through the engine's AddObject, and the tests then follow them through the
// manager. Engine calls change a sprite's record at once, while the visibility flag, the vertices
// and the drawn counts are those of the last Update. A test that changes a sprite or the camera
// therefore calls Update before it looks at the counts, and Render after that if it checks draws.
// The checks read the record, its texture's group and the group's buffer for each pass, or the
// call log of the recording device. Engine, Camera, Renderer, SpriteMgr and GameSettings are
// globals, so the fixture sets the scene up again before each test.
constexpr float kFar = 10000.0f;

// GoogleTest builds a new fixture object for each test, so file tree and device start fresh. SetUp
// keeps a fixed order: texture files on disk, then the renderer, then the sprite manager, then the
// camera.
class SpriteMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.WriteTga("glow.tga");
        tree.WriteTga("smoke.tga");
        Renderer.Init();
        SpriteMgr.Init();
        // The eye at the origin looking along +z: up +y, right +x.
        const Vec3 eye{};
        Camera.SetPosition(&eye);
        LookAlong(Vec3{0, 0, 1});
        // The range cases place sprites at kFar + 10, so the camera's far distance has to be
        // exactly this value for them to fall just outside it.
        Camera.m_fFarZ = kFar;
        // A short default frame. The retest test replaces it with 0.25 s, because there the time
        // summed over frames decides the result.
        EngineTestAccess::FrameTime() = 0.02f;
    }
    // Also called in the middle of a test to turn the camera round without moving the eye.
    static void LookAlong(const Vec3& direction) {
        const ERotation look(direction);
        Camera.SetOrientation(&look);
    }

    // The defaults give a visible sprite of the normal pass, 20 wide and 10 high, so its corners
    // lie 10 and 5 units from the centre. The result is null when the engine refuses the object,
    // which some tests expect, so callers that need the sprite assert on it.
    static HOBJECT Add(const char* file, const Vec3& at, uint32_t flags2 = 0, uint32_t flags = OF_VISIBLE,
                       const Vec3& size = {20, 10, 1}) {
        ObjectDesc desc;
        desc.type = OT_SPRITE;
        CopyText(desc.fileName, sizeof desc.fileName, file);
        desc.flags = flags;
        desc.flags2 = flags2;
        desc.position = at;
        desc.scale = size;
        return Engine.AddObject(&desc);
    }
    // The group table is indexed by texture id. Asking for the id registers a texture not seen
    // before, so the lookup is meant for the files SetUp wrote; the entry is null while no sprite
    // has made a group for that texture.
    static strSprites* GroupOf(const char* file) { return SpriteMgr.m_pByTexture[Renderer.GetTextureID(file)]; }
    // A result of -1 means the texture has no group, while 0 means the group exists but the last
    // count for this pass was empty. A check against 0 therefore also proves that the group is
    // still there.
    static int Drawn(const char* file, int pass) {
        strSprites* g = GroupOf(file);
        return g ? g->drawn[pass] : -1;
    }
    // The quads of one pass of a group, six vertices each.
    static std::vector<SpriteMgr::Vertex> Quads(const char* file, int pass) {
        // Copies only the part of the buffer that the drawn count covers, for example 2 quads as
        // 12 vertices; what lies behind it is not part of the result. A group without a buffer for
        // the pass gives an empty vector, so callers assert the size before indexing.
        strSprites* g = GroupOf(file);
        std::vector<SpriteMgr::Vertex> v;
        if (!g || !g->buffers[pass]) return v;
        v.resize(size_t(g->drawn[pass]) * 6);
        std::memcpy(v.data(), g->buffers[pass]->Bytes().data(), v.size() * sizeof(SpriteMgr::Vertex));
        return v;
    }
    // The source blend in force at each draw, in order.
    std::vector<uint32_t> SourceBlendsOfDraws() const {
        // Replays the log and remembers the latest SRCBLEND value, noting it at each draw. The
        // prefix with its trailing space is 21 characters long, which is where the number starts.
        // A draw logged before any SRCBLEND line gives 0, so a Clear of the log must come before
        // the Render being examined, not in the middle of it.
        std::vector<uint32_t> blends;
        uint32_t current = 0;
        for (const std::string& t : device->Calls().Texts({CallKind::RenderState, CallKind::Draw})) {
            if (t.rfind("RenderState SRCBLEND ", 0) == 0) current = uint32_t(std::stoul(t.substr(21)));
            if (t.rfind("DrawPrimitive", 0) == 0) blends.push_back(current);
        }
        return blends;
    }

    // Members are destroyed in reverse order, so the device goes before the tree that holds the
    // files.
    RenderTree tree;
    RecordingDevice device;
};

// Every setter is checked straight after its call and without an Update, which pins down that the
// engine writes through to the record and does not wait for the next frame.
TEST_F(SpriteMgrTest, TheEngineReachesTheRecordThroughTheSlot) {
    HOBJECT h = Add("glow.tga", {1, 2, 3}, SPRITE_ADDITIVE, OF_VISIBLE | OF_ORIENTED_SPRITE);
    ASSERT_NE(h, nullptr);
    strSingleSprite* r = SpriteMgr::RecordOf(h);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(h->pObject, r);
    EXPECT_TRUE(r->used);
    EXPECT_EQ(r->object, h);
    EXPECT_EQ(r->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(r->size, (Vec3{20, 10, 1}));
    EXPECT_EQ(r->color, 0xFFFFFFFFu);
    EXPECT_EQ(r->objectFlags, OF_VISIBLE | OF_ORIENTED_SPRITE);
    EXPECT_EQ(r->spriteFlags, SPRITE_ADDITIVE);
    EXPECT_EQ(r->group, GroupOf("glow.tga"));
    EXPECT_EQ(r->group->used, 1);
    EXPECT_EQ(r->group->texture, Renderer.GetTextureID("glow.tga"));

    const Vec3 moved{5, 6, 7};
    Engine.SetObjectPosition(h, &moved);
    EXPECT_EQ(r->position, moved);
    Engine.SetSpriteColor(h, 1.0f, 0.5f, 0.0f, 1.0f);
    // The arguments run alpha, red, green, blue and end up in that order from the top byte. One
    // half becomes 0.5 x 255 = 127.5, cut to 127 or 0x7F, not rounded up to 0x80.
    EXPECT_EQ(r->color, 0xFF7F00FFu);
    Engine.SetObjectScale(h, 3, 4, 5);
    EXPECT_EQ(r->size, (Vec3{3, 4, 5}));
    const ERotation turned(Vec3{1, 0, 0});
    Engine.SetObjectRotation(h, &turned);
    EXPECT_EQ(r->right, turned.right);
    EXPECT_EQ(r->up, turned.up);
    EXPECT_EQ(r->forward, turned.forward);
    // The last argument is the mask of bits to replace. With all bits set the old SPRITE_ADDITIVE
    // goes away instead of being joined by SPRITE_MULTIPLY.
    Engine.SetObjectFlags2(h, SPRITE_MULTIPLY, 0xFFFFFFFF);
    EXPECT_EQ(r->spriteFlags, SPRITE_MULTIPLY);
    Vec3 read{};
    Engine.GetObjectPosition(h, &read);
    EXPECT_EQ(read, moved);

    // Deleting frees the record for the next sprite of the texture; the group stays.
    strSprites* group = r->group;
    Engine.DeleteObject(h);
    // The record can still be read after the delete because it sits in the group's own array, and
    // the group outlives its last sprite.
    EXPECT_FALSE(r->used);
    EXPECT_EQ(group->used, 0);
    EXPECT_EQ(GroupOf("glow.tga"), group);
    HOBJECT again = Add("glow.tga", {});
    EXPECT_EQ(SpriteMgr::RecordOf(again), r);
    EXPECT_EQ(r->color, 0xFFFFFFFFu) << "a reused record starts afresh";
}

TEST_F(SpriteMgrTest, GroupsAreKeptPerTextureNewestFirst) {
    Add("glow.tga", {});
    Add("smoke.tga", {});
    Add("glow.tga", {});
    strSprites* glow = GroupOf("glow.tga");
    strSprites* smoke = GroupOf("smoke.tga");
    ASSERT_TRUE(glow && smoke);
    // The third sprite joined the existing glow group, which raises its count to 2 but does not
    // move it to the front. Order depends on when a group was made, so smoke, made second, is the
    // head.
    EXPECT_EQ(SpriteMgr.m_pGroups, smoke);
    EXPECT_EQ(smoke->next, glow);
    EXPECT_EQ(glow->prev, smoke);
    EXPECT_EQ(glow->next, nullptr);
    EXPECT_EQ(glow->used, 2);
    EXPECT_EQ(smoke->used, 1);

    SpriteMgr.Release();
    EXPECT_EQ(SpriteMgr.m_pGroups, nullptr);
    EXPECT_FALSE(SpriteMgr.m_bReady);
}

TEST_F(SpriteMgrTest, The129thSpriteOfATextureHasNoRecord) {
    GameSettings.raporttechs = true;
    // All sprites share one visible spot 100 units ahead, so that the Update at the end can count
    // the full 128 as drawn.
    for (int i = 0; i < strSprites::MAX_SINGLE_SPRITES; ++i) ASSERT_NE(Add("glow.tga", {0, 0, 100}), nullptr) << i;
    strSprites* group = GroupOf("glow.tga");
    EXPECT_EQ(group->used, 128);

    // Through the engine the object is refused outright.
    EXPECT_EQ(Add("glow.tga", {0, 0, 100}), nullptr);
    // Straight to the manager: the slot keeps no record and every operation
    // on it leaves the group alone.
    ObjectSlot slot{};
    slot.m_nType = OT_SPRITE;
    slot.m_bUsed = 1;
    slot.pSpriteRecord = slot.pObject = &slot;   // whatever it held before is cleared
    ObjectDesc desc;
    desc.type = OT_SPRITE;
    CopyText(desc.fileName, sizeof desc.fileName, "glow.tga");
    // The engine hands back null for a refused sprite and leaves no slot to look at, so a slot
    // built by hand is passed to the manager directly.
    SpriteMgr.AddSprite(&slot, &desc);
    EXPECT_EQ(slot.pSpriteRecord, nullptr);
    EXPECT_EQ(slot.pObject, nullptr);
    const Vec3 far{9, 9, 9};
    SpriteMgr.SetPosition(&slot, &far);
    SpriteMgr.SetColor(&slot, 0);
    SpriteMgr.RemoveSprite(&slot);
    EXPECT_EQ(group->used, 128);
    // Walks all records, since a write meant for the slot without a record could land in any of
    // them. The values passed above, (9, 9, 9) and colour 0, differ from what every record holds,
    // so a stray write would show.
    for (const strSingleSprite& r : group->records) {
        EXPECT_EQ(r.position, (Vec3{0, 0, 100}));
        EXPECT_EQ(r.color, 0xFFFFFFFFu);
    }
    const auto lines = tree.LogLines("!techs.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Przekroczono MAX_SINGLE_SPRITES"), lines.end());

    SpriteMgr.Update();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 128);
}

TEST_F(SpriteMgrTest, SpritesAddedWhileSpritesAreOffNeverGetARecord) {
    GameSettings.DrawSprites = false;
    HOBJECT h = Add("glow.tga", {0, 0, 100});
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(SpriteMgr.m_pGroups, nullptr);
    GameSettings.DrawSprites = true;
    EXPECT_EQ(SpriteMgr.m_pGroups, nullptr);

    // With sprites off nothing is updated or drawn, and turned on again the
    // sprites made meanwhile are drawn.
    ASSERT_NE(Add("glow.tga", {0, 0, 100}), nullptr);
    GameSettings.DrawSprites = false;
    SpriteMgr.Update();
    SpriteMgr.Render();
    // Zero and not -1: the sprite was added while sprites were on, so its group exists, but the
    // Update made with sprites off counted nothing.
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 0);
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 0u);
    GameSettings.DrawSprites = true;
    SpriteMgr.Update();
    SpriteMgr.Render();
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 1u);
}

TEST_F(SpriteMgrTest, VisibleWithinSixtyDegreesInFrontAndInRange) {
    const float deg = 3.14159265f / 180.0f;
    struct Case {
        const char* what;
        Vec3 at;
        uint32_t flags2;
        bool drawn;
    };
    // The cone is tested one degree to either side of its edge: cos 59 is about 0.515 and cos 61
    // about 0.485, with cos 60 = 0.5 between them. SPRITE_FAR_RANGE lifts the far distance, so
    // 10010 passes, but keeps the cone and has its own end at 16000. A sprite on the eye has no
    // direction to measure and counts as not visible.
    const Case cases[] = {
        {"straight ahead", {0, 0, 1000}, 0, true},
        {"59 degrees off", {1000 * std::sin(59 * deg), 0, 1000 * std::cos(59 * deg)}, 0, true},
        {"61 degrees off", {1000 * std::sin(61 * deg), 0, 1000 * std::cos(61 * deg)}, 0, false},
        {"61 degrees above", {0, 1000 * std::sin(61 * deg), 1000 * std::cos(61 * deg)}, 0, false},
        {"behind", {0, 0, -1000}, 0, false},
        {"behind with far range", {0, 0, -1000}, SPRITE_FAR_RANGE, false},
        {"beside with far range", {1000, 0, 0}, SPRITE_FAR_RANGE, false},
        {"past the far distance", {0, 0, kFar + 10}, 0, false},
        {"past the far distance with far range", {0, 0, kFar + 10}, SPRITE_FAR_RANGE, true},
        {"past 16000 with far range", {0, 0, 16010}, SPRITE_FAR_RANGE, false},
        {"on the eye", {0, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        HOBJECT h = Add("glow.tga", c.at, c.flags2);
        ASSERT_NE(h, nullptr) << c.what;
        SpriteMgr.Update();
        EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), c.drawn ? 1 : 0) << c.what;
        // Deleting the sprite keeps the next count at 0 or 1. The next case gets a new sprite
        // whose first Update must test it at once, whatever its distance.
        Engine.DeleteObject(h);
    }
}

TEST_F(SpriteMgrTest, FarSpritesAreRetestedLessOften) {
    // 5120 units away: looked at again once a second, unless tested every frame.
    HOBJECT lazy = Add("glow.tga", {0, 0, 5120});
    HOBJECT eager = Add("smoke.tga", {0, 0, 5120}, 0, OF_VISIBLE | OF_ALWAYS_TEST);
    ASSERT_TRUE(lazy && eager);
    // A quarter is exact in binary floating point, so four frames add up to exactly one second and
    // the retest falls on a known frame.
    EngineTestAccess::FrameTime() = 0.25f;
    SpriteMgr.Update();
    EXPECT_TRUE(SpriteMgr::RecordOf(lazy)->visible);
    EXPECT_TRUE(SpriteMgr::RecordOf(eager)->visible);

    // Both sprites are now behind the camera. The lazy one keeps its old result at 0.25, 0.5 and
    // 0.75 s, and the one with OF_ALWAYS_TEST loses its visibility in the first Update.
    LookAlong(Vec3{0, 0, -1});
    for (int frame = 1; frame <= 3; ++frame) {
        SpriteMgr.Update();
        EXPECT_TRUE(SpriteMgr::RecordOf(lazy)->visible) << "0.25 s x " << frame;
        EXPECT_FALSE(SpriteMgr::RecordOf(eager)->visible) << frame;
    }
    SpriteMgr.Update();   // a whole second since the last test
    EXPECT_FALSE(SpriteMgr::RecordOf(lazy)->visible);
}

TEST_F(SpriteMgrTest, BillboardAndOwnAxesQuads) {
    HOBJECT billboard = Add("glow.tga", {0, 0, 100});
    ASSERT_NE(billboard, nullptr);
    Engine.SetSpriteColor(billboard, 0.5f, 1.0f, 0.0f, 0.0f);
    // Own axes: looking along +x, so its right axis is -z.
    HOBJECT own = Add("smoke.tga", {0, 0, 100}, 0, OF_VISIBLE | OF_ORIENTED_SPRITE);
    const ERotation alongX(Vec3{1, 0, 0});
    Engine.SetObjectRotation(own, &alongX);
    SpriteMgr.Update();

    struct Expected {
        Vec3 at;
        float u, v;
    };
    // Two triangles in the order top left, top right, bottom right, then bottom right, bottom
    // left, top left. With right = +x and up = +y the corners are the centre (0, 0, 100) plus or
    // minus 10 and 5.
    const Expected facing[6] = {{{-10, 5, 100}, 0, 0}, {{10, 5, 100}, 1, 0},  {{10, -5, 100}, 1, 1},
                                {{10, -5, 100}, 1, 1}, {{-10, -5, 100}, 0, 1}, {{-10, 5, 100}, 0, 0}};
    // The left edge is the centre minus the right axis times 10. As that axis is -z, the left
    // edge, with u = 0, lies at z = 110 and the right edge at z = 90, while x stays 0.
    const Expected laid[6] = {{{0, 5, 110}, 0, 0}, {{0, 5, 90}, 1, 0},   {{0, -5, 90}, 1, 1},
                              {{0, -5, 90}, 1, 1}, {{0, -5, 110}, 0, 1}, {{0, 5, 110}, 0, 0}};
    struct Sprite {
        const char* file;
        const Expected* expected;
        uint32_t color;
    };
    for (const Sprite& s : {Sprite{"glow.tga", facing, 0x7FFF0000u}, Sprite{"smoke.tga", laid, 0xFFFFFFFFu}}) {
        const auto v = Quads(s.file, strSprites::kNormal);
        ASSERT_EQ(v.size(), 6u) << s.file;
        // Positions come from arithmetic and get a tolerance; texture coordinates and colour must
        // match exactly.
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(v[i].x, s.expected[i].at.x, 1e-4f) << s.file << " vertex " << i;
            EXPECT_NEAR(v[i].y, s.expected[i].at.y, 1e-4f) << s.file << " vertex " << i;
            EXPECT_NEAR(v[i].z, s.expected[i].at.z, 1e-4f) << s.file << " vertex " << i;
            EXPECT_EQ(v[i].u, s.expected[i].u) << s.file << " vertex " << i;
            EXPECT_EQ(v[i].v, s.expected[i].v) << s.file << " vertex " << i;
            EXPECT_EQ(v[i].color, s.color) << s.file << " vertex " << i;
        }
    }
}

TEST_F(SpriteMgrTest, GrowingSpritesDoubleFromOneHundredToFourHundredUnits) {
    struct Case {
        float distance;
        float width;   // the size is 20 wide
    };
    // Up to 100 units the size is unchanged, and the other cases fit a factor of the square root
    // of distance / 100: 400 gives 2 and a width of 40, 1600 gives 4 and a width of 80.
    for (const Case c : {Case{50, 20}, Case{100, 20}, Case{400, 40}, Case{1600, 80}}) {
        HOBJECT h = Add("glow.tga", {0, 0, c.distance}, SPRITE_GROWS);
        SpriteMgr.Update();
        const auto v = Quads("glow.tga", strSprites::kNormal);
        ASSERT_EQ(v.size(), 6u) << c.distance;
        // Vertices 0 and 1 span the top edge and 0 and 4 the left edge. Height is checked as half
        // the width because the sprite is 20 x 10 and both sides must grow alike.
        EXPECT_NEAR(v[1].x - v[0].x, c.width, 1e-3f) << c.distance;
        EXPECT_NEAR(v[0].y - v[4].y, c.width / 2, 1e-3f) << c.distance;
        Engine.DeleteObject(h);
    }
    // Without the flag the size stays.
    Add("glow.tga", {0, 0, 400});
    SpriteMgr.Update();
    const auto v = Quads("glow.tga", strSprites::kNormal);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[1].x - v[0].x, 20.0f, 1e-3f);
}

TEST_F(SpriteMgrTest, HiddenOrDarkSpritesWriteNoQuads) {
    HOBJECT shown = Add("glow.tga", {0, 0, 100});
    HOBJECT hidden = Add("glow.tga", {0, 0, 100}, 0, 0);
    ASSERT_TRUE(shown && hidden);
    SpriteMgr.Update();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 1);
    // The second argument holds the new values and the third the mask, so this sets the visible
    // bit and leaves the other flags alone; 0 with the same mask further down clears it.
    Engine.SetObjectFlags(hidden, OF_VISIBLE, OF_VISIBLE);
    SpriteMgr.Update();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 2);
    Engine.SetObjectFlags(shown, 0, OF_VISIBLE);
    Engine.DeleteObject(hidden);
    SpriteMgr.Update();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 0);
}

TEST_F(SpriteMgrTest, AGroupWhoseLastSpriteHidesItIsNotDrawn) {
    Add("glow.tga", {0, 0, 100});
    Add("smoke.tga", {0, 0, 100});
    SpriteMgr.Update();
    SpriteMgr.Render();
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 2u);

    Add("glow.tga", {0, 0, 200}, SPRITE_HIDDEN_GROUP);
    // The log still holds the two draws of the first Render and would spoil the count below.
    device->Calls().Clear();
    SpriteMgr.Update();
    SpriteMgr.Render();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 2) << "the quads are written, the group is not drawn";
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 1u);

    // Changing the flags later keeps the group as its last added sprite left it.
    HOBJECT last = Add("smoke.tga", {0, 0, 100});
    Engine.SetObjectFlags2(last, SPRITE_HIDDEN_GROUP, 0xFFFFFFFF);
    EXPECT_FALSE(GroupOf("smoke.tga")->hidden);
    Add("glow.tga", {0, 0, 100});
    EXPECT_FALSE(GroupOf("glow.tga")->hidden) << "a later sprite without the flag shows the group again";
}

// A group has the buffers its first sprite asked for and never gets more: a
// later sprite of another blend mode in the same texture's group is not drawn,
// neither when it is added so nor when its flags are changed to it.
TEST_F(SpriteMgrTest, ASpriteOfABlendModeItsGroupWasNotMadeForIsNotDrawn) {
    HOBJECT additive = Add("glow.tga", {0, 0, 100}, SPRITE_ADDITIVE);
    HOBJECT normal = Add("glow.tga", {0, 0, 100});
    ASSERT_TRUE(additive && normal);
    ASSERT_NE(GroupOf("glow.tga"), nullptr);
    EXPECT_TRUE(GroupOf("glow.tga")->buffers[strSprites::kAdditive]);
    EXPECT_FALSE(GroupOf("glow.tga")->buffers[strSprites::kNormal]);
    SpriteMgr.Update();
    SpriteMgr.Render();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kAdditive), 1);
    EXPECT_EQ(Drawn("glow.tga", strSprites::kNormal), 0);
    EXPECT_EQ(SourceBlendsOfDraws(), (std::vector<uint32_t>{kBlendSrcColor}));

    // Switched to multiply later: still no buffer for it; the additive one
    // asking for both passes is drawn in the one its group has.
    Engine.SetObjectFlags2(normal, SPRITE_MULTIPLY, 0xFFFFFFFF);
    // Of the two sprites, only this one still has a pass with a buffer. The other is now purely
    // multiplying and adds nothing, which leaves one additive quad and one draw.
    Engine.SetObjectFlags2(additive, SPRITE_ADDITIVE | SPRITE_MULTIPLY, 0xFFFFFFFF);
    EXPECT_FALSE(GroupOf("glow.tga")->buffers[strSprites::kMultiply]);
    device->Calls().Clear();
    SpriteMgr.Update();
    SpriteMgr.Render();
    EXPECT_EQ(Drawn("glow.tga", strSprites::kAdditive), 1);
    EXPECT_EQ(Drawn("glow.tga", strSprites::kMultiply), 0);
    EXPECT_EQ(SourceBlendsOfDraws(), (std::vector<uint32_t>{kBlendSrcColor}));

    // A sprite asking for both passes makes both buffers of a new group.
    Add("smoke.tga", {0, 0, 100}, SPRITE_ADDITIVE | SPRITE_MULTIPLY);
    EXPECT_TRUE(GroupOf("smoke.tga")->buffers[strSprites::kAdditive]);
    EXPECT_TRUE(GroupOf("smoke.tga")->buffers[strSprites::kMultiply]);
    EXPECT_FALSE(GroupOf("smoke.tga")->buffers[strSprites::kNormal]);
}

TEST_F(SpriteMgrTest, DrawingSetsEachPassAndPutsTheStatesBack) {
    // A light's glow group drawn without the depth test, then a smoke group
    // with it, whose sprite is drawn in both the additive and the multiply pass.
    Add("smoke.tga", {0, 0, 100}, SPRITE_ADDITIVE | SPRITE_MULTIPLY);
    // Added second, so its group comes before smoke in the list. OF_NOT_LIT is what makes this
    // group draw without the depth test.
    Add("glow.tga", {0, 0, 100}, SPRITE_ADDITIVE, OF_VISIBLE | OF_NOT_LIT);
    SpriteMgr.Update();

    Device& d = *device;
    // Values that differ from what the sprite passes set, such as a subtracting blend operation
    // and an odd alpha reference, so that a state not put back is noticed.
    const std::pair<RenderState, uint32_t> before[] = {
        {RenderState::BlendOp, kBlendOpSubtract}, {RenderState::AlphaBlendEnable, 0},
        {RenderState::SrcBlend, kBlendOne},       {RenderState::DestBlend, kBlendZero},
        {RenderState::AlphaTestEnable, 1},        {RenderState::AlphaRef, 77},
        {RenderState::AlphaFunc, kCmpLess},       {RenderState::ZEnable, 1},
        {RenderState::ZWriteEnable, 1},
    };
    for (const auto& [state, value] : before) d.SetRenderState(state, value);
    // Cleared after the states are set and Update has run, so the log read below holds the calls
    // of Render alone.
    d.Calls().Clear();
    SpriteMgr.Render();

    for (const auto& [state, value] : before) EXPECT_EQ(d.GetRenderState(state), value) << RenderStateName(state);
    EXPECT_EQ(d.GetRenderState(RenderState::CullMode), kCullCCW);

    // The draws in pass order, newest group first, each with its depth test,
    // vertices of FVF 0x142 and two triangles a quad.
    std::vector<std::string> seen;
    // Starts true because ZENABLE was set to 1 before the log was cleared; a draw ahead of any
    // logged change would use that value.
    bool depth = true;
    for (const std::string& t : d.Calls().Texts()) {
        if (t.rfind("RenderState ZENABLE ", 0) == 0) depth = t.back() == '1';
        if (t.rfind("DrawPrimitive", 0) == 0) seen.push_back(t + (depth ? " depth" : " nodepth"));
    }
    // Three draws from two sprites: glow additive, smoke additive, smoke multiply. One quad each
    // makes two triangles.
    EXPECT_EQ(seen, (std::vector<std::string>{"DrawPrimitive TRIANGLELIST 0 2 nodepth",
                                              "DrawPrimitive TRIANGLELIST 0 2 depth",
                                              "DrawPrimitive TRIANGLELIST 0 2 depth"}));
    const auto texts = d.Calls().Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SetFVF 0x142"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "RenderState ZWRITEENABLE 0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextureStageState 1 COLOROP 1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TextureStageState 4 ALPHAOP 1"), texts.end());
    EXPECT_EQ(SourceBlendsOfDraws(), (std::vector<uint32_t>{kBlendSrcColor, kBlendSrcColor, kBlendZero}));

    // Not ready: nothing at all.
    SpriteMgr.Release();
    // The device itself is still there after the release, so an empty log shows that the manager
    // stopped by its own ready flag and not for want of a device.
    d.Calls().Clear();
    SpriteMgr.Update();
    SpriteMgr.Render();
    EXPECT_TRUE(d.Calls().All().empty());
}

} // namespace
