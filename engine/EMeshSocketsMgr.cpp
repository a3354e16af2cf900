// Mesh socket files and the socket queries.
#include "engine/EMeshSocketsMgr.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EMesh.h"
#include "platform/Files.h"

#include <cstdio>
#include <memory>

// Loads the socket files into a fixed table and answers queries by mesh name and socket name. Init
// must run before the queries: it fills m_Files through ReadFile, and only the first m_nFiles
// entries count. The queries check that the object is a mesh, then share Find, which gives a
// pointer straight into the table. That is why SetRagDollSocketVector changes what later queries
// return.
EMeshSocketsMgr MeshSocketsMgr;

namespace {
constexpr int kLineLength = 5000;
}

int EMeshSocketsMgr::Init() {
    NoteCall("EMeshSocketsMgr::Init");
    TraceTechs("MeshSocketsMgr.Init();");
    m_nFiles = 0;
    for (const plat::DirEntry& entry : plat::ScanFolder("scripts\\mesh_sockets\\*.*")) {
        if (entry.folder) continue;
        // Tested before the slot is used: with 200 files read, the next one prints the error and
        // ends the scan, and the 200 stay usable.
        if (m_nFiles >= MAX_FILES_WITH_SOCKETS) {
            Console.Print("ERROR in  MeshSocketsMgr.cpp: MAX_FILES_WITH_SOCKETS exceeded!");
            break;
        }
        SocketFile& file = m_Files[m_nFiles];
        // The slot may hold a file from an earlier Init or a failed read, and ReadFile appends at
        // file.count, so it has to start empty.
        file = SocketFile{};
        if (!ReadFile(entry.path.c_str(), file)) {
            char line[600];
            std::snprintf(line, sizeof line, "\nProblem with Mesh Socket file: %s", entry.path.c_str());
            Console.Print(line);
            // m_nFiles is not raised, so the next file takes the same slot.
            continue;
        }
        ++m_nFiles;
    }
    return m_nFiles;
}

// Lines are read while the file has fewer than 60 sockets; the 60th ends the
// reading with the limit's line, so nothing after it is read (a mesh_filename
// line there included).
bool EMeshSocketsMgr::ReadFile(const char* path, SocketFile& file) {
    FILE* f = plat::OpenFile(path, "rb");
    // Failing to open is the only failure; a file without a single socket still counts as read.
    if (!f) return false;
    auto buffer = std::make_unique<char[]>(kLineLength + 1);
    char* line = buffer.get();
    for (int number = 1; file.count < MAX_SOCKETS_IN_ONE_FILE && ReadTextLine(f, line, kLineLength); ++number) {
        const char* p = line;
        while (IsBlank(*p)) ++p;
        if (IsFirstWord(p, "mesh_filename")) {
            // A later mesh_filename line replaces an earlier one, and the name covers all sockets
            // of the file, also those listed above it.
            CopyText(file.meshName, sizeof file.meshName, GetWord(p, 1));
        } else if (IsFirstWord(p, "socket")) {
            // A socket whose offset is no number, or lies beyond the world, is
            // refused whole: it is not counted and its name finds nothing.
            TextRecord record("mesh sockets", path, number);
            // Word 1 is the name and words 2 to 4 the offset, as in "socket hand 1 2 3".
            const float x = record.Coordinate(GetWord(p, 2), "x");
            const float y = record.Coordinate(GetWord(p, 3), "y");
            const float z = record.Coordinate(GetWord(p, 4), "z");
            // Tested before file.count goes up, so a refused line leaves no gap in the array.
            if (record.Refused()) continue;
            Socket& s = file.sockets[file.count++];
            CopyText(s.name, sizeof s.name, GetWord(p, 1));
            s.vector = {x, y, z};
        }
    }
    if (file.count >= MAX_SOCKETS_IN_ONE_FILE) Console.Print("ERROR in  MeshSocketsMgr.cpp: MAX_SOCKETS_IN_ONE_FILE exceeded!");
    std::fclose(f);
    return true;
}

// Needs a mesh object and a non-null name, which the callers check. Several files may name the
// same mesh: they are searched in reading order and the first socket with the name wins, ignoring
// case.
EMeshSocketsMgr::Socket* EMeshSocketsMgr::Find(HOBJECT object, const char* name) {
    const EMesh* mesh = static_cast<const EMesh*>(object->pObject);
    for (int i = 0; i < m_nFiles; ++i) {
        SocketFile& file = m_Files[i];
        if (CompareNoCase(file.meshName, mesh->m_szName) != 0) continue;
        for (int k = 0; k < file.count; ++k)
            if (CompareNoCase(file.sockets[k].name, name) == 0) return &file.sockets[k];
    }
    return nullptr;
}

namespace {
// pObject is cast to EMesh on the strength of m_nType, so this test must come before Find.
bool IsMeshObject(HOBJECT object) { return object && object->pObject && object->m_nType == OT_MESH; }
} // namespace

bool EMeshSocketsMgr::GetSocketPosition(HOBJECT object, const char* name, Vec3* out) {
    if (!name || !out || !IsMeshObject(object)) return false;
    Socket* s = Find(object, name);
    if (!s) return false;
    Mat4 world;
    // The height and depth axes are swapped before the transform: a stored (1, 2, 3) goes through
    // the matrix as (1, 3, 2).
    static_cast<const EMesh*>(object->pObject)->GetWorldMatrix(world);
    *out = TransformCoord(Vec3{s->vector.x, s->vector.z, s->vector.y}, world);
    return true;
}

bool EMeshSocketsMgr::GetSocketVector(HOBJECT object, const char* name, Vec3* out) {
    if (!name || !out || !IsMeshObject(object)) return false;
    Socket* s = Find(object, name);
    if (!s) {
        // An empty name fails without a console line; in both cases out is left as it was.
        if (*name) {
            char line[600];
            std::snprintf(line, sizeof line, "ERROR in EMeshSocketsMgr::GetSocketVector(): socketu <%s> nie znalazlem!", name);
            Console.Print(line);
        }
        return false;
    }
    *out = s->vector;
    return true;
}

bool EMeshSocketsMgr::SetRagDollSocketVector(HOBJECT object, const char* name, const Vec3* vector) {
    if (!name || !vector || !IsMeshObject(object)) return false;
    Socket* s = Find(object, name);
    if (!s) {
        char line[600];
        std::snprintf(line, sizeof line, "ERROR in EMeshSocketsMgr::SetRagDollSocketVector(): socketu <%s> nie znalazlem!", name);
        Console.Print(line);
        return false;
    }
    // Expects the axis order of the file, since GetSocketPosition swaps the axes on reading. The
    // change lives in memory only, until Init reads the files again.
    s->vector = *vector;
    return true;
}
