// The whole game on damaged data: a copy of the sample tree with one file
// damaged (cut short, emptied, bits flipped, a 70,000-character line, huge
// and negative numbers, names that climb out of the tree, junk), run by
// zorv-harness for a few frames. Every run must end by itself within its time,
// without a signal or a sanitizer report, and must write nothing outside its
// copy of the tree; a refused file ends the run with a line on standard error
// at most.
//
// By default each kind of file gets one case. ZORV_DAMAGE_ALL=1 runs every
// file with every damage, ZORV_DAMAGE_SEED=N draws all the damage anew, and
// ZORV_DAMAGE_CASE=NAME runs the one case a failure names.
#include "tests/harness/Damage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A run's frames after the world is ready, at a fixed step so that a loaded
// machine runs the same frames.
const std::vector<std::string> kRunArguments{"--frames", "3", "--step", "0.02"};
// Far beyond a run of the sample world (seconds on a loaded machine): a run
// still going then hangs.
constexpr auto kRunLimit = std::chrono::seconds(180);

// --- the kinds of files in the data tree ---

struct FileKind {
    const char* name;
    std::function<bool(const std::string&)> matches;   // on the name relative to the tree, with slashes
    // The files exist only once the game has run on the tree (what it keeps
    // for the next start): the cases run on a tree the game has run on once.
    bool afterARun = false;
    // The harness's arguments that make a run read a file of the kind, beyond
    // starting the world (which reads the others); null: none.
    std::vector<std::string> (*readBy)(const std::string& file) = nullptr;
};

bool HasExtension(const std::string& name, std::string_view extension) {
    return fs::path(name).extension() == extension;
}
bool StartsWith(const std::string& name, std::string_view start) { return name.rfind(start, 0) == 0; }
// The construction prefabs' inertia, which the game keeps beside its mesh cache.
bool IsInertiaFile(const std::string& name) { return StartsWith(name, "!opt/rigid_body_physics_parameters/"); }

const std::vector<FileKind>& Kinds() {
    static const std::vector<FileKind> kinds{
        {"Settings", [](const std::string& n) { return n == "zq.cfg"; }},
        {"KeyBindings", [](const std::string& n) { return n == "save/keys.cfg"; }, true},
        {"Worlds", [](const std::string& n) { return HasExtension(n, ".w"); }},
        // A world's Bezier paths, beside it.
        {"BezierPaths", [](const std::string& n) { return HasExtension(n, ".bzr"); }},
        {"Effects", [](const std::string& n) { return HasExtension(n, ".fx"); }},
        {"Scripts", [](const std::string& n) { return StartsWith(n, "scripts/") && HasExtension(n, ".txt"); }},
        // The particle effects' descriptions, read at every world entry.
        {"EffectDescriptions", [](const std::string& n) { return StartsWith(n, "afx/") && HasExtension(n, ".afx"); }},
        {"FontDescriptions",
         [](const std::string& n) { return StartsWith(n, "misc/fonts/") && HasExtension(n, ".txt"); }},
        {"Meshes", [](const std::string& n) { return HasExtension(n, ".x") && !StartsWith(n, "!opt/"); }},
        {"MeshCache", [](const std::string& n) { return StartsWith(n, "!opt/") && !IsInertiaFile(n); }, true},
        {"Targa", [](const std::string& n) { return HasExtension(n, ".tga"); }},
        {"Bitmaps", [](const std::string& n) { return HasExtension(n, ".bmp"); }},
        {"Waves", [](const std::string& n) { return HasExtension(n, ".wav"); }},
        {"Music", [](const std::string& n) { return HasExtension(n, ".ogg"); }},
        // A skinned model's companion files.
        {"SkinAnimations", [](const std::string& n) { return StartsWith(n, "models/") && HasExtension(n, ".bin"); }},
        {"SkinDescriptors",
         [](const std::string& n) {
             const std::string file = fs::path(n).filename().string();
             return StartsWith(n, "models/") &&
                    (file == "sockets.txt" || file == "physics.txt" || file == "animations_desc.txt");
         }},
        {"RagDollFiles",
         [](const std::string& n) {
             return StartsWith(n, "models/") && n.find("/death/") != std::string::npos && HasExtension(n, ".txt");
         }},
        {"InertiaFiles", IsInertiaFile, true},
        // What a world's entry leaves beside it for the next: the characters'
        // navigation graph and the respawners' places on it.
        {"PathCaches", [](const std::string& n) { return HasExtension(n, ".pth"); }, true},
        {"RespawnerCaches", [](const std::string& n) { return HasExtension(n, ".gen"); }, true},
        // Nothing in the game plays a movie: the harness's --movie does.
        {"Movies", [](const std::string& n) { return StartsWith(n, "movies/"); }, false,
         [](const std::string& file) {
             std::string name = file;
             std::replace(name.begin(), name.end(), '/', '\\');
             return std::vector<std::string>{"--movie", name};
         }},
    };
    return kinds;
}

