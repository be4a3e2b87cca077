/*
 * Provides the program's file dialogs as subclasses of SpecFileDialog, bound to records that
 * belong to the caller. Constructors choose the template, strings and first filter, OnInitDialog
 * carries the record's settings into the hook dialog's controls, and OnFileOK checks the name and
 * carries the controls back, answering 1 to keep the dialog open. Some extra buttons note their
 * own id in the record and then send the frame a Cancel, so the caller gets 0 and must read the
 * record to tell them from a plain cancel. The Run functions at the end build a dialog on the
 * stack and answer 1 for a chosen file, and 0 for a cancel or a null record.
 */
#include "dialogs/FileDialogFamily.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "dialogs/FileDialogBase.h"
#include "dialogs/OldFileDialogs.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"
#include "platform/win/Files.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/StorageCallbacks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using lc::win::kFileNameField;

constexpr std::size_t kTextSize = 256;

std::string ResText(std::uint16_t group, std::uint16_t id)
{
    char text[kTextSize] = {};
    lc::GetResString(group, id, text, sizeof text);
    return text;
}

// A null argument is formatted as an empty text.
std::string Formatted(std::uint16_t group, std::uint16_t id, const char* argument)
{
    const std::string format = ResText(group, id);
    char text[kTextSize] = {};
    const AlertArg args[] = {AlertArg(argument != nullptr ? argument : "")};
    FormatAlertText(format.c_str(), args, text, sizeof text);
    return text;
}

