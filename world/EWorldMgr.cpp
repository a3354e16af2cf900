// The world reader: the line loop with its state machine over (current object,
// block open), the object block lines, the word helpers, the bounded copy and
// the steps after the last line.
#include "world/EWorldMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "render/VisBlockers.h"
#include "world/BezierMgr.h"
#include "world/WorldInternal.h"

#include <cstring>

EWorldMgr WorldMgr;

namespace {

// The file-name part after the last backslash (or slash).
const char* LastComponent(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/') last = p + 1;
    return last;
}

}  // namespace

namespace worldload {

Keyword::Keyword(const char* line) {
    if (!line) return;
    while (*line == ' ') ++line;
    int n = 0;
    while (line[n] && line[n] != ' ') {
        if (n == EWorldMgr::kKeywordChars) {
            text[0] = 0;
            return;
        }
        text[n] = line[n];
        ++n;
    }
    text[n] = 0;
}

bool DataNameOK(const char* name) {
    std::string unused;
    return !name || !*name || plat::ResolveDataPath(name, unused);
}

}  // namespace worldload

void safe_string_copy(const char* fieldName, unsigned capacity, char* dest, const char* src) {
    if (!src) src = "";
    if (dest && std::strlen(src) < capacity) {
        std::memcpy(dest, src, std::strlen(src) + 1);
        return;
    }
    Console.Print("ERROR: safe_string_copy() Source String Too Long!");
    Console.Print(fieldName ? fieldName : "");
    WriteLog("ERROR: safe_string_copy() Source String Too Long!", "!error.txt");
    WriteLog(fieldName ? fieldName : "", "!error.txt");
    if (dest && capacity > 0) dest[0] = 0;
}

// --- word helpers ---

bool EWorldMgr::IsFirstWord(const char* line, const char* key) const {
    if (!line || !key) return false;
    while (*line == ' ') ++line;
    const char* end = line;
    while (*end && *end != ' ') ++end;
    return plat::EqualNoCaseAscii(std::string_view(line, size_t(end - line)), key);
}

char* EWorldMgr::RestAfterFirstWord(const char* line) {
    // The line may be longer than the buffer only when a caller passes its own
    // text: the copy is bounded, and a line is at most 3000 characters here.
    char copy[kWordBufferBytes];
    CopyText(copy, sizeof copy, line ? line : "");
    const char* p = copy;
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    CopyText(m_szWord, sizeof m_szWord, p);
    size_t n = std::strlen(m_szWord);
    while (n > 0 && m_szWord[n - 1] == ' ') m_szWord[--n] = 0;
    return m_szWord;
}

