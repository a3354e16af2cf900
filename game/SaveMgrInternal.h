// What the save manager's files share: the paths of a save, the subtitle that
// answers the player, the stored mouse record and the time stamp.
#pragma once
#include "game/SaveMgr.h"
#include "input/EInput.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace savefile {

constexpr int kTimeBytes = 16;        // eight 16-bit fields
constexpr int kMouseStatsBytes = 64;

// The subtitle of a text key, shown only while the menu is off.
void ShowMessage(const char* key);
// "save\<name>.sav" and "save\<name>.bmp"; false, with a console line, when
// either does not fit.
bool MakePaths(const char* name, char (&savePath)[SaveSlot::kPathBytes], char (&picturePath)[SaveSlot::kPathBytes]);
void WriteMouseStats(plat::ByteWriter& out, const MouseStats& stats);
void ReadMouseStats(plat::ByteReader& in, MouseStats& stats);

// A save's header: what comes before the components' blocks.
struct Header {
    int32_t version = 0;
    bool hero = false;
    uint8_t heroByte = 0;   // as stored
    int32_t difficulty = 0;
    char world[SaveMgr::kWorldNameBytes] = "";
    char description[SaveSlot::kTextBytes] = "";
    uint16_t time[8] = {};
};

// Reads the header at the reader's position. Fields are taken as far as they
// go: false at the first short or impossible one, version first, so a caller
// can tell a file of another version from a damaged one.
bool ReadHeader(plat::ByteReader& in, Header& out);
// What in a header read whole no game writes (a flag not 0 or 1, a
// difficulty, a month or a time of day out of its range): the first such
// value, empty when there is none. A load refuses such a header; the slot
// list shows what it can of it.
std::string HeaderFault(const Header& header);

} // namespace savefile
