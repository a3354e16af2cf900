// What the recorded calls had set when a given draw call ran: each state call
// ("RenderState ZWRITEENABLE 0", "TextureStageState 0 COLOROP 4",
// "SetTexture 0 texture#3") replayed in order, keyed by its text without the
// last word (a stream by its number), so tests read the state a draw used.
#pragma once
#include "platform/gfx/Recording.h"
#include "platform/gfx/Resources.h"
#include "render/ERenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {

using DrawState = std::map<std::string, std::string>;

// The state at every draw (DrawPrimitive or DrawIndexedPrimitive) in order,
// each with its call under "Draw"; `before` holds what was set before the
// record starts.
inline std::vector<DrawState> StatesAtDraws(const plat::gfx::CallLog& log, DrawState before = {}) {
    using plat::gfx::CallKind;
    std::vector<DrawState> draws;
    DrawState state = std::move(before);
    for (const plat::gfx::Call& c : log.All()) {
        if (c.kind == CallKind::Draw || c.kind == CallKind::DrawIndexed) {
            draws.push_back(state);
            draws.back()["Draw"] = c.text;
            continue;
        }
        // A stream is known by its buffer: "SetStreamSource 0" -> "vb#2 0 24".
        const size_t cut = c.kind == CallKind::StreamSource ? c.text.find(' ', c.text.find(' ') + 1) : c.text.rfind(' ');
        if (cut == std::string::npos) continue;
        state[c.text.substr(0, cut)] = c.text.substr(cut + 1);
    }
    return draws;
}

// The state at the draw of that number, counted from 0; empty when there are
// not that many draws.
inline DrawState StateAtDraw(const plat::gfx::CallLog& log, int draw) {
    std::vector<DrawState> draws = StatesAtDraws(log);
    return draw >= 0 && size_t(draw) < draws.size() ? draws[size_t(draw)] : DrawState{};
}

// The state value of a key ("RenderState ZENABLE"), "" when never set.
inline std::string StateOf(const DrawState& state, const std::string& key) {
    auto it = state.find(key);
    return it == state.end() ? std::string() : it->second;
}

// What the record names a renderer texture by when its id is bound.
inline std::string BoundTexture(int id) {
    const strtexture* t = Renderer.GetTextureByID(unsigned(id));
    return t && t->m_pTexture ? "texture#" + std::to_string(t->m_pTexture->Id()) : std::string("none");
}

// What the record says of a vertex buffer streamed from its start.
inline std::string Streamed(const plat::gfx::VertexBuffer* buffer, uint32_t stride) {
    return buffer ? "vb#" + std::to_string(buffer->Id()) + " 0 " + std::to_string(stride) : std::string("none");
}

struct StateValue {
    const char* key;   // "RenderState SRCBLEND", "TextureStageState 0 COLOROP"
    uint32_t value;
};

// Each key held its value at the draw.
inline void ExpectStates(const DrawState& state, std::initializer_list<StateValue> values) {
    for (const StateValue& v : values) EXPECT_EQ(StateOf(state, v.key), std::to_string(v.value)) << v.key;
}

}  // namespace rendertest
