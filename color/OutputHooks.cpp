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
    // FIXME(ink settings in the print record): the ink settings of the stored print settings.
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
