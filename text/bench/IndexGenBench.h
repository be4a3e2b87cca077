// The generation half of the index benchmark (IndexCollectBench.cpp): the current publication,
// the first of the collected book, is made ready for a generated-story run as the program has
// it open; the nested index of the whole book is generated and timed; and its paragraphs are
// counted against the topics the book names: the title, one heading for each section that has
// entries, and one paragraph for each topic with a reference.
//
//   const indexgenbench::Generated made = indexgenbench::GenerateBookIndex(topicNames);
#pragma once

#include "text/IndexGen.h"
#include "text/IndexTopics.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "text/TextServices.h"
#include "text/tests/GenStoryDoubles.h"

#include "store/NeutralServices.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"

#include <chrono>
#include <cstring>
#include <set>
#include <string>

namespace indexgenbench {

struct Generated {
    lc::ErrCode err = lc::kNoErr;
    double seconds = 0;
    std::size_t paragraphs = 0;   // of the index story
    std::size_t expected = 0;     // the title, the headings and the entries
};

inline std::size_t CountParagraphs(std::int32_t storyId)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (OpenStoryStorage(&ctx, storyId, 0, &story) != lc::kNoErr)
        return 0;
    std::string text(StoryCharCount(story), '\0');
    std::size_t count = 0;
    if (FSReadBytes(story->lists[kSlotChars], 0, static_cast<std::uint32_t>(text.size()),
                    text.data()) == lc::kNoErr)
        for (const char c : text)
            count += c == '\r';
    lc::IgnoreCode(CloseStoryStorage(story), "read only");
    return count;
}

// `topics`: the level-1 texts of the topics that have references in the book.
inline Generated GenerateBookIndex(const std::set<std::string>& topics)
{
    Generated out;
    std::set<std::int16_t> sections;
    for (const std::string& topic : topics) {
        std::int16_t section = 0;
        if ((out.err = ClassifyTopic(topic.c_str(), &section)) != lc::kNoErr)
            return out;
        sections.insert(section);
    }
    out.expected = 1 + sections.size() + topics.size();

    const auto prepare = [&]() -> lc::ErrCode {
        if (lc::ErrCode err = RegisterTextServices(); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RegisterServices(genstorytest::ComposeWithStyles());
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RegisterServices(NeutralTools()); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RegisterServices(servicetest::QuietShell()); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RegisterServices(NeutralStoryEditor()); err != lc::kNoErr)
            return err;
        std::int16_t styles = -1;
        if (lc::ErrCode err = NewStoreList(CurrentPub().store, kStyleRecordType, &styles);
            err != lc::kNoErr)
            return err;
        CurrentPubChange()->settings.styleListId = styles;
        if (OpenPubEntryForStore(CurrentPub().store, true) == nullptr)
            return lc::kErrRefused;
        return PreparePubForUse(0);
    };
    if ((out.err = prepare()) != lc::kNoErr)
        return out;
    auto* list = new OpenStoryList;
    std::int16_t toolState = kToolStatePubOpen;
    INDEXOPTIONS options{};
    std::strcpy(options.title, "Index");
    options.includeBook = 1;
    options.format.layout = kIndexNested;
    options.format.sectionHeadings = 1;
    const char* separators[kIndexSeparatorCount] = {"  ", ", ", "; ", "-", ". ", ""};
    for (int n = 0; n < kIndexSeparatorCount; ++n)
        std::strcpy(options.format.separators[n], separators[n]);
    out.err = CommitPub(&toolState);
    if (out.err == lc::kNoErr) {
        const auto t0 = std::chrono::steady_clock::now();
        out.err = CreateIndexCommand(&toolState, &options);
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    if (out.err == lc::kNoErr)
        out.paragraphs = CountParagraphs(CurrentPub().settings.indexStoryId);
    delete list;
    DestroyOpenPubList();
    ReleaseTempPubLists();
    return out;
}

}   // namespace indexgenbench
