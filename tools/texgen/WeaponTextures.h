// The weapons' and items' textures, drawn in code: the bullet hole, the red
// laser beam and its dust, the weapons' metal, grip and blade, the glove, the
// hand grenade, the medkit, the icons of the weapon grid and of the pickup
// messages for both heroes, and the shooting range's target board and water.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <string>
#include <vector>

namespace texgen {

// The stems of the items that have icons: "ico_<stem>.tga" and
// "amm_<stem>.tga" for the first hero, the same with "_d" for the second
// (only the weapons have "ico_" ones).
const std::vector<std::string>& WeaponIconStems();
const std::vector<std::string>& AmmoIconStems();

// Every texture above, with its path under the data tree.
std::vector<SampleTexture> WeaponTextures();

} // namespace texgen
