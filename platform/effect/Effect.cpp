// The effect runtime: compiles the passes of an effect file into device
// programs, keeps parameter values on the CPU and sends to each program only
// what changed since it last drew, and sets and restores the pass states.
#include "platform/effect/Effect.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace plat::effect {

using gfx::Ref;

// A parameter's CPU copy is the source of truth. The setters write here and raise version, and
// Upload compares that version with the one each program binding last sent. Numbers live in floats
// or ints according to the declared type, never in both.
struct Effect::Parameter {
    ParameterDecl decl;
    std::vector<float> floats;   // Float parameters
    std::vector<int32_t> ints;   // Int and Bool parameters
    Ref<gfx::BaseTexture> texture;
    uint32_t stage = 0;          // texture parameters: the sampler stage
    // Starts at 1 while Binding::sent starts at 0, so a program that has never drawn sees every
    // parameter as changed and sends the declared initial values.
    uint64_t version = 1;        // raised by every change
    std::vector<AnnotationDecl> annotations;
    // Matrix arrays in a uniform block: the leading words an upload sends,
    // reaching the end of every write since the last upload. A skinned draw
    // sets only the bones it uses, so only those cross to the device; the
    // first upload sends the whole declared value.
    uint32_t blockWords = 0;
    // Tells Written whether blockWords describes data already on its way to the device (true:
    // start a new range) or still waiting (false: extend the range).
    bool blockSent = false;

    bool IsTexture() const { return decl.cls == ParamClass::Object; }
    bool IsFloat() const { return decl.type == ParamType::Float; }
    // Size in 4-byte words of the whole value. An array of 3 elements with 4 components each takes
    // 12.
    uint32_t Words() const { return decl.Count() * decl.Components(); }
};

// Links one parameter to one program. The sent version is kept per binding because uniforms belong
// to a program: a change uploaded to one program is still due in the others that use the same
// parameter.
struct Effect::Binding {
    enum class How : uint8_t { Floats, Ints, Block, Sampler };
    uint32_t parameter = 0;
    How how = How::Floats;
    // For How::Block this is the index FindUniformBlock returned; for the other kinds it is the
    // location reported by Uniforms(). The value has no meaning without how.
    int location = -1;           // uniform location, or block index
    uint64_t sent = 0;           // the parameter version this program has
    bool stageSent = false;      // samplers: the stage number is in the program
};

// A compiled program shared by every pass with the same sources. An entry that failed to link is
// kept too, with linked false and no bindings, so that later passes with the same key find the
// failure instead of compiling again.
struct Effect::ProgramEntry {
    Ref<gfx::Program> program;
    std::vector<Binding> bindings;
    bool linked = false;
};

struct Effect::Pass {
    std::string name;
    // Index into m_programs rather than a pointer, as that vector grows while Build runs and moves
    // its entries.
    size_t program = 0;
    std::vector<StateSetting> states;
    std::vector<AnnotationDecl> annotations;
};

// The valid flag is settled once in Build: every pass must have linked and must fit the device's
// stencil abilities. Begin refuses a technique without it.
struct Effect::Technique {
    std::string name;
    std::vector<Pass> passes;
    std::vector<AnnotationDecl> annotations;
    bool valid = false;
};

// The elements a handle reaches: a whole parameter or one element of an array.
struct Effect::View {
    // Index into m_parameters. For a whole parameter first is 0 and count is decl.Count(); for one
    // array element first is its index and count is 1, so the same offset arithmetic serves both.
    uint32_t parameter = 0;
    uint32_t first = 0, count = 0;   // elements
};

// What Begin found on the device and End puts back.
struct Effect::Saved {
    // The values that were set before Begin, one entry per distinct render state that any pass of
    // the technique touches.
    std::vector<StateSetting> states;
    struct Stage {
        uint32_t stage;
        Ref<gfx::BaseTexture> texture;
        // In the order of kSamplerStates, so that End can write them back with the same index.
        uint32_t values[8];
    };
    std::vector<Stage> stages;
    Ref<gfx::Program> program;
    // Needed beside program because a null program is a legitimate thing to restore: the flag
    // separates "none was set" from "not saved".
    bool programSaved = false;
};

namespace {
// The order here must match SamplerValues: index k of one is paired with index k of the other when
// Upload sets a stage and when Begin and End save and restore it.
const gfx::SamplerState kSamplerStates[8] = {
    gfx::SamplerState::AddressU,  gfx::SamplerState::AddressV,  gfx::SamplerState::AddressW,
    gfx::SamplerState::MagFilter, gfx::SamplerState::MinFilter, gfx::SamplerState::MipFilter,
    gfx::SamplerState::MipMapLodBias, gfx::SamplerState::MaxAnisotropy,
};

void SamplerValues(const SamplerStates& s, uint32_t out[8]) {
    out[0] = s.addressU;
    out[1] = s.addressV;
    out[2] = s.addressW;
    out[3] = s.magFilter;
    out[4] = s.minFilter;
    out[5] = s.mipFilter;
    // The slots are uint32_t, so the bias goes in through FloatBits; a plain conversion would lose
    // its fraction and its sign.
    out[6] = gfx::FloatBits(s.mipLodBias);
    out[7] = s.maxAnisotropy;
}
} // namespace

// Leaves the effect empty. Create is the way to a usable one, as it parses the source and runs
// Build before handing the object out.
Effect::Effect(gfx::Device* device) : m_device(device) {}

// Defined here and not in the header because the nested structs are complete only in this file,
// and destroying the members needs their full definitions.
Effect::~Effect() = default;

