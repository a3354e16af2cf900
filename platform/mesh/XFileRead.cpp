// The .x templates a model uses, turned into frames, meshes, materials, skin
// weights and animation sets; and the merged single mesh of LoadMeshFromX.
#include "platform/CheckedNumbers.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/mesh/XFile.h"
#include "platform/mesh/XFileTree.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

namespace plat {

namespace {

// What one pass over a binary list of triangles finds: `wrong` is non-zero
// where a face's count is not 3, `low` and `high` hold the lowest and highest
// corner in each of the three corner lanes.
typedef uint32_t FaceLanes __attribute__((vector_size(16)));
struct TriangleListScan {
    FaceLanes wrong, low, high;
};

// Four numbers a face, the count first: the count lane is kept out of the
// lowest and highest by setting all its bits, or none, and must be 3. One pass
// without a branch per face.
inline __attribute__((always_inline)) void ScanTriangles(const uint8_t* list, uint32_t nFaces, TriangleListScan& scan) {
    const FaceLanes countLane = {~0u, 0, 0, 0}, three = {3, 0, 0, 0};
    FaceLanes wrong{}, low = ~FaceLanes{}, high{};
    for (uint32_t f = 0; f < nFaces; ++f) {
        FaceLanes face;
        std::memcpy(&face, list + size_t(f) * 16, 16);
        wrong |= (face ^ three) & countLane;
        const FaceLanes forLow = face | countLane, forHigh = face & ~countLane;
        low = forLow < low ? forLow : low;
        high = forHigh > high ? forHigh : high;
    }
    scan = {wrong, low, high};
}

#if defined(__x86_64__) || defined(__i386__)
// The same where the processor compares unsigned lanes in one instruction
// (the plain x86-64 set has to turn the sign bit round first).
__attribute__((target("avx2"))) void ScanTrianglesAvx2(const uint8_t* list, uint32_t nFaces, TriangleListScan& scan) {
    ScanTriangles(list, nFaces, scan);
}
#endif

void ScanTriangleList(const uint8_t* list, uint32_t nFaces, TriangleListScan& scan) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return ScanTrianglesAvx2(list, nFaces, scan);
#endif
    ScanTriangles(list, nFaces, scan);
}

constexpr uint32_t kMaxElements = 1u << 24;   // vertices, faces or keys of one object
constexpr uint32_t kMaxPolygonCorners = 1024;
constexpr uint32_t kMaxMaterials = 65536;

// Every real number of a model (a position, a normal, a texture coordinate, a
// matrix entry, a colour, a weight) is finite and within the world's reach:
// a model holds nothing larger.
constexpr float kModelReach = float(plat::meaning::kWorldReach);
static_assert(kModelReach == 1.0e6f);
constexpr uint32_t kModelReachBits = 0x49742400u;   // the bits of 1e6f
bool WithinModelReach(float v) { return std::fabs(v) <= kModelReach; }

// Whether one of the n 32-bit floats at `bytes` is no finite float within the
// model's reach. Without its sign, a float's bits order as its size does, and
// every NaN and infinity lies above the reach's: the test runs over the bits,
// eight numbers a step in two vectors of the width every x86-64 processor has,
// and the result is looked at once at the end (with its sign bit cleared, a
// number compares the same signed).
typedef int32_t ReachLanes __attribute__((vector_size(16)));
bool AnyOutsideModelReach(const uint8_t* bytes, size_t n) {
    ReachLanes outside0{}, outside1{};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        ReachLanes bits0, bits1;
        std::memcpy(&bits0, bytes + i * 4, 16);
        std::memcpy(&bits1, bytes + i * 4 + 16, 16);
        outside0 |= (bits0 & 0x7fffffff) > int32_t(kModelReachBits);
        outside1 |= (bits1 & 0x7fffffff) > int32_t(kModelReachBits);
    }
    const ReachLanes outside = outside0 | outside1;
    int32_t any = outside[0] | outside[1] | outside[2] | outside[3];
    for (; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, bytes + i * 4, 4);
        any |= int32_t((bits & 0x7fffffffu) > kModelReachBits);
    }
    return any != 0;
}

// Reads the numbers of one object in order, refusing what runs out or is no count.
// Numbers still in the file's bytes are read straight from there, which takes
// them as they are stored: little-endian, like the machines this runs on.
static_assert(std::endian::native == std::endian::little);
class Cursor {
    static constexpr const char* kNotWithinReach = "a number is not a finite float within 1e6";

public:
    Cursor(const XNode& node, std::string* error) : m_Nums(node.nums), m_Type(node.type), m_pError(error) { Enter(0); }
    size_t Left() const { return m_Nums.total - m_Pos; }
    bool Float(float& out) {
        if (m_InRun > 0 && m_Kind == XNumbers::Kind::Float32) {
            std::memcpy(&out, m_pBytes, 4);
            if (!WithinModelReach(out)) return Fail(kNotWithinReach);
            Step(4);
            return true;
        }
        double d = 0;
        if (!Next(d)) return false;
        if (!(std::fabs(d) <= double(kModelReach))) return Fail(kNotWithinReach);
        out = float(d);
        return true;
    }
    bool Floats(float* out, int n) {
        if (m_Kind == XNumbers::Kind::Float32 && m_InRun >= size_t(n) && n > 0) {
            std::memcpy(out, m_pBytes, size_t(n) * 4);
            bool within = true;
            for (int i = 0; i < n; ++i) within &= WithinModelReach(out[i]);
            if (!within) return Fail(kNotWithinReach);
            Advance(size_t(n), 4);
            return true;
        }
        for (int i = 0; i < n; ++i)
            if (!Float(out[i])) return false;
        return true;
    }
    // The next n numbers in place when they are all 32-bit floats still in the
    // file's bytes: `at` points at them (to be read with memcpy) and they are
    // passed. `at` is null when they are not, and nothing is read. False when
    // one of them is not a finite float within the model's reach.
    bool FloatsInPlace(size_t n, const uint8_t*& at) {
        at = nullptr;
        if (m_Kind != XNumbers::Kind::Float32 || m_InRun < n || n == 0) return true;
        if (AnyOutsideModelReach(m_pBytes, n)) return Fail(kNotWithinReach);
        at = m_pBytes;
        Advance(n, 4);
        return true;
    }
    // The next n numbers when they are all 32-bit integers still in the file's
    // bytes (to be read with memcpy), else null. Skip(n) passes them.
    const uint8_t* PeekInt32(size_t n) const {
        return m_Kind == XNumbers::Kind::Int32 && m_InRun >= n && n > 0 ? m_pBytes : nullptr;
    }
    void Skip(size_t n) { Advance(n, 4); }
    bool UInts(uint32_t* out, size_t n) {
        if (m_Kind == XNumbers::Kind::Int32 && m_InRun >= n && n > 0) {
            std::memcpy(out, m_pBytes, n * 4);
            Advance(n, 4);
            return true;
        }
        for (size_t i = 0; i < n; ++i)
            if (!UInt(out[i])) return false;
        return true;
    }
    bool UInt(uint32_t& out) {
        if (m_InRun > 0 && m_Kind == XNumbers::Kind::Int32) {
            std::memcpy(&out, m_pBytes, 4);
            Step(4);
            return true;
        }
        double d = 0;
        if (!Next(d)) return false;
        if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d)) return Fail("a count or index is not a whole number");
        out = uint32_t(d);
        return true;
    }
    // A count of items that each take at least perItem more numbers.
    bool Count(uint32_t& out, uint32_t perItem, uint32_t limit = kMaxElements) {
        if (!UInt(out)) return false;
        if (out > limit) return Fail("a count is too large");
        if (perItem && uint64_t(out) * perItem > Left()) return Fail("a count is larger than the data");
        return true;
    }
    bool Fail(const char* what) {
        if (m_pError && m_pError->empty()) *m_pError = m_Type + ": " + what;
        return false;
    }

