// Index generation: the Create index command, the records of its two option dialogs (38, the
// index options, and 39, the index format inside it), and the writing of the index story.
//
//   std::int16_t toolState = ...;
//   lc::ErrCode err = CreateIndexCommand(&toolState, nullptr);   // the menu: dialog 38 first
//   // kErrUserCancelled: the user cancelled (nothing shown); any other failure was alerted.
//
// The command collects every index entry of the publication, or of its whole book
// (text/IndexRefs.h CollectIndex), and writes them as a generated story (text/GenStory.h): a
// title, then for each alphabetic section (or group of sections) an optional heading and the
// section's entries, nested (one paragraph per topic level) or run-in (subtopics run on in
// their main topic's paragraph). Page numbers, page ranges and cross-references are joined by
// the six separators of the index format. A run that fails leaves the publication as it was
// committed at the start of the run (the builder's abort reopens it).
//
// The index options live in the publication state record (DEFAULTSREC):
//   offset  size      option
//   36      i32       story id of the generated index story (-1 none)
//   1264    u16       placement mode of the loaded-text cursor
//   1266    u16       page-numbering style; 1268 char[16] the page-number prefix
//   1330    u16       replace the existing index story
//   1332    u16       include the publications of the book list
//   1334    u16       format: write section headings
//   1336    u16       format: group sections (resource table 301/147)
//   1338    char[32]  title of the index
//   1370    u16       layout: 1 nested, 2 run-in
//   1372    6 x [8]   separators (plain characters, 7 at most): 1 after a topic, 2 between
//                     page numbers, 3 between entries, 4 in a page range, 5 before a
//                     cross-reference, 6 at the end of an entry
//   1422    u16       flags word; bit 0x0100 option D of dialog 38 (kept, nothing reads it)
//   2226    u16       format: include empty sections
//   2228    u16       0: remove unreferenced topics (the dialog shows the inverse)
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

struct GENSTORY;
struct PROGRESSREC;

// ---- The dialogs ----------------------------------------------------------------------------

inline constexpr int kIndexOptionsDialog = 38;
inline constexpr int kIndexOptItemFormat = 3;       // opens dialog 39
inline constexpr int kIndexOptItemTitle = 6;
inline constexpr int kIndexOptItemReplace = 7;      // disabled without an index story
inline constexpr int kIndexOptItemBook = 8;         // disabled without a book list
inline constexpr int kIndexOptItemRemove = 9;       // remove unreferenced topics
inline constexpr int kIndexOptItemOptionD = 10;

inline constexpr int kIndexFormatDialog = 39;
inline constexpr int kIndexFmtItemHeadings = 4;
inline constexpr int kIndexFmtItemEmpty = 5;
inline constexpr int kIndexFmtItemGrouped = 6;
inline constexpr int kIndexFmtItemNested = 7;       // radio buttons 7 and 8
inline constexpr int kIndexFmtItemRunIn = 8;
inline constexpr int kIndexFmtItemSeparator1 = 10;  // separator n is item 8 + 2n (10 .. 20)
inline constexpr int kIndexFmtItemPreview1 = 22;    // the three preview lines, 22 .. 24

// The separator edit of separator `n` (1-6).
constexpr int IndexSeparatorItem(int n)
{
    return kIndexFmtItemSeparator1 + 2 * (n - 1);
}

inline constexpr std::int16_t kIndexNested = 1;
inline constexpr std::int16_t kIndexRunIn = 2;
inline constexpr int kIndexSeparatorCount = 6;

// What the user may type: the stored sizes less their NUL.
inline constexpr int kIndexTitleTyped = 31;
inline constexpr int kIndexSeparatorTyped = 7;
// The caret form the dialogs show a stored text in may be twice as long as the text ("^t" for
// a tab): the records keep room for it, so that confirming the dialog loses nothing.
inline constexpr std::size_t kIndexShownTitleSize = 2 * 32;
inline constexpr std::size_t kIndexShownSeparatorSize = 2 * 8;
inline constexpr std::size_t kIndexPreviewSize = 256;

// The format block that dialog 39 edits (a copy of the options' one, copied back on OK).
// Memory only. Separators are in caret notation while the dialogs run.
struct INDEXFORMAT {
    std::int16_t layout;                 // kIndexNested or kIndexRunIn
    std::int32_t sectionHeadings;        // the three format options, 0 or 1
    std::int32_t groupSections;
    std::int32_t emptySections;
    char separators[kIndexSeparatorCount][kIndexShownSeparatorSize];
    char sampleTopics[5][16];            // the preview's samples: strings 10577-10581,
    char samplePages[4][4];              // 10582-10585
    char sampleWord[16];                 // 10572
};

// The record dialogs 38 and 39 work on (memory only), in the order of the dialog's items.
struct INDEXOPTIONS {
    std::int16_t hasIndex;               // an index story exists (or the options are a script's)
    std::int16_t hasBook;                // a book list exists (or the options are a script's)
    std::int16_t replace;
    std::int16_t includeBook;
    std::int16_t removeUnreferenced;
    std::int16_t optionD;
    char title[kIndexShownTitleSize];    // caret notation while the dialogs run
    INDEXFORMAT format;
    std::int16_t rebuildTopics;          // OK was pressed with Ctrl: renumber the topics first
};

