// Effect descriptions: the record's defaults, the "afx" files, the cache, the
// blood-drop lists and the list of live effects written when the table is full.
#include "render/CFX.h"

#include <cstring>

void strFXDesc::Reset() {
    const HOBJECT keptOwner = owner;
    Clear();
    scale = Vec3{1, 1, 1};
    color = Vec3{1, 1, 1};
    spinSpeed = 90.0f;
    lifeTime = 1.0f;
    objectFlags = 1;
    owner = keptOwner;
}

void strFXDesc::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    orientation = ERotation{};
}

const strFXDesc* CFX::FindDescription(const char*) const { return nullptr; }
void CFX::ReadAllDescriptions() {}
void CFX::ReadDescription(const char*) {}
void CFX::LinkChildDescriptions() {}
void CFX::ReadBloodDrops() {}
void CFX::WriteFXList() {}
