// Loads the library named on its command line and ends well; the unit guard linked in
// must fail it at exit. A library that cannot be loaded leaves the guard silent, which
// fails the check as well.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2 || !dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "cannot load %s\n", argc == 2 ? argv[1] : "a library");
        return 1;
    }
    return 0;
}
