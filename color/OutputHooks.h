// What the colour code asks of printing and PostScript output: the tests of the output context
// that separations read, the output colour state a colour record is read into, and the ink
// settings of the print settings that the ink setup edits. The print code installs its own;
// until it does, no output context is current and the ink settings live here.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

// A colour record as output reads it.
struct OutputColorState {
    std::uint16_t model = 0;
    std::uint16_t components[4] = {0, 0, 0, 0};
    bool spot = false;
};

// The ink settings of the print settings (dialog 81): whether the ink setup applies (item 5),
// five numbers (items 6-10; the third is the trap limit frame drawing reduces a stroke by) and
// four options (items 11, 13, 15, 16).
struct InkSettings {
    std::int16_t enabled = 0;
    std::int32_t values[5] = {0, 0, 0, 0, 0};
    std::int16_t options[4] = {0, 0, 0, 0};
};

struct ColorOutputHooks {
    // FIXME(separations): nothing installs these yet. print/OutputContext keeps the current
    // context and its composite and plate tests, but not the mode, the all-colours switch, the
    // amount of a colour on a plate or the output colour state: the separating output fills
    // the six entries below together.
    // Whether an output context is current; its mode (kOutputModeNone: no output); whether it
    // prints composite; whether it separates all colours; the ink it separates now
    // (0xFF20-0xFF23 the process inks, else an ink record id); the amount of colour `index` on
    // that ink (0-1).
    bool (*outputCurrent)();
    std::int16_t (*outputMode)();
    bool (*printsComposite)();
    bool (*separatesAllColors)();
    std::int32_t (*currentInkId)();
    lc::ErrCode (*amountOnInk)(std::int16_t colorIndex, double* amount);
    // Colour `index` of the store's colour list read into the output colour state.
    lc::ErrCode (*loadOutputColor)(HSTORE store, std::int16_t colorIndex,
                                   OutputColorState* state);
    // FIXME(print settings): nothing reads them from the print settings record yet; until the
    // print code installs these, the neutral entries keep them in this process and no print
    // job fixes them.
    // The print settings' ink settings read and stored back; whether a print job fixes them.
    void (*loadInkSettings)(InkSettings* settings);
    void (*storeInkSettings)(const InkSettings& settings);
    bool (*inkSettingsFixed)();
};

inline constexpr std::int16_t kOutputModeNone = 2;

// The hooks in use: the neutral ones until SetColorOutputHooks.
[[nodiscard]] const ColorOutputHooks& OutputHooks();
void SetColorOutputHooks(const ColorOutputHooks& hooks);
// The neutral hooks: no output context; loadOutputColor refuses (kErrRefused); the ink
// settings kept in this process.
[[nodiscard]] ColorOutputHooks NeutralOutputHooks();
