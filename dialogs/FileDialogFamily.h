// The program's eleven explorer-style file dialogs (FileDialogBase.h), each run by one
// create-and-run function on its caller's record: nonzero when the user chose a file, which is
// then in that record. Templates 1701-1710 and 1721 and strings 25001-25104 are resources of
// the resource library (resources/ko/filedialogs.lcr).
//
//   OpenDialogRecord record;
//   InitOpenDialogRecord(&record);
//   if (RunOpenPubFileDialog(&record)) ... record.spec, record.asCopy ...
#pragma once

#include "platform/memory/FileSpec.h"
#include "store/NewOpen.h"
#include "store/SaveClose.h"

#include <cstddef>
#include <cstdint>
#include <string>

static_assert(sizeof(OpenDialogRecord) == 1680);

// Templates.
inline constexpr int kOpenPubTemplate = 1701;
inline constexpr int kSaveAsTemplate = 1702;
inline constexpr int kPlaceTemplate = 1703;
inline constexpr int kExportTemplate = 1704;
inline constexpr int kUpdateLinkTemplate = 1705;
inline constexpr int kLostLinkTemplate = 1706;
inline constexpr int kPrintToFileTemplate = 1707;
inline constexpr int kChooseEditorTemplate = 1708;
inline constexpr int kFindPubTemplate = 1709;
inline constexpr int kOpenOtherPubTemplate = 1710;
inline constexpr int kSaveImageTemplate = 1721;

// Items of the child templates.
inline constexpr int kOpenInPlaceRadio = 107;
inline constexpr int kOpenCopyRadio = 108;
inline constexpr int kSaveAsCopyNone = 127;
inline constexpr int kSaveAsCopyRemote = 128;
inline constexpr int kSaveAsCopyAll = 129;
inline constexpr int kLostLinkSearch = 1420;
// The place dialog's button that places a URL instead of a file.
inline constexpr int kPlaceUrlButton = 1421;
inline constexpr int kFindPubSkip = 1432;
inline constexpr int kFindPubSkipAll = 1433;
inline constexpr int kFindPubCancelled = 1430;

// The extension table: resource data (301, 26001), text "EXT;TYPE;EXT;TYPE;..." NUL-ended.
inline constexpr std::uint16_t kExtensionTableType = 301;
inline constexpr std::uint16_t kExtensionTableId = 26001;
// The file type the extension table gives `extension` (no dot, any case), upper-cased; empty
// when the table does not list it.
std::string FileTypeForExtension(const char* extension);

// ---- The open-dialog record's further fields ---------------------------------------------
// The place, update-link and lost-link dialogs keep their answers in the open-dialog record's
// bytes after the open-as-copy word (offset 346): LoadOpenDialogExtras / StoreOpenDialogExtras
// copy them out and back.
#pragma pack(push, 1)
struct OpenDialogExtras {
    std::uint32_t placeChecks[3];   // 346: check boxes 109, 110, 124
    std::uint16_t placeMode;        // 358: the place-mode radio chosen, 114-116
    std::uint32_t shiftHeld;        // 360: Shift was down at OK
    std::uint32_t ctrlHeld;         // 364: Ctrl was down at OK (lost link)
    std::int32_t result;            // 368: the lost-link dialog's search button (1420), the
                                    //      place dialog's URL button (1421), else 0
    std::uint32_t checkReference;   // 372: the chosen file must be the reference file
    _FILESPEC reference;            // 376: the reference file of the lost link
    char linkName[260];             // 668: the link's file name (captions)
    std::uint16_t placeModes[2];    // 928: the place modes the selection allows for a text
                                    //      file [0] and a graphic file [1]: kPlaceModeReplace,
                                    //      kPlaceModeInsert (114 is always allowed)
};
#pragma pack(pop)
static_assert(sizeof(OpenDialogExtras) == 586);
static_assert(offsetof(OpenDialogRecord, reserved346) + sizeof(OpenDialogExtras) <= 1680);

// Bits of OpenDialogExtras::placeModes: radio buttons 115 and 116 are enabled only for a file
// whose kind has its bit; the place dialog falls back to 114 when the chosen one goes.
inline constexpr std::uint16_t kPlaceModeReplace = 0x0001;
inline constexpr std::uint16_t kPlaceModeInsert = 0x0002;

