// File > Place and every other place of a file: the place request, the choice of the place
// mode from the file's kind and the selection, the import through the filter manager and what
// the mode does with its result (a new item waits in the loaded place cursor, LoadedCursor.h).
//
//   PLACEREQ request = NewPlaceRequest(&spec, toolState);   // mode 114, options 3
//   lc::ErrCode err = PlaceFileIntoPub(&request);
//   // 0: placed (or loaded); 5345 and 29770 are quiet; others are shown by the caller
#pragma once

#include "exchange/filters/PlaceInfo.h"
#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct LINKOPTIONS;

inline constexpr lc::ErrCode kErrPlaceCancelled = 29770;
// The plug-in event the place dialog's choice is sent with (its data the file's path text);
// a listener's nonzero answer refuses the file.
inline constexpr std::int32_t kEventPlace = 15;
inline constexpr lc::ErrCode kErrPlaceUserCancelled = 5345;
inline constexpr std::int16_t kAlertPlaceFailed = 8601;

struct PLACEREQ {
    std::int16_t toolWord;
    _FILESPEC* file;
    std::uint32_t handlerValue;
    std::uint32_t managerValue;
    std::uint32_t askForFilter;
    std::uint32_t optionsMode;
    std::uint16_t mode;
    std::uint32_t showOptions;     // check box 133
    std::uint32_t textOptions[3];  // check boxes 109, 110, 124
    std::uint32_t keepSettings;    // check box 130
    std::uint32_t contextValue;
    const LINKOPTIONS* linkOptions;
    std::uint32_t colourSource;
};

// What the place command reads of the selection (the selection flags of the command state):
// the first and second words and the story of the text selection (-1 none), and whether the
// story editor is the active view. The text words of the first (0x0100 text being edited in a
// story, 0x0200 a range, 0x1000 the text tool ready without a story) come from the layout
// view's text selection.
struct PlaceSelection {
    std::uint16_t w0 = 0;
    std::uint16_t w2 = 0;
    std::int32_t storyId = -1;
    bool storyEditor = false;
};
// Given by the program (the command state is above this folder); without it the selection is
// empty.
struct PlaceHooks {
    void (*selection)(PlaceSelection* out) = nullptr;
    // The place of a URL the place dialog's URL button asks for (1 placed, -1 cancelled, else
    // the failure, shown); without it the button does nothing.
    std::int16_t (*placeFromUrl)(std::int16_t* toolState) = nullptr;
    // The download of a URL a script names into the download folder (the services' entry
    // fetchUrlByCommand); without it the entry answers that the service is missing.
    lc::ErrCode (*fetchUrl)(const char* url, char* path, std::size_t size) = nullptr;
    // The font menus built again: a place added fonts to the publication's list.
    void (*fontsAdded)() = nullptr;
};
PlaceHooks& ThePlaceHooks();

// File kinds.
inline constexpr std::int16_t kPlaceKindText = 0;
inline constexpr std::int16_t kPlaceKindGraphic = 1;
inline constexpr std::int16_t kPlaceKindOther = 3;

// 0 text, 1 graphic (metafile, image, EPS), 3 anything else (also a file that cannot be read).
[[nodiscard]] std::int16_t GetPlaceFileKind(const _FILESPEC* spec);
// The kind the filter manager's data kind gives (the rule of GetPlaceFileKind).
[[nodiscard]] std::int16_t PlaceKindOfDataKind(lc::ErrCode err, std::uint32_t kind);
// True when the path's extension (after its last "." in its last component) is one of
// html, htm, shtml, shtm, sht in any case of letters.
[[nodiscard]] bool IsHtmlExtension(std::string_view path);

[[nodiscard]] bool CanReplaceSelection(const PlaceSelection& selection, std::int16_t kind);
// The insert mode (116): a text file where text is being edited (0x0100), a graphic at an
// insertion point (0x0100 without a range, 0x0200), which goes into the story in line.
[[nodiscard]] bool CanInsertIntoStory(const PlaceSelection& selection, std::int16_t kind);
// The mode the place runs in for the asked mode, the file's kind and the selection; *frame
// true when the result goes into the selected frame (the import runs as 114, then 133).
[[nodiscard]] std::uint16_t FinalPlaceMode(std::uint16_t asked, std::int16_t kind,
                                           const PlaceSelection& selection, bool* frame);

// A request as File > Place starts it: the tool word, the file, options mode 3, mode 114,
// keep settings 1.
[[nodiscard]] PLACEREQ NewPlaceRequest(_FILESPEC* file, std::int16_t toolWord);

// The import context of a request (the publication's default specs), and its release: the
// story id and the cursor tool it leaves.
[[nodiscard]] lc::ErrCode NewPlaceInfo(PUBCONTEXT* ctx, const PLACEREQ* request, PLACEINFO** out);
void FreePlaceInfo(PLACEINFO** info, std::int32_t* storyId, std::uint16_t* cursorTool);

// Runs the import of `spec` through the filter manager with the context.
[[nodiscard]] lc::ErrCode RunImport(const _FILESPEC* spec, std::uint16_t direction,
                                    PLACEINFO* info);

// The imported story's text put at the layout view's text selection (modes 115 and 116): in
// text editing (tool states 3-5) it replaces the selected range or goes in at the insertion
// point, through the text change protocol; with the pointer (6, 7) and `replace` the whole
// text of the selected text block's story `selectionStory` is replaced (the story is selected
// first and the editing ended again). *toolWord is the state the editing leaves. kErrRefused,
// nothing changed, in any other state; the codes of the story and the text change.
[[nodiscard]] lc::ErrCode ReplaceOrInsertStory(std::int16_t* toolWord, PUBCONTEXT* importCtx,
                                               std::int32_t importedStory,
                                               std::int32_t selectionStory, bool replace);
// The selected empty frame of the current page that a place into the frame fills: its key,
// -1 when none is selected.
[[nodiscard]] std::int32_t SelectedEmptyFrameKey();

[[nodiscard]] lc::ErrCode PlaceFileIntoPub(PLACEREQ* request);
// The place dialog into the request: 0, 29770 when no file was chosen or a plug-in refused
// the chosen one (kEventPlace), or kPlaceUrlChosen when the dialog ended through its URL button.
inline constexpr lc::ErrCode kPlaceUrlChosen = 29771;
[[nodiscard]] lc::ErrCode RunPlaceDialog(PLACEREQ* request);
// File > Place: the dialog, the place, an alert (8601) for a failure that is not quiet.
void PlaceCommand(std::int16_t* toolState);
// The place of a script or plug-in (the exchange services' placeFileByCommand, which says
// what the arguments are).
[[nodiscard]] lc::ErrCode PlaceFileByCommand(_FILESPEC* spec, std::int16_t kind,
                                             const std::int32_t* options, std::uint8_t given,
                                             const char* pairs, std::int16_t* toolState);
// The place and the in-line insertion of the graphics tagged text carries, for the text
// import (TheInlineGraphicHooks); RegisterPlaceServices installs them.
void InstallInlineGraphicHooks();
// Puts PlaceFileByCommand into the exchange services, which must be registered already.
[[nodiscard]] lc::ErrCode RegisterPlaceServices();
