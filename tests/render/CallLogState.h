// What the recorded calls had set when a given draw call ran: each state call
// ("RenderState ZWRITEENABLE 0", "TextureStageState 0 COLOROP 4",
// "SetTexture 0 texture#3") replayed in order, keyed by its text without the
// last word (a stream by its number), so tests read the state a draw used.
#pragma once
#include "platform/gfx/Recording.h"

#include <map>
#include <string>

namespace rendertest {

using DrawState = std::map<std::string, std::string>;

// The state at the draw (DrawPrimitive or DrawIndexedPrimitive) of that
// number, counted from 0; empty when there are not that many draws.
inline DrawState StateAtDraw(const plat::gfx::CallLog& log, int draw) {
    using plat::gfx::CallKind;
    DrawState state;
    int seen = 0;
    for (const plat::gfx::Call& c : log.All()) {
        if (c.kind == CallKind::Draw || c.kind == CallKind::DrawIndexed) {
            if (seen++ == draw) {
                state["Draw"] = c.text;
                return state;
            }
            continue;
        }
        // A stream is known by its buffer: "SetStreamSource 0" -> "vb#2 0 24".
        const size_t cut = c.kind == CallKind::StreamSource ? c.text.find(' ', c.text.find(' ') + 1) : c.text.rfind(' ');
        if (cut == std::string::npos) continue;
        state[c.text.substr(0, cut)] = c.text.substr(cut + 1);
    }
    return {};
}

// The state value of a key ("RenderState ZENABLE"), "" when never set.
inline std::string StateOf(const DrawState& state, const std::string& key) {
    auto it = state.find(key);
    return it == state.end() ? std::string() : it->second;
}

}  // namespace rendertest
