// An effect: the compiled form of one effect file (see EffectSource.h for the
// format) on a graphics device. It keeps the values of its parameters, knows
// which techniques this device can run, and draws a technique pass by pass:
//
//   effect->SetTechnique("RenderSceneAmbient");
//   effect->SetMatrix(hWorldViewProjection, wvp);
//   uint32_t passes = 0;
//   effect->Begin(&passes, 0);
//   for (uint32_t i = 0; i < passes; ++i) {
//       effect->BeginPass(i);          // program, pass states, textures, parameters
//       ... draw; change parameters; effect->CommitChanges(); draw ...
//       effect->EndPass();
//   }
//   effect->End();                     // puts back the states the passes changed
//
// Parameters, techniques, passes and annotations are reached through handles,
// looked up once by name; a name may also stand for a handle directly. A null
// or unknown handle is refused with InvalidCall and changes nothing; a null
// technique draws nothing (Begin gives 0 passes).
#pragma once
#include "platform/effect/EffectSource.h"
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::effect {

using gfx::Result;

// The result of creating an effect from a source that does not compile.
inline constexpr Result kInvalidData = static_cast<Result>(0x88760B59u);

class Effect;

class Handle {
public:
    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}
    // A name stands for the parameter or technique of that name.
    constexpr Handle(const char* name) : m_kind(name ? Kind::Name : Kind::None), m_name(name) {}

    explicit operator bool() const { return m_kind != Kind::None; }
    friend bool operator==(const Handle& a, const Handle& b) {
        if (a.m_kind == Kind::Name || b.m_kind == Kind::Name) return a.m_kind == b.m_kind && a.m_name == b.m_name;
        return a.m_kind == b.m_kind && a.m_owner == b.m_owner && a.m_index == b.m_index && a.m_sub == b.m_sub;
    }

private:
    friend class Effect;
    enum class Kind : uint8_t { None, Name, Parameter, Element, Technique, Pass, Annotation };
    Handle(const Effect* owner, Kind kind, uint32_t index, uint32_t sub = 0)
        : m_owner(owner), m_kind(kind), m_index(index), m_sub(sub) {}
    const Effect* m_owner = nullptr;
    Kind m_kind = Kind::None;
    uint32_t m_index = 0, m_sub = 0;
    const char* m_name = nullptr;
};

struct EffectDesc {
    uint32_t parameters = 0;
    uint32_t techniques = 0;
};

struct ParameterDesc {
    const char* name = "";
    ParamClass cls = ParamClass::Scalar;
    ParamType type = ParamType::Float;
    uint32_t rows = 0, columns = 0;
    uint32_t elements = 0;      // 0: not an array
    uint32_t annotations = 0;
    uint32_t bytes = 0;         // the whole value (every element); 0 for textures
};

struct TechniqueDesc {
    const char* name = "";
    uint32_t passes = 0;
    uint32_t annotations = 0;
};

struct PassDesc {
    const char* name = "";
    uint32_t annotations = 0;
};

// Begin flags: what the effect does not put back at End.
enum : uint32_t {
    kDoNotSaveState = 1,          // nothing
    kDoNotSaveShaderState = 2,    // the program
    kDoNotSaveSamplerState = 4,   // textures and sampler states
};

class Effect {
public:
    // Parses and compiles a whole effect on the device: every pass of every
    // technique. A source that does not parse or compile gives kInvalidData and
    // `errors` (when given) the messages, naming the file and its lines; a
    // missing device or source gives InvalidCall. A pass that compiles but does
    // not link only makes its technique invalid.
    static Result Create(gfx::Device* device, std::string_view source, std::string_view fileName,
                         std::unique_ptr<Effect>& out, std::string* errors = nullptr);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    const std::string& FileName() const { return m_fileName; }
    Result GetDesc(EffectDesc& out) const;

    // ---- Finding things ------------------------------------------------------
    // Parameters: null parent for the top-level ones; an array parameter as the
    // parent gives its elements.
    Handle GetParameter(Handle parent, uint32_t index) const;
    Handle GetParameterByName(Handle parent, const char* name) const;
    Handle GetParameterElement(Handle parameter, uint32_t index) const;
    Result GetParameterDesc(Handle parameter, ParameterDesc& out) const;
    Handle GetTechnique(uint32_t index) const;
    Handle GetTechniqueByName(const char* name) const;
    Result GetTechniqueDesc(Handle technique, TechniqueDesc& out) const;
    Handle GetPass(Handle technique, uint32_t index) const;
    Handle GetPassByName(Handle technique, const char* name) const;
    Result GetPassDesc(Handle pass, PassDesc& out) const;
    // Annotations of a parameter, technique or pass.
    Handle GetAnnotation(Handle object, uint32_t index) const;
    Handle GetAnnotationByName(Handle object, const char* name) const;

