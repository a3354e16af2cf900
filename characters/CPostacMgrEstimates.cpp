// Tactical estimates: where a character goes next over the navigation graph
// (at the target, into cover, to a firing spot, aside, away, a dodge or a
// patrol step), and the fall-back when no route comes out.
#include "characters/CPostacMgr.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgrInternal.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// EstimateDoGracza gives up on targets farther than this, and stops this far short of them.
constexpr float kChaseRange = 18048.0f;
constexpr float kChaseShortOf = 128.0f;
// EstimateOdGracza runs this far away, at least and at most.
constexpr float kFleeMin = 1024.0f;
constexpr float kFleeMax = 2048.0f;
// Straight runs: a sideways run, a firing run and an escape run hold at most this many places.
constexpr int kSideRunPlaces = 26;
constexpr int kFiringRunPlaces = 16;
constexpr int kEscapeRunPlaces = 4;
// Below this target distance EstimateDoStrzalu tries the whole path for a firing spot.
constexpr float kFiringPathsRange = 4040.0f;
// Firing spots over the whole path: this near and far from the current place,
// and at least this far from the target (the sum of the axis distances).
constexpr float kFiringSpotNearest = 128.0f;
constexpr float kFiringSpotFarthest = 4000.0f;
constexpr float kFiringSpotFromTarget = 192.0f;
// Candidate scores at or above this never count.
constexpr float kNoScore = 999999.0f;
// A dodge goes to a place at least this far from the feet.
constexpr float kDodgeMinDistance = 8.0f;
// A patrol step may climb or drop at most this much.
constexpr float kPatrolMaxHeight = 8.0f;
constexpr int kPatrolRounds = 17;
// Side runs wait for a target at least this far away.
constexpr float kSideFreeRange = 3048.0f;
constexpr int kSearchDepth = CPathMgr::kMaxRoutePlaces;

int Wrap(int octant) { return ((octant % 8) + 8) % 8; }

// A random step direction: one octant clockwise or counter-clockwise.
int RandomSide() { return (RandomInt() & 1) ? 1 : -1; }

bool TargetPosition(const strpostac* character, Vec3* position) {
    if (!character->hTarget) return false;
    Engine.GetObjectPosition(character->hTarget, position);
    return true;
}

// The octant from the feet toward the target.
int OctantToward(const strpostac* character, const Vec3& target) {
    const Vec3 direction = target - character->vPos;
    return CPathMgr::Octant(&direction);
}

float AxisDistance(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

bool LacksANeighbour(const strPlace* place) {
    for (const strPlace* neighbour : place->neighbours)
        if (!neighbour) return true;
    return false;
}

// Of the open places of a list, the one with the lowest score below kNoScore
// (the first in list order on a tie), closed before it is handed out.
strPlace* TakeBestCandidate(strPlace* head) {
    strPlace* best = nullptr;
    float bestScore = kNoScore;
    for (strPlace* p = head; p; p = p->next)
        if (p->open && p->score < bestScore) {
            best = p;
            bestScore = p->score;
        }
    if (best) best->open = false;
    return best;
}

// Puts the character on the first segment of its point path at once.
void StartFirstSegment(strpostac* character) {
    const Vec3 segment = character->points[1] - character->points[0];
    character->vPos = character->points[0];
    character->fSegLen = Length(segment);
    character->fSegPos = 0;
    character->vMoveDir = character->vFaceDir = Normalize(segment);
    character->bMoving = true;
}

// A straight run from `from`'s neighbour in the octant onward, written into
// the route; its length.
int StraightRun(strpostac* character, strPlace* from, int octant, int maxPlaces) {
    int count = 0;
    for (strPlace* p = CPathMgr::Neighbour(from, octant); p && count < maxPlaces; p = CPathMgr::Neighbour(p, octant))
        character->places[count++] = p;
    return count;
}


}  // namespace

