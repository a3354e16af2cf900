// EWorldMgr: the world file reader. A world ("worlds\*.w") is a text file of one
// keyword per line: object blocks (mesh, skinmesh, light, projector) create the
// world's objects through the engine, the lines behind a block set that object's
// attributes and parameter records, and world-wide lines set fog, ambient
// light, sky, lens flare and bloom. Bad input is reported and skipped; the rest
// of the world still loads.
#pragma once
#include "engine/ObjectSlot.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Copies src into dest when it fits (strlen(src) < capacity). A longer text is
// refused, never cut: "ERROR: safe_string_copy() Source String Too Long!" and the
// field name go to the console and to "!error.txt", and dest becomes empty.
void safe_string_copy(const char* fieldName, unsigned capacity, char* dest, const char* src);

class EWorldMgr {
public:
    static constexpr int kWordBufferBytes = 3101;
    static constexpr int kLineChars = 3000;        // longer lines lose their rest
    static constexpr int kMaxErrorLines = 36;
    static constexpr int kErrorLineBytes = 128;
    static constexpr int kKeywordChars = 127;      // longer keywords match no key

    virtual ~EWorldMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // Reads the world file (a data-tree name, at most 255 characters) and creates
    // its objects. False only when the file cannot be opened (or its name leaves
    // the data tree); the load-error flag is then set and nothing else changes.
    bool LoadWorld(const char* path);

    // The line's first word (after leading spaces) equals key, ASCII case ignored.
    bool IsFirstWord(const char* line, const char* key) const;
    // The line without leading and trailing spaces and without its first word and
    // the spaces behind it; word n of the line (0 = the keyword) or "". Both
    // return the shared word buffer, which the next call overwrites.
    char* RestAfterFirstWord(const char* line);
    char* GetWord(const char* line, int n);

    // The readers of the object parameter blocks: each acts on its own keys only,
    // and nothing happens for a null line or object.
    void ReadActionParams(const char* line, HOBJECT h);
    void ReadDeathParams(const char* line, HOBJECT h);
    void ReadLightControlParams(const char* line, HOBJECT h);
    void ReadBezierMoving(const char* line, HOBJECT h);
    void ReadObjectFX(const char* line, HOBJECT h);
    // Their writers append one line per key in table order to the text, each
    // ending in a line feed; nothing for a null object.
    void WriteActionParams(std::string& text, HOBJECT h);
    void WriteDeathParams(std::string& text, HOBJECT h);
    void WriteLightControlParams(std::string& text, HOBJECT h);
    void WriteBezierMoving(std::string& text, HOBJECT h);
    void WriteObjectFX(std::string& text, HOBJECT h);

    // Writes the engine's current world into the world file at path (a
    // data-tree name) and its Bezier paths beside it; the four values are the
    // ones the loader remembers (angles: x pitch, y rotation in degrees). The
    // result is that of writing the path file; 0 when the world file cannot be
    // created, and then nothing is left behind.
    int SaveWorld(const char* path, bool fogInGame, Vec3 skyLightAngles, Vec3 lensFlareAngles, bool writeSkyMesh);

    // A world name given by a peer or a saved game: a relative name under
    // "worlds\" ending in ".w", inside the data tree, with no ".." part.
    static bool IsWorldFileName(const char* name);
    // The world's Bezier path file: the text after the last "." of the file name
    // replaced by "bzr" ("worlds\test.w" -> "worlds\test.bzr"); a name without a
    // dot gets ".bzr" appended.
    static std::string PathFileName(const char* worldPath);
    // The last component of the mesh file name is "visibility_blocker.x".
    static bool IsVisibilityBlockerName(const char* meshFile);

    // --- kept from the last load ---
    bool m_bLoadError = false;
    int32_t m_nLoadErrors = 0;
    char m_LoadErrors[kMaxErrorLines][kErrorLineBytes] = {};

    // World-wide values remembered for the world writer, reset at every load.
    bool m_bFogInGame = false;
    float m_fSkyLightAngles[3] = {};     // pitch, rotation (degrees), 0
    float m_fLensFlareAngles[3] = {};
    // The world named the direction: a world without the line keeps the
    // environment's own direction, which the writer must not turn into 0 0.
    bool m_bSkyLightDirectionGiven = false;
    bool m_bLensFlareDirectionGiven = false;
    bool m_bSkyMeshGiven = false;

private:
    struct LoadState;

    void AddErrorLine(const char* text);
    bool ReadWorldLine(FILE* file, char* line, const char* path);
    void HandleLine(const char* line, LoadState& st);
    bool HandleBlockLine(const char* key, const char* line, LoadState& st);
    bool HandleWorldKey(const char* key, const char* line, LoadState& st);
    bool HandleCommonKey(const char* key, const char* line, LoadState& st);
    void HandleObjectKey(const char* key, const char* line, LoadState& st);
    bool HandleLegacyKey(const char* key, const char* line, LoadState& st);
    void SetDirection(const char* line, bool sky);
    void FinishWorld(const char* path);

    char m_szWord[kWordBufferBytes] = "";
};

extern EWorldMgr WorldMgr;