private:
    void Enter(size_t run) {
        m_Run = run;
        if (run < m_Nums.runs.size()) {
            const XNumbers::Run& r = m_Nums.runs[run];
            m_Kind = r.kind;
            m_InRun = r.count;
            m_pBytes = r.bytes;
            m_Double = r.first;
        } else {
            m_InRun = 0;
        }
    }
    void Step(size_t width) { Advance(1, width); }
    // Passes n numbers of the current run (which has them).
    void Advance(size_t n, size_t width) {
        m_pBytes += n * width;
        m_Pos += n;
        m_InRun -= n;
        if (m_InRun == 0) Enter(m_Run + 1);
    }
    bool Next(double& d) {
        if (m_InRun == 0) return Fail("data ends early");
        switch (m_Kind) {
        case XNumbers::Kind::Doubles:
            d = m_Nums.doubles[m_Double++];
            Step(0);
            return true;
        case XNumbers::Kind::Int32: {
            uint32_t v;
            std::memcpy(&v, m_pBytes, 4);
            d = v;
            Step(4);
            return true;
        }
        case XNumbers::Kind::Float32: {
            float v;
            std::memcpy(&v, m_pBytes, 4);
            d = v;
            Step(4);
            return true;
        }
        case XNumbers::Kind::Float64:
            std::memcpy(&d, m_pBytes, 8);
            Step(8);
            return true;
        }
        return Fail("data ends early");
    }

    const XNumbers& m_Nums;
    const std::string& m_Type;
    std::string* m_pError;
    size_t m_Pos = 0, m_Run = 0, m_InRun = 0, m_Double = 0;
    XNumbers::Kind m_Kind = XNumbers::Kind::Doubles;
    const uint8_t* m_pBytes = nullptr;
};

bool Fail(std::string* error, const std::string& what) {
    if (error && error->empty()) *error = what;
    return false;
}

// A list of 32-bit numbers of one record: read in place from the file's bytes
// when a binary list holds them all (the optimised cache), else copied out.
template <class T>
struct InPlaceList {
    static_assert(sizeof(T) == 4);
    const uint8_t* inFile = nullptr;
    MeshArray<T> own;
    const uint8_t* Bytes() const { return inFile ? inFile : reinterpret_cast<const uint8_t*>(own.data()); }
};

bool ReadFloatList(Cursor& c, size_t n, InPlaceList<float>& out) {
    out.inFile = nullptr;
    out.own.clear();
    if (n == 0) return true;
    if (!c.FloatsInPlace(n, out.inFile)) return false;
    if (out.inFile) return true;
    out.own.resize(n);
    return c.Floats(out.own.data(), int(n));
}

// A mesh as its templates give it, before vertices are split and triangulated.
struct RawMesh {
    uint32_t nPositions = 0;
    InPlaceList<float> positions;                          // 3 per position
    uint32_t nPolygons = 0;
    // With every polygon a triangle, polygon f has corners 3f..3f+2 and the
    // two per-polygon lists stay empty.
    bool allTriangles = false;
    std::vector<uint32_t> polyStart, polyCount;
    MeshArray<uint32_t> corners;
    // Triangles in one binary list (the cache) are checked where they lie and
    // copied out of it only when something needs them apart (TakeCorners).
    const uint8_t* faceList = nullptr;
    uint32_t lowestCorner = 0, highestCorner = 0;          // of the list
    bool hasNormals = false;
    uint32_t nNormals = 0;
    InPlaceList<float> normals;                            // 3 per normal
    MeshArray<uint32_t> normalCorners;                     // per corner, as corners
    bool normalCornersAreCorners = false;                  // then normalCorners is left empty
    int texSets = 0;
    InPlaceList<float> tex[2];                             // 2 per position
    bool hasColors = false;
    std::vector<uint32_t> colors;                          // ARGB per position
    std::vector<ExtendedMaterial> materials;
    MeshArray<uint32_t> polyMaterial;                      // empty: all 0
    uint32_t lowestMaterial = 0, highestMaterial = 0;      // of polyMaterial
    std::vector<VertexElement> extraElements;
    uint32_t extraStride = 0;
    InPlaceList<uint32_t> extraData;                       // extraStride bytes per position
    std::vector<SkinInfo::Bone> bones;
    uint32_t headerMaxVertex = 0, headerMaxFace = 0;
    bool hasSkin = false;

    uint32_t CornerCount(uint32_t polygon) const { return allTriangles ? 3 : polyCount[polygon]; }
    size_t CornerTotal() const { return faceList ? size_t(nPolygons) * 3 : corners.size(); }
    void TakeCorners() {
        if (!faceList || !corners.empty()) return;
        corners.resize(size_t(nPolygons) * 3);
        CopyTriangles(faceList, nPolygons, corners.data());
    }
    // The corners of a list of triangles, without the corner count before each.
    static void CopyTriangles(const uint8_t* list, uint32_t count, uint32_t* corners) {
        for (uint32_t f = 0; f < count; ++f) std::memcpy(corners + size_t(f) * 3, list + size_t(f) * 16 + 4, 12);
    }
    uint32_t FirstCorner(uint32_t polygon) const { return allTriangles ? polygon * 3 : polyStart[polygon]; }
};

class Interpreter {
public:
    // With a layout, every mesh whose elements all keep their type in it is
    // made in that layout straight away (see LoadMeshFromX).
    Interpreter(uint32_t options, std::string* error, const VertexDecl* layout = nullptr)
        : m_Options(options), m_pError(error), m_pLayout(layout) {}

