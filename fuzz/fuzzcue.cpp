// libFuzzer entry: any bytes as a would-be wave file, opened and played as a cue.
#include "cuepath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const CueRun run = runCue({data, size});
    if (!run.broken.empty()) {
        std::fprintf(stderr, "cue path broken: %s\n", run.broken.c_str());
        std::abort();
    }
    return 0;
}
