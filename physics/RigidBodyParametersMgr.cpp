// The inertia-tensor cache of construction prefabs: reading and writing its
// files, and computing a missing entry from a temporary object of the mesh.
#include "physics/RigidBodyParametersMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "physics/RigidBodyInertia.h"
#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

class RigidBodyParametersMgr RigidBodyParametersMgr;

namespace {

constexpr int kMaxLine = 5000;
// Hidden, colliding, with its triangles: the object exists only for its
// collision record.
constexpr uint32_t kTemporaryObjectFlags = OF_COLLIDE | OF_PLAYER_TRIANGLES;

// Twelve decimals, as "%0.12lf" writes them in the C locale whatever the
// user's locale is.
std::string FormatDecimal(double value) {
    char digits[400];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 12);
    return ec == std::errc() ? std::string(digits, end) : std::string("0.000000000000");
}

// The value exactly as a reader of its file gets it back.
double ThroughText(double value) { return TextToDouble(FormatDecimal(value).c_str()); }

// The magnitudes an entry's numbers can have: the inertia of a unit mass
// spread within the world's reach, and its inverse for the smallest meshes.
constexpr double kMostInertia = plat::meaning::kLongest * plat::meaning::kLongest;
constexpr double kMostInverseInertia = 1.0e30;

// What a reading has seen of the lines an entry needs.
struct Seen {
    bool rows[2][3] = {};
    std::vector<bool> oldMapped, newMapped;   // the map lines given
};

// A count line: the map it announces, n entries numbered 0 .. n-1. A repeated
// line replaces the map.
void ReadCount(const char* line, TextRecord& record, std::vector<uint32_t>& map, std::vector<bool>& mapped) {
    const int n = record.Int(GetWord(line, 1), 0, int(RigidBodyParametersMgr::kMaxVertices), "the vertex count");
    if (!record.Ok()) return;
    map.resize(size_t(n));
    for (uint32_t i = 0; i < map.size(); ++i) map[i] = i;
    mapped.assign(size_t(n), false);
}

// A map line: both indices within the counts read before it.
void ReadMapLine(const char* line, TextRecord& record, std::vector<uint32_t>& map, std::vector<bool>& mapped,
                 size_t otherCount) {
    if (map.empty()) {
        record.Check().Fail("the map line", "comes before its vertex count");
        return;
    }
    const int from = record.Int(GetWord(line, 1), 0, int(map.size()) - 1, "the vertex");
    const int to = record.Int(GetWord(line, 2), 0, int(otherCount) - 1, "the vertex it maps to");
    if (otherCount == 0) record.Check().Fail("the map line", "comes before the other vertex count");
    if (!record.Ok()) return;
    map[size_t(from)] = uint32_t(to);
    mapped[size_t(from)] = true;
}

void ReadRow(const char* line, TextRecord& record, double matrix[9], bool rows[3], double most) {
    const int row = record.Int(GetWord(line, 1), 0, 2, "the row");
    double values[3];
    for (int c = 0; c < 3; ++c) {
        const char* word = GetWord(line, 2 + c);
        if (!word[0]) record.Check().Fail("the row", "has fewer than three values");
        if (record.Ok() && !BeginsWithNumber(word)) record.Check().Fail("a value of the row", "is not a number");
        values[c] = record.Ok() ? TextToDouble(word) : 0.0;
        record.Check().Real(values[c], -most, most, "a value of the row");
    }
    if (!record.Ok()) return;
    for (int c = 0; c < 3; ++c) matrix[row * 3 + c] = values[c];
    rows[row] = true;
}

bool MapPointsInside(const std::vector<uint32_t>& map, size_t otherCount) {
    return std::all_of(map.begin(), map.end(), [&](uint32_t i) { return i < otherCount; });
}

// Makes the folders of a file's name, one level at a time.
void MakeFoldersOf(const std::string& fileName) {
    for (size_t cut = fileName.find_first_of("\\/"); cut != std::string::npos;
         cut = fileName.find_first_of("\\/", cut + 1))
        plat::MakeFolder(fileName.substr(0, cut));
}

}   // namespace

bool InertiaParameters::MapsFit(uint32_t numMeshVertices) const {
    return m_MapOldVerticesToNew.size() == numMeshVertices && !m_MapNewVerticesToOld.empty() &&
           MapPointsInside(m_MapOldVerticesToNew, m_MapNewVerticesToOld.size()) &&
           MapPointsInside(m_MapNewVerticesToOld, m_MapOldVerticesToNew.size());
}

// ---- files ---------------------------------------------------------------------

std::string RigidBodyParametersMgr::FileName(const char* meshFileName) {
    std::string name;
    for (const char* p = meshFileName ? meshFileName : ""; *p && *p != '.'; ++p) name += *p == '\\' ? '_' : *p;
    return std::string(kFolder) + "\\" + name + ".txt";
}

