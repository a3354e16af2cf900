// Inside the mesh operations: what one of them hands to another.
#pragma once

#include "platform/mesh/Mesh.h"

#include <vector>

namespace plat {

// Tangent frames as ComputeTangentFrame makes them for `from`, written into
// `to`, which has the same layout: vertex v of `to` is vertex sumsOf[v] of
// `from` (the same position, normal and texture coordinates). The caller has
// checked that every index of `from` names one of its vertices.
bool ComputeTangentFrameFrom(const Mesh& from, Mesh& to, const TangentFrameOptions& options, const uint32_t* sumsOf);

// Tangent frames are worked out several faces at a time, in as many lanes as
// the processor offers; every width gives the same bits. These name the widths
// this processor runs and compute with one of them, so that each can be
// checked on one machine.
std::vector<uint32_t> TangentLaneWidths();
bool ComputeTangentFrameInLanes(Mesh& mesh, const TangentFrameOptions& options, uint32_t lanes);

} // namespace plat
