// Linked into every unit test: fails the test at exit if SDL or libpulse was loaded, so
// that a unit test can never come to play through a real sound system unnoticed.
//
// A library is taken for SDL or libpulse by a function only they define, so that a
// stand-in under SDL's name that offers nothing (tst_withoutsdl's) does not count.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace {

// The path of the library loaded under that name that defines function, or null.
const char *loaded(const char *name, const char *function)
{
    void *const library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    Dl_info info{};
    void *const symbol = dlsym(library, function);
    const bool found = symbol && dladdr(symbol, &info) && info.dli_fname;
    dlclose(library);
    return found ? info.dli_fname : nullptr;
}

struct UnitGuard
{
    // Runs at exit, after the test's own verdict, which it overrides.
    ~UnitGuard()
    {
        const char *const sdl = loaded("libSDL2-2.0.so.0", "SDL_Init");
        const char *const pulse = loaded("libpulse.so.0", "pa_context_new");
        if (!sdl && !pulse)
            return;
        for (const char *path : {sdl, pulse}) {
            if (path)
                std::fprintf(stderr, "FAIL! a unit test loaded %s\n", path);
        }
        std::fflush(nullptr);
        _exit(1);
    }
} guard;

}  // namespace
