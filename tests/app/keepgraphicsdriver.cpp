// Preloaded into the program that a test starts under the sanitizers: keeps
// Mesa's GL driver loaded for the whole run, as the scene tests do for
// themselves, so that its allocations are suppressed by name
// (tests/common/graphicsdriver.h).
#include "graphicsdriver.h"

namespace {

__attribute__((constructor)) void keepDriverOfThisProcessLoaded()
{
    keepGraphicsDriverLoaded();
}

} // namespace
