// What the movement tests share: a character of the estimate scene set on a
// route of points, with a skinned body from the collision skeleton whose feet
// the test moves through the body's own node table, the frame time, and a
// recorder of the calls components note.
#pragma once
#include "tests/characters/EstimateSupport.h"
#include "tests/support/CallLog.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <string>
#include <vector>

namespace movetest {

inline std::vector<std::string>& Calls() { return test::CallLog::Calls(); }
inline int CallCount(const std::string& name) { return test::CallLog::Count(name); }

class MoveScene : public gridtest::EstimateScene {
public:
    MoveScene() = default;

    // The engine's and the manager's frame time, as the update sets them.
    static void FrameTime(float seconds) {
        EngineTestAccess::FrameTime() = seconds;
        PostacMgrTestAccess::FrameTime() = seconds;
    }

    // The soldier on a graph line under the route, in its phase "idz" (which
    // ends in "stoj"), walking the points from the first as a started walk does.
    strpostac& Walker(const std::vector<Vec3>& points) {
        strPath* path = gridtest::NewPath();
        const std::vector<strPlace*> line = gridtest::MakeLine(path, 3);
        strpostac& c = Soldier(path, line[0]);
        m_walk = gridtest::AddPhase(*c.pDsc, "idz");
        m_walk->on_koniec.Append("stoj");
        gridtest::AddPhase(*c.pDsc, "stoj");
        c.pActFaza = m_walk;
        c.pointCount = int(points.size());
        std::copy(points.begin(), points.end(), c.points);
        c.pointIndex = 0;
        c.vPos = points[0];
        c.fSegLen = Length(points[1] - points[0]);
        c.fSegPos = 0;
        c.vMoveDir = c.vFaceDir = Normalize(points[1] - points[0]);
        c.bMoving = true;
        return c;
    }
    strFaza& Walk() { return *m_walk; }

    // Points along +X from the origin, the segments this long.
    static std::vector<Vec3> Along(const std::vector<float>& segments) {
        std::vector<Vec3> points{{0, 0, 0}};
        for (float length : segments) points.push_back(points.back() + Vec3{length, 0, 0});
        return points;
    }

    // A skinned body of the collision skeleton standing where the character does.
    HOBJECT GiveBody(strpostac& c) {
        c.hObject = AddSkin(c.vPos);
        c.vLastPos = c.vPos;
        c.vLastFace = {0, 0, 1};
        return c.hObject;
    }

    // Puts the feet of the body at these points of the model's own space (the
    // thighs stay) and rebuilds the skeleton, as an animation would.
    static void SetFeet(HOBJECT body, const Vec3& left, const Vec3& right) {
        ESkinMesh* skin = SkinOf(body);
        Place(skin, "Bip01_L_Foot", "Bip01_L_Thigh", left);
        Place(skin, "Bip01_R_Foot", "Bip01_R_Thigh", right);
        skin->UpdateNodeMatrices();
    }

    static Vec3 Bone(HOBJECT body, const char* name) {
        Vec3 position{};
        EXPECT_TRUE(Engine.GetBonePosition(body, name, &position)) << name;
        return position;
    }

private:
    test::CallLog m_calls;   // every noted call while the scene lives

    static void Place(ESkinMesh* skin, const char* foot, const char* thigh, const Vec3& at) {
        strSkinMeshNode* footNode = nullptr;
        strSkinMeshNode* thighNode = nullptr;
        ASSERT_TRUE(skin->FindNode(foot, &footNode) && skin->FindNode(thigh, &thighNode));
        // The skeleton's frames are plain offsets: a node's model position is
        // the sum of its chain's.
        Vec3 thighAt{};
        for (strSkinMeshNode* n = thighNode; n; n = n->iParent >= 0 ? &skin->m_pNodes[n->iParent] : nullptr)
            thighAt += n->mLocal.Row3(3);
        footNode->mLocal = MatrixTranslation(at - thighAt);
    }

    strFaza* m_walk = nullptr;
};

}  // namespace movetest