// Files of the tree the game never reads: what the game writes for people
// (logs) or for itself (the lock), and the repository's own files.
bool NeverRead(const std::string& name) {
    return name == ".gitignore" || name == "save/.keep" || name == "zorv.lock" ||
           (name[0] == '!' && name.find('/') == std::string::npos && HasExtension(name, ".txt"));
}

const FileKind* KindOf(const std::string& name) {
    for (const FileKind& kind : Kinds())
        if (kind.matches(name)) return &kind;
    return nullptr;
}

// Every file of a tree by its relative name, with slashes, in a fixed order.
std::vector<std::string> FilesOf(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

// --- a tree to run on, and what a run wrote outside it ---

// A fresh copy of a data tree, two folders deep inside a watched folder that
// also holds the run's working folder and home, so that names climbing out of
// the tree, absolute names into "outside" and writes to the working folder or
// home all land where the watch sees them.
class RunTree {
public:
    explicit RunTree(const fs::path& from) {
        m_top = test::MakeTempFolder("zorv-damage");
        m_data = m_top / "outside" / "up" / "data";
        fs::create_directories(m_data.parent_path());
        fs::copy(from, m_data, fs::copy_options::recursive);
        fs::create_directories(m_top / "work");
        fs::create_directories(m_top / "home");
        m_before = Watched();
    }
    ~RunTree() {
        std::error_code ec;
        fs::remove_all(m_top, ec);
    }
    RunTree(const RunTree&) = delete;
    RunTree& operator=(const RunTree&) = delete;

    const fs::path& Data() const { return m_data; }
    std::string Outside() const { return (m_top / "outside").string(); }

    // Runs the harness on the tree and tells what is wrong with the run;
    // empty when nothing is. A refusal is fine: the run may end with a
    // non-zero status as long as it says why on standard error.
    std::string Run(int& status, std::string& errors, const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args{"--data", m_data.string()};
        args.insert(args.end(), kRunArguments.begin(), kRunArguments.end());
        args.insert(args.end(), more.begin(), more.end());
        const std::string home = (m_top / "home").string();
        test::ChildProcess run(test::BuiltProgram("zorv-harness"), args, {{"HOME", home}, {"TMPDIR", home}},
                               (m_top / "work").string());
        const test::ChildExit exit = run.Wait(kRunLimit);
        status = exit.Code();
        errors = run.Errors();

        std::string verdict;
        if (exit.timedOut) verdict += "it still ran after " + std::to_string(kRunLimit.count()) + " seconds; ";
        else if (!exit.exited) verdict += "it ended by signal " + std::to_string(exit.signal) + "; ";
        else if (status != 0 && errors.find("zorv-harness: ") == std::string::npos)
            verdict += "it ended with status " + std::to_string(status) + " and no line on standard error; ";
        const std::string report = run.SanitizerReport();
        if (!report.empty()) verdict += "a sanitizer report: " + report.substr(0, 3000) + "; ";
        for (const std::string& entry : WrittenOutside()) verdict += "written outside the tree: " + entry + "; ";
        return verdict;
    }

private:

    // Entries of the watched folder (outside the tree) that appeared, changed
    // or went since the copy was made.
    std::vector<std::string> WrittenOutside() const {
        const std::set<std::string> after = Watched();
        std::vector<std::string> changed;
        std::set_symmetric_difference(m_before.begin(), m_before.end(), after.begin(), after.end(),
                                      std::back_inserter(changed));
        return changed;
    }

    // Each entry outside the tree with its size and time of change.
    std::set<std::string> Watched() const {
        std::set<std::string> entries;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_top, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->path() == m_data) {
                it.disable_recursion_pending();
                continue;
            }
            std::ostringstream line;
            line << fs::relative(it->path(), m_top).generic_string();
            if (it->is_regular_file(ec))
                line << " " << it->file_size(ec) << " " << it->last_write_time(ec).time_since_epoch().count();
            entries.insert(line.str());
        }
        return entries;
    }

    fs::path m_top, m_data;
    std::set<std::string> m_before;
};

