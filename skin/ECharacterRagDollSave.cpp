// The rag doll's block of a saved game: clocks, flags, impulses and the head
// pin, then every particle's positions and every constraint's measured length,
// each list behind its count and matched by name on loading. What Init builds
// from the model files is not in the block; the particle count is stored but
// the one Init built is kept, since the loops run over it.
#include "skin/ECharacterRagDoll.h"

#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/SavedBlock.h"
#include "collision/ECollisionMgr.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr size_t kFixedBytes = 291;
constexpr size_t kParticleBytes = 128;
constexpr size_t kConstraintBytes = 136;   // distance and self-collision alike
constexpr size_t kNameBytes = 64;

// Every float of the fixed part and of the particles: positions, impulses
// and times, within the world's reach (which also holds a day of seconds).
constexpr double kBlockReach = plat::meaning::kWorldReach;
// A constraint's length or limit: its particles within the world, its offset
// within the world's reach.
constexpr double kLengthReach = 4 * plat::meaning::kWorldReach;

void Refuse(const char* why) {
    char line[512];
    std::snprintf(line, sizeof line, "ERROR in RagDoll: %s", why);
    Console.Print(line);
}

// Appends the next n bytes; false when the data ends first.
bool Append(plat::ByteReader& in, std::vector<uint8_t>& bytes, int64_t n) {
    if (n < 0 || uint64_t(n) > in.Remaining()) {
        in.Skip(in.Remaining() + 1);   // a short read, as any other
        return false;
    }
    const std::span<const uint8_t> taken = in.Take(size_t(n));
    bytes.insert(bytes.end(), taken.begin(), taken.end());
    return in.Ok();
}

// The block's fields in stored order (see base/SavedBlock.h).
template <class Doll, class Visitor>
void VisitFixedPart(Doll& r, Visitor& v) {
    v.F32(r.m_fTimeStep);
    v.F32(r.m_fStartArg);
    v.F32(r.m_fOne);
    v.F32(r.m_fTimeAccumulator);
    v.U8(r.m_bBlending);
    v.F32(r.m_fBlendTime);
    v.F32(r.m_fBlendElapsed);
    v.U8(r.m_bWorldCollision);
    v.U8(r.m_bStepped);
    v.ParticleCount(r.m_iNumParticles);
    v.Zeros(1);   // reserved
    v.Zeros(4);   // reserved
    for (int i = 0; i < 12; ++i) {
        v.Vector(r.m_vRegionImpulse[i]);
        v.F32(r.m_fRegionImpulseTime[i]);
    }
    v.F32(r.m_fSimTime);
    v.U8(r.m_bHeadPinned);
    v.Vector(r.m_vHeadPin);
    v.U8(r.m_bLyingAtStart);
    v.U8(r.m_bActive);
    v.F64(r.m_dElapsed);
    for (auto& h : r.m_vRootHistory) v.Vector(h);
}

template <class Particle, class Visitor>
void VisitParticle(Particle& p, Visitor& v) {
    v.Vector(p.m_vPos);
    v.Vector(p.m_vPrevPos);
    v.Vector(p.m_vLastPos);
    v.Vector(p.m_vBlendFrom);
    v.Vector(p.m_vBlendTo);
    v.U32(p.m_iContacts);
}

struct Writer : SavedBlockWriter {
    void ParticleCount(int32_t n) { out.WriteI32(n); }
    void Length(float x) { F32(x); }
    void Name(const char* name) { out.WriteFixedText(name, kNameBytes); }
};

struct Reader : SavedBlockReader {
    // Every byte of the block is a flag: 0 or 1.
    void U8(uint8_t& x) {
        const uint8_t value = in.ReadU8();
        if (in.Ok()) check.Whole(value, 0, 1, "a flag");
        Put(x, value);
    }
    // Stored, but the count Init built is the one the loops may trust.
    void ParticleCount(int32_t&) { in.ReadI32(); }
    // A measured length or limit, or its square: the model files keep every
    // offset within the world's reach, so a limit lies within a few reaches
    // and its square within their square.
    void Length(float& x) {
        const float value = in.ReadF32();
        const double most = kLengthReach * kLengthReach;
        finite = finite && std::isfinite(value);
        check.Real(value, -most, most, "a constraint's length");
        Put(x, value);
    }
    void Name(char (&name)[kNameBytes]) { in.ReadFixedText(name, kNameBytes); }
    int32_t Count() {
        const int32_t n = in.ReadI32();
        if (in.Ok() && n < 0) check.Whole(n, 0, INT32_MAX, "a record count");
        return n;
    }
};