    bool Run(const std::vector<XNode>& top, XFileData& out) {
        for (const XNode& n : top)
            if (EqualNoCaseAscii(n.type, "Material") && !n.name.empty()) m_NamedMaterials[n.name] = &n;
        for (const XNode& n : top) {
            if (EqualNoCaseAscii(n.type, "Frame")) {
                out.root.children.emplace_back();
                if (!ReadFrame(n, out.root.children.back(), 0)) return false;
            } else if (EqualNoCaseAscii(n.type, "Mesh")) {
                out.root.meshes.emplace_back();
                if (!ReadMesh(n, out.root.meshes.back())) return false;
            } else if (EqualNoCaseAscii(n.type, "AnimationSet")) {
                out.animationSets.emplace_back();
                if (!ReadAnimationSet(n, out.animationSets.back())) return false;
            } else if (EqualNoCaseAscii(n.type, "AnimTicksPerSecond")) {
                Cursor c(n, m_pError);
                if (!c.UInt(out.ticksPerSecond)) return false;
            }
        }
        return true;
    }

private:
    bool ReadFrame(const XNode& node, XFrame& frame, int depth) {
        frame.name = node.name;
        for (const XNode& child : node.children) {
            if (child.isReference) continue;
            if (EqualNoCaseAscii(child.type, "FrameTransformMatrix")) {
                Cursor c(child, m_pError);
                if (!c.Floats(&frame.transform.m[0][0], 16)) return false;
            } else if (EqualNoCaseAscii(child.type, "Frame")) {
                frame.children.emplace_back();
                if (!ReadFrame(child, frame.children.back(), depth + 1)) return false;
            } else if (EqualNoCaseAscii(child.type, "Mesh")) {
                frame.meshes.emplace_back();
                if (!ReadMesh(child, frame.meshes.back())) return false;
            }
        }
        return true;
    }

    bool ReadMaterial(const XNode& node, ExtendedMaterial& m) {
        Cursor c(node, m_pError);
        float v[11];
        if (!c.Floats(v, 11)) return false;
        m.MatD3D.Diffuse = {v[0], v[1], v[2], v[3]};
        m.MatD3D.Power = v[4];
        m.MatD3D.Specular = {v[5], v[6], v[7], 1.0f};
        m.MatD3D.Emissive = {v[8], v[9], v[10], 1.0f};
        for (const XNode& child : node.children)
            if (!child.isReference && EqualNoCaseAscii(child.type, "TextureFilename") && !child.strings.empty()) {
                m.TextureFilename = SafeTextureName(child.strings[0]);
                if (m.TextureFilename.empty() && !child.strings[0].empty())
                    LogLine("texture name refused in a mesh file: " + child.strings[0].substr(0, 200));
            }
        return true;
    }

    bool ReadMaterialList(const XNode& node, RawMesh& raw) {
        Cursor c(node, m_pError);
        uint32_t nMaterials, nIndexes;
        if (!c.Count(nMaterials, 0, kMaxMaterials) || !c.Count(nIndexes, 1)) return false;
        const uint32_t polys = raw.nPolygons;
        raw.polyMaterial.resize(polys);
        // The lowest and highest material of the faces are found as the list
        // is taken.
        const uint32_t named = std::min(nIndexes, polys);
        uint32_t lowest = UINT32_MAX, highest = 0;
        if (const uint8_t* list = c.PeekInt32(nIndexes)) {
            // A binary list is checked and taken in one sweep.
            for (uint32_t i = 0; i < named; ++i) {
                uint32_t m;
                std::memcpy(&m, list + size_t(i) * 4, 4);
                raw.polyMaterial[i] = m;
                lowest = std::min(lowest, m);
                highest = std::max(highest, m);
            }
            uint32_t top = highest;   // of the whole list, faces or not
            for (uint32_t i = named; i < nIndexes; ++i) {
                uint32_t m;
                std::memcpy(&m, list + size_t(i) * 4, 4);
                top = std::max(top, m);
            }
            if (top >= nMaterials) return c.Fail("a face names a material the list does not have");
            c.Skip(nIndexes);
        } else {
            for (uint32_t i = 0; i < nIndexes; ++i) {
                uint32_t m;
                if (!c.UInt(m)) return false;
                if (m >= nMaterials) return c.Fail("a face names a material the list does not have");
                if (i < polys) {
                    raw.polyMaterial[i] = m;
                    lowest = std::min(lowest, m);
                    highest = std::max(highest, m);
                }
            }
        }
        // Faces the list does not reach keep the last material named.
        const uint32_t last = named > 0 ? raw.polyMaterial[named - 1] : 0;
        for (uint32_t i = named; i < polys; ++i) raw.polyMaterial[i] = last;
        if (named < polys) {
            lowest = std::min(lowest, last);
            highest = std::max(highest, last);
        }
        raw.lowestMaterial = lowest;
        raw.highestMaterial = highest;
        for (const XNode& child : node.children) {
            if (raw.materials.size() >= nMaterials) break;
            const XNode* m = &child;
            if (child.isReference) {
                auto it = m_NamedMaterials.find(child.name);
                if (it == m_NamedMaterials.end()) return Fail(m_pError, "reference to an unknown material " + child.name);
                m = it->second;
            } else if (!EqualNoCaseAscii(child.type, "Material")) {
                continue;
            }
            raw.materials.emplace_back();
            if (!ReadMaterial(*m, raw.materials.back())) return false;
        }
        if (raw.materials.size() != nMaterials) return c.Fail("fewer materials than the list names");
        return true;
    }

    bool ReadNormals(const XNode& node, RawMesh& raw) {
        Cursor c(node, m_pError);
        uint32_t n;
        if (!c.Count(n, 3)) return false;
        raw.nNormals = n;
        if (!ReadFloatList(c, size_t(n) * 3, raw.normals)) return false;
        uint32_t faces;
        if (!c.Count(faces, 1)) return false;
        if (faces != raw.nPolygons) return c.Fail("normal faces do not match the mesh faces");
        raw.normalCornersAreCorners = false;
        raw.normalCorners.clear();
        // The cache writes the normals' faces as the very list of the mesh's
        // faces; that list is already checked against the positions.
        if (raw.faceList && faces > 0) {
            const uint8_t* list = c.PeekInt32(size_t(faces) * 4);
            if (list && std::memcmp(list, raw.faceList, size_t(faces) * 16) == 0 && raw.highestCorner < n) {
                c.Skip(size_t(faces) * 4);
                raw.normalCornersAreCorners = true;
                raw.hasNormals = true;
                return true;
            }
        }
        raw.normalCorners.resize(raw.CornerTotal());
        const bool allTriangles = raw.CornerTotal() == size_t(faces) * 3;
        const uint8_t* list = nullptr;
        uint32_t lowest = 0, highest = 0;
        const bool inOneList = allTriangles && faces > 0 && CheckTriangles(c, faces, n, list, lowest, highest);
        if (inOneList) RawMesh::CopyTriangles(list, faces, raw.normalCorners.data());
        const uint32_t oneByOne = inOneList ? 0 : faces;
        for (uint32_t f = 0; f < oneByOne; ++f) {
            uint32_t k;
            if (!c.UInt(k)) return false;
            if (k != raw.CornerCount(f)) return c.Fail("a normal face has another corner count than its face");
            uint32_t* corners = &raw.normalCorners[raw.FirstCorner(f)];
            if (!c.UInts(corners, k)) return false;
            for (uint32_t i = 0; i < k; ++i)
                if (corners[i] >= n) return c.Fail("a normal index is out of range");
        }
        raw.hasNormals = true;
        return true;
    }

