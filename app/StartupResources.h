// The resources and globals the program needs from its first window on: the screen's
// capabilities and resolution class, the palette font name, the icon font and the palette cell
// metrics measured from it, the program's window classes and registered message, the
// accelerator table, the cursor set and the unit constants. Start-up calls them in this order:
//
//   ReadDisplayCaps();                                   // before anything measures the screen
//   LoadPaletteFontName();
//   if (InstallIconFont() != lc::kNoErr) return 0;       // after the main window's class exists
//   ...
//   if (!RegisterAppClasses(previousInstance, instance)) return 0;
//   if (!FinishAppInit(instance, previousInstance)) return 0;   // globals, then the services
//
// and the shutdown of the main window releases them (ReleaseStartupResources).
//
// Strings are read from the resource library, else from the program (foundation/
// ResourceStrings.h). Everything here runs on the window-manager thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>

// Screen capabilities, read once by ReadDisplayCaps.
struct DisplayCaps {
    bool colour = false;              // NUMCOLORS above 3 or negative (a true-colour screen)
    std::int32_t planes = 1;
    std::int32_t bitsPerPixel = 1;
    std::int32_t pixelsPerInchX = 96;
    std::int32_t pixelsPerInchY = 96;
    // By the vertical resolution: up to 87 (3, 1), above 121 (7, 3), else (5, 2).
    std::int16_t resolutionSize = 5;
    std::int16_t resolutionClass = 2;
};

inline constexpr int kAppCursorCount = 45;
// The cursor that is always the system's wait cursor.
inline constexpr int kAppWaitCursorIndex = 15;
inline constexpr int kPaletteFontNameSize = 257;  // 256 bytes and the NUL

// The metrics the palettes and the ruler and page icon bar take from the icon font, in this
// order (GetPaletteCellMetrics hands them out as five pairs).
struct PaletteCellMetrics {
    std::int16_t markHeight = 12;   // the height of "!"
    std::int16_t markWidth = 17;    // the width of "!" less 1
    std::int16_t rulerThickness = 11;  // the font's ascent, at least 16 when measured
    std::int16_t rulerWidth = 18;   // 7/2 of the width of "0", at least 18
    std::int16_t fontHeight = 0;
    std::int16_t fontAscent = 0;
    std::int16_t tickSpacing = 7;   // 7 pixels at 96 to the inch, at least 7
};

// The globals set by the functions here; one copy for the process.
struct StartupGlobals {
    DisplayCaps display;
    char paletteFontName[kPaletteFontNameSize] = {};
    // On when the palette font name is known (the font layer finds that face); the cell
    // metrics are then measured from the icon font.
    bool paletteFontInUse = false;
    HFONT iconFont = 0;
    // The icon font file added to the fonts of the process (empty: none was).
    std::string iconFontFile;
    PaletteCellMetrics cells;
    UINT postMessage = 0;            // the number of "LC_POST_MSG"
    HACCEL accelerators = 0;         // "LCAccel"; 0 when neither module has it
    HINSTANCE programInstance = 0;
    std::uint16_t frxVersion = 0;    // the font rasteriser's version, bytes swapped; 0: absent
    bool classesRegistered = false;  // this instance registered the window classes
    // The cursor set: cursor i is number cursorGroup + i, cursor 15 the system wait cursor.
    std::int16_t cursorGroup = 100;
    HCURSOR cursors[kAppCursorCount] = {};
    // System metrics 3 and 2 (the scroll arrows) and the system's major version.
    std::int32_t scrollArrowHeight = 0;
    std::int32_t scrollArrowWidth = 0;
    std::uint8_t windowsVersion = 0;
    // Set by whoever reads the locale (RCDATA 3) before FinishAppInit: the metric flag and the
    // language code.
    bool localeMetric = false;
    std::int16_t localeLanguage = 0;
    // The unit constants in twips: by the metric flag 567, 283, 113, 113, 283, else 720, 360,
    // 144, 144, 360.
    std::int16_t unitConstants[5] = {};
    // 2 for the locale languages 12 and 14, else 5.
    std::int16_t spacingConstant = 5;
};
StartupGlobals& AppStartupGlobals();

// Reads the screen's capabilities into AppStartupGlobals().display; the selection handles take
// the display class's size (3, 5 or 7 pixels, view/Handles.h).
void ReadDisplayCaps();
// The palette font name: string 10101 when the vertical resolution exceeds 119, else 10055
// (empty when the string is missing).
void LoadPaletteFontName();
// Adds the icon font file that ships with the program (fonts/OrrinIcon.ttf of the program
// folder), creates the icon font (kIconFontFace; height 30 at 96 to the inch, scaled by the
// vertical resolution) and sets the palette cell metrics, whose ruler thickness and width the
// publication window's rulers take too (view/WindowChildren.h). Without the file the font layer
// draws the face with the nearest installed one. Answers kNoErr, or an error after alert
// 8027/6623 when the font cannot be made.
[[nodiscard]] lc::ErrCode InstallIconFont();
// Deletes the icon font and takes its file out of the process's fonts.
void ReleaseIconFont();
// The palette cell metrics as five pairs: (mark height, mark width), (ruler thickness, ruler
// width), (font height, font ascent), (tick spacing, 0), (0, 0). Any pointer may be null.
void GetPaletteCellMetrics(std::int16_t* pair1, std::int16_t* pair2, std::int16_t* pair3,
                           std::int16_t* pair4, std::int16_t* pair5);
// The font rasteriser's version with its bytes swapped; 0, as here, when there is none.
std::uint16_t ReadFrxVersion();

// The resource library loaded (LoadResourceLibrary), then what start-up reads from it at once:
// the locale's metric flag and language for the unit constants, the locale switches of the page
// defaults, and the font list's OEM faces of the settings the loading read. 0 ends start-up.
BOOL LoadStartupLibrary();

// Registers "LC_POST_MSG", then (without a previous instance) the seven window classes, then
// loads the accelerator table "LCAccel". 1, or 0 when the message or a class cannot be
// registered.
BOOL RegisterAppClasses(HINSTANCE previousInstance, HINSTANCE instance);
// Unregisters the classes this instance registered.
void UnregisterAppClasses();

// InitAppGlobals, then InitAppServices (AppServices.h): 0 when the services fail, else 1.
BOOL FinishAppInit(HINSTANCE instance, HINSTANCE previousInstance);
// The system metrics, the unit and spacing constants, the cursor set and the reset of the
// per-publication globals: the publication state record (its language directory kept), the
// page and master records and the window parts cleared, the drawing-procedure table the
// screen's, the tool state 1 (no publication).
void InitAppGlobals();
// Forgets the cursor set (the cursors are the window system's shared handles).
void DestroyGdiObjects();
// The release at shutdown: the cursors, the icon font and the window classes.
void ReleaseStartupResources();
