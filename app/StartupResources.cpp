// The start-up resources and globals: screen capabilities, fonts, window classes, cursors.
#include "app/StartupResources.h"

#include "app/AppServices.h"
#include "app/framework/CustomControls.h"
#include "app/ResourceLibrary.h"
#include "app/framework/ToolboxItems.h"
#include "compose/FontList.h"
#include "dialogs/SettingsStorage.h"
#include "dialogs/TabsDialog.h"
#include "foundation/IconFontGlyphs.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/win/FontMetrics.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Messages.h"
#include "platform/win/Version.h"
#include "platform/win/Window.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "storyeditor/LingModules.h"
#include "tools/ToolState.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/PageIconBar.h"
#include "view/Rulers.h"
#include "view/WindowChildren.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr const char* kIconFontFile = "fonts/OrrinIcon.ttf";
constexpr const char* kPostMessageName = "LC_POST_MSG";
constexpr const char* kAcceleratorName = "LCAccel";
constexpr std::uint16_t kStringPaletteFontHighRes = 10101;
constexpr std::uint16_t kStringPaletteFont = 10055;
constexpr std::int16_t kAlertContextStartup = 8027;
constexpr std::int16_t kAlertReasonPaletteFont = 6623;
constexpr WORD kCursorResourceType = 1;

// The globals of the current publication as they are before any publication is open; the
// language directory start-up has found stays.
void ResetPublicationGlobals()
{
    {
        // The inner block ends the lifetime of the change object before the drawing procedures and
        // the tool state are set below it.
        CurrentPubChange change;
        // The directory is copied out first because the assignment of a fresh DEFAULTSREC
        // overwrites the whole record. The buffer takes its size from the field, so both copies
        // move exactly the same bytes.
        char directory[sizeof(DEFAULTSREC::languageDirectory)];
        std::memcpy(directory, change->settings.languageDirectory, sizeof directory);
        change->settings = DEFAULTSREC{};
        std::memcpy(change->settings.languageDirectory, directory, sizeof directory);
        change->page = PageRecord{};
        change->master = MasterPageRecord{};
        change->windowParts = PubWindowParts{};
    }
    SetSegDrawProcs(nullptr);
    CurrentToolState() = 1;
}

// Rounded a * b / c for the small positive values of screen metrics.
std::int32_t ScaleRounded(std::int32_t a, std::int32_t b, std::int32_t c)
{
    // Adding half the divisor before the truncating division rounds to nearest: 30 * 120 / 96 is
    // 37.5, and (3600 + 48) / 96 gives 38. The divisor must not be zero, and the product must fit
    // in 32 bits.
    return (a * b + c / 2) / c;
}

// Saturates instead of wrapping, so a measurement of 40000 becomes 32767 and not a negative
// number.
std::int16_t Clamp16(std::int32_t value)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

// The window classes of the program's own child windows. Their procedures belong to the
// windows' own code: the page icon bar's and the rulers' are the publication window's, the tab
// ruler's the Indents/Tabs dialog's. The custom dialog controls have their own
// (app/framework/CustomControls.h).
struct AppClass {
    const char* name;
    UINT style;
    int windowExtra;
    enum class Background { White, Window, Face } background;
    WNDPROC procedure = DefWindowProcA;
};
// RegisterAppClasses walks these rows in order and, on a failure, takes back the rows before the
// failing one. Only the text control reserves extra window bytes, two for each window.
constexpr AppClass kAppClasses[] = {
    {kPageIconBarClassName, 0, 0, AppClass::Background::White, PTWndProc},
    {kRulerClassName, 0x28, 0, AppClass::Background::White, RulerWndProc},
    {"OrrinTabRulerClass", 0x20, 0, AppClass::Background::White, TabRulerWndProc},
    {"OrrinIconButton", 3, 0, AppClass::Background::Window, IconButtonControl},
    {"OrrinRule", 3, 0, AppClass::Background::Window, RuleControl},
    {"OrrinLeafcraftText", 0x4003, 2, AppClass::Background::Face, TextControl},
    {"OrrinMultiColumn", 11, 0, AppClass::Background::Window, MultiColumnListProc},
};