    bool ReadTexCoords(const XNode& node, RawMesh& raw) {
        if (raw.texSets >= 2) return true;
        Cursor c(node, m_pError);
        uint32_t n;
        if (!c.Count(n, 2)) return false;
        if (n != raw.nPositions) return c.Fail("texture coordinates do not match the vertices");
        if (!ReadFloatList(c, size_t(n) * 2, raw.tex[raw.texSets])) return false;
        raw.texSets++;
        return true;
    }

    bool ReadColors(const XNode& node, RawMesh& raw) {
        Cursor c(node, m_pError);
        uint32_t n;
        if (!c.Count(n, 5)) return false;
        raw.colors.assign(raw.nPositions, 0xFFFFFFFFu);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t idx;
            float rgba[4];
            if (!c.UInt(idx) || !c.Floats(rgba, 4)) return false;
            if (idx >= raw.nPositions) return c.Fail("a colour names a vertex out of range");
            auto byte = [](float f) { return uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
            raw.colors[idx] = byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
        }
        raw.hasColors = true;
        return true;
    }

    bool ReadDeclData(const XNode& node, RawMesh& raw) {
        Cursor c(node, m_pError);
        uint32_t n;
        if (!c.Count(n, 4, 64)) return false;
        std::vector<VertexElement> elements;
        uint32_t stride = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t type, method, usage, index;
            if (!c.UInt(type) || !c.UInt(method) || !c.UInt(usage) || !c.UInt(index)) return false;
            if (!IsKnownDeclType(type) || usage > 13 || index > 15) return c.Fail("an element of unknown type or usage");
            VertexElement e{0, uint16_t(stride), DeclType(type), DeclUsage(usage), uint8_t(index)};
            stride += DeclTypeSize(e.type);
            elements.push_back(e);
        }
        uint32_t words;
        if (!c.Count(words, 1)) return false;
        if (uint64_t(words) * 4 != uint64_t(stride) * raw.nPositions)
            return c.Fail("the data does not match the vertices");
        raw.extraElements = elements;
        raw.extraStride = stride;
        raw.extraData.inFile = c.PeekInt32(words);
        raw.extraData.own.clear();
        if (raw.extraData.inFile) {
            c.Skip(words);
        } else {
            raw.extraData.own.resize(words);
            if (words != 0 && !c.UInts(raw.extraData.own.data(), words)) return false;
        }
        // The elements of real numbers (tangents, second texture coordinates)
        // come as words: each must be a float within the model's reach.
        const uint8_t* data = raw.extraData.Bytes();
        // When every element is of real numbers (as the cache's are), the
        // data is one run of floats, checked in one sweep.
        const bool allFloats = std::all_of(elements.begin(), elements.end(),
                                           [](const VertexElement& e) { return e.type <= DeclType::Float4; });
        if (allFloats) {
            if (AnyOutsideModelReach(data, words))
                return c.Fail("a number of the vertex data is not a finite float within 1e6");
            return true;
        }
        uint32_t offset = 0;
        for (const VertexElement& e : elements) {
            const uint32_t size = DeclTypeSize(e.type);
            if (e.type <= DeclType::Float4) {
                uint32_t outside = 0;
                for (uint32_t v = 0; v < raw.nPositions; ++v)
                    for (uint32_t k = 0; k < size; k += 4) {
                        uint32_t bits;
                        std::memcpy(&bits, data + size_t(v) * stride + offset + k, 4);
                        outside |= uint32_t((bits & 0x7fffffffu) > kModelReachBits);
                    }
                if (outside) return c.Fail("a number of the vertex data is not a finite float within 1e6");
            }
            offset += size;
        }
        return true;
    }

    bool ReadSkinWeights(const XNode& node, RawMesh& raw) {
        if (node.strings.empty()) return Fail(m_pError, "SkinWeights: no bone name");
        Cursor c(node, m_pError);
        SkinInfo::Bone bone;
        bone.name = node.strings[0];
        uint32_t n;
        if (!c.Count(n, 2)) return false;
        bone.vertices.resize(n);
        bone.weights.resize(n);
        for (uint32_t& v : bone.vertices) {
            if (!c.UInt(v)) return false;
            if (v >= raw.nPositions) return c.Fail("a weight names a vertex out of range");
        }
        for (float& w : bone.weights)
            if (!c.Float(w)) return false;
        if (!c.Floats(&bone.offset.m[0][0], 16)) return false;
        raw.bones.push_back(std::move(bone));
        raw.hasSkin = true;
        return true;
    }

    // A face list that is all triangles in one binary list, as the optimised
    // cache stores it: true when it is, with every index below `limit`; then
    // `list` points at it, the lowest and highest index are given, and it is
    // passed. False, and nothing read, otherwise.
    static bool CheckTriangles(Cursor& c, uint32_t nFaces, uint32_t limit, const uint8_t*& list, uint32_t& lowest,
                               uint32_t& highest) {
        const uint8_t* p = c.PeekInt32(size_t(nFaces) * 4);
        if (!p || nFaces == 0) return false;
        TriangleListScan scan;
        ScanTriangleList(p, nFaces, scan);
        lowest = std::min({scan.low[1], scan.low[2], scan.low[3]});
        highest = std::max({scan.high[1], scan.high[2], scan.high[3]});
        if ((scan.wrong[0] | scan.wrong[1] | scan.wrong[2] | scan.wrong[3]) != 0 || highest >= limit) return false;
        list = p;
        c.Skip(size_t(nFaces) * 4);
        return true;
    }

    static bool ReadMeshTriangles(Cursor& c, uint32_t nFaces, uint32_t nVertices, RawMesh& raw) {
        if (nFaces == 0 || size_t(nFaces) * 3 > kMaxElements) return false;
        if (!CheckTriangles(c, nFaces, nVertices, raw.faceList, raw.lowestCorner, raw.highestCorner)) return false;
        raw.allTriangles = true;
        return true;
    }

    bool ReadMesh(const XNode& node, XMeshContainer& out) {
        out.name = node.name;
        RawMesh raw;
        Cursor c(node, m_pError);
        uint32_t nVertices;
        if (!c.Count(nVertices, 3)) return false;
        raw.nPositions = nVertices;
        if (!ReadFloatList(c, size_t(nVertices) * 3, raw.positions)) return false;
        uint32_t nFaces;
        if (!c.Count(nFaces, 1)) return false;
        raw.nPolygons = nFaces;
        if (!ReadMeshTriangles(c, nFaces, nVertices, raw)) {
            raw.polyStart.reserve(nFaces);
            raw.polyCount.reserve(nFaces);
            raw.corners.reserve(size_t(nFaces) * 3);
            for (uint32_t f = 0; f < nFaces; ++f) {
                uint32_t k;
                if (!c.Count(k, 1, kMaxPolygonCorners)) return false;
                if (k < 3) return c.Fail("a face has fewer than three corners");
                size_t first = raw.corners.size();
                if (first + k > kMaxElements) return c.Fail("too many face corners");
                raw.polyStart.push_back(uint32_t(first));
                raw.polyCount.push_back(k);
                raw.corners.resize(first + k);
                if (!c.UInts(&raw.corners[first], k)) return false;
                for (uint32_t i = 0; i < k; ++i)
                    if (raw.corners[first + i] >= nVertices) return c.Fail("a face names a vertex out of range");
            }
        }
        for (const XNode& child : node.children) {
            if (child.isReference) continue;
            bool ok = true;
            if (EqualNoCaseAscii(child.type, "MeshNormals")) ok = ReadNormals(child, raw);
            else if (EqualNoCaseAscii(child.type, "MeshTextureCoords")) ok = ReadTexCoords(child, raw);
            else if (EqualNoCaseAscii(child.type, "MeshVertexColors")) ok = ReadColors(child, raw);
            else if (EqualNoCaseAscii(child.type, "MeshMaterialList")) ok = ReadMaterialList(child, raw);
            else if (EqualNoCaseAscii(child.type, "DeclData")) ok = ReadDeclData(child, raw);
            else if (EqualNoCaseAscii(child.type, "SkinWeights")) ok = ReadSkinWeights(child, raw);
            else if (EqualNoCaseAscii(child.type, "XSkinMeshHeader")) {
                Cursor h(child, m_pError);
                uint32_t bones;
                ok = h.UInt(raw.headerMaxVertex) && h.UInt(raw.headerMaxFace) && h.UInt(bones);
                raw.hasSkin = true;
            }
            if (!ok) return false;
        }
        return Build(raw, out);
    }

    // One part of a vertex taken from a list per position (or per normal).
    struct VertexPart {
        const uint8_t* from;
        uint32_t fromStride, to, bytes;
        bool perNormal;
    };
    // Copies the usual sizes with sizes known to the compiler: a few moves
    // rather than a call each.
    static void CopyPart(uint8_t* to, const uint8_t* from, uint32_t bytes) {
        switch (bytes) {
        case 4: std::memcpy(to, from, 4); break;
        case 8: std::memcpy(to, from, 8); break;
        case 12: std::memcpy(to, from, 12); break;
        case 16: std::memcpy(to, from, 16); break;
        default: std::memcpy(to, from, bytes); break;
        }
    }

    // One part of every vertex from..from + count - 1 (vertex v takes element v
    // of the part's list), with a size known to the compiler.
    template <uint32_t Bytes>
    static void CopyPartRun(const VertexPart& p, uint8_t* vertices, uint32_t stride, uint32_t from, uint32_t count) {
        uint8_t* to = vertices + size_t(from) * stride + p.to;
        const uint8_t* source = p.from + size_t(from) * p.fromStride;
        for (uint32_t v = 0; v < count; ++v, to += stride, source += p.fromStride) std::memcpy(to, source, Bytes);
    }
    // Every part of vertices that take element v of each list: a few hundred
    // vertices at a time, part after part, so that each part is one tight loop
    // while the vertices being filled stay in the nearest cache.
    static void CopyPartsInBlocks(const std::vector<VertexPart>& parts, uint8_t* vertices, uint32_t stride,
                                  uint32_t nVert) {
        constexpr uint32_t kBlock = 256;
        for (uint32_t first = 0; first < nVert; first += kBlock) {
            const uint32_t count = std::min(kBlock, nVert - first);
            for (const VertexPart& p : parts) {
                switch (p.bytes) {
                case 4: CopyPartRun<4>(p, vertices, stride, first, count); break;
                case 8: CopyPartRun<8>(p, vertices, stride, first, count); break;
                case 12: CopyPartRun<12>(p, vertices, stride, first, count); break;
                case 16: CopyPartRun<16>(p, vertices, stride, first, count); break;
                default: {
                    uint8_t* to = vertices + size_t(first) * stride + p.to;
                    const uint8_t* source = p.from + size_t(first) * p.fromStride;
                    for (uint32_t v = 0; v < count; ++v, to += stride, source += p.fromStride)
                        std::memcpy(to, source, p.bytes);
                }
                }
            }
        }
    }

    // Vertex v is position v (with normal v) unless a position meets more
    // than one normal; then srcOf and normalOf say what each vertex takes and
    // cornerVertex the vertex of each corner.
    struct VertexSplit {
        bool oneToOne = true;
        std::vector<uint32_t> srcOf, normalOf;
        MeshArray<uint32_t> cornerVertex;
    };

    // Vertices: one per position, plus one more for every further normal a
    // position meets; polygons become fans of triangles.
    bool Build(RawMesh& raw, XMeshContainer& out) {
        VertexSplit split;
        if (!SplitVertices(raw, split)) return false;
        const uint32_t nVert = split.oneToOne ? raw.nPositions : uint32_t(split.srcOf.size());
        // Triangles still in the file are copied straight into the mesh.
        const bool fromList = split.oneToOne && raw.faceList && raw.corners.empty();
        const VertexDecl decl = FileDeclaration(raw);
        const bool inLayout = LayoutTakesAsTheyAre(decl);
        const uint32_t triangles = TriangleCount(raw);
        uint32_t options = m_Options;
        if (!(options & kMesh32Bit) && nVert > 65535)
            return Fail(m_pError, "Mesh: more than 65535 vertices need 32-bit indices");
        std::unique_ptr<Mesh> mesh = Mesh::CreateUncleared(triangles, nVert, options, inLayout ? *m_pLayout : decl);
        if (!mesh) return Fail(m_pError, "Mesh: too large");

        FillVertices(VertexPartsOf(raw, mesh->GetDeclaration(), nVert), split, nVert, *mesh);
        FillIndices(raw, split, fromList, triangles, mesh->Indices());
        FillAttributes(raw, triangles, mesh->Attributes());
        SetAttributeTable(raw, fromList, triangles, *mesh);
        out.hadNormals = raw.hasNormals;
        out.materials = std::move(raw.materials);
        if (raw.hasSkin) {
            if (split.oneToOne) {
                split.srcOf.resize(raw.nPositions);
                for (uint32_t i = 0; i < raw.nPositions; ++i) split.srcOf[i] = i;
            }
            if (!BuildSkin(raw, split.srcOf, *mesh, out)) return false;
        }
        out.mesh = std::move(mesh);
        return true;
    }

    // The split of positions that meet more than one normal, when they do.
    bool SplitVertices(RawMesh& raw, VertexSplit& split) {
        const uint32_t nPos = raw.nPositions;
        if (!raw.hasNormals || (raw.nNormals == nPos && raw.normalCornersAreCorners)) return true;
        raw.TakeCorners();
        const bool sameCorners = raw.normalCornersAreCorners ||
                                 std::equal(raw.normalCorners.begin(), raw.normalCorners.end(), raw.corners.begin(),
                                            raw.corners.end());
        if (raw.nNormals == nPos && sameCorners) return true;
        if (raw.normalCornersAreCorners) raw.normalCorners = raw.corners;
        split.oneToOne = false;
        std::vector<uint32_t>& srcOf = split.srcOf;
        std::vector<uint32_t>& normalOf = split.normalOf;
        srcOf.resize(nPos);
        for (uint32_t i = 0; i < nPos; ++i) srcOf[i] = i;
        normalOf.assign(nPos, UINT32_MAX);
        split.cornerVertex = raw.corners;
        // (position, normal) -> its split vertex: one lookup per corner,
        // however often a position splits.
        std::unordered_map<uint64_t, uint32_t> extra;
        for (size_t k = 0; k < raw.corners.size(); ++k) {
            uint32_t p = raw.corners[k], nrm = raw.normalCorners[k];
            if (normalOf[p] == UINT32_MAX || normalOf[p] == nrm) {
                normalOf[p] = nrm;
                continue;
            }
            auto [at, added] = extra.try_emplace(uint64_t(p) << 32 | nrm, uint32_t(srcOf.size()));
            const uint32_t found = at->second;
            if (added) {
                if (found >= kMaxElements) return Fail(m_pError, "Mesh: too many vertices");
                srcOf.push_back(p);
                normalOf.push_back(nrm);
            }
            split.cornerVertex[k] = found;
        }
        return true;
    }

    // The elements the file gives, in the order of the templates.
    static VertexDecl FileDeclaration(const RawMesh& raw) {
        VertexDecl decl;
        decl.Append(DeclType::Float3, DeclUsage::Position);
        if (raw.hasNormals) decl.Append(DeclType::Float3, DeclUsage::Normal);
        for (int s = 0; s < raw.texSets; ++s) decl.Append(DeclType::Float2, DeclUsage::TexCoord, uint8_t(s));
        if (raw.hasColors) decl.Append(DeclType::Color, DeclUsage::Color);
        for (const VertexElement& e : raw.extraElements)
            if (!decl.Find(e.usage, e.usageIndex)) decl.Append(e.type, e.usage, e.usageIndex);
        return decl;
    }

    // The caller's layout takes the vertices as they are when each element
    // of the file keeps its type there (what a clone to it would copy).
    bool LayoutTakesAsTheyAre(const VertexDecl& decl) const {
        bool inLayout = m_pLayout != nullptr;
        for (const VertexElement& e : decl.Elements()) {
            const VertexElement* there = inLayout ? m_pLayout->Find(e.usage, e.usageIndex) : nullptr;
            if (there && there->type != e.type) inLayout = false;
        }
        return inLayout;
    }

    static uint32_t TriangleCount(const RawMesh& raw) {
        uint32_t triangles = 0;
        if (raw.allTriangles) triangles = raw.nPolygons;
        else
            for (uint32_t k : raw.polyCount) triangles += k - 2;
        return triangles;
    }

    // What each vertex takes, and where it goes, found once (nothing where
    // the layout has no place for it). Later parts write over earlier ones
    // where they meet, as the elements are listed.
    static std::vector<VertexPart> VertexPartsOf(const RawMesh& raw, const VertexDecl& d, uint32_t nVert) {
        std::vector<VertexPart> parts;
        auto take = [&](DeclUsage usage, uint8_t index, const uint8_t* from, uint32_t fromStride, uint32_t offset,
                        uint32_t bytes, bool perNormal) {
            const VertexElement* at = d.Find(usage, index);
            if (at) parts.push_back({from + offset, fromStride, at->offset, bytes, perNormal});
        };
        if (nVert > 0) {
            take(DeclUsage::Position, 0, raw.positions.Bytes(), 12, 0, 12, false);
            if (raw.hasNormals) take(DeclUsage::Normal, 0, raw.normals.Bytes(), 12, 0, 12, true);
            for (int t = 0; t < raw.texSets; ++t)
                take(DeclUsage::TexCoord, uint8_t(t), raw.tex[t].Bytes(), 8, 0, 8, false);
            if (raw.hasColors)
                take(DeclUsage::Color, 0, reinterpret_cast<const uint8_t*>(raw.colors.data()), 4, 0, 4, false);
            for (const VertexElement& src : raw.extraElements) {
                const VertexElement* dst = d.Find(src.usage, src.usageIndex);
                if (dst && dst->type == src.type)
                    parts.push_back({raw.extraData.Bytes() + src.offset, raw.extraStride, dst->offset,
                                     DeclTypeSize(src.type), false});
            }
        }
        return parts;
    }

    static void FillVertices(const std::vector<VertexPart>& parts, const VertexSplit& split, uint32_t nVert,
                             Mesh& mesh) {
        const uint32_t stride = mesh.GetDeclaration().Stride();
        // Bytes no part writes stay zero, as in any new mesh; a vertex without
        // a normal (a position no face uses) keeps a zero one.
        std::vector<uint8_t> written(stride, 0);
        for (const VertexPart& p : parts)
            if (!p.perNormal || split.oneToOne)
                std::fill_n(written.begin() + p.to, std::min(p.bytes, stride - p.to), uint8_t(1));
        if (std::find(written.begin(), written.end(), uint8_t(0)) != written.end())
            std::memset(mesh.Vertices(), 0, size_t(nVert) * stride);
        if (split.oneToOne) {
            CopyPartsInBlocks(parts, mesh.Vertices(), stride, nVert);
            return;
        }
        uint8_t* vertex = mesh.Vertices();
        for (uint32_t v = 0; v < nVert; ++v, vertex += stride) {
            const uint32_t s = split.srcOf[v];
            const uint32_t nrm = split.normalOf[v];
            for (const VertexPart& p : parts) {
                const uint32_t from = p.perNormal ? nrm : s;
                if (from != UINT32_MAX) CopyPart(vertex + p.to, p.from + size_t(from) * p.fromStride, p.bytes);
            }
        }
    }

    static void FillIndices(const RawMesh& raw, const VertexSplit& split, bool fromList, uint32_t triangles,
                            uint32_t* idx) {
        const uint32_t* vertexOfCorner = split.oneToOne ? raw.corners.data() : split.cornerVertex.data();
        if (fromList) {
            RawMesh::CopyTriangles(raw.faceList, triangles, idx);
        } else if (raw.allTriangles) {
            std::memcpy(idx, vertexOfCorner, size_t(triangles) * 12);
        } else {
            uint32_t t = 0;
            for (uint32_t f = 0; f < raw.nPolygons; ++f) {
                const uint32_t s = raw.polyStart[f];
                for (uint32_t k = 1; k + 1 < raw.polyCount[f]; ++k, ++t) {
                    idx[t * 3] = vertexOfCorner[s];
                    idx[t * 3 + 1] = vertexOfCorner[s + k];
                    idx[t * 3 + 2] = vertexOfCorner[s + k + 1];
                }
            }
        }
    }

    static void FillAttributes(const RawMesh& raw, uint32_t triangles, uint32_t* attr) {
        if (raw.polyMaterial.empty()) {
            std::fill_n(attr, triangles, 0u);
        } else if (raw.allTriangles) {
            std::memcpy(attr, raw.polyMaterial.data(), size_t(triangles) * 4);
        } else {
            uint32_t t = 0;
            for (uint32_t f = 0; f < raw.nPolygons; ++f)
                for (uint32_t k = 1; k + 1 < raw.polyCount[f]; ++k, ++t) attr[t] = raw.polyMaterial[f];
        }
    }

    static void SetAttributeTable(const RawMesh& raw, bool fromList, uint32_t triangles, Mesh& mesh) {
        // One material over triangles whose corners were checked as they came:
        // the table is known without another pass over the indices.
        if (fromList && raw.lowestMaterial == raw.highestMaterial)
            mesh.SetAttributeTable({{raw.polyMaterial.empty() ? 0u : raw.lowestMaterial, 0, triangles, raw.lowestCorner,
                                     raw.highestCorner - raw.lowestCorner + 1}});
        else
            mesh.BuildAttributeTableIfGrouped();
    }

    // A weight given to a position reaches every vertex split from it. A small
    // file can name one position that splits many times in many bones, so the
    // weights are counted before they are spread.
    bool BuildSkin(const RawMesh& raw, const std::vector<uint32_t>& srcOf, const Mesh& mesh, XMeshContainer& out) {
        uint32_t nVert = mesh.GetNumVertices();
        std::vector<std::vector<uint32_t>> vertsOfPos(raw.nPositions);
        for (uint32_t v = 0; v < nVert; ++v) vertsOfPos[srcOf[v]].push_back(v);
        uint64_t spread = 0;
        for (const SkinInfo::Bone& src : raw.bones)
            for (uint32_t p : src.vertices) spread += vertsOfPos[p].size();
        if (spread > kMaxElements) return Fail(m_pError, "SkinWeights: too many weights once the vertices are split");

        auto skin = std::make_unique<SkinInfo>();
        skin->m_NumVertices = nVert;
        // Bones in ascending order: each vertex's list stays sorted and a bone
        // already listed is the last one.
        std::vector<std::vector<uint32_t>> bonesOfVertex(nVert);
        for (uint32_t b = 0; b < raw.bones.size(); ++b) {
            const SkinInfo::Bone& src = raw.bones[b];
            SkinInfo::Bone bone;
            bone.name = src.name;
            bone.offset = src.offset;
            for (size_t i = 0; i < src.vertices.size(); ++i)
                for (uint32_t v : vertsOfPos[src.vertices[i]]) {
                    bone.vertices.push_back(v);
                    bone.weights.push_back(src.weights[i]);
                    auto& list = bonesOfVertex[v];
                    if (list.empty() || list.back() != b) list.push_back(b);
                }
            skin->m_Bones.push_back(std::move(bone));
        }
        uint32_t maxV = raw.headerMaxVertex, maxF = raw.headerMaxFace;
        for (const auto& list : bonesOfVertex) maxV = std::max(maxV, uint32_t(list.size()));
        const uint32_t* idx = mesh.Indices();
        for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
            const std::vector<uint32_t>* corners[3] = {&bonesOfVertex[idx[f * 3]], &bonesOfVertex[idx[f * 3 + 1]],
                                                       &bonesOfVertex[idx[f * 3 + 2]]};
            maxF = std::max(maxF, DistinctInSorted(corners));
        }
        skin->m_MaxVertexInfluences = maxV;
        skin->m_MaxFaceInfluences = maxF;
        out.skin = std::move(skin);
        return true;
    }

    // How many different values three ascending lists hold together.
    static uint32_t DistinctInSorted(const std::vector<uint32_t>* const (&lists)[3]) {
        size_t at[3] = {};
        uint32_t distinct = 0;
        for (;;) {
            const uint32_t* least = nullptr;
            for (int k = 0; k < 3; ++k)
                if (at[k] < lists[k]->size() && (!least || (*lists[k])[at[k]] < *least)) least = &(*lists[k])[at[k]];
            if (!least) return distinct;
            const uint32_t value = *least;
            ++distinct;
            for (int k = 0; k < 3; ++k)
                if (at[k] < lists[k]->size() && (*lists[k])[at[k]] == value) ++at[k];
        }
    }

    bool ReadAnimationSet(const XNode& node, XAnimationSet& set) {
        set.name = node.name;
        for (const XNode& child : node.children) {
            if (child.isReference || !EqualNoCaseAscii(child.type, "Animation")) continue;
            XAnimation anim;
            for (const XNode& part : child.children) {
                if (part.isReference) {
                    anim.frameName = part.name;
                } else if (EqualNoCaseAscii(part.type, "AnimationKey")) {
                    Cursor c(part, m_pError);
                    XAnimationKey key;
                    uint32_t n;
                    if (!c.UInt(key.keyType) || !c.Count(n, 2)) return false;
                    for (uint32_t k = 0; k < n; ++k) {
                        uint32_t time, count;
                        if (!c.UInt(time) || !c.Count(count, 1, 16)) return false;
                        std::vector<float> values(count);
                        if (count && !c.Floats(values.data(), int(count))) return false;
                        key.times.push_back(time);
                        key.values.push_back(std::move(values));
                    }
                    anim.keys.push_back(std::move(key));
                } else if (EqualNoCaseAscii(part.type, "AnimationOptions")) {
                    Cursor c(part, m_pError);
                    uint32_t closed;
                    if (!c.UInt(closed)) return false;
                    anim.openClosed = closed != 0;
                }
            }
            set.animations.push_back(std::move(anim));
        }
        return true;
    }

    uint32_t m_Options;
    std::string* m_pError;
    const VertexDecl* m_pLayout;
    std::map<std::string, const XNode*> m_NamedMaterials;
};

