// The old-style file dialogs: the dialog table's file entries (type 0) run as old-style open
// and save dialogs (platform/win/OldFileDialog.h) whose OPENFILENAMEA is built from a record of
// the resource library (type 301, one per dialog kind), with a template of that library and
// one exported hook procedure per dialog; the small routines the hooks share.
//
//   OldFileRecord record;
//   if (BuildOldFileRecord(kOldKindExport, &record) == lc::kNoErr) {
//       record.ofn.hwndOwner = owner; ...
//       GetSaveFileNameA(&record.ofn);
//       FreeOldFileRecord(&record);
//   }
//
// A type-301 record, little-endian:
//   u16 count, then count x {u16 offset, u32 value}        values of the record's fields
//   u16 count, then count x {u16 offset, u32 value}        more values (the flags, by custom)
//   u16 count, then count x {u16 offset, u16 length, bytes} blocks: each copied into a
//                                                            global block of its own whose
//                                                            address goes into the field
// Offsets are those of the 76-byte record the resource library was written for:
//   0 lStructSize  12 lpstrFilter  16 lpstrCustomFilter  20 nMaxCustFilter  24 nFilterIndex
//   28 lpstrFile  32 nMaxFile  36 lpstrFileTitle  40 nMaxFileTitle  44 lpstrInitialDir
//   48 lpstrTitle  52 Flags  60 lpstrDefExt  72 lpTemplateName
// A value may go to a number field or to 72 (a template number); a block to a text field or
// to 72 (a template name). Every block gets two NUL bytes after its bytes, so a text or a
// filter list is always ended. The owner, instance, hook and caller's data are the runner's
// (never the record's). A record that runs past its end, names another offset, gives a field
// twice or a buffer size larger than its block is refused whole: nothing stays allocated.
#pragma once

#include "app/framework/DialogRunner.h"
#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/memory/FileSpec.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/GlobalMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The dialog kinds and the dialog table entries that run them.
inline constexpr int kOldKindOpen = 1;          // dialogs 1 and 17, open publication
inline constexpr int kOldKindPlace = 2;         // dialog 3
inline constexpr int kOldKindOpenOther = 3;     // dialog 31, a publication or template
inline constexpr int kOldKindUpdateLink = 4;    // dialog 44
inline constexpr int kOldKindLostLink = 5;      // dialog 48
inline constexpr int kOldKindFindPub = 6;       // dialog 56, a publication or template
inline constexpr int kOldKindChooseEditor = 8;  // dialog 75
inline constexpr int kOldKindSaveAs = 9;        // dialog 2
inline constexpr int kOldKindExport = 10;       // dialog 20
inline constexpr int kOldKindPSFile = 11;       // dialog 77
inline constexpr int kOldKindImageSave = 12;    // dialog 86

inline constexpr std::uint16_t kOldFileRecordType = 301;
// The type-301 record of a kind: 200-208; 0 for a kind without one.
[[nodiscard]] std::uint16_t OldFileRecordId(int kind);
// The kind of a dialog table entry of type 0; 0 for any other id.
[[nodiscard]] int OldFileKindOfDialog(int dialogId);
// Whether a kind runs the save dialog (else the open dialog).
[[nodiscard]] bool OldFileKindSaves(int kind);

inline constexpr std::size_t kOldFileMaxBlocks = 9;
// The record's blocks are freed when the dialog ends.
struct OldFileRecord {
    OPENFILENAMEA ofn{};
    std::array<HGLOBAL, kOldFileMaxBlocks> blocks{};
    std::size_t blockCount = 0;
};

// Fills *out from the kind's record. kErrRefused for a kind without a record, a missing or
// damaged record, kErrNoMemory when a block cannot be had; *out is then empty.
[[nodiscard]] lc::ErrCode BuildOldFileRecord(int kind, OldFileRecord* out);
// The same from the record's bytes.
[[nodiscard]] lc::ErrCode BuildOldFileRecordFrom(const void* bytes, std::size_t size,
                                                 OldFileRecord* out);
