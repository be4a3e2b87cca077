/*
 * Drives an lcpub session to one known text spread, then paints it on demand. Construction depends
 * on its order: start the session, replace the Document Setup callback, set columns and type,
 * place the story, return to the spread, then open the window, work out two views and count the
 * lines. After that SetView changes only the transform and the stored view, while PaintAll and
 * ScrollBy have the window painted through PaintProc before they return. The current publication,
 * view transform and publication window are reached through free functions, so the destructor
 * gives them back before the session finishes.
 */
#include "devtools/lcpub/tests/DenseSpread.h"

#include "devtools/lcpub/Script.h"
#include "devtools/lcpub/StartUp.h"

#include "color/ColorRecords.h"
#include "compose/ComposedRecords.h"
#include "store/DocSetup.h"
#include "store/ObjectRecords.h"
#include "store/PageSwitching.h"
#include "store/PubContext.h"
#include "store/services/ShellServices.h"
#include "text/Story.h"
#include "text/TextSpecs.h"
#include "tools/Autoflow.h"
#include "tools/ToolState.h"
#include "view/DrawPipeline.h"
#include "view/EngineSession.h"
#include "view/ViewTransform.h"
#include "view/WindowChildren.h"

#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

// The page, in twips: 11 inches wide, 21 tall, half-inch margins.
constexpr std::uint16_t kPageWidth = 15840;
constexpr std::uint16_t kPageHeight = 30240;
constexpr std::uint16_t kMarginTop = 720;
constexpr std::uint16_t kMarginBottom = 720;
constexpr std::uint16_t kMarginInside = 720;
constexpr std::uint16_t kMarginOutside = 720;
constexpr int kColumnsPerSide = 5;
constexpr std::int16_t kGutter = 240;
constexpr std::uint16_t kTypeSize = 40;      // tenths of a point
constexpr std::uint16_t kTypeLeading = 48;   // 300 lines in the 20-inch column
// Enough text for the ten columns and some over (the flow goes on to the next spread).
constexpr std::size_t kStoryBytes = 300000;
// With 1440 twips to the inch, one pixel at 100 % is 15 twips.
constexpr int kScreenDpi = 96;
constexpr int kWindowMargin = 24;   // pixels of pasteboard around the spread

// Exits with status 1 instead of returning, so the code after each check can take the step as
// done. `output` carries what the session printed, which usually names the cause.
[[noreturn]] void Die(const std::string& why, const std::string& output = {})
{
    std::cerr << "text paint bench: " << why << '\n' << output;
    std::exit(1);
}

// Installed as the shell's runDocSetupDialog callback, so the page geometry comes from the
// constants above. The page count has to agree with the `new 3` of the constructor, which needs
// pages 2 and 3 to exist.
bool AnswerSetup(DOCSETUP* setup)
{
    setup->width = kPageWidth;
    setup->height = kPageHeight;
    setup->orientation = 14;   // portrait
    setup->pageCount = 3;      // page 1 alone, then the spread of pages 2 and 3
    setup->topMargin = kMarginTop;
    setup->bottomMargin = kMarginBottom;
    setup->insideMargin = kMarginInside;
    setup->outsideMargin = kMarginOutside;
    setup->doubleSided = 1;
    setup->facingPages = 1;
    return true;
}

// Plain paragraphs of words, the same every run.
std::string StoryText()
{
    static const char* const words[] = {
        "the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while", "every",
        "column", "of", "the", "page", "takes", "its", "lines", "in", "turn", "and",
        "justified", "text", "spreads", "to", "margins", "publication", "typeset", "leading"};
    constexpr std::size_t kWords = sizeof(words) / sizeof(words[0]);
    std::string text;
    text.reserve(kStoryBytes + 64);
    std::uint32_t seed = 7;
    int inParagraph = 0;
    while (text.size() < kStoryBytes) {
        // The fixed seed and unsigned wrap-around give the same word sequence each run, which
        // keeps timings comparable. The word is picked from the upper 16 bits because the low bits
        // of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        text += words[(seed >> 16) % kWords];
        if (++inParagraph == 120) {
            text += ".\n";
            inParagraph = 0;
        } else {
            text += ' ';
        }
    }
    text += ".\n";
    return text;
}

