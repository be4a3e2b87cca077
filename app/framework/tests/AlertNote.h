// Alerts noted instead of shown: while a ScopedAlertNote lives, every alert hands its reason to
// `note` through the plug-in error routing and no dialog is shown; the routing goes back to
// none when it ends.
//
//   ScopedAlertNote alerts([](std::int16_t reason) { Log().push_back(std::to_string(reason)); });
#pragma once

#include "app/framework/Alerts.h"

#include <cstdint>
#include <functional>
#include <utility>

class ScopedAlertNote {
public:
    explicit ScopedAlertNote(std::function<void(std::int16_t reason)> note)
    {
        AlertHooks hooks;
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.setError = [note = std::move(note)](const char*, std::int16_t reason) {
            note(reason);
        };
        hooks.plugin.appendError = [](const char*) {};
        hooks.plugin.showErrorAlert = [] { return false; };
        SetAlertHooks(std::move(hooks));
    }
    ~ScopedAlertNote() { SetAlertHooks(AlertHooks{}); }
    ScopedAlertNote(const ScopedAlertNote&) = delete;
    ScopedAlertNote& operator=(const ScopedAlertNote&) = delete;
};