// The part after the last '/': "/docs/a.g65" gives "a.g65", and a path ending in '/' gives an
// empty name. The path must not be null.
std::string NameOfPath(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

std::string SpecPath(const _FILESPEC& spec)
{
    // Bounded by the array, since a path that fills it has no terminator.
    return std::string(spec.path, strnlen(spec.path, sizeof spec.path));
}

// An exclamation box over the frame with `text`, empty caption unless given.
void Warn(HWND frame, const std::string& text, const char* caption = "")
{
    MessageBoxA(frame, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

bool KeyDown(int key)
{
    // The high bit says the key is down; the low bit is the toggle state and must be masked off.
    return (GetKeyState(key) & 0x8000) != 0;
}

void CheckBox(HWND dialog, int item, bool on)
{
    CheckDlgButton(dialog, item, on ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND dialog, int item)
{
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}

void Enable(HWND dialog, int item, bool on)
{
    // A template without the item is accepted and nothing happens.
    if (const HWND control = GetDlgItem(dialog, item); control != 0)
        EnableWindow(control, on ? TRUE : FALSE);
}

// FIXME(linked files): the links test of whether every linked file may be copied beside the
// target, and the copying itself; until the linked-files code comes, copying all is not
// offered and preparing a copy succeeds without copying.
bool LinksAllowCopyAll()
{
    return false;
}
bool PrepareLinkedFilesCopy(const _FILESPEC*, std::int32_t)
{
    return true;
}

// FIXME(filter manager): the export filters the filter manager lists; none until it comes, so
// the export dialog offers the types of string 25034.
struct ExportFilter {
    std::string description;
    std::string patterns;
    // The value the export record keeps as filterNumber; 0 there means that no listed filter was
    // chosen.
    std::int32_t number;
};
std::vector<ExportFilter> ListExportFilters()
{
    return {};
}

}  // namespace

// ---- The extension table -----------------------------------------------------------------

std::string FileTypeForExtension(const char* extension)
{
    // Accepts the extension with or without its dot and in either case; null, an empty one or one
    // the table lacks gives an empty text.
    if (extension == nullptr)
        return {};
    if (*extension == '.')
        ++extension;
    // UpperExtension parses file names, so the bare extension gets a dummy one: ".txt" becomes
    // "x.txt" and then "TXT".
    const std::string wanted = UpperExtension((std::string("x.") + extension).c_str());
    if (wanted.empty())
        return {};
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::LoadResData(kExtensionTableType, kExtensionTableId, &handle, &data) != lc::kNoErr)
        return {};
    const DWORD size = lc::GetResDataSize(kExtensionTableType, kExtensionTableId);
    const auto* bytes = static_cast<const char*>(data);
    // The resource's size bounds the text in case it has no terminator, and the copy is made
    // before the handle is freed below.
    const std::string table(bytes, strnlen(bytes, size));
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= table.size()) {
        // A missing ';' makes the end the table's size, so the last field is taken whole and the
        // next start lies past the end, which stops the loop.
        const std::size_t end = std::min(table.find(';', start), table.size());
        fields.push_back(table.substr(start, end - start));
        start = end + 1;
    }
    // Fields alternate between an extension and its type: in "abc;G65;xyz;T65" the wanted "XYZ"
    // gives "T65". The first match wins, and a last field without a partner is ignored.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        if (UpperExtension(("x." + fields[i]).c_str()) == wanted)
            return UpperExtension(("x." + fields[i + 1]).c_str());
    return {};
}

void LoadOpenDialogExtras(const OpenDialogRecord* record, OpenDialogExtras* extras)
{
    // The extras lie in the record's reserved bytes. They are copied out, as raw bytes need not be
    // aligned for the structure; changes reach the caller once StoreOpenDialogExtras puts them
    // back.
    std::memcpy(extras, record->reserved346, sizeof *extras);
}

void StoreOpenDialogExtras(OpenDialogRecord* record, const OpenDialogExtras& extras)
{
    std::memcpy(record->reserved346, &extras, sizeof extras);
}

namespace {

// ---- Open publication --------------------------------------------------------------------

constexpr std::array<const char*, 6> kOlderVersions = {"LC4", "GT4", "LC5", "GT5", "LC6", "GT6"};

// Keeps the radio buttons for opening in place or as a copy in step with the named file, and
// reports the choice in asCopy.
class OpenPubDialog : public SpecFileDialog {
public:
    explicit OpenPubDialog(OpenDialogRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), true, kOpenPubTemplate, 25001, 0, 25003, 25004,
                         &record->spec),
          m_record(record)
    {
        // A file that is in use elsewhere can still be chosen, since the system ignores the
        // sharing violation.
        m_ofn.Flags |= OFN_SHAREAWARE;
    }

    INT_PTR OnInitDialog() override
    {
        SetRadios(true, true, kOpenInPlaceRadio);
        // Cleared at the start, so a cancelled dialog leaves 0.
        m_record->asCopy = 0;
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnSelChange(OFNOTIFYA*) override
    {
        // With nothing named, the buttons stay as they are. The argument is unused because list
        // selections and typed changes are treated alike.
        if (AskFrame(CDM_GETSPEC, 519).empty())
            return 0;
        const std::string path = AskFrame(CDM_GETFILEPATH, kFileDialogPathSize - 1);
        // Rebuilt before the tests below, because FindPubWindowByFile and IsFolderReadOnly work on
        // the spec and not on the path. The caller's spec thus follows the selection even before
        // OK.
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           MakeFileSpec(&m_record->spec, path.c_str(), VMMakeFileType("G65"))),
                       "the buttons follow the name whether or not it names a store");
        const std::string extension = UpperExtension(path.c_str());
        // The first matching case decides. A publication that is already open can only be opened
        // in place, and an older version only as a copy. Where both are possible, "T65" starts on
        // the copy and anything else in place; what cannot be opened in place is left with the
        // copy.
        if (FindPubWindowByFile(&m_record->spec) != 0) {
            SetRadios(true, false, kOpenInPlaceRadio);
        } else if (std::find(kOlderVersions.begin(), kOlderVersions.end(), extension) !=
                   kOlderVersions.end()) {
            SetRadios(false, true, kOpenCopyRadio);
        } else if (CanOpenInPlace(path)) {
            SetRadios(true, true, extension == "T65" ? kOpenCopyRadio : kOpenInPlaceRadio);
        } else {
            SetRadios(false, true, kOpenCopyRadio);
        }
        return 0;
    }

    INT_PTR OnFileOK(OFNOTIFYA* notify) override
    {
        // The base class checks and stores the name first; asCopy is written only for an accepted
        // one.
        if (SpecFileDialog::OnFileOK(notify) != 0)
            return 1;
        m_record->asCopy = Checked(m_hookDialog, kOpenCopyRadio) ? 1 : 0;
        return 0;
    }

private:
    void SetRadios(bool inPlace, bool copy, int checked)
    {
        Enable(m_hookDialog, kOpenInPlaceRadio, inPlace);
        Enable(m_hookDialog, kOpenCopyRadio, copy);
        // Checks one button and clears the rest of the id range, so kOpenInPlaceRadio must be the
        // lower id.
        CheckRadioButton(m_hookDialog, kOpenInPlaceRadio, kOpenCopyRadio, checked);
    }

    // A file that does not exist yet, or a writable one in a writable folder that the store
    // library reads as a store.
    bool CanOpenInPlace(const std::string& path) const
    {
        if (IsFolderReadOnly(&m_record->spec) != 0)
            return false;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // A name that does not exist yet counts as possible, so a half-typed name does not lock
        // the in-place button.
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return true;
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return false;
        std::uint32_t type = 0;
        // Just the success of the read matters; the type itself is dropped.
        return FSReadFileType(&m_record->spec, &type) == lc::kNoErr;
    }

    OpenDialogRecord* m_record;
};

// ---- Save as -----------------------------------------------------------------------------

constexpr std::array<const char*, 5> kSaveAsEntryTypes = {"G65", "T65", "LC6", "G65", "LC6"};
// Runs parallel to kSaveAsEntryTypes, indexed by the 0-based filter entry. Entries 3 and 4 repeat
// the kinds of 0 and 2, so the kind alone cannot tell them apart; OnFileOK adds option bits for
// that.
constexpr std::array<std::int16_t, 5> kSaveAsEntryKinds = {
    kSaveAsTypePublication, kSaveAsTypeTemplate, kSaveAsTypePrevious, kSaveAsTypePublication,
    kSaveAsTypePrevious};

