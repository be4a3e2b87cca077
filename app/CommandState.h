// Command availability and menu state: before a menu opens its managed items are enabled or
// greyed, checked or not, and some get another text (Close or Close All, Save or Save All,
// the Undo text, Show or Hide). The same decision answers whether one command may run now
// (the plug-in command interface).
//
//   // WM_INITMENUPOPUP, after the Shift state was recorded:
//   SetMenuShiftState(shiftDown);
//   UpdateOpenedMenu(popup, position);
//   ...
//   if (!UpdateCommandState(0, nullptr, 6, 1544)) return kErrCommandUnavailable;
//
// Each menu with managed items has a state table of 6-byte entries: the command, its
// availability in each of the eight contexts (2 enabled, 1 disabled, 0 decided by the
// entry's rule) and the rule. Items no table names stay as the menu resource defines them.
//
// What the decision needs of parts of the program that keep their own state (the story
// editor, the text selection, the undo record, the clipboard, the palettes, links, frames,
// the dynamic menus) comes through CommandStateHooks; every default answers as if that part
// had nothing to offer (nothing selected, nothing to undo or paste, no palette shown).
#pragma once

#include "platform/base/PlatformTypes.h"
#include "tools/SelectionSummary.h"

#include <cstddef>
#include <cstdint>

// ---- Context codes ---------------------------------------------------------------------------

inline constexpr std::int16_t kContextHelp = 0;
inline constexpr std::int16_t kContextNone = 2;
inline constexpr std::int16_t kContextLayout = 4;
inline constexpr std::int16_t kContextTextSelected = 6;
inline constexpr std::int16_t kContextObjects = 8;
inline constexpr std::int16_t kContextPlacing = 10;
inline constexpr std::int16_t kContextEditorPoint = 12;
inline constexpr std::int16_t kContextEditorSelection = 14;

// The context code of a layout tool state (0 for states past the table and negative ones).
[[nodiscard]] std::int16_t ContextOfToolState(std::int16_t toolState);

// ---- State tables ------------------------------------------------------------------------------

// Availability field values.
inline constexpr std::uint16_t kFieldByRule = 0;
inline constexpr std::uint16_t kFieldOff = 1;
inline constexpr std::uint16_t kFieldOn = 2;

#pragma pack(push, 1)
// One managed item, 6 bytes:
//   0  2  command id (0 ends a table)
//   2  2  availability: eight 2-bit fields, the field of context code c at bit c
//   4  2  rule number (0: a field of 0 leaves the item enabled)
struct CommandStateEntry {
    std::uint16_t command;
    std::uint16_t availability;
    std::uint16_t rule;
};
#pragma pack(pop)
static_assert(sizeof(CommandStateEntry) == 6);

// The field of context code `context` of an entry.
[[nodiscard]] inline std::uint16_t ContextField(const CommandStateEntry& entry,
                                                std::int16_t context)
{
    return static_cast<std::uint16_t>((entry.availability >> (context & 15)) & 3);
}

// The table of menu `menuId` (ended by command 0); null for a menu without one. Every table
// is known here, also those of the menus the lookup by number never finds (69, 83, 84, 63,
// 64, 70, 9, 91), which UpdateOpenedMenu passes explicitly.
[[nodiscard]] const CommandStateEntry* StateTableOfMenu(std::uint16_t menuId);
// The lookup by menu number alone: menus 2 (also for 67), 3 to 8, 21 to 24, 27, 28, 30 to 33
// and 85; null for the others.
[[nodiscard]] const CommandStateEntry* FindStateTable(std::uint16_t menuId);

// ---- Selection flags ---------------------------------------------------------------------------

