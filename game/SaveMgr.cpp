// The save manager's writing side: the refusals, the file written whole to a
// temporary one and then put in place, the quick and automatic saves and the
// thumbnail taken from the back buffer.
#include "game/SaveMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/SavedBlock.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgrInternal.h"
#include "input/EInput.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/gfx/Device.h"
#include "render/CFX.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <cstring>
#include <vector>

class SaveMgr SaveMgr;

namespace {
constexpr const char* kThumbnailTemporary = "temp.bmp";
}

namespace savefile {

void ShowMessage(const char* key) {
    if (!Menu.IsOn()) Panel.SetSubtitleLines(TextKeys.GetText(key), nullptr, nullptr);
}

bool MakePaths(const char* name, char (&savePath)[SaveSlot::kPathBytes], char (&picturePath)[SaveSlot::kPathBytes]) {
    const int saveLength = std::snprintf(savePath, sizeof savePath, "save\\%s.sav", name);
    const int pictureLength = std::snprintf(picturePath, sizeof picturePath, "save\\%s.bmp", name);
    if (saveLength > 0 && saveLength < int(sizeof savePath) && pictureLength > 0 &&
        pictureLength < int(sizeof picturePath))
        return true;
    Console.PrintConcat2("Save name too long: ", name);
    return false;
}

void WriteMouseStats(plat::ByteWriter& out, const MouseStats& stats) {
    out.WriteZeros(4);   // the buttons: the click that saved must not come back as a shot
    out.WriteZeros(4);
    const double values[7] = {stats.yaw, stats.pitch, stats.wheel, stats.dX, stats.dY, stats.dZ, stats.scale};
    out.WriteF64s(values, 7);
}

void ReadMouseStats(plat::ByteReader& in, MouseStats& stats) {
    in.ReadBytes(stats.buttons, sizeof stats.buttons);
    in.ReadBytes(stats.pad, sizeof stats.pad);
    double values[7];
    in.ReadF64s(values, 7);
    stats.yaw = values[0];
    stats.pitch = values[1];
    stats.wheel = values[2];
    stats.dX = values[3];
    stats.dY = values[4];
    stats.dZ = values[5];
    stats.scale = values[6];
}

} // namespace savefile

SaveMgr::~SaveMgr() { FreeFileList(); }

void SaveMgr::Reset() {
    FreeFileList();
    m_Thumbnail.Release();
    m_iVersion = kVersion;
    m_iHighestSlot = 0;
    m_bBlocksLoading = false;
    m_MouseStats = MouseStats();
    m_bLoadedFromSave = false;
    m_nAutoSavesRequested = 0;
}

const char* SaveMgr::SaveRefusal(bool* silent, const char** why) const {
    const char* reason = nullptr;
    const char* key = nullptr;
    *silent = false;
    if (!Multi.IsSinglePlayer()) reason = "in a multiplayer game";
    else if (MainGame.m_bEndGameActive) reason = "while the game ends";
    else if (Engine.CameraForced()) reason = "while a scene or a script holds the camera";
    if (reason) {
        *silent = true;
        key = "";
    } else if (PlayerStatus.m_bDead || Panel.IsMissionLost()) {
        reason = "the player is dead or the mission is lost";
        key = ">S16";
    } else if (Panel.IsLetterbox()) {
        reason = "during a scene";
        key = ">S19";
    }
    if (why) *why = reason;
    return key;
}

void SaveMgr::SayRefusal(const char* key, bool silent, const char* why) {
    Console.PrintConcat2("Save refused: ", why ? why : "not now");
    if (!silent && key && key[0]) savefile::ShowMessage(key);
}

void SaveMgr::RefuseQuickKey(bool load, const char* why) {
    Console.PrintConcat2(load ? "Quick load refused: " : "Quick save refused: ", why ? why : "not now");
}

