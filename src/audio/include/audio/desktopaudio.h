// The output over this machine's sound, for the program's start-up and for tools that
// play as the program does: the desktop's sound server, or SDL where there is none.
// The game is handed its output and never calls this.
#pragma once

class AudioOutput;

// Made once, by the first call, and never destroyed, so that no thread outlives what it
// reads; its device is not closed at exit: the process ending releases it, and nothing
// at exit waits for a drain or for a thread.
AudioOutput &desktopAudioOutput();
