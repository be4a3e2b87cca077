// What the colour code asks of printing and PostScript output (OutputHooks.h).
#include "color/OutputHooks.h"

namespace {

InkSettings& KeptInkSettings()
{
    static InkSettings settings;
    return settings;
}

ColorOutputHooks& Installed()
{
    static ColorOutputHooks hooks = NeutralOutputHooks();
    return hooks;
}

}  // namespace

ColorOutputHooks NeutralOutputHooks()
{
    ColorOutputHooks hooks{};
    // FIXME(print jobs): the output context of a print job.
    hooks.outputCurrent = [] { return false; };
    hooks.outputMode = [] { return kOutputModeNone; };
    hooks.printsComposite = [] { return true; };
    hooks.separatesAllColors = [] { return false; };
    hooks.currentInkId = [] { return std::int32_t{-1}; };
    hooks.amountOnInk = [](std::int16_t, double* amount) {
        if (amount)
            *amount = 0;
        return lc::Fail(lc::kErrRefused);
    };
    // FIXME(PostScript output): the output colour state of a colour record.
    hooks.loadOutputColor = [](HSTORE, std::int16_t, OutputColorState*) {
        return lc::Fail(lc::kErrRefused);
    };
    // FIXME(print settings): the ink settings of the stored print settings.
    hooks.loadInkSettings = [](InkSettings* settings) {
        if (settings)
            *settings = KeptInkSettings();
    };
    hooks.storeInkSettings = [](const InkSettings& settings) { KeptInkSettings() = settings; };
    hooks.inkSettingsFixed = [] { return false; };
    return hooks;
}

const ColorOutputHooks& OutputHooks()
{
    return Installed();
}

void SetColorOutputHooks(const ColorOutputHooks& hooks)
{
    Installed() = hooks;
}
