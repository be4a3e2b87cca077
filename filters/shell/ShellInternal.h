// The shell's module-wide state, shared by its sources only.
#pragma once

#include "filters/shell/Shell.h"
#include "platform/base/PlatformTypes.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace lc::shell {

inline constexpr int kGlobeCursorCount = 7;

struct ShellState {
    lc::filter::FilterRecord* record = nullptr;
    int16_t result = 0;
    bool firstCall = true;
    HWND hostWindow = 0;
    HINSTANCE instance = 0;
    bool ownInstance = false;  // loaded by DllEntry from the library's own resources
    bool dialogWanted = false;
    bool previewMode = false;
    lc::filter::FilterRect workingRect;
    lc::filter::FilterRect filterRect;
    int32_t selectionWidth = 0;
    int32_t selectionHeight = 0;
    OsFlags os{};

    CurrentValues values{};
    int16_t minimumSelection = 10;
    bool usesTexture = false;
    bool usesRefractTexture = false;
    bool usesForeground = false;
    bool usesBackground = false;
    bool usesColor = false;
    uint16_t colorDefault[3] = {};
    TextureSettings textureDefaults{};

    HCURSOR arrowCursor = 0;
    HCURSOR waitCursor = 0;
    HCURSOR globeCursors[kGlobeCursorCount] = {};
    HCURSOR handCursor = 0;

    int32_t progressDone = 0;
    int32_t progressTotal = 0;
    int32_t stepsPlanned = 0;
    int32_t stepsDone = 0;
    int32_t stepRowsTotal = 0;
    int32_t stepRowsReported = 0;
    bool previewProgressLine = false;

    // Blocks of AllocLocked: the bytes and the global block that holds them.
    std::vector<std::pair<void*, HGLOBAL>> lockedBlocks;
};

ShellState& State();

// Loads the arrow, wait, globe and hand cursors.
void LoadCursors();

}  // namespace lc::shell
