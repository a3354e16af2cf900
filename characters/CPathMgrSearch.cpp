// Searches over the navigation graph: nearest places, routes and their points.
#include "characters/CPathMgr.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "multi/CMulti.h"

#include <algorithm>

namespace {

// A place farther than this from a point is never the nearest in its path:
// the list head stands in for it.
constexpr float kFarInPath = 99999.0f;
// A neighbour this far from the goal or farther is never taken by the route search.
constexpr float kFarNeighbour = 9999999.0f;

// Fractions of a segment at which its inner points stand, and how far a corner
// and the points beside it are pulled toward the chord of their neighbours.
constexpr float kFirstThird = 0.33f;
constexpr float kSecondThird = 0.67f;
constexpr float kPullCorner = 0.22f;
constexpr float kPullNext = 0.14f;
constexpr float kPullFar = 0.06f;
// An end point nearer to the origin than this is "none".
constexpr float kNoEndPoint = 4.0f;
// The most route places the 100 points can hold: three per segment, the last
// place and the end point (3 x 32 + 1 + 1 = 98).
constexpr int kMaxSmoothedPlaces = (strpostac::kPoints - 2) / 3;

}  // namespace

// Place lists are linked both ways: back from any place to the head.
strPlace* CPathMgr::FirstPlaceOf(strPlace* place) {
    while (place && place->prev) place = place->prev;
    return place;
}

Vec3 CPathMgr::CharacterPoint(const strpostac* character) {
    Vec3 point = character->vPos;
    if (character->hObject) Engine.GetObjectPosition(character->hObject, &point);
    return point;
}

bool CPathMgr::FindNearestPlace(const Vec3* position, strPath** path, strPlace** place, int) {
    strPath* bestPath = nullptr;
    strPlace* bestPlace = nullptr;
    float bestDistance = kNoPlaceDistance;
    if (position) {
        for (strPath* candidate = m_pPaths; candidate; candidate = candidate->next)
            for (strPlace* p = candidate->places; p; p = p->next) {
                const float distance = Length(p->realpos - *position);
                if (distance >= bestDistance) continue;
                bestPath = candidate;
                bestPlace = p;
                bestDistance = distance;
            }
    }
    if (path) *path = bestPath;
    if (place) *place = bestPlace;
    return bestPlace != nullptr;
}

void CPathMgr::FindPathAndPlaceFor(strpostac* character) {
    if (!character) return;
    const Vec3 point = CharacterPoint(character);
    FindNearestPlace(&point, &character->pActPath, &character->pActPlace);
}

