// The engine object table's record and its handle. For now only the handle
// type exists, doing the least; the record comes with the object table.
#pragma once

struct ObjectSlot;
// A handle is a pointer to the object's slot; null means no object.
using HOBJECT = ObjectSlot*;
