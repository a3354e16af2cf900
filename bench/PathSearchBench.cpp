// Route search over the navigation graph side by side with Boost.Graph's A*
// on the same graphs and the same seeded start and goal places: the sample
// world's graph as the game grows it, and a large graph grown over a
// generated box maze. Ours is CPathMgr::FillPathTo as characters call it
// (depth 32, with the smoothed points of the route); Boost's is astar_search
// over the same places and links, weighted by length, with the straight-line
// heuristic, stopped at the goal. The maze is searched twice: with goals
// anywhere and with goals near the start.
//
// The two do not answer the same question. Our search is the greedy
// depth-limited walk the characters use: from each place it tries the
// neighbour nearest the goal first and gives up past 32 places, so it finds
// fewer routes than A* (which searches the whole graph for the shortest one)
// and the routes it finds are longer. That is how the game's path search is
// meant to work, not a fault, so only the time of one search is compared
// ("ours_us", "boost_us", "ratio" ours over Boost's: below 1 is faster);
// "ours_found" says how many of the pairs our search answers, which tells how
// much of its time goes to searches that give up. Boost is a benchmark-only
// dependency (scripts/setup bench); the game never links it.
#include "bench/SampleWorld.h"
#include "bench/SegmentScenes.h"
#include "base/Console.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "platform/Random.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kPairs = 512;
constexpr int kBatch = 64;
constexpr uint32_t kPairSeed = 36;

// ---- the graph as Boost sees it: one vertex per place, one edge per link ----

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

struct GoalReached {};

class StopAtGoal : public boost::default_astar_visitor {
public:
    explicit StopAtGoal(Vertex goal) : m_goal(goal) {}
    void examine_vertex(Vertex u, const BoostGraph&) const {
        if (u == m_goal) throw GoalReached{};
    }

private:
    Vertex m_goal;
};

class StraightLine : public boost::astar_heuristic<BoostGraph, float> {
public:
    StraightLine(const std::vector<Vec3>& at, Vertex goal) : m_at(&at), m_goal(goal) {}
    float operator()(Vertex v) const { return Length((*m_at)[v] - (*m_at)[m_goal]); }

private:
    const std::vector<Vec3>* m_at;
    Vertex m_goal;
};

// One path of the graph on both sides, and the pairs searched over it.
struct Searches {
    std::vector<strPlace*> places;
    std::vector<Vec3> at;   // realpos by vertex
    BoostGraph graph;
    std::vector<std::pair<int, int>> pairs;
    std::unique_ptr<strpostac> character = std::make_unique<strpostac>();
    std::vector<Vertex> predecessor;
    std::vector<float> distance;

    // The largest path of the graph, and pairs of its places drawn by the
    // game's own generator, the goal within `reach` of the start (straight
    // distance; 0: anywhere); false when there is no graph.
    bool Take(float reach) {
        strPath* largest = nullptr;
        for (strPath* p = PathMgr.m_pPaths; p; p = p->next)
            if (!largest || CPathMgr::CountPlaces(p) > CPathMgr::CountPlaces(largest)) largest = p;
        if (!largest || CPathMgr::CountPlaces(largest) < 2) return false;
        std::unordered_map<const strPlace*, int> index;
        for (strPlace* p = largest->places; p; p = p->next) {
            index[p] = int(places.size());
            places.push_back(p);
            at.push_back(p->realpos);
        }
        graph = BoostGraph(places.size());
        for (size_t i = 0; i < places.size(); ++i)
            for (strPlace* n : places[i]->neighbours)
                if (n) boost::add_edge(Vertex(i), Vertex(index.at(n)), Length(n->realpos - places[i]->realpos), graph);
        predecessor.resize(places.size());
        distance.resize(places.size());
        plat::SeedRandom(kPairSeed);
        const int n = int(places.size());
        auto draw = [n] {
            const int high = RandomInt();
            return (high * 32768 + RandomInt()) % n;
        };
        for (int tries = 0; pairs.size() < size_t(kPairs) && tries < 1000 * kPairs; ++tries) {
            const int from = draw(), to = draw();
            if (from == to || (reach > 0 && Length(at[size_t(to)] - at[size_t(from)]) > reach)) continue;
            pairs.emplace_back(from, to);
        }
        return pairs.size() == size_t(kPairs);
    }

