// An embedded or linked object prints the picture it keeps of itself where it lies; one that
// keeps none that reads prints the placeholder.
#include "postscript/PSChannel.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Read by TwoBands, which has no context argument through which a test could tell it what to
// answer.
bool g_hasPicture = true;

// A 2 x 2 picture: red above, blue below.
lc::ErrCode TwoBands(const SEGMENT*, std::int32_t* width, std::int32_t* height,
                     std::vector<std::uint8_t>* rgb)
{
    // Refuses before touching the outputs, as an object without a readable picture would.
    if (!g_hasPicture)
        return lc::kErrRefused;
    *width = 2;
    *height = 2;
    *rgb = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255};
    return lc::kNoErr;
}

// An object of kind 2 over (72, 72) to (216, 216) points.
void EmbeddedObject(SEGMENT* seg)
{
    // Bounds are in twentieths of a point: 1440 / 20 = 72 and 4320 / 20 = 216.
    SetSegKind(seg, kSegKindEmbedded);
    seg->flags |= kSegShown;
    seg->bounds = ShortRect{1440, 1440, 4320, 4320};
    seg->graphic.rect32 = ShortRect{0, 0, 64, 64};
    seg->graphic.rect40 = seg->graphic.rect32;
}

class EmbeddedObjectPSTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        pstest::JobTest::SetUp();
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        // The quiet double answers for the rest of the exchange service; only the picture reader
        // is replaced, so the test controls what the object shows.
        ExchangeServices exchange = servicetest::QuietExchange();
        exchange.readObjectPicture = &TwoBands;
        ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        {
            // A letter page, 612 x 792 points at 20 units each. The block ends the change before
            // the object is added.
            CurrentPubChange change;
            change->settings.leftPage = ShortRect{0, 0, 12240, 15840};
            change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        }
        job.pageCount = 1;
        pub.AddObject(pub.PageObjects(), kSegKindEmbedded, &EmbeddedObject);
        // Stands in for the page writer: a page start, the page's object lists and a page end.
        // PageOf looks for this exact start line, so the two strings must stay the same.
        pageContent = [] {
            lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
            if (err == lc::kNoErr)
                err = WritePageListsPS(nullptr, false);
            return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
        };
    }
    void TearDown() override
    {
        // The flag is global and outlives the test, which leaves it false.
        g_hasPicture = true;
        pstest::JobTest::TearDown();
    }
    PubFixture pub;
};

// What the page writes (the prolog defines the same names).
std::string PageOf(const std::string& job)
{
    // Searching the whole job would also find the names in the prolog, so the checks look only at
    // what follows the page start.
    const std::size_t start = job.find("0 792 0 0 pf`65");
    return start == std::string::npos ? std::string{} : job.substr(start);
}

TEST_F(EmbeddedObjectPSTest, PrintsItsPictureElseThePlaceholder)
{
    const std::string picture = Print();
    // An empty page would let the check for a missing placeholder pass without proving anything.
    ASSERT_FALSE(PageOf(picture).empty());
    EXPECT_NE(PageOf(picture).find("cjc^65"), std::string::npos);
    EXPECT_EQ(PageOf(picture).find("F b1`65"), std::string::npos);
    // The pixel checks need a PostScript interpreter; the text checks run with or without one.
    if (!pstest::Interpreter().empty()) {
        pstest::Raster r;
        std::string log;
        ASSERT_TRUE(pstest::RenderLetter(picture, &r, &log)) << log;
        // The object spans 72 to 216 from the top, so its bands meet at 144: row 100 lies in the
        // red one, 190 in the blue one and 240 below the object.
        EXPECT_EQ(r.At(144, 100), 0xFF0000u) << "the top band";
        EXPECT_EQ(r.At(144, 190), 0x0000FFu) << "the bottom band";
        EXPECT_EQ(r.At(144, 240), 0xFFFFFFu) << "below the object";
    }

    // The same page is printed again with only the picture withheld, so any difference comes from
    // that.
    g_hasPicture = false;
    const std::string placeholder = PageOf(Print());
    EXPECT_EQ(placeholder.find("cjc^65"), std::string::npos);
    EXPECT_NE(placeholder.find("F b1`65"), std::string::npos);
}

}  // namespace