strPlace* CPostacMgr::FindPlaceFor(strpostac* character) {
    if (!character) return nullptr;
    if (!character->pActPath) {
        PathMgr.FindPathAndPlaceFor(character);
        return character->pActPlace;
    }
    const Vec3 point = CPathMgr::CharacterPoint(character);
    strPlace* best = nullptr;
    float bestDistance = CPathMgr::kNoPlaceDistance;
    for (strPlace* p = character->pActPath->places; p; p = p->next) {
        const float distance = Length(p->realpos - point);
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    character->pActPlace = best;
    return best;
}

void CPostacMgr::LaunchEstimated(strpostac* character) {
    if (!character || !character->pActFaza) return;
    const strFaza* phase = character->pActFaza;
    if (GameSettings.Debug >= 1) Console.PrintConcat2("Launch estimated ", character->name);

    // Nothing of an earlier route may count for this one.
    character->fSegLen = 0;
    character->pGoalPlace = nullptr;
    character->vEndPoint = Vec3{};
    character->bMoving = false;
    character->placeCount = 0;
    character->pointCount = 0;
    character->pointIndex = 0;
    std::fill(std::begin(character->places), std::end(character->places), nullptr);
    Vec3 target;
    character->fTargetDist =
        TargetPosition(character, &target) ? Length(target - character->vPos) : kNoTargetDistance;

    // Exactly one estimate: the first the phase asks for in this order.
    if (phase->estimate_przod != 0)
        EstimatePrzod(character);
    else if (phase->estimate_do_mesha[0])
        EstimateDoMesha(character);
    else if (phase->estimate_do_postaci[0])
        EstimateDoPostaci(character);
    else if (phase->estimate_do_gracza)
        EstimateDoGracza(character);
    else if (phase->estimate_kryjowka)
        EstimateKryjowka(character);
    else if (phase->estimate_bok)
        EstimateBok(character, kSideRunPlaces);
    else if (phase->estimate_od_gracza)
        EstimateOdGracza(character);
    else if (phase->estimate_do_strzalu)
        EstimateDoStrzalu(character);
    else if (phase->estimate_kluczy)
        EstimateKluczy(character);
    else if (phase->estimate_right)
        EstimateRight(character);
    else if (phase->estimate_left)
        EstimateLeft(character);

    if (GameSettings.Debug > 1) {
        char line[64];
        std::snprintf(line, sizeof line, "Wrocilo %i wezlow - %i punktow", int(character->placeCount),
                      int(character->pointCount));
        Console.Print(line);
    }

    // A route needs a place to start from and a second place to go to; only
    // the entries of this route count (the firing-spot search leaves the
    // places of the runs it tried behind its route).
    auto failed = [character] {
        return !character->pActPlace || character->placeCount < 2 || !character->places[1];
    };
    if (phase->bot && phase->estimate_do_strzalu && failed()) {
        if (GameSettings.Debug > 1) Console.Print("Odpalam awaryjny EstimateDoGracza");
        EstimateDoGracza(character);
    }

    if (!phase->estimate_left && !phase->estimate_right) {
        if (phase->estimate_kluczy) {
            if (character->placeCount == 0 || failed()) {
                ++character->suspendCount;
                FallbackPhase(character);
                return;
            }
        } else if (character->placeCount == 0 || failed()) {
            ++character->suspendCount;
            if (GameSettings.Debug > 1 && MainGame.WorldFrame() > 150) {
                char line[160];
                std::snprintf(line, sizeof line, "Odpalam awaryjny estimate postaci %s, ilosc sciezek wyszla %i",
                              character->name, int(character->placeCount));
                Console.Print(line);
            }
            if (FallbackPhase(character)) return;
            // Now in its default phase: one of that phase's endings follows.
            const bool seesEnding = character->bSeesTarget && character->pActFaza &&
                                    character->pActFaza->on_koniec_widzi.count > 0;
            SetFaza(character, seesEnding ? RandomOnKoniecWidzi(character) : RandomOnKoniec(character), 0);
            return;
        }
    }

    if (phase->estimate_do_gracza) character->bChasing = true;
    if (GameSettings.Debug >= 1) {
        Console.Print("Puszczam na sciezke");
        Console.PrintConcat2("Wychodze z LaunchEstimated ", character->name);
    }
    StartPath(character);
}

void CPostacMgr::StartPath(strpostac* character) {
    if (!character || !character->pActPlace || !character->pGoalPlace) return;
    if (character->placeCount == 0) {
        character->bMoving = false;
        return;
    }
    StartFirstSegment(character);
    character->fMoveTime = 0;
    character->pointIndex = 0;
    character->suspendCount = 0;
}

bool CPostacMgr::FallbackPhase(strpostac* character) {
    if (!character) return false;
    if (character->suspendCount > suspendFrames) {
        StartSuspended(character);
        return true;
    }
    if (!character->pDsc) return false;
    if (FindPhase(character->pDsc, "bot_stoi")) {
        SetFaza(character, "bot_stoi", 0);
        return true;
    }
    SetFaza(character, character->pDsc->default_faza, 0);
    return false;
}

namespace {
const char* RandomEntry(const strpostac* character, FazaList strFaza::*list) {
    if (!character || !character->pActFaza) return "";
    const FazaList& names = character->pActFaza->*list;
    if (names.count <= 0) return "";
    return names.entries[RandomInt() % std::min(names.count, int32_t(FazaList::kMax))];
}
}  // namespace

const char* CPostacMgr::RandomOnKoniec(strpostac* character) { return RandomEntry(character, &strFaza::on_koniec); }
const char* CPostacMgr::RandomOnKoniecWidzi(strpostac* character) {
    return RandomEntry(character, &strFaza::on_koniec_widzi);
}
const char* CPostacMgr::RandomOnCloser(strpostac* character) { return RandomEntry(character, &strFaza::on_closer); }
const char* CPostacMgr::RandomOnCloserWidzi(strpostac* character) {
    return RandomEntry(character, &strFaza::on_closer_widzi);
}

// A sight line from the point to the object: only the static world blocks it
// (the object itself, the player, skinned meshes, items and ladders do not),
// see-through meshes let it pass, and characters on the way count by their
// bounding sphere. The line ends at the object's eye height unless the object
// is the player's body, whose position already is its eye.
bool CPostacMgr::IsLineBlocked(const Vec3* point, HOBJECT object) {
    if (!object || !point) return true;
    Vec3 end;
    Engine.GetObjectPosition(object, &end);
    if (object != Player.Body()) end.y += kEyeHeight;
    return IntersectSegment
        .FirstHit(*point, end,
                  {.m_pFilter = FilterStaticWorld,
                   .m_hUser = object,
                   .m_bCanSeeThru = 1,
                   .m_bCoarseFar = 1,
                   .m_fCoarseDistance = 1.0f})
        .m_bHit;
}

bool CPostacMgr::IsSideFree(strpostac* character, int side) {
    Vec3 target;
    if (!character || !character->pActPlace || !TargetPosition(character, &target)) return false;
    const int octant = Wrap(OctantToward(character, target) + 2 * side);
    return CPathMgr::Neighbour(character->pActPlace, octant) != nullptr;
}

bool CPostacMgr::IsLeftFree(strpostac* character) {
    if (!character || character->fTargetDist < kSideFreeRange) return false;
    return IsSideFree(character, -1);
}

bool CPostacMgr::IsRightFree(strpostac* character) {
    if (!character || character->fTargetDist < kSideFreeRange) return false;
    return IsSideFree(character, +1);
}

// A wandering step to a neighbour of about the same height, mostly straight on.
void CPostacMgr::LaunchPatrol(strpostac* character) {
    if (!character) return;
    character->fSegLen = 0;
    character->fSegPos = 0;
    character->pGoalPlace = nullptr;
    character->bMoving = false;
    character->placeCount = 0;
    strPlace* here = character->pActPlace;
    if (!here) {
        Console.Print("LaunchPatrol - nie ma ActPlace");
        return;
    }
    auto acceptable = [here](int octant) -> strPlace* {
        strPlace* neighbour = CPathMgr::Neighbour(here, Wrap(octant));
        if (!neighbour || std::fabs(neighbour->realpos.y - here->realpos.y) > kPatrolMaxHeight) return nullptr;
        return neighbour;
    };

    const int heading = CPathMgr::Octant(&character->vMoveDir);
    strPlace* goal = nullptr;
    for (int round = 0; round < kPatrolRounds && !goal; ++round) {
        // Straight on or one octant aside, then up to two aside, then anywhere.
        int octant = heading + (RandomInt() & 1);
        octant -= RandomInt() & 1;
        if ((goal = acceptable(octant))) break;
        int wider = octant + RandomInt() % 3;
        wider -= RandomInt() % 3;
        if ((goal = acceptable(wider))) break;
        goal = acceptable(RandomInt() % 8);
    }
    for (int i = 0; i < 8 && !goal; ++i) goal = acceptable(heading + i);
    if (!goal) goal = here;

    character->pGoalPlace = goal;
    character->places[0] = here;
    character->places[1] = goal;
    character->places[2] = goal;
    character->placeCount = 2;
    PathMgr.MakePathPoints(character);
    StartFirstSegment(character);
}

void CPostacMgr::EstimatePrzod(strpostac* character) {
    if (!character || !character->pActFaza) return;
    if (GameSettings.Debug > 1) Console.Print("EstimatePrzod");
    const Vec3 goal = character->vPos + Normalize(character->vFaceDir) * character->pActFaza->estimate_przod;
    PathMgr.FillPathTo(character->pActPlace, &goal, character, kSearchDepth);
}

void CPostacMgr::EstimateDoMesha(strpostac* character) {
    if (!character || !character->pActFaza) return;
    const char* name = character->pActFaza->estimate_do_mesha;
    if (GameSettings.Debug > 1) {
        Console.Print("EstimateDoMesha");
        Console.PrintConcat2("Estimate do mesha ", name);
    }
    HOBJECT object = Engine.FindObject(name);
    if (!object) {
        Console.Print("Estimate do mesh nie ma mesha");
        return;
    }
    Vec3 goal;
    Engine.GetObjectPosition(object, &goal);
    if (GameSettings.Debug > 1) Console.PrintFloat("Jest, odleglosc wynosi ", Length(goal - character->vPos));
    if (!character->pActPlace) {
        if (GameSettings.Debug > 1) Console.Print("Nie mial sciezki, szukam");
        FindPlaceFor(character);
        if (!character->pActPlace) {
            if (GameSettings.Debug > 1) Console.Print("dalej nie ma sciezki!!!");
            character->suspendCount = 3;
            return;
        }
    }
    PathMgr.FillPathTo(character->pActPlace, &goal, character, kSearchDepth);
    if (character->pActFaza->exact_mesh && character->pointCount < strpostac::kPoints)
        character->points[character->pointCount++] = goal;
}

void CPostacMgr::EstimateDoPostaci(strpostac* character) {
    if (!character || !character->pActFaza) return;
    const char* name = character->pActFaza->estimate_do_postaci;
    if (GameSettings.Debug > 1) {
        Console.Print("EstimateDoPostaci");
        Console.PrintConcat2("Estimate do postaci ", name);
    }
    for (strpostac& other : m_Characters) {
        if (!other.used || other.bGhost || CompareNoCase(other.name, name) != 0) continue;
        // The path ends exactly where the other character stands.
        const Vec3 goal = CPathMgr::CharacterPoint(&other);
        character->vEndPoint = goal;
        PathMgr.FillPathTo(character->pActPlace, &goal, character, kSearchDepth);
        return;
    }
}

// The ground point on the way to `target`, a little short of it.
Vec3 CPostacMgr::ChaseGoal(const strpostac* character, const Vec3& target) {
    Vec3 goal = target - Normalize(target - character->vPos) * kChaseShortOf;
    ProbeGround(&goal);
    return goal;
}

void CPostacMgr::EstimateDoGracza(strpostac* character) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateDoGracza");
    Vec3 target;
    if (!TargetPosition(character, &target)) return;
    if (character->fTargetDist > kChaseRange) {
        character->placeCount = 0;
        return;
    }
    const Vec3 goal = ChaseGoal(character, target);
    PathMgr.FillPathTo(character->pActPlace, &goal, character, kSearchDepth);
}

