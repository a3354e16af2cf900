// The sample room's first enemy on each difficulty, run headless by
// zorv-harness: the player walks through the laser tripwire, which costs him
// 50 health on every difficulty and brings the soldier of the respawner
// "spawner" in at the back of the room, and stands where he stopped. The
// harness says when the soldier first saw him and first fired, the rounds he
// fired and the bullets that hit the player while he lived.
//
// The difficulty changes neither the soldier's aim nor his pace: his first
// shot waits for his noticing phase, his rounds follow at one and a half
// times his rifle's delay at the most, and a seeded run aims the same on
// every difficulty. What the difficulty changes is what each bullet costs the
// player: the rifle's enemy damage times 1.5, times 0.45, 0.8 or 1.8.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <future>
#include <string>
#include <vector>

namespace {

constexpr const char* kSoldier = "spawner";
constexpr double kStep = 0.04;
constexpr int kFrames = 300;
// From the sample data: the soldier's noticing phase "zauwazyl" lasts 0.4 s
// before his first shooting phase; his AK47 has a delay of 0.1 s and an
// enemy damage of 20; the tripwire takes 50 of the player's 100.
constexpr double kNoticing = 0.4;
constexpr double kRifleDelay = 0.1;
constexpr double kEnemyHit = 20;
constexpr double kHealthAfterTripwire = 50;
constexpr std::array<double, 3> kDamageFactor = {0.45, 0.8, 1.8};

struct FireRun {
    test::HarnessOutcome outcome;
    bool reported = false;
    double seen = -1, shot = -1;
    int shots = 0, hits = -1;
    bool dead = false;
};

FireRun RunFight(int difficulty, bool god) {
    test::SampleDataCopy copy;
    std::vector<std::string> args = {"--data", copy.Root().string(), "--world", "worlds\\test.w", "--step",
                                     std::to_string(kStep), "--seed", "1", "--report", "--undrawn", "--hold",
                                     "forward:0.6", "--console", "1:Difficulty " + std::to_string(difficulty),
                                     "--frames", std::to_string(kFrames)};
    if (god) args.insert(args.end(), {"--console", "1:God 1"});
    FireRun run;
    run.outcome = test::RunHarness(args, std::chrono::minutes(15));
    for (const auto& line : test::ReportLines(run.outcome.out, "fire")) {
        if (line.size() < 2 || line[1] != kSoldier) continue;
        run.seen = std::stod(test::ValueOf(line, "seen"));
        run.shot = std::stod(test::ValueOf(line, "shot"));
        run.shots = std::stoi(test::ValueOf(line, "shots"));
        run.reported = true;
        break;
    }
    run.hits = test::ReportedCount(run.outcome.out, "hits");
    const auto player = test::ReportLines(run.outcome.out, "player");
    run.dead = !player.empty() && test::ValueOf(player.front(), "dead") == "1";
    return run;
}

// The three difficulties' runs, made side by side once for the suite.
using Runs = std::array<FireRun, 3>;
Runs RunAll(bool god) {
    std::array<std::future<FireRun>, 3> pending;
    for (int d = 0; d < 3; ++d) pending[size_t(d)] = std::async(std::launch::async, RunFight, d, god);
    Runs runs;
    for (int d = 0; d < 3; ++d) runs[size_t(d)] = pending[size_t(d)].get();
    return runs;
}
const Runs& Undying() {
    static const Runs runs = RunAll(true);
    return runs;
}
const Runs& Mortal() {
    static const Runs runs = RunAll(false);
    return runs;
}

class EnemyFireScene : public testing::TestWithParam<int> {};

// With "God" the player lives through the whole fight, so the whole of the
// soldier's fire is seen.
TEST_P(EnemyFireScene, TheFirstShotWaitsForTheNoticingAndTheRoundsForTheRiflesPace) {
    const FireRun& run = Undying()[size_t(GetParam())];
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_TRUE(run.reported) << run.outcome.out;
    ASSERT_GE(run.seen, 0) << run.outcome.out;
    ASSERT_GE(run.shot, 0) << "the soldier never fired\n" << run.outcome.out;
    EXPECT_GE(run.shot - run.seen, kNoticing) << run.outcome.out;
    // Every round after the first waits at least one and a half delays.
    const double firing = kFrames * kStep - run.shot;
    EXPECT_GT(run.shots, 0);
    EXPECT_LE(run.shots, 1 + int(std::floor(firing / (kRifleDelay * 1.5) + 1e-6))) << run.outcome.out;
    EXPECT_GE(run.hits, 0);
    EXPECT_LE(run.hits, run.shots);
}

TEST_P(EnemyFireScene, HisAimAndPaceAreTheSameOnEveryDifficulty) {
    const FireRun& run = Undying()[size_t(GetParam())];
    const FireRun& easiest = Undying()[0];
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_EQ(easiest.outcome.status, 0) << easiest.outcome.err;
    EXPECT_EQ(run.shot, easiest.shot);
    EXPECT_EQ(run.shots, easiest.shots);
    EXPECT_EQ(run.hits, easiest.hits);
}

// Without "God": the player, left with 50 after the tripwire, dies at the
// first bullet that brings him below 1.
TEST_P(EnemyFireScene, EachBulletCostsThePlayerWhatTheDifficultySays) {
    const int difficulty = GetParam();
    const FireRun& run = Mortal()[size_t(difficulty)];
    ASSERT_EQ(run.outcome.status, 0) << run.outcome.err;
    ASSERT_TRUE(run.dead) << run.outcome.out;
    const double perBullet = kEnemyHit * 1.5 * kDamageFactor[size_t(difficulty)];
    const int bulletsToDie = int(std::floor((kHealthAfterTripwire - 1) / perBullet)) + 1;
    EXPECT_EQ(run.hits, bulletsToDie) << run.outcome.out;
}

INSTANTIATE_TEST_SUITE_P(Difficulties, EnemyFireScene, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Difficulty" + std::to_string(info.param);
                         });

}   // namespace
