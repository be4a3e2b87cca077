// Copy and paste of a full page into another publication: 254 selected objects, 50 of them
// text blocks with stories of 10 KB each and 204 boxes, copied into the clipboard, written as
// the transfer block, read by another instance whose font list differs (one font more, in
// front) and pasted there with every font, colour and style mapped by name and the stories
// composed. The goal is the whole under 100 ms, a click's response; the program prints the
// time of each step and exits with 1 when the whole missed it.
//
//   edit_copy_paste_bench [--goal-ms=100]
#include "compose/FontList.h"
#include "compose/tests/ComposeFixture.h"
#include "edit/StyleReformat.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TransferBlock.h"
#include "store/PageRecords.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/ToolState.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// These 50 come out of the 254 objects, so the page also gets 204 boxes.
constexpr int kStories = 50;
constexpr int kObjects = 254;
// Has to stay within 65535, because the story insertion and the block entry below both take the
// size as a 16-bit count.
constexpr std::size_t kStoryBytes = 10 * 1024;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Words in paragraphs of about 100 words, `length` bytes.
std::string StoryText(std::size_t length, int seed)
{
    // The seed picks the first word, so the stories differ: seed 0 starts with "copy", seed 1 with
    // "of".
    static const char* const kWords[] = {"copy", "of", "the", "page", "goes", "into",
                                         "another", "publication", "with", "its", "stories"};
    std::string out;
    int n = seed;
    while (out.size() < length) {
        out += kWords[n % std::size(kWords)];
        ++n;
        // A paragraph ends whenever n reaches a multiple of 100, so the first one is shorter for a
        // higher seed: seed 0 gives 100 words, seed 49 gives 51.
        out += n % 100 == 0 ? ".\r" : " ";
    }
    // The last word may run past the length; the cut makes the size exact, even if the text then
    // stops inside a word.
    out.resize(length);
    return out;
}