#pragma pack(push, 1)
// A summary of the current page's selection, 22 bytes:
//   0   2  kinds (kSel*)
//   2   1  state (kSelState*)
//   3   1  attributes (kSelAttr*)
//   4   1  groups (kSelGroup*; kSelGroupBase always)
//   5   1  0
//   6   2  selected unlocked objects
//   8   4  story id of the first selected text block (-1 none)
//   12  4  story id of the last selected text block (-1 none)
//   16  4  two words of the text selection (-1 each without one)
//   20  2  a word of the text selection (0 without one)
struct SelectionFlags {
    std::uint16_t kinds;
    std::uint8_t state;
    std::uint8_t attributes;
    std::uint8_t groups;
    std::uint8_t pad5;
    std::uint16_t unlockedCount;
    std::int32_t firstStoryId;
    std::int32_t lastStoryId;
    std::int16_t textWord16;
    std::int16_t textWord18;
    std::uint16_t textWord20;
};
#pragma pack(pop)
static_assert(sizeof(SelectionFlags) == 22);
static_assert(offsetof(SelectionFlags, state) == 2 && offsetof(SelectionFlags, groups) == 4);
static_assert(offsetof(SelectionFlags, unlockedCount) == 6);
static_assert(offsetof(SelectionFlags, firstStoryId) == 8);
static_assert(offsetof(SelectionFlags, textWord16) == 16);
static_assert(offsetof(SelectionFlags, textWord20) == 20);

inline constexpr std::uint16_t kSelText = 0x0001;
inline constexpr std::uint16_t kSelTextMany = 0x0002;
inline constexpr std::uint16_t kSelTextStories = 0x0004;   // blocks of different stories
inline constexpr std::uint16_t kSelGraphic = 0x0010;       // neither text, drawn nor group
inline constexpr std::uint16_t kSelGraphicMany = 0x0020;
inline constexpr std::uint16_t kSelDrawn = 0x0040;         // line, box, ellipse, polygon
inline constexpr std::uint16_t kSelDrawnMany = 0x0080;
inline constexpr std::uint16_t kSelAny = 0x0800;

inline constexpr std::uint8_t kSelStateTextInStory = 0x01;
inline constexpr std::uint8_t kSelStateTextNotEmpty = 0x02;
inline constexpr std::uint8_t kSelStateTextToolNoStory = 0x10;   // tool state 4, no story
inline constexpr std::uint8_t kSelStateLocked = 0x80;

inline constexpr std::uint8_t kSelAttrUnlocked = 0x01;
inline constexpr std::uint8_t kSelAttrPrinting = 0x02;
inline constexpr std::uint8_t kSelAttrNonPrinting = 0x04;
inline constexpr std::uint8_t kSelAttrBox = 0x08;
inline constexpr std::uint8_t kSelAttrPlainDrawn = 0x10;

inline constexpr std::uint8_t kSelGroupBase = 0x01;
inline constexpr std::uint8_t kSelGroupGroup = 0x02;
inline constexpr std::uint8_t kSelGroupMember = 0x04;   // a member selected inside its group

// The Element menu's rules read the selection summary of the tools (tools/SelectionSummary.h)
// beside the flags.

// The flags of the current page's selection (all kinds zero, story ids -1 and the text words
// -1, -1, 0 with nothing selected or no publication); with the cache on, the copy computed
// once. Records that cannot be read are passed over.
void GetSelectionFlags(SelectionFlags* out);
// The flags and the summary together, always from the page (the cache neither read nor set).
void ComputeSelection(SelectionFlags* flags, SelectionSummary* summary);
// On: the next GetSelectionFlags computes the flags and keeps them until it is switched off.
void FreezeSelectionFlags(bool on);
[[nodiscard]] bool SelectionFlagsFrozen();

// ---- Context bits ------------------------------------------------------------------------------

inline constexpr std::uint16_t kCtxLinked = 0x01;
inline constexpr std::uint16_t kCtxElement = 0x02;
inline constexpr std::uint16_t kCtxText = 0x04;
inline constexpr std::uint16_t kCtxLinkOption = 0x08;
inline constexpr std::uint16_t kCtxOleBits = 0x29;

// The link record of a placed element, as the link list keeps it.
inline constexpr std::size_t kLinkRecordSize = 332;
inline constexpr std::uint16_t kLinkKindMask = 0xF000;
inline constexpr std::uint16_t kLinkKindOleLinked = 0x1000;
inline constexpr std::uint16_t kLinkKindOleEmbedded = 0x2000;
inline constexpr std::uint16_t kLinkOptionBit = 0x0010;

