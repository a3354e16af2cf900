// The engine's calls into the components built alongside it: the mesh payload of
// mesh objects and the mesh manager, the sound manager, the key bindings with the
// keyboard and mouse, and the loading screen. Each call goes through this one
// table, so a test can put its own entries in; the program's table calls the
// real components, and a stand-in table does the least for each.
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/Window.h"
#include "platform/math/Math.h"

class EMesh;

struct EngineLinks {
    // The static-mesh payload (`EMesh`) of an OT_MESH object. create returns null
    // when the mesh could not be made, else the payload and its bounding radius.
    void* (*meshCreate)(HOBJECT owner, const char* file, float* radius);
    void (*meshDestroy)(void* mesh);   // destroys and frees
    void (*meshSetPosition)(void* mesh, const Vec3& position);
    void (*meshSetRotation)(void* mesh, const ERotation& rotation);
    void (*meshSetScale)(void* mesh, const Vec3& scale);
    Vec3 (*meshGetScale)(const void* mesh);
    void (*meshUpdateTransform)(void* mesh);
    // The payload as a static mesh, for the records a mesh keeps (rigid-body
    // and path-generation parameters, bush sound); null when it is none.
    EMesh* (*meshPayload)(void* mesh);

    // The mesh manager (`EMeshMgr`).
    void (*meshMgrInit)();
    void (*meshMgrShutdown)();
    void (*meshMgrDeleteAll)();
    void (*meshMgrAfterLoadWorld)();
    void (*meshMgrOnLostDevice)();
    void (*meshMgrOnResetDevice)();

    // The sound manager (`CSoundMgr`).
    void (*soundInit)(plat::WindowHandle window);
    void (*soundDestroy)();
    void (*soundStop)(strSound* sound);
    void (*soundRelease)(strSound* sound);   // stops and frees
    void (*soundClearCache)();
    void (*soundReleaseAll)();
    void (*soundStopNonLooping)();
    void (*soundPreload)(const char* file);
    // Listener position, orientation (front, top), then the deferred commit.
    void (*soundSetListener)(const Vec3& position, const Vec3& front, const Vec3& top);

    // Key bindings (`CmdMgr`) and the mouse.
    bool (*keyboardCreate)(plat::WindowHandle window);
    void (*keyboardRelease)();
    bool (*keyboardAcquired)();
    bool (*actionDown)(int action);   // the bound keys of a key-binding action are down
    void (*saveKeyConfig)();          // key bindings and options to "save\keys.cfg"
    void (*mouseInit)(plat::WindowHandle window);
    void (*mouseRelease)();

    // The loading screen, shown from the world switch until the game ends it.
    void (*beginLoadingBlock)(const char* world);
};

// The table in use; back to the program's table (the real components); the
// stand-in entries only (tests that run the engine without its components).
EngineLinks& Links();
void ResetLinks();
void UseStandInLinks();
// Plugs the static meshes in: a mesh object's payload becomes an EMesh loaded
// through the mesh manager (engine/EMeshLinks.cpp).
void LinkStaticMeshes();
void LinkStaticMeshes(EngineLinks& table);
