// Applying a style to a story of 1,000,000 characters in 10,000 paragraphs of 100, each of a
// plain style with one word made bold by hand: RestyleRange over the whole story to an italic
// style, re-styled (replace off) and replaced (replace on). Prints the time of each and checks
// that the bold words stayed bold.
#include "text/Restyle.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kParagraphs = 10000;
constexpr int kParagraphChars = 100;
// The bold word covers offsets 40 to 47 of each paragraph, which leaves 40 plain characters before
// it and 52 after it, the paragraph end included.
constexpr int kBoldAt = 40;
constexpr int kBoldChars = 8;

using Byte = std::uint8_t;

// Appends one style record and returns its key, or -1 when a store call fails; main tests for a
// negative key. The type part differs between styles only in the style bits passed in.
std::int32_t AddStyle(HSTORELIST styles, std::uint16_t bits)
{
    Byte* record = nullptr;
    if (FSInsertElements(styles, -2, 1, 1, &record) != lc::kNoErr)
        return -1;
    // The key is read out of the record just after the insert, so the store has filled it in by
    // then. It has to be taken while the element is still held.
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
    lc::TypeSpec type{};
    type.size = 120;
    type.leading = lc::kLeadingAuto;
    type.styleBits = bits;
    lc::ParaSpec para{};
    // The paragraph part names the style it belongs to, so text that takes this body also carries
    // the style's key.
    para.styleKey = key;
    std::memcpy(record + kStyleTripleAt + kStyleBodyTypeAt, &type, sizeof type);
    std::memcpy(record + kStyleTripleAt + kStyleBodyParaAt, &para, sizeof para);
    // The record was written through a raw pointer, so the list and its block are marked as
    // changed before the element is released.
    FSSetListChanged(styles);
    if (FSMarkModified(FSGetListCurrentBlock(styles)) != lc::kNoErr ||
        FSReleaseElement(styles) != lc::kNoErr)
        return -1;
    return key;
}

// A story of the plain style's paragraphs, each with its bold word.
StoryStorage* MakeStory(const PUBCONTEXT& ctx, HSTORELIST styles, std::int32_t plain)
{
    StoryStorage* story = nullptr;
    if (CreateStory(&ctx, &story) != lc::kNoErr)
        return nullptr;
    // The new story must look its styles up in the list that main created, so the id is copied
    // from the caller's context.
    story->context.styleListId = ctx.styleListId;
    Byte body[kStyleTripleSize] = {};
    if (ReadStyleBody(styles, plain, body) != lc::kNoErr)
        return nullptr;
    lc::TypeSpec type{};
    std::memcpy(&type, body + kStyleBodyTypeAt, sizeof type);
    lc::TypeSpec bold = type;
    // The plain style has no style bits, so plain assignment gives the same value as adding bold
    // to them.
    bold.styleBits = lc::kStyleBold;
    const Byte* para = body + kStyleBodyParaAt;
    const Byte* tab = body + kStyleBodyTabAt;
    std::string text(kParagraphChars, 'w');
    // The carriage return that ends the paragraph is the last of the 100 characters, so it falls
    // in the third piece.
    text.back() = '\r';
    // Each pair is an offset into the text and a length: {0, 40}, {40, 8} and {48, 52}, which add
    // up to 100.
    const int pieces[3][2] = {{0, kBoldAt}, {kBoldAt, kBoldChars},
                              {kBoldAt + kBoldChars, kParagraphChars - kBoldAt - kBoldChars}};
    for (int p = 0; p < kParagraphs; ++p)
        for (int i = 0; i < 3; ++i)
            if (InsertStoryText(story, -2, static_cast<std::uint16_t>(pieces[i][1]),
                                text.data() + pieces[i][0],
                                reinterpret_cast<const Byte*>(i == 1 ? &bold : &type), para, tab,
                                nullptr, nullptr, nullptr, nullptr) != lc::kNoErr)
                return nullptr;
    return story;
}

// Every paragraph's bold word is bold and italic and the rest italic.
bool BoldWordsKept(StoryStorage* story)
{
    // Walks the TypeSpec runs with `at` as the position of the current run's first character, and
    // judges each run by that character. A run that starts at character 140 has offset 40 and must
    // be bold and italic; one that starts at 148 has offset 48 and must be italic alone, even if
    // it goes on into the next paragraph.
    const HSTORELIST list = story->lists[kSlotTypeSpecs];
    std::int32_t at = 0;
    bool ok = true;
    for (std::uint32_t i = 0; i < FSGetListElementCount(list) && ok; ++i) {
        lc::TypeSpec run{};
        std::memcpy(&run, FSLockElement(list, static_cast<std::int32_t>(i), 0), sizeof run);
        const int offset = at % kParagraphChars;
        const bool inBold = offset >= kBoldAt && offset < kBoldAt + kBoldChars;
        const std::uint16_t want = inBold ? lc::kStyleBold | lc::kStyleItalic : lc::kStyleItalic;
        // A run of length 0 covers no character, so its style bits don't count.
        ok = run.runLength == 0 || run.styleBits == want;
        at += run.runLength;
    }
    lc::IgnoreCode(FSReleaseElement(list), "read");
    // The run lengths must also add up to 1,000,000, so lost or extra characters fail the check
    // too.
    return ok && at == kParagraphs * kParagraphChars;
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr)
        return 1;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST styles = 0;
    // This call writes the new list's id into the context, so it has to come before MakeStory,
    // which copies that id into each story.
    if (NewStoreList(ctx.store, kStyleRecordType, &ctx.styleListId) != lc::kNoErr ||
        OpenStoreList(ctx.store, ctx.styleListId, 1, &styles) != lc::kNoErr)
        return 1;
    const std::int32_t plain = AddStyle(styles, 0);
    const std::int32_t italic = AddStyle(styles, lc::kStyleItalic);
    Byte italicBody[kStyleTripleSize] = {};
    if (plain < 0 || italic < 0 || ReadStyleBody(styles, italic, italicBody) != lc::kNoErr)
        return 1;
    int failures = 0;
    // Each pass builds its own story, so the second doesn't start from text that the first has
    // already made italic.
    for (const bool replace : {false, true}) {
        StoryStorage* story = MakeStory(ctx, styles, plain);
        if (!story)
            return 1;
        const auto count = static_cast<std::int32_t>(StoryCharCount(story));
        // The clock covers RestyleRange alone; building the story and checking it stay outside the
        // measured time.
        const auto t0 = std::chrono::steady_clock::now();
        const lc::ErrCode err = RestyleRange(styles, story, 0, count, italicBody, replace);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const bool kept = err == lc::kNoErr && BoldWordsKept(story);
        std::printf("restyle %d characters in %d paragraphs, replace %d: %.3f s (%s)\n", count,
                    kParagraphs, replace ? 1 : 0, seconds, kept ? "bold words kept" : "WRONG");
        failures += kept ? 0 : 1;
        if (CloseStoryStorage(story) != lc::kNoErr)
            return 1;
    }
    lc::IgnoreCode(CloseStoreList(&styles), "bench");
    return failures == 0 ? 0 : 1;
}
