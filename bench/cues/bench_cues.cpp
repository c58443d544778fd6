// bench_cues ITERATIONS FILE...: opens each wave file ITERATIONS times as a sound
// cue (read, decode, convert to the mixer's format, add to the mixer: all that the
// game does for a cue at start-up, with no output device) and prints for each
//   cue <file> <median µs> <min µs> <frames>
#include "audio/mediaplayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_cues ITERATIONS FILE...\n");
        return 2;
    }
    const int iterations = std::max(1, std::atoi(argv[1]));
    for (int file = 2; file < argc; ++file) {
        std::vector<double> micros;
        qint64 frames = 0;
        for (int i = 0; i < iterations; ++i) {
            MediaPlayer player;
            player.setFileName(QString::fromLocal8Bit(argv[file]));
            const auto start = std::chrono::steady_clock::now();
            try {
                player.open();
            } catch (const std::exception &error) {
                std::fprintf(stderr, "%s: %s\n", argv[file], error.what());
                return 1;
            }
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            frames = player.length();
        }
        std::sort(micros.begin(), micros.end());
        std::printf("cue %s %.1f %.1f %lld\n", argv[file], micros[micros.size() / 2], micros.front(),
                    static_cast<long long>(frames));
    }
    return 0;
}
