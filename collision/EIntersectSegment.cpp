// The segment-query tables' one object (stand-in until the collision subsystem).
#include "collision/EIntersectSegment.h"

EIntersectSegment IntersectSegment;
