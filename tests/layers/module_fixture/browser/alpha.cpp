#include "browser/alpha.h"

#include "browser/beta.h"
