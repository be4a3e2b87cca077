// Generated stories: the stories the program writes itself (the index, the table of contents).
// One builder serves them all. It commits the publication first, so that a failure can go back
// to exactly that state; creates the story and writes its title paragraph; lets the caller
// append paragraphs; and at the end either hands the new story to the loaded-text cursor,
// opens it in a story editor, or pours its text into the story the previous run made, which
// keeps that story's text blocks.
//
//   GENSTORY builder;
//   PROGRESSREC progress;
//   lc::ErrCode err = StartGeneratedStory(&builder, &progress, &toolState, major, minor,
//                                         kIndexProgressString);
//   if (err == lc::kNoErr)
//       err = BeginGeneratedStory(&builder, &progress, kIndexTitleStyleString, title);
//   if (err == lc::kNoErr)      // the body: paragraphs, or text and markers of its own
//       err = AppendGeneratedPara(&builder, builder.storage, kIndexLevel1StyleString, "...");
//   const DEFAULTSREC& settings = CurrentPub().settings;
//   if (err == lc::kNoErr)
//       err = FinishGeneratedStory(&builder, &progress, &toolState, replace,
//                                  settings.pageListId, settings.masterListId,
//                                  settings.options1264, kIndexFinishString,
//                                  GeneratedStorySlot::Index);
//   if (err != lc::kNoErr)      // a failure of any step, Finish's included
//       return AbortGeneratedStory(&builder, &progress, &toolState, err, kIndexFailedAlert);
//
// Every run ends in exactly one of a successful FinishGeneratedStory or AbortGeneratedStory.
// A FinishGeneratedStory that fails has not finished the run: the caller aborts it. While the
// builder runs the publication is not committed again, so an abort after the commit leaves the
// publication exactly as it was when the run started (its pages, styles, stories and state);
// an abort before the commit took place deletes the story and the styles the run made.
//
// So the caller commits nothing in between either (no CommitPub, no page switch that commits).
//
// The body is written through builder.storage (open, writable) with StoryEdit.h's
// InsertTextWithRuns at position -2 and the link markers below; the style of a paragraph is
// found, or made, with FindOrAddNamedRecord(builder.styles, ...) (store/BuiltInStyles.h).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstdint>

struct PROGRESSREC;
struct StoryStorage;

// Progress strings: the second line under every step, and the lines of the index's steps.
inline constexpr std::uint16_t kGenStoryWaitString = 10752;
inline constexpr std::uint16_t kIndexProgressString = 10756;
inline constexpr std::uint16_t kIndexFinishString = 10758;

// The alerts a failed run shows (through AbortGeneratedStory).
inline constexpr std::int16_t kTocFailedAlert = 8213;
inline constexpr std::int16_t kIndexFailedAlert = 8216;

// The link-marker subtypes of generated stories: the title of a table of contents, the title
// of an index, an index topic level or section heading, an index page reference.
inline constexpr std::uint8_t kMarkerTocTitle = 2;
inline constexpr std::uint8_t kMarkerIndexTitle = 5;
inline constexpr std::uint8_t kMarkerIndexTopic = 6;
inline constexpr std::uint8_t kMarkerIndexPage = 7;

// The link-marker run of a generated story's marker (store record type 33, 28 bytes,
// little-endian), the run of the marker character 18:
//   offset  size  meaning
//   0       2     run length (1)
//   2       1     kind: 1
//   3       1     subtype (kMarker...)
//   4       2     page field (0xFFFF: none)
//   6       2     level field
//   8       4     publication field: the book entry of the source, -1 this publication
//   12      4     story id of the source
//   16      4     marker key of the source
//   20      4     text position of the target
//   24      4     record id of the marker (given by the store)
inline constexpr std::size_t kGenMarkerPageAt = 4;
inline constexpr std::size_t kGenMarkerLevelAt = 6;
inline constexpr std::size_t kGenMarkerPubAt = 8;
inline constexpr std::size_t kGenMarkerStoryAt = 12;
inline constexpr std::size_t kGenMarkerKeyAt = 16;
inline constexpr std::size_t kGenMarkerTargetAt = 20;

