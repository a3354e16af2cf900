// The player profile a client run starts with: written into a data copy's
// "scripts\pp.bin" as the profile page would store it, so that the run
// introduces itself to its host under that name, team and model.
#pragma once
#include "base/TextUtils.h"
#include "multi/CMulti.h"
#include "tests/support/TempTree.h"

#include <filesystem>
#include <fstream>

namespace test {

// False when the file could not be written.
inline bool WriteMultiProfile(const SampleDataCopy& copy, const char* name, int team, int model) {
    strMultiPlayer profile;
    CopyText(profile.m_szName, sizeof profile.m_szName, name);
    profile.m_Team = uint8_t(team);
    profile.m_iModel = model;
    uint8_t bytes[strMultiPlayer::kBytes];
    profile.Write(bytes);
    std::error_code ec;
    std::filesystem::create_directories(copy.Root() / "scripts", ec);
    std::ofstream file(copy.Root() / "scripts" / "pp.bin", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return bool(file);
}

}  // namespace test