// What a block is checked into: the fields of the fixed part alone, and no
// particle or constraint for any name, so every record is passed over.
struct CheckedFixedPart {
    float m_fTimeStep = 0, m_fStartArg = 0, m_fOne = 0, m_fTimeAccumulator = 0;
    uint8_t m_bBlending = 0;
    float m_fBlendTime = 0, m_fBlendElapsed = 0;
    uint8_t m_bWorldCollision = 0, m_bStepped = 0;
    int32_t m_iNumParticles = 0;
    Vec3 m_vRegionImpulse[12] = {};
    float m_fRegionImpulseTime[12] = {};
    float m_fSimTime = 0;
    uint8_t m_bHeadPinned = 0;
    Vec3 m_vHeadPin{};
    uint8_t m_bLyingAtStart = 0, m_bActive = 0;
    double m_dElapsed = 0;
    Vec3 m_vRootHistory[3] = {};

    ZParticle* FindParticle(const char*) { return nullptr; }
    strDistanceConstraint* FindDistanceConstraint(const char*, const char*) { return nullptr; }
    strSelfCollisionConstraint* FindSelfCollisionConstraint(const char*, const char*) { return nullptr; }
};

// The first constraint of a list that joins two names, in either order with
// case ignored, exactly as the list's Find would give it, looked up instead
// of walked: a block names every constraint, so a walk per name would cost
// the square of the list. The constraints are sorted by a hash of their two
// names that ignores case and order; those sharing a hash are tried in list
// order.
template <class Constraint>
class JoinIndex {
public:
    explicit JoinIndex(const std::vector<Constraint>& list) : m_List(list) {
        m_Sorted.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            m_Sorted.push_back({PairHash(list[i].pA->m_szName, list[i].pB->m_szName), uint32_t(i)});
        std::sort(m_Sorted.begin(), m_Sorted.end());
    }
    Constraint* Find(const char* a, const char* b) const {
        const Entry key{PairHash(a, b), 0};
        for (auto it = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), key);
             it != m_Sorted.end() && it->hash == key.hash; ++it) {
            const Constraint& c = m_List[it->index];
            if ((Same(c.pA, a) && Same(c.pB, b)) || (Same(c.pA, b) && Same(c.pB, a)))
                return const_cast<Constraint*>(&c);
        }
        return nullptr;
    }

private:
    struct Entry {
        uint64_t hash;
        uint32_t index;
        bool operator<(const Entry& o) const { return hash != o.hash ? hash < o.hash : index < o.index; }
    };
    static bool Same(const ZParticle* p, const char* name) { return plat::EqualNoCaseAscii(p->m_szName, name); }
    static uint64_t NameHash(const char* name) {
        uint64_t h = 1469598103934665603ull;   // FNV-1a over the folded name
        for (const char* c = name; *c; ++c) h = (h ^ uint8_t(plat::FoldAscii(*c))) * 1099511628211ull;
        return h;
    }
    static uint64_t PairHash(const char* a, const char* b) {
        const uint64_t x = NameHash(a), y = NameHash(b);
        return (x < y ? x : y) * 31 + (x < y ? y : x);
    }
    const std::vector<Constraint>& m_List;
    std::vector<Entry> m_Sorted;
};

// A rag doll's records by name while its block is stored into it.
struct StoredInto {
    explicit StoredInto(ECharacterRagDoll& d)
        : doll(d), distances(d.m_DistanceConstraints), selfCollisions(d.m_SelfCollisionConstraints) {}
    ZParticle* FindParticle(const char* name) { return doll.FindParticle(name); }
    strDistanceConstraint* FindDistanceConstraint(const char* a, const char* b) { return distances.Find(a, b); }
    strSelfCollisionConstraint* FindSelfCollisionConstraint(const char* a, const char* b) {
        return selfCollisions.Find(a, b);
    }
    ECharacterRagDoll& doll;
    JoinIndex<strDistanceConstraint> distances;
    JoinIndex<strSelfCollisionConstraint> selfCollisions;
};

