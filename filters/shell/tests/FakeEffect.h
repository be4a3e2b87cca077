// A fake effect for the shell's tests: it records which hooks ran and does what the test asks.
#pragma once

#include <cstdint>

namespace lc::shell::testing {

struct FakeEffect {
    // Settings InitFilter makes.
    int16_t minimumSelection = 10;
    bool usesForeground = false;
    bool usesBackground = false;
    bool usesTexture = false;
    bool usesColor = false;
    // What the hooks do.
    int32_t bufferSpace = 1000;
    int16_t prepareResult = 0;  // set as the result by PrepareFilter when nonzero
    bool startFails = false;    // StartFilter frees and reports -108
    // Row by row over the working rectangle: each output byte is 255 - the input byte.
    bool rowByRow = false;
    void (*onContinue)() = nullptr;  // called after each ContinueFilter's work
    // Calls seen.
    int initCalls = 0;
    int prepareCalls = 0;
    int startCalls = 0;
    int continueCalls = 0;
    int finishCalls = 0;
    int16_t valuesAtPrepare[3] = {};
};

FakeEffect& Fake();
void ResetFake();

}  // namespace lc::shell::testing
