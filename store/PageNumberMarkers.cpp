// The page-number marker refresh and the current-spec refresh.
//
// The marker walk reads the stories list and each story's character stream through read-only
// handles and lets go of both before it marks a character: marking opens the story writable
// through story storage, which may change the stories list and move its blocks. The walk then
// finds its place again by the story's id and the index of the character after the one it
// marked, never by a pointer or an index kept across the marking.
#include "store/PageNumberMarkers.h"

#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/TextSpecSizes.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The stories list's record type.
constexpr std::uint8_t kStoryRecordType = 26;
// Characters read from a stream at a time while looking for the page-number character.
constexpr std::int32_t kCharChunk = 4096;

// The style that carries the "+" mark, process-wide.
std::int32_t& MarkedStyle()
{
    static std::int32_t marked = kNoMarkedStyle;
    return marked;
}

// ---- The marker walk -------------------------------------------------------------------------

// The first page-number character at or after `from` in the character stream; *at -1 when
// there is none.
lc::ErrCode FindPageNumberChar(HSTORELIST chars, std::int32_t from, std::int32_t* at)
{
    *at = -1;
    if (FSGetListType(chars) != kStoryCharRecordType || FSGetListElementSize(chars) != 1)
        return lc::Fail(kErrStoreWrongType);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(chars));
    std::array<std::uint8_t, kCharChunk> text;
    for (std::int32_t start = std::max(from, 0); start < count; start += kCharChunk) {
        const std::int32_t length = std::min(kCharChunk, count - start);
        if (lc::ErrCode err =
                FSReadBytes(chars, start, static_cast<std::uint32_t>(length), text.data());
            err != lc::kNoErr)
            return err;
        // The page-number character is a control byte, which is never the second byte of a
        // double-byte character, so a byte search finds only true ones.
        const void* found =
            std::memchr(text.data(), kPageNumberChar, static_cast<std::size_t>(length));
        if (found) {
            *at = start + static_cast<std::int32_t>(static_cast<const std::uint8_t*>(found) -
                                                    text.data());
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// Where the walk stands: the story by its index, or by its id after a marking, and the first
// character of it not looked at yet.
struct WalkPlace {
    std::int32_t storyIndex = 0;
    std::int32_t storyId = 0;   // nonzero: find the story by this id
    std::int32_t from = 0;
};

// Looks for the next page-number character from `place` with both lists open, and closes
// them again. *storyId and *at the story and character found; *at -1 at the end of the walk.
lc::ErrCode FindNextMarker(HSTORE store, std::int16_t storyListId, WalkPlace* place,
                           std::int32_t* storyId, std::int32_t* at)
{
    *at = -1;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(store, storyListId, 0, &stories); err != lc::kNoErr)
        return err;
    ListCloser closeStories(stories);
    if (FSGetListType(stories) != kStoryRecordType ||
        FSGetListElementSize(stories) < kStoryCharListAt + 2)
        return lc::Fail(kErrStoreWrongType);
    if (place->storyId != 0) {
        place->storyIndex = FSIndexOfId(stories, place->storyId);
        place->storyId = 0;
        if (place->storyIndex < 0)
            return lc::kNoErr;   // the story marked last went away: the walk ends
    }
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(stories));
    for (; place->storyIndex < count; ++place->storyIndex, place->from = 0) {
        const std::uint8_t* record = FSLockElement(stories, place->storyIndex, 0);
        if (!record) {
            const lc::ErrCode status = FSIterStatus(stories);
            return lc::Fail(status != lc::kNoErr ? status : kErrStoreNoElement);
        }
        const auto charListId = static_cast<std::int16_t>(lc::LoadLE16(record + kStoryCharListAt));
        if (charListId == -1)
            continue;
        HSTORELIST chars = 0;
        if (lc::ErrCode err = FSOpenList(store, charListId, 0, &chars); err != lc::kNoErr)
            return err;
        ListCloser closeChars(chars);
        if (lc::ErrCode err = FindPageNumberChar(chars, place->from, at); err != lc::kNoErr)
            return err;
        if (*at >= 0) {
            *storyId = FSIdAtIndex(stories, place->storyIndex);
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// Step 2: marks every page-number character; *marked when one was.
lc::ErrCode MarkPageNumberChars(const EditServices& edit, HSTORE store,
                                std::int16_t storyListId, bool* marked)
{
    WalkPlace place;
    for (;;) {
        std::int32_t storyId = 0;
        std::int32_t at = -1;
        if (lc::ErrCode err = FindNextMarker(store, storyListId, &place, &storyId, &at);
            err != lc::kNoErr)
            return err;
        if (at < 0)
            return lc::kNoErr;
        // The lists are closed here: marking opens the story writable.
        if (lc::ErrCode err = edit.invalStoryRange(store, storyId, at, 1); err != lc::kNoErr)
            return err;
        *marked = true;
        place.storyId = storyId;
        place.from = at + 1;
    }
}

// ---- The current specs ---------------------------------------------------------------------

using TypeSpecBytes = std::array<std::uint8_t, kTypeSpecSize>;
using ParaSpecBytes = std::array<std::uint8_t, kParaSpecSize>;

struct SelectionSpecs {
    TypeSpecBytes typeSpec{};
    TypeSpecBytes typeMask{};
    ParaSpecBytes paraSpec{};
    ParaSpecBytes paraMask{};
};

// Step 1: the selection's type and paragraph formats from the layout view or the story editor.
lc::ErrCode GetSelectionSpecs(const StoryServices& stories, const ToolsServices& tools,
                              bool layout, SelectionSpecs* out)
{
    if (layout) {
        const std::int16_t toolState = tools.toolState();
        if (lc::ErrCode err = stories.getLayoutTypeSpec(toolState, out->typeSpec.data(),
                                                        out->typeMask.data());
            err != lc::kNoErr)
            return err;
        return stories.getLayoutParaSpec(toolState, out->paraSpec.data(),
                                         out->paraMask.data());
    }
    // The selection is the story editor's current window's (StoryEditorServices::
    // storyWindowSelection, through the open story list); without a story window this half
    // ends here with the open story list's kErrNoStoryWindowForSelection. The storage, range
    // readers and style comparison behind it are the story code's own.
    std::int32_t start = 0;
    std::int32_t end = 0;
    if (lc::ErrCode err = stories.getStoryEdSelection(&start, &end); err != lc::kNoErr)
        return err;
    std::uint32_t storage = 0;
    if (lc::ErrCode err = stories.getCurrentStoryStorage(&storage); err != lc::kNoErr)
        return err;
    if (storage == 0)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = stories.getRangeTypeSpec(storage, start, end, out->typeSpec.data(),
                                                   out->typeMask.data());
        err != lc::kNoErr)
        return err;
    return stories.getRangeParaSpec(storage, start, end, out->paraSpec.data(),
                                    out->paraMask.data());
}

}  // namespace

// ---- The marked style ------------------------------------------------------------------------

std::int32_t MarkedStyleKey()
{
    return MarkedStyle();
}

void ForgetMarkedStyle()
{
    MarkedStyle() = kNoMarkedStyle;
}

// ---- The refreshes ---------------------------------------------------------------------------

lc::ErrCode RefreshPageNumberMarkers()
{
    const ComposeServices* compose = nullptr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&compose, &edit); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0)
        return lc::Fail(lc::kErrRefused);
    // Null while not registered: without story storage no story is open, and without the
    // story editor none is active.
    const StoryServices* stories = nullptr;
    lc::IgnoreCode(GetServices(&stories), "no story is open");
    const StoryEditorServices* storyEditor = nullptr;
    lc::IgnoreCode(GetServices(&storyEditor), "no story editor is active");

    const std::int32_t openStory = stories ? stories->currentStoryId() : -1;
    if (openStory != -1)
        if (lc::ErrCode err = stories->closeCurrentStory(); err != lc::kNoErr)
            return err;
    lc::ErrCode err = lc::kNoErr;
    if (storyEditor && storyEditor->isStoryEditorActive())
        err = FlushOpenPubFiles();
    bool marked = false;
    if (err == lc::kNoErr && ctx.storyListId != -1)
        err = MarkPageNumberChars(*edit, ctx.store, ctx.storyListId, &marked);
    if (err == lc::kNoErr && marked)
        err = compose->recomposeStories(0);
    // The story closed above is the user's: it is open again whatever happened in between.
    if (openStory != -1)
        if (lc::ErrCode reopened = stories->reopenCurrentStory(openStory);
            reopened != lc::kNoErr && err == lc::kNoErr)
            err = reopened;
    return err;
}