// Bits of the open-dialog record's option word.
inline constexpr std::uint16_t kOptionReplaceAllowed = 0x0001;
inline constexpr std::uint16_t kOptionLinkCheck = 0x0002;      // check box 130 / 131
inline constexpr std::uint16_t kOptionShiftHeld = 0x0004;      // update link
inline constexpr std::uint16_t kOptionSameNameOnly = 0x0008;   // lost link
// Bits of the save-as record's option word.
inline constexpr std::uint16_t kSaveAsOptionPrevious = 0x0010;
inline constexpr std::uint16_t kSaveAsOptionFifthEntry = 0x0020;
inline constexpr std::uint16_t kSaveAsOptionFourthEntry = 0x0040;

void LoadOpenDialogExtras(const OpenDialogRecord* record, OpenDialogExtras* extras);
void StoreOpenDialogExtras(OpenDialogRecord* record, const OpenDialogExtras& extras);

// ---- The other callers' records ----------------------------------------------------------

// Export: the filter number (in and out), radio buttons 121/122 (0 / 1), check box 123, Shift.
struct ExportDialogRecord {
    _FILESPEC spec;
    std::int32_t filterNumber;
    std::uint16_t asTagged;     // radio 122 chosen
    std::uint16_t check123;
    std::uint16_t shiftHeld;
};
// Choose editor: the linked file (caption), the program chosen in spec.path.
struct ChooseEditorRecord {
    _FILESPEC spec;
    char linkedFile[260];
};
// Find publication: the result word (1: chosen, 1432 / 1433 the buttons, 1430 cancelled), the
// publication's name (caption) and the _FILESPEC chosen.
struct FindPubRecord {
    std::int32_t result;
    char name[260];
    _FILESPEC spec;
};
// Save image: the 1-based filter chosen. The Options button (19) calls `options` with the
// filter shown, the Defaults button (30) `defaults`, both with `optionsData`; a button without
// its function is hidden.
inline constexpr int kSaveImageOptionsButton = 19;
inline constexpr int kSaveImageDefaultsButton = 30;
struct SaveImageRecord {
    _FILESPEC spec;
    std::int32_t filterIndex;
    void (*options)(void* data, std::int32_t filterIndex) = nullptr;
    void* optionsData = nullptr;
    void (*defaults)(void* data) = nullptr;
};

// The size of the link record the update-link dialog reads (its kind word at byte 320).
inline constexpr std::size_t kUpdateLinkRecordSize = 332;

// ---- The create-and-run functions --------------------------------------------------------

std::int32_t RunOpenPubFileDialog(OpenDialogRecord* record);
std::int32_t RunSaveAsFileDialog(SaveAsDialogRecord* record);
std::int32_t RunPlaceFileDialog(OpenDialogRecord* record);
std::int32_t RunExportFileDialog(ExportDialogRecord* record);
// What the update-link dialog asks its caller about the link (null: nothing): its
// information items filled at init, and whether the chosen file may take the link's place at
// OK (false keeps the dialog open).
struct UpdateLinkDialogAsks {
    void (*showInfo)(HWND hookDialog, const std::uint8_t* link) = nullptr;
    bool (*acceptTarget)(const std::uint8_t* link, const char* chosenPath) = nullptr;
};
// `link` is the link's record (kUpdateLinkRecordSize bytes; null: none); the link's file is
// record->spec.
std::int32_t RunUpdateLinkFileDialog(OpenDialogRecord* record, const std::uint8_t* link,
                                     const UpdateLinkDialogAsks& asks = {});
std::int32_t RunLostLinkFileDialog(OpenDialogRecord* record);
std::int32_t RunPrintToFileDialog(_FILESPEC* spec);
std::int32_t RunChooseEditorFileDialog(ChooseEditorRecord* record);
std::int32_t RunFindPubFileDialog(FindPubRecord* record);
std::int32_t RunOpenOtherPubFileDialog(_FILESPEC* spec);
std::int32_t RunSaveImageFileDialog(SaveImageRecord* record);
