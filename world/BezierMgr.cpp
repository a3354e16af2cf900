// The path manager's node list: finding, creating and freeing nodes, the
// ".bzr" reader and writer, the editing operations and the debug drawing.
#include "world/BezierMgr.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "engine/DebugLines.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kNodeTag = "BezierNode";
constexpr const char* kScratchTag = "Bezier node";

// The keys of a node block whose argument is one whole number, and the node
// field each sets (as a flag: nonzero is on).
struct FlagKey {
    const char* key;
    uint8_t BezierNode::*field;
};
constexpr FlagKey kFlagKeys[] = {
    {"dont_follow", &BezierNode::dont_follow}, {"emit_bomb", &BezierNode::emit_bomb},
    {"blocker", &BezierNode::blocker},         {"dont_render", &BezierNode::dont_render},
    {"pause_in_node", &BezierNode::pause_in_node},
};

struct VectorKey {
    const char* key;
    Vec3 BezierNode::*field;
};
constexpr VectorKey kVectorKeys[] = {
    {"pos", &BezierNode::pos},
    {"ksztalt1", &BezierNode::ksztalt1},
    {"ksztalt2", &BezierNode::ksztalt2},
    {"fixed_rotation", &BezierNode::fixed_rotation},
    {"interpolation_rotation", &BezierNode::interpolation_rotation},
};

struct TextKey {
    const char* key;
    char (BezierNode::*field)[BezierNode::kTextBytes];
};
constexpr TextKey kTextKeys[] = {
    {"gameai_set", &BezierNode::gameai_set},
    {"gameai_unset", &BezierNode::gameai_unset},
    {"give_action_to_mesh", &BezierNode::give_action_to_mesh},
};

// A node's number: the writer numbers nodes from 1; older files may start at 0.
constexpr int kMostNodeNumber = 1 << 30;
// The rotations of a node, in degrees: as many turns either way as the shared
// angle range.
constexpr double kDegreesReach = plat::meaning::kAngleReach * 57.29577951308232;

// The checked numbers of one line of the path file.
class NodeLine {
public:
    NodeLine(const char* line, const char* path, int number) : m_Line(line), m_Record("paths", path, number) {}
    float Real(int word, double lo, double hi, const char* what) {
        return m_Record.Real(GetWord(m_Line, word), lo, hi, what);
    }
    Vec3 Vector(double reach, const char* what) {
        return Vec3{Real(1, -reach, reach, what), Real(2, -reach, reach, what), Real(3, -reach, reach, what)};
    }
    int Int(int word, int lo, int hi, const char* what) { return m_Record.Int(GetWord(m_Line, word), lo, hi, what); }
    bool Refused() { return m_Record.Refused(); }

private:
    const char* m_Line;
    TextRecord m_Record;
};

// A text argument goes into its field when it fits; a longer one is refused
// whole with a console line, and the field keeps what it had.
void StoreText(char* field, size_t capacity, const char* line, const char* path) {
    const char* rest = RestAfterFirstWord(line);
    if (!*rest) return;
    if (std::strlen(rest) >= capacity) {
        Console.PrintConcat4("BezierMgr: line too long, skipped in ", path, ": ", line);
        return;
    }
    CopyText(field, capacity, rest);
}

// One line of a node block. Lines with other first words are passed over. A
// line with a number that is not one, not finite or outside what it can mean
// (a point beyond the world's reach, a negative pause) is refused whole with
// one console line naming the file and the line.
void ReadNodeLine(BezierNode& node, const char* line, const char* path, int number) {
    NodeLine n(line, path, number);
    for (const VectorKey& k : kVectorKeys) {
        if (!IsFirstWord(line, k.key)) continue;
        // Points are within the world, rotations within many turns.
        const bool point = k.field == &BezierNode::pos || k.field == &BezierNode::ksztalt1 ||
                           k.field == &BezierNode::ksztalt2;
        const Vec3 v = n.Vector(point ? plat::meaning::kWorldReach : kDegreesReach, k.key);
        if (!n.Refused()) node.*k.field = v;
        return;
    }
    for (const FlagKey& k : kFlagKeys) {
        if (!IsFirstWord(line, k.key)) continue;
        const int on = n.Int(1, INT_MIN, INT_MAX, k.key);
        if (!n.Refused()) node.*k.field = on != 0 ? 1 : 0;
        return;
    }
    for (const TextKey& k : kTextKeys) {
        if (!IsFirstWord(line, k.key)) continue;
        StoreText(node.*k.field, BezierNode::kTextBytes, line, path);
        return;
    }
    if (IsFirstWord(line, "nr")) {
        const int nr = n.Int(1, 0, kMostNodeNumber, "nr");
        if (!n.Refused()) node.nr = nr;
    } else if (IsFirstWord(line, "next_in_path_nr")) {
        const int nr = n.Int(1, 0, kMostNodeNumber, "next_in_path_nr");
        if (!n.Refused()) node.next_in_path_nr = nr;
    } else if (IsFirstWord(line, "pause_pause_time")) {
        const float seconds = n.Real(1, 0.0, plat::meaning::kDaySeconds, "pause_pause_time");
        if (!n.Refused()) node.pause_pause_time = seconds;
    } else if (IsFirstWord(line, "values")) {
        float values[BezierNode::kValues];
        for (int i = 0; i < BezierNode::kValues; ++i)
            values[i] = n.Real(i + 1, -plat::meaning::kWorldReach, plat::meaning::kWorldReach, "values");
        if (!n.Refused()) std::copy(values, values + BezierNode::kValues, node.values);
    }
}