// Frees the blocks and empties the record; a second call frees nothing.
void FreeOldFileRecord(OldFileRecord* record);

// ---- What the hooks share ----------------------------------------------------------------------
// The items of the old dialogs the hooks work with.
inline constexpr int kOldHelpButton = 1038;
inline constexpr int kOldMovedButton = 1037;  // MoveControl puts it where item 10 is
inline constexpr int kOldMoveTarget = 10;

// Show the running dialog's help (its dialog id as the topic) and close it.
void OldFileHelpOpen();
void OldFileHelpClose();
// The full path of item `control`'s text into out[0..size); its length, 0 when it has no text
// or the path does not fit.
std::size_t OldFileFullPath(HWND dialog, int control, char* out, std::size_t size);
// The extension (upper case, without the dot) of the `index`-th (0-based) pair of a filter
// text: the first pattern's text after its first '.', up to ';'. False, out empty, when there
// is no such pair or its pattern has no extension ("*", "README", "*.").
bool FilterPairExtension(const char* filters, int index, char* out, std::size_t size);
// The extension of the filter chosen in the type box of the running dialog.
bool SelectedFilterExtension(HWND dialog, char* out, std::size_t size);
// The file-name part of a path: after its last '/' (the one separator of our paths; it is no
// trail byte of a double-byte character). UpperNamePart copies it upper-cased (single-byte
// letters only) into out[0..size).
[[nodiscard]] const char* NamePart(const char* path);
void UpperNamePart(const char* path, char* out, std::size_t size);
// True when '*' or '?' stands in the name part.
[[nodiscard]] bool HasWildcard(const char* path);
// The extension of the name part (after its last '.', not a leading one), "" without one.
[[nodiscard]] const char* NameExtension(const char* path);
// Appends "." and `extension` to the name field and posts the dialog its OK again; false,
// nothing changed, for an empty extension or a name that would not fit 260 bytes.
bool AppendExtension(HWND dialog, const char* extension);

// What CheckExtensionAtOK does with a name (JudgeExtensionAtOK decides, without a window).
struct ExtensionVerdict {
    enum class Action : std::uint8_t { Accept, Refuse, Ask, Append };
    Action action = Action::Accept;
    std::int16_t alert = 0;  // Refuse: the error alert; Ask: the query
    char extension[8] = {};  // Append: the extension to add
};
// `dialogType` is the extension the dialog stands for (the checked type button of a save
// dialog, the chosen filter of an export: SelectedFilterExtension), "" or null when none.
[[nodiscard]] ExtensionVerdict JudgeExtensionAtOK(int kind, const char* name,
                                                  const char* dialogType);
// The type the dialog of `kind` stands for now, into out (8 bytes): the save dialog's checked
// type button (118 "T65", 119 "LC6", 135 "G65"), the export dialog's filter, "TIF" for the
// image save dialog, "G65" for the publication dialogs; "" otherwise.
void OldDialogType(HWND dialog, int kind, char* out);
// At OK, for the name field's text: true lets the OK go on; false keeps the dialog open (an
// alert was shown, the user said no, or an extension was added and the OK posted again).
bool CheckExtensionAtOK(HWND dialog, int kind);

// Centres `window` at xPercent / yPercent of the room the screen leaves around it.
void CentreWindow(HWND window, int xPercent, int yPercent);
// Sets item `control`'s text from string `stringId` (group 0) and enables it.
void SetControlText(HWND dialog, int control, std::uint32_t stringId);
// Moves item kOldMovedButton to the place of item kOldMoveTarget.
void MoveControl(HWND dialog);

