// The window-system platform chosen before Qt starts, and the one question it asks a
// Wayland compositor.
#include "platform/sessionplatform.h"

#include <QLibrary>
#include <QtGlobal>

#ifdef VORMAT_HAVE_WAYLAND
#include <wayland-client-core.h>

#include <cstring>
#endif

namespace {
// Where Qt starts by itself: Debian's Qt 6 tries Wayland first wherever the
// session names a Wayland display, or says it is a Wayland session.
bool qtWouldStartOnWayland()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
}
}  // namespace

QByteArray sessionPlatform()
{
    // A connection handed over in WAYLAND_SOCKET can be made once only: it is Qt's.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return {};
    return sessionPlatform(qgetenv("QT_QPA_PLATFORM"), qtWouldStartOnWayland(), !qEnvironmentVariableIsEmpty("DISPLAY"),
                           waylandCompositorDecorates);
}

#ifdef VORMAT_HAVE_WAYLAND
namespace {
// The few calls of libwayland-client the question takes, resolved by name.
struct WaylandClient
{
    decltype(&wl_display_connect) connect = nullptr;
    decltype(&wl_display_roundtrip) roundtrip = nullptr;
    decltype(&wl_display_disconnect) disconnect = nullptr;
    decltype(&wl_proxy_marshal_constructor) marshalConstructor = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroy = nullptr;
    const wl_interface *registryInterface = nullptr;
};

template<typename Function>
bool resolve(QLibrary &library, Function &function, const char *name)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

// wl_registry's one event the question needs, and the other it must be able to take:
// each global the compositor offers, by interface name.
struct RegistryListener
{
    void (*global)(void *data, wl_proxy *registry, uint32_t name, const char *interface, uint32_t version);
    void (*globalRemove)(void *data, wl_proxy *registry, uint32_t name);
};

void noteGlobal(void *data, wl_proxy *, uint32_t, const char *interface, uint32_t)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool *>(data) = true;
}

void ignoreRemoval(void *, wl_proxy *, uint32_t) {}
}  // namespace

bool waylandCompositorDecorates()
{
    QLibrary library(QStringLiteral("libwayland-client.so.0"));
    WaylandClient wl;
    if (!library.load())
        return true;
    const bool complete = resolve(library, wl.connect, "wl_display_connect")
                          && resolve(library, wl.roundtrip, "wl_display_roundtrip")
                          && resolve(library, wl.disconnect, "wl_display_disconnect")
                          && resolve(library, wl.marshalConstructor, "wl_proxy_marshal_constructor")
                          && resolve(library, wl.addListener, "wl_proxy_add_listener")
                          && resolve(library, wl.destroy, "wl_proxy_destroy")
                          && resolve(library, wl.registryInterface, "wl_registry_interface");
    if (!complete)
        return true;
    wl_display *display = wl.connect(nullptr);  // WAYLAND_DISPLAY, as Qt finds it
    if (!display)
        return true;
    // wl_display.get_registry (request 1); the compositor then lists its globals,
    // all before it answers the round trip that follows.
    constexpr uint32_t getRegistry = 1;
    auto *registry
            = wl.marshalConstructor(reinterpret_cast<wl_proxy *>(display), getRegistry, wl.registryInterface, nullptr);
    bool decorates = false;
    static RegistryListener listener{noteGlobal, ignoreRemoval};
    const bool answered = registry
                          && wl.addListener(registry, reinterpret_cast<void (**)(void)>(&listener), &decorates) == 0
                          && wl.roundtrip(display) >= 0;
    if (registry)
        wl.destroy(registry);
    wl.disconnect(display);
    // The library stays loaded: Qt's Wayland platform, if it starts, uses it too.
    return decorates || !answered;
}
#else
bool waylandCompositorDecorates()
{
    return true;
}
#endif
