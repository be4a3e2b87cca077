// Typing into the middle of a 1 MB story composed over 300 pages of two columns: 1,000 keys
// arrive at 20 ms intervals as character messages for the publication window, and each burst
// (the keys waiting when typing takes one, inserted together) is timed from the key taken to
// its insertion recomposed and the window redrawn. The goal is every burst under 16 ms; the
// program prints the spread of the burst times and exits with 1 when a burst missed it.
//
//   edit_typing_bench [--keys=1000] [--interval-ms=20] [--goal-ms=16]
#include "compose/CodePages.h"
#include "compose/tests/ComposeFixture.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/AppDefaults.h"
#include "store/PageRecords.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/DrawPipeline.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// 1,048,576 bytes.
constexpr std::size_t kMegabyte = 1 << 20;

// Paragraphs of 80 to 120 words from a fixed generator.
std::string StoryText(std::size_t length)
{
    static const char* const kWords[] = {
        "the", "composition", "of", "text", "into", "lines", "and", "blocks", "is", "lazy",
        "a", "story", "flows", "through", "frames", "page", "after", "while", "type", "keeps",
        "its", "measure", "publication", "columns", "paragraph", "justified", "spacing"};
    // The engine's sequence for a given seed is set by the standard, and the plain remainders
    // below keep it so, where a library distribution could differ. Each run therefore composes the
    // same text.
    std::mt19937 rng(20270102);
    std::string out;
    // The spare 32 bytes hold the last word and its ending, which may run past the length, so the
    // string does not grow again.
    out.reserve(length + 32);
    int words = 0;
    // The remainder is 0 to 40, which gives 80 to 120 words.
    int paragraph = 80 + static_cast<int>(rng() % 41);
    while (out.size() < length) {
        out += kWords[rng() % std::size(kWords)];
        if (++words == paragraph) {
            out += ".\r";
            words = 0;
            paragraph = 80 + static_cast<int>(rng() % 41);
        } else {
            out += ' ';
        }
    }
    out.resize(length);
    // Overwrites the last character instead of adding one: the final paragraph is closed and the
    // size stays exactly the length asked for, which must not be zero.
    out.back() = '\r';
    return out;
}

// The posted keys do not come through here: main takes them from the queue itself and does not
// dispatch them.
LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The first argument that is the name followed directly by '=' wins: "--keys=500" gives 500, while
// "--keys" alone leaves the fallback. Text that is no number reads as 0, which main refuses for
// the keys and the goal.
int Option(int argc, char** argv, const char* name, int fallback)
{
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=')
            return std::atoi(argv[i] + n + 1);
    return fallback;
}