HBRUSH ClassBackground(AppClass::Background background)
{
    switch (background) {
    case AppClass::Background::White:
        return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // A class background may be a system colour index plus one in place of a brush handle; the
    // added one keeps index 0 distinct from no brush at all. Below major version 4 the window
    // colour stands in for the face colour.
    case AppClass::Background::Face:
        // The 3-D face colour on systems of major version 4 or later.
        if ((GetVersion() & 0xFFu) >= 4)
            return static_cast<HBRUSH>(COLOR_3DFACE + 1);
        return static_cast<HBRUSH>(COLOR_WINDOW + 1);
    case AppClass::Background::Window:
        // Leaves the switch for the return after it, so a value outside the enumeration also gets
        // the window colour.
        break;
    }
    return static_cast<HBRUSH>(COLOR_WINDOW + 1);
}

// A cursor of the set from the resource library when it has that number, else from the
// program; the arrow when neither carries it, so that no cursor of the set is ever null.
HCURSOR LoadAppCursor(std::int32_t number)
{
    // The order decides which module wins: a cursor carried by both comes from the resource
    // library.
    for (HMODULE module : {lc::GetResourceLibrary(), lc::GetProgramModule()}) {
        // The resource is looked up before it is loaded, so a module without this number passes
        // the search on to the next one.
        if (module != 0 && FindResourceA(module, number, kCursorResourceType) != 0)
            return LoadCursorA(module, MAKEINTRESOURCEA(static_cast<WORD>(number)));
    }
    return LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
}

}  // namespace

StartupGlobals& AppStartupGlobals()
{
    // Built on the first call and shared by all functions here; until a start-up step fills a
    // field, readers see the default from its declaration.
    static StartupGlobals globals;
    return globals;
}

void ReadDisplayCaps()
{
    DisplayCaps& caps = AppStartupGlobals().display;
    const SettingsDisplay display = ScreenForSettings();
    caps.colour = display.colour;
    caps.planes = display.planes;
    caps.bitsPerPixel = display.bitsPerPixel;
    // The resolution comes from the screen's own device context, which has to be given back once
    // both values are read.
    const HDC screen = GetDC(0);
    caps.pixelsPerInchX = GetDeviceCaps(screen, LOGPIXELSX);
    caps.pixelsPerInchY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(0, screen);
    // The limits are 87 and 121: 87 gives class 1, 88 to 121 class 2, and 122 class 3. The palette
    // font and the cursor set switch at 120 instead, so a 120 screen is class 2 and yet takes the
    // high-resolution font name and cursors.
    if (caps.pixelsPerInchY <= 87) {
        caps.resolutionSize = 3;
        caps.resolutionClass = 1;
    } else if (caps.pixelsPerInchY > 121) {
        caps.resolutionSize = 7;
        caps.resolutionClass = 3;
    } else {
        // The integer half passed to SetHandleMetrics below is 2 for this size, 1 for size 3 and 3
        // for size 7.
        caps.resolutionSize = 5;
        caps.resolutionClass = 2;
    }
    // The selection handles are drawn at the display class's size, centred on their point.
    SetHandleMetrics(caps.resolutionSize, caps.resolutionSize / 2);
}

void LoadPaletteFontName()
{
    StartupGlobals& globals = AppStartupGlobals();
    // Depends on ReadDisplayCaps having run; before it the default resolution of 96 selects the
    // ordinary name.
    const std::uint16_t id = globals.display.pixelsPerInchY > 119 ? kStringPaletteFontHighRes
                                                                   : kStringPaletteFont;
    lc::GetResString(0, id, globals.paletteFontName, kPaletteFontNameSize);
}

