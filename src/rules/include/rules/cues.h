// The sound cues the rules ask for, by what they mean. A cue that fails throws,
// and the rule that asked stops right there with what it changed so far kept.
#pragma once

class Cues
{
public:
    virtual ~Cues() = default;

    virtual void playStart() = 0;  // at start-up and at each new game
    virtual void playClick() = 0;  // at each block taken
    // A level has ended: the click sound is cut off and goes back to its start.
    virtual void stopClick() = 0;
    virtual void playHit() = 0;        // the sum met the target
    virtual void playOvershoot() = 0;  // the sum passed the target
};