// Five columns between a side's margins.
void SetColumns(PageRecord* page, int side, ShortRect margins)
{
    // The gutters are taken out first and the rest is shared equally. Margins 14400 twips apart
    // give (14400 - 4 * 240) / 5 = 2688 a column, so columns start every 2928 twips and the fifth
    // ends exactly on the right margin.
    const int span = margins.right - margins.left;
    const int width = (span - (kColumnsPerSide - 1) * kGutter) / kColumnsPerSide;
    std::int16_t edges[kColumnsPerSide][2];
    for (int c = 0; c < kColumnsPerSide; ++c) {
        edges[c][0] = static_cast<std::int16_t>(margins.left + c * (width + kGutter));
        edges[c][1] = static_cast<std::int16_t>(edges[c][0] + width);
    }
    SetPageColumns(page, side, edges, kColumnsPerSide, false);
}

// The current spread's two sides get five columns each.
void SetSpreadColumns()
{
    CurrentPubChange change;
    SetColumns(&change->page, 0, change->settings.leftMargins);
    SetColumns(&change->page, 1, change->settings.rightMargins);
}

void SetStoryTypeSize()
{
    // The whole spec is copied out, two fields are changed and it is copied back, so the
    // publication's other type settings stay as they were.
    lc::TypeSpec spec{};
    std::memcpy(&spec, CurrentPub().settings.typeSpec, sizeof spec);
    spec.size = kTypeSize;
    spec.leading = kTypeLeading;
    std::memcpy(CurrentPubChange()->settings.typeSpec, &spec, sizeof spec);
}

LRESULT PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        lc::IgnoreCode(PaintPubWindow(), "what fails to draw is drawn as a placeholder");
        return 0;
    }
    // Claims the background as erased, so no separate fill is done ahead of the paint.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Twips to pixels at 100 %; the added 720 is half the divisor and rounds positive values to the
// nearest pixel. 100 twips are 6.67 pixels: (9600 + 720) / 1440 gives 7.
int Pixels(int twips)
{
    return (twips * kScreenDpi + 720) / 1440;
}

}  // namespace