// The partner follows the player whatever its target is; the range is the
// player's distance then.
void CPostacMgr::EstimateDoGraczaPos(strpostac* character) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateDoGraczaPos");
    const Vec3 player = Player.Position();
    if (Length(player - character->vPos) > kChaseRange) {
        character->placeCount = 0;
        return;
    }
    const Vec3 goal = ChaseGoal(character, player);
    PathMgr.FillPathTo(character->pActPlace, &goal, character, kSearchDepth);
}

// Cover: the nearest place along a wall or an edge from which the target
// cannot be seen.
void CPostacMgr::EstimateKryjowka(strpostac* character) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateKryjowka");
    strPlace* here = character->pActPlace;
    if (!here) {
        Console.PrintConcat2("EstimateKryjowka - nie ma pActPlace postaci ", character->name);
        return;
    }
    if (!character->hTarget) return;
    strPlace* head = CPathMgr::FirstPlaceOf(here);
    for (strPlace* p = head; p; p = p->next) {
        p->open = p != here && LacksANeighbour(p);
        p->score = AxisDistance(p->realpos, here->realpos);
    }
    while (strPlace* candidate = TakeBestCandidate(head)) {
        const Vec3 eye = Raised(candidate->realpos, kEyeHeight);
        if (IsLineBlocked(&eye, character->hTarget)) {
            PathMgr.FillPathTo(here, &candidate->realpos, character, kSearchDepth);
            return;
        }
    }
    EstimateKluczy(character);
}

