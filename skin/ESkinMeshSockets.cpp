// The instance's sockets and the socket query, the choice of its textures
// (random substitutes balanced over every instance of the run), and the
// writers that turn an instance back into its model's descriptor files.
#include "skin/ESkinMesh.h"

#include "base/TextUtils.h"
#include "platform/Files.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------
// Sockets

void ESkinMesh::CopySocketsFromBase() {
    DeleteAllSockets();
    if (!m_pBase) return;
    // Each copy goes to the head, so the instance holds the model's sockets in
    // reverse: of two sockets of one name the model's later one is found first.
    for (const strSkinMeshSocket* s = m_pBase->m_pSockets; s; s = s->pNext) AddSocket(s);
}

strSkinMeshSocket* ESkinMesh::AddSocket(const strSkinMeshSocket* src) {
    if (!src) return nullptr;
    strSkinMeshSocket* socket = PushSocketCopy(m_pSockets, *src);
    FindNode(socket->szBoneName, &socket->pNode);
    return socket;
}

void ESkinMesh::RemoveSocket(const char* name) { RemoveSocketNamed(m_pSockets, name); }

void ESkinMesh::DeleteAllSockets() {
    // The head's own name always finds the head; the name is copied first
    // because the removal frees the record it lives in.
    while (m_pSockets) {
        char name[sizeof m_pSockets->szName];
        CopyText(name, sizeof name, m_pSockets->szName);
        RemoveSocket(name);
    }
    m_pSockets = nullptr;
}