// The caller's pointer is cleared first and filled only after Build succeeds, so a failure leaves
// it null and a half-built effect is destroyed on return. Empty source or no device is
// InvalidCall; a source that does not parse is kInvalidData, with the parser's text in errors when
// the caller asked for it.
Result Effect::Create(gfx::Device* device, std::string_view source, std::string_view fileName,
                      std::unique_ptr<Effect>& out, std::string* errors) {
    out.reset();
    if (errors) errors->clear();
    if (!device || source.empty()) {
        if (errors) *errors = device ? "the effect source is empty" : "there is no device to compile the effect on";
        return Result::InvalidCall;
    }
    EffectSource parsed;
    std::string error;
    if (!ParseEffect(source, fileName, parsed, error)) {
        if (errors) *errors = error;
        return kInvalidData;
    }
    std::unique_ptr<Effect> effect(new Effect(device));
    effect->m_fileName = std::string(fileName);
    Result r = effect->Build(parsed, errors);
    if (!Succeeded(r)) return r;
    out = std::move(effect);
    return Result::Ok;
}

// Turns the parsed declarations into parameters, then compiles the techniques in file order.
// Handles and bindings are indices into the vectors filled here, so those vectors must keep their
// order and size afterwards.
Result Effect::Build(const EffectSource& source, std::string* errors) {
    uint32_t stage = 0;
    for (const ParameterDecl& d : source.parameters) {
        Parameter p;
        p.decl = d;
        p.annotations = d.annotations;
        if (p.IsTexture()) {
            // Texture parameters get consecutive stages in declaration order across the whole
            // file, so a texture keeps its stage in every program. With texture, float, texture
            // the stages are 0 and 1.
            p.stage = stage++;
        } else if (p.IsFloat()) {
            // Starts at zero and then takes the declared numbers. The loop stops at the shorter of
            // the two lists: 2 initial numbers for 4 components leave the last two at zero, and
            // surplus numbers are dropped.
            p.floats.assign(p.Words(), 0.0f);
            // The first upload of a block must cover the full value, so the range starts at the
            // whole size.
            p.blockWords = p.Words();
            for (size_t i = 0; i < d.initial.size() && i < p.floats.size(); ++i) p.floats[i] = float(d.initial[i]);
        } else {
            p.ints.assign(p.Words(), 0);
            for (size_t i = 0; i < d.initial.size() && i < p.ints.size(); ++i) p.ints[i] = int32_t(d.initial[i]);
        }
        m_parameters.push_back(std::move(p));
    }

    // One program per distinct pair of sources: the permutations of a family
    // differ, but a pass used by several techniques is compiled once. The
    // sources follow from the switches and the two functions, which make the
    // key: the texts themselves, each as long as the file, would be kept for
    // every program.
    std::map<std::string, size_t> compiled;
    for (const TechniqueDecl& td : source.techniques) {
        Technique t;
        t.name = td.name;
        t.annotations = td.annotations;
        // A technique may take its passes from another one, named by the index passesOf, while its
        // name, annotations and switches stay its own. The same pass text can therefore compile to
        // different programs.
        const TechniqueDecl& body = source.techniques[td.passesOf];
        for (const PassDecl& pd : body.passes) {
            Pass pass;
            pass.name = pd.name;
            pass.states = pd.states;
            pass.annotations = pd.annotations;
            // Newlines keep the parts of the key apart. Functions VS and PS with a switch FOG set
            // to 1 give "VS\nPS\nFOG=1". Switches enter in their listed order, so the same set in
            // another order counts as a different program.
            std::string key = pd.vertex + '\n' + pd.fragment;
            for (const auto& [name, value] : td.switches) key += '\n' + name + '=' + value;
            auto found = compiled.find(key);
            if (found != compiled.end()) {
                // The states, name and annotations still belong to this pass; only the program is
                // shared, and with it the record of what has been sent.
                pass.program = found->second;
                t.passes.push_back(std::move(pass));
                continue;
            }
            std::pair<std::string, std::string> text;
            PassSources(source, td, pd, text.first, text.second);
            ProgramEntry entry;
            std::string log;
            Result r = m_device->CreateProgram(text.first, text.second, entry.program, &log);
            // Only a log starting with "link: " lets the build go on: the pairing of stages
            // failed, which costs the techniques that use it their valid flag. Any other failure,
            // including one with an empty log, stops the whole effect.
            if (!Succeeded(r) && log.rfind("link: ", 0) != 0) {
                // Compile errors are errors of the file, whatever the technique.
                if (errors) {
                    *errors = "technique " + td.name + ", pass " + pd.name + ": ";
                    *errors += log.empty() ? std::string("the device could not make the program")
                                           : MapCompilerLog(log, source.fileName, pd.line);
                }
                return kInvalidData;
            }
            entry.linked = Succeeded(r);
            if (entry.linked) {
                // Goes from the uniforms the program reports to the parameters of the same name. A
                // parameter the program does not report gets no binding, so changing it costs that
                // program no upload.
                for (const gfx::UniformInfo& u : entry.program->Uniforms()) {
                    for (uint32_t i = 0; i < m_parameters.size(); ++i) {
                        const Parameter& p = m_parameters[i];
                        if (p.decl.inBlock || p.decl.name != u.name) continue;
                        Binding b;
                        b.parameter = i;
                        b.location = u.location;
                        b.how = p.IsTexture() ? Binding::How::Sampler
                                : p.IsFloat() ? Binding::How::Floats
                                              : Binding::How::Ints;
                        entry.bindings.push_back(b);
                    }
                }
                // Block parameters are looked up separately, by the name BlockName derives from
                // the parameter's own, since the loop above skips them. A negative index means
                // this program has no such block.
                for (uint32_t i = 0; i < m_parameters.size(); ++i) {
                    if (!m_parameters[i].decl.inBlock) continue;
                    int block = entry.program->FindUniformBlock(BlockName(m_parameters[i].decl.name));
                    if (block < 0) continue;
                    Binding b;
                    b.parameter = i;
                    b.how = Binding::How::Block;
                    b.location = block;
                    entry.bindings.push_back(b);
                }
            }
            // The index is taken before the push_back below, so it is the position the new entry
            // is about to get. The key must be stored for failed links as well.
            compiled.emplace(std::move(key), m_programs.size());
            pass.program = m_programs.size();
            m_programs.push_back(std::move(entry));
            t.passes.push_back(std::move(pass));
        }
        // Runs after all passes are in place. One unlinked or unsupported pass makes the whole
        // technique invalid, yet it stays in the list so that it can be found by name and
        // ValidateTechnique can report Fail.
        t.valid = true;
        for (const Pass& pass : t.passes)
            if (!m_programs[pass.program].linked || !PassFitsDevice(pass)) t.valid = false;
        m_techniques.push_back(std::move(t));
    }
    return Result::Ok;
}

