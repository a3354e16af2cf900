// The sample soldiers' rag dolls as the running game builds them from the
// model's death folder, seen through zorv-harness's report: built whole from
// the sample files and idle while the soldiers live, and refused, with the
// missing particle named on the console, when "particles.txt" lacks one; a
// missing constraint file only leaves its constraints out. The game runs on
// in every case.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeath = "models/zolnierz/death/";

struct RagDollLine {
    int particles = -1, named = -1, active = -1;
    size_t distance = 0, self = 0;
    double elapsed = -1, lowest = 0, highest = 0;
};

// The report's rag-doll lines by object name; a line that does not read whole
// is left out (and so missing).
std::map<std::string, RagDollLine> RagDolls(const std::string& out) {
    std::map<std::string, RagDollLine> found;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, name, k[8];
        RagDollLine r;
        words >> kind >> name >> k[0] >> r.particles >> k[1] >> r.named >> k[2] >> r.distance >> k[3] >> r.self >>
            k[4] >> r.active >> k[5] >> r.elapsed >> k[6] >> r.lowest >> k[7] >> r.highest;
        if (kind != "ragdoll" || !words) continue;
        const std::string keys[8] = {"particles", "named", "distance", "self", "active", "elapsed", "lowest", "highest"};
        if (std::equal(k, k + 8, keys)) found[name] = r;
    }
    return found;
}

bool HasSkinMeshLine(const std::string& out, const std::string& name) {
    return out.find("skinmesh " + name + " ") != std::string::npos;
}

std::vector<std::vector<std::string>> Fields(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        if (!fields.empty()) lines.push_back(fields);
    }
    return lines;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What the death files hold once read: the distance lines between two known
// particles, a pair tied twice (in either order) counted once, and the
// self-collision lines whose four particles are known.
std::pair<size_t, size_t> ConstraintCounts(const test::SampleDataCopy& copy) {
    std::set<std::string> particles;
    for (const auto& f : Fields(copy.Read(std::string(kDeath) + "particles.txt"))) particles.insert(Lower(f[0]));
    auto known = [&](const std::string& name) { return particles.count(Lower(name)) > 0; };
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& f : Fields(copy.Read(std::string(kDeath) + "distance_constraints.txt")))
        if (f.size() >= 2 && known(f[0]) && known(f[1])) pairs.insert(std::minmax(Lower(f[0]), Lower(f[1])));
    size_t self = 0;
    for (const auto& f : Fields(copy.Read(std::string(kDeath) + "selfcollision_constraints.txt")))
        self += f.size() >= 6 && known(f[0]) && known(f[1]) && known(f[4]) && known(f[5]) ? 1 : 0;
    return {pairs.size(), self};
}

// Drops the lines of a file of the copy that start with `first` as their
// first field.
void DropLine(const test::SampleDataCopy& copy, const std::string& file, const std::string& first) {
    std::istringstream in(copy.Read(file));
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(first + " ", 0) != 0) kept += line + "\n";
    std::ofstream(copy.Root() / file, std::ios::binary | std::ios::trunc) << kept;
}

test::HarnessOutcome RunSampleWorld(const test::SampleDataCopy& copy) {
    return test::RunHarness({"--data", copy.Root().string(), "--world", "worlds\\test.w", "--frames", "5", "--step",
                             "0.02", "--report", "--undrawn"});
}

TEST(RagDollScene, EachSoldierHasAnIdleRagDollBuiltFromTheSampleFiles) {
    test::SampleDataCopy copy;
    const auto [distance, self] = ConstraintCounts(copy);
    ASSERT_GT(distance, 100u) << "the sample files tie the body";
    ASSERT_GT(self, 0u);

    const test::HarnessOutcome o = RunSampleWorld(copy);
    ASSERT_EQ(o.status, 0) << o.err;
    const auto ragDolls = RagDolls(o.out);
    for (const char* name : {"zolnierz1", "zolnierz2"}) {
        auto it = ragDolls.find(name);
        ASSERT_NE(it, ragDolls.end()) << name << "\n" << o.out;
        const RagDollLine& r = it->second;
        EXPECT_EQ(r.particles, 122) << name;
        EXPECT_EQ(r.named, 122) << name;
        EXPECT_EQ(r.distance, distance) << name;
        EXPECT_EQ(r.self, self) << name;
        EXPECT_EQ(r.active, 0) << name << ": a living soldier's rag doll waits";
        EXPECT_EQ(r.elapsed, 0.0) << name;
        EXPECT_LE(r.lowest, r.highest) << name;
    }
}

// Damaged death folders: the soldiers still stand and the run ends well; what
// the rag doll becomes depends on the file.
TEST(RagDollScene, DamagedDeathFilesCostTheRagDollOrItsConstraintsAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(const test::SampleDataCopy&)> damage;
        bool ragDoll;           // a rag-doll line for each soldier
        bool distance, self;    // its constraints of each kind
        const char* console;    // a line the console must hold, or null
    } cases[] = {
        {"particles.txt without glowa8",
         [](const test::SampleDataCopy& c) { DropLine(c, std::string(kDeath) + "particles.txt", "glowa8"); }, false,
         false, false,
         "ERROR in RagDoll: particle \"glowa8\" missing in models\\zolnierz\\death\\particles.txt, no rag doll"},
        {"no particles.txt",
         [](const test::SampleDataCopy& c) { fs::remove(c.Root() / kDeath / "particles.txt"); }, false, false, false,
         nullptr},
        {"no distance_constraints.txt",
         [](const test::SampleDataCopy& c) { fs::remove(c.Root() / kDeath / "distance_constraints.txt"); }, true,
         false, true, nullptr},
        {"no selfcollision_constraints.txt",
         [](const test::SampleDataCopy& c) { fs::remove(c.Root() / kDeath / "selfcollision_constraints.txt"); }, true,
         true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SampleDataCopy copy;
        c.damage(copy);
        const test::HarnessOutcome o = RunSampleWorld(copy);
        ASSERT_EQ(o.status, 0) << o.err;
        const auto ragDolls = RagDolls(o.out);
        for (const char* name : {"zolnierz1", "zolnierz2"}) {
            EXPECT_TRUE(HasSkinMeshLine(o.out, name)) << name << " still stands\n" << o.out;
            auto it = ragDolls.find(name);
            ASSERT_EQ(it != ragDolls.end(), c.ragDoll) << name << "\n" << o.out;
            if (it == ragDolls.end()) continue;
            EXPECT_EQ(it->second.named, 122) << name;
            EXPECT_EQ(it->second.distance > 0, c.distance) << name;
            EXPECT_EQ(it->second.self > 0, c.self) << name;
        }
        if (c.console) EXPECT_NE(copy.Read("!console.txt").find(c.console), std::string::npos) << copy.Read("!console.txt");
    }
}

} // namespace