bool RigidBodyParametersMgr::ReadParameters(FILE* stream, InertiaParameters& entry, std::string& reason, int* badLine) {
    entry = InertiaParameters{};
    if (badLine) *badLine = 0;
    char buffer[kMaxLine + 1];
    Seen seen;
    int number = 0;
    // The file is a cache that only the program writes: any line it would not
    // have written refuses the whole file, which is then computed again.
    auto fail = [&](const std::string& fault, int at) {
        reason = fault;
        if (badLine) *badLine = at;
        entry = InertiaParameters{};
        return false;
    };
    while (ReadTextLine(stream, buffer, kMaxLine)) {
        ++number;
        const char* line = buffer;
        while (IsBlank(*line)) ++line;
        if (!*line || *line == '\r') continue;
        TextRecord record("RigidBodyParametersMgr", nullptr, number);
        if (IsFirstWord(line, "mesh_filename")) {
            CopyText(entry.m_szMeshFileName, sizeof entry.m_szMeshFileName, GetWord(line, 1));
        } else if (IsFirstWord(line, "ibody_row")) {
            ReadRow(line, record, entry.m_Ibody, seen.rows[0], kMostInertia);
        } else if (IsFirstWord(line, "ibodyinv_row")) {
            ReadRow(line, record, entry.m_Ibodyinv, seen.rows[1], kMostInverseInertia);
        } else if (IsFirstWord(line, "num_old_vertices")) {
            ReadCount(line, record, entry.m_MapOldVerticesToNew, seen.oldMapped);
        } else if (IsFirstWord(line, "num_new_vertices")) {
            ReadCount(line, record, entry.m_MapNewVerticesToOld, seen.newMapped);
        } else if (IsFirstWord(line, "map_new_vertices_to_old")) {
            ReadMapLine(line, record, entry.m_MapNewVerticesToOld, seen.newMapped, entry.m_MapOldVerticesToNew.size());
        } else if (IsFirstWord(line, "map_old_vertices_to_new")) {
            ReadMapLine(line, record, entry.m_MapOldVerticesToNew, seen.oldMapped, entry.m_MapNewVerticesToOld.size());
        } else {
            record.Check().Fail((std::string("the keyword \"") + GetWord(line, 0) + "\"").c_str(), "is not one of the file's");
        }
        if (!record.Ok()) return fail(record.Check().Fault(), number);
    }
    // The whole entry: both tensors, both maps with every entry given, and a
    // body inertia whose diagonal is no negative moment.
    for (int m = 0; m < 2; ++m)
        for (int r = 0; r < 3; ++r)
            if (!seen.rows[m][r])
                return fail(std::string(m == 0 ? "ibody_row " : "ibodyinv_row ") + std::to_string(r) + " is missing", 0);
    for (int d = 0; d < 3; ++d)
        if (entry.m_Ibody[d * 4] < 0) return fail("the body inertia has a negative moment", 0);
    if (entry.m_MapOldVerticesToNew.empty() || entry.m_MapNewVerticesToOld.empty())
        return fail("a vertex count is missing or 0", 0);
    if (std::find(seen.oldMapped.begin(), seen.oldMapped.end(), false) != seen.oldMapped.end() ||
        std::find(seen.newMapped.begin(), seen.newMapped.end(), false) != seen.newMapped.end())
        return fail("a vertex of the maps has no map line", 0);
    // The counts number both maps from 0: with one count missing or too small,
    // an untouched entry would point past the other map.
    if (!MapPointsInside(entry.m_MapOldVerticesToNew, entry.m_MapNewVerticesToOld.size()) ||
        !MapPointsInside(entry.m_MapNewVerticesToOld, entry.m_MapOldVerticesToNew.size()))
        return fail("the vertex maps point outside each other", 0);
    return true;
}

std::string RigidBodyParametersMgr::FormatParameters(const InertiaParameters& entry) {
    std::string text = std::string("mesh_filename ") + entry.m_szMeshFileName + "\n \n";
    for (const auto& [keyword, matrix] : {std::pair{"ibody_row", entry.m_Ibody}, {"ibodyinv_row", entry.m_Ibodyinv}}) {
        for (int r = 0; r < 3; ++r) {
            text += std::string(keyword) + " " + std::to_string(r);
            for (int c = 0; c < 3; ++c) text += " " + FormatDecimal(matrix[r * 3 + c]);
            text += "\n";
        }
        text += " \n";
    }
    text += "num_old_vertices " + std::to_string(entry.m_MapOldVerticesToNew.size()) + "\n";
    text += "num_new_vertices " + std::to_string(entry.m_MapNewVerticesToOld.size()) + "\n \n";
    for (size_t j = 0; j < entry.m_MapNewVerticesToOld.size(); ++j)
        text += "map_new_vertices_to_old " + std::to_string(j) + " " + std::to_string(entry.m_MapNewVerticesToOld[j]) +
                "\n";
    text += " \n";
    for (size_t j = 0; j < entry.m_MapOldVerticesToNew.size(); ++j)
        text += "map_old_vertices_to_new " + std::to_string(j) + " " + std::to_string(entry.m_MapOldVerticesToNew[j]) +
                "\n";
    text += " \n \n";
    return text;
}