// --- the cases ---

struct Case {
    std::string file;   // relative to the tree, with slashes
    test::Damage damage;
    uint32_t seed;

    std::string Name() const { return file + ":" + test::DamageName(damage) + ":" + std::to_string(seed); }
};

uint32_t Hash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

uint32_t BaseSeed() {
    const char* seed = std::getenv("ZORV_DAMAGE_SEED");
    return seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 0u;
}

bool RunAll() {
    const char* all = std::getenv("ZORV_DAMAGE_ALL");
    return all && std::string_view(all) == "1";
}

// The case ZORV_DAMAGE_CASE names ("FILE:DAMAGE:SEED"), if any.
std::optional<Case> NamedCase() {
    const char* text = std::getenv("ZORV_DAMAGE_CASE");
    if (!text || !*text) return std::nullopt;
    const std::string name = text;
    const size_t seedColon = name.rfind(':');
    const size_t damageColon = seedColon == std::string::npos ? seedColon : name.rfind(':', seedColon - 1);
    if (damageColon == std::string::npos) return std::nullopt;
    const auto damage = test::DamageFromName(name.substr(damageColon + 1, seedColon - damageColon - 1));
    if (!damage) return std::nullopt;
    return Case{name.substr(0, damageColon), *damage, uint32_t(std::strtoul(name.c_str() + seedColon + 1, nullptr, 10))};
}

// Every file of the kind with every damage, or the sample: one case, the
// kind's place in the list choosing which file and which damage, so that the
// sample as a whole goes through every damage.
std::vector<Case> CasesOf(const FileKind& kind, const std::vector<std::string>& files) {
    std::vector<std::string> ofKind;
    for (const std::string& f : files)
        if (kind.matches(f)) ofKind.push_back(f);
    std::vector<Case> cases;
    for (const std::string& f : ofKind)
        for (test::Damage d : test::kAllDamages)
            cases.push_back({f, d, Hash(f + ":" + test::DamageName(d)) ^ BaseSeed()});
    if (RunAll() || cases.empty()) return cases;
    const size_t place = size_t(&kind - Kinds().data());
    const size_t damages = std::size(test::kAllDamages);
    const size_t file = (place * 5 + 3) % ofKind.size();
    // The sample's damage for this kind first, the next ones when it finds
    // nothing to change.
    std::vector<Case> sample;
    for (size_t i = 0; i < damages; ++i) sample.push_back(cases[file * damages + (place + i) % damages]);
    return sample;
}

// The sample tree as the game finds it: the copy of data/ itself, or that
// copy once the game has run on it.
class PristineTree {
public:
    explicit PristineTree(bool afterARun) {
        if (!afterARun) return;
        m_primed = std::make_unique<RunTree>(m_copy.Root());
        int status = 0;
        std::string errors;
        m_error = m_primed->Run(status, errors);
        if (m_error.empty() && status != 0) m_error = "status " + std::to_string(status) + ": " + errors;
    }
    const fs::path& Root() const { return m_primed ? m_primed->Data() : m_copy.Root(); }
    // What went wrong in the run that made it; empty when nothing did.
    const std::string& Error() const { return m_error; }

private:
    test::SampleDataCopy m_copy;
    std::unique_ptr<RunTree> m_primed;
    std::string m_error;
};

// Runs one case on a fresh copy; false when the damage found nothing to change.
bool RunCase(const Case& c, const fs::path& pristine) {
    RunTree tree(pristine);
    const fs::path file = tree.Data() / c.file;
    const auto damaged = test::Damaged(test::ReadWholeFile(file), c.damage, c.seed, tree.Outside());
    if (!damaged) return false;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << *damaged;
    int status = 0;
    std::string errors;
    const FileKind* kind = KindOf(c.file);
    const std::string verdict =
        tree.Run(status, errors, kind && kind->readBy ? kind->readBy(c.file) : std::vector<std::string>{});
    // What became of each case, for a long run's log: the status and the
    // harness's own line.
    const size_t said = errors.find("zorv-harness: ");
    std::printf("case %s: status %d %s\n", c.Name().c_str(), status,
                said == std::string::npos ? "" : errors.substr(said, errors.find('\n', said) - said).c_str());
    EXPECT_EQ(verdict, "") << "case " << c.Name() << "\n  again: ZORV_DAMAGE_CASE='" << c.Name()
                           << "' ctest -R DamagedData\n  its standard error ends: "
                           << errors.substr(errors.size() > 2000 ? errors.size() - 2000 : 0);
    return true;
}

