// Style definitions by script and the type attribute commands. A script or an Addition starts
// a definition by naming a style, sends type commands, and ends the definition, which stores
// the style (and, when asked, applies it). Sent while no definition is pending, the same
// commands change the current text: the story editor's selection, the layout's selection, the
// typing attributes or the publication defaults, as the tool state decides.
//
//   styledef "Heading"        -- StartStyleDefinition
//   size 18                   -- the definition's TypeSpec, size 180
//   endstyledef               -- stored; with the apply half of the context word, applied
//   size 36                   -- no definition: the selection's size
//
// The setters' rows are named as the recorder writes them (size, leading, setwidth, track,
// typeoptions, typestyle, position, case, font, nobreak) and read what it writes, so that a
// recorded script replays to the same TypeSpec.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include "text/StyleCommands.h"
#include "text/Styles.h"
#include "text/TextSpecs.h"

#include <cstdint>

// The block a pending definition lives in: the style service's working state and the record
// the attribute commands fill (edit.triple and edit.mask). The plug-in manager keeps only a
// pointer to it; the program owns and frees it.
struct StyleDefinition {
    DefineStylesRecord define{};
    StyleEditRecord edit{};
};

// The pending definition, or null.
[[nodiscard]] StyleDefinition* PendingStyleDefinition();
// Takes the pending definition back and frees it (nothing when none is pending).
void DiscardPendingStyleDefinition();

// The context word (CMDROW spare bytes 54-57) of EndStyleDefinition: low half apply, high half
// discard.
inline constexpr std::uint32_t kStyleDefApply = 0x1;
inline constexpr std::uint32_t kStyleDefDiscard = 0x10000;

// The attributes the commands and queries read: the pending definition's record and mask, else
// the current selection's for the tool state (GetSelTypeSpec, GetSelParaSpec).
[[nodiscard]] lc::ErrCode GetCurCharAttrs(lc::TypeSpec* spec, lc::TypeSpec* mask);
[[nodiscard]] lc::ErrCode GetCurParaAttrs(lc::ParaSpec* spec, lc::ParaSpec* mask);

lc::ErrCode StartStyleDefinition(CMDCONTEXT* c);
lc::ErrCode EndStyleDefinition(CMDCONTEXT* c);
lc::ErrCode DefineAndApplyStyle(CMDCONTEXT* c);
// The pending definition's based-on style by name (the next style for the row of id 425): the
// no-style name gives none; an unknown name 5416.
inline constexpr std::int16_t kIdNextStyle = 425;
lc::ErrCode SetStyleDefLink(CMDCONTEXT* c);
// The style of that name over the selection's paragraphs; an empty name or the no-style name
// takes the style off; an unknown name 7209.
lc::ErrCode ApplyStyleByName(CMDCONTEXT* c);

// size: tenths of a point, 40 .. 6500.
lc::ErrCode SetSizeCommand(CMDCONTEXT* c);
// leading: tenths of a point, 0 .. 13000, or -1 (auto).
lc::ErrCode SetLeadingCommand(CMDCONTEXT* c);
// setwidth: tenths of a per cent, 50 .. 2500; 1000 is normal width.
lc::ErrCode SetWidthCommand(CMDCONTEXT* c);
// track: 0 none, 1 very loose, 2 loose, 3 normal, 4 tight, 5 very tight.
lc::ErrCode SetTrackCommand(CMDCONTEXT* c);
// typestyle: 0 normal, 1 bold, 2 italic, 3 underline, 4 shadow, 5 outline, 6 strikethrough,
// 7 reverse. Under kCmdCjkTypeStyle: bits 0x01 and 0x02 of the argument set the CJK type
// style's two option bits of the layout's selection.
lc::ErrCode SetTypeStyleCommand(CMDCONTEXT* c);
// position: 0 normal, 1 superscript, 2 subscript.
lc::ErrCode SetPositionCommand(CMDCONTEXT* c);
// case: 0 normal, 1 all capitals, 2 small capitals.
lc::ErrCode SetCaseCommand(CMDCONTEXT* c);
// nobreak: 1 keeps the characters on one line, 0 lets them break.
lc::ErrCode SetNoBreakCommand(CMDCONTEXT* c);
// typeoptions: small-caps size, script size, subscript position, superscript position
// (tenths of a per cent), baseline shift (tenths of a point) and its direction (1 down);
// -1 or -2 leaves a value. Under kCmdCjkTypeOptions, on the layout's selection only: the
// line-break rule set by name (an unknown name leaves the set undefined), five spacing values
// in tenths of a percent (0 .. 200 %, all argument 1) and six option flags, -1 or -2 leaving
// each.
lc::ErrCode SetTypeOptionsCommand(CMDCONTEXT* c);
// The identifiers the type setters tell their CJK variants by.
inline constexpr std::int16_t kCmdCjkTypeOptions = 453;
inline constexpr std::int16_t kCmdCjkTypeStyle = 455;
// font: a face of the publication's font list by name.
lc::ErrCode SetFontCommand(CMDCONTEXT* c);

