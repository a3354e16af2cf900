// ERenderer: the multi-pass world renderer (global object `Renderer`). Stand-in
// doing the least: only the frame driver's pre-render step, which draws no
// projector shadow maps yet.
#pragma once

class ERenderer {
public:
    virtual ~ERenderer() = default;

    void PreRenderScene();
};

extern ERenderer Renderer;