bool ESkinMesh::GetSocketPositionAndRotation(const char* name, Vec3* position, ERotation* rotation) {
    if (!name) return false;
    strSkinMeshSocket* socket = m_pSockets;
    while (socket && CompareNoCase(socket->szName, name) != 0) socket = socket->pNext;
    if (!socket) return false;
    // A bone the model lacked may have a node by now: look again every time.
    if (!socket->pNode) FindNode(socket->szBoneName, &socket->pNode);
    if (!socket->pNode) return false;

    const Mat4& bone = socket->pNode->mCombined;
    if (position) {
        const Vec3& o = socket->vOffset;
        *position = bone.Row3(0) * o.x + bone.Row3(1) * o.y + bone.Row3(2) * o.z + bone.Row3(3);
    }
    if (rotation) {
        // The bone looks along its Z row with its Y row up; the socket's own
        // turn comes first, then the bone's.
        const Vec3 direction = bone.Row3(2), up = bone.Row3(1);
        ERotation boneTurn;
        boneTurn.SetDirectionAndUp(&direction, &up);
        constexpr float kRadiansPerDegree = 3.1415927f / 180.0f;
        const Quat socketTurn = QuaternionRotationYawPitchRoll(
            socket->fYaw * kRadiansPerDegree, socket->fPitch * kRadiansPerDegree, socket->fRoll * kRadiansPerDegree);
        const Quat turn = QuaternionMultiply(socketTurn, boneTurn.quaternion);
        ERotation result;
        result.SetQuaternion(&turn);
        *rotation = result;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Textures

void ESkinMesh::CreateTextures() {
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        ESkinMeshContainer* part = node.pContainer;
        if (!part) continue;
        delete[] node.pTextureIds;
        const uint32_t count = std::min<uint32_t>(part->NumTextureNames, uint32_t(part->TextureNames.size()));
        node.pTextureIds = new int[count]();
        const bool rigid = !part->pSkinInfo;
        for (uint32_t t = 0; t < count; ++t) {
            const char* name = part->TextureNames[t].data();
            if (const strtexturesubstitutes* subs = Renderer.FindTextureSubstitutes(name);
                subs && subs->m_nSubstitutes > 0) {
                const int substitutes = int(subs->m_nSubstitutes);
                const int pick = std::clamp(PickBalancedVariant(substitutes), 0, substitutes - 1);
                name = subs->m_szSubstitutes[pick];
            }
            node.pTextureIds[t] = Renderer.CreateTextureForSkinMesh(name, this, t, rigid);
        }
    }
}

namespace {

// Row m (2 to 12) of the table holds the indices 0 to m - 1, least used
// first; the first call of the run fills it.
constexpr int kVariantRows = 13;
constexpr int kMaxBalancedVariants = 12;
constexpr int kMaxDraws = 12;

struct Variant {
    int32_t value = 0;
    int32_t uses = 0;
};

Variant g_Variants[kVariantRows][kVariantRows];
bool g_bVariantsFresh = true;

// A selection sort by use count that keeps the earlier of two equal entries
// in front, so the order of equally used indices only changes by the swaps.
void SortRow(Variant* row, int length) {
    for (int i = 0; i < length; ++i) {
        int least = i;
        for (int j = i + 1; j < length; ++j)
            if (row[j].uses < row[least].uses) least = j;
        std::swap(row[i], row[least]);
    }
}

} // namespace

void ResetBalancedVariants() { g_bVariantsFresh = true; }

int PickBalancedVariant(int count) {
    if (g_bVariantsFresh) {
        for (int r = 0; r < kVariantRows; ++r)
            for (int j = 0; j < kVariantRows; ++j) g_Variants[r][j] = {j, 0};
        g_bVariantsFresh = false;
    }
    if (count <= 1) return 0;
    const int m = std::min(count, kMaxBalancedVariants);
    Variant* row = g_Variants[m];

    // A draw is taken at once when it falls in the less used half of the row
    // or on an index never drawn; otherwise drawn again, and the last draw
    // stands whatever it fell on.
    int x = 0;
    Variant* drawn = nullptr;
    for (int attempt = 0; attempt < kMaxDraws; ++attempt) {
        x = RandomInt() % 32767;
        int p = 0;
        while (p < m && row[p].value != x % m) ++p;
        drawn = &row[p];
        if (p < m / 2 || drawn->uses == 0) break;
    }
    ++drawn->uses;
    for (int r = 0; r < kVariantRows; ++r) SortRow(g_Variants[r], r);
    return x % count;
}

// ---------------------------------------------------------------------------
// Descriptor writers: files the model's loader reads back, in its own formats.

namespace {

// Appends one printf-formatted line to the text.
template <class... Args>
void AppendLine(std::string& text, const char* format, Args... args) {
    char line[512];
    const int length = std::snprintf(line, sizeof line, format, args...);
    if (length > 0) text.append(line, std::min(size_t(length), sizeof line - 1));
}

} // namespace

void ESkinMesh::WriteDescriptorFiles() {
    WriteAnimationsDesc();
    WriteSockets();
    WritePhysics();
}

void ESkinMesh::WriteAnimationsDesc() {
    if (!m_pBase) return;
    std::string text;
    for (uint32_t i = 0; i < m_iNumAnimations; ++i) {
        const strSkinAnimation* a = m_ppAnimations ? m_ppAnimations[i] : nullptr;
        if (!a) continue;
        AppendLine(text, "%s       %f     %f     %f     %lf\n", a->szName, double(a->fPitch), double(a->fYaw),
                   double(a->fRoll), a->dSpeed);
    }
    plat::WriteWholeFile(m_pBase->ModelFile("animations\\animations_desc.txt"), text.data(), text.size());
}

void ESkinMesh::WriteSockets() {
    if (!m_pBase) return;
    std::string text;
    for (const strSkinMeshSocket* s = m_pSockets; s; s = s->pNext)
        AppendLine(text, "%s %s        %f %f %f      %f %f %f\n", s->szName, s->szBoneName, double(s->vOffset.x),
                   double(s->vOffset.y), double(s->vOffset.z), double(s->fPitch), double(s->fYaw), double(s->fRoll));
    plat::WriteWholeFile(m_pBase->ModelFile("sockets.txt"), text.data(), text.size());
}

void ESkinMesh::WritePhysics() {
    if (!m_pBase) return;
    std::string text;
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        const strSkinMeshNode& node = m_pNodes[i];
        if (!node.szName[0]) continue;
        AppendLine(text, "%s   %d %f %s\n", node.szName, int(node.Physics.bHitSphere), double(node.Physics.fRadius),
                   node.Physics.szZone);
    }
    plat::WriteWholeFile(m_pBase->ModelFile("physics.txt"), text.data(), text.size());
}