// Remembers the chosen filter entry in m_entry, since kind and extension are ambiguous, and writes
// the target into the record only after the checks in OnFileOK have passed.
class SaveAsDialog : public SpecFileDialog {
public:
    explicit SaveAsDialog(SaveAsDialogRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), false, kSaveAsTemplate, 25011, 25012, 25013,
                         25014, &record->spec),
          m_record(record)
    {
        // A kind in range is used directly as the 0-based entry, and any other value starts at the
        // first. The record's filter index is one higher because the system counts from 1.
        const int entry = record->chosenType >= kSaveAsTypePublication &&
                                  record->chosenType <= kSaveAsTypePrevious
                              ? record->chosenType
                              : 0;
        m_ofn.nFilterIndex = static_cast<DWORD>(entry + 1);
        m_entry = entry;
    }

    INT_PTR OnInitDialog() override
    {
        const std::string name = (m_record->spec.flags & kSpecNoOwnFile)
                                     ? CurrentPubTitle()
                                     : NameOfPath(SpecPath(m_record->spec).c_str());
        SetTitle(25010, name.c_str());
        // The two request bits and the copy mode start cleared, so a cancelled dialog does not
        // leave those of an earlier run.
        m_record->option &= static_cast<std::uint16_t>(~(kSaveAsOptionFourthEntry | kSaveAsOptionFifthEntry));
        m_record->copyMode = 0;
        CheckRadioButton(m_hookDialog, kSaveAsCopyNone, kSaveAsCopyAll, kSaveAsCopyNone);
        Enable(m_hookDialog, kSaveAsCopyAll, LinksAllowCopyAll());
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnTypeChange(OFNOTIFYA*) override
    {
        // An index of 0 would give -1, which the range check below turns away before the tables
        // are read.
        const int entry = static_cast<int>(m_ofn.nFilterIndex) - 1;
        if (entry < 0 || entry >= static_cast<int>(kSaveAsEntryTypes.size()))
            return 0;
        m_entry = entry;
        const char* code = kSaveAsEntryTypes[static_cast<std::size_t>(entry)];
        m_record->chosenType = kSaveAsEntryKinds[static_cast<std::size_t>(entry)];
        SendMessageA(Frame(), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(code));
        // The third entry offers no copying of linked files. The choice returns to none before the
        // buttons are disabled, because OnFileOK reads a checked button even when it is disabled.
        if (entry == 2) {
            CheckRadioButton(m_hookDialog, kSaveAsCopyNone, kSaveAsCopyAll, kSaveAsCopyNone);
            Enable(m_hookDialog, kSaveAsCopyRemote, false);
            Enable(m_hookDialog, kSaveAsCopyAll, false);
        } else {
            // A disabled remote button shows that the third entry was selected before; in that
            // case the choice starts again at none. Between the other entries the user's choice is
            // kept.
            if (!IsWindowEnabled(GetDlgItem(m_hookDialog, kSaveAsCopyRemote)))
                CheckRadioButton(m_hookDialog, kSaveAsCopyNone, kSaveAsCopyAll, kSaveAsCopyNone);
            Enable(m_hookDialog, kSaveAsCopyRemote, true);
            Enable(m_hookDialog, kSaveAsCopyAll, LinksAllowCopyAll());
        }
        // The typed name takes the type's extension when it has another one.
        std::string name = NameText();
        const std::string extension = UpperExtension(name.c_str());
        // "Report.T65" becomes "Report.G65" when the type asks for G65. A name without an
        // extension is left alone, and the test guarantees that rfind finds a dot.
        if (!extension.empty() && extension != code) {
            name.erase(name.rfind('.') + 1);
            name += code;
            SendMessageA(Frame(), CDM_SETCONTROLTEXT, kFileNameField,
                         reinterpret_cast<LPARAM>(name.c_str()));
        }
        return 0;
    }

    INT_PTR OnFileOK(OFNOTIFYA*) override
    {
        const HWND frame = Frame();
        const std::string chosen = UpperExtension(m_ofn.lpstrFile);
        // Any other extension needs a Yes to alert 13; otherwise the dialog stays open.
        if (chosen != "G65" && chosen != "T65" && chosen != "LC6" &&
            QueryAlert(frame, 13) != IDYES)
            return 1;
        // The copy mode is 2 for remote files, 1 for all files and 0 for none.
        const std::int32_t mode = Checked(m_hookDialog, kSaveAsCopyRemote) ? 2
                                  : Checked(m_hookDialog, kSaveAsCopyAll)  ? 1
                                                                           : 0;
        // A local spec, so that a refusal further down leaves the caller's record with its old
        // file.
        _FILESPEC target{};
        if (!FillSpec(&target, m_ofn.lpstrFile))
            return 1;
        if (mode != 0 && !PrepareLinkedFilesCopy(&target, mode))
            return 1;
        const HSTORE open = FindPubWindowByFile(&target);
        const HSTORE own = CurrentPub().store;
        // A file open in another window is refused. The current publication may be saved over
        // itself, except through the fourth entry (m_entry 3), which refuses its own file too.
        if (open != 0 && (open != own || m_entry == 3)) {
            Warn(frame, Formatted(0, 21602, NameOfPath(m_ofn.lpstrFile).c_str()),
                 ResText(0, 21600).c_str());
            return 1;
        }
        m_record->spec = target;
        m_record->copyMode = mode;
        m_record->chosenType = kSaveAsEntryKinds[static_cast<std::size_t>(m_entry)];
        std::uint16_t option = m_record->option;
        // All three request bits are cleared first, so the bits from an earlier save cannot be
        // combined with the new one. Entry 2 then sets kSaveAsOptionPrevious, entry 3 the
        // fourth-entry bit and entry 4 the fifth-entry bit; entries 0 and 1 set none.
        option &= static_cast<std::uint16_t>(
            ~(kSaveAsOptionPrevious | kSaveAsOptionFifthEntry | kSaveAsOptionFourthEntry));
        // Exactly one request bit: the fifth entry's plain 6.0 form is not the third's.
        if (m_record->chosenType == kSaveAsTypePrevious && m_entry != 4)
            option |= kSaveAsOptionPrevious;
        if (m_entry == 4)
            option |= kSaveAsOptionFifthEntry;
        if (m_entry == 3)
            option |= kSaveAsOptionFourthEntry;
        m_record->option = option;
        return 0;
    }

private:
    SaveAsDialogRecord* m_record;
    int m_entry = 0;
};

