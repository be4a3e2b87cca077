// Opening a story editor layout at the middle of a 1 MB story and paging down through it: the
// open must take under 50 ms and every PageDown under 2 ms, so that holding the key scrolls at
// the key repeat rate. Prints the times and fails when either goal is missed.
#include "storyeditor/StoryDisplayFont.h"
#include "storyeditor/StoryLineTable.h"
#include "storyeditor/StoryTextLayout.h"

#include "compose/FontList.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/store/Store.h"
#include "platform/toolbox/FontObject.h"
#include "platform/win/FontMetrics.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/tests/PubFixture.h"
#include "text/AttrRuns.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"
#include "text/tests/CharClassFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kStoryBytes = 1000000;
constexpr int kPages = 1000;
constexpr double kOpenGoalMs = 50.0;
constexpr double kPageGoalMs = 2.0;

// Paragraphs of 200 to 1,200 characters of words.
std::string StoryText()
{
    static const char* kWords[] = {"the",    "story", "editor", "shows",  "running", "text",
                                   "in",     "one",   "display", "font",  "wrapped", "to",
                                   "window", "width", "with",  "marks", "tabs\t",  "and"};
    std::mt19937 rng(65);
    std::string text;
    std::size_t paragraph = 0;
    std::size_t target = 200 + rng() % 1000;
    while (text.size() < kStoryBytes) {
        const std::string word = kWords[rng() % 18];
        text += word;
        paragraph += word.size() + 1;
        if (paragraph >= target) {
            text += '\r';
            paragraph = 0;
            target = 200 + rng() % 1000;
        } else {
            text += ' ';
        }
    }
    text.back() = '\r';
    return text;
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr || !CharClassFixture::Loaded()) {
        std::fprintf(stderr, "no publication or no character classes\n");
        return 1;
    }
    ComposeServices compose = NeutralCompose();
    compose.charClassFlags = &CharClassFixture::Flags;
    if (RegisterServices(compose) != lc::kNoErr ||
        AddFontResourceA(lc::testpaths::IconFontFile().c_str()) <= 0) {
        std::fprintf(stderr, "services or icon font missing\n");
        return 1;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    auto* story = new Story(new StoryRef(ctx, -1));
    if (!lc::toolbox::IsObjectConstructed(story)) {
        std::fprintf(stderr, "no story\n");
        return 1;
    }
    const std::string text = StoryText();
    for (std::size_t at = 0; at < text.size(); at += 60000) {
        const std::string piece = text.substr(at, 60000);
        if (InsertIntoStory(story, static_cast<std::uint32_t>(at), piece.data(),
                            static_cast<std::uint32_t>(piece.size()), 0) != lc::kNoErr) {
            std::fprintf(stderr, "the text cannot be written\n");
            return 1;
        }
    }
    lc::toolbox::Port port;
    if (lc::toolbox::OpenMemoryPort(&port) != lc::kNoErr)
        return 1;
    {
        // The story editor shows the publication's text at 9 points in the roman default face.
        CurrentPubChange change;
        change->settings.prefFontNumber = -1;
        change->settings.prefTypeSize = 90;
    }

    // The view of a window of 600 by 800 pixels, at 9 points. Three rounds, each a new layout
    // paging through from the middle; a page's time is its best of the three, so that the
    // machine's other work does not count against it. The first open measures the width
    // tables too, as the first window does.
    constexpr int kRounds = 3;
    std::vector<double> pageMs(kPages, 1e9);
    std::vector<bool> pageMoved(kPages, false);
    double firstOpenMs = 0;
    double bestOpenMs = 1e9;
    std::uint32_t reached = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto openStart = std::chrono::steady_clock::now();
        TextPos start;
        InitTextPos(&start, story, 0);
        SetTextPosOffset(&start, static_cast<std::uint32_t>(text.size() / 2));
        auto* layout = new StoryTextLayout(570, 800, 144, &start, &port);
        ReleaseTextPos(&start);
        const double openMs = Milliseconds(std::chrono::steady_clock::now() - openStart);
        if (!lc::toolbox::IsObjectConstructed(layout)) {
            std::fprintf(stderr, "the layout cannot be made (%d)\n", layout ? layout->ErrorState() : 0);
            return 1;
        }
        if (round == 0)
            firstOpenMs = openMs;
        bestOpenMs = std::min(bestOpenMs, openMs);
        for (int page = 0; page < kPages; ++page) {
            const std::uint32_t top = layout->LineStartOffset(0);
            const auto pageStart = std::chrono::steady_clock::now();
            const lc::ErrCode err = layout->PageDown();
            const double ms = Milliseconds(std::chrono::steady_clock::now() - pageStart);
            if (err != lc::kNoErr) {
                std::fprintf(stderr, "PageDown failed (%d)\n", err);
                return 1;
            }
            pageMs[page] = std::min(pageMs[page], ms);
            pageMoved[page] = layout->LineStartOffset(0) != top;
        }
        reached = layout->LineStartOffset(0);
        delete layout;
    }
    double worstPage = 0;
    int worstAt = 0;
    double moving = 0;
    int moved = 0;
    for (int page = 0; page < kPages; ++page) {
        if (pageMs[page] > worstPage) {
            worstPage = pageMs[page];
            worstAt = page;
        }
        if (pageMoved[page]) {
            ++moved;
            moving += pageMs[page];
        }
    }
    std::printf("story editor layout over %zu bytes:\n", text.size());
    std::printf("  open at the middle: %.2f ms the first time, %.2f ms at best (goal %.0f)\n",
                firstOpenMs, bestOpenMs, kOpenGoalMs);
    std::printf("  PageDown x %d, %d of them moving the view (the rest at the story end): mean "
                "%.3f ms a move, worst %.3f ms at page %d (goal %.0f), top line at the end %u\n",
                kPages, moved, moved > 0 ? moving / moved : 0.0, worstPage, worstAt + 1,
                kPageGoalMs, reached);
    const double openMs = firstOpenMs;

    delete story;
    DestroyStoryIconFont();
    DestroyDisplayFontSlots();
    lc::toolbox::ClosePort(&port);
    return openMs <= kOpenGoalMs && worstPage <= kPageGoalMs ? 0 : 1;
}