// A run sideways to the target: the first side octant that is open for two
// places, else the last one tried.
void CPostacMgr::EstimateBok(strpostac* character, int maxPlaces) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateBok");
    Vec3 target;
    strPlace* here = character->pActPlace;
    if (!here || !TargetPosition(character, &target)) return;
    const int first = OctantToward(character, target) + 2 * RandomSide();
    int octant = Wrap(first);
    for (int i = 0; i < 8; ++i) {
        octant = Wrap(first + i);
        strPlace* next = CPathMgr::Neighbour(here, octant);
        if (next && CPathMgr::Neighbour(next, octant)) break;
    }
    if (!CPathMgr::Neighbour(here, octant)) {
        EstimateKluczy(character);
        return;
    }
    character->placeCount =
        StraightRun(character, here, octant, std::clamp(maxPlaces, 0, int(strpostac::kRoutePlaces)));
    PathMgr.MakePathPoints(character);
}

void CPostacMgr::EstimateOdGracza(strpostac* character) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateOdGracza");
    Vec3 target;
    if (!TargetPosition(character, &target)) return;
    const Vec3 away = character->vPos - target;
    const float distance = std::clamp(Length(away), kFleeMin, kFleeMax);
    const Vec3 goal = character->vPos + Normalize(Vec3{away.x, 0, away.z}) * distance;
    PathMgr.FillPathTo(character->pActPlace, &goal, character, kSearchDepth);
}

