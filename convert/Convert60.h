// The passes that turn a store in the 6.0 record layout (with or without the variant flag)
// into a store in the current layout, and the converters they are made of.
//
// Variant and plain sources differ in record layout only: every converter takes the pass
// context, whose sourceVersion says which layout the source records have. Old records are
// read into buffers of their own size, new ones built in buffers of theirs and appended to
// the new lists, so nothing read from the old file is trusted to fit: texts are copied within
// their fields and terminated, guide counts are cut to the guide area, and a list whose
// records are not of the size its layout gives is refused (kErrConvListMismatch).
#pragma once

#include "convert/ConvToolkit.h"

#include "store/Progress.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Codes of the 6.0 passes besides those of the toolkit.
inline constexpr lc::ErrCode kErrStoryListMissing = 6686;     // a list of a story with text
inline constexpr lc::ErrCode kErrEmptyStoryListMissing = 6687; // the same, story without text
inline constexpr lc::ErrCode kErrStyleRebuilt = 6688;
inline constexpr lc::ErrCode kErrObjectKindUnknown = 6690;

// The question asked when a story's formatting runs are shorter than its text.
inline constexpr std::int16_t kQueryCutShortText = 30;
inline constexpr std::int16_t kAnswerYes = 6;

// Old and new record sizes of the types whose layout changes.
inline constexpr std::uint16_t kOld60DocSizeVariant = 2432;
inline constexpr std::uint16_t kOld60DocSizePlain = 2408;
inline constexpr std::uint16_t kOld60ObjectSize = 136;
inline constexpr std::uint16_t kNewObjectSize = 258;
inline constexpr std::uint16_t kPageRecordSize60 = 472;
inline constexpr std::uint16_t kMasterRecordSize60 = 508;
inline constexpr std::uint16_t kLinkRecordSize60 = 332;
inline constexpr std::uint16_t kPrintRecordSize60 = 524;
inline constexpr std::uint16_t kStyleSizeVariant = 354;
inline constexpr std::uint16_t kStyleSizePlain = 334;
inline constexpr std::uint16_t kStorySizeVariant = 40;
inline constexpr std::uint16_t kStorySizePlain = 36;
inline constexpr std::uint16_t kOldInlineGraphicSize = 172;
inline constexpr std::uint16_t kNewInlineGraphicSize = 294;

// The page record's guide area: 120 words from offset 200, counted by words 20 and 22.
inline constexpr std::size_t kGuideAreaOffset = 200;
inline constexpr std::size_t kGuideAreaWords = 120;

// Publication strings the passes name.
inline constexpr std::uint16_t kConvertingPageString = 10775;
inline constexpr std::uint16_t kConvertingStoryString = 10776;
inline constexpr std::uint16_t kRebuiltStyleNameString = 10512;
inline constexpr std::int16_t kBookListAlertContext = 8034;
inline constexpr std::int16_t kBookListAlertReason = 6621;

// The whole passes (ConvertPass of the driver).
[[nodiscard]] lc::ErrCode ConvertOldVariant(HSTORE source, HSTORE target);
[[nodiscard]] lc::ErrCode ConvertOldPlain(HSTORE source, HSTORE target);

// True when the context's source has the variant layout.
[[nodiscard]] bool IsVariantSource(const ConvContext* ctx);

// The default font carried over a pass: the name of the current publication's default font
// before the conversion, and the index of that name in the converted font list (type 19)
// written into the converted defaults afterwards.
void FetchDefaultFontName(ConvContext* ctx);
[[nodiscard]] lc::ErrCode StoreDefaultFontIndex(ConvContext* ctx);

// The offset in an old document record of the field the variant layout has at `v`: plain
// records lack the type-50 list id at 28 and, in the defaults block at 938, the 22 bytes of
// the wider text specs. (Plain sources have no field at variant offset 28.)
[[nodiscard]] std::size_t Old60DocOffset(bool variant, std::size_t v);

