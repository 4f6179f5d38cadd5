#include "browser/beta.h"

#include <string>

#include "browser/gamma.h"
#include "platform/app.h"
