// EFont: the bitmap fonts. A stand-in doing the least until the fonts are built:
// it only remembers whether they count as loaded.
#pragma once

class EFont {
public:
    virtual ~EFont() = default;

    static void Init() { s_bLoaded = true; }
    static bool IsLoaded() { return s_bLoaded; }
    static void Release() { s_bLoaded = false; }
    static void SetRenderStates() {}
    static void RestoreRenderStates() {}

    static inline bool s_bLoaded = false;
};