// Only states that switch something on can exclude a pass: StencilEnable with value 0 fits a
// device without stencil. Two-sided stencil needs its own capability bit, so a device with other
// stencil abilities can still be refused.
bool Effect::PassFitsDevice(const Pass& pass) const {
    uint32_t caps = m_device->GetDeviceCaps().stencilCaps;
    for (const StateSetting& s : pass.states) {
        if (s.state == gfx::RenderState::StencilEnable && s.value && !caps) return false;
        if (s.state == gfx::RenderState::TwoSidedStencilMode && s.value && !(caps & gfx::kStencilCapsTwoSided))
            return false;
    }
    return true;
}

Result Effect::GetDesc(EffectDesc& out) const {
    out.parameters = uint32_t(m_parameters.size());
    out.techniques = uint32_t(m_techniques.size());
    return Result::Ok;
}

// ---- Handles ----------------------------------------------------------------------------

const Effect::Parameter* Effect::ParameterOf(Handle h) const {
    // Accepts element handles as well and returns the parameter that holds the element. Null for
    // anything Resolve rejects.
    View v;
    return Resolve(h, v) ? &m_parameters[v.parameter] : nullptr;
}

// The common gate of the value methods: it turns a handle into a range of elements, or fails. A
// name handle is searched for on every call and works with any effect having such a parameter; an
// index handle is accepted only by the effect that made it. Technique, pass and annotation handles
// fail.
bool Effect::Resolve(Handle h, View& view) const {
    if (h.m_kind == Handle::Kind::Name) {
        for (uint32_t i = 0; i < m_parameters.size(); ++i)
            if (m_parameters[i].decl.name == h.m_name) {
                // The first parameter with the name wins.
                view = {i, 0, m_parameters[i].decl.Count()};
                return true;
            }
        return false;
    }
    if (h.m_owner != this || h.m_index >= m_parameters.size()) return false;
    if (h.m_kind == Handle::Kind::Parameter) {
        view = {h.m_index, 0, m_parameters[h.m_index].decl.Count()};
        return true;
    }
    // The sub-index is tested against Count() here, so callers can compute offsets from the view
    // without checking it again.
    if (h.m_kind == Handle::Kind::Element && h.m_sub < m_parameters[h.m_index].decl.Count()) {
        view = {h.m_index, h.m_sub, 1};
        return true;
    }
    return false;
}

// Returns -1 for a handle that names no technique here. Name handles are compared with the
// technique names, and the first match counts; index handles must come from this effect.
int Effect::TechniqueIndex(Handle h) const {
    if (h.m_kind == Handle::Kind::Name) {
        for (size_t i = 0; i < m_techniques.size(); ++i)
            if (m_techniques[i].name == h.m_name) return int(i);
        return -1;
    }
    if (h.m_kind != Handle::Kind::Technique || h.m_owner != this || h.m_index >= m_techniques.size()) return -1;
    return int(h.m_index);
}

// An empty parent means the top level, where index counts parameters in declaration order. With a
// parent the call asks for an array element.
Handle Effect::GetParameter(Handle parent, uint32_t index) const {
    if (!parent) return index < m_parameters.size() ? Handle(this, Handle::Kind::Parameter, index) : Handle();
    return GetParameterElement(parent, index);
}

// Only top-level names exist, so a parent gives an empty handle. The result carries the index,
// which spares later calls the search by name.
Handle Effect::GetParameterByName(Handle parent, const char* name) const {
    if (parent || !name) return {};
    View v;
    return Resolve(Handle(name), v) ? Handle(this, Handle::Kind::Parameter, v.parameter) : Handle();
}

Handle Effect::GetParameterElement(Handle parameter, uint32_t index) const {
    View v;
    // The view must cover the whole parameter: a handle to one element of a longer array has count
    // 1 and cannot be indexed further.
    if (!Resolve(parameter, v) || v.count != m_parameters[v.parameter].decl.Count()) return {};
    const ParameterDecl& d = m_parameters[v.parameter].decl;
    // A parameter declared without an array has elements 0 and therefore no element handles, not
    // even for index 0.
    if (!d.elements || index >= d.elements) return {};
    return Handle(this, Handle::Kind::Element, v.parameter, index);
}

Result Effect::GetParameterDesc(Handle parameter, ParameterDesc& out) const {
    View v;
    if (!Resolve(parameter, v)) return Result::InvalidCall;
    const Parameter& p = m_parameters[v.parameter];
    // Points into the effect's own string, so it is valid only as long as the effect lives. The
    // same holds for the technique and pass names.
    out.name = p.decl.name.c_str();
    out.cls = p.decl.cls;
    out.type = p.decl.type;
    out.rows = p.decl.rows;
    out.columns = p.decl.columns;
    // An element is described as a plain value: no array size, no annotations, and the bytes of
    // one element. For an array of 3 four-component vectors the parameter reports 3 * 4 * 4 = 48
    // bytes and an element 16. Textures report 0.
    bool element = parameter.m_kind == Handle::Kind::Element;
    out.elements = element ? 0 : p.decl.elements;
    out.annotations = element ? 0 : uint32_t(p.annotations.size());
    out.bytes = p.IsTexture() ? 0 : v.count * p.decl.Components() * 4;
    return Result::Ok;
}

