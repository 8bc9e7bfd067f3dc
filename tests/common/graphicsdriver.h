#pragma once

#include <dlfcn.h>
#include <glob.h>

// Mesa's software GL driver keeps a few allocations for the life of its
// display and is unloaded when the last scene's window closes; LeakSanitizer
// then cannot name the module and no suppression can match. Scene tests that
// run under the sanitizers call this before their first window, so that the
// driver stays loaded and its allocations are suppressed by name
// (tests/lsan.supp).
inline void keepGraphicsDriverLoaded()
{
    glob_t found{};
    if (glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i)
            dlopen(found.gl_pathv[i], RTLD_LAZY | RTLD_NODELETE);
    }
    globfree(&found);
}
