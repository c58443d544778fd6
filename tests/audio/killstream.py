#!/usr/bin/env python3
"""Ends a sink input on the default sound server, as a mixer's "kill" does: PulseAudio's
pactl has no such command, so this asks libpulse directly.

Usage: killstream.py INDEX    Exits 0 once the server has done it, 1 if it refused."""
import ctypes
import sys

READY, FAILED, TERMINATED = 4, 5, 6  # pa_context_state_t

pulse = ctypes.CDLL("libpulse.so.0")
pulse.pa_mainloop_new.restype = ctypes.c_void_p
pulse.pa_mainloop_get_api.restype = ctypes.c_void_p
pulse.pa_mainloop_get_api.argtypes = [ctypes.c_void_p]
pulse.pa_mainloop_iterate.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
pulse.pa_context_new.restype = ctypes.c_void_p
pulse.pa_context_new.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
pulse.pa_context_connect.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p]
pulse.pa_context_get_state.argtypes = [ctypes.c_void_p]
Done = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p)
pulse.pa_context_kill_sink_input.restype = ctypes.c_void_p
pulse.pa_context_kill_sink_input.argtypes = [ctypes.c_void_p, ctypes.c_uint32, Done, ctypes.c_void_p]


def main():
    loop = pulse.pa_mainloop_new()
    context = pulse.pa_context_new(pulse.pa_mainloop_get_api(loop), b"killstream")
    if pulse.pa_context_connect(context, None, 1, None) < 0:  # PA_CONTEXT_NOAUTOSPAWN
        return 1
    while (state := pulse.pa_context_get_state(context)) not in (READY, FAILED, TERMINATED):
        pulse.pa_mainloop_iterate(loop, 1, None)
    if state != READY:
        return 1
    result = []
    callback = Done(lambda _context, success, _data: result.append(success))
    pulse.pa_context_kill_sink_input(context, int(sys.argv[1]), callback, None)
    while not result:
        pulse.pa_mainloop_iterate(loop, 1, None)
    return 0 if result[0] else 1


if __name__ == "__main__":
    sys.exit(main())
