// libpulse, loaded when sound first needs it rather than with the program.
#include "pulselibrary.h"

#include <QLibrary>

#include <mutex>

namespace {

// Fills one static table of function pointers from the shared library and hands out its address
// only if every entry was found. The first call of get runs load, which opens the library and
// passes each member with its symbol name to resolve; later calls return the stored result. A
// caller tests get for null once, before its first use, and can then call through any member
// without further tests.
template<typename Function>
bool resolve(QLibrary &library, Function &function, const char *name)
{
    // The cast takes its type from the member, and nothing checks that the name belongs to it: a
    // wrong pairing compiles and calls the wrong function.
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

const PulseLibrary *load()
{
    // Never unloaded: its thread may still run at exit.
    static QLibrary library(QStringLiteral("libpulse.so.0"));
    static PulseLibrary pa;
    if (!library.load())
        return nullptr;
    const bool complete = resolve(library, pa.threaded_mainloop_new, "pa_threaded_mainloop_new")
                          && resolve(library, pa.threaded_mainloop_start, "pa_threaded_mainloop_start")
                          && resolve(library, pa.threaded_mainloop_free, "pa_threaded_mainloop_free")
                          && resolve(library, pa.threaded_mainloop_lock, "pa_threaded_mainloop_lock")
                          && resolve(library, pa.threaded_mainloop_unlock, "pa_threaded_mainloop_unlock")
                          && resolve(library, pa.threaded_mainloop_wait, "pa_threaded_mainloop_wait")
                          && resolve(library, pa.threaded_mainloop_signal, "pa_threaded_mainloop_signal")
                          && resolve(library, pa.threaded_mainloop_get_api, "pa_threaded_mainloop_get_api")
                          && resolve(library, pa.proplist_new, "pa_proplist_new")
                          && resolve(library, pa.proplist_sets, "pa_proplist_sets")
                          && resolve(library, pa.proplist_free, "pa_proplist_free")
                          && resolve(library, pa.rtclock_now, "pa_rtclock_now")
                          && resolve(library, pa.context_new_with_proplist, "pa_context_new_with_proplist")
                          && resolve(library, pa.context_set_state_callback, "pa_context_set_state_callback")
                          && resolve(library, pa.context_connect, "pa_context_connect")
                          && resolve(library, pa.context_get_state, "pa_context_get_state")
                          && resolve(library, pa.context_rttime_new, "pa_context_rttime_new")
                          && resolve(library, pa.context_disconnect, "pa_context_disconnect")
                          && resolve(library, pa.context_unref, "pa_context_unref")
                          && resolve(library, pa.stream_new_with_proplist, "pa_stream_new_with_proplist")
                          && resolve(library, pa.stream_set_state_callback, "pa_stream_set_state_callback")
                          && resolve(library, pa.stream_set_write_callback, "pa_stream_set_write_callback")
                          && resolve(library, pa.stream_connect_playback, "pa_stream_connect_playback")
                          && resolve(library, pa.stream_get_state, "pa_stream_get_state")
                          && resolve(library, pa.stream_writable_size, "pa_stream_writable_size")
                          && resolve(library, pa.stream_get_buffer_attr, "pa_stream_get_buffer_attr")
                          && resolve(library, pa.stream_update_timing_info, "pa_stream_update_timing_info")
                          && resolve(library, pa.stream_get_timing_info, "pa_stream_get_timing_info")
                          && resolve(library, pa.stream_write, "pa_stream_write")
                          && resolve(library, pa.stream_cork, "pa_stream_cork")
                          && resolve(library, pa.stream_flush, "pa_stream_flush")
                          && resolve(library, pa.stream_disconnect, "pa_stream_disconnect")
                          && resolve(library, pa.stream_unref, "pa_stream_unref")
                          && resolve(library, pa.operation_unref, "pa_operation_unref");
    return complete ? &pa : nullptr;
}

}  // namespace

// Threads that arrive during the first call wait in call_once until load has returned, and then
// see its result, so a plain pointer is enough.
const PulseLibrary *PulseLibrary::get()
{
    static std::once_flag once;
    static const PulseLibrary *loaded = nullptr;
    // A failure is kept as well: load reports it by returning null, which call_once counts as
    // done, so the library is not looked for again until the program restarts.
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}