void CollectMeshes(XFrame& frame, const Mat4& parent, std::vector<std::pair<XMeshContainer*, Mat4>>& out) {
    Mat4 combined = frame.transform * parent;
    for (XMeshContainer& m : frame.meshes) out.push_back({&m, combined});
    for (XFrame& child : frame.children) CollectMeshes(child, combined, out);
}

} // namespace

std::string SafeTextureName(std::string_view raw) {
    size_t cut = raw.find_last_of("/\\");
    std::string_view leaf = cut == std::string_view::npos ? raw : raw.substr(cut + 1);
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.size() > 255) return {};
    for (char c : leaf)
        if ((unsigned char)c < 0x20 || c == ':') return {};
    return std::string(leaf);
}

namespace {
bool ParseXFileIn(const uint8_t* data, size_t size, uint32_t meshOptions, const VertexDecl* layout, XFileData& out,
                  std::string* error) {
    out = XFileData{};
    std::vector<XNode> top;
    std::string err;
    bool ok = ParseXTree(data, size, top, &err);
    if (ok) {
        Interpreter in(meshOptions, &err, layout);
        ok = in.Run(top, out);
    }
    if (!ok) {
        out = XFileData{};
        if (error) *error = err.empty() ? "bad data" : err;
    }
    return ok;
}
} // namespace

