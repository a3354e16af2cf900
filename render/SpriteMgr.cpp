// The sprite manager: records, groups, visibility, buffers and drawing.
#include "render/SpriteMgr.h"

#include "base/CallNotes.h"

class SpriteMgr SpriteMgr;

SpriteMgr::~SpriteMgr() { Release(); }

void SpriteMgr::Init() { NoteCall("SpriteMgr::Init"); m_bReady = true; }
void SpriteMgr::Release() { NoteCall("SpriteMgr::Release");
    for (strSprites* g = m_pGroups; g;) {
        strSprites* next = g->next;
        delete g;
        g = next;
    }
    m_pGroups = nullptr;
    for (strSprites*& g : m_pByTexture) g = nullptr;
    m_bReady = false;
}
void SpriteMgr::Update() { NoteCall("SpriteMgr::Update");}
void SpriteMgr::Render() { NoteCall("SpriteMgr::Render");}
void SpriteMgr::AddSprite(HOBJECT, const ObjectDesc*) { NoteCall("SpriteMgr::AddSprite");}
void SpriteMgr::RemoveSprite(HOBJECT) { NoteCall("SpriteMgr::RemoveSprite");}
strSingleSprite* SpriteMgr::RecordOf(HOBJECT h) {
    return h && h->m_nType == OT_SPRITE ? static_cast<strSingleSprite*>(h->pSpriteRecord) : nullptr;
}
void SpriteMgr::SetPosition(HOBJECT h, const Vec3* p) {
    if (strSingleSprite* r = RecordOf(h); r && p) r->position = *p;
}
void SpriteMgr::GetPosition(HOBJECT h, Vec3* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->position;
}
void SpriteMgr::SetColor(HOBJECT h, uint32_t argb) {
    if (strSingleSprite* r = RecordOf(h)) r->color = argb;
}
void SpriteMgr::GetColor(HOBJECT h, uint32_t* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->color;
}
void SpriteMgr::SetRotation(HOBJECT h, const ERotation* rotation) {
    if (strSingleSprite* r = RecordOf(h); r && rotation) r->rotation = *rotation;
}
void SpriteMgr::GetRotation(HOBJECT h, ERotation* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->rotation;
}
void SpriteMgr::SetScale(HOBJECT h, const Vec3* scale) {
    if (strSingleSprite* r = RecordOf(h); r && scale) r->size = *scale;
}
void SpriteMgr::GetScale(HOBJECT h, Vec3* out) const {
    if (const strSingleSprite* r = RecordOf(h); r && out) *out = r->size;
}
void SpriteMgr::SetObjectFlags(HOBJECT h, uint32_t flags) {
    if (strSingleSprite* r = RecordOf(h)) r->objectFlags = flags;
}
void SpriteMgr::SetSpriteFlags(HOBJECT h, uint32_t flags) {
    if (strSingleSprite* r = RecordOf(h)) r->spriteFlags = flags;
}
void SpriteMgr::UpdateVisibility() {}
void SpriteMgr::FillBuffers() {}