// The command-context record the Edit commands that work on a placed element read: the
// context bits and a copy of the element's link record.
struct CommandContext {
    std::uint16_t bits = 0;
    std::uint16_t linkKind = 0;
    std::uint8_t link[kLinkRecordSize] = {};
};

// The context bits of a context code and a selection: kCtxText for the story editor with an
// insertion point or a selection, or a text selection in the layout; kCtxElement for one
// placed element selected; its link record looked up (CommandStateHooks::findLink) adds
// kCtxLinked and bits by the kind of link. `context` (may be null) receives the link record.
[[nodiscard]] std::uint16_t ContextBits(std::int16_t code, const SelectionFlags& flags,
                                        CommandContext* context);
// The context code of the current state (story editor: 12 or 14, 14 also when its story
// cannot be read; else the tool state's).
[[nodiscard]] std::int16_t GetSelectionContext(std::int16_t toolState);
// ContextBits for the current context and selection.
[[nodiscard]] std::uint16_t GetCommandContextFlags(CommandContext* context);
// 1 in the low half when every `required` context bit is present and no `forbidden` one; the
// context bits in the high half.
[[nodiscard]] std::uint32_t TestCommandContext(std::int16_t code, std::uint16_t required,
                                               std::uint16_t forbidden,
                                               const SelectionFlags& flags);

// ---- Menus -------------------------------------------------------------------------------------

// Brings the managed items of menu `menuId` in `menu` (its items found by command, in it and
// its sub-menus; 0: the main window's menu bar) up to date and answers 1 (command 0); or
// evaluates the entry of `command` alone, touching no menu, and answers 1 when it may run now
// and 0 when not. `table` null: the menu's own (FindStateTable). A menu without a table
// answers 1; so does a command the table does not name.
std::uint32_t UpdateCommandState(HMENU menu, const CommandStateEntry* table, std::uint16_t menuId,
                                 std::uint16_t command);
// A menu about to open (WM_INITMENUPOPUP): which menu it is, by the number of its first
// command, and the menus it holds: File 2, 69, 83, 67; Type 5, 21, 22, 23, 24, 27, 28, 31,
// 30; Element 6, 32, 33, 85, 64, 70 with the selection flags frozen meanwhile; Utilities 7;
// View 9; view size 63; Window 8; settings 84; range-attribute text 91; any other sub-menu
// with a table alone. `position` is the pop-up's place in its parent, kept for the hooks.
void UpdateOpenedMenu(HMENU menu, std::int32_t position);

// The Shift state as the menu's opening found it (IsShiftDown answers it).
void SetMenuShiftState(bool down);
[[nodiscard]] bool IsShiftDown();

// Replaces the text of the item of `command` in `menu` (0: the main menu bar) by resource
// string `stringId` (at most 100 characters); nothing when the string or the item is missing.
void SetMenuItemTextRes(HMENU menu, std::uint16_t command, std::uint32_t stringId);
// The text of `shiftStringId` when Shift is down and `useShift`, else of `stringId`.
void SetMenuTextByShift(HMENU menu, std::uint16_t command, std::uint32_t stringId,
                        std::uint32_t shiftStringId, bool useShift);
// 1 when an open publication has changes or has never been saved (no file of its own).
[[nodiscard]] bool AnyPubUnsaved();
// The number of open publications.
[[nodiscard]] std::int16_t OpenPubCount();

// Resource strings of the items the rules rename.
inline constexpr std::uint32_t kStrClose = 10130;
inline constexpr std::uint32_t kStrCloseAll = 10131;
inline constexpr std::uint32_t kStrSave = 10132;
inline constexpr std::uint32_t kStrSaveAll = 10133;
inline constexpr std::uint32_t kStrCloseStory = 10197;

// ---- Hooks -------------------------------------------------------------------------------------