class Files : public ::testing::TestWithParam<size_t> {
protected:
    const FileKind& Kind() const { return Kinds()[GetParam()]; }
};

TEST_P(Files, AreRefusedOrReadAndTheGameGoesOn) {
    const FileKind& kind = Kind();
    const std::optional<Case> named = NamedCase();
    if (std::getenv("ZORV_DAMAGE_CASE") && !named) FAIL() << "ZORV_DAMAGE_CASE is not FILE:DAMAGE:SEED";
    if (named && KindOf(named->file) != &kind) GTEST_SKIP() << "ZORV_DAMAGE_CASE names a file of another kind";

    PristineTree pristine(kind.afterARun);
    ASSERT_EQ(pristine.Error(), "") << "the game on the undamaged tree";
    if (named) {
        EXPECT_TRUE(RunCase(*named, pristine.Root())) << named->Name() << " changes nothing";
        return;
    }
    const std::vector<Case> cases = CasesOf(kind, FilesOf(pristine.Root()));
    ASSERT_FALSE(cases.empty()) << "no file of the kind " << kind.name << " in the tree";
    size_t ran = 0;
    for (const Case& c : cases) {
        ran += RunCase(c, pristine.Root());
        if (!RunAll() && ran > 0) break;
    }
    EXPECT_GT(ran, 0u) << "no damage changed a file of the kind " << kind.name;
}

INSTANTIATE_TEST_SUITE_P(DamagedData, Files, ::testing::Range(size_t(0), Kinds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Kinds()[info.param].name; });

// The undamaged tree runs cleanly and writes nothing outside itself, and every
// file in it after a run is of a kind above or one the game never reads: a
// new kind of data file gets its damaged runs by being named here.
TEST(DamagedData, EveryFileOfTheTreeHasItsKind) {
    PristineTree pristine(true);
    ASSERT_EQ(pristine.Error(), "");
    std::set<const FileKind*> seen;
    for (const std::string& file : FilesOf(pristine.Root())) {
        if (NeverRead(file)) continue;
        const FileKind* kind = KindOf(file);
        EXPECT_NE(kind, nullptr) << file << " is of no kind";
        seen.insert(kind);
    }
    for (const FileKind& kind : Kinds()) EXPECT_TRUE(seen.count(&kind)) << "no file of the kind " << kind.name;
}

// The damage itself: each kind changes the bytes it is given, and the same
// seed makes the same bytes again (a failed case runs again from its name).
TEST(DamagedData, EachDamageChangesTheFileTheSameWayForTheSameSeed) {
    const std::string text = "mesh meshes\\testroom\\floor.x\nxpos -300.5\nflags 13\n";
    std::string binary = "xof 0303bin 0032";
    binary += std::string("\0\x01\x04\0\0\0Mesh\n\0", 12) + "textures\\posadzka.tga" + std::string(40, '\x7f');
    for (const std::string& original : {text, binary}) {
        for (test::Damage d : test::kAllDamages) {
            const auto once = test::Damaged(original, d, 1234, "/nowhere/outside");
            const auto again = test::Damaged(original, d, 1234, "/nowhere/outside");
            ASSERT_TRUE(once.has_value()) << test::DamageName(d);
            EXPECT_NE(*once, original) << test::DamageName(d);
            EXPECT_EQ(once, again) << test::DamageName(d);
        }
    }
    // The two damages whose outcome the runs count on.
    const std::string longLine = *test::Damaged(text, test::Damage::LongLine, 7, "/nowhere/outside");
    size_t longest = 0;
    std::istringstream lines(longLine);
    for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
    EXPECT_EQ(longest, test::kLongLineLength);
    for (uint32_t seed = 0; seed < 20; ++seed) {
        const std::string named = *test::Damaged(text, test::Damage::ClimbingNames, seed, "/nowhere/outside");
        EXPECT_TRUE(named.find("..\\..\\") != std::string::npos || named.find("/nowhere/outside") != std::string::npos ||
                    named.find("C:\\") != std::string::npos)
            << named;
        const std::string binaryNamed = *test::Damaged(binary, test::Damage::ClimbingNames, seed, "/x");
        EXPECT_EQ(binaryNamed.size(), binary.size()) << "a binary file keeps its layout";
        EXPECT_NE(binaryNamed.find("..\\..\\..\\"), std::string::npos);
    }
}

} // namespace