// Paragraph attributes, of the pending definition or else of the selection.
// setalignment: 0 left, 1 centre, 2 right, 3 justify, 4 force justify.
lc::ErrCode SetAlignmentCommand(CMDCONTEXT* c);
// setindents: left (0 .. 30240 twips), first line (-30240 .. 30240, not before the left
// edge), right (0 .. 30240); each value checked whole, before it is kept in 16 bits.
lc::ErrCode SetIndentsCommand(CMDCONTEXT* c);
// setspacing: space before and after, 0 .. 32767 twips.
lc::ErrCode SetSpacingCommand(CMDCONTEXT* c);
// sethyphenation: mode 0 off, 1 .. 3 the levels; the limit of hyphens in a row (0 none ..
// 255); the zone (0 .. 2880 twips). A level that needs a dictionary is refused (7209) where
// the paragraph is defined to have none.
lc::ErrCode SetHyphenationCommand(CMDCONTEXT* c);
// setdictionary: the paragraph's dictionary by the name of a loaded linguistic module (the
// no-language name gives none); an empty or unknown name is refused (7209).
lc::ErrCode SetDictionaryCommand(CMDCONTEXT* c);
// The identifiers the paragraph setters tell their variants by: the word-spacing and the
// double-byte spacing ranges (any other identifier sets the letter spacing), the CJK
// paragraph options.
inline constexpr std::int16_t kCmdWordSpacingRange = 415;
inline constexpr std::int16_t kCmdDoubleByteSpacingRange = 451;
inline constexpr std::int16_t kCmdCjkParaOptions = 454;
inline constexpr std::int16_t kCmdRuleAbove = 412;
// setruleabove / setrulebelow: on (0 turns the rule off and reads nothing else), the line
// menu index (0 .. 17, 31 the custom line, -2 leaves), the colour's name, the width flag (0
// sets the rule's two-way choice), the left and right offsets (-32767 .. 32767 twips, -1 is
// 0), the custom line's weight (0 .. 8000, by 128 as stored), the option byte (1 or 0) and the
// tint in tenths (-1 or -2 leaves). A rule of colour 0 or of no line keeps neither.
lc::ErrCode SetRuleCommand(CMDCONTEXT* c);
// setspacingoptions (a record of four shorts, -2 leaves each): the size-threshold switch, the
// threshold (40 .. 6500 tenths of a point), the leading mode (0 .. 2), the spacing percentage
// in tenths (0 .. 200 %).
lc::ErrCode SetSpacingOptionsCommand(CMDCONTEXT* c);
// setspacingrange (minimum, desired, maximum in tenths of a percent, -2 leaves each): the
// word spacing 0 .. 500 %, the letter and double-byte spacing -200 .. 200 %; the desired value
// between the range as it becomes (argument 2).
lc::ErrCode SetSpacingRangeCommand(CMDCONTEXT* c);
// setparaoptions: three option flags and the paragraph option bit, then three counts 0 .. 3,
// -2 leaves each. Under the CJK identifier: two values, the three-way break choice and five
// break flags over the layout selection.
lc::ErrCode SetParaOptionsCommand(CMDCONTEXT* c);
// setruleoptions: the rules' distances above and below (0 .. 32767 twips, -1 automatic), the
// align-to-grid flag of both rules and the grid size (0 .. 13000 tenths of a point); -2 leaves.
lc::ErrCode SetRuleOptionsCommand(CMDCONTEXT* c);
// settabs: a count (0 .. 40), then per stop its kind (0 .. 3),
// position (twips, rising, at most 32767) and leader ("" none, "." or ".." dots, "-", "_",
// " ", or two characters of the publication's custom leaders). Anything refused is 7209 and
// changes nothing. Kept by a pending definition, else written over the selection's
// paragraphs as the Indents/Tabs dialog writes them.
lc::ErrCode SetTabsCommand(CMDCONTEXT* c);
// The leader code of `text` (the rules of settabs) against the publication's leader table,
// where a new custom pair takes the first empty entry. False when the text is no leader or the
// table is full.
[[nodiscard]] bool TabLeaderCode(const char* text, char (*leaders)[2], std::uint8_t* code);
