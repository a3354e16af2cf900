// The HUD's effects, scopes and icons on the recording device: a temp tree
// with a plain picture for each quad, a 1024 x 768 screen, the quads and the
// crosshair buffer made as world entry makes them, and readers of what the
// quads and buffers hold.
#pragma once
#include "base/GameSettings.h"
#include "level/GameAI.h"
#include "render/EFont.h"
#include "render/ERect.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace paneltest {

using namespace rendertest;

inline const char* const kPictures[] = {
    "hud_ekran_krwi0.tga", "hud_ekran_krwi1.tga", "hud_ekran_krwi2.tga", "hud_ekran_krwi3.tga",
    "hud_ekran_krwi4.tga", "hud_ico_poszczau.tga", "menu_black.tga", "siberia_bialy.tga",
    "hud_trojkat_celownik.tga", "hud_sniper_celownik.tga", "hud_sniper_celownik_kolor.tga",
    "hud_z300_celownik_01.tga", "hud_z300_celownik_02.tga", "spr_pylek_lasera_bialy.tga",
    "hud_direction_pointer.tga", "hud_direction_pointer_pointer.tga", "hud_rusko_target.tga",
    "hud_ekran_death.tga", "kropla_deszczu1.tga", "kropla_deszczu2.tga", "kropla_deszczu3.tga",
    "kropla_deszczu4.tga", "kropla_deszczu5.tga", "kropla_sniegu1.tga", "kropla_sniegu2.tga",
    "kropla_sniegu3.tga", "kropla_sniegu4.tga", "kropla_sniegu5.tga",
};

// The vertices of a quad, in the order it writes them.
inline std::vector<TLVertex> QuadVertices(const ERect& quad) {
    std::vector<TLVertex> v(ERect::kVertices);
    const auto& bytes = quad.GetVertexBuffer()->Bytes();
    std::memcpy(v.data(), bytes.data(), sizeof(TLVertex) * v.size());
    return v;
}

// One vertex of a buffer of pre-transformed vertices (28 bytes with texture
// coordinates, 20 without).
struct ScreenPoint {
    float x, y;
    uint32_t color;
};
inline ScreenPoint BufferVertex(const plat::gfx::VertexBuffer* vb, size_t stride, size_t index) {
    ScreenPoint p{};
    const auto& bytes = vb->Bytes();
    std::memcpy(&p.x, bytes.data() + index * stride, 4);
    std::memcpy(&p.y, bytes.data() + index * stride + 4, 4);
    std::memcpy(&p.color, bytes.data() + index * stride + 16, 4);
    return p;
}

class PanelEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kPictures) tree.WriteTga(std::string("misc/") + name);
        Renderer.Init();
        GameSettings.screenwidth = 1024;
        GameSettings.screenheight = 768;
        GameSettings.m_fScaleX = GameSettings.m_fScaleY = 1.0f;
        MakeQuads();
    }
    void TearDown() override {
        GameAI.m_pCurrentLevel = nullptr;
        SetTextObserver(nullptr);
        Panel.Reset();
    }

    // The quads on the layout world entry gives them.
    void MakeQuads() {
        const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
        for (int i = 0; i < PanelTestAccess::kBloodOverlays; ++i)
            PanelTestAccess::BloodOverlays()[i].Create(kPictures[i], 0, 0, 1024 * sx, 768 * sy, 0xFFFFFFFF);
        PanelTestAccess::HitDirection().Create("hud_ico_poszczau.tga", 0, 0, 128, 128, 0xFFFFFFFF);
        PanelTestAccess::BlackQuad().Create("menu_black.tga", 0, 0, 64, 64, 0xFFFFFFFF);
        PanelTestAccess::WhiteQuad().Create("siberia_bialy.tga", 0, 0, 1024 * sx, 768 * sy, 0xFFFFFFFF);
        PanelTestAccess::RangeArrow().Create("hud_trojkat_celownik.tga", 0, 0, 64, 64, 0xFFFFFFFF);
        PanelTestAccess::Scope().Create("hud_sniper_celownik.tga", 232 * sx, 104 * sx, 792 * sx, 664 * sx, 0xFFFFFFFF);
        PanelTestAccess::ScopeTint().Create("hud_sniper_celownik_kolor.tga", 232 * sx, 104 * sx, 792 * sx, 664 * sx, 0xFFFFFFFF);
        PanelTestAccess::ZoomScope().Create("hud_z300_celownik_01.tga", 232 * sx, 104 * sx, 792 * sx, 664 * sx, 0xFFFFFFFF);
        PanelTestAccess::ZoomDial().Create("hud_z300_celownik_02.tga", 232 * sx, 104 * sx, 792 * sx, 664 * sx, 0xFFFFFFFF);
        PanelTestAccess::LaserDot().Create("spr_pylek_lasera_bialy.tga", 0, 0, 64, 64, 0xFFFFFFFF);
        PanelTestAccess::RadarDisc().Create("hud_direction_pointer.tga", 872 * sx, 24 * sx, 1000 * sx, 152 * sx, 0xFFFFFFFF);
        PanelTestAccess::RadarPointer().Create("hud_direction_pointer_pointer.tga", 872 * sx, 24 * sx, 1000 * sx, 152 * sx,
                                    0xFFFFFFFF);
        PanelTestAccess::TargetIcon().Create("hud_rusko_target.tga", 0, 0, 64, 64, 0xFFFFFFFF);
        PanelTestAccess::DeathOverlay().Create("hud_ekran_death.tga", 0, 0, 1024 * sx, 768 * sy, 0xFFFFFFFF);
        device->CreateVertexBuffer(160, plat::gfx::kUsageWriteOnly, PanelTestAccess::CrosshairFVF(), plat::gfx::Pool::Managed,
                                   PanelTestAccess::CrosshairVB());
    }

    // A level record that asks for drops on the lens (snow in winter).
    void UseLevel(bool rain, bool winter) {
        level.rain = rain;
        level.winter = winter;
        GameAI.m_pCurrentLevel = &level;
    }

    // Draws inside the 2D states the HUD's status group runs in.
    template <class F> void InStatusGroup(F draw) {
        PanelTestAccess::BlackQuad().SetRenderStates(false);
        draw();
        PanelTestAccess::BlackQuad().RestoreRenderStates();
    }

    size_t Draws() const { return device->Calls().Count(plat::gfx::CallKind::Draw); }

    RenderTree tree;
    RecordingDevice device{1024, 768};
    strai level;
};

// Texts drawn while it lives, in order.
class TextRecorder {
public:
    TextRecorder() {
        s_current = this;
        m_previous = SetTextObserver(&Record);
    }
    ~TextRecorder() {
        SetTextObserver(m_previous);
        s_current = nullptr;
    }
    struct Line {
        std::string text;
        uint32_t color;
        float x, y;
    };
    std::vector<Line> lines;

private:
    static void Record(const DrawnText& d) {
        if (s_current) s_current->lines.push_back({d.text, d.color, d.x, d.y});
    }
    static inline TextRecorder* s_current = nullptr;
    TextObserver m_previous = nullptr;
};

} // namespace paneltest
