// A scene for the estimate tests: the collision scene's real engine table and
// segment query, a target object, wall boxes that block sight lines between
// places of a hand-built graph, and a character with a description and a
// phase of its own.
#pragma once
#include "tests/characters/GridGraphSupport.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/GameSettings.h"
#include "platform/Random.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace gridtest {

class EstimateScene : public coltest::CollisionScene {
public:
    EstimateScene() { coltest::MakeBox("target", {-8, 0, -8}, {8, 16, 8}); }

    // A small object whose position is the target's feet.
    HOBJECT AddTarget(const Vec3& position) { return AddMesh("target", position); }

    // A wall box between the corners, in world space.
    HOBJECT AddWall(const Vec3& lo, const Vec3& hi) {
        const std::string name = "wall" + std::to_string(m_walls++);
        coltest::MakeBox(name, lo, hi);
        return AddMesh(name.c_str(), {0, 0, 0});
    }
    // A thin wall just in front (+Z) of a point on the ground: it hides the
    // point's sight line to anything far ahead, and nothing beside it.
    HOBJECT AddScreenAhead(const Vec3& point) {
        return AddWall({point.x - 20, 0, point.z + 30}, {point.x + 20, 300, point.z + 40});
    }

    // A character standing on `place` of the grid's path, with the
    // description "soldier" and its phase "estimate", current.
    strpostac& Soldier(strPath* path, strPlace* place) {
        strPostacDsc& d = PostacMgrTestAccess::Descriptions()[0].used ? PostacMgrTestAccess::Descriptions()[0]
                                                         : MakeDescription(0, "soldier", "czekaj");
        strpostac& c = MakeCharacter(0, path, place);
        c.pDsc = &d;
        c.pActFaza = AddPhase(d, "estimate");
        return c;
    }

    // The console lines written since the last call.
    std::vector<std::string> NewLines() {
        const std::string all = ConsoleText();
        std::istringstream in(all.substr(std::min(m_read, all.size())));
        m_read = all.size();
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    int m_walls = 0;
    size_t m_read = 0;
};

}  // namespace gridtest
