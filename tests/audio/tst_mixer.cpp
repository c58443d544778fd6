// The mixer core, driven frame by frame without any device.
#include "audio/mixer.h"

#include <QtTest>

class TstMixer : public QObject
{
    Q_OBJECT

private slots:
    void positionsFollowPlayStopRewind_data();
    void positionsFollowPlayStopRewind();
    void overlappingVoicesSumThenClip_data();
    void overlappingVoicesSumThenClip();
    void voiceEndingMidBufferLeavesTheRest();
    void nothingPlayingMixesSilence();
    void removedVoiceIsGoneAndItsSoundFreed();
    void cueHeardOnlyIfNotLate_data();
    void cueHeardOnlyIfNotLate();
    void playAgainWhileWaitingIsFresh();
    void againLeavesOutWhatWasStopped();
};

namespace {

using namespace std::chrono_literals;

// Unless a test moves it, the clock stands still: every buffer is mixed the moment its
// play is asked.
constexpr Mixer::Clock::time_point now{};

// Every frame holds the same value, so a sample shows which voices sounded in it, wherever each
// voice stands.
std::shared_ptr<const Sound> constant(std::size_t frames, std::int16_t value)
{
    return std::make_shared<const Sound>(frames, value);
}

}  // namespace

void TstMixer::positionsFollowPlayStopRewind_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("playing");

    // The voice's sound is 1000 frames long; "mix:N" mixes N frames.
    QTest::newRow("a new voice waits at its start") << "mix:100" << 0ll << false;
    QTest::newRow("play moves on as frames are mixed") << "play mix:300" << 300ll << true;
    // Positions add up over calls of uneven size: 257 + 513 = 770.
    QTest::newRow("mixing across block boundaries") << "play mix:257 mix:513" << 770ll << true;
    QTest::newRow("stop halts where it stands") << "play mix:300 stop mix:200" << 300ll << false;
    QTest::newRow("play after stop carries on") << "play mix:300 stop play mix:200" << 500ll << true;
    QTest::newRow("play while playing carries on") << "play mix:300 play mix:200" << 500ll << true;
    // Asking for 500 frames more than the sound has leaves the position at its length, 1000, not
    // at 1500.
    QTest::newRow("the end stops the voice") << "play mix:1500" << 1000ll << false;
    // The first mix ends at 1000, the second play goes back to 0, and 100 frames follow.
    QTest::newRow("play at the end starts over") << "play mix:1500 play mix:100" << 100ll << true;
    QTest::newRow("stop at the end keeps the end") << "play mix:1000 stop mix:100" << 1000ll << false;
    QTest::newRow("rewind goes to the start, stopped") << "play mix:300 rewind mix:100" << 0ll << false;
    QTest::newRow("play after rewind starts at the start") << "play mix:300 rewind play mix:100" << 100ll << true;
    // No mix follows the 300 frames: finishing alone takes the position to 1000.
    QTest::newRow("finishing plays a voice through") << "play mix:300 finish" << 1000ll << false;
    QTest::newRow("finishing leaves a stopped voice alone") << "play mix:300 stop finish" << 300ll << false;
    QTest::newRow("play after finishing starts over") << "play finish play mix:10" << 10ll << true;
}

void TstMixer::positionsFollowPlayStopRewind()
{
    QFETCH(QString, steps);
    QFETCH(qint64, position);
    QFETCH(bool, playing);

    Mixer mixer;
    const Mixer::VoiceId voice = mixer.add(constant(1000, 100));
    std::vector<std::int16_t> out(2000);
    for (const QString &step : steps.split(' ')) {
        if (step == "play")
            mixer.play(voice, now);
        else if (step == "stop")
            mixer.stop(voice);
        else if (step == "rewind")
            mixer.rewind(voice);
        else if (step == "finish")
            mixer.finishAll();
        else if (step.startsWith("mix:"))
            mixer.mix(out.data(), step.mid(4).toInt(), now);
        else
            QFAIL(qPrintable("unknown step " + step));
    }
    QCOMPARE(mixer.position(voice), position);
    QCOMPARE(mixer.isPlaying(voice), playing);
    QCOMPARE(mixer.anyPlaying(), playing);
    QCOMPARE(mixer.length(voice), 1000);
}

