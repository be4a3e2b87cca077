// The Type menu commands that change the type and paragraph formats of the current selection:
// font, size, leading, set width, track, type style, reverse, alignment, size steps, kerning,
// and the type and paragraph settings dialogs.
//
//   std::int16_t kind = toolState;             // the source kind (text/AttrRuns.h)
//   lc::ErrCode err = AlignMenuCommand(kCmdAlignCenter, &kind);
//
// Every command reads the selection's format and mask through the selection readers of
// text/AttrRuns.h, changes the fields of its command (their mask made uniform) and writes them
// back with composition on. A failed read shows alert kAlertSpecRead, a failed write
// kAlertSpecWrite, each with the error as reason; the plug-ins are told of a successful change
// (kEventTypeChanged ...). The menus whose values the shell fills (fonts, sizes, leading, the
// Other... items) are translated by the shell through its table (ShellServices).
#pragma once

#include "foundation/CharClasses.h"
#include "platform/base/ErrCode.h"
#include "text/AttrRuns.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

struct StoryStorage;

inline constexpr lc::ErrCode kAlertSpecRead = 8104;
inline constexpr lc::ErrCode kAlertSpecWrite = 8105;

// Plug-in events sent after a change.
inline constexpr std::int32_t kEventTypeChanged = 51;
inline constexpr std::int32_t kEventParaChanged = 52;
inline constexpr std::int32_t kEventTabsChanged = 53;
inline constexpr std::int32_t kEventRulesChanged = 54;
inline constexpr std::int32_t kEventAlignChanged = 55;

// Command ids.
inline constexpr std::uint16_t kCmdTypeStyleNormal = 6145;
inline constexpr std::uint16_t kCmdTypeStyleBold = 6146;   // .. 6151: bold, italic, underline,
                                                           // strikethru, shadow, outline
inline constexpr std::uint16_t kCmdTypeStyleAllCaps = 6202;
inline constexpr std::uint16_t kCmdTypeStyleSmallCaps = 6203;
inline constexpr std::uint16_t kCmdTypeStyleSuperscript = 6302;
inline constexpr std::uint16_t kCmdTypeStyleSubscript = 6303;
inline constexpr std::uint16_t kCmdReverse = 6152;
inline constexpr std::uint16_t kCmdAlignLeft = 6913;
inline constexpr std::uint16_t kCmdAlignCenter = 6914;
inline constexpr std::uint16_t kCmdAlignRight = 6915;
inline constexpr std::uint16_t kCmdAlignJustify = 6916;
inline constexpr std::uint16_t kCmdAlignForceJustify = 6917;
inline constexpr std::uint16_t kCmdAutoLeading = 5890;
inline constexpr std::uint16_t kCmdSetWidthOther = 7681;   // 7682 .. 7688: 70 % .. 130 %
inline constexpr std::uint16_t kCmdSetWidthNormal = 7685;
inline constexpr std::uint16_t kCmdTrackNone = 7939;       // 7940 .. 7944: very loose .. very tight
inline constexpr std::uint16_t kCmdSizeUpListed = 1304;
inline constexpr std::uint16_t kCmdSizeDownListed = 1305;
inline constexpr std::uint16_t kCmdSizeUpPoint = 1306;
inline constexpr std::uint16_t kCmdSizeDownPoint = 1307;
inline constexpr std::uint16_t kCmdKernTighter = 1308;     // -10; 1309 -40, 1310 +10,
inline constexpr std::uint16_t kCmdKernReset = 1312;       // 1311 +40, 1312 back to 0

// The character classes a kerning range starts after (ComposeServices::charClassFlags).
inline constexpr std::uint16_t kClassKernSkip = kCharClassNoLetterSpace | kCharClassHyphen;

// What only the shell knows (the menus' values, the standard sizes, the dialogs) the commands
// ask of the shell's table (ShellServices: translateFontCommand ... runTextAttrDialog); without
// a registered table they answer kErrServiceMissing (dialogs: cancelled).

// ---- The field changes of the commands (the mask of each field changed made uniform) ---------

// kErrRefused for an id that is not the translator's; nothing changed then.
[[nodiscard]] lc::ErrCode TranslateTypeStyleCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                                    lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode TranslateAlignCommand(std::uint16_t commandId, lc::ParaSpec* spec,
                                                lc::ParaSpec* mask);
[[nodiscard]] lc::ErrCode TranslateSetWidthCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                                   lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode TranslateTrackCommand(std::uint16_t commandId, lc::TypeSpec* spec,
                                                lc::TypeSpec* mask);