bool SaveMgr::WriteSaveStream(plat::ByteWriter& f, const char* name, bool quick, const char* description) {
    const bool quickName = name && CompareNoCase(name, kQuickName) == 0;
    const char* text = quick || quickName ? "Quick save"
                       : description && description[0] ? description
                                                        : GameSettings.m_szLevelText;
    const plat::LocalTime now = plat::LocalNow();

    bool ok = WriteInt(f, kVersion) && WriteBool(f, GameSettings.m_bFirstHero) && WriteInt(f, GameSettings.Difficulty) &&
              WriteString(f, Engine.CurrentWorld()) && WriteString(f, text);
    for (int field : {now.year, now.month, now.dayOfWeek, now.day, now.hour, now.minute, now.second, now.milliseconds})
        f.WriteU16(uint16_t(field));
    ok = ok && Engine.Save(f);
    ok = ok && MainGame.SaveGame(f) && ItemMgr.SaveGame(f) && Bronie.Save(f) && PlayerInternal::SaveGame(f) &&
         Camera.Save(f) && PostacMgr.Save(f) && GameAI.SaveGame(f);
    if (ok) FX.Save(f);

    savefile::WriteMouseStats(f, m_MouseStats);
    f.WriteI32(GameSettings.Difficulty);
    return ok && f.Ok();
}

bool SaveMgr::Save(const char* name, bool quick, const char* description) {
    if (!name || !name[0]) return false;
    bool silent = false;
    const char* why = nullptr;
    if (const char* refusal = SaveRefusal(&silent, &why)) {
        SayRefusal(refusal, silent, why);
        return false;
    }
    char savePath[SaveSlot::kPathBytes], picturePath[SaveSlot::kPathBytes];
    if (!savefile::MakePaths(name, savePath, picturePath)) {
        savefile::ShowMessage(">S20");
        return false;
    }
    plat::MakeFolder("save");

    // The whole file is made in memory first: the old save stays as it was
    // until every byte of the new one is written and its file closed.
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    bool ok = WriteSaveStream(out, name, quick, description);
    if (!ok) {
        Console.PrintConcat2("Save failed while writing the game: ", savePath);
    } else {
        ok = plat::WriteFileAtomic(savePath, bytes.data(), bytes.size());
        if (!ok) Console.PrintConcat2("Can't open save output file ", savePath);
    }
    if (!ok) {
        // The old save and its picture stay together as they were.
        savefile::ShowMessage(">S20");
        return false;
    }
    // The picture only once the save is in place; the save stands without it.
    // A picture of an earlier save in this slot is not left to stand for it.
    if (!m_Thumbnail.GetSurface() || !m_Thumbnail.Save(picturePath)) {
        if (m_Thumbnail.GetSurface()) Console.PrintConcat2("Can't write save picture ", picturePath);
        if (plat::FileExists(picturePath) && !plat::IsFolder(picturePath)) plat::DeleteFile(picturePath);
    }
    savefile::ShowMessage(">S21");
    std::memset(Mouse.m_Current.buttons, 0, sizeof Mouse.m_Current.buttons);
    return true;
}

void SaveMgr::QuickSave() {
    NoteCall("SaveMgr::QuickSave");
    SaveNow(kQuickName, true);
}

bool SaveMgr::AutoSave() {
    NoteCall("SaveMgr::AutoSave");
    ++m_nAutoSavesRequested;
    // Nobody asked for this one: a refusal is not shown, the game tries again.
    if (!SaveNow(kAutoName, false)) return false;
    Console.Print("AutoSave created");
    return true;
}

bool SaveMgr::SaveNow(const char* name, bool sayRefusal) {
    bool silent = false;
    const char* why = nullptr;
    if (const char* refusal = SaveRefusal(&silent, &why)) {
        if (sayRefusal) SayRefusal(refusal, silent, why);
        return false;
    }
    // The picture of this moment, and the mouse as it is (less its buttons) for the trailer.
    CaptureThumbnail();
    Mouse.SaveStats();
    m_MouseStats = Mouse.m_Current;
    const bool saved = Save(name, false, nullptr);
    Mouse.RestoreStats();
    ReleaseThumbnail();
    return saved;
}

void SaveMgr::CaptureThumbnail() {
    m_Thumbnail.Release();
    plat::gfx::Device* d = g_pD3DInterface;
    if (!d) return;
    plat::gfx::Ref<plat::gfx::Surface> backBuffer;
    if (!plat::gfx::Succeeded(d->GetBackBuffer(0, backBuffer)) || !backBuffer) return;
    // Through a bitmap file, so the picture is scaled by the one loader that
    // scales every full-screen picture.
    const bool written = plat::gfx::SaveSurfaceToBmp(*d, backBuffer.Get(), kThumbnailTemporary);
    backBuffer.Reset();
    if (written) m_Thumbnail.Load(kThumbnailTemporary, kThumbnailWidth, kThumbnailHeight);
    plat::DeleteFile(kThumbnailTemporary);
}