inline constexpr int kFileCategoryText = 0;
inline constexpr int kFileCategoryGraphic = 1;
inline constexpr int kFileCategoryFolder = 2;
inline constexpr int kFileCategoryUnknown = 3;
// 0 text, 1 graphic, 2 folder, 3 unknown or missing.
[[nodiscard]] int FileCategory(const char* path);
// True when the file's extension is that of the Photo CD filter.
[[nodiscard]] bool IsPhotoCDFile(const char* path);
// The four-byte type code of a file name (its extension upper-cased, NUL-padded; zero without
// an extension or with one longer than four bytes).
[[nodiscard]] std::uint32_t FileTypeCodeOfName(const char* name);

// ---- The place dialog's record -----------------------------------------------------------------
inline constexpr std::size_t kPlaceMaxTypes = 80;
inline constexpr std::uint16_t kPlaceReplaceOffered = 0x0001;  // check box 130 offered
inline constexpr std::uint16_t kPlaceReplaceChosen = 0x0002;   // check box 130 chosen
inline constexpr std::uint16_t kPlaceUrl = 0x0004;             // button 134: place a URL

#pragma pack(push, 1)
struct PlaceDialogRecord {
    _FILESPEC spec;                               // 0: the chosen file
    std::uint8_t types[kPlaceMaxTypes][4];        // 292: the accepted type codes
    std::uint16_t typeCount;                      // 612
    std::uint16_t form;                           // 614: 2 for placing
    std::int32_t showOptions;                     // 616: check box 133
    std::int32_t textOptions[3];                  // 620: check boxes 109, 110, 124
    std::int16_t mode;                            // 632: radio button 114, 115 or 116
    std::uint32_t selectionFlags;                 // 634
    std::uint16_t options;                        // 638: bit 0 Shift at OK, bit 1 box 133
    std::int32_t colourChoice;                    // 640: button 132's choice
    std::uint16_t flags;                          // 644: kPlace...
};
#pragma pack(pop)
static_assert(sizeof(PlaceDialogRecord) == 646);
static_assert(offsetof(PlaceDialogRecord, typeCount) == 612);
static_assert(offsetof(PlaceDialogRecord, flags) == 644);

// The sorted unique accepted type codes of a place record (at most kPlaceMaxTypes, however
// large its count), and the test of a name against them.
struct PlaceTypeList {
    std::array<std::uint32_t, kPlaceMaxTypes> codes{};
    std::size_t count = 0;
};
void BuildPlaceTypeList(const PlaceDialogRecord& record, PlaceTypeList* out);
[[nodiscard]] bool PlaceTypeAccepted(const PlaceTypeList& list, const char* name);
// Deletes from list `listId` of `dialog` every name not accepted.
void FilterPlaceList(HWND dialog, int listId, const PlaceTypeList& list);

// ---- The exported procedures -------------------------------------------------------------------
LRESULT ListSubClass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Subclasses list `listId` of `dialog` with ListSubClass; false without the list.
bool SubclassFileList(HWND dialog, int listId);

INT_PTR CommDlgPlace(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgOpen(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgOpenOther(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgLostLink(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgUpdateLink(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgChooseEditor(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgFindPub(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgSaveAs(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgPSFile(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgExport(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommonDlgFunc(HWND, UINT, WPARAM, LPARAM);
INT_PTR CommDlgImageSaveas(HWND, UINT, WPARAM, LPARAM);

// The runner of the dialog table's type-0 entries (DialogsServices::runCommonFileDialog): builds the
// record of the entry's kind, runs the open or save dialog with `hook` over `owner`, the
// templates of `library` and `data` as the caller's record, and frees the record. On OK the
// chosen file goes into the caller's file spec (the open record's, else the leading one) with
// its extension as the type code. Answers 1 for a file chosen, 0 otherwise (the dialog not
// run for an id without a kind or a record that cannot be built).
INT_PTR RunCommonFileDialog(HMODULE library, HWND owner, CommonDialogHook hook, int id,
                            void* data);
// Installs the hooks of the type-0 entries (SetCommonDialogHook).
void InstallOldFileDialogHooks();
