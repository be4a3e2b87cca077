// What the colour code asks of the print settings: the ink settings of the print settings that
// the ink setup edits. Until the print code installs its own, the ink settings live here.
#pragma once

#include <cstdint>

// The ink settings of the print settings (dialog 81): whether the ink setup applies (item 5),
// five numbers (items 6-10; the third is the trap limit frame drawing reduces a stroke by) and
// four options (items 11, 13, 15, 16).
struct InkSettings {
    std::int16_t enabled = 0;
    std::int32_t values[5] = {0, 0, 0, 0, 0};
    std::int16_t options[4] = {0, 0, 0, 0};
};

struct ColorOutputHooks {
    // FIXME(ink settings in the print record): the stored print record (print/PrintRecord) has no place for the
    // ink setup's settings yet; until the print code installs these, the neutral entries keep
    // them in this process and no print job fixes them.
    // The print settings' ink settings read and stored back; whether a print job fixes them.
    void (*loadInkSettings)(InkSettings* settings);
    void (*storeInkSettings)(const InkSettings& settings);
    bool (*inkSettingsFixed)();
};

// The hooks in use: the neutral ones until SetColorOutputHooks.
[[nodiscard]] const ColorOutputHooks& OutputHooks();
void SetColorOutputHooks(const ColorOutputHooks& hooks);
// The neutral hooks: the ink settings kept in this process, never fixed.
[[nodiscard]] ColorOutputHooks NeutralOutputHooks();