// ---- Place -------------------------------------------------------------------------------

constexpr std::array<int, 3> kPlaceChecks = {109, 110, 124};

// Works on m_extras, a copy of the extras taken in the constructor; the copy must be stored back
// wherever the caller is to see a change.
class PlaceDialog : public SpecFileDialog {
public:
    explicit PlaceDialog(OpenDialogRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), true, kPlaceTemplate, 25022, 0, 25024, 25025,
                         &record->spec),
          m_record(record)
    {
        LoadOpenDialogExtras(record, &m_extras);
    }

    INT_PTR OnInitDialog() override
    {
        // Check i of the extras belongs to item kPlaceChecks[i]; OnFileOK reads them back in the
        // same order.
        for (std::size_t i = 0; i < kPlaceChecks.size(); ++i)
            CheckBox(m_hookDialog, kPlaceChecks[i], m_extras.placeChecks[i] != 0);
        // The stored mode is the radio button's own id; a value outside 114 to 116, such as 0,
        // falls back to 114.
        const int mode = m_extras.placeMode >= 114 && m_extras.placeMode <= 116 ? m_extras.placeMode : 114;
        CheckRadioButton(m_hookDialog, 114, 116, mode);
        // Must follow the CheckRadioButton above, since it moves the check to 114 if the stored
        // mode turns out to be disabled.
        EnablePlaceModes("");
        CheckBox(m_hookDialog, 130, (m_record->option & kOptionLinkCheck) != 0);
        Enable(m_hookDialog, 130, (m_record->option & kOptionReplaceAllowed) != 0);
        // Stored right away, so that after a cancel 0 means a plain one and kPlaceUrlButton means
        // the extra button.
        m_extras.result = 0;
        StoreOpenDialogExtras(m_record, m_extras);
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnPostInit() override
    {
        PlaceExtraButton(kPlaceUrlButton, 0);
        return 1;
    }

    INT_PTR OnSelChange(OFNOTIFYA* notify) override
    {
        static_cast<void>(SpecFileDialog::OnSelChange(notify));
        EnablePlaceModes(AskFrame(CDM_GETFILEPATH, kFileDialogPathSize - 1));
        return 0;
    }

    INT_PTR OnCommand(WORD code, WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) != kPlaceUrlButton || code != BN_CLICKED)
            return 0;
        // The result has to be in the record before Cancel is sent, because that ends the dialog
        // without passing through OnFileOK.
        m_extras.result = kPlaceUrlButton;
        StoreOpenDialogExtras(m_record, m_extras);
        SendMessageA(Frame(), WM_COMMAND, IDCANCEL, 0);
        return 1;
    }

    INT_PTR OnFileOK(OFNOTIFYA* notify) override
    {
        if (SpecFileDialog::OnFileOK(notify) != 0)
            return 1;
        for (std::size_t i = 0; i < kPlaceChecks.size(); ++i)
            m_extras.placeChecks[i] = Checked(m_hookDialog, kPlaceChecks[i]) ? 1 : 0;
        // The buttons' ids double as the stored mode, so the checked id is written unchanged.
        for (int mode = 114; mode <= 116; ++mode)
            if (Checked(m_hookDialog, mode))
                m_extras.placeMode = static_cast<std::uint16_t>(mode);
        // Replaces just the link bit; the record's other option bits keep their values.
        m_record->option = static_cast<std::uint16_t>(
            (m_record->option & ~kOptionLinkCheck) | (Checked(m_hookDialog, 130) ? kOptionLinkCheck : 0));
        m_extras.shiftHeld = KeyDown(VK_SHIFT) ? 1 : 0;
        StoreOpenDialogExtras(m_record, m_extras);
        return 0;
    }