// A firing spot along straight runs from the current place, starting beside
// the direction to the target and coming round to it last.
void CPostacMgr::EstimateDoStrzalu(strpostac* character) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateDoStrzalu");
    Vec3 target;
    strPlace* here = character->pActPlace;
    if (!here || !TargetPosition(character, &target)) return;
    const int side = RandomSide();
    const int last = Wrap(OctantToward(character, target) + side);
    for (int octant = Wrap(last + side); ; octant = Wrap(octant + side)) {
        const int run = StraightRun(character, here, octant, kFiringRunPlaces);
        // From the third place of the run to the last but one.
        for (int i = 2; i < run - 1; ++i) {
            const Vec3 eye = Raised(character->places[i]->realpos, kEyeHeight);
            if (IsLineBlocked(&eye, character->hTarget)) continue;
            character->placeCount = i + 1;
            PathMgr.MakePathPoints(character);
            character->pGoalPlace = character->places[i];
            if (GameSettings.Debug >= 1) Console.Print("EstimateDoStrzalu znalazlo punkt!");
            return;
        }
        if (octant == last) break;
    }
    character->placeCount = 0;
    if (character->fTargetDist < kFiringPathsRange)
        EstimateDoStrzaluSciezkami(character);
    else
        ++character->suspendCount;
}

