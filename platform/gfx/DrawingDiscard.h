// Test tooling for runs whose pictures nobody looks at.
#pragma once

namespace plat::gfx {

// The devices created after SetDrawingDiscarded(true) drop every draw and
// clear before it reaches a pixel, which spares a software driver nearly all
// of its work. Everything the game does up to the driver, each draw call
// included, is unchanged; a picture read back from such a device is blank.
void SetDrawingDiscarded(bool on);

} // namespace plat::gfx
