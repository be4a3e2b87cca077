/*
 * Answers the calls that import and export filters make back into the program. ORRInfoProc
 * switches on a query number: colours, the filter folder and font names go to helpers of their
 * own, small values go out through WriteAnswer. AppMemAllocFunc gives out and frees memory. Two
 * file-level settings feed the queries, the instance source read by query 8 and the transfer word
 * read by query 47, so their setters have to run before a filter asks. Queries 13 to 19 drive the
 * progress bar, and a cancel there reaches the filter as kInfoCancelled.
 */
#include "exchange/filters/FilterCallbacks.h"

#include "app/framework/DialogRunner.h"
#include "app/framework/Progress.h"
#include "color/ColorRecords.h"
#include "compose/FontList.h"
#include "dialogs/SettingsStorage.h"
#include "exchange/SelectionFeedback.h"
#include "platform/memory/Memory.h"
#include "platform/win/GlobalMemory.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "view/TargetDevice.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr lc::ErrCode kAllocFailed = 28931;
constexpr lc::ErrCode kAllocUnknown = 28932;
constexpr std::uint16_t kColorHidden = 0x0004;
// The filter folder's string and the size of a path answer block (queries 42 and 43).
constexpr std::uint32_t kFilterFolderString = 10103;
// The leading 16-bit word and 260 bytes of path: 2 + 260 = 262. AnswerFilterFolder sizes its path
// buffer from this, so the path and its terminator fit behind the word.
constexpr std::size_t kPathAnswerBytes = 262;

std::uint16_t g_transferWord = 0;
HINSTANCE (*g_instanceSource)() = nullptr;
constexpr char kDefaultFilterFolderName[] = "RSRC";

// Compares at most 32 bytes, the size of a colour name field, so two full fields without a
// terminator can still be equal and nothing past them is read. Only A to Z are folded, by adding
// 32: 'R' (82) becomes 'r' (114). Other bytes have to match exactly.
bool SameName(const char* a, const char* b)
{
    for (std::size_t i = 0; i < 32; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
    return true;
}

// Queries 1-3: the colours of the current publication, flagged ones never answered.
lc::ErrCode AnswerColor(std::uint16_t query, InfoColorAnswer* answer)
{
    if (!answer)
        return lc::Fail(kInfoMissingInput);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The answer block doubles as the cursor: query 1 starts at entry 0, query 2 just after the
    // index handed back. With entry 2 flagged, a filter holding index 1 gets 3 next. An index of
    // -1 makes query 2 start over at 0.
    const std::int16_t after = query == 1 ? -1 : answer->index;
    HSTORELIST colors = 0;
    if (!ctx.store || ctx.colorListId == -1 ||
        FSOpenList(ctx.store, ctx.colorListId, 0, &colors) != lc::kNoErr) {
        // Without a colour list a walk simply ends, but a search by name is refused. A search
        // through an open list that finds nothing gives -1 with kNoErr, so a caller has to check
        // the index as well as the code.
        answer->index = -1;
        return query == 3 ? lc::Fail(lc::kErrRefused) : lc::kNoErr;
    }
    ListCloser closer(colors);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(colors));
    for (std::int32_t i = query == 3 ? 0 : after + 1; i < count; ++i) {
        ColorRecord color{};
        // A failed read ends the walk like the end of the list: index -1 and kNoErr.
        if (FSReadBytes(colors, i, 1, &color) != lc::kNoErr)
            break;
        if ((color.flags & kColorHidden) != 0)
            continue;
        if (query == 3 && !SameName(color.name, answer->name))
            continue;
        // The position in the list, flagged entries counted too, since query 2 resumes from it.
        answer->index = static_cast<std::int16_t>(i);
        std::memcpy(answer->name, color.name, sizeof answer->name);
        std::memcpy(answer->cmyk, color.separationCmyk, sizeof answer->cmyk);
        std::memcpy(answer->screen, color.screenRgb, 3);
        std::memcpy(answer->output, color.outputRgb, 3);
        return lc::kNoErr;
    }
    answer->index = -1;
    return lc::kNoErr;
}