void TstMixer::overlappingVoicesSumThenClip_data()
{
    // Values must fit 16 bits, as the test narrows each one to make its sound.
    QTest::addColumn<QList<int>>("voices");
    QTest::addColumn<int>("expected");

    QTest::newRow("one voice") << QList<int>{1234} << 1234;
    QTest::newRow("two voices add") << QList<int>{1000, 2000} << 3000;
    QTest::newRow("opposite voices cancel") << QList<int>{30000, -30000} << 0;
    QTest::newRow("too loud clips at the top") << QList<int>{30000, 30000} << 32767;
    QTest::newRow("too low clips at the bottom") << QList<int>{-30000, -30000} << -32768;
    // Clipping after each voice would give 32767 - 30000 here.
    QTest::newRow("clipped once, after summing") << QList<int>{30000, 30000, -30000} << 30000;
    // The sum stays just below the limit of 32767, so nothing is clipped.
    QTest::newRow("four cues at once") << QList<int>{8000, 8000, 8000, 8000} << 32000;
}

void TstMixer::overlappingVoicesSumThenClip()
{
    QFETCH(QList<int>, voices);
    QFETCH(int, expected);

    Mixer mixer;
    for (int value : voices)
        mixer.play(mixer.add(constant(1000, std::int16_t(value))), now);
    std::vector<std::int16_t> out(600, 1);
    mixer.mix(out.data(), int(out.size()), now);
    for (std::int16_t sample : out)
        QCOMPARE(int(sample), expected);
}

void TstMixer::voiceEndingMidBufferLeavesTheRest()
{
    Mixer mixer;
    const Mixer::VoiceId shortVoice = mixer.add(constant(100, 1000));
    const Mixer::VoiceId longVoice = mixer.add(constant(1000, 10));
    mixer.play(shortVoice, now);
    mixer.play(longVoice, now);

    std::vector<std::int16_t> out(300);
    QVERIFY(mixer.mix(out.data(), int(out.size()), now));
    QCOMPARE(out[0], 1010);
    QCOMPARE(out[99], 1010);
    QCOMPARE(out[100], 10);
    QCOMPARE(out[299], 10);
    QVERIFY(!mixer.isPlaying(shortVoice));
    QCOMPARE(mixer.position(shortVoice), 100);
    QVERIFY(mixer.isPlaying(longVoice));
    QCOMPARE(mixer.position(longVoice), 300);
}

void TstMixer::nothingPlayingMixesSilence()
{
    Mixer mixer;
    const Mixer::VoiceId stopped = mixer.add(constant(1000, 5000));
    mixer.play(stopped, now);
    std::vector<std::int16_t> out(512);
    QVERIFY(mixer.mix(out.data(), 100, now));
    mixer.stop(stopped);

    // Silence is reported as such: the output closes after enough of it.
    std::fill(out.begin(), out.end(), std::int16_t(-7));
    QVERIFY(!mixer.mix(out.data(), int(out.size()), now));
    QVERIFY(std::all_of(out.begin(), out.end(), [](std::int16_t sample) { return sample == 0; }));

    // A voice that ends on the buffer's first frame still sounded in it; the next is silent.
    const Mixer::VoiceId oneFrame = mixer.add(constant(1, 5000));
    mixer.play(oneFrame, now);
    QVERIFY(mixer.mix(out.data(), int(out.size()), now));
    QCOMPARE(out[0], 5000);
    QCOMPARE(out[1], 0);
    QVERIFY(!mixer.mix(out.data(), int(out.size()), now));
}

void TstMixer::removedVoiceIsGoneAndItsSoundFreed()
{
    Mixer mixer;
    auto sound = constant(1000, 5000);
    const std::weak_ptr<const Sound> watch = sound;
    const Mixer::VoiceId voice = mixer.add(std::move(sound));
    const Mixer::VoiceId other = mixer.add(constant(1000, 3));
    mixer.play(voice, now);
    mixer.play(other, now);
    std::vector<std::int16_t> out(200);
    mixer.mix(out.data(), 100, now);

    mixer.remove(voice);
    QVERIFY(watch.expired());
    mixer.play(voice, now);  // ignored, like every call for a voice that is gone
    mixer.mix(out.data(), int(out.size()), now);
    QCOMPARE(out[0], 3);
    QCOMPARE(out[199], 3);
    QVERIFY(!mixer.isPlaying(voice));
    QCOMPARE(mixer.position(voice), 0);
    QCOMPARE(mixer.length(voice), 0);
    QCOMPARE(mixer.position(other), 300);
}