bool ParseXFile(const uint8_t* data, size_t size, uint32_t meshOptions, XFileData& out, std::string* error) {
    return ParseXFileIn(data, size, meshOptions, nullptr, out, error);
}

bool LoadXFile(std::string_view name, uint32_t meshOptions, XFileData& out) {
    UnclearedVector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) {
        LogLine(std::string(name) + ": cannot be read");
        return false;
    }
    std::string error;
    if (!ParseXFile(bytes.data(), bytes.size(), meshOptions, out, &error)) {
        LogLine(std::string(name) + ": " + error);
        return false;
    }
    return true;
}

bool LoadMeshFromXInMemory(const uint8_t* data, size_t size, uint32_t options, std::unique_ptr<Mesh>& mesh,
                           std::vector<ExtendedMaterial>& materials, bool* hadNormals, std::string* error,
                           const VertexDecl* layout) {
    mesh.reset();
    materials.clear();
    XFileData file;
    // Parts are read with 32-bit indices and narrowed at the end, when they fit.
    if (!ParseXFileIn(data, size, options | kMesh32Bit, layout, file, error)) return false;
    // A part the reader could not make in the layout is brought into it here.
    auto inLayout = [&](std::unique_ptr<Mesh>& m) {
        if (layout && m->GetDeclaration() != *layout) m = m->CloneMesh(m->GetOptions(), *layout);
        return m != nullptr;
    };
    std::vector<std::pair<XMeshContainer*, Mat4>> parts;
    CollectMeshes(file.root, Mat4{}, parts);
    if (parts.empty()) return Fail(error, "the file holds no mesh");
    VertexDecl decl;
    uint32_t faces = 0, vertices = 0;
    bool normals = true;
    for (auto& [part, m] : parts) {
        for (const VertexElement& e : part->mesh->GetDeclaration().Elements())
            if (!decl.Find(e.usage, e.usageIndex)) decl.Append(e.type, e.usage, e.usageIndex);
        faces += part->mesh->GetNumFaces();
        vertices += part->mesh->GetNumVertices();
        normals = normals && part->hadNormals;
    }
    if (!(options & kMesh32Bit) && vertices > 65535) return Fail(error, "more than 65535 vertices need 32-bit indices");
    if (parts.size() == 1 && parts[0].second == Mat4{}) {
        // One mesh where the file puts it, as most files hold: it is taken as read.
        XMeshContainer& only = *parts[0].first;
        if (!only.mesh->ChangeOptions(options) || !inLayout(only.mesh)) return Fail(error, "the mesh is too large");
        mesh = std::move(only.mesh);   // its attribute table was made when it was read
        materials = std::move(only.materials);
        if (hadNormals) *hadNormals = normals;
        return true;
    }
    std::unique_ptr<Mesh> out = Mesh::Create(faces, vertices, options, decl);
    if (!out) return Fail(error, "the mesh is too large");
    uint32_t faceBase = 0, vertexBase = 0, materialBase = 0;
    for (auto& [part, m] : parts) {
        std::unique_ptr<Mesh> piece = part->mesh->CloneMesh(kMesh32Bit, decl);
        if (!piece) return Fail(error, "the mesh is too large");
        bool identity = m == Mat4{};
        for (uint32_t v = 0; v < piece->GetNumVertices(); ++v) {
            if (!identity) {
                piece->SetVec3(v, DeclUsage::Position, TransformCoord(piece->Position(v), m));
                for (DeclUsage u : {DeclUsage::Normal, DeclUsage::Tangent, DeclUsage::Binormal})
                    piece->SetVec3(v, u, Normalize(TransformNormal(piece->GetVec3(v, u), m)));
            }
            std::memcpy(out->Vertex(vertexBase + v), piece->Vertex(v), decl.Stride());
        }
        for (uint32_t f = 0; f < piece->GetNumFaces(); ++f) {
            for (int c = 0; c < 3; ++c) out->Indices()[(faceBase + f) * 3 + c] = piece->Indices()[f * 3 + c] + vertexBase;
            out->Attributes()[faceBase + f] = piece->Attributes()[f] + materialBase;
        }
        faceBase += piece->GetNumFaces();
        vertexBase += piece->GetNumVertices();
        materialBase += uint32_t(part->materials.size());
        for (ExtendedMaterial& mat : part->materials) materials.push_back(std::move(mat));
    }
    out->BuildAttributeTableIfGrouped();
    if (!inLayout(out)) return Fail(error, "the mesh is too large");
    mesh = std::move(out);
    if (hadNormals) *hadNormals = normals;
    return true;
}

bool LoadMeshFromX(std::string_view name, uint32_t options, std::unique_ptr<Mesh>& mesh,
                   std::vector<ExtendedMaterial>& materials, bool* hadNormals, const VertexDecl* layout) {
    mesh.reset();
    materials.clear();
    UnclearedVector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) {
        LogLine(std::string(name) + ": cannot be read");
        return false;
    }
    std::string error;
    if (!LoadMeshFromXInMemory(bytes.data(), bytes.size(), options, mesh, materials, hadNormals, &error, layout)) {
        LogLine(std::string(name) + ": " + error);
        return false;
    }
    return true;
}

} // namespace plat
