// The HUD's tests: a temp data tree with every picture the HUD loads (plain
// white squares), the sample fonts, a recording device, and the texts the HUD
// builds and draws as they happen.
#pragma once
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/PlayerStatus.h"
#include "tests/render/RenderTestSupport.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hudtest {

// One text as made or drawn.
struct SeenText {
    std::string text;
    float x, y;
    uint32_t color;
    unsigned slot;
    float size;
};

inline std::vector<SeenText>& CreatedTexts() {
    static std::vector<SeenText> seen;
    return seen;
}
inline std::vector<SeenText>& DrawnTexts() {
    static std::vector<SeenText> seen;
    return seen;
}

// The pictures the HUD loads at world entry, for both heroes.
inline std::vector<std::string> HudPictures() {
    std::vector<std::string> names = {
        "hud_ico_poszczau.tga", "menu_black.tga", "hud_flag_target.tga", "hud_rusko_target.tga",
        "hud_connection_list.tga", "hud_connection_list2.tga", "hud_ico_battery.tga", "hud_ico_battery_level.tga",
        "siberia_bialy.tga", "hud_ico_grenade.tga", "hud_direction_pointer.tga", "hud_direction_pointer_pointer.tga",
        "hud_sniper_celownik.tga", "hud_trojkat_celownik.tga", "hud_sniper_celownik_kolor.tga",
        "hud_z300_celownik_01.tga", "hud_z300_celownik_02.tga", "hud_ekran_death.tga", "spr_pylek_lasera_bialy.tga",
        "ico_multi_say.tga", "ico_ammo.tga", "ico_top.tga",
    };
    for (int i = 0; i < 5; ++i) names.push_back("hud_ekran_krwi" + std::to_string(i) + ".tga");
    for (const char* hero : {"hud_rusko_", "hud_dallan_"})
        for (const char* part : {"ico_use", "ico_use_denied", "ico_pickup", "powerup_on", "powerup_off", "health",
                                 "health_healthy", "health_wounded", "ammo"})
            names.push_back(std::string(hero) + part + ".tga");
    return names;
}

// The tree, the device and the fonts; the screen is width x height with the
// layout factors to match. The world-entry counter starts past the frames
// the HUD keeps blank. More pictures (the menu's) are written with the HUD's,
// before the renderer looks the tree over.
class HudTree : public rendertest::RenderTree {
public:
    explicit HudTree(int width = 1024, int height = 768, const std::vector<std::string>& morePictures = {})
        : device(uint32_t(width), uint32_t(height)) {
        for (const std::string& name : HudPictures()) WriteTga("misc/" + name);
        for (const std::string& name : morePictures) WriteTga("misc/" + name);
        CopySampleFonts();
        Renderer.Init();
        EFont.Init();
        GameSettings.screenwidth = width;
        GameSettings.screenheight = height;
        GameSettings.m_fScaleX = float(width) / 1024.0f;
        GameSettings.m_fScaleY = float(height) / 768.0f;
        MainGame.SetWorldFrame(CMainGame::kFirstDrawnFrame + 50);
        CreatedTexts().clear();
        DrawnTexts().clear();
        m_previousCreated = SetCreatedTextObserver(
            [](const DrawnText& t) { CreatedTexts().push_back({t.text, t.x, t.y, t.color, t.slot, t.size}); });
        m_previousDrawn =
            SetTextObserver([](const DrawnText& t) { DrawnTexts().push_back({t.text, t.x, t.y, t.color, t.slot, t.size}); });
    }
    ~HudTree() {
        Panel.OnExitWorld();
        Bronie.m_pCurrentWeapon = nullptr;
        SetCreatedTextObserver(m_previousCreated);
        SetTextObserver(m_previousDrawn);
    }

    size_t Draws() const { return device->Calls().Count(plat::gfx::CallKind::Draw); }
    void ClearCalls() const { device->Calls().Clear(); }

    rendertest::RecordingDevice device;

private:
    TextObserver m_previousCreated = nullptr;
    TextObserver m_previousDrawn = nullptr;
};

// The corners a quad was last given, read back from its vertices: top-left,
// top-right, bottom-right and bottom-left with their texture coordinates.
struct QuadCorners {
    TLVertex tl, tr, br, bl;
    float Left() const { return std::min({tl.x, tr.x, br.x, bl.x}); }
    float Right() const { return std::max({tl.x, tr.x, br.x, bl.x}); }
    float Top() const { return std::min({tl.y, tr.y, br.y, bl.y}); }
    float Bottom() const { return std::max({tl.y, tr.y, br.y, bl.y}); }
};

inline QuadCorners CornersOf(const ERect& quad) {
    QuadCorners c{};
    const plat::gfx::VertexBuffer* vb = quad.GetVertexBuffer();
    if (!vb || vb->Bytes().size() < sizeof(TLVertex) * ERect::kVertices) {
        ADD_FAILURE() << "the quad has no vertices";
        return c;
    }
    TLVertex v[ERect::kVertices];
    std::memcpy(v, vb->Bytes().data(), sizeof v);
    // Both ways a quad is written put the top-left corner first and the
    // bottom-right one among the first three.
    auto pick = [&](auto better) {
        TLVertex best = v[0];
        for (const TLVertex& x : v)
            if (better(x, best)) best = x;
        return best;
    };
    c.tl = pick([](const TLVertex& a, const TLVertex& b) { return a.x + a.y < b.x + b.y; });
    c.br = pick([](const TLVertex& a, const TLVertex& b) { return a.x + a.y > b.x + b.y; });
    c.tr = pick([](const TLVertex& a, const TLVertex& b) { return a.x - a.y > b.x - b.y; });
    c.bl = pick([](const TLVertex& a, const TLVertex& b) { return a.x - a.y < b.x - b.y; });
    return c;
}

// A weapon in hand for the HUD to show.
struct HeldWeapon {
    ItemDescription desc;
    ItemInstance item;
    HeldWeapon(int id, bool melee, int magazine, int spare, int group = 1, int place = 0) {
        desc.Unique_Id = id;
        desc.Melee = melee;
        std::snprintf(desc.Ammo_Icon, sizeof desc.Ammo_Icon, "ico_ammo.tga");
        std::snprintf(desc.Top_Icon, sizeof desc.Top_Icon, "ico_top.tga");
        item.used = item.weapon = true;
        item.desc = &desc;
        item.melee = melee;
        item.magazine = magazine;
        item.spare = spare;
        item.group = group;
        item.place = place;
    }
};

} // namespace hudtest
