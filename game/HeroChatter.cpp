// The heroes' voice comments (stand-in).
#include "game/HeroChatter.h"

class HeroChatter HeroChatter;
