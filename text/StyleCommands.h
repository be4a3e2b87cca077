// The style commands: applying a style from the style menu or the styles palette, editing one
// style, the Define styles dialog (22) with its New, Edit, Remove and Copy buttons, copying the
// styles of another publication file, and a style defined by name (plug-ins, the control
// palette).
//
//   StyleCommandRecord command{kSourceStylesPalette, 0, row};
//   ApplyStyleCommand(command, toolState);          // alerts itself on a failure
//   DefineStylesCommand(&toolState);                // the Define styles menu item
//
// A definition of styles is bracketed: the publication is committed before it starts, and
// every change is either finished (FinishStyleDefinition: removed styles dropped, the text
// re-styled) or discarded by reading the store back from the file (the application defaults
// from the defaults file without a publication). Style backups in the scratch list (type 22)
// and the backup keys of the style records live only inside that bracket.
//
// The dialogs are the shell's (ShellServices::runStyleDialog); their procedures call the
// operations of the Define-styles record below.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/StyleRecord.h"
#include "text/NameList.h"
#include "text/Styles.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

struct DialogContext;
struct PUBCONTEXT;
struct StoryStorage;
class ListTransfer;

// Alert contexts.
inline constexpr std::int16_t kAlertDefineStyles = 8110;
inline constexpr std::int16_t kAlertCommitForStyles = 8004;
inline constexpr std::int16_t kAlertEditStyle = 8111;
inline constexpr std::int16_t kAlertApplyStyle = 8112;
inline constexpr std::int16_t kAlertCopyStyles = 8113;
// A definition by name that is not complete.
inline constexpr lc::ErrCode kErrStyleEditIncomplete = 5505;

// The dialogs, their items, texts and the question asked before copying over styles.
inline constexpr std::int16_t kDefineStylesDialog = 22;
inline constexpr std::int16_t kEditStyleDialog = 23;
inline constexpr int kDefineItemOk = 1;
inline constexpr int kDefineItemCancel = 2;
inline constexpr int kDefineItemNew = 3;
inline constexpr int kDefineItemEdit = 4;
inline constexpr int kDefineItemRemove = 5;
inline constexpr int kDefineItemCopy = 6;
inline constexpr int kDefineItemList = 8;
inline constexpr int kDefineItemDescription = 9;
inline constexpr int kEditItemName = 3;
inline constexpr int kEditItemBasedOn = 4;
inline constexpr int kEditItemNext = 5;
inline constexpr std::uint16_t kCopyStylesTitleString = 10082;
inline constexpr std::uint16_t kStyleMixedPrefixString = 10505;
inline constexpr std::int16_t kCopyStylesQuery = 26;

// Commands and events.
inline constexpr std::uint16_t kCmdNoStyle = 7169;          // the first style-menu item
inline constexpr std::uint16_t kCmdEditStyleScript = 11862;  // handed to the script recorder
inline constexpr std::int32_t kEventStyleApplied = 56;
inline constexpr std::int32_t kEventStylesDefined = 57;
inline constexpr std::int32_t kEventStyleEdited = 58;
inline constexpr std::int32_t kEventStyleRemoved = 136;

// The source kind of a command from the styles palette, and the command flags.
inline constexpr std::int16_t kSourceStylesPalette = 18;
inline constexpr std::uint16_t kCmdFlagEditChosen = 0x0040;   // with kCmdFlagEditWith
inline constexpr std::uint16_t kCmdFlagEditWith = 0x0004;
inline constexpr std::uint16_t kCmdFlagKeepLocal = 0x0020;

// InitStyleEditFromStyle modes.
inline constexpr std::int16_t kStyleEditModeEdit = 0;
inline constexpr std::int16_t kStyleEditModeBasedOn = 1;
inline constexpr std::int16_t kStyleEditModeDuplicate = 2;

// The fields of a menu or palette command used here.
struct StyleCommandRecord {
    std::int16_t sourceKind = 0;   // kSourceStylesPalette, or a menu
    std::uint16_t flags = 0;       // kCmdFlag... bits
    std::int16_t item = -1;        // the palette row or the menu command id; -1: nothing
};

