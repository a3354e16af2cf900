// The skinned mesh's block of a saved game: its layers, aim and dead-body
// values, transform, bounds and every node's poses and matrices, then the word
// that says whether the particle rag doll's block follows.
#include "skin/ESkinMesh.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/SavedBlock.h"
#include "skin/ECharacterRagDoll.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kFixedBytes = 652;
constexpr size_t kNodeBytes = 301;

// The block's fields in stored order, the fixed part and then each node's:
// one list walked by the writer, the checker and the reader alike, so they
// cannot drift apart.
template <class Mesh, class Visitor>
void VisitFixedPart(Mesh& m, Visitor& v) {
    v.F32(m.m_fLastFrameTime);
    // Aim, recoil and the dead body's touches.
    v.F64(m.m_dAimX);
    v.F64(m.m_dAimXCur);
    v.F64(m.m_dAimXSpeed);
    v.F64(m.m_dAimY);
    v.F64(m.m_dAimYCur);
    v.F64(m.m_dAimYSpeed);
    v.F64(m.m_dRecoilX);
    v.F64(m.m_dRecoilY);
    v.F64(m.m_dDeathTime);
    v.F64(m.m_dArmSwingL);
    v.F64(m.m_dArmSwingR);
    v.F64(m.m_dSpare1);
    v.F64(m.m_dSpare2);
    v.F64(m.m_dArmSwingAmpL);
    v.F64(m.m_dArmSwingAmpR);
    v.F64(m.m_dSpareAmp1);
    v.F64(m.m_dSpareAmp2);
    v.F64(m.m_dHeadTilt);
    v.F64(m.m_dHandTurnL);
    v.F64(m.m_dHandTurnR);
    v.F64(m.m_dFootTurnL);
    v.F64(m.m_dFootTurnR);
    // The layers, each as the 48-byte record the format has always had,
    // its padding written as zeros.
    for (auto& layer : m.m_Layers) {
        v.U32(layer.iAnimation);
        v.U8(layer.bLoop);
        v.Zeros(3);
        v.F64(layer.dStep);
        v.F64(layer.dTime);
        v.U8(layer.bFinished);
        v.Zeros(7);
        v.F64(layer.dBlendDuration);
        v.F64(layer.dBlendRemaining);
    }
    // Transform and bounds.
    v.Vector(m.m_vPosition);
    v.Rotation(m.m_Rotation);
    v.Vector(m.m_vScale);
    v.Created(m.m_bCreated);
    v.Size(m.m_fRadius);
    v.F32(m.m_fCameraDistance);
    v.F32(m.m_fReserved);
    v.Vector(m.m_vReserved);
    v.Vector(m.m_vMin);
    v.Vector(m.m_vMax);
    v.U8(m.m_bReserved);
    v.U32(m.m_iObjectFlags);
    v.U32(m.m_iObjectFlags2);
    v.Matrix(m.m_mWorld);
    for (auto& mode : m.m_iLayerMode) v.Mode(mode);
    v.U8(m.m_bDrawInEditor);
    v.U8(m.m_bShowSpheres);
}

template <class Node, class Visitor>
void VisitNode(Node& node, Visitor& v) {
    v.Vector(node.vRagDollTarget);
    v.Vector(node.vIKTarget);
    v.Vector(node.vRagDollTwist);
    v.Vector(node.vBindPole);
    v.I32(node.iRagDollAxis);
    v.U8(node.bKeepBindPose);
    v.Vector(node.vBlendFromT);
    v.Quaternion(node.qBlendFromR);
    v.Vector(node.vBlendFromS);
    v.Vector(node.vBlendToT);
    v.Quaternion(node.qBlendToR);
    v.Vector(node.vBlendToS);
    v.Matrix(node.mLocal);
    v.Matrix(node.mCombined);
    v.Vector(node.vCurT);
    v.Quaternion(node.qCurR);
    v.Vector(node.vCurS);
}

template <class Mesh, class Visitor>
void VisitBlock(Mesh& m, Visitor& v) {
    VisitFixedPart(m, v);
    // Every node in table order; the model gives their count.
    for (uint32_t i = 0; m.m_pNodes && i < m.m_iNumNodes; ++i) VisitNode(m.m_pNodes[i], v);
}

struct BlockWriter : SavedBlockWriter {
    void Created(bool created) { out.WriteBool(created); }
    void Mode(int32_t mode) { out.WriteI32(mode); }
    void Quaternion(const Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Matrix(const Mat4& m) {
        for (const auto& row : m.m)
            for (float x : row) F32(x);
    }
    void Rotation(const ERotation& r) {
        uint8_t bytes[ERotation::kBytes];
        r.ToBytes(bytes);
        out.WriteBytes(bytes, sizeof bytes);
    }
};

// Reads the block's bytes field by field (see base/SavedBlock.h).
struct BlockReader : SavedBlockReader {
    bool modesKnown = true;    // every layer mode is one the layers know
    bool created = false;      // the created flag of the instance the block is for
    bool createdMatches = true;