lc::ErrCode InstallIconFont()
{
    StartupGlobals& globals = AppStartupGlobals();
    // Dropping the earlier font and file first lets this be called again without leaking either.
    ReleaseIconFont();
    // The palette font is a face of the system's own fonts, found by name: it is there as
    // soon as its name is known.
    globals.paletteFontInUse = globals.paletteFontName[0] != '\0';

    // The icon font's file ships with the program; without it the face is drawn with the
    // nearest installed one.
    const std::string file = ProgramDataFile(kIconFontFile);
    // AddFontResourceA answers the number of fonts added. The path is kept only when that is above
    // zero, so ReleaseIconFont removes nothing that was not added; a failure here does not stop
    // the installation.
    if (!file.empty() && AddFontResourceA(file.c_str()) > 0)
        globals.iconFontFile = file;

    const std::int32_t ppi = globals.display.pixelsPerInchY;
    // A positive height asks for the height of the character cell: 30 pixels at 96 to the inch, 38
    // at 120.
    globals.iconFont = CreateFontA(ScaleRounded(30, ppi, 96), 0, 0, 0, FW_NORMAL, 0, 0, 0, 32, 3,
                                   CLIP_DEFAULT_PRECIS, 2, VARIABLE_PITCH, kIconFontFace);
    // On this path the cell metrics and the publication window's metrics keep their former values.
    // A font file already added stays recorded for ReleaseIconFont.
    if (globals.iconFont == 0) {
        ShowStartupAlert(kAlertContextStartup, kAlertReasonPaletteFont);
        return lc::Fail(lc::kErrNoMemory);
    }

    // Starts from the declared defaults, which remain for the measured fields when the palette
    // font name is unknown or a measurement fails.
    PaletteCellMetrics cells;
    // The tick spacing follows from the resolution alone and is set whether or not the font is
    // measured: 7 at 96, 9 at 120, and at 72 the scaled 5 is raised to 7.
    cells.tickSpacing = Clamp16(std::max<std::int32_t>(ScaleRounded(7, ppi, 96), 7));
    if (globals.paletteFontInUse) {
        const HDC dc = GetDC(0);
        const HGDIOBJ previous = SelectObject(dc, globals.iconFont);
        SIZE mark{};
        SIZE zero{};
        TEXTMETRICA metrics{};
        // All three measurements must succeed before any is used, so the cells never mix measured
        // values with defaults.
        const bool measured = GetTextExtentPoint32A(dc, "!", 1, &mark) &&
                              GetTextExtentPoint32A(dc, "0", 1, &zero) &&
                              GetTextMetricsA(dc, &metrics);
        // The former font goes back before the context is released, so the icon font is not left
        // selected and can be deleted later.
        SelectObject(dc, previous);
        ReleaseDC(0, dc);
        if (measured) {
            cells.markHeight = Clamp16(mark.cy);
            cells.markWidth = Clamp16(mark.cx - 1);
            // The floor of 16 applies to a measured font only; the unmeasured default is 11.
            cells.rulerThickness = Clamp16(std::max<std::int32_t>(metrics.tmAscent, 16));
            // Three and a half widths of "0", rounded: a width of 6 gives 43 / 2 = 21, while a
            // width of 4 gives 14 and is raised to 18.
            cells.rulerWidth = Clamp16(std::max<std::int32_t>(ScaleRounded(7, zero.cx, 2), 18));
            cells.fontHeight = Clamp16(metrics.tmHeight);
            cells.fontAscent = Clamp16(metrics.tmAscent);
        }
    }
    globals.cells = cells;
    // The publication window's rulers are as thick as the palettes' (the page icon bar keeps
    // its own sizes).
    PubWindowMetrics window = GetPubWindowMetrics();
    // Only these two fields of the fetched copy change before it is written back whole, so the
    // other window metrics survive.
    window.rulerThickness = cells.rulerThickness;
    window.rulerWidth = cells.rulerWidth;
    SetPubWindowMetrics(window);
    return lc::kNoErr;
}