    // Ours: the route as a character asks for it; its length, or -1 when none.
    float Ours(int pair) {
        strpostac& c = *character;
        strPlace* start = places[size_t(pairs[size_t(pair)].first)];
        const Vec3 goal = places[size_t(pairs[size_t(pair)].second)]->realpos;
        c.vPos = start->realpos;
        c.vEndPoint = Vec3{};
        PathMgr.FillPathTo(start, &goal, &c, CPathMgr::kMaxRoutePlaces);
        if (c.placeCount <= 0) return -1;
        float length = 0;
        for (int i = 1; i < c.placeCount; ++i) length += Length(c.places[i]->realpos - c.places[i - 1]->realpos);
        return length;
    }

    // Boost's: the shortest route's length, or -1 when none.
    float Boost(int pair) {
        const Vertex from = Vertex(pairs[size_t(pair)].first), to = Vertex(pairs[size_t(pair)].second);
        try {
            boost::astar_search(graph, from, StraightLine(at, to),
                                boost::predecessor_map(predecessor.data()).distance_map(distance.data()).visitor(
                                    StopAtGoal(to)));
        } catch (const GoalReached&) {
            return distance[to];
        }
        return -1;
    }
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(benchmark::State& state, Searches& s) {
    // One untimed round over the pairs on each side first: it warms both, and
    // counts the pairs our search answers.
    int oursFound = 0;
    for (int i = 0; i < kPairs; ++i) {
        oursFound += s.Ours(i) >= 0;
        s.Boost(i);
    }

    double oursTime = 0, boostTime = 0;
    float sink = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int first = 0; first < kPairs; first += kBatch) {
            auto runOurs = [&] {
                const auto start = std::chrono::steady_clock::now();
                for (int i = first; i < first + kBatch; ++i) sink += s.Ours(i);
                oursTime += Since(start);
            };
            auto runBoost = [&] {
                const auto start = std::chrono::steady_clock::now();
                for (int i = first; i < first + kBatch; ++i) sink += s.Boost(i);
                boostTime += Since(start);
            };
            if (oursFirst) {
                runOurs();
                runBoost();
            } else {
                runBoost();
                runOurs();
            }
            oursFirst = !oursFirst;
        }
    }
    benchmark::DoNotOptimize(sink);
    const double searches = double(state.iterations()) * kPairs;
    state.counters["places"] = double(s.places.size());
    state.counters["ours_us"] = oursTime * 1e6 / searches;
    state.counters["boost_us"] = boostTime * 1e6 / searches;
    state.counters["ratio"] = boostTime > 0 ? oursTime / boostTime : 0;
    state.counters["ours_found"] = oursFound;
}

// ---- the sample world's graph, grown (or read back) at world entry ----

void BM_SampleWorldGraph(benchmark::State& state) {
    benchscene::SampleWorld world;
    if (!world.Ready()) {
        state.SkipWithError("the sample world did not come up");
        return;
    }
    Searches s;
    if (!s.Take(0)) {
        state.SkipWithError("the sample world has no navigation graph");
        return;
    }
    Compare(state, s);
}

// ---- a maze of box walls on a floor, its graph grown from one corner ----

constexpr int kMazeCells = 14;
constexpr float kCell = 384;
constexpr float kWallHalf = 8;
constexpr float kWallHeight = 256;

// Box triangles of every wall and the floor, in one mesh.
struct BoxSoup {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    void Add(const Vec3& lo, const Vec3& hi) {
        Vec3 corners[8];
        BoxCorners(lo, hi, corners);
        const uint32_t first = uint32_t(vertices.size());
        vertices.insert(vertices.end(), corners, corners + 8);
        // Face normals out of the box, as the collision tests' boxes are wound.
        for (const auto& t : kBoxTriangles)
            for (int c : {t[0], t[2], t[1]}) indices.push_back(first + uint32_t(c));
    }
};