private:
    // Radio buttons 115 and 116 follow the modes the selection allows for the named file's
    // kind (a name of neither kind, or none, may still be either: the modes of both); a
    // chosen mode that goes falls back to 114.
    void EnablePlaceModes(const std::string& path)
    {
        // Index 0 of placeModes is for text and 1 for graphics. If text allows only
        // kPlaceModeInsert, naming a text file disables 115 and leaves 116 usable.
        const int category = FileCategory(path.c_str());
        const std::uint16_t allowed =
            category == kFileCategoryText      ? m_extras.placeModes[0]
            : category == kFileCategoryGraphic ? m_extras.placeModes[1]
                                               : static_cast<std::uint16_t>(m_extras.placeModes[0] |
                                                                            m_extras.placeModes[1]);
        const struct {
            int radio;
            std::uint16_t bit;
        } modes[] = {{115, kPlaceModeReplace}, {116, kPlaceModeInsert}};
        for (const auto& m : modes) {
            const bool on = (allowed & m.bit) != 0;
            Enable(m_hookDialog, m.radio, on);
            if (!on && Checked(m_hookDialog, m.radio))
                CheckRadioButton(m_hookDialog, 114, 116, 114);
        }
    }

    OpenDialogRecord* m_record;
    OpenDialogExtras m_extras{};
};

// ---- Export ------------------------------------------------------------------------------

class ExportDialog : public SpecFileDialog {
public:
    explicit ExportDialog(ExportDialogRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), false, kExportTemplate, 25031, 0, 25033, 0,
                         &record->spec),
          m_record(record)
    {
        // Drops the name the base constructor set; OnInitDialog fills the field again when the
        // spec has a file of its own.
        m_file[0] = '\0';
        std::string text = ResText(0, 25034);
        // The number of types from the string, which come before the listed filters; OnFileOK
        // subtracts it to get an index into m_filters.
        m_entries = CountPairs(text);
        m_filters = ListExportFilters();
        for (const ExportFilter& filter : m_filters) {
            const std::string pair = filter.description + "|" + filter.patterns + "|";
            // A pair is added whole or not at all. The filters shown are thus the first ones of
            // m_filters, and their indices still match after a cut.
            if (text.size() + pair.size() >= 2048)
                break;  // the list is cut where the buffer ends, never overrun
            text += pair;
        }
        SetFilterText(text.c_str());
        // Needs the filter text set above, because InitialFilter searches it through
        // FilterExtension.
        m_ofn.nFilterIndex = InitialFilter();
    }

    INT_PTR OnInitDialog() override
    {
        if (!(m_record->spec.flags & kSpecNoOwnFile))
            SendMessageA(Frame(), CDM_SETCONTROLTEXT, kFileNameField,
                         reinterpret_cast<LPARAM>(SpecPath(m_record->spec).c_str()));
        CheckRadioButton(m_hookDialog, 121, 122, m_record->asTagged ? 122 : 121);
        CheckBox(m_hookDialog, 123, m_record->check123 != 0);
        // Cleared only after the test above has used it.
        m_record->spec.flags &= static_cast<std::uint8_t>(~kSpecNoOwnFile);
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnFileOK(OFNOTIFYA*) override
    {
        _FILESPEC target{};
        if (!FillSpec(&target, m_ofn.lpstrFile))
            return 1;
        m_record->asTagged = Checked(m_hookDialog, 122) ? 1 : 0;
        m_record->check123 = Checked(m_hookDialog, 123) ? 1 : 0;
        m_record->shiftHeld = KeyDown(VK_SHIFT) ? 1 : 0;
        // With 2 types from the string, filter index 4 gives 4 - 1 - 2 = 1, the second listed
        // filter. Filter index 2 gives -1, a type from the string, and is stored as number 0.
        const int index = static_cast<int>(m_ofn.nFilterIndex) - 1 - m_entries;
        m_record->filterNumber =
            index >= 0 && index < static_cast<int>(m_filters.size()) ? m_filters[static_cast<std::size_t>(index)].number : 0;
        m_record->spec = target;
        return 0;
    }

private:
    static int CountPairs(const std::string& text)
    {
        int separators = 0;
        for (const char c : text)
            separators += c == '|' ? 1 : 0;
        // Both halves of a pair end in a bar: "Text|*.txt|All|*.*|" has 4 bars and so 2 pairs.
        return separators / 2;
    }

    // 1-based: the record's filter, else the first of extension TXT, else the first.
    DWORD InitialFilter() const
    {
        // A stored number of 0 matches no filter, so the search goes on by extension.
        for (std::size_t i = 0; i < m_filters.size(); ++i)
            if (m_filters[i].number == m_record->filterNumber && m_record->filterNumber != 0)
                return static_cast<DWORD>(m_entries + static_cast<int>(i) + 1);
        std::string extension;
        for (int i = 0; FilterExtension(i, &extension) != nullptr; ++i)
            if (extension == "TXT")
                return static_cast<DWORD>(i + 1);
        return 1;
    }

    ExportDialogRecord* m_record;
    std::vector<ExportFilter> m_filters;
    int m_entries = 0;
};

