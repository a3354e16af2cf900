// The shipped "scripts\text_keys.txt" has a text for every label the menu's
// pages show, and defines none of them twice.
#include "base/TextKeys.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

const char* const kMenuLabels[] = {
    // main, new game, load, save, information and quit pages
    ">MMNewGame", ">MMMulti", ">MMLoad", ">MMSave", ">MMConfig", ">MMInfo", ">MMQuit", ">MMBack", ">MMStart",
    ">MSure", ">MYes", ">MNo", ">MBack", ">MS0", ">MS1", ">MS2", ">MS3", ">MS4", ">MS5", ">MS6", ">MS7",
    ">LGMHeader", ">SGMHeader", ">LGMLoad", ">SGMSave", ">LGMDetails", ">CMDDelete", ">SGMOv", ">MQQuit", ">MQBack",
    // options and key setup
    ">MOVideo", ">MOAudio", ">MOGOptions", ">MOKeys", ">MMMore", ">MVO1", ">MVO2", ">MVO3", ">MVO4", ">MVO5",
    ">MVO6", ">MVO7", ">MVO8", ">MVO9", ">MAO1", ">MAO2", ">MAO3", ">MAO4", ">MAO5", ">MAO6", ">MCO1", ">MCO2",
    ">MCO3", ">MCO4", ">MCO5", ">K01", ">K02", ">K03", ">K04", ">K05", ">K06", ">K07", ">K08", ">K09", ">K10",
    ">K11", ">K12", ">K13", ">K14", ">K15", ">K16", ">K17", ">K18", ">K19", ">LE14", ">WARN0", ">WARN1",
    // the lobby
    ">MPHostGame", ">MPJoinGame", ">MPSettings", ">MPChoose", ">MPMode", ">MPM0", ">MPM1", ">MPM2", ">MPM3",
    ">MPLvl", ">MP16", ">MP17", ">MP18", ">MP05", ">MP06", ">MP08", ">MPSStat", ">MPJoin", ">MPRefresh",
    ">MPSList", ">MPGType", ">MPSPlaying", ">Rusko", ">Dallan", ">MPPlayers", ">MPMax", ">MPMap", ">Unknown",
    ">MPClosed", ">MPWaiting", ">MPClosedL", ">MPOnline", ">MPNName", ">MPSName", ">MPSpeed0", ">MPSpeed1",
    ">MPSpeed2", ">MPColor",
};

TEST(MenuTextKeys, TheShippedFileNamesEveryLabelOfThePagesOnce) {
    std::ifstream in(std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/text_keys.txt", std::ios::binary);
    ASSERT_TRUE(in) << "the shipped text keys";
    std::stringstream content;
    content << in.rdbuf();
    test::AppTree tree;
    tree.LoadTextKeys(content.str());
    for (const char* label : kMenuLabels) {
        const std::string text = TextKeys.GetText(label);
        EXPECT_NE(text, TextKeys::kMissingText) << label;
        EXPECT_FALSE(text.empty()) << label;
    }
    // A label given twice is logged; the shipped file must log nothing.
    EXPECT_FALSE(tree.Exists("!labels.txt")) << tree.Read("!labels.txt");
}

} // namespace
