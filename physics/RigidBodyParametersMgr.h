// RigidBodyParametersMgr: the inertia tensor and vertex weld of every mesh used
// as a construction prefab, kept as one text file per mesh in the cache folder
// "!opt\rigid_body_physics_parameters" and computed the first time a mesh is
// asked for. The files are ours: deleting them only costs the computation.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One construction mesh: its tensor for a total mass of 1 about the model
// origin, and the maps between the mesh's vertices and its distinct (welded)
// vertices. A map is empty until its count line is read.
struct InertiaParameters {
    char m_szMeshFileName[256] = {};
    double m_Ibody[9] = {};      // row-major
    double m_Ibodyinv[9] = {};
    // One entry per mesh vertex: the distinct vertex it belongs to.
    std::vector<uint32_t> m_MapOldVerticesToNew;
    // One entry per distinct vertex: the first mesh vertex at its place.
    std::vector<uint32_t> m_MapNewVerticesToOld;

    // True when the maps weld a mesh of this many vertices: one entry per
    // vertex, and every index of either map inside the other. A prefab edited
    // since its file was written fails this and must not be welded through it.
    bool MapsFit(uint32_t numMeshVertices) const;
};

class RigidBodyParametersMgr {
public:
    static constexpr int MAX_FILES_WITH_PARAMETERS = 200;
    // Meshes index their vertices with 16 bits: a count beyond that is damage.
    static constexpr uint32_t kMaxVertices = 65536;
    static constexpr const char* kFolder = "!opt\\rigid_body_physics_parameters";

    // Loads the cache folder (making it when missing); the number of files loaded.
    int Init();
    // Reads one file into the next free entry. A damaged file (see
    // ReadParameters) is refused with a console line, so that its mesh is
    // computed again.
    bool LoadFile(const char* path);
    // The entry of a mesh (letter case aside), computed and written first when
    // missing; false with a null entry when the mesh cannot be loaded. A mesh
    // computed while the table is full or the folder cannot be written keeps
    // its entry in memory for the rest of the run.
    bool GetParameters(const char* meshFileName, InertiaParameters** out);
    // Copies the mesh's two tensors (either output may be null); false with the
    // outputs untouched when the mesh has no entry.
    bool GetInertiaTensor(const char* meshFileName, double ibody[9], double ibodyinv[9]);
    // Computes the mesh's entry from the mesh as it loads now and writes its
    // file; false when the mesh cannot be loaded or the file not written.
    bool ComputeAndSaveInertiaTensor(const char* meshFileName);
    // Computes the mesh's entry afresh and rewrites its file, replacing the
    // entry in place (a cached weld that no longer fits the prefab); false,
    // with the old entry kept, when the mesh cannot be loaded.
    bool RefreshParameters(const char* meshFileName, InertiaParameters** out);

    // No entries at all, as before Init.
    void Reset();
    int GetNumFiles() const { return m_iNumFiles; }

    // The cache file of a mesh: backslashes made underscores, cut before the
    // first full stop, ".txt" appended, in kFolder.
    static std::string FileName(const char* meshFileName);
    // The file's lines read into a fresh entry; false with the reason (and the
    // line it was found on, 0 for the file as a whole) when the file is
    // damaged: any line the writer would not have written, a number that is
    // not finite or not within its range, a row or a map entry missing.
    static bool ReadParameters(FILE* stream, InertiaParameters& entry, std::string& reason, int* badLine = nullptr);
    // The file's text for an entry, numbers in the C locale.
    static std::string FormatParameters(const InertiaParameters& entry);

private:
    InertiaParameters* Find(const char* meshFileName);
    // The entry of a mesh computed through a temporary hidden object of it.
    bool ComputeParameters(const char* meshFileName, InertiaParameters& entry);
    // Computes the entry and writes its file; false only when the mesh
    // cannot be loaded.
    bool ComputeAndWrite(const char* meshFileName, InertiaParameters& entry);
    // Writes the entry's file, making its folders; false when it cannot be.
    bool WriteFile(const char* meshFileName, const InertiaParameters& entry);
    // Takes the entry into the table, or when that is full, into the entries
    // kept for this run only.
    InertiaParameters* Keep(InertiaParameters&& entry);

    int m_iNumFiles = 0;
    InertiaParameters m_Params[MAX_FILES_WITH_PARAMETERS];
    // Entries computed while the table was full, kept for this run only.
    std::vector<std::unique_ptr<InertiaParameters>> m_Overflow;
    // Init stopped at a full table: files it did not load may still be read.
    bool m_bFolderNotAllLoaded = false;
};

extern class RigidBodyParametersMgr RigidBodyParametersMgr;
