// Runs of zorv-harness as its own process, and what the tests read back from
// them: the captured output and the bitmaps it saves.
#pragma once
#include "tests/support/ChildProcess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test {

struct HarnessOutcome {
    int status = -1;
    std::string out, err;
};

// One run with captured output. Every run, a refused one too, must end
// without a sanitizer report: no memory error and no undefined behaviour.
// A run of many seconds of game time may be given longer than the usual limit.
inline HarnessOutcome RunHarness(const std::vector<std::string>& args,
                                 std::chrono::minutes limit = std::chrono::minutes(4)) {
    ChildProcess run(BuiltProgram("zorv-harness"), args);
    HarnessOutcome o;
    o.status = run.Wait(limit).Code();
    o.out = run.Output();
    o.err = run.Errors();
    EXPECT_EQ(run.SanitizerReport(), "") << "zorv-harness run with " << args.size() << " arguments";
    return o;
}

// The arguments of a seeded run in the sample room of the data tree at
// `root`, stepped at fifty frames a second and reporting at its end,
// followed by `more`.
inline std::vector<std::string> SampleRoomArgs(const std::string& root, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--data", root, "--world", "worlds\\test.w", "--step", "0.02",
                                     "--seed", "1", "--report"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

inline uint32_t Le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// A bitmap the harness saved, read back as rows from the top.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bgr;   // 3 bytes a pixel

    static Picture FromBmp(const std::string& bmp) {
        Picture p;
        if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0) return p;
        const uint32_t width = Le32(bmp, 18), height = Le32(bmp, 22), offset = Le32(bmp, 10);
        const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
        if (size_t(offset) + rowBytes * height > bmp.size()) return p;
        p.width = width;
        p.height = height;
        for (uint32_t row = 0; row < height; ++row) {   // stored bottom row first
            const size_t line = offset + size_t(height - 1 - row) * rowBytes;
            p.bgr.insert(p.bgr.end(), bmp.begin() + long(line), bmp.begin() + long(line + size_t(width) * 3));
        }
        return p;
    }
    // Red, green and blue of one pixel.
    void At(uint32_t x, uint32_t y, int rgb[3]) const {
        const size_t at = (size_t(y) * width + x) * 3;
        for (int c = 0; c < 3; ++c) rgb[c] = bgr[at + size_t(2 - c)];
    }
    // Mean red, green and blue over a region given in fractions of the picture.
    std::vector<double> Mean(double left, double top, double right, double bottom) const {
        const auto x0 = uint32_t(left * width), x1 = uint32_t(right * width);
        const auto y0 = uint32_t(top * height), y1 = uint32_t(bottom * height);
        double sum[3] = {};
        size_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c) sum[c] += bgr[(size_t(y) * width + x) * 3 + size_t(2 - c)];
        if (!n) return {0, 0, 0};
        return {sum[0] / double(n), sum[1] / double(n), sum[2] / double(n)};
    }
};

// A point of the world, as the report lines give them.
struct WorldPoint {
    double x = 0, y = 0, z = 0;
};

// A rigid body's report line: where its moved object is and whether it sleeps.
struct ReportedBody {
    WorldPoint at;
    int asleep = -1;
};

// The report's body lines by name; a line that does not read whole is left
// out (and so missing).
inline std::map<std::string, ReportedBody> ReportedBodies(const std::string& out) {
    std::map<std::string, ReportedBody> bodies;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, key;
        ReportedBody b;
        words >> kind >> name >> b.at.x >> b.at.y >> b.at.z >> key >> b.asleep;
        if (kind == "body" && words && key == "asleep") bodies[name] = b;
    }
    return bodies;
}

// The report's player position; false when there is none.
inline bool FindPlayer(const std::string& out, WorldPoint& p) {
    return std::sscanf(out.c_str(), "player %lf %lf %lf", &p.x, &p.y, &p.z) == 3;
}

// The player's view at a body position: from its eye, 46 units above it,
// straight along +Z, with the game's perspective (a vertical opening of
// pi / 4 times the field-of-view factor 1.1, four thirds of it across).
struct View {
    WorldPoint eye;
    uint32_t width = 0, height = 0;

    static View FromBody(const WorldPoint& body, uint32_t width, uint32_t height) {
        return View{{body.x, body.y + 46.0, body.z}, width, height};
    }
    // The pixel a world point falls on; false behind the eye.
    bool Project(const WorldPoint& p, double& sx, double& sy) const {
        const double v = 3.14159265 / 4.0 * 1.1, h = v * 4.0 / 3.0;
        const double dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
        if (dz < 1.0) return false;
        sx = (1.0 + dx / dz / std::tan(h / 2.0)) / 2.0 * width;
        sy = (1.0 - dy / dz / std::tan(v / 2.0)) / 2.0 * height;
        return true;
    }
};

// A region of a picture in fractions of its width and height.
struct Region {
    double left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
};

// The box round two world points as the view sees them, widened by a margin
// in pixels; empty when either lies behind the eye.
inline Region RegionAround(const View& view, const WorldPoint& a, const WorldPoint& b, double margin) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (!view.Project(a, ax, ay) || !view.Project(b, bx, by)) return {};
    auto across = [&](double x) { return std::clamp(x / view.width, 0.0, 1.0); };
    auto down = [&](double y) { return std::clamp(y / view.height, 0.0, 1.0); };
    return {across(std::min(ax, bx) - margin), down(std::min(ay, by) - margin), across(std::max(ax, bx) + margin),
            down(std::max(ay, by) + margin)};
}