// The 2 keeps a run that broke down apart from the 1 of a run that missed its goal.
int Fail(const char* what)
{
    std::fprintf(stderr, "edit_copy_paste_bench: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    double goal = 100.0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--goal-ms=", 10) == 0)
            goal = std::atof(argv[i] + 10);

    ComposeFixture f;
    if (f.Build(1) != lc::kNoErr || f.Fonts().Pub().AddLayerAndTransformLists() != lc::kNoErr)
        return Fail("the publication could not be built");
    {
        // The limit has to hold the whole grid laid out below, which reaches x 10620 and y 13670,
        // and the nudge on top of it, since a paste cuts its move short at the pasteboard's edge.
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
    }
    const lc::TypeSpec type = f.Type();
    const lc::ParaSpec para = ComposeFixture::Para();
    if (f.Append(StoryText(kStoryBytes, 0), type, para) != lc::kNoErr)
        return Fail("the first story could not be written");
    f.AddBlock(0, {720, 720, 5904, 14832});
    PubFixture& pub = f.Fonts().Pub();
    const HSTORELIST page = f.PageList(0);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The other 49 stories, one block each on the page.
    for (int s = 1; s < kStories; ++s) {
        StoryStorage* story = nullptr;
        if (CreateStory(&ctx, &story) != lc::kNoErr)
            return Fail("a story could not be made");
        const std::string text = StoryText(kStoryBytes, s);
        lc::ErrCode err = InsertStoryText(story, -2, static_cast<std::uint16_t>(text.size()),
                                          text.data(), reinterpret_cast<const std::uint8_t*>(&type),
                                          reinterpret_cast<const std::uint8_t*>(&para), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
        // One entry claims all 10240 characters, so the block shows the whole story and the copy
        // takes all of it.
        BlockEntry entry{};
        entry.charCount = static_cast<std::uint16_t>(text.size());
        if (err == lc::kNoErr)
            err = FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry);
        // Both ids are read while the story is open; the storage is not to be used once
        // CloseStoryStorage has had it.
        const std::int32_t blockId = FSIdAtIndex(story->lists[kSlotBlocks], 0);
        const std::int32_t storyId = story->storyId;
        if (err == lc::kNoErr)
            err = CloseStoryStorage(story);
        if (err != lc::kNoErr)
            return Fail("a story could not be written");
        pub.AddTextBlock(page, storyId, blockId, -1);
    }
    // Counting on from kStories makes the total kObjects, with the text blocks included.
    for (int i = kStories; i < kObjects; ++i)
        pub.AddObject(page, kSegKindBox);
    // Everything selected, the blocks in columns of the page.
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < count; ++i) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, i, 1));
        if (!seg)
            return Fail("an object could not be read");
        // The copy passes over an object that is not selected or whose bounds are empty, so each
        // one gets the flags here and a 900 by 450 rectangle below.
        seg->flags |= kSegSelected | kSegShown;
        // Ten objects to a row: object 253 stands in column 3 of row 25, at x 3720 and y 13220.
        const auto x = static_cast<std::int16_t>(720 + (i % 10) * 1000);
        const auto y = static_cast<std::int16_t>(720 + (i / 10) * 500);
        seg->bounds = ShortRect{x, y, static_cast<std::int16_t>(x + 900), static_cast<std::int16_t>(y + 450)};
        lc::IgnoreCode(MarkListDirty(page), "a bench list");
        lc::IgnoreCode(FSReleaseElement(page), "a bench list");
    }
    if (RegisterEditServices() != lc::kNoErr)
        return Fail("the edit table could not be registered");
    // The state must not be one of text editing (3 to 5): with kToolTextRange the copy would take
    // selected text, and the paste would put the objects into a story.
    CurrentToolState() = 7;
    ViewServices view = servicetest::QuietView();
    // The paste asks this table how long its nudge of 5 pixels is; at three units a pixel the
    // copies land 15 units right and down.
    view.deviceToPageLengthX = [](std::int32_t length) { return length * 3; };
    view.deviceToPageLengthY = [](std::int32_t length) { return length * 3; };
    if (RegisterServices(view) != lc::kNoErr)
        return Fail("the view table could not be registered");
    ResetEditOps();

    const Clock::time_point start = Clock::now();
    // A copy that finds nothing to take also answers kNoErr, so the count is what proves that all
    // 254 objects came along. Reading the slot for that count falls into the copy's time.
    if (CopySelectionToClipboard() != lc::kNoErr || ClipboardObjectCount() != kObjects)
        return Fail("the copy failed");
    const Clock::time_point copied = Clock::now();
    std::vector<std::uint8_t> block;
    if (WriteTransferBlock(*CurrentClipboardSlot(), &block) != lc::kNoErr)
        return Fail("the transfer block could not be written");
    const Clock::time_point written = Clock::now();

    // Another instance with a font list of its own: one more font, in front of the others.
    ResetClipboardForTests();
    {
        // The clipboard was emptied just above, so from here on the objects exist only in the
        // block's bytes and the page itself.
        HSTORELIST fonts = 0;
        if (FSOpenList(CurrentPub().store, CurrentPub().settings.fontListId, 1, &fonts) != lc::kNoErr)
            return Fail("the font list could not be opened");
        // Put in at index 0, the record moves every other font up by one. A font number carried
        // over unchanged would now name the wrong font, so the paste has to go by name.
        FontRecord front{};
        std::strcpy(front.faceName, "Front Face");
        const lc::ErrCode err = FSInsertBytes(fonts, 0, 1, 0, &front);
        // The close stands first in the condition so that the list is closed even when the
        // insertion failed.
        if (FSCloseList(fonts) != lc::kNoErr || err != lc::kNoErr)
            return Fail("the font list could not be changed");
    }
    // A fresh start time leaves the change of the font list out of the measurement.
    const Clock::time_point other = Clock::now();
    bool fetched = false;
    // A block without page content answers kNoErr with fetched still false, hence both tests. The
    // slot read this way has no source store, which is why the paste treats it as coming from
    // another publication and maps its fonts, colours and styles.
    if (ReadIntoNextSlot(block.data(), block.size(), &fetched) != lc::kNoErr || !fetched)
        return Fail("the transfer block could not be read");
    const Clock::time_point read = Clock::now();
    // The pasted stories are recomposed inside this call, so the last step's time includes their
    // composition.
    if (PasteObjects(kPasteNudged, 0, 0) != lc::kNoErr)
        return Fail("the paste failed");
    const Clock::time_point pasted = Clock::now();
    // A paste with nothing to do also answers kNoErr; only 508 records on the page show that every
    // object was added to the 254 originals.
    if (FSGetListElementCount(page) != static_cast<std::uint32_t>(2 * kObjects))
        return Fail("the page does not hold the pasted objects");

    // The gap between written and other is left out, so the whole is less than pasted minus start.
    const double total = Ms(start, copied) + Ms(copied, written) + Ms(other, read) + Ms(read, pasted);
    std::printf("edit_copy_paste_bench: %d objects (%d stories of %zu bytes), block of %zu bytes\n",
                kObjects, kStories, kStoryBytes, block.size());
    std::printf("  copy %.1f ms, block written %.1f ms, read %.1f ms, pasted and composed %.1f ms\n",
                Ms(start, copied), Ms(copied, written), Ms(other, read), Ms(read, pasted));
    std::printf("  whole %.1f ms (goal %.0f ms): %s\n", total, goal, total <= goal ? "met" : "missed");
    ResetClipboardForTests();
    // A whole exactly at the goal counts as met.
    return total <= goal ? 0 : 1;
}