// A perfect maze by the depth-first backtracker over the cells, drawn by the
// benchmarks' own sequence; walls stand on the cell borders.
BoxSoup MazeGeometry() {
    benchscene::Sequence seq;
    const int n = kMazeCells;
    std::vector<bool> visited(size_t(n * n), false), eastOpen(size_t(n * n), false), northOpen(size_t(n * n), false);
    std::vector<int> stack{0};
    visited[0] = true;
    while (!stack.empty()) {
        const int cell = stack.back(), x = cell % n, z = cell / n;
        int options[4], count = 0;
        if (x + 1 < n && !visited[size_t(cell + 1)]) options[count++] = cell + 1;
        if (x > 0 && !visited[size_t(cell - 1)]) options[count++] = cell - 1;
        if (z + 1 < n && !visited[size_t(cell + n)]) options[count++] = cell + n;
        if (z > 0 && !visited[size_t(cell - n)]) options[count++] = cell - n;
        if (!count) {
            stack.pop_back();
            continue;
        }
        const int next = options[std::min(count - 1, int(seq.Next(0, float(count))))];
        if (next == cell + 1) eastOpen[size_t(cell)] = true;
        if (next == cell - 1) eastOpen[size_t(next)] = true;
        if (next == cell + n) northOpen[size_t(cell)] = true;
        if (next == cell - n) northOpen[size_t(next)] = true;
        visited[size_t(next)] = true;
        stack.push_back(next);
    }
    BoxSoup soup;
    const float side = n * kCell;
    soup.Add({-kCell, -32, -kCell}, {side + kCell, 0, side + kCell});   // the floor
    soup.Add({-kWallHalf, 0, 0}, {kWallHalf, kWallHeight, side});        // west and south borders
    soup.Add({0, 0, -kWallHalf}, {side, kWallHeight, kWallHalf});
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int cell = z * n + x;
            const float x1 = float(x + 1) * kCell, z1 = float(z + 1) * kCell;
            if (!eastOpen[size_t(cell)])
                soup.Add({x1 - kWallHalf, 0, z1 - kCell - kWallHalf}, {x1 + kWallHalf, kWallHeight, z1 + kWallHalf});
            if (!northOpen[size_t(cell)])
                soup.Add({x1 - kCell - kWallHalf, 0, z1 - kWallHalf}, {x1 + kWallHalf, kWallHeight, z1 + kWallHalf});
        }
    return soup;
}

class MazeScene {
public:
    MazeScene() {
        test::ResetAllGlobals();
        Console.Create();
        MeshMgr.DeleteAll();
        BoxSoup maze = MazeGeometry();
        benchscene::Install("maze", benchscene::MeshOf(maze.vertices, maze.indices));
        BoxSoup probe;
        probe.Add({-24, -55, -24}, {24, 55, 24});   // the character-sized box
        benchscene::Install(CPathMgr::kProbeModel, benchscene::MeshOf(probe.vertices, probe.indices));
        Add("maze", OF_COLLIDE | OF_PLAYER_TRIANGLES, {0, 0, 0});
        PathMgr.OnEnterWorld();
        // The generator stands in the middle of the first cell, a box centre above the floor.
        HOBJECT generator = Add(CPathMgr::kProbeModel, NOINTERSECT, {kCell / 2, 56, kCell / 2});
        path_generation record;
        record.enabled = 1;
        record.radius = 2 * kMazeCells * kCell;
        record.maxPlaces = CPathMgr::kMaxGrowthPlaces;
        const Vec3 start = generator->m_vPosition;
        PathMgr.CreatePathFor(&start, &record, generator);
        Engine.DeleteObject(generator);
    }
    ~MazeScene() {
        test::ResetAllGlobals();
        MeshMgr.DeleteAll();
    }

private:
    static HOBJECT Add(const char* model, uint32_t flags, const Vec3& position) {
        ObjectDesc d;
        d.type = OT_MESH;
        std::snprintf(d.fileName, sizeof d.fileName, "%s", model);
        d.flags = flags;
        d.position = position;
        return Engine.AddObject(&d);
    }

    test::TempTree m_tree;   // the data root for the meshes' files
};

void BM_MazeGraph(benchmark::State& state) {
    MazeScene maze;
    Searches s;
    if (!s.Take(float(state.range(0)))) {
        state.SkipWithError("the maze grew no navigation graph");
        return;
    }
    Compare(state, s);
}

// A fixed count of rounds over the pairs: each scene is set up once. The
// maze's pairs are drawn anywhere, and within 1000 units (a route the
// greedy search's 32 places can hold).
BENCHMARK(BM_SampleWorldGraph)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MazeGraph)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(0)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