// printf-style append to the text being written.
template <class... Args>
void Append(std::string& out, const char* format, Args... args) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) out.append(buffer, std::min(size_t(n), sizeof buffer - 1));
}

void AppendVector(std::string& out, const char* key, const Vec3& v) {
    Append(out, "%s %f %f %f\n", key, double(v.x), double(v.y), double(v.z));
}

void AppendNode(std::string& out, const BezierNode& n) {
    Append(out, "bezier_node %s\n", n.name);
    Append(out, "nr %d\n", n.nr);
    AppendVector(out, "pos", n.pos);
    AppendVector(out, "ksztalt1", n.ksztalt1);
    AppendVector(out, "ksztalt2", n.ksztalt2);
    AppendVector(out, "fixed_rotation", n.fixed_rotation);
    AppendVector(out, "interpolation_rotation", n.interpolation_rotation);
    Append(out, "dont_follow %d\n", n.dont_follow ? 1 : 0);
    Append(out, "emit_bomb %d\n", n.emit_bomb ? 1 : 0);
    Append(out, "gameai_set %s\n", n.gameai_set);
    Append(out, "gameai_unset %s\n", n.gameai_unset);
    Append(out, "give_action_to_mesh %s\n", n.give_action_to_mesh);
    Append(out, "blocker %d\n", n.blocker ? 1 : 0);
    Append(out, "dont_render %d\n", n.dont_render ? 1 : 0);
    Append(out, "pause_in_node %d\n", n.pause_in_node ? 1 : 0);
    Append(out, "pause_pause_time %f\n", double(n.pause_pause_time));
    out += "values";
    for (float v : n.values) Append(out, " %f", double(v));
    out += "\n";
    if (n.nextInPath) Append(out, "next_in_path_nr %d\n", n.nextInPath->nr);
    out += "\n";
}

}  // namespace

void BezierMgr::Reset() {
    DeleteAllNodes();
    m_bEditMode = 0;
}

BezierNode* BezierMgr::FindNode(const char* name) const {
    if (!name || !*name) return nullptr;
    for (BezierNode* n = m_pNodes; n; n = n->next)
        if (CompareNoCase(n->name, name) == 0) return n;
    return nullptr;
}

BezierNode* BezierMgr::FindNodeByNr(int nr) const {
    for (BezierNode* n = m_pNodes; n; n = n->next)
        if (n->nr == nr) return n;
    return nullptr;
}

BezierNode* BezierMgr::CreateNode() {
    BezierNode* node = new (std::nothrow) BezierNode{};
    if (!node) return nullptr;
    Debug.TrackAllocation(kNodeTag);
    node->next = m_pNodes;
    m_pNodes = node;
    return node;
}

void BezierMgr::DeleteAllNodes() {
    NoteCall("BezierMgr::DeleteAllNodes");
    while (BezierNode* n = m_pNodes) {
        m_pNodes = n->next;
        Debug.TrackRelease(kNodeTag);
        delete n;
    }
}

void BezierMgr::ClearVisited() {
    for (BezierNode* n = m_pNodes; n; n = n->next) n->visited = 0;
}

// --- the path file ---

bool BezierMgr::LoadNodes(const char* path) {
    std::string resolved;
    if (!path || !*path || !plat::ResolveDataPath(path, resolved)) return false;
    FILE* file = plat::OpenFile(resolved, "rb");
    if (!file) return false;

    char line[kLineChars + 1];
    BezierNode* current = nullptr;
    for (int number = 1; ReadTextLine(file, line, kLineChars); ++number) {
        if (IsFirstWord(line, "bezier_node")) {
            current = CreateNode();
            if (!current) break;
            const char* name = RestAfterFirstWord(line);
            if (std::strlen(name) >= sizeof current->name)
                Console.PrintConcat4("BezierMgr: node name too long, left unnamed in ", path, ": ", name);
            else
                CopyText(current->name, sizeof current->name, name);
            continue;
        }
        if (current) ReadNodeLine(*current, line, path, number);
    }
    std::fclose(file);

    // Links by number: the first node in list order with the number named.
    // Both numbers default to 0, so a node without a next_in_path_nr line
    // goes on to a node without an nr line when there is one.
    for (BezierNode* n = m_pNodes; n; n = n->next) n->nextInPath = FindNodeByNr(n->next_in_path_nr);
    for (BezierNode* n = m_pNodes; n; n = n->next) {
        n->length = ComputeSegmentLength(n, kLoadSteps);
        if (n->nextInPath && n->length == 0)
            Console.Print("ERROR: BezierMgr.cpp  *** Bezier Curve Is Not Finish and Length == 0 !!! ***");
    }
    for (BezierNode* n = m_pNodes; n; n = n->next) BuildArcLengthTable(n, kLoadSteps);
    return true;
}

