/*
 * Keeps the styles palette's rows and selection and carries out its commands on a row: duplicate,
 * remove, and reset the base style. Each command turns the row into a style name, begins a
 * definition on it, commits the changed edit record and then tells the plug-ins.
 * RegisterStylesPalette binds the shared state to the palettes table, after which the row entries
 * fill it. The file also converts between the selection and a style key, and starts an external
 * program from a folder named in the profile settings.
 */
#include "color/StylesPalette.h"

#include "color/PaletteRows.h"

#include "color/ColoursPalette.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/Process.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Settings.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "text/NameList.h"
#include "text/StyleCommands.h"
#include "text/Styles.h"

#include <cstring>

namespace {

// The row entries write here through pointers handed over at registration, and the commands read
// their style names from the same rows.
StylesPaletteState g_state;
void (*g_listener)() = nullptr;

constexpr std::uint32_t kSectionString = 10103;
constexpr std::uint32_t kKeyString = 10044;
constexpr std::uint32_t kProgramString = 10950;
constexpr std::uint32_t kArgumentString = 10951;
constexpr std::size_t kNameSize = 32;
constexpr std::size_t kPathSize = 260;

// Refuses "..", "a/b" and the like, so a name joined to a folder stays directly inside that
// folder.
bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string ResText(std::uint32_t id, std::size_t size)
{
    // One char more than asked for and zero-filled, so the text ends in a terminator. A string
    // that can't be loaded comes back empty, which the callers treat as a refusal.
    std::vector<char> text(size + 1, '\0');
    if (lc::GetResString(0, id, text.data(), static_cast<int>(text.size())) <= 0)
        return {};
    return text.data();
}

constexpr int kQueryRemoveStyle = 69;
constexpr int kAnswerOk = 1;

// The name of the style of row `row`; false for row 0 (the current formatting) and a row past
// the list.
bool StyleOfRow(std::int32_t row, std::string* name)
{
    if (row <= 0 || row >= static_cast<std::int32_t>(g_state.rows.size()))
        return false;
    *name = g_state.rows[static_cast<std::size_t>(row)];
    return !name->empty();
}

// A definition begun on the style of row `row`: the edit record holds that style.
lc::ErrCode BeginOnRow(std::int32_t row, DefineStylesRecord* define, StyleEditRecord* edit)
{
    std::string name;
    if (!StyleOfRow(row, &name))
        return lc::Fail(lc::kErrRefused);
    define->toolState = ToolStateOfTools();
    if (lc::ErrCode err = BeginNamedStyleDefinition(name.c_str(), define, edit);
        err != lc::kNoErr)
        return err;
    // The begin call can succeed without having found a style; the key then tells, and the case
    // becomes an error so that no command commits an edit of nothing.
    return edit->key == kNoStyleKey ? lc::Fail(kErrStyleNotFound) : lc::kNoErr;
}

void TellPlugins(std::int32_t event)
{
    // The dispatch result is dropped because the style change is already committed by then and its
    // outcome stands.
    static_cast<void>(LCSetupAndDispatchEvent(event, nullptr));
}

}  // namespace

// Opens the style dialog on a copy of the row's style and commits only when the dialog is
// confirmed. Leaving the dialog otherwise returns kNoErr, with nothing changed and no event sent.
lc::ErrCode DuplicatePaletteStyle(std::int32_t row)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    DefineStylesRecord define;
    StyleEditRecord edit;
    if (lc::ErrCode err = BeginOnRow(row, &define, &edit); err != lc::kNoErr)
        return err;
    // Starts as an answer other than 1, the one value that leads to the commit.
    std::int16_t button = 2;
    {
        HSTORELIST styles = 0;
        if (lc::ErrCode err =
                OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles);
            err != lc::kNoErr)
            return err;
        // The edit record borrows the open list and the name list only for the set-up and the
        // dialog. Both are taken out before the list is closed, so the commit never sees a closed
        // handle.
        edit.styles = styles;
        edit.names = CurrentPub().tempListHandles[kTempStyleNames];
        lc::ErrCode err = InitStyleEditFromStyle(edit.key, kStyleEditModeDuplicate, &edit);
        if (err == lc::kNoErr)
            button = shell->runStyleDialog(kEditStyleDialog, &edit);
        edit.styles = 0;
        edit.names = 0;
        lc::IgnoreCode(CloseStoreList(&styles), "opened only to read");
        // Checked only after the list is closed, so a failed set-up doesn't leave it open.
        if (err != lc::kNoErr)
            return err;
    }
    if (button != 1)
        return lc::kNoErr;
    if (lc::ErrCode err = CommitNamedStyleDefinition(&define, &edit, 0); err != lc::kNoErr)
        return err;
    TellPlugins(kEventStyleEdited);
    return lc::kNoErr;
}

