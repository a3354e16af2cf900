#include "render/ScreenReach.h"

#include <algorithm>
#include <cmath>

namespace gfx = plat::gfx;

gfx::Rect ViewportRect(const gfx::Viewport& v) {
    return gfx::Rect{int32_t(v.x), int32_t(v.y), int32_t(v.x + v.width), int32_t(v.y + v.height)};
}

gfx::Rect ScreenRectOfPoints(const Vec3* points, int count, const Mat4& viewProjection, const gfx::Viewport& v) {
    const gfx::Rect whole = ViewportRect(v);
    if (count <= 0 || count > kMaxReachPoints) return whole;
    Vec4 clip[kMaxReachPoints];
    for (int i = 0; i < count; ++i) {
        clip[i] = Transform(points[i], viewProjection);
        if (!std::isfinite(clip[i].x) || !std::isfinite(clip[i].y) || !std::isfinite(clip[i].z) ||
            !std::isfinite(clip[i].w))
            return whole;
    }
    // The hull cut at the near plane (depth runs 0..w from it on): the points
    // in front, and where each segment from a point in front to one before
    // the plane crosses it. Their projections bound the visible part.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto take = [&](const Vec4& c) {
        if (!(c.w > 1e-6f)) return false;
        const float x = c.x / c.w, y = c.y / c.w;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        return true;
    };
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (clip[i].z < 0.0f) continue;
        if (!take(clip[i])) return whole;
        any = true;
        for (int j = 0; j < count; ++j) {
            if (clip[j].z >= 0.0f) continue;
            const float t = clip[i].z / (clip[i].z - clip[j].z);
            const Vec4 c{clip[i].x + (clip[j].x - clip[i].x) * t, clip[i].y + (clip[j].y - clip[i].y) * t, 0.0f,
                         clip[i].w + (clip[j].w - clip[i].w) * t};
            if (!take(c)) return whole;
        }
    }
    // Wholly before the near plane: nothing of it is seen.
    if (!any) return gfx::Rect{whole.left, whole.top, whole.left, whole.top};
    // Row 0 is the top: y = +1 is the top edge. A pixel of margin round the
    // edges covers rounding in the rasteriser.
    const double left = std::floor(v.x + (double(minX) * 0.5 + 0.5) * v.width) - 1.0;
    const double right = std::ceil(v.x + (double(maxX) * 0.5 + 0.5) * v.width) + 1.0;
    const double top = std::floor(v.y + (0.5 - double(maxY) * 0.5) * v.height) - 1.0;
    const double bottom = std::ceil(v.y + (0.5 - double(minY) * 0.5) * v.height) + 1.0;
    gfx::Rect r;
    r.left = int32_t(std::clamp(left, double(whole.left), double(whole.right)));
    r.right = int32_t(std::clamp(right, double(whole.left), double(whole.right)));
    r.top = int32_t(std::clamp(top, double(whole.top), double(whole.bottom)));
    r.bottom = int32_t(std::clamp(bottom, double(whole.top), double(whole.bottom)));
    return r;
}

gfx::Rect ScreenRectOfSphere(const Vec3& centre, float radius, const Mat4& viewProjection, const gfx::Viewport& v) {
    if (!(radius >= 0.0f) || !std::isfinite(radius)) return ViewportRect(v);
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3{centre.x + ((i & 1) ? radius : -radius), centre.y + ((i & 2) ? radius : -radius),
                          centre.z + ((i & 4) ? radius : -radius)};
    return ScreenRectOfPoints(corners, 8, viewProjection, v);
}

gfx::Rect ScreenRectOfCone(const Vec3& apex, const Vec3& forward, float halfConeCos, float range,
                           const Mat4& viewProjection, const gfx::Viewport& v) {
    gfx::Rect r = ScreenRectOfSphere(apex, range, viewProjection, v);
    const Vec3 axis = Normalize(forward);
    // Beyond about 80 degrees the pyramid grows past the sphere's box.
    if (!(halfConeCos > 0.17f && halfConeCos <= 1.0f) || LengthSq(axis) < 0.5f) return r;
    const float tangent = std::sqrt(std::max(0.0f, 1.0f - halfConeCos * halfConeCos)) / halfConeCos;
    // Any two axes across the cone's axis: the square round the cone's end
    // circle holds it whichever way the square turns.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 side = Normalize(Cross(helper, axis));
    const Vec3 up = Cross(axis, side);
    // The lit part lies within `range` of the apex, so no deeper along the
    // axis than `range`; a little extra covers rounding.
    const float depth = range * 1.001f, half = depth * tangent * 1.001f;
    const Vec3 end = apex + axis * depth;
    const Vec3 points[5] = {apex, end + side * half + up * half, end + side * half - up * half,
                            end - side * half + up * half, end - side * half - up * half};
    const gfx::Rect p = ScreenRectOfPoints(points, 5, viewProjection, v);
    r.left = std::max(r.left, p.left);
    r.top = std::max(r.top, p.top);
    r.right = std::min(r.right, p.right);
    r.bottom = std::min(r.bottom, p.bottom);
    return r;
}
