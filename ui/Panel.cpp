// The HUD object.
#include "ui/Panel.h"

class Panel Panel;