// The menus whose commands change one field of the TypeSpec (their commands' high byte).
inline constexpr std::uint16_t kTypeMenuSize = 0x16;
inline constexpr std::uint16_t kTypeMenuLeading = 0x17;
inline constexpr std::uint16_t kTypeMenuSetWidth = 0x1E;
inline constexpr std::uint16_t kTypeMenuTrack = 0x1F;
inline constexpr std::uint16_t kTypeMenuFont = 0xEC;
// A command of the font, size, leading, set width or track menu `menu` (the shell
// translating the menus it fills and their dialogs; `frozen` as for translateLeadingCommand);
// kErrRefused for any other menu.
[[nodiscard]] lc::ErrCode TranslateTypeMenuCommand(std::uint16_t menu, std::uint16_t commandId,
                                                   std::int16_t frozen, lc::TypeSpec* spec,
                                                   lc::TypeSpec* mask);
// Reverse type is type in the paper colour: a uniform colour 2 becomes 3, anything else 2.
// True when the result is reverse.
bool ToggleReverse(lc::TypeSpec* spec, lc::TypeSpec* mask);
// The kerning `kerning` after command 1308 .. 1312, within kKerningMin .. kKerningMax.
std::int16_t AdjustKern(std::uint16_t commandId, std::int16_t kerning);

// ---- The commands (kind: the source kind word) ---------------------------------------------

[[nodiscard]] lc::ErrCode FontMenuCommand(std::uint16_t commandId, std::int16_t* kind);
[[nodiscard]] lc::ErrCode SizeMenuCommand(std::uint16_t commandId, std::int16_t* kind);
[[nodiscard]] lc::ErrCode LeadingMenuCommand(std::uint16_t commandId, std::int16_t* kind);
[[nodiscard]] lc::ErrCode SetWidthMenuCommand(std::uint16_t commandId, std::int16_t* kind);
[[nodiscard]] lc::ErrCode TrackMenuCommand(std::uint16_t commandId, std::int16_t* kind);
[[nodiscard]] lc::ErrCode TypeStyleMenuCommand(std::uint16_t commandId, std::int16_t* kind);
[[nodiscard]] lc::ErrCode ReverseCommand(std::int16_t* kind);
[[nodiscard]] lc::ErrCode AlignMenuCommand(std::uint16_t commandId, std::int16_t* kind);
// Commands 1304 .. 1307; no plug-in event.
[[nodiscard]] lc::ErrCode SizeStepCommand(std::uint16_t commandId, std::int16_t* kind);
// The type settings dialog (the leading and track dialog for a range of uniformly
// frozen runs); the write composes at once when the baseline shift is not 0.
[[nodiscard]] lc::ErrCode TypeSpecsCommand(std::int16_t* kind);
[[nodiscard]] lc::ErrCode ParagraphSpecsCommand(std::int16_t* kind);
[[nodiscard]] lc::ErrCode ParagraphRulesCommand(std::int16_t* kind);

// The editable part of the selection's character-feature record (text/AttrRuns.h): its
// kTextAttrSize bytes from byte kTextAttrAt.
inline constexpr std::size_t kTextAttrAt = 4;
inline constexpr std::size_t kTextAttrSize = 30;
static_assert(kTextAttrAt + kTextAttrSize == kCharFeatureSize);
// Mode kTextAttrCopyOut copies the selection's attributes into `data`; another nonzero mode
// takes `data` as the new attributes; mode 0 edits them in the text attribute dialog. A
// changed value is written over the selection.
inline constexpr std::int16_t kTextAttrCopyOut = 3955;
[[nodiscard]] lc::ErrCode TextAttrDialogCommand(std::int16_t kind, std::uint8_t* data,
                                                std::int16_t mode);

// ---- Kerning ---------------------------------------------------------------------------------

// Sets (setFlag 1) the kerning of the TypeSpec runs of [start, start + length) to `value`, or
// adjusts it by the command; the start moves back first over characters of class
// kClassKernSkip. The runs are split at both ends and merged again afterwards.
[[nodiscard]] lc::ErrCode KernRange(StoryStorage* storage, std::int32_t start,
                                    std::int32_t length, std::uint16_t commandId,
                                    std::int16_t setFlag, std::int16_t value);
// Kerning of the layout view's text selection (kinds 3 and 5; others do nothing), composed
// again; for an insertion point (kind 3) the selection is located again and the caret
// restarted.
[[nodiscard]] lc::ErrCode KernCommand(std::uint16_t commandId, std::int16_t kind);
// The layout selection's text kerned (setFlag 1: to `value`; else adjusted by the command) and
// composed again; with `caret` the selection is located again and the caret restarted.
// kErrNoTextSelection without a text selection.
[[nodiscard]] lc::ErrCode KernLayoutSelection(std::uint16_t commandId, std::int16_t setFlag,
                                              std::int16_t value, bool caret);
