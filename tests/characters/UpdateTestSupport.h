// A small world for the character update tests: the engine table (with the
// console and the call log of EngineTree), one place of the navigation graph
// to stand on, descriptions with phases made by hand, and characters whose
// bodies and targets are real objects of the table. The calls one
// character's step makes are read from the call log in order.
#pragma once
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "tests/characters/CharacterTableSupport.h"
#include "tests/characters/GridGraphSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace updatetest {

// A quarter of a second a frame: sums of it stay exact in floats.
inline constexpr float kFrame = 0.25f;

class UpdateWorld : public test::EngineTree {
public:
    explicit UpdateWorld(bool withGraph = true) {
        EngineTestAccess::FrameTime() = kFrame;
        PostacMgrTestAccess::FrameTime() = kFrame;
        if (withGraph) {
            m_path = gridtest::NewPath();
            m_place = gridtest::AddPlace(m_path, {0, 0, 0});
        }
        m_guard = &tabletest::Describe(0, "guard", 100);
        CopyText(m_guard->default_faza, sizeof m_guard->default_faza, "czuwa");
        Phase(*m_guard, "czuwa");
        m_partner = &tabletest::Describe(1, "partner", 0, true);
        CopyText(m_partner->default_faza, sizeof m_partner->default_faza, "idzie");
        Phase(*m_partner, "idzie");
    }

    strPostacDsc& Guard() { return *m_guard; }
    strPostacDsc& Partner() { return *m_partner; }
    strPlace* Place() const { return m_place; }

    // A phase of the description, made when it has none of that name. A new
    // phase lasts long enough not to end by itself within a test.
    static strFaza& Phase(strPostacDsc& d, const char* name) {
        if (strFaza* found = PostacMgrTestAccess::FindPhase(&d, name)) return *found;
        strFaza* phase = PostacMgrTestAccess::NewPhase(&d);
        CopyText(phase->name, sizeof phase->name, name);
        phase->czas_trwania = 100;
        return *phase;
    }

    // A phase that rides "wozek", and the object it rides.
    static strFaza& RidingPhase(strPostacDsc& d) {
        if (!Engine.FindObject("wozek")) Engine.SetObjectName(Add(OT_MESH, "wozek.x"), "wozek");
        strFaza& phase = Phase(d, "jedzie");
        CopyText(phase.jedzie_na, sizeof phase.jedzie_na, "wozek");
        return phase;
    }

    // The character's body follows a Bezier path now.
    static void OnBezier(strpostac& c) {
        c.bOnBezier = true;
        if (c.hObject) c.hObject->m_Bezier.state = 1;
    }

    // A character of this description standing on the place, its body in the
    // table, in the phase named, with its target (a box) that far ahead.
    strpostac& Character(strPostacDsc& d, const char* phase, float targetDistance = 1000,
                         const char* name = "guard1") {
        strpostac* c = PostacMgrTestAccess::NewCharacter(&d);
        EXPECT_NE(c, nullptr);
        CopyText(c->name, sizeof c->name, name);
        c->hObject = Add(OT_MESH, "body.x");
        c->bInitialized = true;
        c->pActFaza = phase ? &Phase(d, phase) : nullptr;
        c->pActPath = m_path;
        c->pActPlace = m_place;
        c->hTarget = Add(OT_MESH, "target.x");
        const Vec3 at{0, 0, targetDistance};
        Engine.SetObjectPosition(c->hTarget, &at);
        c->fTargetDist = targetDistance;
        return *c;
    }
    strpostac& Guard1(const char* phase = "czuwa", float targetDistance = 1000) {
        return Character(*m_guard, phase, targetDistance);
    }

    // Frames of the whole update.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) PostacMgr.Update();
    }

private:
    strPath* m_path = nullptr;
    strPlace* m_place = nullptr;
    strPostacDsc* m_guard = nullptr;
    strPostacDsc* m_partner = nullptr;
};

// The operations one character's step calls itself, without their class
// name, in the order the call log has them.
inline std::vector<std::string> StepCalls() {
    static const char* const kStep[] = {
        "UpdatePostac", "InitCharacter", "UpdateGoggles", "UpdateCorpse", "ProbeGround", "RegenerateHealth",
        "UpdateSuspended", "UpdateWeapons", "UpdatePozycjeGanow", "UpdateLaser", "SetFaza", "StartSuspended",
        "UpdateVisibility", "BotUpdate", "PartnerUpdateRunTo", "UpdateJazde", "UpdateBezier", "UpdateTurns",
        "CheckContact", "UpdateBotMove", "UpdatePathMove", "UpdateRotation", "SetPosition", "UpdateStrzal",
        "CheckHazards", "CheckPhaseEnd", "UpdateVoice",
    };
    const std::string prefix = "CPostacMgr::";
    std::vector<std::string> calls;
    for (const std::string& call : test::Calls()) {
        if (call.rfind(prefix, 0) != 0) continue;
        const std::string name = call.substr(prefix.size());
        if (std::find(std::begin(kStep), std::end(kStep), name) != std::end(kStep)) calls.push_back(name);
    }
    return calls;
}

inline int StepCount(const std::string& name) {
    const std::vector<std::string> calls = StepCalls();
    return int(std::count(calls.begin(), calls.end(), name));
}

// The console log's lines from line `from` on (the log keeps whole lines).
inline std::vector<std::string> LogLines(const test::TempTree& tree, size_t from = 0) {
    std::istringstream in(tree.Read("!console.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(std::min(from, lines.size())));
    return lines;
}

inline std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

}  // namespace updatetest