// A box of half-width and half-height in pixels round the pixel a world
// point falls on; empty behind the eye.
inline Region RegionAt(const View& view, const WorldPoint& p, double halfWidth, double halfHeight) {
    double x = 0, y = 0;
    if (!view.Project(p, x, y)) return {};
    auto across = [&](double v) { return std::clamp(v / view.width, 0.0, 1.0); };
    auto down = [&](double v) { return std::clamp(v / view.height, 0.0, 1.0); };
    return {across(x - halfWidth), down(y - halfHeight), across(x + halfWidth), down(y + halfHeight)};
}

// The mean of red, green and blue over a region.
inline double Brightness(const Picture& p, const Region& r) {
    const std::vector<double> mean = p.Mean(r.left, r.top, r.right, r.bottom);
    return (mean[0] + mean[1] + mean[2]) / 3.0;
}

// How much detail a region holds: the mean difference of brightness between
// each pixel and its right and lower neighbours. A blur lowers it; a smooth
// glow laid over the region does not.
inline double LocalContrast(const Picture& p, const Region& r) {
    const auto x0 = uint32_t(r.left * p.width), x1 = uint32_t(r.right * p.width);
    const auto y0 = uint32_t(r.top * p.height), y1 = uint32_t(r.bottom * p.height);
    auto level = [&](uint32_t x, uint32_t y) {
        int rgb[3];
        p.At(x, y, rgb);
        return (rgb[0] + rgb[1] + rgb[2]) / 3.0;
    };
    double sum = 0;
    size_t n = 0;
    for (uint32_t y = y0; y + 1 < y1; ++y)
        for (uint32_t x = x0; x + 1 < x1; ++x, ++n)
            sum += std::abs(level(x, y) - level(x + 1, y)) + std::abs(level(x, y) - level(x, y + 1));
    return n ? sum / double(n) : 0.0;
}

// The value of a report line made of one kind and one number ("skymaps 2");
// -1 when there is no such line.
inline int ReportedCount(const std::string& out, const std::string& kind) {
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string first, more;
        int value = 0;
        words >> first >> value;
        if (first == kind && words && !(words >> more)) return value;
    }
    return -1;
}

// A run that saves its last frame: the outcome, the picture and the view the
// camera had, as the report's camera line gives it.
struct ShotRun {
    HarnessOutcome outcome;
    Picture shot;
    View view;
    bool hasCamera = false;
};

// A seeded run of a world on a fresh copy of the sample tree, stepped at
// fifty frames a second, saving its last frame and reporting, with `more`
// arguments.
inline std::unique_ptr<ShotRun> RunForShot(const std::string& world, const std::vector<std::string>& more) {
    SampleDataCopy copy;
    const std::string file = (copy.Scratch() / "shot.bmp").string();
    // The weapon is put away at once (group 7): held in the view's lower
    // right it would cover the floor the pictures are judged by.
    std::vector<std::string> args = {"--data", copy.Root().string(), "--world", world, "--step", "0.02",
                                     "--seed", "1", "--shot", file, "--report", "--hold", "weapon+7:0.1"};
    args.insert(args.end(), more.begin(), more.end());
    auto run = std::make_unique<ShotRun>();
    run->outcome = RunHarness(args);
    run->shot = Picture::FromBmp(ReadWholeFile(file));
    std::istringstream lines(run->outcome.out);
    for (std::string text; std::getline(lines, text);) {
        WorldPoint eye;
        if (std::sscanf(text.c_str(), "camera %lf %lf %lf", &eye.x, &eye.y, &eye.z) == 3) {
            run->view = View{eye, run->shot.width, run->shot.height};
            run->hasCamera = true;
        }
    }
    return run;
}

// The largest difference of one channel between two colours.
inline double Distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(a[c] - b[c]));
    return d;
}

// --- multiplayer runs ---
// The report lines that start with the kind, each as its words.
inline std::vector<std::vector<std::string>> ReportLines(const std::string& out, const std::string& kind) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty() && w[0] == kind) lines.push_back(w);
    }
    return lines;
}

// The value after a key on a report line; empty when the key is missing.
inline std::string ValueOf(const std::vector<std::string>& line, const std::string& key) {
    for (size_t i = 1; i + 1 < line.size(); ++i)
        if (line[i] == key) return line[i + 1];
    return {};
}

// The lines a run printed at its --mark of that text: from the mark on, up
// to the end report (whose first line is the player's); empty without it.
inline std::string MarkedLines(const std::string& out, const std::string& mark) {
    const size_t from = out.find("mark " + mark + "\n");
    if (from == std::string::npos) return {};
    const size_t to = out.find("\nplayer ", from);
    return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Makes the copy's session port the given one (the console variable
// "NetPort" of its "zq.cfg").
inline void UseSessionPort(const SampleDataCopy& copy, uint16_t port) {
    std::ofstream cfg(copy.Root() / "zq.cfg", std::ios::app);
    cfg << "\nNetPort " << port << "\n";
}

// Waits up to the limit for the condition while the run lives; the
// condition's last answer once it has ended.
inline bool WaitWhileRunning(ChildProcess& run, std::chrono::seconds limit, const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        if (!run.Running()) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

} // namespace test
