// A module above the circle: it only uses it.
#include "browser/alpha.h"
