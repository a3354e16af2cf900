// CFX: the live particle effects (global object `FX`). Stand-in doing the
// least: there are no effects yet, so the sprite batches stay empty.
#pragma once

class CFX {
public:
    void UpdateSprites();   // builds the frame's sprite batches before the scene
};

extern CFX FX;
