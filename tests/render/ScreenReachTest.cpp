// The screen rectangles of a light's range and a projector's cone: each holds
// every pixel the reach projects to, is the whole viewport when the reach
// comes to or behind the camera, and empty when it lies off the screen.
#include "render/ScreenReach.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace gfx = plat::gfx;

constexpr gfx::Viewport kViewport{0, 0, 1024, 768, 0.0f, 1.0f};

// The eye at the origin looking down +z, 90 degrees high, 4:3.
Mat4 Camera() {
    return MatrixLookAtLH(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}) *
           MatrixPerspectiveFovLH(kPi / 2, 1024.0f / 768.0f, 1.0f, 5000.0f);
}

bool Whole(const gfx::Rect& r) { return r.left == 0 && r.top == 0 && r.right == 1024 && r.bottom == 768; }
bool Empty(const gfx::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Every point of the sample that is in front of the near plane and on the
// screen falls inside the rectangle.
void ExpectHolds(const gfx::Rect& r, const std::vector<Vec3>& points, const Mat4& vp) {
    for (const Vec3& p : points) {
        const Vec4 c = Transform(p, vp);
        if (c.w < 1.0f) continue;
        const float x = (c.x / c.w * 0.5f + 0.5f) * 1024.0f, y = (0.5f - c.y / c.w * 0.5f) * 768.0f;
        if (x < 0 || x >= 1024 || y < 0 || y >= 768) continue;
        EXPECT_TRUE(x >= float(r.left) && x <= float(r.right) && y >= float(r.top) && y <= float(r.bottom))
            << "point " << p.x << "," << p.y << "," << p.z << " at " << x << "," << y << " outside " << r.left << ","
            << r.top << "," << r.right << "," << r.bottom;
    }
}

std::vector<Vec3> SphereSample(const Vec3& c, float radius) {
    std::vector<Vec3> points;
    for (int a = 0; a < 24; ++a)
        for (int b = 0; b <= 12; ++b) {
            const float theta = float(a) * kTwoPi / 24.0f, phi = float(b) * kPi / 12.0f;
            points.push_back(c + Vec3{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)} *
                                     radius);
        }
    return points;
}

struct SphereCase {
    const char* name;
    Vec3 centre;
    float radius;
    enum { Inside, Whole_, Empty_ } expect;
};

TEST(ScreenReach, SphereRectangles) {
    const SphereCase cases[] = {
        {"middle", {0, 0, 400}, 50, SphereCase::Inside},
        {"at the right edge", {560, 0, 500}, 60, SphereCase::Inside},
        {"partly off the top left", {-620, 480, 500}, 150, SphereCase::Inside},
        {"far off to the side", {3000, 0, 500}, 60, SphereCase::Empty_},
        {"behind the camera", {0, 0, -400}, 50, SphereCase::Empty_},
        {"across the near plane off to the right", {150, 0, 0}, 100, SphereCase::Inside},
        {"camera inside", {10, -20, 30}, 100, SphereCase::Whole_},
        {"reaching past the near plane", {0, 0, 60}, 59.5f, SphereCase::Whole_},
    };
    const Mat4 vp = Camera();
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Rect r = ScreenRectOfSphere(c.centre, c.radius, vp, kViewport);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, 1024);
        EXPECT_LE(r.bottom, 768);
        switch (c.expect) {
        case SphereCase::Whole_: EXPECT_TRUE(Whole(r)); break;
        case SphereCase::Empty_: EXPECT_TRUE(Empty(r)); break;
        case SphereCase::Inside:
            EXPECT_FALSE(Whole(r));
            EXPECT_FALSE(Empty(r));
            ExpectHolds(r, SphereSample(c.centre, c.radius), vp);
            break;
        }
    }
    // The middle: round the screen's centre, and no larger than the box's
    // projection (the box's near face, 350 away, spans 50/350 of each half).
    const gfx::Rect middle = ScreenRectOfSphere({0, 0, 400}, 50, vp, kViewport);
    EXPECT_LT(middle.left, 512);
    EXPECT_GT(middle.right, 512);
    EXPECT_LT(middle.top, 384);
    EXPECT_GT(middle.bottom, 384);
    EXPECT_LE(middle.right - middle.left, int(1024 * 50.0 / 350.0 / 1.3333) + 4);
    // The right edge: clipped to the screen's right side.
    EXPECT_EQ(ScreenRectOfSphere({560, 0, 500}, 60, vp, kViewport).right, 1024);
    // Cut at the near plane: only the right part of the screen.
    const gfx::Rect cut = ScreenRectOfSphere({150, 0, 0}, 100, vp, kViewport);
    EXPECT_GT(cut.left, 600);
    EXPECT_EQ(cut.right, 1024);
}

TEST(ScreenReach, ConeRectangleHoldsTheConeAndIsNoLargerThanTheSphere) {
    const Mat4 vp = Camera();
    struct ConeCase {
        const char* name;
        Vec3 apex, forward;
        float halfAngle, range;
    };
    const ConeCase cases[] = {
        {"down onto the floor", {0, 200, 500}, {0, -1, 0}, 0.5f, 300},
        {"slanted away", {-100, 50, 300}, {0.5f, -0.3f, 1.0f}, 0.35f, 400},
        {"wide", {100, 0, 600}, {-1, 0, 0.2f}, 1.2f, 250},
        {"towards the camera", {0, 0, 800}, {0, 0, -1}, 0.4f, 500},
    };
    for (const ConeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float cosine = std::cos(c.halfAngle);
        const gfx::Rect r = ScreenRectOfCone(c.apex, c.forward, cosine, c.range, vp, kViewport);
        const gfx::Rect sphere = ScreenRectOfSphere(c.apex, c.range, vp, kViewport);
        EXPECT_GE(r.left, sphere.left);
        EXPECT_GE(r.top, sphere.top);
        EXPECT_LE(r.right, sphere.right);
        EXPECT_LE(r.bottom, sphere.bottom);
        // Points of the cone: out to the range, round the axis up to the angle.
        const Vec3 axis = Normalize(c.forward);
        const Vec3 side = Normalize(Cross(std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, axis));
        const Vec3 up = Cross(axis, side);
        std::vector<Vec3> points;
        for (int a = 0; a < 16; ++a)
            for (int k = 0; k <= 4; ++k)
                for (int s = 1; s <= 4; ++s) {
                    const float turn = float(a) * kTwoPi / 16.0f, angle = c.halfAngle * float(k) / 4.0f;
                    const float reach = c.range * float(s) / 4.0f;
                    const Vec3 dir = axis * std::cos(angle) +
                                     (side * std::cos(turn) + up * std::sin(turn)) * std::sin(angle);
                    points.push_back(c.apex + dir * reach);
                }
        ExpectHolds(r, points, vp);
    }
    // A narrow cone pointing down lights a strip well inside the sphere's box.
    const gfx::Rect narrow = ScreenRectOfCone({0, 200, 500}, {0, -1, 0}, std::cos(0.3f), 300, vp, kViewport);
    const gfx::Rect sphere = ScreenRectOfSphere({0, 200, 500}, 300, vp, kViewport);
    EXPECT_LT(narrow.right - narrow.left, sphere.right - sphere.left);
    // The camera inside the cone's reach: the whole screen.
    EXPECT_TRUE(Whole(ScreenRectOfCone({0, 0, -50}, {0, 0, 1}, std::cos(0.4f), 400, vp, kViewport)));
}

} // namespace
