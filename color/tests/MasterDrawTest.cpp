// A master applied to a page draws its objects there: a new master with a red box on its
// page, applied by a click on its page icon in the master pages palette, paints the box on
// the publication's page, and the page shows white there again once "None" is applied.
#include "color/MasterRecords.h"
#include "color/MastersPalette.h"

#include "color/tests/MasterNameStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "store/Layers.h"
#include "store/PageSwitching.h"
#include "store/Predicates.h"
#include "store/tests/TestRecords.h"
#include "store/tests/SaveCloseFixture.h"
#include "view/DrawPipeline.h"
#include "view/EngineSession.h"
#include "view/ViewServices.h"
#include "view/ViewTransform.h"
#include "view/tests/PubWindowFixture.h"
#include "view/tests/SegDrawTestSupport.h"

#include "platform/store/Store.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using pubwindowtest::FillRedBox;
using pubwindowtest::kRed;
using pubwindowtest::kRedColor;
using pubwindowtest::kWhite;

constexpr std::int16_t kOriginX = 50;
constexpr std::int16_t kOriginY = 30;
const ShortRect kBox{1000, 800, 2000, 1400};
const ShortRect kOtherBox{1000, 1800, 2000, 2400};

LRESULT PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        return PaintPubWindow();
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

class MasterDrawTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mastertest::LoadMasterNameStrings(&m_resources), lc::kNoErr);
        ColorServices color = servicetest::QuietColor();
        color.getColorRGB = [](std::int16_t index, std::int16_t, std::uint32_t* out) {
            *out = index == kRedColor ? kRed : index == 2 ? kWhite : RGB(0, 0, 0);
            return lc::kNoErr;
        };
        color.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        ExchangeServices exchange = servicetest::QuietExchange();
        exchange.initSegDrawProcs = &FillFromView;
        ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);
        ASSERT_EQ(RegisterViewServices(), lc::kNoErr);
        RefreshScreenSegDrawProcs();
        ASSERT_EQ(StartEngineSession(), lc::kNoErr);
        std::int16_t colorsId = -1;
        ASSERT_EQ(FSNewList(CurrentPub().store, 21, &colorsId), lc::kNoErr);
        ASSERT_EQ(FSOpenList(CurrentPub().store, colorsId, 1, &m_colors), lc::kNoErr);
        CurrentPubChange()->colors = m_colors;
        SetPlainViewTransform(1, 20, kOriginX, kOriginY);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintingProc;
        wc.lpszClassName = "MasterDrawWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_window = CreateWindowExA(0, "MasterDrawWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0, 600,
                                   400, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        SetPubWindow(m_window);
    }
    void TearDown() override
    {
        DiscardDeferredRegion();
        SetRedrawFlags(kRedrawDeferring | kRedrawPainting | kRedrawAborted, false);
        SetPubWindow(0);
        EndEngineSession();
        CurrentPubChange()->colors = 0;
        if (m_colors)
            lc::IgnoreCode(FSCloseList(m_colors), "test teardown");
        ASSERT_EQ(m_resources.Release(), lc::kNoErr);
        savetest::SaveCloseFixture::TearDown();
    }

    // The colour of the page's pixel at the middle of page rectangle `r`, painted afresh.
    COLORREF PaintedMiddle(const ShortRect& r)
    {
        InvalidateRect(m_window, nullptr, FALSE);
        UpdateWindow(m_window);
        ShortRect d{};
        PageRectToDevice(&r, &d);
        const HDC dc = GetDC(m_window);
        const COLORREF c = GetPixel(dc, (d.left + d.right) / 2, (d.top + d.bottom) / 2);
        ReleaseDC(m_window, dc);
        return c;
    }
    // A red box at `bounds` on master record `index` of the master list.
    void AddRedBox(std::int32_t index, const ShortRect& bounds)
    {
        HSTORELIST masters = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.masterListId, 0, &masters),
                  lc::kNoErr);
        MasterPageRecord record{};
        ASSERT_EQ(FSReadBytes(masters, index, 1, &record), lc::kNoErr);
        ASSERT_EQ(FSCloseList(masters), lc::kNoErr);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(CurrentPub().store, record.page.objectListId, 1, &list), lc::kNoErr);
        pubwindowtest::t_bounds = bounds;
        EXPECT_NE(m_pub.AddObject(list, kSegKindBox, &FillRedBox), 0);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    // The current page entered again, showing its master's objects, with the test's colours.
    void EnterPageAgain()
    {
        ASSERT_EQ(ReloadCurPage(), lc::kNoErr);
        CurrentPubChange()->colors = m_colors;
        CurrentPubChange()->page.flags |= kPageMasterItemsShown;
    }
    // 1 when the current page is a right page, else 0.
    static int PageSide()
    {
        return IsRightPageNum(&CurrentPub().settings, CurrentPub().settings.currentPage) ? 1 : 0;
    }
    // The master pages palette's entry named `name`, -1 when it has none.
    static std::int32_t Entry(const char* name)
    {
        const auto& entries = MastersPalette().entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    lc::testres::ScopedResourceModule m_resources;
    HSTORELIST m_colors = 0;
    HWND m_window = 0;
};

TEST_F(MasterDrawTest, AMasterAppliedByItsPageIconDrawsItsObjectsOnThePage)
{
    MasterInfo info{};
    CopyMasterName(info.leftName, "Red");
    info.onePage = 1;
    ASSERT_EQ(CreateMasterFromInfo(&info), lc::kNoErr);
    AddRedBox(info.rightIndex, kBox);
    EnterPageAgain();
    EXPECT_EQ(PaintedMiddle(kBox), kWhite) << "the page's master has no box";

    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    const std::int32_t red = Entry("Red");
    ASSERT_GE(red, 2);
    ASSERT_EQ(ApplyMasterToCurrentSide(red, PageSide()), lc::kNoErr);
    EnterPageAgain();
    EXPECT_EQ(PaintedMiddle(kBox), kRed) << "the applied master's box";
    EXPECT_EQ(PaintedMiddle(ShortRect{2400, 800, 3000, 1400}), kWhite) << "beside it";

    ASSERT_EQ(ApplyMasterToCurrentSide(Entry("None"), PageSide()), lc::kNoErr);
    EnterPageAgain();
    EXPECT_EQ(PaintedMiddle(kBox), kWhite) << "no master, no box";
}

// The document master applied from its row: the page takes the record of its side, whatever
// ids the file gave the list's first two records, and shows that record's objects.
TEST_F(MasterDrawTest, TheDocumentMasterAppliedFromItsRowDrawsThePagesSide)
{
    ASSERT_EQ(ReloadMasterPalette(0, -1), lc::kNoErr);
    ASSERT_EQ(ApplyMasterToCurrentSide(Entry("None"), PageSide()), lc::kNoErr);
    AddRedBox(PageSide(), kBox);
    AddRedBox(1 - PageSide(), kOtherBox);
    ASSERT_EQ(ApplyMasterToCurrentSide(1, PageSide()), lc::kNoErr);
    EnterPageAgain();
    std::int32_t left = -1, right = -1;
    ASSERT_EQ(FindMasterByName("Document master", &left, &right, nullptr, nullptr), lc::kNoErr);
    EXPECT_EQ(V(CurrentPub().page.masterId), PageSide() == 1 ? right : left);
    EXPECT_EQ(PaintedMiddle(kBox), kRed) << "the box on the master's page of this side";
    EXPECT_EQ(PaintedMiddle(kOtherBox), kWhite) << "the other side's box";
}

}  // namespace