// A device that stops calling back (its sound server stopped) wakes to a mix long after
// the click: a cue asked, or cut off, twelve seconds before is not sounded then, while
// a sink that takes two seconds to wake, or a scheduling hiccup, is waited for.
void TstMixer::cueHeardOnlyIfNotLate_data()
{
    QTest::addColumn<bool>("begun");  // mixed once right after the play, then the wait
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("heard");

    for (bool begun : {false, true}) {
        const char *when = begun ? "after its first buffer" : "before its first buffer";
        QTest::addRow("a hiccup %s", when) << begun << 20 << true;
        QTest::addRow("a sink waking for two seconds %s", when) << begun << 2000 << true;
        QTest::addRow("a server stopped for twelve seconds %s", when) << begun << 12000 << false;
    }
}

void TstMixer::cueHeardOnlyIfNotLate()
{
    QFETCH(bool, begun);
    QFETCH(int, waitMs);
    QFETCH(bool, heard);

    Mixer mixer;
    const Mixer::VoiceId voice = mixer.add(constant(1000, 100));
    std::vector<std::int16_t> out(256);
    Mixer::Clock::time_point clock{};
    mixer.play(voice, clock);
    if (begun)
        QVERIFY(mixer.mix(out.data(), int(out.size()), clock));
    const qint64 before = mixer.position(voice);

    clock += std::chrono::milliseconds(waitMs);
    QCOMPARE(mixer.mix(out.data(), int(out.size()), clock), heard);
    QCOMPARE(out[0], heard ? 100 : 0);
    QCOMPARE(mixer.position(voice), heard ? before + 256 : 1000);
    QCOMPARE(mixer.isPlaying(voice), heard);

    // A late voice is played, not lost: the next play starts it again, and is heard.
    mixer.play(voice, clock);
    QVERIFY(mixer.mix(out.data(), int(out.size()), clock + 10ms));
}

// A play of a voice still waiting for its device is a new click, as fresh as the player
// made it: when the device wakes it is heard, though the first click is long late.
void TstMixer::playAgainWhileWaitingIsFresh()
{
    Mixer mixer;
    const Mixer::VoiceId voice = mixer.add(constant(1000, 100));
    std::vector<std::int16_t> out(256);
    Mixer::Clock::time_point clock{};
    mixer.play(voice, clock);
    clock += 10s;
    mixer.play(voice, clock);
    QVERIFY(mixer.mix(out.data(), int(out.size()), clock + 100ms));
    QCOMPARE(mixer.position(voice), 256);
}

// What a device has queued and not played is mixed again, as it stands: a voice stopped
// or rewound since is left out, the others are as they were mixed, and nothing moves on.
// Silence is said to be silence.
void TstMixer::againLeavesOutWhatWasStopped()
{
    Mixer mixer;
    const Mixer::VoiceId click = mixer.add(constant(1000, 1000));
    const Mixer::VoiceId beside = mixer.add(constant(150, 10));
    mixer.play(click, now);
    mixer.play(beside, now);
    std::vector<std::int16_t> out(2 * Mixer::historyFrames);
    mixer.mix(out.data(), 100, now);
    mixer.mix(out.data(), 100, now);

    std::vector<std::int16_t> again(250, -7);
    QVERIFY(mixer.again(again.data(), 250));
    QCOMPARE(again[0], 0);  // before anything was mixed
    QCOMPARE(again[50], 1010);
    QCOMPARE(again[249], 1000);  // the other voice ended at 150

    QVERIFY(mixer.stop(click));
    QVERIFY(mixer.again(again.data(), 250));
    QCOMPARE(again[50], 10);
    QCOMPARE(again[249], 0);
    QCOMPARE(mixer.position(click), 200);
    QVERIFY(!mixer.stop(click));  // nothing more to take back

    // A voice that has played to its end is done with: its end is heard as it was.
    QVERIFY(!mixer.rewind(beside));
    QVERIFY(mixer.again(again.data(), 250));
    QCOMPARE(again[50], 10);
    QCOMPARE(mixer.position(beside), 0);

    // After a silence longer than what is kept, nothing of either is left to give again.
    mixer.mix(out.data(), 2 * Mixer::historyFrames, now);
    QVERIFY(!mixer.again(again.data(), 250));
    QVERIFY(std::all_of(again.begin(), again.end(), [](std::int16_t sample) { return sample == 0; }));
}

QTEST_MAIN(TstMixer)
#include "tst_mixer.moc"