// The data of the Define styles dialog.
struct DefineStylesRecord {
    HSTORELIST styles = 0;
    HSTORELIST scratch = 0;   // style backups (type 22)
    HSTORELIST names = 0;     // the style name list (type 23)
    lc::SpecTriple triple{};  // the current formatting (GetCurrentSpecTriple)
    lc::SpecTriple mask{};
    std::int32_t chosen = kNoStyleKey;   // the style selected when the dialog closed with OK
    std::int16_t changed = 0;
    lc::ErrCode error = lc::kNoErr;
    NameList list{};          // bound to list item kDefineItemList
    std::int32_t describedKey = kNoStyleKey;
    std::int16_t labelsLoaded = 0;
    bool createdOrEdited = false;
    bool removed = false;
    // Where the definition runs: the tool state and whether in the story editor.
    std::int16_t toolState = 1;
    bool storyEditor = false;
};

// ---- Applying a style ----------------------------------------------------------------------

// A style-menu item's text is read up to this many bytes, its NUL included: a name of
// kStyleNameMaxLength bytes with both marks is cut, which FindStyleOfMenuText allows for.
inline constexpr std::size_t kMenuStyleTextSize = kStyleNameSize + 1;
// The style key of a style-menu item's text (at most kMenuStyleTextSize - 1 bytes are read):
// the style of that name, or else the style of the name without its trailing "*" and "+"
// marks. kErrStyleNotFound (*key -1) when neither exists.
[[nodiscard]] lc::ErrCode FindStyleOfMenuText(HSTORELIST names, const char* text,
                                              std::int32_t* key);
// The style menu or palette command (see the file comment). A menu item whose text names no
// style changes nothing (kErrStyleNotFound). Alerts kAlertEditStyle or kAlertApplyStyle with
// the error and answers it.
lc::ErrCode ApplyStyleCommand(const StyleCommandRecord& command, std::int16_t toolState);
// The style `key` over the paragraphs of the current selection (the story editor's with
// `storyEditor`, else the layout's); with `replace` the style's formatting replaces the
// paragraphs' own (one bold word stays bold), without it the local formatting of styled
// paragraphs stays. An empty selection changes only the typing attributes; key -1 takes the
// style off keeping the formatting.
[[nodiscard]] lc::ErrCode ApplyStyleToRange(std::int16_t toolState, std::int32_t key,
                                            bool replace, bool storyEditor);
[[nodiscard]] lc::ErrCode ApplyStyleInLayout(HSTORELIST styles, std::int32_t key, bool replace);
// The style `key` of its publication's style list over the paragraphs that [*from, *to) of a
// story touches (*from and *to become the range changed), as ApplyStyleToRange does for a
// selection; key kNoStyleKey takes the style off keeping the formatting.
[[nodiscard]] lc::ErrCode ApplyStyleToStoryRange(StoryStorage* storage, std::int32_t key,
                                                 bool replace, std::int32_t* from,
                                                 std::int32_t* to);
[[nodiscard]] lc::ErrCode ApplyStyleInStoryEditor(HSTORELIST styles, std::int32_t key,
                                                  bool replace);

// ---- Editing and defining styles -----------------------------------------------------------

// Edit style `key` (-1: a new style from the current formatting) in dialog 23 and finish the
// definition. Alerting is the caller's.
[[nodiscard]] lc::ErrCode EditOneStyle(std::int16_t toolState, std::int32_t key,
                                       bool storyEditor);
// The Define styles menu command; alerts itself.
lc::ErrCode DefineStylesCommand(std::int16_t* toolState);
// Ends a definition: when a style changed (*changed true) the text, the publication defaults
// and (tool states 3-5 outside the story editor) the typing attributes are brought up to
// date; the removed styles leave the list and the backup keys are cleared.
[[nodiscard]] lc::ErrCode FinishStyleDefinition(HSTORELIST styles, HSTORELIST scratch,
                                                std::int16_t toolState, bool* changed,
                                                bool storyEditor);
// The change of the style named by the ParaSpec's key merged into the three specs.
[[nodiscard]] lc::ErrCode UpdateSpecsAfterStyleChange(HSTORELIST styles, HSTORELIST scratch,
                                                      lc::TypeSpec* type, lc::ParaSpec* para,
                                                      lc::TabSpec* tab);
// The formatting of the current selection (or the publication defaults) and its masks.
[[nodiscard]] lc::ErrCode GetCurrentSpecTriple(std::int16_t toolState, lc::SpecTriple* triple,
                                               lc::SpecTriple* mask, bool storyEditor);