DenseSpread::DenseSpread()
{
    m_folder = std::filesystem::temp_directory_path() /
               ("lc65k-dense-spread-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    if (!m_session.Start({.defaultsFile = (m_folder / "defaults").string()}))
        Die("lcpub's start-up failed", m_err.str());

    const ShellServices* registered = nullptr;
    if (GetServices(&registered) != lc::kNoErr)
        Die("no shell");
    // A copy of the registered services with one entry replaced, so the others keep working as the
    // session set them up. It must follow Start and precede `new`.
    ShellServices shell = *registered;
    shell.runDocSetupDialog = &AnswerSetup;
    if (RegisterServices(shell) != lc::kNoErr)
        Die("the shell cannot be registered");

    const std::string story = (m_folder / "story.txt").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before `place` reads it.
    std::ofstream(story, std::ios::binary) << StoryText();
    Run("new 3");
    if (SwitchPage(&CurrentToolState(), 2, 0, 0, 0, 0) != lc::kNoErr)
        Die("the spread of pages 2 and 3 cannot be entered");
    // Columns and type go in before `place`, since the flow composes the story into the columns
    // and type it finds.
    SetSpreadColumns();
    SetStoryTypeSize();
    Run("place " + story);
    // The flow went on to later pages: back to the spread it filled.
    if (SwitchPage(&CurrentToolState(), 2, 0, 0, 0, 0) != lc::kNoErr)
        Die("the spread of pages 2 and 3 cannot be entered again");

    // The window of the spread at 100 %, its pasteboard margin around it.
    if (StartEngineSession() != lc::kNoErr || OpenColorArrays(true, false) != lc::kNoErr)
        Die("the engine session or the colours cannot be opened");
    const DocumentState& state = CurrentPub();
    const ShortRect left = state.settings.leftPage;
    const ShortRect right = state.settings.rightPage;
    const int width = Pixels(right.right - left.left);
    const int height = Pixels(right.bottom - left.top);
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintProc;
    wc.lpszClassName = "DenseSpreadWindow";
    RegisterClassA(&wc);
    // A popup without border or caption has a client area as large as the window, so the spread
    // and its margin fit exactly.
    m_window = CreateWindowExA(0, "DenseSpreadWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0,
                               width + 2 * kWindowMargin, height + 2 * kWindowMargin, 0, 0,
                               0, nullptr);
    if (m_window == 0)
        Die("no window to draw into");
    // The origin puts the left page's top left corner at pixel (24, 24), whatever twip coordinates
    // that page has.
    m_fit = ViewRecord{kScreenDpi,
                       kScreenDpi,
                       1440,
                       1440,
                       256,
                       static_cast<std::int16_t>(kWindowMargin - Pixels(left.left)),
                       static_cast<std::int16_t>(kWindowMargin - Pixels(left.top))};
    // 400 %: the spread's centre at the window's centre.
    const int centreX = (left.left + right.right) / 2;
    const int centreY = (left.top + right.bottom) / 2;
    m_close = m_fit;
    // Zoom runs inversely: 256 is 100 %, so 64 is 256 / 64 = 4 times as large, the factor used in
    // the origins below. With a page top of 0, centreY is 15120 twips or 1008 pixels, and originY
    // is 1008 + 24 - 4032 = -3000, well within 16 bits.
    m_close.zoom = 64;
    m_close.originX = static_cast<std::int16_t>(width / 2 + kWindowMargin - 4 * Pixels(centreX));
    m_close.originY = static_cast<std::int16_t>(height / 2 + kWindowMargin - 4 * Pixels(centreY));
    SetView(m_fit);
    m_previousWindow = PubWindow();
    SetPubWindow(m_window);
    CountLines();
}

DenseSpread::~DenseSpread()
{
    // The earlier window is put back before this one is destroyed, so the publication window never
    // names a dead handle. The publication is closed unsaved before the session finishes, and the
    // folder goes last because the session's defaults file lies in it.
    SetPubWindow(m_previousWindow);
    DestroyWindow(m_window);
    CloseColorArrays(true, false);
    EndEngineSession();
    Run("close no");
    lc::IgnoreCode(static_cast<lc::ErrCode>(m_session.Finish()), "bench teardown");
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void DenseSpread::PaintAll()
{
    // UpdateWindow does nothing without an invalid region, so the whole client area is marked
    // first. It then calls the window procedure directly, so no message loop is needed and the
    // paint is over on return, as a timed caller requires.
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
}

void DenseSpread::ScrollBy(int dy)
{
    // Scrolling down lowers the origin: dy = 100 takes originY from 24 to -76. The view is set
    // before UpdateWindow so that the uncovered band is drawn at the new position and lines up
    // with the moved pixels.
    ViewRecord moved = m_view;
    moved.originY = static_cast<std::int16_t>(moved.originY - dy);
    SetView(moved);
    RECT client{};
    GetClientRect(m_window, &client);
    ScrollPubContent(m_window, 0, -dy, &client, &client);
    UpdateWindow(m_window);
}

void DenseSpread::SetView(const ViewRecord& view)
{
    // Success is 1 here, unlike the kNoErr codes elsewhere. m_view changes only after it, so
    // ScrollBy starts from the view really in force. Nothing is repainted; callers follow with a
    // paint.
    if (SetViewTransform(view) != 1)
        Die("the view cannot be set");
    m_view = view;
}

int DenseSpread::LinePixels()
{
    // A tenth of a point is 2 twips, so the leading is 96 twips: 96 * 96 / 1440 = 6.4, cut to 6.
    return kTypeLeading * 2 * kScreenDpi / 1440;
}

void DenseSpread::Run(const std::string& line)
{
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!ParseScript(line, &commands, &error) || commands.size() != 1)
        Die("not a command: " + line);
    if (!m_session.Run(commands.front()))
        Die("\"" + line + "\" failed", m_out.str() + m_err.str());
}
// The text blocks of the spread and the lines they show.
void DenseSpread::CountLines()
{
    // Collects the keys of the text blocks on this spread, then adds up the line counts of the
    // story's block records with those keys. The filter matters because the story also has blocks
    // on later pages. One story is assumed: the last block seen supplies its id. m_lines is added
    // to, not reset, so this is meant to run once.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<std::int32_t> keys;
    std::int32_t storyId = -1;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1))
        if (GetSegKind(*seg) == kSegKindText) {
            keys.push_back(std::int32_t{seg->text.blockEntryId});  // packed: copied, not bound
            storyId = seg->text.storyId;
        }
    EndSegIter(&it);
    m_blocks = static_cast<int>(keys.size());
    StoryStorage* storage = nullptr;
    if (storyId == -1 || OpenStoryStorage(&ctx, storyId, 0, &storage) != lc::kNoErr)
        Die("the story cannot be read");
    for (std::int32_t i = 0; i < BlockRecordCount(storage); ++i) {
        StoryBlockRecord block{};
        if (ReadBlockRecord(storage, i, &block) != lc::kNoErr)
            break;
        const std::int32_t key = block.key;
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            m_lines += block.lineCount;
    }
    lc::IgnoreCode(CloseStoryStorage(storage), "read only");
    // A spread that does not hold what the paint is meant to measure is no measurement.
    if (m_blocks != 2 * kColumnsPerSide || m_lines < 2500)
        Die("the spread holds " + std::to_string(m_blocks) + " text blocks of " +
                std::to_string(m_lines) + " lines",
            m_out.str() + m_err.str());
}