// The whole block: the fixed part, then the particles, the distance
// constraints and the self-collision constraints behind their counts. Records
// the model files do not define, and every record while checking, are read
// into scratch and so passed over.
template <class Doll, class Records>
void WalkBlock(Doll& doll, Records& records, Reader& r) {
    VisitFixedPart(doll, r);
    ZParticle scratchParticle;
    char name[kNameBytes], other[kNameBytes];
    for (int32_t n = r.Count(), i = 0; i < n && r.in.Ok(); ++i) {
        r.Name(name);
        ZParticle* p = r.store ? records.FindParticle(name) : nullptr;
        VisitParticle(p ? *p : scratchParticle, r);
    }
    float scratch[2];
    for (int32_t n = r.Count(), i = 0; i < n && r.in.Ok(); ++i) {
        r.Name(name);
        r.Name(other);
        strDistanceConstraint* c = r.store ? records.FindDistanceConstraint(name, other) : nullptr;
        r.Length(c ? c->fRestLength : scratch[0]);
        r.Length(c ? c->fRestLength2 : scratch[1]);
    }
    for (int32_t n = r.Count(), i = 0; i < n && r.in.Ok(); ++i) {
        r.Name(name);
        r.Name(other);
        strSelfCollisionConstraint* c = r.store ? records.FindSelfCollisionConstraint(name, other) : nullptr;
        r.Length(c ? c->fLimit : scratch[0]);
        r.Length(c ? c->fLimit2 : scratch[1]);
    }
}

} // namespace

bool ECharacterRagDoll::Save(plat::ByteWriter& out) const {
    Writer w{{out}};
    VisitFixedPart(*this, w);

    out.WriteI32(CountParticles());
    if (m_iNumParticles > 0)
        for (const ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) {
            w.Name(p->m_szName);
            VisitParticle(*p, w);
        }

    out.WriteI32(int32_t(m_DistanceConstraints.size()));
    for (const strDistanceConstraint& c : m_DistanceConstraints) {
        w.Name(c.pA->m_szName);
        w.Name(c.pB->m_szName);
        w.Length(c.fRestLength);
        w.Length(c.fRestLength2);
    }
    out.WriteI32(int32_t(m_SelfCollisionConstraints.size()));
    for (const strSelfCollisionConstraint& c : m_SelfCollisionConstraints) {
        w.Name(c.pA->m_szName);
        w.Name(c.pB->m_szName);
        w.Length(c.fLimit);
        w.Length(c.fLimit2);
    }
    return out.Ok();
}

bool ECharacterRagDoll::ReadBlock(plat::ByteReader& stream, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!Append(stream, bytes, int64_t(kFixedBytes))) {
        Refuse("the saved game ends inside a rag doll's block");
        return false;
    }
    for (size_t itemBytes : {kParticleBytes, kConstraintBytes, kConstraintBytes}) {
        const size_t at = bytes.size();
        if (!Append(stream, bytes, 4)) {
            Refuse("the saved game ends inside a rag doll's block");
            return false;
        }
        const int32_t count = int32_t(plat::LoadU32(bytes.data() + at));
        const int64_t left = int64_t(stream.Remaining());
        if (count < 0 || int64_t(count) > left / int64_t(itemBytes)) {
            char why[160];
            std::snprintf(why, sizeof why, "a rag doll's block counts %d records that the saved game does not hold",
                          int(count));
            Refuse(why);
            return false;
        }
        if (!Append(stream, bytes, int64_t(count) * int64_t(itemBytes))) {
            Refuse("the saved game ends inside a rag doll's block");
            return false;
        }
    }
    return true;
}

bool ECharacterRagDoll::CheckBlock(const uint8_t* bytes, size_t size) {
    // Nothing is stored while checking: the walk needs only places for the
    // fields of the fixed part to go.
    CheckedFixedPart scratch;
    Reader check{{plat::ByteReader(bytes, size)}};
    check.reach = kBlockReach;
    WalkBlock(scratch, scratch, check);
    if (!check.Ok() || check.in.Remaining() != 0) {
        const std::string fault = !check.Ok() ? check.Fault() : std::to_string(check.in.Remaining()) + " bytes follow its end";
        Refuse(("a rag doll's block of the saved game is damaged: " + fault + "; block refused").c_str());
        return false;
    }
    return true;
}

bool ECharacterRagDoll::LoadBlock(const uint8_t* bytes, size_t size) {
    if (!CheckBlock(bytes, size)) return false;
    Reader store{{plat::ByteReader(bytes, size), true}};
    StoredInto records(*this);
    WalkBlock(*this, records, store);

    // The next gathering makes a new finder around wherever the body lies now.
    CollisionMgr.RemoveFinder(m_pCollisionFinder);
    m_pCollisionFinder = nullptr;
    RefreshDistanceTable();
    RefreshSelfCollisionTable();
    return true;
}

bool ECharacterRagDoll::Load(plat::ByteReader& stream) {
    std::vector<uint8_t> bytes;
    return ReadBlock(stream, bytes) && LoadBlock(bytes.data(), bytes.size());
}