char* EWorldMgr::GetWord(const char* line, int n) {
    char copy[kWordBufferBytes];
    CopyText(copy, sizeof copy, line ? line : "");
    const char* p = copy;
    while (*p == ' ') ++p;
    for (int i = 0; i < n && *p; ++i) {
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    size_t len = 0;
    while (p[len] && p[len] != ' ') ++len;
    std::memcpy(m_szWord, p, len);
    m_szWord[len] = 0;
    return m_szWord;
}

// --- names ---

bool EWorldMgr::IsWorldFileName(const char* name) {
    if (!name || !plat::IsSafeDataName(name)) return false;
    const size_t n = std::strlen(name);
    if (n < 9 || n > 255) return false;   // "worlds\" and at least "x.w"
    char folder[8];
    std::memcpy(folder, name, 7);
    folder[7] = 0;
    if (!plat::EqualNoCaseAscii(folder, "worlds\\") && !plat::EqualNoCaseAscii(folder, "worlds/")) return false;
    if (!plat::EqualNoCaseAscii(name + n - 2, ".w")) return false;
    // No ".." anywhere, even one that would stay inside the tree.
    for (const char* p = name; *p; ++p) {
        const bool partStart = p == name || p[-1] == '\\' || p[-1] == '/';
        if (partStart && p[0] == '.' && p[1] == '.' && (p[2] == 0 || p[2] == '\\' || p[2] == '/')) return false;
    }
    return true;
}

std::string EWorldMgr::PathFileName(const char* worldPath) {
    std::string path = worldPath ? worldPath : "";
    const size_t leaf = size_t(LastComponent(path.c_str()) - path.c_str());
    const size_t dot = path.rfind('.');
    // A dot in a folder name is not the file's extension.
    if (dot == std::string::npos || dot < leaf) return path + ".bzr";
    return path.substr(0, dot + 1) + "bzr";
}

bool EWorldMgr::IsVisibilityBlockerName(const char* meshFile) {
    return meshFile && plat::EqualNoCaseAscii(LastComponent(meshFile), "visibility_blocker.x");
}

// --- loading ---

void EWorldMgr::AddErrorLine(const char* text) {
    if (m_nLoadErrors >= kMaxErrorLines) return;
    CopyText(m_LoadErrors[m_nLoadErrors], kErrorLineBytes, text);
    ++m_nLoadErrors;
}

bool EWorldMgr::ReadWorldLine(FILE* file, char* line, const char* path) {
    if (!ReadRawLine(file, line, kLineChars)) return false;
    size_t n = std::strlen(line);
    if (n == size_t(kLineChars)) {
        // The reader stopped at the limit: unless the line ends right here, its
        // rest is dropped whole rather than read as a line of its own.
        int c = std::getc(file);
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        if (c != '\n' && c != EOF) {
            while (c != '\n' && c != EOF) c = std::getc(file);
            Console.PrintConcat3("World file line longer than 3000 characters, the rest dropped: ", path, "");
        }
    }
    // A CR before the end of the file belongs to the line end.
    if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    for (char* p = line; *p; ++p)
        if (*p == '\t') *p = ' ';
    TextKeys.ExpandLabels(line, size_t(kLineChars) + 1);
    return true;
}

bool EWorldMgr::LoadWorld(const char* path) {
    NoteCall("EWorldMgr::LoadWorld");
    if (GameSettings.raporttechs) {
        TraceTechs("EWorldMgr::LoadWorld");
        TraceTechs(path);
    }
    m_bLoadError = false;
    m_nLoadErrors = 0;
    std::string resolved;
    if (!path || !*path || std::strlen(path) > 255 || !plat::ResolveDataPath(path, resolved)) {
        m_bLoadError = true;
        return false;
    }
    FILE* file = plat::OpenFile(resolved, "rb");
    if (!file) {
        m_bLoadError = true;
        return false;
    }

    m_bFogInGame = false;
    for (int i = 0; i < 3; ++i) m_fSkyLightAngles[i] = m_fLensFlareAngles[i] = 0;
    m_bSkyLightDirectionGiven = m_bLensFlareDirectionGiven = false;
    m_bSkyMeshGiven = false;

    LoadState st;
    char line[kLineChars + 1];
    for (int number = 1;; ++number) {
        line[0] = 0;
        if (!ReadWorldLine(file, line, path)) break;
        // A refused line names the file and this line.
        worldparams::SetLinePlace(path, number);
        HandleLine(line, st);
    }
    worldparams::SetLinePlace("", 0);
    std::fclose(file);
    FinishWorld(path);
    return true;
}

void EWorldMgr::HandleLine(const char* line, LoadState& st) {
    const worldload::Keyword keyword(line);
    const char* key = keyword.text;
    if (!*key) return;
    if (HandleBlockLine(key, line, st)) return;
    if (HandleWorldKey(key, line, st)) return;
    HandleCommonKey(key, line, st);
    if (st.open && st.current) HandleObjectKey(key, line, st);
}

bool EWorldMgr::HandleBlockLine(const char* key, const char* line, LoadState& st) {
    const bool mesh = plat::EqualNoCaseAscii(key, "mesh");
    const bool skin = plat::EqualNoCaseAscii(key, "skinmesh");
    const bool projector = plat::EqualNoCaseAscii(key, "projector");
    const bool light = plat::EqualNoCaseAscii(key, "light");
    if (!mesh && !skin && !projector && !light) return false;

    st.open = false;
    char file[kWordBufferBytes] = "";
    if (mesh || skin) {
        CopyText(file, sizeof file, GetWord(line, 1));
        // Too short to name a mesh: no object, and the previous one stays current.
        if (std::strlen(file) < 2) return true;
    }
    st.desc.Reset();
    HOBJECT h = nullptr;
    if (mesh || skin) {
        st.desc.type = mesh ? OT_MESH : OT_SKINMESH;
        safe_string_copy(mesh ? "mesh file name" : "skin mesh file name", sizeof st.desc.fileName, st.desc.fileName,
                         file);
        if (GameSettings.raporttechs) {
            TraceTechs(mesh ? "before AddObject mesh" : "before AddObject SkinMesh");
            TraceTechs(file);
        }
        // A name refused as too long, or leaving the data tree, creates nothing.
        if (st.desc.fileName[0] && worldload::DataNameOK(st.desc.fileName)) h = Engine.AddObject(&st.desc);
    } else {
        st.desc.type = projector ? OT_PROJECTOR : OT_LIGHT;
        TraceTechs(projector ? "before AddObject projector" : "before AddObject light");
        h = Engine.AddObject(&st.desc);
    }
    TraceTechs("after AddObject");

    st.current = h;
    if (h) {
        st.open = true;
        Engine.SetWorldObject(h, true);
        return true;
    }
    m_bLoadError = true;
    if (mesh || skin) {
        AddErrorLine(mesh ? "Mesh loading failed:" : "SkinMesh loading failed:");
        AddErrorLine(file);
    } else {
        AddErrorLine(projector ? "Projector failed!" : "Light failed!");
    }
    AddErrorLine("");
    return true;
}

void EWorldMgr::FinishWorld(const char* path) {
    // Visibility-blocker meshes become blockers and never stay in the world.
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || h->m_nType != OT_MESH || !h->pObject) continue;
        if (!IsVisibilityBlockerName(h->m_szFileName)) continue;
        if (!VisBlockers.AddBlocker(h)) Console.Print("visibility blocker FAILED...");
        Engine.DeleteObject(h);
    }
    // The paths are optional: a world without its path file has none.
    const std::string paths = PathFileName(path);
    BezierMgr.LoadNodes(paths.c_str());
    Engine.SetBezierWorldLoaded(true);
}

void EWorldMgr::Reset() { *this = EWorldMgr(); }