// ---- Update link -------------------------------------------------------------------------

class UpdateLinkDialog : public SpecFileDialog {
public:
    UpdateLinkDialog(OpenDialogRecord* record, const std::uint8_t* link,
                     const UpdateLinkDialogAsks* asks)
        : SpecFileDialog(GetDialogOwnerWindow(), true, kUpdateLinkTemplate, 25043, 0, 0, 25046,
                         &record->spec),
          m_record(record),
          m_link(link),
          m_asks(*asks)
    {
        if (link != nullptr) {
            // Reads a 16-bit little-endian value from bytes 320 and 321, so a non-null link must
            // have at least 322 bytes. Bytes 0x00 and 0x20 give 8192, the lowest kind for which
            // the name field starts empty.
            const auto kind = static_cast<std::uint16_t>(link[320] | (link[321] << 8));
            if (kind >= 8192 && kind <= 12287)
                m_file[0] = '\0';
        }
    }

    INT_PTR OnInitDialog() override
    {
        CheckBox(m_hookDialog, 131, (m_record->option & kOptionLinkCheck) != 0);
        Enable(m_hookDialog, 131, (m_record->option & kOptionReplaceAllowed) != 0);
        // Item 1385 starts with the spec's file name, and showInfo runs after that, so it may put
        // another text there.
        SetDlgItemTextA(m_hookDialog, 1385, NameOfPath(SpecPath(m_record->spec).c_str()).c_str());
        if (m_link != nullptr && m_asks.showInfo)
            m_asks.showInfo(m_hookDialog, m_link);
        char name[kTextSize] = {};
        // Read back after showInfo, so the caption shows whatever the item now holds.
        GetDlgItemTextA(m_hookDialog, 1385, name, sizeof name);
        SetTitle(25040, name);
        // Gives item 1386 the font of item 1387; TRUE redraws it at once.
        SendDlgItemMessageA(m_hookDialog, 1386, WM_SETFONT,
                            static_cast<WPARAM>(SendDlgItemMessageA(m_hookDialog, 1387, WM_GETFONT, 0, 0)),
                            TRUE);
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnPostInit() override
    {
        PlaceExtraButton(132, 0);
        return 1;
    }

    INT_PTR OnFileOK(OFNOTIFYA* notify) override
    {
        // The bits are gathered in a local copy and stored at the end, so a name refused below
        // leaves the record's options unchanged.
        std::uint16_t option = m_record->option;
        option = static_cast<std::uint16_t>(option & ~(kOptionLinkCheck | kOptionShiftHeld));
        if (Checked(m_hookDialog, 131))
            option |= kOptionLinkCheck;
        if (KeyDown(VK_SHIFT))
            option |= kOptionShiftHeld;
        if (SpecFileDialog::OnFileOK(notify) != 0)
            return 1;
        // Asked after the base class has filled the spec, whose path it receives. Without a link
        // or a callback the name is accepted.
        if (m_link != nullptr && m_asks.acceptTarget &&
            !m_asks.acceptTarget(m_link, SpecPath(m_record->spec).c_str()))
            return 1;
        m_record->option = option;
        return 0;
    }

private:
    OpenDialogRecord* m_record;
    // Only borrowed: the link's bytes must stay valid while the dialog runs.
    const std::uint8_t* m_link;
    UpdateLinkDialogAsks m_asks;
};

// ---- Lost link ---------------------------------------------------------------------------

class LostLinkDialog : public SpecFileDialog {
public:
    explicit LostLinkDialog(OpenDialogRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), true, kLostLinkTemplate, 25051, 0, 0, 25054,
                         &record->spec),
          m_record(record)
    {
        LoadOpenDialogExtras(record, &m_extras);
        // 0 marks a dialog that ended without the search button.
        m_extras.result = 0;
    }
    // Writes the extras back however the dialog ended, so the handlers just change m_extras. The
    // caller sees the result once the object is destroyed.
    ~LostLinkDialog() override { StoreOpenDialogExtras(m_record, m_extras); }
    LostLinkDialog(const LostLinkDialog&) = delete;
    LostLinkDialog& operator=(const LostLinkDialog&) = delete;

