// The HUD's small sums: turning angles toward a point, rotating a picture's
// corners, fading by distance, the radar's offsets, the crosshair's opening and
// the lens drops' look. Kept apart from the drawing so each can be checked alone.
#pragma once
#include "platform/math/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hud {

struct Point2 {
    float x = 0, y = 0;
};

// acos and asin of a dot product of unit vectors: rounding may carry the dot a
// hair past 1, and a NaN there would make the picture vanish for a frame.
inline float SafeAcos(float dot) { return std::acos(std::clamp(dot, -1.0f, 1.0f)); }

// A vector laid flat (y = 0) and made unit length; a zero vector counts as
// length 1, so it stays zero.
inline Vec3 FlatUnit(const Vec3& v) {
    const Vec3 flat{v.x, 0.0f, v.z};
    float length = Length(flat);
    if (length == 0.0f) length = 1.0f;
    return flat / length;
}

// The angle on the screen from the view's forward to a direction, both laid
// flat: 0 straight ahead, pi behind, positive toward the right-hand side (a
// clockwise turn on the screen, whose y grows downward).
inline float SignedGroundAngle(const Vec3& direction, const Vec3& forward, const Vec3& right) {
    const Vec3 d = FlatUnit(direction);
    const float angle = SafeAcos(Dot(d, FlatUnit(forward)));
    return Dot(d, right) < 0.0f ? -angle : angle;
}

// A point turned by `angle` about a centre, in screen coordinates.
inline Point2 RotateAbout(Point2 p, Point2 centre, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

// The four corners (top-left, top-right, bottom-right, bottom-left) of the
// square of half-size `half` about `centre`, turned by `angle`.
struct Corners {
    Point2 p[4];
};
// The same square turned about another point (the radar's dots turn about
// the radar's centre).
inline Corners RotatedSquareAbout(Point2 centre, float half, Point2 pivot, float angle) {
    const Point2 square[4] = {{centre.x - half, centre.y - half},
                              {centre.x + half, centre.y - half},
                              {centre.x + half, centre.y + half},
                              {centre.x - half, centre.y + half}};
    Corners out;
    for (int i = 0; i < 4; ++i) out.p[i] = RotateAbout(square[i], pivot, angle);
    return out;
}
inline Corners RotatedSquare(Point2 centre, float half, float angle) {
    return RotatedSquareAbout(centre, half, centre, angle);
}

// A point lies in front of an eye when a step of four units along the view
// brings the eye no farther from it. Characters are tested laid flat; players
// and flags in full 3D.
inline bool InFront(const Vec3& eye, const Vec3& forward, const Vec3& point) {
    return Length(eye + 4.0f * forward - point) <= Length(eye - point);
}
inline bool InFrontFlat(const Vec3& eye, const Vec3& forward, const Vec3& point) {
    const Vec3 e{eye.x, 0.0f, eye.z}, q{point.x, 0.0f, point.z};
    return InFront(e, FlatUnit(forward), q);
}

// Icons placed in the world fade in with distance: faint up close, opaque
// from 2000 units on.
inline uint32_t DistanceAlpha(float distance) {
    const float f = std::min(std::sqrt(std::max(distance, 0.0f) / 2000.0f), 1.0f);
    return uint32_t(f * 255.0f);
}

// The radar: 24 world units per layout unit, x to the right and z upward,
// nothing farther out than the rim at 60 layout units.
inline constexpr float kRadarUnitsPerStep = 24.0f;
inline constexpr float kRadarRim = 60.0f;
inline Point2 RadarOffset(const Vec3& point, const Vec3& camera, float sx) {
    Point2 o{(point.x - camera.x) * sx / kRadarUnitsPerStep, -(point.z - camera.z) * sx / kRadarUnitsPerStep};
    const float length = std::sqrt(o.x * o.x + o.y * o.y), rim = kRadarRim * sx;
    if (length > rim) {
        o.x *= rim / length;
        o.y *= rim / length;
    }
    return o;
}

// The meter of what is under the crosshair: red when low, green when full,
// half transparent.
inline uint32_t TargetMeterColor(float r) {
    return 0x80000000u | (uint32_t((1.0f - r) * 255.0f) << 16) | (uint32_t(r * 255.0f) << 8);
}

// How wide the crosshair wants to open for the weapon's spread and the way the
// player stands and moves.
struct Stance {
    bool aiming = false;
    bool onGround = true;
    bool crouching = false;
    bool moving = false;
    bool running = false;
};
inline float CrosshairOpening(float spread, const Stance& s) {
    float t = spread;
    if (s.aiming) t *= 0.5f;
    if (!s.onGround) t *= 2.0f;
    else if (s.crouching) t *= s.moving ? 1.2f : 0.7f;
    else if (s.running && s.moving) t *= 2.0f;
    else if (s.moving) t *= 1.5f;
    return t;
}

// A shown value moves toward its target by at most `step`, never past it.
inline float Approach(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    if (value > target) return std::max(value - step, target);
    return value;
}

// A lens drop's look at an age: its brightness 0..1 and how far it has slid
// (in layout rows for its top edge; the bottom edge runs eight times as far).
// Raindrops stay bright for a second and fade over two; snowflakes fade from
// the start over eight seconds and stay where they landed.
struct DropLook {
    float brightness = 1.0f;
    float slide = 0.0f;
};
struct DropTiming {
    float fadeStart, fadeLength, removal;
};
inline constexpr DropTiming kRainTiming{1.0f, 2.0f, 3.0f};
inline constexpr DropTiming kSnowTiming{0.0f, 8.0f, 8.0f};
inline DropLook LensDropLook(float age, bool snow) {
    const DropTiming& t = snow ? kSnowTiming : kRainTiming;
    DropLook look;
    if (age > t.fadeStart) look.brightness = (t.fadeLength - (age - t.fadeStart)) / t.fadeLength;
    if (!snow) {
        const float s = 2.0f * age / t.removal;
        look.slide = s * s;
    }
    return look;
}

// A byte of brightness in all four bytes of a colour.
inline uint32_t GreyARGB(float f) {
    const uint32_t b = uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f);
    return b << 24 | b << 16 | b << 8 | b;
}

} // namespace hud