// Copies a NUL-terminated text of a field of `width` bytes: at most width - 1 bytes, the rest
// of the field zero, so the copy is terminated whatever the old field held.
void CopyFieldText(std::uint8_t* to, const std::uint8_t* from, std::size_t width);

// Record converters (buffers of the old and the new record size).
[[nodiscard]] lc::ErrCode ConvertDocFields60(ConvContext* ctx, const std::uint8_t* old,
                                             std::uint8_t* rec);
void ConvertDocDefaults60(ConvContext* ctx, const std::uint8_t* oldBlock,
                          std::uint8_t* newBlock);
// The page record; reports (kErrConvListMismatch) guide counts that pass the guide area and
// copies only the words inside it.
[[nodiscard]] lc::ErrCode ConvertPageRecord60(ConvContext* ctx, const std::uint8_t* old,
                                              std::uint8_t* rec);
[[nodiscard]] lc::ErrCode ConvertObject60(ConvContext* ctx, const std::uint8_t* old,
                                          std::uint8_t* rec);
[[nodiscard]] lc::ErrCode ConvertLinkRecord60(ConvContext* ctx, const std::uint8_t* old,
                                              std::uint8_t* rec);

// The list converters of the pass, in the pass's order.
[[nodiscard]] lc::ErrCode ConvertDocRecord60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertLinkRecords60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStyles60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPasteboard60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertMasterPages60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPages60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertStories60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertPrintRecord60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode LinkTextBlocks60(ConvContext* ctx);
[[nodiscard]] lc::ErrCode ConvertObjectList60(ConvContext* ctx, std::int16_t oldId,
                                              std::int16_t newId);

// Copies the type-6 list `oldId` of the source with the type-8 text list that word 14 of each
// of its records names, the new ids written into the new records; its id in *newId.
[[nodiscard]] lc::ErrCode CopyListWithSubLists60(ConvContext* ctx, std::int16_t oldId,
                                                 std::int16_t* newId);

// Makes the paragraph runs of a story end at its paragraph ends: every run boundary that
// does not follow a paragraph end (a carriage return, byte 13) moves forward to just behind
// the next one; runs that become empty are dropped, and the last run reaches the end of the
// text. `textList` holds the story's characters (1-byte records), `runList` its paragraph
// runs.
[[nodiscard]] lc::ErrCode AlignParaRunsToParaEnds(HSTORELIST textList, HSTORELIST runList);

struct ShellServices;