// The builder record (memory only), in this order: the publication's context, filled at the
// start; the open style list while the story is written (0 when closed); 1 once the
// publication was committed at the start; the new story's id (-1 before it exists); its open
// storage (null when closed); the subtype of its title markers; and the page the run started
// on (a master's index with startMaster 1), which an abort shows again.
struct GENSTORY {
    PUBCONTEXT context;
    HSTORELIST styles;
    std::int32_t committed;
    std::int32_t storyId;
    StoryStorage* storage;
    std::uint8_t titleSubtype;
    std::int16_t startPage;
    std::int16_t startMaster;
};

// Which story id of the publication state a run reads and writes: the index (byte 36) or the
// table of contents (byte 40). It names the story to pour into on the next run.
enum class GeneratedStorySlot { Index, Toc };

// Starts a run: clears the builder (story id -1), starts the progress record (`majorSteps`,
// `minorSteps`; first line string `progressString`, second line kGenStoryWaitString), ends the
// current tool's editing mode, commits the publication (CommitPub) and sets the committed flag,
// enters the current page again (OpenPageLists) and fills the builder's context; one minor
// step. A failure's code is answered; the caller aborts the run. kErrRefused for a null
// argument (nothing done).
[[nodiscard]] lc::ErrCode StartGeneratedStory(GENSTORY* builder, PROGRESSREC* progress,
                                              std::int16_t* toolState, std::int32_t majorSteps,
                                              std::int32_t minorSteps,
                                              std::uint16_t progressString);

// Creates the story (CreateStory; its storage open writable in builder->storage) and notes its
// id; a step; opens the publication's style list writable when it is not open; appends the
// title paragraph in the style named by `titleStyleString` (kIndexTitleStyleString or
// kTocTitleStyleString of store/BuiltInStyles.h, which also choose the title markers' subtype,
// 5 or 2); a step. An empty title writes no paragraph. kErrRefused for another style string
// or a null builder; otherwise a failure's code, the caller aborting the run.
[[nodiscard]] lc::ErrCode BeginGeneratedStory(GENSTORY* builder, PROGRESSREC* progress,
                                              std::uint32_t titleStyleString, const char* title);

// Appends one paragraph to the end of `storage` (the builder's): a link marker of the title's
// subtype (page field 0xFFFF, level 0, publication -1), then `text` (NUL-terminated, in the
// publication's code page) and a paragraph mark (13), all with the TypeSpec, ParaSpec and
// TabSpec of the style that program string `styleString` names, found or made by name in the
// builder's open style list (a style made is flagged new until the run ends). An empty or null
// text appends nothing. The caller's text is not written to. kErrRefused without an open
// style list or storage; on a failure the story may hold part of the paragraph (the run is
// aborted anyway).
[[nodiscard]] lc::ErrCode AppendGeneratedPara(GENSTORY* builder, StoryStorage* storage,
                                              std::uint32_t styleString, const char* text);

// Ends a run that wrote its story:
//  1. the style list and the storage are closed (the text written back);
//  2. with `replace` and a slot that names a story still in the stories list: its text is
//     replaced by the new story's (ReplaceStoryContents, under progress line `progressString`)
//     and shown: refreshed and selected at its start in the story editor windows that show
//     it, else opened in the story editor when that is active, else its first text block's
//     page shown in the layout view (ShowStoryPage with `pageListId` and `masterListId`);
//  3. otherwise the new story is opened in the story editor when that is active, else handed
//     to the loaded-text cursor (LoadStoryCursor with `placementMode`) for the next click;
//  4. the progress record ends (kErrUserCancelled when the user cancelled);
//  5. the styles made during the run enter the publication's style name list and lose their
//     new flag;
//  6. when nothing was poured, the slot names the new story.
// A step's code is answered at once, and the run is then not finished: the caller aborts it,
// which also takes back what steps 2 and 3 showed. A slot naming a story that is gone (-1, or
// no longer in the stories list) makes a new story as if `replace` were 0.
[[nodiscard]] lc::ErrCode FinishGeneratedStory(GENSTORY* builder, PROGRESSREC* progress,
                                               std::int16_t* toolState, std::int16_t replace,
                                               std::int16_t pageListId,
                                               std::int16_t masterListId,
                                               std::uint16_t placementMode,
                                               std::uint16_t progressString,
                                               GeneratedStorySlot slot);

