// EPostProcess: the post-processing of the frame (bloom, blur, depth of field).
// A stand-in doing the least until the post-processing is built.
#pragma once

class EPostProcess {
public:
    virtual ~EPostProcess() = default;

    void Create() {}
    void Destroy() {}
    void CreateTargets() {}
    void ReleaseTargets() {}
    void Update() {}
    void BeginScene() {}
    void EndScene() {}
    void Render() {}
    void SetBloomParams(float cone, float power) { m_fBloomCone = cone, m_fBloomPower = power; }

    float m_fBloomCone = 0;
    float m_fBloomPower = 0;
};

inline EPostProcess PostProcess;