bool RigidBodyParametersMgr::WriteFile(const char* meshFileName, const InertiaParameters& entry) {
    const std::string file = FileName(meshFileName);
    MakeFoldersOf(file);
    const std::string text = FormatParameters(entry);
    if (plat::WriteFileAtomic(file, text.data(), text.size())) return true;
    Console.PrintConcat3("RigidBodyParametersMgr: cannot write ", file.c_str(),
                         "; the inertia is kept for this run only");
    return false;
}

bool RigidBodyParametersMgr::LoadFile(const char* path) {
    if (m_iNumFiles >= MAX_FILES_WITH_PARAMETERS) {
        Console.Print("ERROR in RigidBodyParametersMgr.cpp: LoadFile(): MAX_FILES_WITH_PARAMETERS exceeded!");
        return false;
    }
    FILE* stream = plat::OpenFile(path ? path : "", "rb");
    if (!stream) return false;
    InertiaParameters entry;
    std::string reason;
    int line = 0;
    const bool read = ReadParameters(stream, entry, reason, &line);
    std::fclose(stream);
    if (!read) {
        const std::string where = line > 0 ? "line " + std::to_string(line) : std::string();
        RefuseRecord("RigidBodyParametersMgr", path, where.c_str(), reason,
                     "damaged inertia file");
        return false;
    }
    m_Params[m_iNumFiles++] = std::move(entry);
    return true;
}

int RigidBodyParametersMgr::Init() {
    Reset();
    if (!plat::IsFolder(kFolder)) {
        MakeFoldersOf(std::string(kFolder) + "\\");
        if (plat::IsFolder(kFolder)) return 0;   // a new folder holds no files
    }
    for (const plat::DirEntry& item : plat::ScanFolder(std::string(kFolder) + "\\*.*")) {
        if (m_iNumFiles >= MAX_FILES_WITH_PARAMETERS) {
            Console.Print("ERROR in RigidBodyParametersMgr.cpp: Init(): MAX_FILES_WITH_PARAMETERS exceeded!");
            m_bFolderNotAllLoaded = true;
            break;
        }
        // A write cut short leaves its temporary behind; it is no cache file.
        if (item.folder || item.name.ends_with(plat::kAtomicTemporarySuffix)) continue;
        if (!LoadFile(item.path.c_str())) Console.PrintConcat2("\nProblem with Inertia Tensor file: ", item.path.c_str());
    }
    return m_iNumFiles;
}

void RigidBodyParametersMgr::Reset() {
    for (InertiaParameters& entry : m_Params) entry = InertiaParameters{};
    m_iNumFiles = 0;
    m_Overflow.clear();
    m_bFolderNotAllLoaded = false;
}

// ---- entries -------------------------------------------------------------------

InertiaParameters* RigidBodyParametersMgr::Find(const char* meshFileName) {
    for (int i = 0; i < m_iNumFiles; ++i)
        if (CompareNoCase(m_Params[i].m_szMeshFileName, meshFileName) == 0) return &m_Params[i];
    for (const std::unique_ptr<InertiaParameters>& entry : m_Overflow)
        if (CompareNoCase(entry->m_szMeshFileName, meshFileName) == 0) return entry.get();
    return nullptr;
}

InertiaParameters* RigidBodyParametersMgr::Keep(InertiaParameters&& entry) {
    if (m_iNumFiles < MAX_FILES_WITH_PARAMETERS) {
        m_Params[m_iNumFiles] = std::move(entry);
        return &m_Params[m_iNumFiles++];
    }
    Console.PrintConcat3("RigidBodyParametersMgr: MAX_FILES_WITH_PARAMETERS reached; the inertia of ",
                         entry.m_szMeshFileName, " is kept outside the table");
    m_Overflow.push_back(std::make_unique<InertiaParameters>(std::move(entry)));
    return m_Overflow.back().get();
}