// Ends a failed run and answers `error`: the style list and the storage are closed; a
// publication committed at the start is reopened from that commit (ReopenPubStore), which
// discards everything the run did, and shows the page the run started on again; without the
// commit the new story and the styles flagged new are deleted instead. The tool becomes the pointer, the progress record ends, and unless
// `error` is kErrUserCancelled the alert `alertId` shows with the error as its reason. When
// the reopen itself fails its alert has shown and the publication is closed (ReopenPubStore).
lc::ErrCode AbortGeneratedStory(GENSTORY* builder, PROGRESSREC* progress, std::int16_t* toolState,
                                lc::ErrCode error, std::int16_t alertId);

// Gives the loaded-text cursor story `storyId` of the current publication: it becomes the
// pending story (from its first block) and the tool state 31 for placement mode 1, else 30.
[[nodiscard]] lc::ErrCode LoadStoryCursor(std::int32_t storyId, std::uint16_t placementMode,
                                          std::int16_t* toolState);

// Pours story `newId` into story `oldId` (both in the builder's stories list): the old story
// takes the new one's text and runs and keeps its record, its block list (every entry emptied
// and marked for composition), and its inline-object list (the objects it anchored freed);
// the story is marked for composition, a link record it had is deleted, and the new story's
// record goes. On a failure part of the old story may have changed: the caller aborts the run.
[[nodiscard]] lc::ErrCode ReplaceStoryContents(GENSTORY* builder, std::int32_t oldId,
                                               std::int32_t newId);

// Turns the layout view to the page that holds the first text block of story `storyId`
// (`pageListId` and `masterListId` the page and master lists of the store) and centres the
// view on that block; the view is drawn again in every case. Nothing is turned for a story
// that is not placed or whose first block stands on no page.
[[nodiscard]] lc::ErrCode ShowStoryPage(HSTORE store, std::int16_t storiesListId,
                                        std::int32_t storyId, std::int16_t pageListId,
                                        std::int16_t masterListId, std::int16_t* toolState);

// Appends the marker character 18 to the end of the story with a link-marker run {kind 1,
// `subtype`, page field `field4`, level field `field6`, publication field `field8`} and the
// three specs (records of kTypeSpecSize, kParaSpecSize and kTabSpecSize bytes).
[[nodiscard]] lc::ErrCode InsertLinkMarker(StoryStorage* storage, const std::uint8_t* typeSpec,
                                           const std::uint8_t* paraSpec,
                                           const std::uint8_t* tabSpec, std::uint16_t field4,
                                           std::int32_t field8, std::uint16_t field6,
                                           std::uint8_t subtype);
// 1 when the character at `position` is the link marker (18) and a link-source marker run
// (subtypes 8 to 12) ends just after it; 0 otherwise, and for a storage without a link-marker
// list or a position outside the text.
[[nodiscard]] bool IsLinkMarkerAt(StoryStorage* storage, std::int32_t position);
// The same at `position` (-2: the end), with the source fields too: story id `field12`,
// marker key `field16` and target position `field20`.
[[nodiscard]] lc::ErrCode InsertLinkSourceMarker(StoryStorage* storage,
                                                 const std::uint8_t* typeSpec,
                                                 const std::uint8_t* paraSpec,
                                                 const std::uint8_t* tabSpec,
                                                 std::int32_t position, std::uint16_t field4,
                                                 std::int32_t field8, std::int32_t field16,
                                                 std::int32_t field12, std::int32_t field20,
                                                 std::uint16_t field6, std::uint8_t subtype);