Handle Effect::GetTechnique(uint32_t index) const {
    return index < m_techniques.size() ? Handle(this, Handle::Kind::Technique, index) : Handle();
}

Handle Effect::GetTechniqueByName(const char* name) const {
    int i = name ? TechniqueIndex(Handle(name)) : -1;
    return i < 0 ? Handle() : Handle(this, Handle::Kind::Technique, uint32_t(i));
}

Result Effect::GetTechniqueDesc(Handle technique, TechniqueDesc& out) const {
    int i = TechniqueIndex(technique);
    if (i < 0) return Result::InvalidCall;
    const Technique& t = m_techniques[size_t(i)];
    out.name = t.name.c_str();
    out.passes = uint32_t(t.passes.size());
    out.annotations = uint32_t(t.annotations.size());
    return Result::Ok;
}

Handle Effect::GetPass(Handle technique, uint32_t index) const {
    int i = TechniqueIndex(technique);
    if (i < 0 || index >= m_techniques[size_t(i)].passes.size()) return {};
    // A pass handle holds the technique in m_index and the pass in m_sub. Both are checked here,
    // which is what lets GetPassDesc and AnnotationsOf index with them directly.
    return Handle(this, Handle::Kind::Pass, uint32_t(i), index);
}

Handle Effect::GetPassByName(Handle technique, const char* name) const {
    int i = TechniqueIndex(technique);
    if (i < 0 || !name) return {};
    const Technique& t = m_techniques[size_t(i)];
    for (uint32_t k = 0; k < t.passes.size(); ++k)
        if (t.passes[k].name == name) return Handle(this, Handle::Kind::Pass, uint32_t(i), k);
    return {};
}

Result Effect::GetPassDesc(Handle pass, PassDesc& out) const {
    // The kind and owner tests are enough: GetPass and GetPassByName make handles only for
    // existing passes, and the technique list stays as Build left it. A name handle is refused,
    // since a pass name needs its technique.
    if (pass.m_kind != Handle::Kind::Pass || pass.m_owner != this) return Result::InvalidCall;
    const Pass& p = m_techniques[pass.m_index].passes[pass.m_sub];
    out.name = p.name.c_str();
    out.annotations = uint32_t(p.annotations.size());
    return Result::Ok;
}

// Finds the annotation list behind any kind of handle, or null. Elements have none of their own.
// For a name that both a parameter and a technique bear, the parameter wins; GetAnnotation has to
// follow the same rule, or the packed owner would not match the list.
const std::vector<AnnotationDecl>* Effect::AnnotationsOf(Handle h) const {
    if (h.m_kind == Handle::Kind::Pass) {
        if (h.m_owner != this) return nullptr;
        return &m_techniques[h.m_index].passes[h.m_sub].annotations;
    }
    if (h.m_kind == Handle::Kind::Technique) {
        int i = TechniqueIndex(h);
        return i < 0 ? nullptr : &m_techniques[size_t(i)].annotations;
    }
    if (h.m_kind == Handle::Kind::Element) return nullptr;
    if (h.m_kind == Handle::Kind::Name && TechniqueIndex(h) >= 0 && !ParameterOf(h))
        return &m_techniques[size_t(TechniqueIndex(h))].annotations;
    const Parameter* p = ParameterOf(h);
    return p ? &p->annotations : nullptr;
}

// An annotation handle: m_index is the owner's kind and index packed, m_sub the
// annotation. Kept simple: the owner handle is rebuilt from the packed number.
namespace {
constexpr uint32_t kOwnerParameter = 0, kOwnerTechnique = 1, kOwnerPass = 2;
// Two bits of kind, 14 of index, 16 of sub. Pass 3 of technique 5 becomes 2 << 30 | 5 << 16 | 3 =
// 0x80050003. An index has to stay below 16384 and a sub-index below 65536 to come back unchanged.
uint32_t PackOwner(uint32_t kind, uint32_t index, uint32_t sub) { return kind << 30 | (index & 0x3FFFu) << 16 | (sub & 0xFFFFu); }
} // namespace

Handle Effect::GetAnnotation(Handle object, uint32_t index) const {
    const std::vector<AnnotationDecl>* list = AnnotationsOf(object);
    if (!list || index >= list->size()) return {};
    uint32_t packed;
    // The order of these cases mirrors AnnotationsOf. A name counts as a technique only when no
    // parameter bears it.
    if (object.m_kind == Handle::Kind::Pass) {
        packed = PackOwner(kOwnerPass, object.m_index, object.m_sub);
    } else if (object.m_kind == Handle::Kind::Technique ||
               (object.m_kind == Handle::Kind::Name && !ParameterOf(object))) {
        packed = PackOwner(kOwnerTechnique, uint32_t(TechniqueIndex(object)), 0);
    } else {
        View v;
        // The result needs no test: a non-null list for this kind of object means that the same
        // handle was resolved a moment ago.
        Resolve(object, v);
        packed = PackOwner(kOwnerParameter, v.parameter, 0);
    }
    return Handle(this, Handle::Kind::Annotation, packed, index);
}

Handle Effect::GetAnnotationByName(Handle object, const char* name) const {
    const std::vector<AnnotationDecl>* list = AnnotationsOf(object);
    if (!list || !name) return {};
    for (uint32_t i = 0; i < list->size(); ++i)
        if ((*list)[i].name == name) return GetAnnotation(object, i);
    return {};
}

// Undoes PackOwner and checks every index against its list. Null also means "not an annotation
// handle", which is how GetBool, GetInt and GetFloat decide whether to read a parameter instead.
const AnnotationDecl* Effect::AnnotationOf(Handle h) const {
    if (h.m_kind != Handle::Kind::Annotation || h.m_owner != this) return nullptr;
    uint32_t kind = h.m_index >> 30, index = (h.m_index >> 16) & 0x3FFFu, sub = h.m_index & 0xFFFFu;
    const std::vector<AnnotationDecl>* list = nullptr;
    if (kind == kOwnerParameter && index < m_parameters.size()) list = &m_parameters[index].annotations;
    if (kind == kOwnerTechnique && index < m_techniques.size()) list = &m_techniques[index].annotations;
    if (kind == kOwnerPass && index < m_techniques.size() && sub < m_techniques[index].passes.size())
        list = &m_techniques[index].passes[sub].annotations;
    return list && h.m_sub < list->size() ? &(*list)[h.m_sub] : nullptr;
}