    // The flag says whether the instance holds its model, which a saved block
    // cannot give it: the block must come from an instance in the same state.
    void Created(bool&) {
        const bool read = in.ReadBool() == created;
        if (!read) check.Fail("the created flag", "does not match the mesh");
        createdMatches = createdMatches && read;
    }
    void Mode(int32_t& mode) {
        const int32_t value = in.ReadI32();
        const bool known = value >= LAYER_OFF && value <= LAYER_PARTICLE_RAGDOLL;
        if (!known) check.Whole(value, LAYER_OFF, LAYER_PARTICLE_RAGDOLL, "a layer mode");
        modesKnown = modesKnown && known;
        Put(mode, value);
    }
    void Quaternion(Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Matrix(Mat4& m) {
        for (auto& row : m.m)
            for (float& x : row) F32(x);
    }
    void Rotation(ERotation& r) {
        uint8_t bytes[ERotation::kBytes];
        ERotation value;
        const bool read = in.ReadBytes(bytes, sizeof bytes);
        const bool good = read && value.FromBytes(bytes);
        if (read && !good) check.Fail("the rotation", "is not finite");
        finite = finite && good;
        Put(r, value);
    }
};

void Refuse(const char* why) {
    char line[256];
    std::snprintf(line, sizeof line, "ESkinMesh::LoadGame: %s", why);
    Console.Print(line);
}

// Every float of the block: positions, matrices, angles and times alike lie
// within the world's reach, which also holds a day of seconds.
constexpr double kBlockReach = plat::meaning::kWorldReach;

} // namespace

bool ESkinMesh::SaveGame(plat::ByteWriter& out) const {
    BlockWriter writer{{out}};
    VisitBlock(*this, writer);
    // The particle rag doll's own block follows the word 1.
    const bool withRagDoll = m_pRagDoll != nullptr;
    out.WriteI32(withRagDoll ? 1 : 0);
    if (!out.Ok()) return false;
    return !withRagDoll || m_pRagDoll->Save(out);
}

bool ESkinMesh::CheckSavedBlock(const uint8_t* bytes, size_t size, uint32_t nodes, bool created) {
    const size_t meshBytes = kFixedBytes + kNodeBytes * size_t(nodes);
    if (!bytes || size < meshBytes + 4) {
        Refuse("the saved game ends inside a skinned mesh's block");
        return false;
    }
    // Nothing is stored while checking: the walk needs an instance and a node
    // only for the places their fields would go.
    auto scratchMesh = std::make_unique<ESkinMesh>();
    strSkinMeshNode scratchNode;
    BlockReader check{{plat::ByteReader(bytes, meshBytes)}};
    check.reach = kBlockReach;
    check.created = created;
    VisitFixedPart(*scratchMesh, check);
    for (uint32_t i = 0; i < nodes; ++i) VisitNode(scratchNode, check);
    const uint32_t ragDollWord = plat::LoadU32(bytes + meshBytes);
    if (!check.Ok() || !check.modesKnown || !check.createdMatches || ragDollWord > 1) {
        const std::string fault = !check.Ok() ? check.Fault() : "the rag doll word " + std::to_string(ragDollWord) + " is neither 0 nor 1";
        RefuseRecord("ESkinMesh::LoadGame", "the saved game", "a skinned mesh's block", fault, "block");
        return false;
    }
    // The rag doll's block is checked whether or not the instance has a rag
    // doll to take it: whoever reads the block first cannot always know.
    const uint8_t* ragDoll = bytes + meshBytes + 4;
    const size_t ragDollBytes = size - meshBytes - 4;
    if (ragDollWord == 0 && ragDollBytes != 0) {
        Refuse("a skinned mesh's block of the saved game runs on past its end");
        return false;
    }
    if (ragDollWord == 1 && !ECharacterRagDoll::CheckBlock(ragDoll, ragDollBytes)) {
        Refuse("the rag doll's block of a skinned mesh could not be read");
        return false;
    }
    return true;
}

bool ESkinMesh::LoadGame(plat::ByteReader& stream) {
    // The whole block first: nothing of it is taken unless all of it is there
    // and passes the checks.
    const uint32_t nodes = m_pNodes ? m_iNumNodes : 0;
    const size_t meshBytes = kFixedBytes + kNodeBytes * size_t(nodes);
    std::vector<uint8_t> bytes(meshBytes + 4);
    if (!ReadBytes(stream, bytes.data(), int(bytes.size()))) {
        Refuse("the saved game ends inside a skinned mesh's block");
        return false;
    }
    if (plat::LoadU32(bytes.data() + meshBytes) == 1) {
        std::vector<uint8_t> ragDoll;
        if (!ECharacterRagDoll::ReadBlock(stream, ragDoll)) {
            Refuse("the rag doll's block of a skinned mesh could not be read");
            return false;
        }
        bytes.insert(bytes.end(), ragDoll.begin(), ragDoll.end());
    }
    if (!CheckSavedBlock(bytes.data(), bytes.size(), nodes, m_bCreated)) return false;

    // A rag doll's block this mesh has no rag doll for was read all the same,
    // so the blocks after it stay in place.
    if (m_pRagDoll && bytes.size() > meshBytes + 4 &&
        !m_pRagDoll->LoadBlock(bytes.data() + meshBytes + 4, bytes.size() - meshBytes - 4))
        return false;
    BlockReader store{{plat::ByteReader(bytes.data(), meshBytes), true}};
    VisitBlock(*this, store);
    return true;
}