// Internal helpers the three parts of the pass share.
namespace conv60 {

// Walks old list `oldId` (type `oldType`, records of `oldSize`), converting each record into a
// buffer of `newSize` by `convert`, and appends each converted record to new list `newId` (at
// most `limit` records). A record whose conversion fails is still appended unless `dropFailed`.
// Answers the first failure.
using RecordConverter = lc::ErrCode (*)(ConvContext* ctx, const std::uint8_t* old,
                                        std::uint8_t* rec, void* arg);
// The text blocks (kind 1) of the object lists as the conversion put them in: for each list,
// its stamp (FSListStamp) right after, and each block's story key (32), link key (36) and
// word 44, in list order. The linking reads a list whose stamp has moved as before.
struct TextBlockNote {
    std::uint32_t story = 0;
    std::uint32_t link = 0;
    std::uint8_t word[2] = {};
};
struct NotedObjectList {
    std::uint64_t stamp = 0;
    std::vector<TextBlockNote> blocks;
};
struct TextBlockNotes {
    std::unordered_map<std::int16_t, NotedObjectList> lists;
};

struct ListWalk {
    std::int16_t oldId = -1;
    std::uint8_t oldType = 0;
    std::uint16_t oldSize = 0;
    std::int16_t newId = -1;
    std::uint16_t newSize = 0;
    std::uint32_t limit = 0xFFFFFFFFu;
    bool dropFailed = false;
    bool pollCancel = false;
    RecordConverter convert = nullptr;
    void* arg = nullptr;
    // The new list holds page objects: its text blocks are noted (ctx->textBlockNotes).
    bool objects = false;
};
[[nodiscard]] lc::ErrCode WalkList(ConvContext* ctx, const ListWalk& walk);

// Walks object list `oldId` (type 25, records of `oldSize`) into new list `newId` (records of
// `newSize`) by `convert`, polling for a cancel; kErrNotConvertible when either id is -1.
[[nodiscard]] lc::ErrCode ConvertObjects(ConvContext* ctx, std::int16_t oldId, std::int16_t newId,
                                         std::uint16_t oldSize, std::uint16_t newSize,
                                         RecordConverter convert);

// Creates a new target list of `type`; its id in *id (-1 on failure).
[[nodiscard]] lc::ErrCode NewTargetList(ConvContext* ctx, std::uint8_t type, std::int16_t* id);

// The number of records of source list `id` in *count; 0 for an id of 0 or -1.
[[nodiscard]] lc::ErrCode SourceCount(ConvContext* ctx, std::int16_t id, std::uint32_t* count);

void CloseQuietly(HSTORELIST list, const char* why);

// Converts old list walk.oldId into a new target list of `newType` made here, its id in
// *newId; the list is deleted again (*newId -1) when the walk fails.
[[nodiscard]] lc::ErrCode ConvertIntoNewList(ConvContext* ctx, ListWalk walk,
                                             std::uint8_t newType, std::int16_t* newId);

// A run list of one story: converted into a new list, then fitted to the story's new text
// list `textId` (runs longer than the text are cut; shorter ones grow, or, when the user
// answers the question so, the text is cut to them; asked once per pass).
struct RunList {
    std::uint8_t oldType;
    std::uint16_t oldSize;
    std::uint8_t newType;
    std::uint16_t newSize;
    RecordConverter convert;
};
[[nodiscard]] lc::ErrCode ConvertRunList(ConvContext* ctx, std::int16_t textId,
                                         std::int16_t oldId, const RunList& runs,
                                         std::int16_t* newId);

// Record converters the story passes share (RecordConverter): a copy of *(uint16_t*)arg
// bytes; plain type and paragraph runs widened (the paragraph run's new bytes the defaults);
// a type-9 record with bit 1 of byte 4 set; a type-33 record copied by its kind byte.
lc::ErrCode CopyRecord(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void* arg);
lc::ErrCode WidenTypeRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*);
lc::ErrCode WidenParaRun(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*);
lc::ErrCode Type9Record(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*);
lc::ErrCode Type33Record(ConvContext*, const std::uint8_t* old, std::uint8_t* rec, void*);
// A new run list of `type` for the story text `textId`: empty runs covering the text (65535
// characters each at most), its id in *newId.
[[nodiscard]] lc::ErrCode NewEmptyRunList60(ConvContext* ctx, std::int16_t textId,
                                            std::uint8_t type, std::int16_t* newId);

// The indicator level of a whole pass: opened (when there is a shell) with the pass's two
// lines, and `ctx` started on the two stores. Step marks the units done (a cancel there
// stops every later step), Lists and Chunk show the list phase and size the next stretch,
// End closes the level (a cancel there turns kNoErr into kErrUserCancelled) and reports the
// pass's code.
class PassIndicator {
public:
    PassIndicator(ConvContext* ctx, HSTORE source, HSTORE target);
    PassIndicator(const PassIndicator&) = delete;
    PassIndicator& operator=(const PassIndicator&) = delete;

    [[nodiscard]] bool HaveShell() const { return m_shell != nullptr; }
    void Step(std::int32_t done);
    void Lists();
    void Chunk(std::int32_t units);
    [[nodiscard]] lc::ErrCode End(lc::ErrCode result);
    // Alert `context` for `reason` when there is a shell.
    void Alert(std::int16_t context, std::int16_t reason);

private:
    ConvContext* m_ctx;
    const ShellServices* m_shell = nullptr;
    bool m_levelOpen = false;
};