// The row is checked before the question, so row 0 is refused without an alert. Declining returns
// kNoErr just as a removal does, so the caller can't tell the two apart by the code.
lc::ErrCode RemovePaletteStyle(std::int32_t row, bool ask)
{
    std::string name;
    if (!StyleOfRow(row, &name))
        return lc::Fail(lc::kErrRefused);
    if (ask && QueryAlert(0, kQueryRemoveStyle, {AlertArg(name.c_str())}) != kAnswerOk)
        return lc::kNoErr;
    DefineStylesRecord define;
    StyleEditRecord edit;
    if (lc::ErrCode err = BeginOnRow(row, &define, &edit); err != lc::kNoErr)
        return err;
    // The last argument 1 makes this commit a removal; the other commands here pass 0 to store the
    // edit.
    if (lc::ErrCode err = CommitNamedStyleDefinition(&define, &edit, 1); err != lc::kNoErr)
        return err;
    TellPlugins(kEventStyleRemoved);
    return lc::kNoErr;
}

// Commits straight away without a dialog; the base is the one field this function changes in the
// edit record.
lc::ErrCode ResetPaletteStyleBase(std::int32_t row)
{
    DefineStylesRecord define;
    StyleEditRecord edit;
    if (lc::ErrCode err = BeginOnRow(row, &define, &edit); err != lc::kNoErr)
        return err;
    edit.basedOn = kNoStyleKey;
    if (lc::ErrCode err = CommitNamedStyleDefinition(&define, &edit, 0); err != lc::kNoErr)
        return err;
    TellPlugins(kEventStyleEdited);
    return lc::kNoErr;
}

StylesPaletteState& StylesPalette() { return g_state; }

// Gives kPaletteValueUnknown when there is no palettes table, no selected row or a failed lookup,
// so a caller can tell these from the -1 of the "no style" row.
std::int32_t SelectedStyleKey()
{
    // No row selected reads as position -1, which the name list answers with -1 too: the
    // selection is asked first so that the "no style" row and no row stay apart.
    const PaletteServices* palettes = nullptr;
    if (GetServices(&palettes) != lc::kNoErr ||
        palettes->getPaletteSelection(kPaletteKindStyles) < 0)
        return kPaletteValueUnknown;
    std::int32_t key = -1;
    if (GetSelectedNameValue(&CurrentStyleNames(), &key) != lc::kNoErr)
        return kPaletteValueUnknown;
    return key;
}

lc::ErrCode SelectStyleKey(std::int32_t key)
{
    return SelectNameInList(&CurrentStyleNames(), nullptr, key);
}

// Null is allowed and turns the notices off.
void SetStylesPaletteListener(void (*listener)()) { g_listener = listener; }

// Needs an absolute folder and two plain file names. The argument is handed over as a full path in
// the same folder as the program.
lc::ErrCode StartStyleToolIn(const std::string& folder, const std::string& program,
                             const std::string& argument)
{
    if (folder.empty() || folder[0] != '/' || !PlainFileName(program) ||
        !PlainFileName(argument))
        return lc::Fail(lc::kErrRefused);
    // Both "/tools" and "/tools/" give "/tools/", so the names can be appended directly.
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    if (!lc::StartDetachedProgram(base + program, {base + argument}))
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

lc::ErrCode StartStyleTool()
{
    const std::string section = ResText(kSectionString, kNameSize);
    const std::string key = ResText(kKeyString, kNameSize);
    if (section.empty() || key.empty())
        return lc::Fail(lc::kErrRefused);
    char folder[kPathSize] = {};
    // The default is empty, so a missing setting yields length 0 and is refused before a path is
    // built.
    if (GetProfileStringA(section.c_str(), key.c_str(), "", folder, sizeof folder) == 0)
        return lc::Fail(lc::kErrRefused);
    // A program or argument string that failed to load arrives empty here, and the plain-name
    // check refuses it.
    return StartStyleToolIn(folder, ResText(kProgramString, kPathSize),
                            ResText(kArgumentString, kPathSize));
}

lc::ErrCode RegisterStylesPalette()
{
    PaletteRowsBinding rows;
    rows.rows = &g_state.rows;
    rows.selected = &g_state.selected;
    rows.redraw = &g_state.redraw;
    // Reads the listener at the time of the call, so one set or replaced after registration takes
    // effect without registering again.
    rows.changed = [] {
        if (g_listener)
            g_listener();
    };
    // The row entries are put into a copy of the registered table, so its other entries carry
    // over. Only the two style entries below are replaced besides them before the table is
    // registered.
    PaletteServices table = PaletteRowsTable(kPaletteKindStyles, rows);
    table.selectedStyleKey = &SelectedStyleKey;
    table.selectNameInList = &SelectStyleKey;
    return RegisterServices(table);
}
