// Stand-in, doing the least: the engine object slot and its handle, with only the
// fields the static meshes and their sockets read and write. The engine object
// table replaces this file with the full slot record; the names below are the
// ones that record uses, so EMesh and EMeshSocketsMgr keep compiling against it.
#pragma once

#include "app/ERotation.h"
#include "platform/math/Math.h"

#include <cstdint>

// Object types.
enum : int32_t { OT_MESH = 0, OT_PROJECTOR = 1, OT_LIGHT = 2, OT_SPRITE = 5, OT_SKINMESH = 6 };

// Flag bits a mesh tests (first and second flag word).
inline constexpr uint32_t NOINTERSECT = 0x80;
inline constexpr uint32_t DISCARD_ALL_PHYSICS = 0x10000;

struct ObjectSlot {
    bool m_bUsed = false;
    int32_t m_nIndex = 0;
    char m_szName[64] = "";
    int32_t m_nType = OT_MESH;
    uint32_t m_nFlags = 13;
    uint32_t m_nFlags2 = 0;
    float m_fRange = 320.0f;               // a mesh writes its scaled bounding radius here
    float m_fActionAngles[3] = {0, 0, 0};  // the running action's three rotation angles, degrees
    Vec3 m_vPosition;
    ERotation m_Rotation;
    void* pObject = nullptr;               // the typed object: an EMesh for OT_MESH
};

using HOBJECT = ObjectSlot*;