    INT_PTR OnInitDialog() override
    {
        // The name comes from raw record bytes, so its end is forced before it is used as a text.
        m_extras.linkName[sizeof m_extras.linkName - 1] = '\0';
        SetTitle(25050, m_extras.linkName);
        const std::string ok = ResText(0, 25041);
        const std::string cancel = ResText(0, 25042);
        // Gives the frame's OK and Cancel the captions from the resources. SendMessageA returns
        // after the frame has handled the text, so the local strings live long enough.
        SendMessageA(Frame(), CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(ok.c_str()));
        SendMessageA(Frame(), CDM_SETCONTROLTEXT, IDCANCEL, reinterpret_cast<LPARAM>(cancel.c_str()));
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnPostInit() override
    {
        PlaceExtraButton(kLostLinkSearch, 0);
        return 1;
    }

    INT_PTR OnCommand(WORD code, WPARAM wParam, LPARAM) override
    {
        if (LOWORD(wParam) == kLostLinkSearch && code == BN_CLICKED) {
            // Noted before Cancel closes the dialog; the destructor then carries it to the record.
            m_extras.result = kLostLinkSearch;
            SendMessageA(Frame(), WM_COMMAND, IDCANCEL, 0);
            return 1;
        }
        return 0;
    }

    INT_PTR OnFileOK(OFNOTIFYA*) override
    {
        const HWND frame = Frame();
        // When the option asks for the same name, the comparison is exact, including case:
        // "Photo.tif" does not stand in for "photo.tif".
        if ((m_record->option & kOptionSameNameOnly) &&
            NameOfPath(m_ofn.lpstrFile) != std::string(m_extras.linkName)) {
            Warn(frame, ResText(0, 6814));
            return 1;
        }
        m_extras.ctrlHeld = KeyDown(VK_CONTROL) ? 1 : 0;
        _FILESPEC chosen{};
        if (!FillSpec(&chosen, m_ofn.lpstrFile))
            return 1;
        // An answer of 0 means a different file than the reference; it is refused with a message
        // and the record's spec stays as it was.
        if (m_extras.checkReference != 0 && smCDSameFile(&chosen, &m_extras.reference) == 0) {
            Warn(frame, ResText(0, 6823));
            return 1;
        }
        m_record->spec = chosen;
        return 0;
    }

private:
    OpenDialogRecord* m_record;
    OpenDialogExtras m_extras{};
};

// ---- Choose editor -----------------------------------------------------------------------

class ChooseEditorDialog : public SpecFileDialog {
public:
    explicit ChooseEditorDialog(ChooseEditorRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), true, kChooseEditorTemplate, 25071, 0, 25073,
                         25074, &record->spec),
          m_record(record)
    {
    }

    INT_PTR OnInitDialog() override
    {
        // Ended by force, since NameOfPath reads up to the terminator.
        m_record->linkedFile[sizeof m_record->linkedFile - 1] = '\0';
        SetTitle(25070, NameOfPath(m_record->linkedFile).c_str());
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnFileOK(OFNOTIFYA*) override
    {
        // Replaces the base handler and copies the path alone; the spec's other fields stay as
        // they were. A path as long as the array is refused, for the terminator needs the last
        // byte.
        if (std::strlen(m_ofn.lpstrFile) >= sizeof m_record->spec.path)
            return 1;
        std::memcpy(m_record->spec.path, m_ofn.lpstrFile, std::strlen(m_ofn.lpstrFile) + 1);
        return 0;
    }

private:
    ChooseEditorRecord* m_record;
};

// ---- Find publication --------------------------------------------------------------------

class FindPubDialog : public SpecFileDialog {
public:
    explicit FindPubDialog(FindPubRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), true, kFindPubTemplate, 25081, 0, 25083, 25084,
                         &record->spec),
          m_result(&record->result), m_record(record)
    {
        m_ofn.Flags |= OFN_SHAREAWARE;
        *m_result = 0;
    }

    INT_PTR OnInitDialog() override
    {
        m_record->name[sizeof m_record->name - 1] = '\0';
        SetTitle(25080, m_record->name);
        return SpecFileDialog::OnInitDialog();
    }

    INT_PTR OnPostInit() override
    {
        PlaceExtraButton(kFindPubSkip, 0);
        // Second row, below the skip button placed in row 0.
        PlaceExtraButton(kFindPubSkipAll, 1);
        return 1;
    }

    INT_PTR OnCommand(WORD code, WPARAM wParam, LPARAM) override
    {
        const int id = LOWORD(wParam);
        if ((id == kFindPubSkip || id == kFindPubSkipAll) && code == BN_CLICKED) {
            *m_result = id;
            // The result must be written first: the frame procedure sends this Cancel back to the
            // hook dialog, where OnCancel looks at it.
            SendMessageA(Frame(), WM_COMMAND, IDCANCEL, 0);
            return 1;
        }
        return 0;
    }

    INT_PTR OnCancel() override
    {
        // A skip button's id is kept, and any other state becomes kFindPubCancelled, so the caller
        // can tell the three ways of closing without a file apart.
        if (*m_result != kFindPubSkip && *m_result != kFindPubSkipAll)
            *m_result = kFindPubCancelled;
        return 0;
    }

    INT_PTR OnFileOK(OFNOTIFYA* notify) override
    {
        if (SpecFileDialog::OnFileOK(notify) != 0)
            return 1;
        *m_result = 1;
        return 0;
    }

private:
    std::int32_t* m_result;
    FindPubRecord* m_record;
};

// ---- Save image --------------------------------------------------------------------------

