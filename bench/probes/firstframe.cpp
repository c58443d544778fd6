// Preloaded (LD_PRELOAD) into the game or the floor: when a window first hands a
// painted frame to the window system, appends one line to the file named by
// BENCH_REPORT:
//   frame <exec ns> <frame ns> <window id> <x> <y> <width> <height> <peak RSS kB>
// with CLOCK_MONOTONIC times; the exec time comes from execstamp. With
// BENCH_EXIT_AT_FRAME set, the process then ends at once; with BENCH_STOP_AT_FRAME
// set, it stops (SIGSTOP), so that a screenshot can show what the frame held.
// As the process ends through exit(), after every other library's clean-up, it
// appends "exit <ns>": what follows that is the kernel taking the process down.
//
// It wraps QBackingStore::flush, which Qt Widgets calls from its own library for
// every frame it has painted into a window's backing store, so the wrapper sees
// each frame just after the platform plugin (xcb or offscreen) has taken it. It
// links no Qt, so that it costs nothing to load: the Qt functions it calls are
// looked up by name.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

struct Rect
{
    int x1, y1, x2, y2;
};  // QRect, returned in registers
using Flush = void (*)(void *store, const void *region, void *window, const void *offset);
using Geometry = Rect (*)(const void *window);
using WinId = std::uintptr_t (*)(const void *window);

constexpr const char *flushName = "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint";

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long peakRssKb()
{
    long kb = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        std::fclose(status);
    }
    return kb;
}

// Frames are painted on the GUI thread only, so this needs no lock.
bool firstFrameOf(std::uintptr_t window)
{
    static std::uintptr_t seen[64];
    static int count = 0;
    for (int i = 0; i < count; ++i)
        if (seen[i] == window)
            return false;
    if (count < 64)
        seen[count++] = window;
    return true;
}

void report(const char *line, int length)
{
    const char *path = std::getenv("BENCH_REPORT");
    if (!path)
        return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, line, length) != length)
        std::abort();
    close(fd);
}

// Loaded first, so finalised last: after the program's and the other libraries' clean-up.
__attribute__((destructor)) void reportExit()
{
    char line[64];
    report(line, std::snprintf(line, sizeof line, "exit %lld\n", nowNs()));
}

}  // namespace

// Takes the place of QBackingStore::flush(const QRegion &, QWindow *, const QPoint &).
extern "C" void flushProbe(void *store, const void *region, void *window,
                           const void *offset) __asm__("_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint");

extern "C" void flushProbe(void *store, const void *region, void *window, const void *offset)
{
    static const auto real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, flushName));
    static const auto geometry = reinterpret_cast<Geometry>(dlsym(RTLD_DEFAULT, "_ZNK7QWindow8geometryEv"));
    static const auto winId = reinterpret_cast<WinId>(dlsym(RTLD_DEFAULT, "_ZNK7QWindow5winIdEv"));
    if (!real || !geometry || !winId)
        std::abort();

    real(store, region, window, offset);
    const long long frame = nowNs();
    if (!window || !firstFrameOf(winId(window)))
        return;

    const char *exec = std::getenv("BENCH_EXEC_NS");
    const Rect r = geometry(window);
    char line[256];
    const int length = std::snprintf(line, sizeof line, "frame %s %lld %lu %d %d %d %d %ld\n", exec ? exec : "0", frame,
                                     static_cast<unsigned long>(winId(window)), r.x1, r.y1, r.x2 - r.x1 + 1,
                                     r.y2 - r.y1 + 1, peakRssKb());
    report(line, length);
    if (std::getenv("BENCH_EXIT_AT_FRAME"))
        _exit(0);
    if (std::getenv("BENCH_STOP_AT_FRAME"))
        raise(SIGSTOP);
}
