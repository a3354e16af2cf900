// The skinned model's descriptor files: the animation files and their
// descriptions, the sockets and the node hit spheres.
//
// The text files hold one record per line, tokens separated by blanks; a
// missing token reads as an empty text or 0. Beware when writing
// "animations_desc.txt": a line with only a name sets the speed to 0 and
// freezes the animation. A line whose number is not one (or not finite, or
// beyond what its field can mean), or that names an animation, a node or a
// bone the model does not have, is refused whole with one console line naming
// the file and the line.
#include "skin/ESkinMeshBase.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLineLength = 256;
constexpr std::string_view kDefaultSuffix = "_DEFAULT.bin";
constexpr const char* kContext = "ESkinMeshBase";
// An angle of the descriptor files, in degrees: many turns either way.
constexpr double kDegreesReach = plat::meaning::kAngleReach;
// An animation's speed: how many times faster than its own clock it plays.
constexpr double kMostSpeed = 1000.0;

// Degrees to radians as the angles of the descriptor files are turned.
float Radians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// Reads a descriptor file line by line, numbering the lines from 1; false
// when it cannot be opened. The reader returns false to stop early. A line
// longer than the buffer would come in pieces, each read as a line of its
// own: it is refused whole instead.
template <class Reader>
bool ForEachLine(const std::string& path, Reader&& reader) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    char line[kLineLength + 1];
    bool finished = true;
    bool continuing = false;   // the pieces after the first of a line too long
    int number = 0;
    while (ReadTextLine(f, line, kLineLength)) {
        const bool full = std::strlen(line) >= size_t(kLineLength);
        if (continuing) {
            continuing = full;
            continue;
        }
        ++number;
        if (full) {
            RefuseRecord(kContext, path.c_str(), ("line " + std::to_string(number)).c_str(),
                         "the line is " + std::to_string(kLineLength) + " characters or longer", "line");
            continuing = true;
            continue;
        }
        if (!reader(static_cast<const char*>(line), number)) {
            finished = false;
            break;
        }
    }
    std::fclose(f);
    return finished;
}

// Whether a frame of the tree has the name, in any letter case, as the
// instances bind sockets to their nodes.
bool HasFrameNoCase(const plat::Frame* root, const char* name) {
    std::vector<const plat::Frame*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        const plat::Frame* f = pending.back();
        pending.pop_back();
        if (plat::EqualNoCaseAscii(f->Name, name)) return true;
        if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
    }
    return false;
}

// Word n of the line, cut to the field.
void TakeWord(const char* line, int n, char* field, size_t size) { CopyText(field, size, GetWord(line, n)); }

} // namespace

void ESkinMeshBase::LoadAnimations() {
    m_Animations.clear();
    for (const plat::DirEntry& entry : plat::ScanFolder(ModelFile("animations\\*.bin"))) {
        if (entry.folder) continue;
        auto animation = std::make_unique<strSkinAnimation>();
        std::string_view file = entry.name;
        std::string_view name = file.size() > 4 ? file.substr(0, file.size() - 4) : file;
        if (file.size() >= kDefaultSuffix.size() &&
            plat::EqualNoCaseAscii(file.substr(file.size() - kDefaultSuffix.size()), kDefaultSuffix)) {
            animation->bDefault = 1;
            if (file.size() > kDefaultSuffix.size()) name = file.substr(0, file.size() - kDefaultSuffix.size());
        }
        CopyText(animation->szName, sizeof animation->szName, std::string(name).c_str());
        if (!SkinMeshAnimation.Load_Animation_From_Bin_File(entry.path.c_str(), animation.get())) {
            char line[1200];
            std::snprintf(line, sizeof line, "\nProblem with skinmesh's animation: %s", entry.path.c_str());
            Console.Print(line);
        }
        m_Animations.push_back(std::move(animation));
    }
}

int ESkinMeshBase::FindAnimation(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_Animations.size(); ++i)
        if (CompareNoCase(m_Animations[i]->szName, name) == 0) return int(i);
    return -1;
}

bool ESkinMeshBase::LoadAnimationsDesc() {
    const std::string path = ModelFile("animations\\animations_desc.txt");
    return ForEachLine(path, [this, &path](const char* line, int number) {
        // name, pitch, yaw, roll (degrees), speed
        const std::string name = GetWord(line, 0);
        if (name.empty()) return true;
        TextRecord record(kContext, path.c_str(), number);
        const float pitch = record.Real(GetWord(line, 1), -kDegreesReach, kDegreesReach, "pitch");
        const float yaw = record.Real(GetWord(line, 2), -kDegreesReach, kDegreesReach, "yaw");
        const float roll = record.Real(GetWord(line, 3), -kDegreesReach, kDegreesReach, "roll");
        const float speed = record.NonNegative(GetWord(line, 4), kMostSpeed, "speed");
        const int index = FindAnimation(name.c_str());
        if (index < 0) record.Check().Fail(("animation \"" + name + "\"").c_str(), "is not in the model's animations folder");
        if (record.Refused()) return true;
        strSkinAnimation& animation = *m_Animations[size_t(index)];
        animation.fPitch = pitch;
        animation.fYaw = yaw;
        animation.fRoll = roll;
        animation.dSpeed = speed;
        animation.mOrientation = MatrixRotationYawPitchRoll(Radians(animation.fYaw), Radians(animation.fPitch),
                                                            Radians(animation.fRoll));
        return true;
    });
}

