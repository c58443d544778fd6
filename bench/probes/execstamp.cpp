// execstamp PROGRAM [ARGS...]: execs the program with the CLOCK_MONOTONIC time of
// the exec, in nanoseconds, in its environment as BENCH_EXEC_NS.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: execstamp PROGRAM [ARGS...]\n");
        return 2;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string ns = std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec);
    setenv("BENCH_EXEC_NS", ns.c_str(), 1);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
