// Opening the Element menu over a page of 2,000 selected objects: UpdateCommandState for the
// menu and its sub-menus, with the selection flags computed for each menu and with them
// frozen for the opening (as UpdateOpenedMenu does). Prints the median and worst time of each
// and fails when the frozen median exceeds 5 ms.
#include "app/CommandState.h"

#include "platform/win/Menu.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kObjects = 2000;
constexpr int kRuns = 50;
constexpr double kGoalMs = 5.0;

// The tool state of objects selected with the pointer.
constexpr std::int16_t kObjectsSelected = 7;

// The Element menu's items, enough for every managed command to be found.
HMENU MakeElementMenu()
{
    HMENU element = CreatePopupMenu();
    for (const std::uint16_t id : {6, 32, 33, 85, 64, 70}) {
        HMENU target = element;
        if (id != 6) {
            target = CreatePopupMenu();
            AppendMenuA(element, MF_POPUP, static_cast<UINT_PTR>(target), "sub");
        }
        for (const CommandStateEntry* e = StateTableOfMenu(id); e->command; ++e)
            AppendMenuA(target, MF_STRING, e->command, "item");
    }
    return element;
}

struct Times {
    double median;
    double worst;
};

Times Measure(HMENU menu, bool frozen)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (frozen)
            FreezeSelectionFlags(true);
        for (const std::uint16_t id : {6, 32, 33, 85, 64, 70})
            UpdateCommandState(menu, StateTableOfMenu(id), id, 0);
        if (frozen)
            FreezeSelectionFlags(false);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main()
{
    PubFixture pub;
    if (pub.Build() != lc::kNoErr) {
        std::fprintf(stderr, "the publication could not be built\n");
        return 1;
    }
    for (int i = 0; i < kObjects; ++i)
        pub.AddObject(pub.PageObjects(), i % 3 == 0 ? kSegKindBox : kSegKindLine,
                      [](SEGMENT* s) { s->flags |= kSegSelected; });
    SetCommandStateHooks(DefaultCommandStateHooks());
    CurrentToolState() = kObjectsSelected;
    SelectionFlags flags{};
    GetSelectionFlags(&flags);
    if (flags.unlockedCount != kObjects) {
        std::fprintf(stderr, "%d objects selected, not %d\n", flags.unlockedCount, kObjects);
        return 1;
    }
    HMENU menu = MakeElementMenu();
    const Times plain = Measure(menu, false);
    const Times frozen = Measure(menu, true);
    std::printf("Element menu, %d objects selected, %d openings\n", kObjects, kRuns);
    std::printf("  flags per menu: median %.3f ms, worst %.3f ms\n", plain.median, plain.worst);
    std::printf("  flags frozen:   median %.3f ms, worst %.3f ms (goal %.1f ms)\n", frozen.median,
                frozen.worst, kGoalMs);
    DestroyMenu(menu);
    return frozen.median <= kGoalMs ? 0 : 1;
}