// A firing spot anywhere on the path: the nearest place, not too near the
// current one or the target, with a free line to the target.
void CPostacMgr::EstimateDoStrzaluSciezkami(strpostac* character) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print("EstimateDoStrzaluSciezkami");
    Vec3 target;
    strPlace* here = character->pActPlace;
    if (!here || !TargetPosition(character, &target)) return;
    strPlace* head = CPathMgr::FirstPlaceOf(here);
    for (strPlace* p = head; p; p = p->next) {
        const float distance = Length(p->realpos - here->realpos);
        p->score = distance;
        p->open = p != here && distance >= kFiringSpotNearest && distance <= kFiringSpotFarthest &&
                  AxisDistance(p->realpos, target) >= kFiringSpotFromTarget;
    }
    while (strPlace* candidate = TakeBestCandidate(head)) {
        const Vec3 eye = Raised(candidate->realpos, kEyeHeight);
        if (IsLineBlocked(&eye, character->hTarget)) continue;
        if (GameSettings.Debug > 1) Console.Print("EstimateDoStrzaluSciezkami ma punkt, fill path to!");
        PathMgr.FillPathTo(here, &candidate->realpos, character, kSearchDepth);
        return;
    }
    if (GameSettings.Debug > 1) Console.Print("EstimateDoStrzaluSciezkami nie ma kandydata");
    ++character->suspendCount;
    EstimateKluczy(character);
}

// A dodge at right angles to the target, two places deep, walked at once.
bool CPostacMgr::EstimateKluczy(strpostac* character) {
    if (!character) return false;
    if (GameSettings.Debug > 1) Console.Print("EstimateKluczy");
    character->placeCount = 0;
    Vec3 target;
    strPlace* here = character->pActPlace;
    if (!here || !TargetPosition(character, &target)) return false;
    const int side = RandomSide();
    const int first = OctantToward(character, target) + 2 * side;
    for (int i = 0; i < 8; ++i) {
        const int octant = first + i * side;
        strPlace* step = CPathMgr::Neighbour(here, Wrap(octant));
        if (!step) continue;
        for (int j = 0; j < 8; ++j) {
            strPlace* beyond = CPathMgr::Neighbour(step, Wrap(octant + j * side));
            if (!beyond || beyond == here || Length(beyond->realpos - character->vPos) < kDodgeMinDistance) continue;
            character->places[0] = step;
            character->places[1] = beyond;
            character->places[2] = beyond;
            character->placeCount = 2;
            PathMgr.MakePathPoints(character);
            StartFirstSegment(character);
            return true;
        }
    }
    return false;
}

// One place aside (side -1 left, +1 right).
void CPostacMgr::EstimateKroczek(strpostac* character, int side) {
    if (!character) return;
    if (GameSettings.Debug > 1) Console.Print(side < 0 ? "EstimateLeft" : "EstimateRight");
    Vec3 target;
    strPlace* here = character->pActPlace;
    if (!here || !TargetPosition(character, &target)) return;
    strPlace* step = CPathMgr::Neighbour(here, Wrap(OctantToward(character, target) + 2 * side));
    if (!step) {
        EstimateKluczy(character);
        return;
    }
    character->places[0] = step;
    character->placeCount = 1;
    PathMgr.MakePathPoints(character);
}

// Aside out of the target's sight: up to four places sideways, the farthest
// one whose line to the target is blocked.
bool CPostacMgr::EstimateUcieczkaWBok(strpostac* character, int side) {
    if (!character) return false;
    if (GameSettings.Debug > 1) Console.Print("EstimateUcieczkaWBok");
    Vec3 target;
    strPlace* here = character->pActPlace;
    if (!here || !TargetPosition(character, &target)) return false;
    const int octant = Wrap(OctantToward(character, target) + 2 * side);
    for (int i = StraightRun(character, here, octant, kEscapeRunPlaces) - 1; i >= 0; --i) {
        const Vec3 eye = Raised(character->places[i]->realpos, kEyeHeight);
        if (!IsLineBlocked(&eye, character->hTarget)) continue;
        character->placeCount = i + 1;
        PathMgr.MakePathPoints(character);
        return true;
    }
    character->placeCount = 0;   // the run overwrote the route
    return false;
}
