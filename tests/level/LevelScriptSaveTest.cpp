// The level scripts' block of a saved game: its bytes, the round trip of every
// kind of variable, and the refusal of a block that is cut short.
#include "tests/level/LevelScriptTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using scripttest::ScriptTree;

namespace {

std::vector<uint8_t> SavedBlock() {
    test::MemoryStream f;
    EXPECT_TRUE(GameAI.SaveGame(f));
    std::vector<uint8_t> bytes = f.Bytes();
    return bytes;
}

bool LoadBlock(const std::vector<uint8_t>& bytes) {
    test::MemoryStream f;
    if (!bytes.empty()) f.Writer().WriteBytes(bytes.data(), bytes.size());
    f.Rewind();
    const bool loaded = GameAI.LoadGame(f);
    return loaded;
}

// Every variable, newest first, as "name bool counter set value".
std::vector<std::string> Variables() {
    std::vector<std::string> out;
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
        out.push_back(std::string(v->name) + " " + std::to_string(v->isBool) + " " + std::to_string(v->isCounter) +
                      " " + std::to_string(v->set) + " " + std::to_string(v->value));
    return out;
}

void AppendEntry(std::vector<uint8_t>& b, const char* name, bool isBool, bool isCounter, float value, bool set) {
    b.push_back(1);
    char field[64] = {};
    std::strncpy(field, name, sizeof field);
    b.insert(b.end(), field, field + sizeof field);
    b.push_back(isBool);
    b.push_back(isCounter);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    b.push_back(set);
}

}  // namespace

TEST(LevelScriptSave, TheBlockHoldsEveryVariableNewestFirstAndEndsWithAZero) {
    ScriptTree tree;
    tree.Script("level.txt", "licznik czas\n");
    GameAI.Init();
    GameAI.FindVariable("czas")->value = 2.5f;
    GameAI.SetVariable("alarm", ScriptTree::AddAt(OT_MESH, {}));   // setters are not saved
    std::vector<uint8_t> expected;
    AppendEntry(expected, "alarm", true, false, 0.0f, true);
    AppendEntry(expected, "czas", false, true, 2.5f, false);
    expected.push_back(0);
    EXPECT_EQ(SavedBlock(), expected);

    GameAI.DeleteVariables();
    EXPECT_EQ(SavedBlock(), std::vector<uint8_t>{0});
}

// As the save manager loads: the variables deleted, then the block read. A
// variable no script declares comes back too; setters stay empty.
TEST(LevelScriptSave, AGameLoadedBackHasEveryVariableAsItWasSaved) {
    ScriptTree tree;
    tree.Script("level.txt", "bool alarm\nlicznik czas\nbool cisza\n");
    GameAI.Init();
    HOBJECT lever = ScriptTree::AddAt(OT_MESH, {});
    GameAI.SetVariable("alarm", lever);
    GameAI.FindVariable("czas")->value = 12.75f;
    GameAI.SetVariable("poza_skryptem");
    const std::vector<std::string> before = Variables();
    const std::vector<uint8_t> block = SavedBlock();

    GameAI.DeleteVariables();
    ASSERT_TRUE(LoadBlock(block));
    EXPECT_EQ(Variables(), before);
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next) {
        EXPECT_EQ(v->setter, nullptr) << v->name;
        EXPECT_EQ(v->unsetter, nullptr) << v->name;
    }
    EXPECT_EQ(SavedBlock(), block);

    // Read over the scripts' own variables: each is found and takes its state,
    // only the one no script declares is added.
    GameAI.DeleteVariables();
    GameAI.Init();
    ASSERT_TRUE(LoadBlock(block));
    EXPECT_EQ(scripttest::CountVariables(), 4);
    EXPECT_TRUE(GameAI.IsVariableSet("alarm"));
    EXPECT_TRUE(GameAI.IsVariableSet("poza_skryptem"));
    EXPECT_FALSE(GameAI.IsVariableSet("cisza"));
    EXPECT_FLOAT_EQ(GameAI.FindVariable("czas")->value, 12.75f);
    EXPECT_TRUE(GameAI.FindVariable("czas")->isCounter);
}

// A flag declared twice is saved twice; the newer record's state is the one
// that lookups find after the load.
TEST(LevelScriptSave, OfTwoRecordsOfOneNameTheNewerOnesStateIsTheOneFound) {
    ScriptTree tree;
    tree.Script("level.txt", "bool dwa\nbool dwa\n");
    GameAI.Init();
    GameAI.SetVariable("dwa");
    const std::vector<uint8_t> block = SavedBlock();
    GameAI.DeleteVariables();
    ASSERT_TRUE(LoadBlock(block));
    EXPECT_TRUE(GameAI.IsVariableSet("dwa"));
}

// A block cut anywhere, its end byte included, is refused and changes nothing.
TEST(LevelScriptSave, ABlockCutShortIsRefusedAndTheVariablesStayAsTheyWere) {
    ScriptTree tree;
    std::vector<uint8_t> block;
    AppendEntry(block, "nowa", true, false, 0.0f, true);
    AppendEntry(block, "stara", false, true, 3.0f, false);
    block.push_back(0);

    GameAI.SetVariable("stara");
    GameAI.SetVariable("obecna");
    const std::vector<std::string> before = Variables();
    for (size_t cut = 0; cut < block.size(); ++cut) {
        SCOPED_TRACE(cut);
        Console.Print("");
        EXPECT_FALSE(LoadBlock(std::vector<uint8_t>(block.begin(), block.begin() + long(cut))));
        EXPECT_EQ(Variables(), before);
        EXPECT_EQ(ScriptTree::Line(0), "GameAI: the saved variables end too early; none loaded");
    }
    ASSERT_TRUE(LoadBlock(block));
    EXPECT_EQ(Variables(), (std::vector<std::string>{"nowa 1 0 1 0.000000", "obecna 1 0 1 0.000000",
                                                     "stara 0 1 0 3.000000"}));
}

// A name field without its terminator is refused with the block: cut to the
// field, it would be another name.
TEST(LevelScriptSave, ANameWithoutItsTerminatorRefusesTheBlock) {
    ScriptTree tree;
    std::vector<uint8_t> block{1};
    block.insert(block.end(), 64, 'x');
    block.insert(block.end(), {1, 0, 0, 0, 0, 0, 1, 0});
    EXPECT_FALSE(LoadBlock(block));
    EXPECT_EQ(GameAI.FirstVariable(), nullptr);
    EXPECT_FALSE(GameAI.IsVariableSet(std::string(63, 'x').c_str()));
}
