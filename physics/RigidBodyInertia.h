// The inertia of a closed mesh found by sampling points inside it, the weld of
// a mesh's coinciding vertices, and the 3 x 3 matrix helpers both rely on.
// Plain data in, plain data out: no engine object is needed.
#pragma once
#include "platform/math/Math.h"

#include <cstdint>
#include <span>
#include <vector>

// Matrices are 9 doubles, row-major.
double Matrix3Determinant(const double m[9]);
// The signed minor of m for a row and a column (each clamped to 0..2).
double Matrix3Cofactor(const double m[9], int row, int column);
// The adjugate over the determinant; an exactly singular m gives all zeros and
// false. out may be m.
bool Matrix3Inverse(double out[9], const double m[9]);
// out = a b; out may be a or b.
void Matrix3Multiply(double out[9], const double a[9], const double b[9]);

// A closed triangle mesh: its box, its vertices and three indices per face, as
// a mesh collision record holds them.
struct InertiaMesh {
    Vec3 boxMin, boxMax;
    std::span<const Vec3> vertices;
    std::span<const uint16_t> indices;
};

// The tensor of a unit mass spread evenly over the mesh's volume, about the
// origin (not about the centre of mass). The volume is sampled on a grid of
// about 42 points a side over the box grown by 0.1; a point is inside when a
// segment from it along +X crosses an odd number of faces. Zero when the box
// is flat on some axis or no sample lies inside. Faces naming a missing vertex
// are left out.
void ComputeUnitMassInertia(const InertiaMesh& mesh, double ibody[9]);

// The mesh's vertices folded onto its distinct ones: a vertex closer than 1e-8
// (in single precision) to a distinct vertex found before belongs to the first
// such one; otherwise it becomes a new distinct vertex, and its own first.
struct VertexWeld {
    std::vector<uint32_t> oldToNew;   // per mesh vertex: its distinct vertex
    std::vector<uint32_t> newToOld;   // per distinct vertex: its first mesh vertex
};
VertexWeld WeldVertices(std::span<const Vec3> vertices);