strPlace* CPathMgr::NearestPlaceInPath(strPlace* place, const Vec3* point) {
    if (!place || !point) return nullptr;
    strPlace* head = FirstPlaceOf(place);
    strPlace* best = head;
    float bestDistance = kFarInPath;
    for (strPlace* p = head; p; p = p->next) {
        const float distance = Length(p->realpos - *point);
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

void CPathMgr::FillPathTo(strPlace* start, const Vec3* goal, strpostac* character, int maxDepth) {
    if (!start || !character) return;
    const bool verbose = GameSettings.Debug > 2;
    if (verbose) Console.Print("CPathMgr::FillPathTo");
    character->placeCount = 0;

    strPlace* goalPlace = NearestPlaceInPath(start, goal);
    if (!goalPlace) {
        Console.Print("Nie ma docelowego wezla!");
        return;
    }
    // Every place of the path is a candidate again; the search closes what it enters.
    for (strPlace* p = FirstPlaceOf(start); p; p = p->next) p->open = true;
    FillRec(start, goalPlace, character, 0, std::min(maxDepth, int(strpostac::kRoutePlaces)));
    character->pGoalPlace = goalPlace;

    if (verbose) {
        Console.PrintVector("Wezel najblizszy celowi ma wspolrzedne ", &goalPlace->realpos);
        Console.PrintFloat("Odleglosc wezla docelowego od postaci: ", Length(goalPlace->realpos - character->vPos));
        Console.PrintFloat("Odleglosc wezla docelowego od mesha: ", Length(goalPlace->realpos - *goal));
        Console.PrintInt("Wrocilo wezlow ", character->placeCount);
    }
    MakePathPoints(character);
}

// Greedy depth first: always the open neighbour nearest to the goal, backing
// off to the next nearest when a branch fails. Nothing is reopened between
// branches, so the first route found is the answer, not the shortest one.
bool CPathMgr::FillRec(strPlace* place, strPlace* goalPlace, strpostac* character, int depth, int maxDepth) {
    place->open = false;
    if (depth >= maxDepth) return false;
    if (place == goalPlace) {
        character->placeCount = depth + 1;
        character->places[depth] = place;
        if (GameSettings.Debug > 2) Console.Print("FillRec - osiagnalem cel");
        return true;
    }
    for (;;) {
        strPlace* best = nullptr;
        float bestDistance = kFarNeighbour;
        for (strPlace* neighbour : place->neighbours) {
            if (!neighbour || !neighbour->open) continue;
            const float distance = Length(neighbour->realpos - goalPlace->realpos);
            if (distance < bestDistance) {   // equal distances keep the lower octant
                best = neighbour;
                bestDistance = distance;
            }
        }
        if (!best) return false;
        if (FillRec(best, goalPlace, character, depth + 1, maxDepth)) {
            character->places[depth] = place;
            return true;
        }
    }
}

// Control points are the character's feet and the route's places. Every
// segment gets points at its start and at a third and two thirds of the way;
// then each corner is pulled toward the chord of its two neighbours, the
// points beside it less, so that the walk rounds the corner.
int CPathMgr::BuildPathPoints(strpostac* character) {
    if (!character) return 0;
    Vec3 control[kMaxSmoothedPlaces + 1];
    control[0] = character->vPos;
    int segments = 0;
    const int routePlaces = std::min(character->placeCount, kMaxSmoothedPlaces);
    for (int k = 0; k < routePlaces && character->places[k]; ++k) control[++segments] = character->places[k]->realpos;

    Vec3* points = character->points;
    for (int k = 0; k < segments; ++k) {
        const Vec3 along = control[k + 1] - control[k];
        const Vec3 unit = Normalize(along);   // a zero-length segment gives zero offsets
        const float length = Length(along);
        points[3 * k] = control[k];
        points[3 * k + 1] = control[k] + unit * (kFirstThird * length);
        points[3 * k + 2] = control[k] + unit * (kSecondThird * length);
    }
    points[3 * segments] = control[segments];
    int count = 3 * segments + 1;

    for (int k = 0; k + 2 <= segments; ++k) {
        const Vec3 chordMiddle = (control[k] + control[k + 2]) * 0.5f;
        const Vec3 pull = chordMiddle - control[k + 1];
        const Vec3 toward = Normalize(pull);
        const float amount = Length(pull);
        points[3 * k + 3] += toward * (kPullCorner * amount);
        points[3 * k + 2] += toward * (kPullNext * amount);
        points[3 * k + 4] += toward * (kPullNext * amount);
        points[3 * k + 1] += toward * (kPullFar * amount);
        points[3 * k + 5] += toward * (kPullFar * amount);
    }

    if (Length(character->vEndPoint) > kNoEndPoint) points[count++] = character->vEndPoint;
    character->pointCount = count;
    character->pointIndex = 0;
    return count;
}

void CPathMgr::CopyPathPoints(strpostac* character) {
    if (!character) return;
    character->points[0] = character->vPos;
    int count = 1;
    const int routePlaces = std::min(character->placeCount, int(strpostac::kRoutePlaces));
    for (int k = 0; k < routePlaces && character->places[k]; ++k) character->points[count++] = character->places[k]->realpos;
    character->pointCount = count;
    character->pointIndex = 0;
}

void CPathMgr::MakePathPoints(strpostac* character) {
    if (!Multi.IsSinglePlayer())
        CopyPathPoints(character);
    else
        BuildPathPoints(character);
}
