#pragma once

// Reaching back down to the start closes the circle alpha -> beta -> gamma.
#include "alpha.h"