int BezierMgr::SaveNodes(const char* path) {
    int nr = 1;
    for (BezierNode* n = m_pNodes; n; n = n->next) n->nr = nr++;
    std::string resolved;
    if (!path || !*path || !plat::ResolveDataPath(path, resolved)) return 0;
    std::string text;
    for (const BezierNode* n = m_pNodes; n; n = n->next) AppendNode(text, *n);
    return plat::WriteFileAtomic(resolved, text.data(), text.size()) ? 1 : 0;
}

// --- editing ---

bool BezierMgr::DeleteNode(BezierNode* node) {
    if (!node) return false;
    BezierNode** link = &m_pNodes;
    while (*link && *link != node) link = &(*link)->next;
    if (!*link) return false;
    for (BezierNode* n = m_pNodes; n; n = n->next)
        if (n->nextInPath == node) n->nextInPath = nullptr;
    *link = node->next;
    Debug.TrackRelease(kNodeTag);
    delete node;
    return true;
}

void BezierMgr::LinkNodes(BezierNode* a, BezierNode* b) {
    if (!a || !b || a == b) return;
    a->nextInPath = b;
    const Vec3 span = b->pos - a->pos;
    a->ksztalt1 = a->pos + span * 0.333f;
    a->ksztalt2 = a->pos + span * 0.666f;
}

void BezierMgr::ReversePath(BezierNode* start) {
    if (!start || !start->nextInPath) return;
    ClearVisited();
    std::vector<BezierNode*> chain;
    Debug.TrackAllocation(kScratchTag);
    for (BezierNode* n = start; n && !n->visited; n = n->nextInPath) {
        n->visited = 1;
        chain.push_back(n);
    }
    // Each segment now runs the other way: its control points come from the
    // segment it reverses, in swapped order.
    std::vector<Vec3> first(chain.size()), second(chain.size());
    for (size_t k = 0; k < chain.size(); ++k) {
        first[k] = chain[k]->ksztalt1;
        second[k] = chain[k]->ksztalt2;
    }
    for (size_t k = 1; k < chain.size(); ++k) {
        chain[k]->nextInPath = chain[k - 1];
        chain[k]->ksztalt1 = second[k - 1];
        chain[k]->ksztalt2 = first[k - 1];
    }
    start->nextInPath = nullptr;
    Debug.TrackRelease(kScratchTag);
}

void BezierMgr::SetValueAlongPath(BezierNode* start, unsigned index) {
    if (!start || index >= unsigned(BezierNode::kValues)) return;
    ClearVisited();
    const float value = start->values[index];
    for (BezierNode* n = start; n && !n->visited; n = n->nextInPath) {
        n->visited = 1;
        n->values[index] = value;
    }
}

// --- debug drawing ---

void BezierMgr::DrawCurve(BezierNode* node, unsigned segments) {
    if (!node || !node->nextInPath) return;
    std::vector<DebugLineVertex> lines;
    lines.reserve(size_t(segments) * 2 + 12);
    auto line = [&lines](const Vec3& a, const Vec3& b) {
        lines.push_back({a, kCurveColour});
        lines.push_back({b, kCurveColour});
    };
    Vec3 from = node->pos;
    for (unsigned i = 0; i < segments; ++i) {
        Vec3 to;
        GetCurvePoint(node, double(i) + 1, segments, &to);
        line(from, to);
        from = to;
    }
    // An arrowhead toward the segment's end: six spokes from a point near the
    // end back to a little star around a point before it.
    Vec3 tip, base;
    GetCurvePoint(node, 0.81, 1, &tip);
    GetCurvePoint(node, 0.67, 1, &base);
    const float g = 0.28f * Length(base - tip);
    const Vec3 spokes[] = {{-g, 0, 0}, {g, 0, 0}, {0, -g, 0}, {0, g, 0}, {0, 0, -g}, {0, 0, g}};
    for (const Vec3& s : spokes) line(tip, base + s);
    DrawDebugLines(lines.data(), uint32_t(lines.size() / 2));
}

void BezierMgr::DrawAllCurves(unsigned segments) {
    for (BezierNode* n = m_pNodes; n; n = n->next)
        if (n->nextInPath && !n->dont_render) DrawCurve(n, segments);
}