bool ESkinMeshBase::LoadSockets() {
    const std::string path = ModelFile("sockets.txt");
    return ForEachLine(path, [this, &path](const char* line, int number) {
        // name, bone, offset x y z, pitch, yaw, roll (degrees)
        strSkinMeshSocket socket;
        TakeWord(line, 0, socket.szName, sizeof socket.szName);
        if (!socket.szName[0]) return true;
        TakeWord(line, 1, socket.szBoneName, sizeof socket.szBoneName);
        TextRecord record(kContext, path.c_str(), number);
        socket.vOffset.x = record.Coordinate(GetWord(line, 2), "offset x");
        socket.vOffset.y = record.Coordinate(GetWord(line, 3), "offset y");
        socket.vOffset.z = record.Coordinate(GetWord(line, 4), "offset z");
        socket.fPitch = record.Real(GetWord(line, 5), -kDegreesReach, kDegreesReach, "pitch");
        socket.fYaw = record.Real(GetWord(line, 6), -kDegreesReach, kDegreesReach, "yaw");
        socket.fRoll = record.Real(GetWord(line, 7), -kDegreesReach, kDegreesReach, "roll");
        // A socket without a bone is allowed (it stays at the model's origin);
        // one on a bone the model does not have is a damaged line.
        if (socket.szBoneName[0] && !HasFrameNoCase(m_pFrameRoot, socket.szBoneName))
            record.Check().Fail((std::string("bone \"") + socket.szBoneName + "\"").c_str(), "is not a node of the model");
        if (record.Refused()) return true;
        AddSocket(&socket);
        return true;
    });
}

bool ESkinMeshBase::LoadPhysics() {
    const std::string path = ModelFile("physics.txt");
    return ForEachLine(path, [this, &path](const char* line, int number) {
        // node, hit-sphere flag, radius, zone
        char node[128];
        TakeWord(line, 0, node, sizeof node);
        if (!node[0]) return true;
        TextRecord record(kContext, path.c_str(), number);
        strNodePhysics physics;
        physics.bHitSphere = record.Int(GetWord(line, 1), INT_MIN, INT_MAX, "hit-sphere flag") != 0;
        physics.fRadius = record.NonNegative(GetWord(line, 2), plat::meaning::kLongest, "radius");
        TakeWord(line, 3, physics.szZone, sizeof physics.szZone);
        const ESkinMeshFrame* frame = FindFrame(node);
        if (!frame) record.Check().Fail((std::string("node \"") + node + "\"").c_str(), "is not a node of the model");
        if (record.Refused()) return true;
        if (frame->iFrameIdx >= MAX_NODE_PHYSICS) {
            Console.Print("ESkinMeshBase: MAX_NODE_PHYSICS exceeded!");
            return false;
        }
        m_tNodePhysics[frame->iFrameIdx] = physics;
        return true;
    });
}

strSkinMeshSocket* PushSocketCopy(strSkinMeshSocket*& head, const strSkinMeshSocket& source) {
    auto* socket = new strSkinMeshSocket(source);
    socket->pNext = head;
    head = socket;
    Debug.TrackAllocation("strSkinMeshSocket");
    return socket;
}

void RemoveSocketNamed(strSkinMeshSocket*& head, const char* name) {
    if (!name) return;
    for (strSkinMeshSocket** link = &head; *link; link = &(*link)->pNext) {
        if (CompareNoCase((*link)->szName, name) != 0) continue;
        strSkinMeshSocket* socket = *link;
        *link = socket->pNext;
        Debug.TrackRelease("strSkinMeshSocket");
        delete socket;
        return;
    }
}

strSkinMeshSocket* ESkinMeshBase::AddSocket(const strSkinMeshSocket* src) {
    if (!src) return nullptr;
    strSkinMeshSocket* socket = PushSocketCopy(m_pSockets, *src);
    socket->pNode = nullptr;
    return socket;
}

void ESkinMeshBase::RemoveSocket(const char* name) { RemoveSocketNamed(m_pSockets, name); }

void ESkinMeshBase::RemoveAllSockets() {
    while (m_pSockets) {
        strSkinMeshSocket* socket = m_pSockets;
        m_pSockets = socket->pNext;
        Debug.TrackRelease("strSkinMeshSocket");
        delete socket;
    }
}
