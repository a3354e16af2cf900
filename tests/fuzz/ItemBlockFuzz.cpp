// The items' block of a saved game read as the save manager reads it, with a
// rifle and a medkit described. Whatever the block, the items made from it
// lie in the world or are carried, hold no negative cartridges and sit where
// a number can say; saved again and read back, they write the same bytes.
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MemoryStream.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: after loading the items' block %s\n", what);
    std::abort();
}

// Every item marks its place with this box.
const char* const kMarker =
    "xof 0303txt 0032\nMesh {\n 8;\n"
    " -8;0;-8;, 8;0;-8;, 8;16;-8;, -8;16;-8;,\n"
    " -8;0;8;, 8;0;8;, 8;16;8;, -8;16;8;;\n"
    " 6;\n 4;0,3,2,1;, 4;5,6,7,4;, 4;4,7,3,0;, 4;1,2,6,5;, 4;3,7,6,2;, 4;4,0,1,5;;\n"
    "}\n";

void Describe(const char* name, int32_t id, bool weapon) {
    ItemDescription* d = ItemMgr.AddDescription();
    std::snprintf(d->Name, sizeof d->Name, "%s", name);
    d->Unique_Id = id;
    d->Weapon = weapon;
    d->PainKiller = !weapon;
    d->Ammo = weapon ? 30 : 0;
}

std::vector<uint8_t> SavedBlock() {
    test::MemoryStream f;
    if (!ItemMgr.SaveGame(f)) Finding("could not be saved");
    std::vector<uint8_t> bytes = f.Bytes();
    return bytes;
}

// An item the block made holds what a game writes: cartridges and factors 0
// or more, a lifetime within a day, a place within the world's reach or where
// carried items are parked (1e8 along every axis).
void Plausible(const ItemInstance& item) {
    auto within = [](const char* what, double value, double low, double high) {
        if (!fuzz::Within(value, low, high)) fuzz::Implausible(std::string("items' block: ") + what + " " + std::to_string(value));
    };
    within("spare cartridges", item.spare, 0, 1000000);
    within("magazine", item.magazine, 0, 1000000);
    for (float v : {item.aimFov, item.dispersion, item.movement, item.scale}) within("a factor", v, 0, 1.0e6);
    within("reserved", item.reserved, -1.0e6, 1.0e6);
    within("time since the last shot", item.timeSinceShot, 0, 1.0e9);
    within("lifetime", item.lifetime, 0, 86400);
    if (item.object) {
        Vec3 at;
        Engine.GetObjectPosition(item.object, &at);
        for (float c : {at.x, at.y, at.z}) within("position", c, -1.0e9, 1.0e9);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("prefabs/special/marker.x", kMarker);
    ItemMgr.Reset();
    Describe("Rifle", 7, true);
    Describe("Medkit", 12, false);

    plat::ByteReader file(data, size);
    ItemMgr.LoadGame(file);

    for (const ItemInstance& item : ItemMgr.m_Items) {
        if (!item.used) continue;
        if (item.state != ItemInstance::kStateInWorld && item.state != ItemInstance::kStateCarried)
            Finding("left an item in a state the block never holds");
        if (item.spare < 0 || item.magazine < 0) Finding("left negative cartridges");
        if (!item.desc) Finding("left an item without its description");
        Plausible(item);
        if (item.object) {
            Vec3 at;
            Engine.GetObjectPosition(item.object, &at);
            if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z))
                Finding("put an item nowhere a number can say");
        }
    }

    const std::vector<uint8_t> saved = SavedBlock();
    ItemMgr.RemoveAllItems();
    test::MemoryStream again;
    again.Writer().WriteBytes(saved.data(), saved.size());
    again.Rewind();
    if (!ItemMgr.LoadGame(again)) Finding("refused its own block");
    if (SavedBlock() != saved) Finding("wrote other bytes after its own block was read back");
    ItemMgr.RemoveAllItems();
    ItemMgr.Reset();
    return 0;
}
