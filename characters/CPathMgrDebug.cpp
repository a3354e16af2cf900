// Drawing the navigation graph for debugging: every link once as a green line
// and every place as a short blue upright tick, a little above the ground.
#include "characters/CPathMgr.h"

#include "base/GameSettings.h"
#include "engine/DebugLines.h"

namespace {

constexpr uint32_t kLinkColour = 0xff80ff80;
constexpr uint32_t kTickColour = 0xff8080ff;
constexpr float kLineLift = 8.0f;    // lines float this far above the ground point
constexpr float kTickTop = 24.0f;    // and ticks rise to this height
// Vertices of one drawing. A place gives up to ten and a path may keep
// thousands of places, so a path is drawn in as many batches as it takes.
constexpr uint32_t kBatchVertices = 6400;

class LineBatch {
public:
    void Add(const Vec3& a, const Vec3& b, uint32_t colour) {
        if (m_nCount + 2 > kBatchVertices) Flush();
        m_Vertices[m_nCount++] = {a, colour};
        m_Vertices[m_nCount++] = {b, colour};
    }
    void Flush() {
        if (m_nCount) DrawDebugLines(m_Vertices, m_nCount / 2);
        m_nCount = 0;
    }

private:
    DebugLineVertex m_Vertices[kBatchVertices];
    uint32_t m_nCount = 0;
};

}  // namespace

void CPathMgr::RenderDebug() {
    if (!GameSettings.m_bPathDebug) return;
    // Kept between frames: the debug view runs every frame while it is on.
    static LineBatch batch;
    const Vec3 lift{0, kLineLift, 0};
    const Vec3 tickTop{0, kTickTop, 0};
    for (const strPath* path = m_pPaths; path; path = path->next) {
        for (const strPlace* place = path->places; place; place = place->next) {
            // Octants 0..3 only: the other four are the same links seen from
            // their other end.
            for (int k = 0; k < kOctants / 2; ++k)
                if (const strPlace* n = place->neighbours[k]) batch.Add(place->realpos + lift, n->realpos + lift, kLinkColour);
            batch.Add(place->realpos + lift, place->realpos + tickTop, kTickColour);
        }
        batch.Flush();
    }
}