// A style defined by name (at most kStyleNameMaxLength characters, a valid style name):
// begun on an existing style of the name or on the current formatting, and ended. The end
// answers a stored error first, kErrStyleEditIncomplete for an incomplete record, and with
// deleteFlag kErrStyleNotFound (nothing made or changed) when no style had the name; after a
// failure once the definition began, the store is read back from its file.
[[nodiscard]] lc::ErrCode BeginNamedStyleDefinition(const char* name, DefineStylesRecord* define,
                                                    StyleEditRecord* edit);
[[nodiscard]] lc::ErrCode CommitNamedStyleDefinition(DefineStylesRecord* define,
                                                     StyleEditRecord* edit,
                                                     std::int16_t deleteFlag);
void InitStyleEditFromSpecs(const lc::SpecTriple& triple, const lc::SpecTriple& mask,
                            StyleEditRecord* edit);
// The edit record's lists must be set.
[[nodiscard]] lc::ErrCode InitStyleEditFromStyle(std::int32_t key, std::int16_t mode,
                                                 StyleEditRecord* edit);
// Whether `name` is a valid style name no style of the edit record's name list has.
[[nodiscard]] bool StyleNameIsFree(HSTORELIST names, const char* name);
// A name made from `base` that StyleNameIsFree accepts: the base itself, else "base 2",
// "base 3" ... cut to fit. False when none was found.
[[nodiscard]] bool MakeUniqueStyleName(HSTORELIST names, const char* base, char* out);
[[nodiscard]] lc::ErrCode GetStyleEditFromCurrent(StyleEditRecord* edit, std::int16_t toolState,
                                                  bool storyEditor);
// Whether the edit record names a style: a valid name that no other style of its name list
// has, and based-on and next keys that are -1 or name listed styles.
[[nodiscard]] bool EditStyleRecordComplete(const StyleEditRecord& edit);

// ---- The Define styles dialog's operations -----------------------------------------------

// Event 0: the list bound to the dialog's item 8 with the fixed entry for the current
// formatting, nothing selected.
[[nodiscard]] lc::ErrCode OpenDefineStylesList(DialogContext* dialog, DefineStylesRecord* define);
// New (mode kStyleEditModeBasedOn) or Edit (kStyleEditModeEdit) on the style `selected` (-1:
// the current formatting): dialog 23, and on OK the edit committed; *resultKey the new or
// edited style (-1 after Cancel).
[[nodiscard]] lc::ErrCode EditStyleFromDefineDialog(DefineStylesRecord* define, std::int16_t mode,
                                                    std::int32_t selected,
                                                    std::int32_t* resultKey);
// Remove: style `key` deleted; *nextKey the style then at its list position, or the one before
// when the list ended there, -1 when none is left.
[[nodiscard]] lc::ErrCode RemoveStyleFromDefineDialog(DefineStylesRecord* define,
                                                      std::int32_t key, std::int32_t* nextKey);
// The description item's text for style `key` (-1: the current formatting) into
// out[0 .. kStyleDescBufferSize).
[[nodiscard]] lc::ErrCode DescribeDefineStyle(DefineStylesRecord* define, std::int32_t key,
                                              char* out);
// Copy: the styles of a publication or template file chosen in the open dialog (alert
// kAlertCopyStyles on a failure to open it).
[[nodiscard]] lc::ErrCode CopyStylesFromFile(DefineStylesRecord* define);
// The copy itself, from the other publication's `store` whose state record is `stateRecord`:
// when a style name exists here query kCopyStylesQuery is asked and anything but Yes copies
// nothing (*copied false).
[[nodiscard]] lc::ErrCode CopyStylesFromStore(DefineStylesRecord* define, HSTORE store,
                                              const std::uint8_t* stateRecord, bool* copied);
// One style of the source (list index sourceIndex) to the target list at targetIndex.
[[nodiscard]] lc::ErrCode CopyStyleFromPub(ListTransfer* transfer, HSTORELIST sourceStyles,
                                           HSTORELIST sourceColors, std::int32_t sourceIndex,
                                           std::int32_t targetIndex, DefineStylesRecord* define);
// A publication context for a store that is not current: the store, no page-object list, the
// list ids of words 3, 4, 5, 7, 8 and 9 of its state record.
void MakeStoreContext(HSTORE store, const std::uint8_t* stateRecord, PUBCONTEXT* out);
// Reads the store back from the file (or the application defaults from the defaults file):
// the changes of a definition are dropped.
[[nodiscard]] lc::ErrCode DiscardStyleDefinition(std::int16_t* toolState);
