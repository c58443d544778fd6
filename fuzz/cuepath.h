// The whole open path of a cue, from the bytes of a would-be wave file to a few buffers
// mixed, checked as it goes. The fuzzer and the corpus test both run it.
#pragma once

#include <span>
#include <string>

struct CueRun
{
    bool opened = false;
    std::string refusal;  // the error's text when the cue was refused
    std::string broken;   // the first expectation that failed; empty when all held
};

CueRun runCue(std::span<const unsigned char> bytes);
