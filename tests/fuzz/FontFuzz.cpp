// The bitmap fonts' descriptions as the game reads them at start: the input is
// the glyph map of "system", the widths file of "hand", and both files of
// "neat" (the other two files come from the sample data). Then every byte of
// the code page is drawn with each font, centred, right-aligned and as a
// prebuilt text, and measured.
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "render/EFont.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("misc/fonts/system.txt", data, size);
    input.CopyFromSampleData("misc/fonts/system_s.txt");
    input.CopyFromSampleData("misc/fonts/hand.txt");
    input.Write("misc/fonts/hand_s.txt", data, size);
    input.Write("misc/fonts/neat.txt", data, size);
    input.Write("misc/fonts/neat_s.txt", data, size);
    for (const char* font : {"system", "hand", "neat"})
        input.Write(std::string("misc/fonts/") + font + ".tga", fuzz::kSmallTga, sizeof fuzz::kSmallTga);

    fuzz::GameDevice();
    GameSettings.SetDefaults();
    // Lines are read with the text keys expanded, as in the game.
    TextKeys.Init();
    Renderer.Init();
    EFont.Init();
    // Every glyph's width is within its cell: 1 .. 32 32nds (0 reads as 1).
    for (unsigned slot = 0; slot < 3; ++slot)
        for (int c = 0; c < 256; ++c) {
            const float w = EFont.GetFont(slot).width[c];
            if (EFont.GetFont(slot).m_bLoaded && !fuzz::Within(w, 1, 32))
                fuzz::Implausible("font " + std::to_string(slot) + " glyph " + std::to_string(c) + " width " +
                                  std::to_string(w));
        }
    std::string everyByte;
    for (int c = 1; c < 256; ++c) everyByte += char(c);
    for (unsigned slot = 0; slot < 3; ++slot) {
        EFont.DrawText(everyByte.c_str(), 12.0f, 20.0f, 0xFFFFFFFFu, slot, 1.0f, false, false);
        EFont.DrawText(everyByte.c_str(), 320.0f, 40.0f, 0xFFFFFFFFu, slot, 0.5f, true, false);
        EFont.DrawText(everyByte.c_str(), 630.0f, 60.0f, 0xFFFFFFFFu, slot, 2.0f, false, true);
        EFont.GetTextWidth(everyByte.c_str(), slot, 1.0f);
        EText* text = EFont.CreateText(everyByte.c_str(), 12.0f, 80.0f, 0xFFFFFFFFu, slot, 1.0f);
        EFont.RenderText(text);
        EFont.DeleteText(text);
    }
    EFont.Release();
    Renderer.Shutdown();
    Renderer.Destroy();
    TextKeys.Shutdown();
    return 0;
}