lc::ErrCode StepFilterProgress(std::int16_t step)
{
    // A negative step, or a step without a bar on screen, does nothing and lets the filter go on.
    // When StepProgress answers 0 the bar is ended here, before the filter hears of the cancel.
    if (step >= 0 && IsProgressShown()) {
        if (StepProgress(static_cast<std::uint32_t>(step)) == 0) {
            lc::IgnoreCode(static_cast<lc::ErrCode>(EndProgress()), "the cancel is answered");
            return lc::Fail(kInfoCancelled);
        }
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode AppMemAllocFunc(std::uint16_t operation, std::uint32_t, std::uint32_t bytes,
                            void** block)
{
    if (!block)
        return lc::Fail(kAllocUnknown);
    switch (operation) {
    case 1:
        *block = VMAllocate(bytes);
        return *block ? lc::kNoErr : lc::Fail(kAllocFailed);
    case 2:
        // *block is an input for this operation, so it has to be initialised. Clearing it makes a
        // second free through the same variable do nothing.
        if (*block)
            VMFree(*block);
        *block = nullptr;
        return lc::kNoErr;
    case 3: {
        // The handle's number is carried in the pointer; the caller has to lock it to reach the
        // bytes. Operation 2 would pass it to VMFree, so such a block is released with GlobalFree
        // instead.
        const HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        *block = reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
        return handle != 0 ? lc::kNoErr : lc::Fail(kAllocFailed);
    }
    default:
        return lc::Fail(kAllocUnknown);
    }
}

namespace {

// The answer written into the filter's output; kInfoUnknownQuery without one.
template <typename T>
lc::ErrCode WriteAnswer(void* output, const T& value)
{
    // The type of `value` sets how many bytes are written, so callers pass the exact width, such
    // as uint16_t{0} for the two bytes of query 44.
    if (!output)
        return lc::Fail(kInfoUnknownQuery);
    std::memcpy(output, &value, sizeof value);
    return lc::kNoErr;
}

// Queries 41 to 43: a movable zeroed block of the path answer (a word 1, then the path),
// its handle into *output; the caller frees it.
lc::ErrCode AnswerFilterFolder(std::uint16_t query, void* output)
{
    if (!output)
        return lc::Fail(kInfoUnknownQuery);
    char path[kPathAnswerBytes - 2] = {};
    const lc::ErrCode err = query == 43 ? GetSharedSubfolderPath(kFilterFolderString, path, sizeof path)
                                        : GetSharedFolderPath(kFilterFolderString, path, sizeof path);
    if (err != lc::kNoErr)
        return err;
    // Only 41 falls back to the default name; 42 and 43 hand out an empty path as it is. The five
    // bytes copied include the terminator.
    if (query == 41 && path[0] == '\0')
        std::memcpy(path, kDefaultFilterFolderName, sizeof kDefaultFilterFolderName);
    // Allocated once the path is known, so the returns above have nothing to free. The output is
    // written last and stays untouched on failure.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPathAnswerBytes);
    if (block == 0)
        return lc::Fail(kInfoNoMemory);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return lc::Fail(kInfoCannotLock);
    }
    const std::uint16_t one = 1;
    std::memcpy(bytes, &one, sizeof one);
    std::memcpy(bytes + sizeof one, path, std::strlen(path) + 1);
    GlobalUnlock(block);
    std::memcpy(output, &block, sizeof block);
    return lc::kNoErr;
}

// The answer entry of a name the font list holds as an installed face: its name and the
// record's bytes 64 and 65.
bool AnswerInstalledFont(HSTORELIST fonts, const char* name, InfoFontEntry* answer)
{
    // A name whose record lacks kFontInstalled counts as not found. *answer is then left alone, so
    // AnswerFontNames can try its next source.
    const std::int16_t index = FindFontIndex(fonts, name, 1, 0);
    FontRecord record{};
    if (index < 0 || !ReadFontRecord(index, &record) || (record.fontFlags & kFontInstalled) == 0)
        return false;
    std::memcpy(answer->name, record.faceName, sizeof answer->name);
    // Character set in the low byte, pitch and family in the high one: 0x02 and 0x22 give 0x2202.
    answer->word = static_cast<std::uint16_t>(record.charSet | (record.pitchAndFamily << 8));
    return true;
}

// Query 12: the font name block whose handle is at `input` answered in a new block of the same
// size, its handle into *output (an earlier block there is a second source; the caller frees it).
lc::ErrCode AnswerFontNames(void* input, void* output)
{
    if (!input || !output)
        return lc::Fail(input ? kInfoUnknownQuery : kInfoMissingInput);
    HGLOBAL asked = 0;
    std::memcpy(&asked, input, sizeof asked);
    // The output is read before it is written. Zero there means no earlier answer, so a caller
    // without one has to clear it first.
    HGLOBAL earlier = 0;
    std::memcpy(&earlier, output, sizeof earlier);
    const std::size_t size = GlobalSize(asked);
    const auto* in = static_cast<const std::uint8_t*>(GlobalLock(asked));
    if (!in)
        return lc::Fail(kInfoCannotLock);
    const HGLOBAL answer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* out = answer != 0 ? static_cast<std::uint8_t*>(GlobalLock(answer)) : nullptr;
    // One test covers both failures, and `answer` tells them apart: zero when the allocation
    // failed, else the lock did. The asked block is already locked and is released either way.
    if (!out) {
        GlobalUnlock(asked);
        if (answer != 0)
            GlobalFree(answer);
        return lc::Fail(answer != 0 ? kInfoCannotLock : kInfoNoMemory);
    }
    const auto* second = earlier != 0 ? static_cast<const std::uint8_t*>(GlobalLock(earlier))
                                      : nullptr;
    const std::size_t secondSize = second ? GlobalSize(earlier) : 0;
    // Stays 0 for a block shorter than 2 bytes. For a block of 134 bytes with a count of 5, (134 -
    // 2) / 66 = 2 entries are read.
    std::uint16_t count = 0;
    if (size >= sizeof count)
        std::memcpy(&count, in, sizeof count);
    // A count the block cannot hold reads only the entries it holds.
    const std::size_t entries =
        std::min<std::size_t>(count, size < 2 ? 0 : (size - 2) / sizeof(InfoFontEntry));
    std::memcpy(out, &count, std::min(size, sizeof count));
    HSTORELIST fonts = 0;
    // Without a font list the entries go back as they came and the query still succeeds.
    const bool listOpen = OpenFontList(&fonts) == lc::kNoErr;
    for (std::size_t i = 0; i < entries; ++i) {
        InfoFontEntry entry{};
        std::memcpy(&entry, in + 2 + i * sizeof entry, sizeof entry);
        // A name may fill all 64 bytes; the forced terminator keeps the lookups inside the field.
        entry.name[sizeof entry.name - 1] = '\0';
        // Starts as the asked entry, so a name that no source knows is answered with its own name
        // and word.
        InfoFontEntry found = entry;
        bool known = listOpen && AnswerInstalledFont(fonts, entry.name, &found);
        // The earlier block is matched by position, not by name, and may be shorter than this one.
        // The whole entry has to fit: i = 1 needs 2 + 2 * 66 = 134 bytes.
        if (!known && listOpen && second && 2 + (i + 1) * sizeof entry <= secondSize) {
            InfoFontEntry before{};
            std::memcpy(&before, second + 2 + i * sizeof before, sizeof before);
            before.name[sizeof before.name - 1] = '\0';
            known = AnswerInstalledFont(fonts, before.name, &found);
        }
        if (!known && listOpen) {
            // A face the publication lacks: the installed face the font mapping gives it.
            FontRecord missing{};
            std::memcpy(missing.faceName, entry.name, sizeof missing.faceName);
            // The face found by the mapping is looked up again, so the answer carries that face's
            // own word.
            if (MapToInstalledFace(fonts, &missing))
                known = AnswerInstalledFont(fonts, missing.faceName, &found);
        }
        std::memcpy(out + 2 + i * sizeof found, &found, sizeof found);
    }
    if (second)
        GlobalUnlock(earlier);
    GlobalUnlock(answer);
    GlobalUnlock(asked);
    // This overwrites the earlier block's handle, so a caller needs its own copy to free that
    // block.
    std::memcpy(output, &answer, sizeof answer);
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode ORRInfoProc(std::uint32_t, std::uint16_t query, void* input, void* output)
{
    switch (query) {
    case 1:
    case 2:
    case 3:
        // The input block is both question and answer here; `output` is not used.
        return AnswerColor(query, static_cast<InfoColorAnswer*>(input));
    case 4:
        return WriteAnswer(output, FeedbackDrawArea());
    case 6: {
        // For this query the return value is itself the answer, not an error code: 1, 3, 4 and 8
        // to 79 give 1, while 2, 7, 80 or a missing input give 0.
        if (!input)
            return 0;
        std::uint16_t value = 0;
        std::memcpy(&value, input, sizeof value);
        return value == 1 || value == 3 || value == 4 || (value >= 8 && value <= 79) ? 1 : 0;
    }
    case 7:
        return WriteAnswer(output, GetTargetIC());
    case 8:
        return WriteAnswer(output, g_instanceSource ? g_instanceSource() : HINSTANCE{0});
    case 9:
        return WriteAnswer(output, DialogMainWindow());
    case 12:
        return AnswerFontNames(input, output);
    case 41:
    case 42:
    case 43:
        return AnswerFilterFolder(query, output);
    case 10:
    case 51:
    case 52:
        return lc::kNoErr;
    case 13: {
        // Without an input this stays -1, which StepFilterProgress takes as no step.
        std::int16_t step = -1;
        if (input)
            std::memcpy(&step, input, sizeof step);
        return StepFilterProgress(step);
    }
    case 14:
    case 15: {
        const char* text = static_cast<const char*>(input);
        const int goesOn = query == 14 ? SetProgressLine1(10794, text, nullptr)
                                          : SetProgressLine2(10794, text, nullptr);
        if (goesOn == 0) {
            lc::IgnoreCode(static_cast<lc::ErrCode>(EndProgress()), "the cancel is answered");
            return lc::Fail(kInfoCancelled);
        }
        return lc::kNoErr;
    }
    case 16: {
        std::int16_t value = 0;
        if (input)
            std::memcpy(&value, input, sizeof value);
        lc::IgnoreCode(BeginProgress(0, value, 32767), "a filter goes on without a bar");
        return lc::kNoErr;
    }
    case 17:
        // Steps with the same 32767 that query 16 gave to BeginProgress, then ends the bar. A
        // cancel can show in either call: in the step, where the bar still has to be ended, or in
        // EndProgress answering 0.
        if (IsProgressShown() && StepProgress(32767) == 0) {
            lc::IgnoreCode(static_cast<lc::ErrCode>(EndProgress()), "the cancel is answered");
            return lc::Fail(kInfoCancelled);
        }
        return EndProgress() == 0 ? lc::Fail(kInfoCancelled) : lc::kNoErr;
    case 18:
        return EndProgress() == 0 ? lc::Fail(kInfoCancelled) : lc::kNoErr;
    case 19: {
        // Without a bar the answer is 1.
        const std::uint16_t cancelled = IsProgressShown() ? static_cast<std::uint16_t>(
                                                                SetProgressCancellable(0))
                                                          : 1;
        if (output)
            std::memcpy(output, &cancelled, sizeof cancelled);
        return lc::kNoErr;
    }
    case kInfoSupports: {
        std::uint16_t asked = 0;
        if (input)
            std::memcpy(&asked, input, sizeof asked);
        const bool answered = (asked >= 1 && asked <= 4) || (asked >= 6 && asked <= 10) ||
                              (asked >= 12 && asked <= 19) || (asked >= 40 && asked <= 49);
        return answered ? lc::kNoErr : lc::Fail(kInfoNotSupported);
    }
    case 44:
        return WriteAnswer(output, std::uint16_t{0});   // not printing
    case 47:
        // Transfer word 1 becomes 3, 2 becomes 4 and anything else 1. The conditional is an int,
        // so without the cast WriteAnswer would write more than the two bytes of this answer.
        return WriteAnswer(output, static_cast<std::uint16_t>(g_transferWord == 1   ? 3
                                                             : g_transferWord == 2 ? 4
                                                                                   : 1));
    case 49:
        return lc::Fail(kInfoNoHyperContent);
    case 53:
        return lc::Fail(input ? kInfoUnknownQuery : kInfoMissingInput);
    default:
        return lc::Fail(kInfoUnknownQuery);
    }
}

lc::ErrCode BindImportedLinkData(std::int16_t, std::int32_t keyValue, std::int16_t discard)
{
    // A key of 7 without the discard flag is refused, and so is -1 with it.
    if (keyValue == -1 && discard == 0)
        return lc::kNoErr;
    // FIXME(hyper-content): the pools "HTML DATA" and "PDFMark" of the hyper-content manager.
    return lc::Fail(kInfoNoHyperContent);
}

lc::ErrCode DiscardImportedLinkData()
{
    return lc::Fail(kInfoNoHyperContent);
}

void SetFilterInstanceSource(HINSTANCE (*source)())
{
    // The function is called at each query 8, not here, so it has to stay callable while filters
    // run.
    g_instanceSource = source;
}

void SetFilterTransferWord(std::uint16_t word)
{
    // The word stays until the next call, so whoever sets 1 or 2 for a transfer also has to set it
    // back to 0, or query 47 goes on answering 3 or 4.
    g_transferWord = word;
}
