// The screen rectangle a light or projector can reach: the passes that add
// its light keep inside it (the scissor rectangle), so pixels it cannot light
// are never shaded. Every rectangle is conservative: it holds every pixel of
// the reach's projection, whatever lies there.
#pragma once
#include "platform/gfx/GfxTypes.h"
#include "platform/math/Math.h"

constexpr int kMaxReachPoints = 8;

// The rectangle (pixels of the viewport's target, right and bottom outside)
// that holds the projection of the convex hull of the points (at most
// kMaxReachPoints), cut at the near plane and clipped to the viewport. Empty
// (right <= left or bottom <= top) when the hull lies wholly off the viewport
// or before the near plane; the whole viewport when the points cannot be
// projected (not finite, or too many).
plat::gfx::Rect ScreenRectOfPoints(const Vec3* points, int count, const Mat4& viewProjection,
                                   const plat::gfx::Viewport& viewport);

// A point light's range: the sphere, through the corners of its box. The
// camera inside the box sees it over the whole screen.
plat::gfx::Rect ScreenRectOfSphere(const Vec3& centre, float radius, const Mat4& viewProjection,
                                   const plat::gfx::Viewport& viewport);

// A projector's reach: within `range` of its position and inside its cone
// around `forward` (half angle given by its cosine). The sphere's rectangle,
// narrowed to the square pyramid round the cone when the cone is narrow
// enough for one.
plat::gfx::Rect ScreenRectOfCone(const Vec3& apex, const Vec3& forward, float halfConeCos, float range,
                                 const Mat4& viewProjection, const plat::gfx::Viewport& viewport);

// The whole viewport as a rectangle.
plat::gfx::Rect ViewportRect(const plat::gfx::Viewport& viewport);
