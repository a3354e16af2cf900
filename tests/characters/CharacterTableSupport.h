// What the character-table tests share: descriptions filled by hand in the
// manager's own table, as the script reader would leave them.
#pragma once
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "tests/support/PostacMgrTestAccess.h"

namespace tabletest {

// Description slot i, used, with this name and health; the rest at its start.
inline strPostacDsc& Describe(int i, const char* name, float hp = 0, bool partner = false, bool weak = false) {
    strPostacDsc& d = PostacMgrTestAccess::Descriptions()[i];
    d = strPostacDsc{};
    d.used = true;
    CopyText(d.name, sizeof d.name, name);
    d.HP = hp;
    d.partner = partner;
    d.weak = weak;
    return d;
}

}  // namespace tabletest
