// Skinned-model tests: a fresh data tree with the console up, keyframed
// animation sets made by hand and written as animation files by the game's own
// writer, and ".x" files holding only frames.
#pragma once
#include "base/Console.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/SkinAnimationController.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace skintest {

class SkinTree : public test::TempTree {
public:
    SkinTree() {
        test::ResetAllGlobals();
        Console.Create();
    }
    ~SkinTree() { test::ResetAllGlobals(); }

    std::string ConsoleText() const { return Read("!console.txt"); }
    bool ConsoleSaid(std::string_view text) const { return ConsoleText().find(text) != std::string::npos; }
};

// One animated bone: keys at the given ticks; rotation keys as a keyframed
// set stores them (conjugated).
struct TrackSource {
    std::string name;
    std::vector<SkinAnimationKeyVector> translations, scales;
    std::vector<SkinAnimationKeyQuaternion> rotations;
};

// A keyframed animation set held in memory, the way a tool builds one before
// writing it out.
class AnimationSetSource : public SkinKeyframedAnimationSet, public SkinAnimationController {
public:
    double ticksPerSecond = 4800;
    double period = 1;
    std::vector<TrackSource> tracks;
    bool hasSet = true;

    SkinKeyframedAnimationSet* GetAnimationSet(uint32_t index) override { return hasSet && index == 0 ? this : nullptr; }

    uint32_t GetNumAnimations() const override { return uint32_t(tracks.size()); }
    double GetSourceTicksPerSecond() const override { return ticksPerSecond; }
    double GetPeriod() const override { return period; }
    double GetPeriodicPosition(double position) const override {
        return period > 0 ? position - period * std::floor(position / period) : 0;
    }
    const char* GetAnimationNameByIndex(uint32_t i) const override {
        return i < tracks.size() ? tracks[i].name.c_str() : nullptr;
    }
    // The pose at the start: the first key of each channel, the rotation in
    // the convention the file uses.
    void GetSRT(double, uint32_t i, Vec3* s, Quat* r, Vec3* t) const override {
        const TrackSource& track = tracks[i];
        if (!track.scales.empty()) *s = track.scales[0].Value;
        if (!track.rotations.empty()) *r = QuaternionConjugate(track.rotations[0].Value);
        if (!track.translations.empty()) *t = track.translations[0].Value;
    }
    uint32_t GetNumScaleKeys(uint32_t i) const override { return uint32_t(tracks[i].scales.size()); }
    uint32_t GetNumRotationKeys(uint32_t i) const override { return uint32_t(tracks[i].rotations.size()); }
    uint32_t GetNumTranslationKeys(uint32_t i) const override { return uint32_t(tracks[i].translations.size()); }
    void GetScaleKeys(uint32_t i, SkinAnimationKeyVector* keys) const override {
        std::copy(tracks[i].scales.begin(), tracks[i].scales.end(), keys);
    }
    void GetRotationKeys(uint32_t i, SkinAnimationKeyQuaternion* keys) const override {
        std::copy(tracks[i].rotations.begin(), tracks[i].rotations.end(), keys);
    }
    void GetTranslationKeys(uint32_t i, SkinAnimationKeyVector* keys) const override {
        std::copy(tracks[i].translations.begin(), tracks[i].translations.end(), keys);
    }
};

// A bone whose translation x, rotation about y (as the file holds it) and
// uniform scale follow the given values at the given ticks.
struct Key {
    float tick;
    float x;
    float angle;   // radians about y
    float scale;
};
inline TrackSource Track(std::string name, std::initializer_list<Key> keys) {
    TrackSource track;
    track.name = std::move(name);
    for (const Key& k : keys) {
        track.translations.push_back({k.tick, {k.x, 0, 0}});
        track.rotations.push_back({k.tick, QuaternionConjugate(QuaternionRotationAxis({0, 1, 0}, k.angle))});
        track.scales.push_back({k.tick, {k.scale, k.scale, k.scale}});
    }
    return track;
}

// A text ".x" file of frames only. Each entry is a frame's name and its depth
// (0 at the top), in file order: {"A",0},{"B",1},{"C",0} gives A holding B,
// and C beside A.
inline std::string FramesX(const std::vector<std::pair<std::string, int>>& frames) {
    std::string text = "xof 0303txt 0032\n";
    int open = 0;
    for (const auto& [name, depth] : frames) {
        for (; open > depth; --open) text += "}\n";
        text += "Frame " + name + " {\n";
        ++open;
    }
    for (; open > 0; --open) text += "}\n";
    return text;
}

} // namespace skintest