bool RigidBodyParametersMgr::ComputeParameters(const char* meshFileName, InertiaParameters& entry) {
    ObjectDesc desc;
    desc.Reset();
    desc.type = OT_MESH;
    std::snprintf(desc.fileName, sizeof desc.fileName, "%s", meshFileName);
    desc.flags = kTemporaryObjectFlags;
    HOBJECT h = Engine.AddObject(&desc);
    const EMesh* mesh = CollisionMeshOf(h);
    // At the origin, unturned and unscaled, its world data is its model data.
    if (h) {
        Engine.SetObjectFlags(h, kTemporaryObjectFlags, ~0u);
        const Vec3 origin{0, 0, 0};
        const ERotation unturned;
        Engine.SetObjectPositionAndRotation(h, &origin, &unturned, false);
        Engine.SetObjectScale(h, 1, 1, 1);
    }
    const MeshCollisionRecord* record = h ? CollisionMgr.GetRecord(h) : nullptr;
    if (!mesh || !mesh->m_pMesh || !record) {
        Console.PrintConcat2("ERROR in ComputeAndSaveInertiaTensor(): mesh creation failed: ", meshFileName);
        if (h) Engine.DeleteObject(h);
        return false;
    }

    entry = InertiaParameters{};
    CopyText(entry.m_szMeshFileName, sizeof entry.m_szMeshFileName, mesh->m_pMesh->name);
    const InertiaMesh shape{record->m_vWorldMin, record->m_vWorldMax, record->m_vWorldVertices, record->m_Indices};
    ComputeUnitMassInertia(shape, entry.m_Ibody);
    Matrix3Inverse(entry.m_Ibodyinv, entry.m_Ibody);
    // The weld maps index the model's vertices, which bodies built of the
    // prefab take as their particles.
    VertexWeld weld = WeldVertices(record->m_vLocalVertices);
    entry.m_MapOldVerticesToNew = std::move(weld.oldToNew);
    entry.m_MapNewVerticesToOld = std::move(weld.newToOld);
    Engine.DeleteObject(h);

    // The numbers as the file gives them back: the run that computes them
    // builds the same bodies as every later run that reads them.
    for (int i = 0; i < 9; ++i) {
        entry.m_Ibody[i] = ThroughText(entry.m_Ibody[i]);
        entry.m_Ibodyinv[i] = ThroughText(entry.m_Ibodyinv[i]);
    }
    return true;
}

bool RigidBodyParametersMgr::ComputeAndWrite(const char* meshFileName, InertiaParameters& entry) {
    if (!ComputeParameters(meshFileName, entry)) return false;
    WriteFile(meshFileName, entry);   // a file that cannot be written says so itself
    // A name the file cannot hold as one word is still found this run.
    if (CompareNoCase(entry.m_szMeshFileName, meshFileName) != 0)
        CopyText(entry.m_szMeshFileName, sizeof entry.m_szMeshFileName, meshFileName);
    return true;
}

bool RigidBodyParametersMgr::ComputeAndSaveInertiaTensor(const char* meshFileName) {
    if (!meshFileName) return false;
    InertiaParameters entry;
    return ComputeParameters(meshFileName, entry) && WriteFile(meshFileName, entry);
}

bool RigidBodyParametersMgr::GetParameters(const char* meshFileName, InertiaParameters** out) {
    if (out) *out = nullptr;
    if (!meshFileName) return false;
    InertiaParameters* found = Find(meshFileName);

    // A file that a full table kept out at start is still good.
    if (!found && m_bFolderNotAllLoaded) {
        if (FILE* stream = plat::OpenFile(FileName(meshFileName), "rb")) {
            InertiaParameters entry;
            std::string reason;
            if (ReadParameters(stream, entry, reason) && CompareNoCase(entry.m_szMeshFileName, meshFileName) == 0)
                found = Keep(std::move(entry));
            std::fclose(stream);
        }
    }

    // Computed once per run at most: the entry stays even when its file cannot
    // be written or the table is full, rather than costing every later body of
    // the prefab the whole computation again.
    if (!found) {
        InertiaParameters entry;
        if (!ComputeAndWrite(meshFileName, entry)) return false;
        found = Keep(std::move(entry));
    }
    if (out) *out = found;
    return true;
}

bool RigidBodyParametersMgr::RefreshParameters(const char* meshFileName, InertiaParameters** out) {
    if (out) *out = nullptr;
    if (!meshFileName) return false;
    InertiaParameters entry;
    if (!ComputeAndWrite(meshFileName, entry)) return false;
    InertiaParameters* found = Find(meshFileName);
    if (found) *found = std::move(entry);
    else found = Keep(std::move(entry));
    if (out) *out = found;
    return true;
}

bool RigidBodyParametersMgr::GetInertiaTensor(const char* meshFileName, double ibody[9], double ibodyinv[9]) {
    InertiaParameters* entry = nullptr;
    if (!GetParameters(meshFileName, &entry) || !entry) return false;
    for (int i = 0; i < 9; ++i) {
        if (ibody) ibody[i] = entry->m_Ibody[i];
        if (ibodyinv) ibodyinv[i] = entry->m_Ibodyinv[i];
    }
    return true;
}
