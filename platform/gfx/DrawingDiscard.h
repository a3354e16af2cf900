// Test tooling for runs whose pictures nobody looks at.
#pragma once

namespace plat::gfx {

// While on, the devices drop every draw and clear before it reaches a pixel,
// which spares a software driver nearly all of its work. Everything the game
// does up to the driver, each draw call included, is unchanged; a picture
// read back from what was drawn meanwhile is blank. Turned off, the next
// clear or draw reaches its pixels again.
void SetDrawingDiscarded(bool on);

} // namespace plat::gfx