// Does not return, so the code after each check may rely on what was checked. Exit code 2 keeps a
// broken run apart from a missed goal.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "edit_typing_bench: %s\n", what);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    const int keys = Option(argc, argv, "--keys", 1000);
    const int intervalMs = Option(argc, argv, "--interval-ms", 20);
    const int goalMs = Option(argc, argv, "--goal-ms", 16);
    // An interval of zero is allowed: every key is then due at the start.
    if (keys <= 0 || intervalMs < 0 || goalMs <= 0)
        Fail("--keys and --goal-ms take positive counts, --interval-ms zero or more");

    constexpr int kPages = 300;
    ComposeFixture f;
    if (f.Build(kPages) != lc::kNoErr)
        Fail("cannot build the publication");
    lc::TypeSpec type = FontFixture::Spec(f.Font(), 120);
    type.leading = 140;
    lc::ParaSpec para = ComposeFixture::Para();
    para.alignment = lc::kAlignJustify;
    if (f.Append(StoryText(kMegabyte), type, para) != lc::kNoErr)
        Fail("cannot build the story");
    // Each page gets two columns 5184 wide with 432 between them, which makes 600 blocks.
    for (int page = 0; page < kPages; ++page) {
        f.AddBlock(page, {720, 720, 5904, 14832});
        f.AddBlock(page, {6336, 720, 11520, 14832});
    }
    // The whole story is composed before the clock starts, so the bursts measure only what typing
    // makes necessary. A stop other than -1 ends the run.
    std::int32_t stop = 0;
    if (f.ComposeAll(0, &stop) != lc::kNoErr || stop != -1)
        Fail("the story does not compose into its pages");

    const ComposeServices* compose = nullptr;
    if (GetServices(&compose) != lc::kNoErr)
        Fail("no composition services");
    // The registered table is copied and registered again with one entry replaced, so the other
    // composition entries stay as they were.
    ComposeServices classes = *compose;
    classes.charClassFlags = &CharClassWord;
    EditServices edit = servicetest::QuietEdit();
    SetTextSelectionEntries(&edit);
    HSTORE defaults = 0;
    if (RegisterServices(classes) != lc::kNoErr || RegisterServices(edit) != lc::kNoErr ||
        CreateDefaultsStore(&defaults) != lc::kNoErr)
        Fail("cannot set up typing");
    // The typing undo makes its undo story on this store and is refused without one, so it must be
    // in place before the first key.
    CurrentPubChange()->defaultsStore = defaults;

    WNDCLASSA wc{};
    wc.lpfnWndProc = &QuietProc;
    wc.lpszClassName = "TypingBenchPub";
    RegisterClassA(&wc);
    const HWND window =
        CreateWindowExA(0, "TypingBenchPub", "pub", WS_POPUP, 0, 0, 800, 600, 0, 0, 0, nullptr);
    if (window == 0)
        Fail("cannot make the publication window");
    SetPubWindow(window);

    // The reset comes before the fields are filled; done later it would wipe the selection set up
    // here.
    ResetTextEdit();
    TextEditState& t = TextEdit();
    t.selStoryId = f.StoryId();
    t.selStory = f.Story();
    // The typed characters get the specs the story already has.
    std::memcpy(t.typingTypeSpec, &type, sizeof type);
    std::memcpy(t.typingParaSpec, &para, sizeof para);
    const auto middle = static_cast<std::uint32_t>(f.Text().size() / 2);
    // All three ends at 524288 make an insertion point; ends apart would be a range, which typing
    // replaces.
    t.anchor.position = t.active.position = t.extAnchor.position = middle;
    std::int16_t state = kToolTextCaret;

    // The 39 characters repeat for as long as keys are wanted: key 39 is the first 't' again. The
    // terminating null is not sent.
    static const char kTyped[] = "typing into the middle of a long story ";
    std::vector<double> bursts;
    int sent = 0;
    int typed = 0;
    const Clock::time_point start = Clock::now();
    // Due times count from the start and not from the key before, so a slow burst does not delay
    // later keys: at 20 ms, key 50 is due at 1000 ms however long the earlier ones took. The keys
    // that fell due meanwhile wait and are taken together.
    const auto due = [&](int key) {
        return start + std::chrono::milliseconds(static_cast<std::int64_t>(key) * intervalMs);
    };
    while (typed < keys) {
        // The keys whose time has come wait for the window.
        for (; sent < keys && due(sent) <= Clock::now(); ++sent)
            PostMessageA(window, WM_CHAR,
                         static_cast<std::uint8_t>(kTyped[sent % (sizeof kTyped - 1)]), 0);
        MSG msg{};
        // An empty queue means every key sent has been typed, so at least one is still to be sent
        // and due(sent) is a real time to sleep until.
        if (!PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_REMOVE)) {
            std::this_thread::sleep_until(due(sent));
            continue;
        }
        const std::uint32_t before = StoryCharCount(t.selStory);
        // Taken after the key has left the queue, so the time a key waited behind an earlier burst
        // is not in its figure.
        const Clock::time_point begin = Clock::now();
        LayoutEvent event{};
        event.kind = kLayoutEventKey;
        event.part = static_cast<std::uint16_t>(msg.wParam & 0xFF);
        TypeTextKey(&event, &state);
        // Any painting that is due happens now, inside the measured time, instead of at a later
        // turn of the queue.
        UpdateWindow(window);
        bursts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        // The story's growth tells how many keys the burst took, since one call may take several.
        const std::uint32_t went = StoryCharCount(t.selStory) - before;
        // Without this stop the loop could not end: typed would stay below keys with nothing left
        // to send.
        if (went == 0)
            Fail("a key went nowhere");
        typed += static_cast<int>(went);
    }
    // With the defaults the story must hold 1,049,576 characters and the caret stand at 525,288,
    // right behind the typed text.
    if (f.Text().size() != kMegabyte + static_cast<std::size_t>(keys) ||
        t.active.position != middle + static_cast<std::uint32_t>(keys))
        Fail("the keys did not all go in at the caret");
    if (!f.CheckInvariants())
        Fail("the story's counts are out of step");

    std::vector<double> sorted = bursts;
    std::sort(sorted.begin(), sorted.end());
    // The value at place q times the count, rounded down: of 1000 bursts, 0.99 picks index 990.
    // The minimum keeps the index inside the list, which holds at least one burst because keys is
    // positive.
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
    };
    // A burst of exactly the goal counts as missed.
    const auto missed = static_cast<std::size_t>(
        std::count_if(sorted.begin(), sorted.end(), [&](double ms) { return ms >= goalMs; }));
    std::printf("%d keys at %d ms into the middle of a %zu-byte story over %d pages: "
                "%zu bursts, median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms; "
                "%zu at or over %d ms\n",
                keys, intervalMs, kMegabyte, kPages, sorted.size(), at(0.5), at(0.99),
                sorted.back(), missed, goalMs);

    // Comes first in the clean-up: the commit closes and deletes the undo story, for which the
    // text edit state and the defaults store must both still be there.
    lc::IgnoreCode(CommitUndo(nullptr), "the typing record goes");
    t.selStory = nullptr;   // the fixture's storage stays the fixture's
    ResetTextEdit();
    SetPubWindow(0);
    DestroyWindow(window);
    // The publication lets go of the store before it is closed, so it is not left naming a closed
    // one.
    CurrentPubChange()->defaultsStore = 0;
    lc::IgnoreCode(FSCloseStore(defaults, 1), "a scratch store");
    return missed == 0 ? 0 : 1;
}
