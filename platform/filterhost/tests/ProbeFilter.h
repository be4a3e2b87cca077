// The probe filter of the host tests: a filter library that records what the host hands it and
// answers in known ways, so the host is tested without any real effect. The tests reach its
// state through the exported ProbeStateOf.
#pragma once

#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::filterhost::probe {

enum class ProbeMode : std::int32_t {
    Rows,       // one row per continue call, output = 255 - input
    TwoPasses,  // Rows, then a second pass that adds 1 to what the first wrote
    Endless,    // asks for the same row for ever
    Band,       // one call over `band`, input planes inLo..inHi, output planes outLo..outHi
    Advance,    // at start fetches the whole area through advanceState and inverts it at once
    Passes,     // Rows, then `passes` - 1 passes that add 1 (passes 0: for ever)
};

// How the probe reports progress on each continue call.
enum class ProbeProgress : std::int32_t {
    PerPass,     // done = rows of the current pass, total = rows
    Cumulative,  // done = rows of all passes so far, total = rows x passes
    None,        // no progress reports
};

struct ProbeCall {
    std::int16_t selector = 0;
    lc::filter::FilterRect inRect;
    lc::filter::FilterRect outRect;
    std::int16_t inLoPlane = 0, inHiPlane = 0, outLoPlane = 0, outHiPlane = 0;
    std::int32_t inRowBytes = 0, outRowBytes = 0;
    bool hasIn = false, hasOut = false;
    // The delivered bytes of this call (input and output before the filter wrote).
    std::vector<std::uint8_t> in, out;
};

struct ProbeValues {
    std::int32_t level = 42;
    bool flag = false;
    std::uint32_t shape = lc::filter::FourCc("Sqre");
    std::uint32_t texture = lc::filter::FourCc("TxA ");
    std::string path;
    bool hasColour = false;
    double colour[3] = {0, 0, 0};
};

struct ProbeState {
    // Set by the test before the run.
    ProbeMode mode = ProbeMode::Rows;
    std::int32_t failAtContinue = -1;  // the n-th continue call (0 first) answers failCode
    std::int16_t failCode = 0;
    std::int16_t prepareResult = 0;
    bool checkAbort = false;           // ask abortProc on each continue; stop with 1
    bool useScripting = false;         // read the descriptor at prepare, write one at finish
    bool askColour = false;            // ask the colour services at start
    bool showMessage = false;          // show a message box at prepare and answer 1
    lc::filter::FilterRect band;
    std::int16_t bandInLo = 0, bandInHi = 0, bandOutLo = 0, bandOutHi = 0;
    std::int32_t passes = 2;
    ProbeProgress progress = ProbeProgress::PerPass;

    // Recorded by the probe.
    std::int32_t attachCount = 0;
    std::int32_t detachCount = 0;
    std::vector<ProbeCall> calls;
    // The record as prepare saw it; its pointers to the run's own records are stale after it.
    lc::filter::FilterRecord atPrepare;
    lc::filter::PlatformData platformAtPrepare;
    bool hadDescriptorParameters = false;
    lc::filter::FilterHandle descriptorAtPrepare = 0;
    ProbeValues values;
    std::vector<std::string> readLog;  // "Levl=100", ... as read at prepare
    std::int16_t readError = 0;
    std::int16_t writeError = 0;
    std::int16_t advanceResult = 0;
    std::int16_t colourResult = 0;
    std::uint16_t colourAnswer[3] = {0, 0, 0};
};

}  // namespace lc::filterhost::probe

extern "C" lc::filterhost::probe::ProbeState* ProbeStateOf();
