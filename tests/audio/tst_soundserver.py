#!/usr/bin/env python3
"""A sound server that comes late, and one that dies mid-cue and comes back: the cues
played after it is up again reach it. Runs a PulseAudio daemon of its own with a null
sink, in a private runtime folder, records the sink's monitor, and drives cuechild.

Usage: tst_soundserver.py CUECHILD
Exits 77 (skipped) where no PulseAudio daemon or parec is installed."""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77


def wait_until(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit(f"FAIL: {what} (waited {seconds} s)")
        time.sleep(0.05)


class Server:
    def __init__(self, home):
        self.home = home
        self.socket = os.path.join(home, "native")
        self.env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
                        XDG_CONFIG_HOME=home, PULSE_SERVER="unix:" + self.socket)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.daemon = None
        self.recorder = None
        self.recording = None

    def start(self):
        log = open(os.path.join(self.home, "daemon.log"), "a")
        self.daemon = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "-n",
             "--load=module-null-sink sink_name=cues",
             f"--load=module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=log)
        wait_until("the daemon's socket", lambda: os.path.exists(self.socket) or self.daemon.poll() is not None, 20)
        if self.daemon.poll() is not None:
            raise SystemExit("FAIL: the daemon did not start:\n" + open(log.name).read())

    def record(self, name):
        self.recording = os.path.join(self.home, name)
        self.recorder = subprocess.Popen(
            ["parec", "-d", "cues.monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
             "--latency-msec=20", self.recording], env=self.env, stderr=subprocess.DEVNULL)

    def loud(self):
        """How many loud samples the recording holds so far."""
        try:
            data = open(self.recording, "rb").read()
        except FileNotFoundError:
            return 0
        samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
        return sum(1 for s in samples if abs(s) > 4000)

    def kill(self):
        for process in (self.recorder, self.daemon):
            if process and process.poll() is None:
                process.send_signal(signal.SIGKILL)
                process.wait()
        if os.path.exists(self.socket):
            os.remove(self.socket)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    if not shutil.which("pulseaudio") or not shutil.which("parec"):
        print("SKIP: no pulseaudio or parec")
        return SKIP
    home = tempfile.mkdtemp(prefix="vormat-pulse-")
    server = Server(home)
    child = subprocess.Popen([sys.argv[1]], env=dict(server.env, SDL_AUDIODRIVER="pulseaudio"),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def play():
        child.stdin.write("play\n")
        child.stdin.flush()
        if child.stdout.readline() != "play\n":
            child.kill()
            raise SystemExit("FAIL: the child stopped taking plays: " + child.stderr.read())

    def heard_after_replays(what):
        # A failed open is tried again on a play after a short pause: play until heard.
        deadline = time.monotonic() + 30
        while server.loud() < 10000:
            if time.monotonic() > deadline:
                raise SystemExit(f"FAIL: no cue reached the sound server {what}")
            play()
            time.sleep(0.3)
        print(f"PASS: cues reach the sound server {what}")

    try:
        # No server yet: the cue has nowhere to go, and the game goes on.
        play()
        server.start()
        server.record("late.raw")
        heard_after_replays("after it started late")

        # Killed while a cue sounds, then started again.
        play()
        server.kill()
        play()
        server.start()
        server.record("back.raw")
        heard_after_replays("after it died mid-cue and came back")

        child.stdin.close()
        status = child.wait(30)
        errors = child.stderr.read()
        if status != 0:
            raise SystemExit(f"FAIL: the child exited with {status}:\n{errors}")
        print("PASS: the child ended cleanly")
    finally:
        if child.poll() is None:
            child.kill()
        server.kill()
        shutil.rmtree(home, ignore_errors=True)
    print("2 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