// ---- Techniques ------------------------------------------------------------------------

Result Effect::ValidateTechnique(Handle technique) const {
    // InvalidCall means there is no such technique, while Fail means it exists but cannot be drawn
    // on this device.
    int i = TechniqueIndex(technique);
    if (i < 0) return Result::InvalidCall;
    return m_techniques[size_t(i)].valid ? Result::Ok : Result::Fail;
}

// Walks in file order, starting behind the given technique or at the first one for an empty
// handle. Finding no more is not an error: the result is Ok with an empty handle, so a caller's
// loop must test the handle.
Result Effect::FindNextValidTechnique(Handle after, Handle* out) const {
    if (!out) return Result::InvalidCall;
    *out = Handle();
    size_t start = 0;
    if (after) {
        int i = TechniqueIndex(after);
        if (i < 0) return Result::InvalidCall;
        start = size_t(i) + 1;
    }
    for (size_t i = start; i < m_techniques.size(); ++i)
        if (m_techniques[i].valid) {
            *out = Handle(this, Handle::Kind::Technique, uint32_t(i));
            break;
        }
    return Result::Ok;
}

Result Effect::SetTechnique(Handle technique) {
    // Begin, BeginPass and CommitChanges all go through m_current, so it may not change between
    // Begin and End.
    if (m_begun) return Result::InvalidCall;
    // A handle that finds nothing leaves no current technique at all, and Begin then fails until
    // another one is set. A technique that is not valid is accepted here and refused by Begin.
    m_current = TechniqueIndex(technique);
    return m_current < 0 ? Result::InvalidCall : Result::Ok;
}

Handle Effect::GetCurrentTechnique() const {
    return m_current < 0 ? Handle() : Handle(this, Handle::Kind::Technique, uint32_t(m_current));
}

// ---- Drawing ---------------------------------------------------------------------------------

Result Effect::Begin(uint32_t* passes, uint32_t flags) {
    // Zeroed before the checks, so a caller that loops over the pass count draws nothing when
    // Begin fails.
    if (passes) *passes = 0;
    if (m_begun || m_current < 0 || !m_techniques[size_t(m_current)].valid) return Result::InvalidCall;
    const Technique& t = m_techniques[size_t(m_current)];
    m_begun = true;
    m_pass = -1;
    m_beginFlags = flags;
    // Created even when nothing is to be saved; End then finds empty lists and restores nothing.
    m_saved = std::make_unique<Saved>();
    if (!(flags & kDoNotSaveState)) {
        // Everything the technique can touch is read now, before the first pass changes it. States
        // that occur in several passes are stored once, and so are stages.
        for (const Pass& p : t.passes) {
            for (const StateSetting& s : p.states) {
                bool known = std::any_of(m_saved->states.begin(), m_saved->states.end(),
                                         [&](const StateSetting& o) { return o.state == s.state; });
                if (!known) m_saved->states.push_back({s.state, m_device->GetRenderState(s.state)});
            }
            // Skips textures and sampler states together, as both are kept per stage. The render
            // states above and the program below are still saved.
            if (flags & kDoNotSaveSamplerState) continue;
            for (const Binding& b : m_programs[p.program].bindings) {
                if (b.how != Binding::How::Sampler) continue;
                uint32_t stage = m_parameters[b.parameter].stage;
                bool known = std::any_of(m_saved->stages.begin(), m_saved->stages.end(),
                                         [&](const Saved::Stage& o) { return o.stage == stage; });
                if (known) continue;
                // The Ref keeps the previous texture in hold until End sets it again, even if its
                // other owners let it go meanwhile.
                Saved::Stage st{stage, Ref<gfx::BaseTexture>::Share(m_device->GetTexture(stage)), {}};
                for (int k = 0; k < 8; ++k) m_device->GetSamplerState(stage, kSamplerStates[k], &st.values[k]);
                m_saved->stages.push_back(std::move(st));
            }
        }
        if (!(flags & kDoNotSaveShaderState)) {
            m_saved->program = Ref<gfx::Program>::Share(m_device->GetProgram());
            m_saved->programSaved = true;
        }
    }
    if (passes) *passes = uint32_t(t.passes.size());
    return Result::Ok;
}

// Brings the current program up to date. With begin true (BeginPass) it also sets whatever lives
// on the device and not in the program, namely blocks, textures and sampler states, because other
// drawing may have replaced it. With begin false (CommitChanges) only changed versions are sent.
void Effect::Upload(ProgramEntry& entry, bool begin) {
    for (Binding& b : entry.bindings) {
        Parameter& p = m_parameters[b.parameter];
        switch (b.how) {
        case Binding::How::Floats:
            // Uniform values stay with their program, so an unchanged version needs no call even
            // at the start of a pass.
            if (b.sent != p.version) m_device->SetUniformFloats(b.location, p.floats.data(), p.decl.Count());
            break;
        case Binding::How::Ints:
            if (b.sent != p.version) m_device->SetUniformInts(b.location, p.ints.data(), p.decl.Count());
            break;
        case Binding::How::Block:
            // Every program shares the block binding points: fill it for each pass.
            if (begin || b.sent != p.version)
            {
                // blockWords counts 4-byte words and the call takes bytes: 10 matrices are 160
                // words and 640 bytes. The range starts at word 0, so elements in front of the
                // last one written go along from the CPU copy.
                m_device->SetUniformBlock(b.location, p.floats.data(), p.blockWords * 4);
                p.blockSent = true;
            }
            break;
        case Binding::How::Sampler: {
            // The stage number never changes after Build, so each program needs it once.
            // OnResetDevice clears the flag to have it sent again.
            if (!b.stageSent) {
                int32_t stage = int32_t(p.stage);
                m_device->SetUniformInts(b.location, &stage, 1);
                b.stageSent = true;
            }
            // Sampler states come from the declaration and have no setter, so they cannot change
            // inside a pass and CommitChanges need not repeat them.
            if (begin) {
                uint32_t values[8];
                SamplerValues(p.decl.sampler, values);
                for (int k = 0; k < 8; ++k) m_device->SetSamplerState(p.stage, kSamplerStates[k], values[k]);
            }
            if (begin || b.sent != p.version) m_device->SetTexture(p.stage, p.texture.Get());
            break;
        }
        }
        // Recorded per binding, after the value has gone out. Another program with the same
        // parameter keeps its older number and sends the value when its turn comes.
        b.sent = p.version;
    }
}

