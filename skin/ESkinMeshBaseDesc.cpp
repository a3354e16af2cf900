// The skinned model's descriptor files: the animation files and their
// descriptions, the sockets and the node hit spheres.
//
// The text files hold one record per line, tokens separated by blanks; a
// missing token reads as an empty text or 0. Beware when writing
// "animations_desc.txt": a line with only a name sets the speed to 0 and
// freezes the animation.
#include "skin/ESkinMeshBase.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kLineLength = 256;
constexpr std::string_view kDefaultSuffix = "_DEFAULT.bin";

// Degrees to radians as the angles of the descriptor files are turned.
float Radians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// Reads a descriptor file line by line; false when it cannot be opened. The
// reader returns false to stop early.
template <class Reader>
bool ForEachLine(const std::string& path, Reader&& reader) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    char line[kLineLength + 1];
    bool finished = true;
    while (ReadTextLine(f, line, kLineLength)) {
        if (!reader(static_cast<const char*>(line))) {
            finished = false;
            break;
        }
    }
    std::fclose(f);
    return finished;
}

// Word n of the line, cut to the field.
void TakeWord(const char* line, int n, char* field, size_t size) { CopyText(field, size, GetWord(line, n)); }
float RealWord(const char* line, int n) { return TextToReal(GetWord(line, n)); }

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
    return ForEachLine(ModelFile("animations\\animations_desc.txt"), [this](const char* line) {
        int index = FindAnimation(GetWord(line, 0));
        if (index < 0) return true;
        strSkinAnimation& animation = *m_Animations[size_t(index)];
        animation.fPitch = RealWord(line, 1);
        animation.fYaw = RealWord(line, 2);
        animation.fRoll = RealWord(line, 3);
        animation.dSpeed = RealWord(line, 4);
        animation.mOrientation = MatrixRotationYawPitchRoll(Radians(animation.fYaw), Radians(animation.fPitch),
                                                            Radians(animation.fRoll));
        return true;
    });
}

bool ESkinMeshBase::LoadSockets() {
    return ForEachLine(ModelFile("sockets.txt"), [this](const char* line) {
        strSkinMeshSocket socket;
        TakeWord(line, 0, socket.szName, sizeof socket.szName);
        if (!socket.szName[0]) return true;
        TakeWord(line, 1, socket.szBoneName, sizeof socket.szBoneName);
        socket.vOffset = {RealWord(line, 2), RealWord(line, 3), RealWord(line, 4)};
        socket.fPitch = RealWord(line, 5);
        socket.fYaw = RealWord(line, 6);
        socket.fRoll = RealWord(line, 7);
        AddSocket(&socket);
        return true;
    });
}

bool ESkinMeshBase::LoadPhysics() {
    return ForEachLine(ModelFile("physics.txt"), [this](const char* line) {
        char node[128];
        TakeWord(line, 0, node, sizeof node);
        if (!node[0]) return true;
        strNodePhysics physics;
        physics.bHitSphere = TextToInt(GetWord(line, 1)) != 0;
        physics.fRadius = RealWord(line, 2);
        TakeWord(line, 3, physics.szZone, sizeof physics.szZone);
        const ESkinMeshFrame* frame = FindFrame(node);
        if (!frame) return true;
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
