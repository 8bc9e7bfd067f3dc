// Linked into every program of an AddressSanitizer build: fontconfig loads
// its configuration with leak detection off.
//
// fontconfig 2.14 reads the optional user configuration by two includes
// ("$XDG_CONFIG_HOME/fontconfig/conf.d" and ".../fonts.conf") and, when
// one is missing, builds the message "No such file: " and the path in a
// buffer it never frees once the message has outgrown the buffer's 128
// bytes of its own: with an XDG_CONFIG_HOME of over 92 characters, as the
// tests' folders under a deep checkout give. The library keeps no frame
// pointers, so the leak's stack ends inside it at an unnamed function and no
// suppression could tell it from any other allocation of the library.
//
// Qt's font database reaches the configuration through whichever fontconfig
// call comes first, and destroys it with the application (FcConfigDestroy),
// so that the next application of the process loads it again. The
// configuration is therefore loaded here before main and again right after
// each destruction; only the allocations of those loads are left out of the
// report.

#if defined(__SANITIZE_ADDRESS__)

#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>

namespace {

void* fontconfig()
{
    // Stays loaded: the platform plugins that use it later share it.
    static void* const library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    return library;
}

template<typename Function>
Function libraryFunction(const char* name)
{
    void* library = fontconfig();
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

void loadConfigurationUnwatched()
{
    if (const auto init = libraryFunction<int (*)()>("FcInit")) {
        __lsan_disable();
        init();
        __lsan_enable();
    }
}

__attribute__((constructor)) void loadFontConfiguration()
{
    loadConfigurationUnwatched();
}

} // namespace

// Takes the platform plugins' calls (the build exports it from the program).
extern "C" void FcConfigDestroy(void* config);

extern "C" void FcConfigDestroy(void* config)
{
    if (const auto destroy = libraryFunction<void (*)(void*)>("FcConfigDestroy"))
        destroy(config);
    loadConfigurationUnwatched();
}

#endif
