// Linked into every program of an AddressSanitizer build: fontconfig loads
// its configuration before main, with leak detection off.
//
// fontconfig 2.14 reads the optional user configuration by two includes
// ("$XDG_CONFIG_HOME/fontconfig/conf.d" and ".../fonts.conf") and, when
// one is missing, builds the message "No such file: " and the path in a
// buffer it never frees once the message has outgrown the buffer's 128
// bytes of its own: with an XDG_CONFIG_HOME of over 92 characters, as the
// tests' folders under a deep checkout give. The library keeps no frame
// pointers, so the leak's stack ends inside it at an unnamed function and no
// suppression could tell it from any other allocation of the library. Qt's
// font database reaches the configuration through whichever fontconfig call
// comes first; loaded here once, it is the one every later call uses, and
// only the allocations of that load are left out of the report.

#if defined(__SANITIZE_ADDRESS__)

#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>

namespace {

__attribute__((constructor)) void loadFontConfiguration()
{
    // Stays loaded: the platform plugins that use it later share it.
    void* library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(library, "FcInit"))) {
        __lsan_disable();
        init();
        __lsan_enable();
    }
}

} // namespace

#endif
