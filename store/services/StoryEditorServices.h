// The service table of storyeditor/: story editor windows, find/change and spelling. How a table is
// registered and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstddef>
#include <cstdint>

class TextSelection;

// An entry of the linguistic modules' language list.
inline constexpr std::size_t kLingListNameSize = 25;   // 24 characters and the NUL
struct LingLanguageListEntry {
    std::int16_t language;              // 1-255
    std::uint16_t services;             // getLanguageCode's word; 0: the language is not usable
    char name[kLingListNameSize];       // NUL-terminated
};

struct StoryEditorServices {
    // Story editor windows (0: none). makeStoryWindow makes a story editor window on
    // `selection` (kept by the window) inside a new
    // document frame, hidden; adoptStoryWindow hands it to the application (false: refused);
    // destroyStoryWindow closes one that was not adopted. The window's frame rectangle
    // (left, top, right, bottom) and its two display values are read and set by the placement
    // entries.
    HWND (*makeStoryWindow)(TextSelection* selection);
    bool (*adoptStoryWindow)(HWND window);
    void (*destroyStoryWindow)(HWND window);
    void (*bringStoryWindowForward)(HWND window);
    void (*setStoryWindowTitle)(HWND window, const char* title);
    void (*getStoryWindowPlacement)(HWND window, std::int32_t rect[4], std::int32_t* value1,
                                    std::int32_t* value2);
    void (*setStoryWindowPlacement)(HWND window, const std::int32_t rect[4],
                                    std::int32_t value1, std::int32_t value2);
    // A window's typing attributes (a TypeSpec, kTypeSpecSize bytes; null when it holds none).
    std::uint8_t* (*storyWindowTypingSpec)(HWND window);
    void (*unlockStoryWindowTypingSpec)(HWND window);
    void (*dropStoryWindowTypingSpec)(HWND window);
    lc::ErrCode (*setStoryWindowTypingSpec)(HWND window, const std::uint8_t* spec,
                                            const std::uint8_t* mask);
    // A window's selection, and selecting [start, end).
    TextSelection* (*storyWindowSelection)(HWND window);
    lc::ErrCode (*setStoryWindowSelection)(HWND window, std::int32_t start, std::int32_t end,
                                           std::int16_t flag);
    // Redrawing a window's text, or its selection only.
    void (*redrawStoryWindow)(HWND window);
    void (*redrawStoryWindowSelection)(HWND window);
    // A menu command, a typed key, and the clear, colour, tint, copy, cut and paste commands
    // of a window (kErrRefused when the command object cannot be made). *changed: whether the
    // tint differed or was not uniform.
    void (*runStoryWindowCommand)(HWND window, std::uint16_t command);
    void (*typeInStoryWindow)(HWND window, std::uint16_t character);
    lc::ErrCode (*clearStoryWindowSelection)(HWND window);
    lc::ErrCode (*applyStoryWindowColor)(HWND window, std::int16_t color);
    lc::ErrCode (*applyStoryWindowTint)(HWND window, std::int16_t tint, bool* changed);
    void (*copyStoryWindowSelection)(HWND window);
    void (*cutStoryWindowSelection)(HWND window);
    void (*pasteIntoStoryWindow)(HWND window);
    // Drops the pending undoable command of the story editor.
    void (*forgetStoryEdUndo)();
    // The Undo item of a story window: true when the editor's pending command was made in
    // `window` (Undo, or Redo once undone, can run), with *label its label (a string id) for
    // the item's text; false with *label 0 (the text stays) when there is none.
    bool (*storyWindowUndoState)(HWND window, std::uint16_t* label);
    // Whether Paste in a story window has text to take: the clipboard slot's stories, or plain
    // text another program put on the system clipboard.
    bool (*storyWindowCanPaste)();
    // Whether a story editor window is the active window.
    bool (*isStoryEditorActive)();
    // The linguistic modules (spelling), by the language numbers of the paragraph language
    // byte. The code word of the module for `language`: 0 when none is loaded for it, bit
    // 0x0004 while its engine can check words.
    std::uint16_t (*getLanguageCode)(std::int16_t language);
    // The language the program checks text in by default (0: none).
    std::int16_t (*defaultLingLanguage)();
    // Selects `language` for the word scans that follow, against the current user dictionary;
    // false when its module refuses it (no engine).
    bool (*selectLingLanguage)(std::int16_t language);
    // Told before a chunk: 1 the chunk does not continue the text scanned before it, 3 the
    // walk starts afresh (a new language).
    void (*lingNotice)(std::int16_t notice);
    // The next word of chunk[0, length) that needs attention in the selected language, with
    // its *offset and *length in the chunk: 0 none, -1 the scan cannot go on, 1 a misspelled
    // word, 5 a word repeated, 12 a word that should begin with a capital.
    std::int16_t (*lingWordScan)(const char* chunk, std::int32_t length, std::int32_t* offset,
                                 std::int32_t* wordLength);
    // The selected engine's alternatives for the NUL-terminated `word`, each NUL-terminated,
    // into buffer[0, size); their count, negative when the engine cannot give any.
    std::int16_t (*lingAlternatives)(const char* word, char* buffer, std::int32_t size);
    // Word operation `which` (1 the user dictionary, 2 the words ignored) on word[0, length)
    // for `language`: mode 1 adds the word, mode 2 removes it. 0 when done.
    std::int16_t (*lingWordOp)(std::int16_t which, std::int16_t language, const char* word,
                               std::int32_t length, std::int16_t mode);
    // In the tool states that keep a story (30, 31): that story opened in a story window, the
    // tool state then 6; nothing when none is kept.
    void (*openHeldStory)();
    // Hyphenation through the linguistic modules (getLanguageCode bit 0x0002: the language's
    // module can hyphenate):
    // - lingManagerRunning: whether the linguistic module manager runs.
    // - loadHyphenator makes sure the module of `language` is loaded for hyphenation (kNoErr,
    //   or the failure's code); releaseHyphenator lets it go again.
    // - hyphenationPoints fills points[0, length) with one code per character of word[0,
    //   length) (0 none; the low three bits the kind); false when the module gives none.
    // - languageName copies the language's name (NUL-terminated, at most size bytes); false
    //   when it has none.
    bool (*lingManagerRunning)();
    lc::ErrCode (*loadHyphenator)(std::int16_t language);
    void (*releaseHyphenator)(std::int16_t language);
    bool (*hyphenationPoints)(std::int16_t language, std::uint16_t options, const char* word,
                              std::int32_t length, std::uint8_t* points);
    bool (*languageName)(std::int16_t language, char* name, std::int32_t size);
    // The language list in its order: up to `capacity` entries into `out`; the number of
    // languages (which may be more), -1 when the list cannot be had.
    std::int32_t (*languageList)(LingLanguageListEntry* out, std::int32_t capacity);
    // The first language of the list whose name equals `name` exactly (case-sensitive);
    // false, with *language 0, when none does.
    bool (*findLanguageByName)(const char* name, std::int16_t* language);
    // A story shown in a story editor window while the layout changes its streams:
    // releaseShownStory closes the open story's storage first, refreshShownStory reloads its
    // text afterwards. Both do nothing for a story no window shows.
    void (*releaseShownStory)(HSTORE store, std::int32_t storyId);
    lc::ErrCode (*refreshShownStory)(HSTORE store, std::int32_t storyId);
    // Around saving and opening the current publication (of `store`): keepStoryWindows
    // writes the stories of its story editor windows into its state record in memory, before
    // the record is written; reopenStoryWindows opens a window on each story the opened
    // record names, stopping at the first that fails to open (its code is answered).
    void (*keepStoryWindows)(HSTORE store);
    lc::ErrCode (*reopenStoryWindows)(HSTORE store);
    // The caret of a story window held hidden (suspend) while the keyboard is elsewhere (the
    // control palette), or shown again; nothing for a window no longer open.
    void (*setStoryWindowCaretSuspended)(HWND window, bool suspend);
};

[[nodiscard]] lc::ErrCode RegisterServices(const StoryEditorServices& table);
[[nodiscard]] lc::ErrCode GetServices(const StoryEditorServices** table);