// Needs a running Begin and no open pass. States go first, then the program, then the values: the
// uniform calls in Upload name only a location, so the right program must already be current.
Result Effect::BeginPass(uint32_t pass) {
    if (!m_begun || m_pass >= 0) return Result::InvalidCall;
    const Technique& t = m_techniques[size_t(m_current)];
    if (pass >= t.passes.size()) return Result::InvalidCall;
    const Pass& p = t.passes[pass];
    ProgramEntry& entry = m_programs[p.program];
    m_pass = int(pass);
    for (const StateSetting& s : p.states) m_device->SetRenderState(s.state, s.value);
    m_device->SetProgram(entry.program.Get());
    Upload(entry, true);
    return Result::Ok;
}

// For values changed between BeginPass and EndPass. Without this call a setter alters only the CPU
// copy, and the draws that follow in the same pass keep the old value.
Result Effect::CommitChanges() {
    if (!m_begun || m_pass < 0) return Result::InvalidCall;
    Upload(m_programs[m_techniques[size_t(m_current)].passes[size_t(m_pass)].program], false);
    return Result::Ok;
}

// Closes the pass without touching the device. The pass's states stay set until the next pass or
// End overwrites them, so a pass cannot count on defaults it does not set itself.
Result Effect::EndPass() {
    if (!m_begun || m_pass < 0) return Result::InvalidCall;
    m_pass = -1;
    return Result::Ok;
}

// Also closes a pass left open. Values go back in the categories Begin saved; whatever its flags
// excluded stays as the last pass left it.
Result Effect::End() {
    if (!m_begun) return Result::InvalidCall;
    m_begun = false;
    m_pass = -1;
    if (m_saved) {
        for (const StateSetting& s : m_saved->states) m_device->SetRenderState(s.state, s.value);
        for (const Saved::Stage& st : m_saved->stages) {
            m_device->SetTexture(st.stage, st.texture.Get());
            for (int k = 0; k < 8; ++k) m_device->SetSamplerState(st.stage, kSamplerStates[k], st.values[k]);
        }
        if (m_saved->programSaved) m_device->SetProgram(m_saved->program.Get());
        m_saved.reset();
    }
    return Result::Ok;
}

// ---- Values -------------------------------------------------------------------------------------

void Effect::Changed(uint32_t parameter) { ++m_parameters[parameter].version; }

// Used by setters that can reach a block. endWord is one past the last word written. After an
// upload the range starts anew; before one it only grows: writing 10 matrices gives 160, a
// following write to element 3 alone ends at 64, and the range stays at 160.
void Effect::Written(uint32_t parameter, size_t endWord) {
    Parameter& p = m_parameters[parameter];
    ++p.version;
    if (!p.decl.inBlock) return;
    // Keeps the range inside the stored value, since Upload reads that many words from floats.
    const auto end = uint32_t(std::min<size_t>(endWord, p.floats.size()));
    p.blockWords = p.blockSent ? end : std::max(p.blockWords, end);
    p.blockSent = false;
}

// Writes `count` numbers from the view's first component on, converting to the
// parameter's kind.
template <class T>
Result Effect::WriteNumbers(Handle h, const T* values, uint32_t count) {
    // The count is in components, not elements, and may be smaller than the view; the rest keeps
    // its values. Everything is checked before the first write, so a refused call changes nothing.
    View v;
    if (!Resolve(h, v)) return Result::InvalidCall;
    Parameter& p = m_parameters[v.parameter];
    if (p.IsTexture() || (!values && count)) return Result::InvalidCall;
    uint32_t comps = p.decl.Components();
    if (count > v.count * comps) return Result::InvalidCall;
    // Element 2 of an array of four-component vectors starts at word 2 * 4 = 8, and its end passed
    // to Written is at most 12.
    size_t at = size_t(v.first) * comps;
    for (uint32_t i = 0; i < count; ++i) {
        if (p.IsFloat())
            p.floats[at + i] = float(values[i]);
        else if (p.decl.type == ParamType::Bool)
            p.ints[at + i] = values[i] != T(0) ? 1 : 0;
        else
            p.ints[at + i] = int32_t(values[i]);
    }
    // A write of no numbers is Ok but does not raise the version, so it causes no upload.
    if (count) Written(v.parameter, at + count);
    return Result::Ok;
}

template <class T>
Result Effect::ReadNumbers(Handle h, T* values, uint32_t count) const {
    // The mirror of WriteNumbers with the same limits. Numbers are converted to the caller's type,
    // so reading a float parameter as integers drops the fraction.
    View v;
    if (!Resolve(h, v)) return Result::InvalidCall;
    const Parameter& p = m_parameters[v.parameter];
    if (p.IsTexture() || (!values && count)) return Result::InvalidCall;
    uint32_t comps = p.decl.Components();
    if (count > v.count * comps) return Result::InvalidCall;
    size_t at = size_t(v.first) * comps;
    for (uint32_t i = 0; i < count; ++i)
        values[i] = p.IsFloat() ? T(p.floats[at + i]) : T(p.ints[at + i]);
    return Result::Ok;
}

