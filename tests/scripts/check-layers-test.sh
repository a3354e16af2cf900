#!/usr/bin/env bash
# scripts/check-layers on small trees: a clean tree passes; each crossing of a
# layer fails with a line naming the file.
set -euo pipefail
checker=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_tree() {   # a tiny tree that keeps every layer
    rm -rf "$work/tree"
    mkdir -p "$work/tree"/{platform,base,engine,tests/platform}
    printf '#include "platform/Files.h"\n#include <SDL.h>\n' > "$work/tree/platform/Window.cpp"
    printf '#include "platform/Files.h"\n#include "base/TextUtils.h"\n' > "$work/tree/base/Console.cpp"
    printf '#include "base/Console.h"\n#include "render/EFont.h"\n#include <vector>\n' > "$work/tree/engine/EEngine.cpp"
    printf '#include <SDL.h>\n' > "$work/tree/tests/platform/InputTest.cpp"
}

expect() {   # expect PASS|FAIL description [expected text]
    local want=$1 what=$2 text=${3:-}
    local out rc=0
    out=$("$checker" "$work/tree" 2>&1) || rc=$?
    if [ "$want" = PASS ] && [ $rc -ne 0 ]; then echo "FAIL: $what: refused a clean tree: $out"; exit 1; fi
    if [ "$want" = FAIL ] && [ $rc -eq 0 ]; then echo "FAIL: $what: passed"; exit 1; fi
    if [ -n "$text" ] && ! grep -qF "$text" <<<"$out"; then echo "FAIL: $what: no line naming $text: $out"; exit 1; fi
    echo "ok: $what"
}

fresh_tree
expect PASS "a tree that keeps its layers"

fresh_tree
printf '#include "engine/EEngine.h"\n' >> "$work/tree/platform/Window.cpp"
expect FAIL "platform/ including a header of ours above it" "platform/Window.cpp"

fresh_tree
printf '#include "app/CmdMgr.h"\n' >> "$work/tree/base/Console.cpp"
expect FAIL "base/ including the shell" "base/Console.cpp"

fresh_tree
printf '#include <SDL.h>\n' >> "$work/tree/engine/EEngine.cpp"
expect FAIL "engine/ including SDL" "engine/EEngine.cpp"

fresh_tree
printf '#  include <unistd.h>\n' >> "$work/tree/engine/EEngine.cpp"
expect FAIL "engine/ including a POSIX header" "engine/EEngine.cpp"

fresh_tree
printf '#include <vorbis/codec.h>\n' > "$work/tree/engine/Music.h"
expect FAIL "a header outside platform/ including Vorbis" "engine/Music.h"

fresh_tree
mkdir -p "$work/tree/tests/fuzz/seeds/sound"
printf '#include <vorbis/vorbisenc.h>\n' > "$work/tree/tests/fuzz/seeds/sound/make_music.c"
expect PASS "a program that writes fuzz seeds using a library"

fresh_tree
mkdir -p "$work/tree/tests/fuzz"
printf '#include <SDL.h>\n' > "$work/tree/tests/fuzz/MusicFuzz.cpp"
expect FAIL "a fuzz target including SDL" "tests/fuzz/MusicFuzz.cpp"

# The floors above base/.
fresh_tree
mkdir -p "$work/tree"/{game,app,world}
printf '#include "engine/EEngine.h"\n#include "world/EWorldMgr.h"\n' > "$work/tree/game/CPlayer.cpp"
printf '#include "game/CPlayer.h"\n#include "engine/EEngine.h"\n' > "$work/tree/app/WinMain.cpp"
expect PASS "each floor including its own and those below"

fresh_tree
mkdir -p "$work/tree/render"
printf '#include "game/CPlayer.h"\n' > "$work/tree/render/EPostProcess.cpp"
expect FAIL "the engine floor including the game floor" "render/EPostProcess.cpp"

fresh_tree
mkdir -p "$work/tree/game"
printf '#include "app/D3DMain.h"\n' > "$work/tree/game/CMainGame.cpp"
expect FAIL "the game floor including the shell" "game/CMainGame.cpp"

listed_tree() {   # the tree with a copy of the checker listing one upward include
    fresh_tree
    mkdir -p "$work/tree/render" "$work/tree/scripts"
    printf '#include "game/CPlayer.h"\n' > "$work/tree/render/EPostProcess.cpp"
    sed -e '/^# --- upward includes ---$/,/^# --- end ---$/{//!d}' \
        -e '/^# --- upward includes ---$/a #   render/EPostProcess.cpp game/CPlayer.h  the player'"'"'s body' \
        "$checker" > "$work/tree/scripts/check-layers"
}
listed_tree
expect PASS "a listed upward include"

listed_tree
printf '#include "multi/CMulti.h"\n' >> "$work/tree/render/EPostProcess.cpp"
expect FAIL "an upward include added beside a listed one" "multi/CMulti.h"

listed_tree
printf '#include "engine/EEngine.h"\n' > "$work/tree/render/EPostProcess.cpp"
expect FAIL "a listed include that is gone" "render/EPostProcess.cpp game/CPlayer.h"

# Quoted includes name our headers from the top of the tree.
fresh_tree
printf '#include "../base/Console.h"\n' >> "$work/tree/engine/EEngine.cpp"
expect FAIL "a relative include" "../base/Console.h"

fresh_tree
printf '#include "vector"\n' >> "$work/tree/engine/EEngine.cpp"
expect FAIL "a standard header in quotes" "engine/EEngine.cpp"

fresh_tree
mkdir -p "$work/tree/tests/engine"
printf '#include "stb_image.h"\n' > "$work/tree/tests/engine/TextureTest.cpp"
expect FAIL "a library header in quotes in a test" "tests/engine/TextureTest.cpp"

# A folder's insides are its own.
fresh_tree
mkdir -p "$work/tree"/{game,tests/game}
printf '#include "game/CPlayerInternal.h"\n' > "$work/tree/game/CPlayerSave.cpp"
printf '#include "game/CPlayerInternal.h"\n' > "$work/tree/tests/game/PlayerTest.cpp"
expect PASS "an internal header included by its folder and its tests"

fresh_tree
mkdir -p "$work/tree/ui"
printf '#include "game/CPlayerInternal.h"\n' > "$work/tree/ui/Panel.cpp"
expect FAIL "another folder's internal header" "ui/Panel.cpp"