inline constexpr std::int32_t kPassUnits = 100;

// The document step: the source's root list must hold exactly one document record of
// `oldSize` bytes (else kErrNotConvertible); `fields` and then `lists` fill a new record of
// `newSize`, written as the only record of a new type-24 list of the target.
using RecordStep = lc::ErrCode (*)(ConvContext* ctx, const std::uint8_t* old,
                                   std::uint8_t* rec);
struct DocStep {
    std::uint16_t oldSize = 0;
    std::uint16_t newSize = 0;
    RecordStep fields = nullptr;
    RecordStep lists = nullptr;
};
[[nodiscard]] lc::ErrCode ConvertDocList(ConvContext* ctx, const DocStep& step);

// The counts a 5.0 story's conversion starts from: its characters (old word 4), text-block
// records (word 0) and line records (word 2); without either of the last two both count 0
// and bit 5 of the new story's flags (new word 24) is cleared.
struct StoryCounts {
    std::uint32_t text = 0;
    std::uint32_t blocks = 0;
    std::uint32_t lines = 0;
};
[[nodiscard]] lc::ErrCode CountStoryLists(ConvContext* ctx, const std::uint8_t* old,
                                          std::uint8_t* rec, StoryCounts* counts);

// Converts the list the old story's word `at` names into a new list of the same type and
// record size (at most `limit` records) by `convert`; its id into the new story's word `at`.
// Does nothing once *err is set.
void ConvertStorySubList(ConvContext* ctx, const std::uint8_t* old, std::uint8_t* rec,
                         std::size_t at, std::uint8_t type, std::uint16_t size,
                         std::uint32_t limit, RecordConverter convert, lc::ErrCode* err);

// The story list: each old story record (`oldSize` bytes, the six bytes of its flags and the
// value after them at `headerAt`, its key at `keyAt`) read, converted by `convert` into a 6.0 variant record and appended to
// new list `newId`, with the indicator counting the stories. A story whose conversion fails
// is left out; a cancel ends the walk.
struct StoryWalk {
    std::int16_t oldId = -1;
    std::int16_t newId = -1;
    std::uint16_t oldSize = 0;
    std::size_t headerAt = 24;
    std::size_t keyAt = 36;
    // The new record: its size and where its flags sit (the key 12 bytes behind them).
    std::uint16_t newSize = kStorySizeVariant;
    std::size_t newHeaderAt = 24;
    RecordStep convert = nullptr;
};
[[nodiscard]] lc::ErrCode ConvertStoryList(ConvContext* ctx, const StoryWalk& walk);

// Copies the list the old record's word `at` names into a new one of `newType` (the old one
// must hold `checkType`), its id into the new record's word `to`; -1 stays -1.
[[nodiscard]] lc::ErrCode CopyNamedList(ConvContext* ctx, const std::uint8_t* old,
                                        std::uint8_t* rec, std::size_t at, std::size_t to,
                                        std::uint8_t checkType, std::uint8_t newType);

// Fills a 6.0 style record (354 bytes) rebuilt from the current publication's defaults under
// key `key`, named from string 10512 and the next number of *rebuilt; answers
// kErrStyleRebuilt.
[[nodiscard]] lc::ErrCode RebuildStyle(std::uint8_t* rec, std::uint32_t key,
                                       std::uint32_t* rebuilt);
// Names a rebuilt style in its 32-byte name field: string 10512 and the next number of
// *rebuilt.
void NameRebuiltStyle(std::uint8_t* field, std::uint32_t* rebuilt);

// A converted text block (an object record of the current layout) whose transform reference
// is -2 (implicit) gets the base rectangle and corner of that transform.
void StoreImplicitXform(std::uint8_t* rec);

// The target becomes the current publication: its store, the list ids of targetListIds
// (0 pages, 2 stories, 3 fonts, 4 links, 6 styles), no page open.
void MakeTargetCurrent(ConvContext* ctx);

}  // namespace conv60
