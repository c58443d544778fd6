"""What /proc tells about a running program: its memory peaks, and the CPU time and
context switches of each of its threads."""

import os
import time


def status_kb(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "VmRSS"):
                fields[name] = int(value.split()[0])
    return fields


def private_dirty_kb(pid):
    """Memory the process alone has written: what other programs sharing its libraries do
    not move."""
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    return 0


def stopped(pid):
    """Whether the process is stopped by a signal."""
    return "T" in open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1][:3]


def sample(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            base = f"/proc/{pid}/task/{tid}"
            with open(base + "/comm") as comm, open(base + "/status") as status, \
                    open(base + "/schedstat") as schedstat:
                name = comm.read().strip()
                switches = sum(int(line.split()[1]) for line in status
                               if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
                cpu_ns = int(schedstat.read().split()[0])
            threads[tid] = (name, switches, cpu_ns)
        except FileNotFoundError:
            pass  # ended in the meantime
    return time.monotonic(), ticks, threads


def idle_cost(before, after):
    t0, ticks0, threads0 = before
    t1, ticks1, threads1 = after
    switches = cpu_ns = audio = 0
    for tid, (name, count, ns) in threads1.items():
        _, count0, ns0 = threads0.get(tid, (name, 0, 0))  # a new thread counts from nothing
        switches += count - count0
        cpu_ns += ns - ns0
        if name.startswith("SDLAudio"):
            audio += count - count0
    ended = [threads0[tid][0] for tid in threads0 if tid not in threads1]
    return {"seconds": t1 - t0, "cpu_ms": (ticks1 - ticks0) * 1000 / os.sysconf("SC_CLK_TCK"),
            "cpu_ms_exact": cpu_ns / 1e6, "switches": switches, "audio": audio,
            "threads": sorted(name for name, *_ in threads1.values()), "ended": ended}


def wait_for_audio_threads(pid, timeout=10.0):
    """Waits, within bounds, until SDL's audio threads and the game's device thread have
    ended, so that a device still closing (a drain can take seconds) does not fall into
    the idle time; returns the seconds waited, or None if they did not end."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        names = [name for name, *_ in sample(pid)[2].values()]
        if not any(name.startswith(("SDLAudio", "audio ")) for name in names):
            return time.monotonic() - start
        time.sleep(0.05)
    return None