// Copies raw memory without conversion, unlike WriteNumbers: the data must already be floats for a
// float parameter and 32-bit integers for the others. Fewer bytes than the value holds are
// allowed, more are refused.
Result Effect::SetValue(Handle h, const void* data, uint32_t bytes) {
    View v;
    if (!Resolve(h, v) || !data) return Result::InvalidCall;
    Parameter& p = m_parameters[v.parameter];
    uint32_t size = v.count * p.decl.Components() * 4;
    if (p.IsTexture() || bytes > size) return Result::InvalidCall;
    size_t at = size_t(v.first) * p.decl.Components();
    if (p.IsFloat())
        std::memcpy(p.floats.data() + at, data, bytes);
    else
        std::memcpy(p.ints.data() + at, data, bytes);
    // Raw data may hold any nonzero number for true; stored Bool values are kept as 0 or 1, as the
    // other setters do.
    if (p.decl.type == ParamType::Bool)
        for (size_t i = at; i < at + bytes / 4; ++i) p.ints[i] = p.ints[i] != 0;
    // Rounds up to whole words, so a last word written only in part lies inside the range: 6 bytes
    // end at word 2.
    if (bytes) Written(v.parameter, at + (bytes + 3) / 4);
    return Result::Ok;
}

Result Effect::GetValue(Handle h, void* data, uint32_t bytes) const {
    View v;
    if (!Resolve(h, v) || !data) return Result::InvalidCall;
    const Parameter& p = m_parameters[v.parameter];
    uint32_t size = v.count * p.decl.Components() * 4;
    if (p.IsTexture() || bytes > size) return Result::InvalidCall;
    size_t at = size_t(v.first) * p.decl.Components();
    std::memcpy(data, p.IsFloat() ? static_cast<const void*>(p.floats.data() + at) : p.ints.data() + at, bytes);
    return Result::Ok;
}

Result Effect::SetBool(Handle h, bool value) {
    int32_t v = value ? 1 : 0;
    return WriteNumbers(h, &v, 1);
}

Result Effect::SetBoolArray(Handle h, const bool* values, uint32_t count) {
    // Tested here because the copy below reads the array before WriteNumbers gets to check
    // anything.
    if (!values && count) return Result::InvalidCall;
    std::vector<int32_t> v(values, values + count);
    return WriteNumbers(h, v.data(), count);
}

Result Effect::SetInt(Handle h, int32_t value) { return WriteNumbers(h, &value, 1); }
Result Effect::SetIntArray(Handle h, const int32_t* values, uint32_t count) { return WriteNumbers(h, values, count); }
Result Effect::SetFloat(Handle h, float value) { return WriteNumbers(h, &value, 1); }
Result Effect::SetFloatArray(Handle h, const float* values, uint32_t count) { return WriteNumbers(h, values, count); }
Result Effect::GetFloatArray(Handle h, float* values, uint32_t count) const { return ReadNumbers(h, values, count); }

Result Effect::GetBool(Handle h, bool* value) const {
    if (!value) return Result::InvalidCall;
    // The handle may mean an annotation or a parameter; annotations are tried first. Strings have
    // no number and are refused.
    if (const AnnotationDecl* a = AnnotationOf(h)) {
        if (a->type == ParamType::String) return Result::InvalidCall;
        *value = a->number != 0.0;
        return Result::Ok;
    }
    int32_t v = 0;
    Result r = ReadNumbers(h, &v, 1);
    if (Succeeded(r)) *value = v != 0;
    return r;
}

Result Effect::GetInt(Handle h, int32_t* value) const {
    if (!value) return Result::InvalidCall;
    // The range test is written as a negated "inside", so a number that is not comparable fails it
    // too and never reaches the conversion.
    if (const AnnotationDecl* a = AnnotationOf(h)) {
        // A float annotation's number may lie beyond what an integer holds.
        if (a->type == ParamType::String || !(a->number >= -2147483648.0 && a->number <= 2147483647.0))
            return Result::InvalidCall;
        *value = int32_t(a->number);
        return Result::Ok;
    }
    return ReadNumbers(h, value, 1);
}

Result Effect::GetFloat(Handle h, float* value) const {
    if (!value) return Result::InvalidCall;
    if (const AnnotationDecl* a = AnnotationOf(h)) {
        if (a->type == ParamType::String) return Result::InvalidCall;
        *value = float(a->number);
        return Result::Ok;
    }
    return ReadNumbers(h, value, 1);
}

// Strings exist only as annotations, so a parameter handle fails. The text belongs to the effect
// and must not outlive it.
Result Effect::GetString(Handle h, const char** text) const {
    const AnnotationDecl* a = AnnotationOf(h);
    if (!a || !text || a->type != ParamType::String) return Result::InvalidCall;
    *text = a->text.c_str();
    return Result::Ok;
}

Result Effect::SetVector(Handle h, const Vec4& value) { return SetVectorArray(h, &value, 1); }

Result Effect::GetVector(Handle h, Vec4* value) const { return GetVectorArray(h, value, 1); }

// Here count is in elements, one Vec4 each, whatever the parameter's width. A three-component
// vector takes x, y and z and ignores w; a scalar takes only x. Matrices and textures are refused.
Result Effect::SetVectorArray(Handle h, const Vec4* values, uint32_t count) {
    View v;
    if (!Resolve(h, v) || (!values && count)) return Result::InvalidCall;
    Parameter& p = m_parameters[v.parameter];
    if (p.decl.cls != ParamClass::Scalar && p.decl.cls != ParamClass::Vector) return Result::InvalidCall;
    if (count > v.count) return Result::InvalidCall;
    uint32_t comps = p.decl.Components();
    for (uint32_t e = 0; e < count; ++e) {
        const float f[4] = {values[e].x, values[e].y, values[e].z, values[e].w};
        size_t at = size_t(v.first + e) * comps;
        for (uint32_t c = 0; c < comps; ++c) {
            // Integer parameters drop the fraction (2.7 is stored as 2), while for Bool any
            // nonzero component becomes 1.
            if (p.IsFloat())
                p.floats[at + c] = f[c];
            else
                p.ints[at + c] = p.decl.type == ParamType::Bool ? f[c] != 0.0f : int32_t(f[c]);
        }
    }
    if (count) Changed(v.parameter);
    return Result::Ok;
}

