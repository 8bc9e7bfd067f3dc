// Linked into every program of a sanitizer build: shared objects stay loaded
// until the process ends.
//
// LeakSanitizer names the module of each allocation in a report, and matches
// its suppressions against those names, only while that module is loaded.
// Mesa's software GL driver is unloaded whenever the last window of a display
// closes, and the few allocations it keeps for the life of the process are
// then reported under "<unknown module>", where no suppression can tell them
// from a leak of our own. Whether the driver is unloaded depends on the
// machine, so rather than keeping one driver loaded we keep every module.

extern "C" int dlclose(void* handle);

extern "C" int dlclose(void* handle)
{
    // A handle of a module that stays loaded for good: nothing to release.
    return handle ? 0 : -1;
}