    // ---- Techniques --------------------------------------------------------------
    // Ok when every pass of the technique linked and fits this device.
    Result ValidateTechnique(Handle technique) const;
    // The next valid technique after `after` (null: from the first) in file
    // order; `out` is null when there is none.
    Result FindNextValidTechnique(Handle after, Handle* out) const;
    // A null or unknown technique leaves none set (and nothing is drawn).
    Result SetTechnique(Handle technique);
    Handle GetCurrentTechnique() const;

    // ---- Drawing -------------------------------------------------------------------
    Result Begin(uint32_t* passes, uint32_t flags);
    Result BeginPass(uint32_t pass);
    // Sends the parameters changed since BeginPass (or the last commit).
    Result CommitChanges();
    Result EndPass();
    Result End();

    // ---- Values --------------------------------------------------------------------
    // Raw bytes: 4-byte floats, or 4-byte integers for int and bool parameters;
    // matrices row by row. Fewer bytes than the value fill its start.
    Result SetValue(Handle parameter, const void* data, uint32_t bytes);
    Result GetValue(Handle parameter, void* data, uint32_t bytes) const;
    Result SetBool(Handle parameter, bool value);
    Result GetBool(Handle parameterOrAnnotation, bool* value) const;
    Result SetBoolArray(Handle parameter, const bool* values, uint32_t count);
    Result SetInt(Handle parameter, int32_t value);
    Result GetInt(Handle parameterOrAnnotation, int32_t* value) const;
    Result SetIntArray(Handle parameter, const int32_t* values, uint32_t count);
    Result SetFloat(Handle parameter, float value);
    Result GetFloat(Handle parameterOrAnnotation, float* value) const;
    Result SetFloatArray(Handle parameter, const float* values, uint32_t count);
    Result GetFloatArray(Handle parameter, float* values, uint32_t count) const;
    // Vectors: as many components as the parameter has (the rest read as 0).
    Result SetVector(Handle parameter, const Vec4& value);
    Result GetVector(Handle parameter, Vec4* value) const;
    Result SetVectorArray(Handle parameter, const Vec4* values, uint32_t count);
    Result GetVectorArray(Handle parameter, Vec4* values, uint32_t count) const;
    Result SetMatrix(Handle parameter, const Mat4& value);
    Result GetMatrix(Handle parameter, Mat4* value) const;
    Result SetMatrixArray(Handle parameter, const Mat4* values, uint32_t count);
    Result GetMatrixArray(Handle parameter, Mat4* values, uint32_t count) const;
    // A 2D texture for a sampler2D parameter, a cube texture for a samplerCube
    // one; null unbinds.
    Result SetTexture(Handle parameter, gfx::BaseTexture* texture);
    Result GetTexture(Handle parameter, gfx::BaseTexture** texture) const;
    // The text of a string annotation.
    Result GetString(Handle annotation, const char** text) const;

    // ---- Device loss ---------------------------------------------------------------
    // Lets go of default-pool textures held by parameters, so the device can be
    // reset; their owners set them again afterwards.
    Result OnLostDevice();
    // Sends every value again before the next draw.
    Result OnResetDevice();

private:
    struct Parameter;
    struct Binding;
    struct ProgramEntry;
    struct Pass;
    struct Technique;
    struct View;   // the elements a parameter handle reaches

    explicit Effect(gfx::Device* device);
    Result Build(const EffectSource& source, std::string* errors);

    const Parameter* ParameterOf(Handle h) const;
    bool Resolve(Handle h, View& view) const;
    int TechniqueIndex(Handle h) const;
    const std::vector<AnnotationDecl>* AnnotationsOf(Handle h) const;
    const AnnotationDecl* AnnotationOf(Handle h) const;
    void Changed(uint32_t parameter);
    // A change of the value's words up to endWord (not included).
    void Written(uint32_t parameter, size_t endWord);
    template <class T>
    Result WriteNumbers(Handle h, const T* values, uint32_t count);
    template <class T>
    Result ReadNumbers(Handle h, T* values, uint32_t count) const;
    void Upload(ProgramEntry& program, bool begin);
    bool PassFitsDevice(const Pass& pass) const;

    gfx::Device* m_device;
    std::string m_fileName;
    std::vector<Parameter> m_parameters;
    std::vector<ProgramEntry> m_programs;
    std::vector<Technique> m_techniques;
    int m_current = -1;        // technique
    bool m_begun = false;
    int m_pass = -1;           // the pass between BeginPass and EndPass
    uint32_t m_beginFlags = 0;
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace plat::effect