// The character and paragraph state of the text selection (or of the layout defaults): each
// value with its mask of mixed bits (all ones: mixed).
struct TypeSelection {
    std::uint16_t style = 0;        // style word (0x01 bold, 0x02 italic, 0x04 underline, ...)
    std::uint16_t styleMask = 0;    // mixed style bits
    std::uint8_t stateField = 0;    // the state field of the style rules
    bool stateMixed = false;
    std::int16_t setWidth = -1;     // per mille, -1 normal
    bool setWidthMixed = false;
    std::int16_t track = 127;       // 127 none
    bool trackMixed = false;
    std::int16_t alignment = 0;     // 0 left, 1 right, 2 centre, 3 justify, 4 force justify
    bool alignmentMixed = false;
};

// The text selection in the layout view or the story editor.
struct TextSelectionState {
    bool inStory = false;
    bool notEmpty = false;
    std::int16_t word16 = -1;
    std::int16_t word18 = -1;
    std::uint16_t word20 = 0;
};

// What the rules of the Layout and View menus read of the publication and its page.
struct PubViewState {
    std::uint16_t pageWord0 = 0;     // the page record's first word (bit 0x08: rule 70's mark)
    std::int16_t viewKind = 0;       // the page record's view kind
    std::uint16_t options1 = 0;      // the publication's first option word
    std::uint16_t options2 = 0;      // its second option word (0x100: rule 71)
    std::uint16_t stateWord = 0;     // the publication state word (rulers 0x08, guides 0x100)
    std::int16_t guideOrder = 0;
    bool guidesLocked = false;
    bool specialPage = false;
    bool hasRulerGuides = false;
    bool changeForbidden = false;    // the publication state forbids rule 70's change
};

// Frame and thread questions of the Frame menu (rules 67-69, 85-89).
enum class FrameQuery : std::int16_t {
    FrameState = 67,       // true: the frame text 12029
    CanDetach = 68,        // the content can be detached (else attached)
    CanAttachOrDetach = 168,
    CanTakeOptions = 69,
    Thread = 85,           // 85, 86, 88, 89 by the command
};

// What the menu states ask of the subsystems not built yet; the tool state, the page's view
// words, the selection counts, the Undo item (tools/Undo.h) and the menus of the shell's own
// (fonts, line and fill samples) are read directly. DefaultCommandStateHooks is the neutral
// set: nothing selected, nothing to paste, no palette shown.
struct CommandStateHooks {
    // The story editor (its services' current story window): 0 not active, 12 insertion
    // point, 14 selection, -1 its story cannot be read.
    std::int16_t (*storyEditorState)();
    // FIXME(selection summary: the text selection and type state): the layout view's text selection (false for none); the
    // character and paragraph state for the type and style menus (false: none read).
    bool (*textSelection)(TextSelectionState* out);
    bool (*typeSelection)(std::int16_t toolState, bool storyEditor, TypeSelection* out);
    // Whether the clipboard holds what Paste takes (rules 11, 15, 16).
    bool (*canPaste)();
    // FIXME(OLE objects): an OLE operation running (rule 18).
    bool (*oleBusy)();
    // FIXME(type and settings dialogs): whether the edit option can be changed now, with *on
    // whether it is on (rule 201).
    bool (*editOption)(bool* on);
    // The link record of the selected element; false when the link list has none. A link of
    // kind 0 answers kLinkOptionBit in *kindWord when it has a source whose options can be set.
    bool (*findLink)(std::uint8_t* record, std::uint16_t* kindWord);
    // FIXME(frames): frame questions; false by default.
    bool (*frameQuery)(FrameQuery query, std::uint16_t command);
    // A rule that fills or rebuilds a menu of its own that the shell does not fill itself (17
    // the selected object's verb, app/OleHooks; 30 Utilities,
    // 92-94 size, leading and style menus, 149 plug-in palettes, FIXME(plug-in palettes)) with the
    // item's command; answers true when it handled the item itself (its state is then left as
    // it is). Not called for a question about one command.
    bool (*fillMenu)(HMENU menu, std::uint16_t rule, std::uint16_t command);
};

// The hooks in force, and the neutral set.
[[nodiscard]] const CommandStateHooks& GetCommandStateHooks();
void SetCommandStateHooks(const CommandStateHooks& hooks);
[[nodiscard]] CommandStateHooks DefaultCommandStateHooks();