void ReleaseIconFont()
{
    StartupGlobals& globals = AppStartupGlobals();
    // Clearing the handle here and the path below makes a second call do nothing, which
    // InstallIconFont relies on when it calls this first.
    if (globals.iconFont != 0) {
        DeleteObject(globals.iconFont);
        globals.iconFont = 0;
    }
    if (!globals.iconFontFile.empty()) {
        RemoveFontResourceA(globals.iconFontFile.c_str());
        globals.iconFontFile.clear();
    }
}

void GetPaletteCellMetrics(std::int16_t* pair1, std::int16_t* pair2, std::int16_t* pair3,
                           std::int16_t* pair4, std::int16_t* pair5)
{
    const PaletteCellMetrics& cells = AppStartupGlobals().cells;
    // Pair i takes entries 2i and 2i + 1, so the fourth pair reads entries 6 and 7: the tick
    // spacing and a zero. The order of this list is therefore part of what callers receive.
    const std::int16_t values[10] = {cells.markHeight, cells.markWidth,  cells.rulerThickness,
                                     cells.rulerWidth, cells.fontHeight, cells.fontAscent,
                                     cells.tickSpacing, 0, 0, 0};
    std::int16_t* pairs[5] = {pair1, pair2, pair3, pair4, pair5};
    for (int i = 0; i < 5; ++i) {
        // A null pointer skips its pair; any other must have room for two values.
        if (pairs[i]) {
            pairs[i][0] = values[2 * i];
            pairs[i][1] = values[2 * i + 1];
        }
    }
}

std::uint16_t ReadFrxVersion()
{
    // No font rasteriser is bound on this platform: every caller takes its plain path.
    return 0;
}

BOOL RegisterAppClasses(HINSTANCE previousInstance, HINSTANCE instance)
{
    StartupGlobals& globals = AppStartupGlobals();
    globals.frxVersion = ReadFrxVersion();
    // Kept because UnregisterAppClasses must name the same instance the classes were registered
    // under.
    globals.programInstance = instance;
    // Windows gives the same number to every registration of the same string, so repeating this
    // call is harmless; 0 means failure.
    globals.postMessage = RegisterWindowMessageA(kPostMessageName);
    if (globals.postMessage == 0)
        return FALSE;
    if (!lc::ProgramPaneClassesRegistered())
        return FALSE;
    // The flag keeps a second call from registering names that already exist, which RegisterClassA
    // refuses. With a previous instance the table is skipped and the flag stays as it was.
    if (previousInstance == 0 && !globals.classesRegistered) {
        const HCURSOR arrow = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
        for (std::size_t i = 0; i < std::size(kAppClasses); ++i) {
            const AppClass& entry = kAppClasses[i];
            // Zeroed first, so the fields not set below, such as the icon and the menu name, stay
            // empty.
            WNDCLASSA wc{};
            wc.style = entry.style;
            wc.lpfnWndProc = entry.procedure;
            wc.cbWndExtra = entry.windowExtra;
            wc.hInstance = instance;
            wc.hCursor = arrow;
            wc.hbrBackground = ClassBackground(entry.background);
            wc.lpszClassName = entry.name;
            // If the row at index 3 fails, rows 0 to 2 are unregistered again and the flag stays
            // off, so a later call can start over.
            if (RegisterClassA(&wc) == 0) {
                // Leave nothing half registered behind.
                for (std::size_t j = 0; j < i; ++j)
                    UnregisterClassA(kAppClasses[j].name, instance);
                return FALSE;
            }
        }
        // Set only after the whole table has succeeded, so the flag stands for all the classes or
        // none.
        globals.classesRegistered = true;
    }
    // The first module that has the table supplies it, the resource library before the program.
    // Finding none is not a failure, and a table already loaded is kept.
    if (globals.accelerators == 0) {
        for (HMODULE module : {lc::GetResourceLibrary(), lc::GetProgramModule()}) {
            if (module != 0 && globals.accelerators == 0)
                globals.accelerators = LoadAcceleratorsA(module, kAcceleratorName);
        }
    }
    return TRUE;
}