class SaveImageDialog : public SpecFileDialog {
public:
    explicit SaveImageDialog(SaveImageRecord* record)
        : SpecFileDialog(GetDialogOwnerWindow(), false, kSaveImageTemplate, 25101, 25102, 25103,
                         25104, &record->spec),
          m_record(record)
    {
        // An index of 0 or less leaves the record's filter index as the base class set it.
        if (record->filterIndex > 0)
            m_ofn.nFilterIndex = static_cast<DWORD>(record->filterIndex);
    }

    INT_PTR OnPostInit() override
    {
        // The options and defaults buttons appear only if the caller supplied the matching
        // callback; otherwise the button is hidden.
        if (m_record->options)
            PlaceExtraButton(kSaveImageOptionsButton, 0);
        else
            ShowWindow(GetDlgItem(m_hookDialog, kSaveImageOptionsButton), SW_HIDE);
        if (m_record->defaults)
            PlaceExtraButton(kSaveImageDefaultsButton, 1);
        else
            ShowWindow(GetDlgItem(m_hookDialog, kSaveImageDefaultsButton), SW_HIDE);
        return 1;
    }

    INT_PTR OnCommand(WORD code, WPARAM wParam, LPARAM) override
    {
        if (code != BN_CLICKED)
            return 0;
        if (LOWORD(wParam) == kSaveImageOptionsButton && m_record->options) {
            // Passes the filter index counted from 1, as the system keeps it. The dialog stays
            // open after either callback.
            m_record->options(m_record->optionsData, static_cast<std::int32_t>(m_ofn.nFilterIndex));
            return 1;
        }
        if (LOWORD(wParam) == kSaveImageDefaultsButton && m_record->defaults) {
            m_record->defaults(m_record->optionsData);
            return 1;
        }
        return 0;
    }

    INT_PTR OnFileOK(OFNOTIFYA* notify) override
    {
        if (SpecFileDialog::OnFileOK(notify) != 0)
            return 1;
        // Kept in the same 1-based form the constructor reads, so the next run can start on this
        // type.
        m_record->filterIndex = static_cast<std::int32_t>(m_ofn.nFilterIndex);
        return 0;
    }

private:
    SaveImageRecord* m_record;
};

// Builds the dialog, runs it and destroys it before returning, so a destructor that writes to the
// record, as LostLinkDialog's does, is done when the caller looks. Arguments go by value, which is
// why larger ones are passed as pointers.
template <typename Dialog, typename... Args>
std::int32_t RunMember(Args... args)
{
    Dialog dialog(args...);
    return dialog.Run() ? 1 : 0;
}

}  // namespace

std::int32_t RunOpenPubFileDialog(OpenDialogRecord* record)
{
    return record != nullptr ? RunMember<OpenPubDialog>(record) : 0;
}

std::int32_t RunSaveAsFileDialog(SaveAsDialogRecord* record)
{
    return record != nullptr ? RunMember<SaveAsDialog>(record) : 0;
}

std::int32_t RunPlaceFileDialog(OpenDialogRecord* record)
{
    return record != nullptr ? RunMember<PlaceDialog>(record) : 0;
}

std::int32_t RunExportFileDialog(ExportDialogRecord* record)
{
    return record != nullptr ? RunMember<ExportDialog>(record) : 0;
}

std::int32_t RunUpdateLinkFileDialog(OpenDialogRecord* record, const std::uint8_t* link,
                                     const UpdateLinkDialogAsks& asks)
{
    // The address of asks is enough, because the dialog's constructor copies the callbacks.
    return record != nullptr ? RunMember<UpdateLinkDialog>(record, link, &asks) : 0;
}

std::int32_t RunLostLinkFileDialog(OpenDialogRecord* record)
{
    return record != nullptr ? RunMember<LostLinkDialog>(record) : 0;
}

std::int32_t RunPrintToFileDialog(_FILESPEC* spec)
{
    if (spec == nullptr)
        return 0;
    // Needs no subclass, as the base class already fills the spec. The filter id of 0 leaves the
    // dialog without file types.
    SpecFileDialog dialog(GetDialogOwnerWindow(), false, kPrintToFileTemplate, 25061, 25062, 25063,
                          0, spec);
    return dialog.Run() ? 1 : 0;
}

std::int32_t RunChooseEditorFileDialog(ChooseEditorRecord* record)
{
    return record != nullptr ? RunMember<ChooseEditorDialog>(record) : 0;
}

std::int32_t RunFindPubFileDialog(FindPubRecord* record)
{
    return record != nullptr ? RunMember<FindPubDialog>(record) : 0;
}

std::int32_t RunOpenOtherPubFileDialog(_FILESPEC* spec)
{
    if (spec == nullptr)
        return 0;
    // Uses the base class as it stands too: the chosen path in the spec is the whole result.
    SpecFileDialog dialog(GetDialogOwnerWindow(), true, kOpenOtherPubTemplate, 25091, 0, 25093,
                          25094, spec);
    return dialog.Run() ? 1 : 0;
}

std::int32_t RunSaveImageFileDialog(SaveImageRecord* record)
{
    return record != nullptr ? RunMember<SaveImageDialog>(record) : 0;
}
