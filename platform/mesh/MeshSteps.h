// Inside the mesh operations: what one of them hands to another.
#pragma once

#include "platform/mesh/Mesh.h"

#include <vector>

namespace plat {

// Copies vertex order[v] of `from` to vertex v of `to`, which has the same
// layout and room for every vertex, with the tangent frames ComputeTangentFrame
// makes for `from`. False, and nothing copied, when the layout cannot take
// frames. The caller has checked that every index of `from` names one of its
// vertices and that order names each of them once.
bool CopyWithTangentFrames(const Mesh& from, Mesh& to, const TangentFrameOptions& options, const uint32_t* order);

// Tangent frames are worked out several faces at a time, in as many lanes as
// the processor offers; every width gives the same bits. These name the widths
// this processor runs and compute with one of them, so that each can be
// checked on one machine.
std::vector<uint32_t> TangentLaneWidths();
bool ComputeTangentFrameInLanes(Mesh& mesh, const TangentFrameOptions& options, uint32_t lanes);

} // namespace plat