void UnregisterAppClasses()
{
    StartupGlobals& globals = AppStartupGlobals();
    // Classes this instance did not register are left alone, and a repeated call ends here.
    if (!globals.classesRegistered)
        return;
    for (const AppClass& entry : kAppClasses)
        UnregisterClassA(entry.name, globals.programInstance);
    globals.classesRegistered = false;
}

void InitAppGlobals()
{
    StartupGlobals& globals = AppStartupGlobals();
    globals.scrollArrowHeight = GetSystemMetrics(SM_CYHSCROLL);
    globals.scrollArrowWidth = GetSystemMetrics(SM_CXVSCROLL);
    globals.windowsVersion = static_cast<std::uint8_t>(GetVersion() & 0xFFu);

    static constexpr std::int16_t kMetricUnits[5] = {567, 283, 113, 113, 283};
    static constexpr std::int16_t kInchUnits[5] = {720, 360, 144, 144, 360};
    // The size comes from the destination, so both source arrays must hold at least as many
    // entries as unitConstants. The metric flag has to be set by then, which LoadStartupLibrary
    // does; otherwise the inch values are taken.
    std::memcpy(globals.unitConstants, globals.localeMetric ? kMetricUnits : kInchUnits,
                sizeof globals.unitConstants);
    globals.spacingConstant =
        (globals.localeLanguage == 12 || globals.localeLanguage == 14) ? 2 : 5;

    // Resolution is tested first, so from 120 upwards the palette font no longer matters. Both
    // inputs must be ready: ReadDisplayCaps sets one and InstallIconFont the other.
    if (globals.display.pixelsPerInchY >= 120)
        globals.cursorGroup = 300;
    else if (globals.paletteFontInUse)
        globals.cursorGroup = 200;
    else
        globals.cursorGroup = 100;
    // With group 200, index 3 loads number 203. Index 15 takes the system's wait cursor, so number
    // 215 is never looked up.
    for (int i = 0; i < kAppCursorCount; ++i) {
        globals.cursors[i] = i == kAppWaitCursorIndex
                                 ? LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT))
                                 : LoadAppCursor(globals.cursorGroup + i);
    }
    SetCursor(globals.cursors[0]);

    ResetPublicationGlobals();
}

void DestroyGdiObjects()
{
    StartupGlobals& globals = AppStartupGlobals();
    // The entries are only zeroed, not destroyed; InitAppGlobals has to run again before the set
    // can be used.
    std::fill(std::begin(globals.cursors), std::end(globals.cursors), HCURSOR{0});
}

BOOL LoadStartupLibrary()
{
    // Comes first because the locale and the settings used below depend on it; on failure none of
    // the globals set here have changed.
    if (!LoadResourceLibrary())
        return FALSE;
    const LocaleRecord& locale = GetLocaleRecord();
    StartupGlobals& globals = AppStartupGlobals();
    globals.localeMetric = locale.metric != 0;
    globals.localeLanguage = static_cast<std::int16_t>(locale.language);
    // A failure here is deliberately dropped and start-up goes on.
    lc::IgnoreCode(InitLocaleSwitches(), "letter and inches without the table");
    SetOemFacesAllowed(TheAppSettings().oemFonts != 0);
    // The language record's language is the one spelling starts in.
    SetDefaultLingLanguage(globals.localeLanguage);
    return TRUE;
}

BOOL FinishAppInit(HINSTANCE instance, HINSTANCE previousInstance)
{
    (void)instance;
    (void)previousInstance;
    // The globals are set before the services start, and they stay set even when the services
    // fail.
    InitAppGlobals();
    // Reduces the error code to a yes or no, so the caller cannot tell which failure occurred.
    return InitAppServices() == lc::kNoErr ? TRUE : FALSE;
}

void ReleaseStartupResources()
{
    // Each step copes with work that was never done or is already undone, so this also suits a
    // start-up that stopped halfway. Windows of the registered classes must be gone by then, since
    // a class still in use cannot be unregistered.
    DestroyGdiObjects();
    ReleaseIconFont();
    UnregisterAppClasses();
}