Result Effect::GetVectorArray(Handle h, Vec4* values, uint32_t count) const {
    View v;
    if (!Resolve(h, v) || (!values && count)) return Result::InvalidCall;
    const Parameter& p = m_parameters[v.parameter];
    if (p.decl.cls != ParamClass::Scalar && p.decl.cls != ParamClass::Vector) return Result::InvalidCall;
    if (count > v.count) return Result::InvalidCall;
    uint32_t comps = p.decl.Components();
    for (uint32_t e = 0; e < count; ++e) {
        // Components the parameter does not have read as 0, so a two-component vector comes back
        // as x, y, 0, 0.
        float f[4] = {0, 0, 0, 0};
        size_t at = size_t(v.first + e) * comps;
        for (uint32_t c = 0; c < comps; ++c) f[c] = p.IsFloat() ? p.floats[at + c] : float(p.ints[at + c]);
        values[e] = {f[0], f[1], f[2], f[3]};
    }
    return Result::Ok;
}

Result Effect::SetMatrix(Handle h, const Mat4& value) { return SetMatrixArray(h, &value, 1); }

Result Effect::GetMatrix(Handle h, Mat4* value) const { return GetMatrixArray(h, value, 1); }

// Takes whole 4x4 matrices of 16 floats, copied in the order of Mat4's memory. With an element
// handle count may be at most 1.
Result Effect::SetMatrixArray(Handle h, const Mat4* values, uint32_t count) {
    View v;
    if (!Resolve(h, v) || (!values && count)) return Result::InvalidCall;
    Parameter& p = m_parameters[v.parameter];
    if (p.decl.cls != ParamClass::MatrixRows || count > v.count) return Result::InvalidCall;
    for (uint32_t e = 0; e < count; ++e) std::memcpy(p.floats.data() + size_t(v.first + e) * 16, &values[e].m[0][0], 64);
    // The end counts from the start of the array, not of the view: 30 matrices from element 0 end
    // at word 480, and element 3 alone ends at (3 + 1) * 16 = 64.
    if (count) Written(v.parameter, (size_t(v.first) + count) * 16);
    return Result::Ok;
}

Result Effect::GetMatrixArray(Handle h, Mat4* values, uint32_t count) const {
    View v;
    if (!Resolve(h, v) || (!values && count)) return Result::InvalidCall;
    const Parameter& p = m_parameters[v.parameter];
    if (p.decl.cls != ParamClass::MatrixRows || count > v.count) return Result::InvalidCall;
    for (uint32_t e = 0; e < count; ++e) std::memcpy(&values[e].m[0][0], p.floats.data() + size_t(v.first + e) * 16, 64);
    return Result::Ok;
}

Result Effect::SetTexture(Handle h, gfx::BaseTexture* texture) {
    View v;
    if (!Resolve(h, v)) return Result::InvalidCall;
    Parameter& p = m_parameters[v.parameter];
    if (!p.IsTexture()) return Result::InvalidCall;
    // A cube texture fits only a TextureCube parameter and no other fits that one, and the texture
    // must come from the device the effect was built on. Null passes and clears the parameter.
    if (texture && (texture->IsCube() != (p.decl.type == ParamType::TextureCube) || texture->GetDevice() != m_device))
        return Result::InvalidCall;
    // Setting the same texture again leaves the version alone, so CommitChanges has nothing to
    // bind.
    if (p.texture.Get() == texture) return Result::Ok;
    p.texture = Ref<gfx::BaseTexture>::Share(texture);
    Changed(v.parameter);
    return Result::Ok;
}

Result Effect::GetTexture(Handle h, gfx::BaseTexture** texture) const {
    // Hands out the plain pointer held by the parameter, null when none is set. A caller that
    // keeps it must take its own Ref, as the next SetTexture or a device loss may drop the
    // effect's.
    const Parameter* p = ParameterOf(h);
    if (!p || !p->IsTexture() || !texture) return Result::InvalidCall;
    *texture = p->texture.Get();
    return Result::Ok;
}

// ---- Device loss ---------------------------------------------------------------------------------

Result Effect::OnLostDevice() {
    // Textures of the default pool are let go, since they do not survive the loss. The caller has
    // to set them again after the reset; textures of other pools and all numbers stay.
    for (uint32_t i = 0; i < m_parameters.size(); ++i) {
        Parameter& p = m_parameters[i];
        if (p.texture && p.texture->GetPool() == gfx::Pool::Default) {
            p.texture.Reset();
            Changed(i);
        }
    }
    // The saved state is dropped and not restored, which also frees its hold on textures and the
    // program. An End that comes later returns InvalidCall.
    if (m_saved) m_saved.reset();   // nothing of a drawing in progress survives the loss
    m_begun = false;
    m_pass = -1;
    return Result::Ok;
}

Result Effect::OnResetDevice() {
    // Forgets what each program was sent. Versions start at 1 and only rise, so 0 never matches
    // and every value goes out again at the program's next pass.
    for (ProgramEntry& e : m_programs)
        for (Binding& b : e.bindings) {
            b.sent = 0;
            b.stageSent = false;
        }
    // A device made anew holds none of the blocks: send them whole again.
    for (Parameter& p : m_parameters)
        if (p.decl.inBlock) p.blockWords = uint32_t(p.floats.size());
    return Result::Ok;
}

} // namespace plat::effect
