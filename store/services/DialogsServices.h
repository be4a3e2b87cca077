// The service table of dialogs/: dialogs for files, type, paragraphs and settings. How a table is
// registered and asked for is the convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>

struct DEFAULTSREC;

// The hook of a file dialog: the window procedure the dialog runner installs for an entry of
// the dialog table's file kind (app/framework/DialogRunner.h).
using CommonDialogHook = std::intptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct DialogsServices {
    // Converts, in place, the print and page settings inside one publication state record
    // (record type 24) read from the other byte order; it receives the record's first byte
    // after store/ has converted the fields it owns.
    void (*convertPrintFields)(std::uint8_t* record);
    // Fills the three 256-byte target device, driver and port names of the record.
    void (*getTargetDeviceNames)(DEFAULTSREC* record);
    // Pop-up list controls of a dialog: insert `text` at 1-based `position`, select the
    // 1-based `index` (force: even when it is selected already), the 1-based index chosen (0:
    // none).
    void (*insertPopupItem)(std::uint32_t dialog, std::int16_t item, std::int16_t position,
                            const char* text);
    void (*setPopupSel)(std::uint32_t dialog, std::int16_t item, std::int16_t index,
                        std::int16_t force);
    std::int16_t (*getPopupSel)(std::uint32_t dialog, std::int16_t item);
    // The path of the defaults file to read (openDefaultsFile) and to write
    // (createDefaultsFile), NUL-terminated into path[0..size). A failure answers its code and
    // has shown its alert (8020 / 8021).
    lc::ErrCode (*openDefaultsFile)(char* path, std::size_t size);
    lc::ErrCode (*createDefaultsFile)(char* path, std::size_t size);
    // The dialog table's file entry `id` run as an old-style file dialog with `hook`, over
    // `owner` and with the templates of `library`, on the caller's record `data`: 1 for a file
    // chosen, 0 otherwise.
    std::intptr_t (*runCommonFileDialog)(HMODULE library, HWND owner, CommonDialogHook hook,
                                         int id, void* data);
    // The add-word dialog (59) with its dictionary choice and Remove, for the spelling window:
    // the word (NUL-terminated in word[0..size)), the language and the dictionary (1 words as
    // typed, 0 words in any case) proposed and given back; 1 add, 2 cancel, 3 remove.
    std::int16_t (*runAddWordDialog)(char* word, std::size_t size, std::int16_t* language,
                                     std::int32_t* exactCase);
};

[[nodiscard]] lc::ErrCode RegisterServices(const DialogsServices& table);
[[nodiscard]] lc::ErrCode GetServices(const DialogsServices** table);