// The three preview lines of dialog 39 for `format` (its separators in caret notation, read
// with the index decoder): each line a sequence of the sample texts T1-T5, page numbers P1-P4,
// the word W and the separators S1-S6:
//   nested  T1 S1 P1 S4 P4 S6 | T2 S1 P1 S2 P3 S5 W T5 S6 | T3 S1 P2 S4 P4 S6
//   run-in  T1 S1 P1 S4 P4 S3 T2 S1 P1 S2 P3 S5 | W T5 S3 T3 S1 P2 S4 P4 S3 |
//           T4 S1 P1 S2 P3 S4 P4 S6
// A separator that cannot be decoded (its table missing) is left out.
void GetIndexPreviewLines(const INDEXFORMAT& format, char lines[3][kIndexPreviewSize]);

// Fills *options from the current publication's state record: the options, the format and the
// preview's samples; with `shown` the title and separators in caret notation (as the dialogs
// show them), else as stored. hasIndex and hasBook say whether the index story still exists
// and whether the publication has a book list. kErrRefused without a current publication.
[[nodiscard]] lc::ErrCode GetIndexOptions(std::int16_t shown, INDEXOPTIONS* options);
// Stores the options into the current publication's state record. The title and separators
// are taken as they are (plain text), cut to their stored sizes on a character boundary.
void PutIndexOptions(const INDEXOPTIONS& options);

// The options of one run: from `script` when given (its texts plain, kept as they are), else
// from the publication; with `interactive` dialog 38 runs on them (ShellServices::
// runIndexOptionsDialog) and Cancel answers kErrUserCancelled with nothing changed. After OK on
// the publication's options, replace and include-book are forced off without an index story or
// a book list, and the title and separators are decoded from caret notation. The options are
// then stored into the publication state (PutIndexOptions) and copied to *out.
[[nodiscard]] lc::ErrCode RunIndexOptions(const INDEXOPTIONS* script, std::int16_t interactive,
                                          INDEXOPTIONS* out);

// The progress steps of a run: *major 1, or with `book` the number of publications the book
// list holds (VerifyBookList; the user's stop there is kErrUserCancelled); *minor 10, 11 when
// replacing, plus one for every topic section.
[[nodiscard]] lc::ErrCode CountIndexSteps(std::int16_t book, std::int16_t replace,
                                          std::int32_t* major, std::int32_t* minor);

// Collects the index (the book's with options.includeBook) and writes the body of the index
// story into the builder's open story after its title: the sections in the chosen layout and
// format. Every failure's code is answered for the caller to abort the run with; the
// collection's scratch lists and everything else this opened are released either way.
[[nodiscard]] lc::ErrCode BuildIndexBody(GENSTORY* builder, PROGRESSREC* progress,
                                         const INDEXOPTIONS& options);

// The Create index command on the tool state (in and out). With `script` the options are the
// script's and no dialog runs; else dialog 38 asks for them. kErrUserCancelled when the user
// cancelled (in the dialog or the progress); any other failure has been alerted (8216 for a
// failed run, 8220 for a failed rebuild of the topic list) and is answered.
[[nodiscard]] lc::ErrCode CreateIndexCommand(std::int16_t* toolState, const INDEXOPTIONS* script);

// ---- Cross-reference words --------------------------------------------------------------------

// The word that introduces (or, placed after, follows) a cross-reference of `kind` (8-17) in
// `script` (lc::kScript...): its program string and whether it follows the target.
// `sameTopicBefore`: another reference of the same topic precedes it in the entry (kinds 8 and,
// outside the Chinese scripts and Korean, 13 take the "see also" form then). String 0 for a
// kind outside 8-17.
struct IndexXrefWord {
    std::uint32_t stringId;
    bool after;
};
[[nodiscard]] IndexXrefWord GetIndexXrefWord(std::int16_t kind, std::int16_t script,
                                             bool sameTopicBefore);

// Program strings of the index story.
inline constexpr std::uint32_t kIndexSeeString = 10571;          // 10571-10574: kinds 9-12
inline constexpr std::uint32_t kIndexSeeAlsoString = 10572;      // also the preview's word
inline constexpr std::uint32_t kIndexLevelJoinerString = 10575;
inline constexpr std::uint32_t kIndexLevelCloserString = 10576;
inline constexpr std::uint32_t kIndexSampleTopicString = 10577;  // 10577-10581
inline constexpr std::uint32_t kIndexSamplePageString = 10582;   // 10582-10585
inline constexpr std::uint32_t kIndexEmptySectionString = 10586;
inline constexpr std::uint32_t kIndexArrowWordString = 10600;    // kind 13, CJK
inline constexpr std::uint32_t kIndexReferWordString = 10603;    // kinds 13 and 14
inline constexpr std::uint32_t kIndexReferAlsoWordString = 10605;
inline constexpr std::uint32_t kIndexPointerWordString = 10607;  // kind 16
inline constexpr std::uint32_t kIndexSeeAfterWordString = 10609; // kind 17
// The group table: one byte per section, the section whose heading stands for it.
inline constexpr std::uint16_t kIndexGroupTable = 147;
// The option D bit of the state record's word 1422.
inline constexpr std::uint16_t kIndexOptionDBit = 0x0100;