lc::ErrCode RefreshCurrentSpecs()
{
    const ToolsServices* tools = nullptr;
    const ViewServices* view = nullptr;
    const StoryServices* stories = nullptr;
    const PaletteServices* palettes = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &view, &stories, &palettes); err != lc::kNoErr)
        return err;
    const bool layout = view->isLayoutViewFront();
    SelectionSpecs specs;
    if (lc::ErrCode err = GetSelectionSpecs(*stories, *tools, layout, &specs);
        err != lc::kNoErr)
        return err;

    const bool keyUniform =
        lc::LoadLE32(specs.paraMask.data() + kParaSpecStyleKeyAt) == 0xFFFFFFFFu;
    const auto key =
        static_cast<std::int32_t>(lc::LoadLE32(specs.paraSpec.data() + kParaSpecStyleKeyAt));
    lc::ErrCode first = lc::kNoErr;
    const auto keep = [&first](lc::ErrCode err) {
        if (first == lc::kNoErr)
            first = err;
    };
    const auto selectInList = [&](bool unlessSelected) {
        if (!keyUniform)
            keep(palettes->selectNoneInNameList());
        else if (!unlessSelected || palettes->selectedStyleKey() != key)
            keep(palettes->selectNameInList(key));
    };
    selectInList(true);

    const bool differs = keyUniform && key != -1 &&
                         stories->selectionDiffersFromStyle(
                             key, specs.typeSpec.data(), specs.typeMask.data(),
                             specs.paraSpec.data(), specs.paraMask.data(), !layout);
    std::int32_t& marked = MarkedStyle();
    bool markChanged = false;
    if (marked != kNoMarkedStyle && (marked != key || !differs)) {
        // Forgotten even when the list refuses: its entry is gone or no longer marked.
        keep(palettes->setNameListFlags(marked, kStyleModifiedFlag, false));
        marked = kNoMarkedStyle;
        markChanged = true;
    }
    if (marked == kNoMarkedStyle && differs) {
        const lc::ErrCode err = palettes->setNameListFlags(key, kStyleModifiedFlag, true);
        keep(err);
        // Remembered only when the list took it, so that no later refresh clears a mark that
        // was never set.
        if (err == lc::kNoErr)
            marked = key;
        markChanged = true;
    }
    if (markChanged)
        selectInList(false);
    palettes->refreshSpecPalette();
    return first;
}
