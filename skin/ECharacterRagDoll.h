// ECharacterRagDoll: the particle rag doll of a dead character, read from the
// model's "death" folder. Until the rag doll itself is built, Init finds no
// usable folder, so no instance has one and a dead body keeps its layers.
#pragma once
#include <cstdio>

class ESkinMesh;

class ECharacterRagDoll {
public:
    // Builds the rag doll of the instance from the folder's files; false when
    // there is none to build.
    bool Init(const char* folder, ESkinMesh* instance);
    // One step of the simulation, writing the bones' rag-doll targets.
    void Update();
    // A dead body touched by a struck rigid body moves again.
    void Wake();
    void Shutdown();
    // The rag doll's block of a saved game; false when the stream failed.
    bool SaveGame(FILE* stream) const;
    bool LoadGame(FILE* stream);

    // The body lies twisted: the dead-body touches are left out.
    bool m_bTwisted = false;
};
