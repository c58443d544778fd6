// xact PID WINDOW STEP...: plays a player's part on an X display, through XTest
// pointer events and the window manager's close request, and prints what it saw
// with CLOCK_MONOTONIC times in nanoseconds, one event a line. The steps:
//   click X Y   press and release the left button at X,Y inside WINDOW   -> click <ns>
//   popup       wait for a menu to be mapped, and keep it                 -> popup <ns> <id> <x> <y> <w> <h>
//   item I N    click the middle of row I of N equal rows of that menu    -> click <ns>
//   close       ask WINDOW to close, as its close button does             -> close <ns>
//   away        move the pointer to the screen's far corner
//   sleep MS    wait
//   gone        wait for WINDOW to be unmapped and process PID to end     -> unmapped <ns>, exited <ns>
// Every wait gives up after a few seconds, with exit status 1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "xact: %s\n", what);
    std::exit(1);
}

struct Popup
{
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class Player
{
public:
    Player(pid_t pid, Window window)
        : m_display(XOpenDisplay(nullptr))
        , m_window(window)
    {
        if (!m_display)
            fail("cannot open the display");
        int event, error, major, minor;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            fail("the display has no XTest");
        // Selected before any step, so that no unmapping or menu is missed.
        XSelectInput(m_display, m_window, StructureNotifyMask);
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        m_process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (m_process < 0)
            fail("no such process");
        XSync(m_display, False);
    }

    void click(Window in, int x, int y)
    {
        int rootX, rootY;
        Window child;
        XTranslateCoordinates(m_display, in, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        XSync(m_display, False);
        const long long sent = nowNs();
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        std::printf("click %lld\n", sent);
    }

    void clickWindow(int x, int y) { click(m_window, x, y); }

    void clickItem(int row, int rows)
    {
        if (!m_popup.id)
            fail("no menu to click in");
        click(m_popup.id, m_popup.width / 2, m_popup.height * (2 * row + 1) / (2 * rows));
    }

    void waitForPopup()
    {
        const long long deadline = nowNs() + 5000000000LL;
        for (;;) {
            XEvent event;
            while (XPending(m_display)) {
                XNextEvent(m_display, &event);
                if (event.type == MapNotify && event.xmap.override_redirect) {
                    keepPopup(event.xmap.window);
                    return;
                }
            }
            if (!waitForInput(deadline, false))
                fail("no menu appeared");
        }
    }

    void close()
    {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = m_window;
        message.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        message.xclient.data.l[1] = CurrentTime;
        XSync(m_display, False);
        const long long sent = nowNs();
        XSendEvent(m_display, m_window, False, NoEventMask, &message);
        XFlush(m_display);
        std::printf("close %lld\n", sent);
    }

    void away()
    {
        const Screen *screen = DefaultScreenOfDisplay(m_display);
        XTestFakeMotionEvent(m_display, -1, screen->width - 1, screen->height - 1, CurrentTime);
        XSync(m_display, False);
    }

    void waitUntilGone()
    {
        const long long deadline = nowNs() + 10000000000LL;
        bool unmapped = false, exited = false;
        while (!unmapped || !exited) {
            XEvent event;
            while (!unmapped && XPending(m_display)) {
                XNextEvent(m_display, &event);
                if ((event.type == UnmapNotify && event.xunmap.window == m_window)
                    || (event.type == DestroyNotify && event.xdestroywindow.window == m_window)) {
                    std::printf("unmapped %lld\n", nowNs());
                    unmapped = true;
                }
            }
            if (!exited && processEnded()) {
                std::printf("exited %lld\n", nowNs());
                exited = true;
            }
            if (unmapped && exited)
                break;
            if (!waitForInput(deadline, !exited))
                fail("the window or the process did not go");
        }
    }

private:
    void keepPopup(Window id)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, id, &attributes);
        m_popup = {id, attributes.x, attributes.y, attributes.width, attributes.height};
        std::printf("popup %lld %lu %d %d %d %d\n", nowNs(), id, m_popup.x, m_popup.y, m_popup.width, m_popup.height);
    }

    bool processEnded()
    {
        pollfd process{m_process, POLLIN, 0};
        return poll(&process, 1, 0) > 0;
    }

    // Waits for X events, or for the process to end too; false past the deadline.
    bool waitForInput(long long deadline, bool andProcess)
    {
        std::fflush(stdout);
        const long long left = deadline - nowNs();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_process, POLLIN, 0}};
        poll(fds, andProcess ? 2 : 1, static_cast<int>(left / 1000000) + 1);
        return true;
    }

    Display *m_display;
    Window m_window;
    int m_process = -1;
    Popup m_popup;
};

int number(const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (!*text || *end)
        fail("expected a number");
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: xact PID WINDOW STEP...\n");
        return 2;
    }
    Player player(number(argv[1]), std::strtoul(argv[2], nullptr, 0));
    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        auto next = [&] {
            if (++i >= argc)
                fail("a step is missing its numbers");
            return number(argv[i]);
        };
        if (step == "click") {
            const int x = next();
            player.clickWindow(x, next());
        } else if (step == "popup") {
            player.waitForPopup();
        } else if (step == "item") {
            const int row = next();
            player.clickItem(row, next());
        } else if (step == "close") {
            player.close();
        } else if (step == "away") {
            player.away();
        } else if (step == "sleep") {
            usleep(static_cast<useconds_t>(next()) * 1000);
        } else if (step == "gone") {
            player.waitUntilGone();
        } else {
            fail("unknown step");
        }
        std::fflush(stdout);
    }
    return 0;
}
