// Drawing the characters for debugging: the path each one walks as yellow
// lines a little above the ground, and a few lines of state written by the
// neck of every character in view.
#include "characters/CPostacMgr.h"

#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/DebugLines.h"
#include "engine/EEngine.h"
#include "render/EFont.h"

#include <algorithm>

namespace {

constexpr uint32_t kPathColour = 0xFFFFFF00;
constexpr float kPathLift = 4.0f;
constexpr uint32_t kLabelColour = 0xFFD0FFFF;
constexpr float kLabelLineSpacing = 32.0f;   // layout units between label lines
constexpr unsigned kLabelFont = 0;
constexpr const char* kLabelBone = "Bip01_Neck";

}  // namespace

void CPostacMgr::RenderDebug() {
    NoteCall("CPostacMgr::RenderDebug");
    // The line drawer keeps the lighting state as it found it.
    if (GameSettings.m_bDrawCharacterPaths)
        for (strpostac& c : m_Characters) DrawPathPoints(&c);
    if (GameSettings.DebugCharacters) DrawCharacterLabels();
}

void CPostacMgr::DrawPathPoints(strpostac* character) {
    if (!character || !character->used) return;
    const int points = std::min(character->pointCount, int32_t(strpostac::kPoints));
    if (points < 2) return;
    DebugLineVertex vertices[(strpostac::kPoints - 1) * 2];
    const Vec3 lift{0, kPathLift, 0};
    uint32_t count = 0;
    for (int j = 0; j + 1 < points; ++j) {
        vertices[count++] = {character->points[j] + lift, kPathColour};
        vertices[count++] = {character->points[j + 1] + lift, kPathColour};
    }
    DrawDebugLines(vertices, count / 2);
}

bool CPostacMgr::ProjectLabel(const Vec3& point, const Mat4& view, const Mat4& projection, float scaleX,
                              float scaleY, float* x, float* y) {
    const Vec4 clip = Transform(point, view * projection);
    // Behind the eye (or on its plane) the division would mirror the point
    // onto the screen.
    if (!(clip.w > 0)) return false;
    if (x) *x = (clip.x / clip.w * 512.0f + 512.0f) * scaleX;
    if (y) *y = (-clip.y / clip.w * 384.0f + 384.0f) * scaleY;
    return true;
}

bool CPostacMgr::HasLabel(const strpostac& character) {
    const HOBJECT body = character.hObject;
    return character.IsLiving() && body && body->m_nType == OT_SKINMESH && body->m_bVisible;
}

void CPostacMgr::DrawCharacterLabels() {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    EFont.SetRenderStates();
    for (strpostac& c : m_Characters) {
        if (!HasLabel(c)) continue;
        Vec3 neck;
        if (!Engine.GetBonePosition(c.hObject, kLabelBone, &neck)) continue;
        float x = 0, y = 0;
        if (!ProjectLabel(neck, Camera.m_mView, Camera.m_mProjection, sx, sy, &x, &y)) continue;
        const char* lines[5];
        int count = 0;
        lines[count++] = c.name;
        lines[count++] = c.pActFaza ? c.pActFaza->name : "NO PHASE";
        if (c.bSuspended) lines[count++] = "Suspended";
        if (c.bSeesTarget) lines[count++] = "Can see player";
        if (c.bCanShoot) lines[count++] = "Can shoot in this phase";
        for (int i = 0; i < count; ++i)
            EFont.DrawText(lines[i], x, y + float(i) * kLabelLineSpacing * sy, kLabelColour, kLabelFont, 1.0f, false,
                           false);
    }
    EFont.RestoreRenderStates();
}
