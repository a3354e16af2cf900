// A small world for shots on surfaces: the engine's test objects in front of a
// camera at the origin looking along +Z, a loose crate's rigid bodies, textures
// of any material code, the sound manager on a loopback output (nothing plays,
// so its live list tells every sound started) with the ricochets as short
// waves, and a rifle whose surface effects are named after the list each comes
// from ("hit_metal", "cut_wood"), so a started effect tells which list it was
// taken from.
#pragma once
#include "audio/SoundMgr.h"
#include "collision/EIntersectSegment.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "tests/objects/EngineObjectTestSupport.h"

#include <string>
#include <vector>

namespace hittest {

// The lists' names in their stored order.
inline constexpr const char* kSurfaceNames[kSurfaces] = {"concrete", "snow", "water", "metal", "sand",
                                                         "wood",     "coal", "glass", "plastic", "body"};
// Surfaces with a melee list.
inline constexpr ItemSurface kCutSurfaces[] = {kSurfaceConcrete, kSurfaceSnow, kSurfaceWater,
                                               kSurfaceMetal,    kSurfaceSand, kSurfaceWood};

class HitScene : public objtest::ObjectTree {
public:
    HitScene() {
        Write("prefabs/special/rigidbody_box.x", meshtest::BoxX({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
        RigidBodySimulation.Init();
        const std::vector<int16_t> silence(441, 0);
        const std::vector<uint8_t> wave =
            plat::MakeWaveFile(plat::PcmFormat(1, 44100, 16), silence.data(), silence.size() * sizeof(int16_t));
        for (int i = 0; i < 4; ++i)
            Write("sounds/weapons/ryko" + std::to_string(i) + ".wav", std::string(wave.begin(), wave.end()));
        plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
        SoundMgr.Init();
        m_pRifle = AddWeapon("Rifle");
        // The holes' texture has no file here: registered now, it says so
        // once, before any test looks at the console.
        Renderer.GetTextureID(CBronie::kHoleTexture);
    }
    ~HitScene() {
        SoundMgr.Destroy();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }

    // A weapon with one named effect in each of its surface lists.
    static ItemDescription* AddWeapon(const char* name) {
        ItemDescription* d = ItemMgr.AddDescription();
        CopyText(d->Name, sizeof d->Name, name);
        d->Weapon = true;
        d->Hit = 30.0f;
        d->Enemy_Hit = 10.0f;
        for (int s = 0; s < kSurfaces; ++s) d->Hit_FX[s].Append(AddEffect(std::string("hit_") + kSurfaceNames[s]));
        for (ItemSurface s : kCutSurfaces) d->Cut_FX[s].Append(AddEffect(std::string("cut_") + kSurfaceNames[s]));
        return d;
    }

    // An effect description in the effect manager's cache: a carrier of no
    // look of its own, living 5 s.
    static const strFXDesc* AddEffect(const std::string& name) {
        for (strFXDesc& d : FX.m_Cache) {
            if (d.name[0]) continue;
            d.Reset();
            CopyText(d.name, sizeof d.name, name.c_str());
            d.type = FX_NONE;
            d.lifeTime = 5.0f;
            return &d;
        }
        return nullptr;
    }

    // The id of a texture whose material code is the one given.
    static unsigned Surface(int material) {
        const std::string name = "surface" + std::to_string(material) + ".tga";
        const int id = Renderer.GetTextureID(name.c_str());
        if (strtexture* t = Renderer.GetTextureByID(unsigned(id))) t->m_iMaterial = material;
        return unsigned(id);
    }

    // A box in the world at the position (see the engine tests' box mesh).
    static HOBJECT Box(const Vec3& at) { return AddAt(OT_MESH, at); }

    // A loose crate whose body reacts to bullets or not.
    static HOBJECT Crate(const Vec3& at, bool reactsToBullets) {
        HOBJECT crate = AddAt(OT_MESH, at);
        Engine.RecreatePhysics(crate, true);
        RigidBodyPhysicsParams params;
        Engine.GetRigidBodyParams(crate, &params);
        params.reactAfterBulletHit = reactsToBullets;
        Engine.SetRigidBodyParams(crate, &params);
        return crate;
    }

    static IntersectResult Hit(HOBJECT object, const Vec3& point, const Vec3& normal, unsigned texture = 0) {
        IntersectResult hit;
        hit.m_bHit = 1;
        hit.m_hObject = object;
        hit.m_vPoint = point;
        hit.m_vNormal = normal;
        hit.m_iTexture = texture;
        return hit;
    }

    // The named effects running, in slot order (bullet holes have no name).
    static std::vector<std::string> Effects() {
        std::vector<std::string> names;
        for (const strFX& fx : FX.m_FX)
            if (fx.active && fx.name[0]) names.emplace_back(fx.name);
        return names;
    }
    static const strFX* FindEffect(const std::string& name) {
        for (const strFX& fx : FX.m_FX)
            if (fx.active && name == fx.name) return &fx;
        return nullptr;
    }
    // The bullet holes on the world.
    static std::vector<const strFX*> Holes() {
        std::vector<const strFX*> holes;
        for (const strFX& fx : FX.m_FX)
            if (fx.active && fx.limited && fx.type == FX_SPRITE) holes.push_back(&fx);
        return holes;
    }
    // The positional sounds started, oldest first.
    static std::vector<const strSound*> Sounds3D() {
        std::vector<const strSound*> sounds;
        for (const strSound* s = SoundMgr.FirstSound(); s; s = s->next)
            if (s->buffer3D) sounds.insert(sounds.begin(), s);
        return sounds;
    }
    static void ClearEffects() { FX.RemoveAllFX(); }

    ItemDescription* m_pRifle = nullptr;
};

}  // namespace hittest
