// The session's four avatars as make_multiplayer leaves them in the sample
// tree, loaded as skinned models: every animation the remote players start
// by name is found, every weapon socket and the goggles' one is bound to a
// node, and the neck the aim bends is there.
#include "platform/Files.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/skin/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using skintest::SkinTree;

namespace {

// The model's folder, whole, from the built sample tree into the test's.
void CopyFolder(const std::string& folder) {
    const std::filesystem::path from = std::filesystem::path(ZORV_SOURCE_DATA_DIR) / folder;
    ASSERT_TRUE(std::filesystem::exists(from)) << folder;
    ASSERT_TRUE(plat::MakeFolder("models"));
    ASSERT_TRUE(plat::MakeFolder(folder));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        const std::string file = folder + "/" + std::filesystem::relative(entry.path(), from).generic_string();
        if (entry.is_directory()) ASSERT_TRUE(plat::MakeFolder(file)) << file;
        else ASSERT_TRUE(plat::CopyFile(entry.path().string(), file)) << file;
    }
}

TEST(MultiplayerAvatarFiles, EachLoadsWithItsAnimationsSocketsAndNeck) {
    const char* const animations[] = {
        "czujna_nuda", "dol_stoi", "dol_biegnie_przod", "dol_biegnie_lewo", "dol_biegnie_prawo", "dol_biegnie_tyl",
        "dol_idzie_przod", "dol_idzie_lewo", "dol_idzie_prawo", "dol_idzie_tyl", "dol_idzie_przod_nisko_kucki",
        "dol_idzie_lewo_nisko_kucki", "dol_idzie_prawo_nisko_kucki", "dol_idzie_tyl_nisko_kucki", "dol_kleczy",
        "dol_skacze", "gora_desert_eagle", "gora_remington", "gora_p2000", "gora_mp7", "gora_scorpion", "gora_ak47",
        "gora_famas", "gora_m4", "gora_z300", "gora_m72", "gora_rzut_granatem", "gora_strzela_m4"};
    const char* const sockets[] = {"desert_eagle", "remington", "p2000", "mp7", "scorpion", "ak47",
                                   "famas",        "m4",        "z300",  "m72", "gogle"};
    for (const char* stem : {"multi_tobiah", "multi_rusko", "multi_marine", "multi_mercenary"}) {
        SCOPED_TRACE(stem);
        SkinTree tree;
        CopyFolder(std::string("models/") + stem);
        ESkinMesh instance;
        const std::string model = std::string("models\\") + stem + "\\" + stem + ".x";
        ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh(model.c_str(), &instance));
        ESkinMeshBase& base = *instance.m_pBase;
        for (const char* name : animations) EXPECT_GE(base.FindAnimation(name), 0) << name;
        for (const char* name : sockets) {
            const strSkinMeshSocket* socket = base.m_pSockets;
            while (socket && std::string(socket->szName) != name) socket = socket->pNext;
            ASSERT_NE(socket, nullptr) << name;
            EXPECT_NE(base.FindFrame(socket->szBoneName), nullptr) << name << " on " << socket->szBoneName;
        }
        EXPECT_NE(base.FindFrame("Bip01_Neck"), nullptr);
        EXPECT_FALSE(tree.ConsoleSaid("refused")) << "the readers take every line: " << tree.ConsoleText();
        SkinMeshMgr.ReleaseSkinMesh(instance.m_pBase);
    }
}

}  // namespace
