#include "postscript/PSImages.h"

#include "postscript/PSChannel.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "platform/image/ImageFile.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"
#include "store/services/ColorServices.h"
#include "store/services/LinkServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <vector>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;

using pstest::EpsHead;
using pstest::Put16;
using pstest::Put32;

// A new list of records of `type` in the publication's store holding `bytes`; its id in *id.
void StoreBytes(PubFixture& pub, std::uint8_t type, const std::vector<std::uint8_t>& bytes,
                std::int16_t* id)
{
    ASSERT_EQ(FSNewList(pub.Store(), type, id), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(pub.Store(), *id, 1, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
              lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

// A pixel a test expects of a rendered page, in points from its top left.
struct PixelProbe {
    const char* what;
    int x, y;
    std::uint32_t colour;
};
void ExpectPixels(const pstest::Raster& r, std::initializer_list<PixelProbe> probes)
{
    for (const PixelProbe& p : probes)
        EXPECT_EQ(r.At(p.x, p.y), p.colour) << p.what << std::hex << " " << r.At(p.x, p.y);
}

// A stored copy as the place command keeps it: a metafile of one StretchDIB record of a
// bottom-up 24-bit DIB of `rows` (0xRRGGBB, top row first).
std::vector<std::uint8_t> StoredCopy(const std::vector<std::vector<std::uint32_t>>& rows)
{
    const auto height = static_cast<std::uint32_t>(rows.size());
    const auto width = static_cast<std::uint32_t>(rows[0].size());
    const std::uint32_t stride = (width * 3 + 3) & ~3u;
    const std::uint32_t bits = stride * height;
    const std::uint32_t recordBytes = 6 + 4 + 2 + 16 + 40 + bits;
    std::vector<std::uint8_t> w;
    for (const std::uint32_t v : {1u, 9u, 0x300u})
        Put16(&w, v);
    Put32(&w, 0);
    Put16(&w, 0);
    Put32(&w, 0);
    Put16(&w, 0);
    Put32(&w, recordBytes / 2);
    Put16(&w, 0x0F43);
    Put32(&w, 0x00CC0020);
    Put16(&w, 0);
    for (const std::uint32_t v : {height, width, 0u, 0u, height, width, 0u, 0u})
        Put16(&w, v);
    for (const std::uint32_t v : {40u, width, height})
        Put32(&w, v);
    Put16(&w, 1);
    Put16(&w, 24);
    for (const std::uint32_t v : {0u, bits, 0u, 0u, 0u, 0u})
        Put32(&w, v);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::vector<std::uint32_t>& row = rows[height - 1 - y];
        for (const std::uint32_t c : row) {
            w.push_back(static_cast<std::uint8_t>(c));
            w.push_back(static_cast<std::uint8_t>(c >> 8));
            w.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        for (std::uint32_t pad = width * 3; pad < stride; ++pad)
            w.push_back(0);
    }
    Put32(&w, 3);
    Put16(&w, 0);
    return w;
}

const std::vector<std::vector<std::uint32_t>> kQuarters = {{kRed, kGreen}, {kBlue, kWhite}};

TEST(StoredPicture, ReadsTheDibRowsFromTheTopAndRefusesDamagedCopies)
{
    PSPicture picture;
    ASSERT_EQ(ReadStoredPicture(StoredCopy(kQuarters), &picture), lc::kNoErr);
    EXPECT_EQ(picture.width, 2);
    EXPECT_EQ(picture.height, 2);
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(picture.samples, rgb);

    const std::vector<std::uint8_t> good = StoredCopy(kQuarters);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"the header alone", {good.begin(), good.begin() + 18}});
    cases.push_back({"cut inside the pixels", {good.begin(), good.end() - 12}});
    Case bits{"16 bits a pixel", good};
    bits.bytes[18 + 6 + 22 + 14] = 16;
    cases.push_back(bits);
    Case huge{"a record past the end", good};
    huge.bytes[18] = 0xFF;
    huge.bytes[19] = 0xFF;
    cases.push_back(huge);
    Case tall{"a height past the pixels", good};
    tall.bytes[18 + 6 + 22 + 8] = 200;
    cases.push_back(tall);
    Case zero{"no width", good};
    zero.bytes[18 + 6 + 22 + 4] = 0;
    cases.push_back(zero);
    for (const Case& c : cases) {
        PSPicture out;
        out.width = 7;
        EXPECT_EQ(ReadStoredPicture(c.bytes, &out), lc::kErrRefused) << c.what;
        EXPECT_EQ(out.width, 7) << c.what << ": untouched";
    }
}

std::int16_t g_copyId = -1;
std::vector<std::int32_t> g_vetoed;
int g_printedEvents = 0;

// A placed picture with the stored copy g_copyId over (x, y) points, 144 points square.
template <int X, int Y>
void Picture(SEGMENT* seg)
{
    SetSegKind(seg, 10);
    seg->flags |= kSegShown;
    seg->bounds = ShortRect{static_cast<std::int16_t>(X * 20), static_cast<std::int16_t>(Y * 20),
                            static_cast<std::int16_t>((X + 144) * 20),
                            static_cast<std::int16_t>((Y + 144) * 20)};
    seg->graphic.createdKind = 10;
    seg->graphic.dataListId = g_copyId;
}
template <int X, int Y>
void RedBox(SEGMENT* seg)
{
    SetSegKind(seg, kSegKindBox);
    seg->flags |= kSegShown;
    seg->bounds = ShortRect{static_cast<std::int16_t>(X * 20), static_cast<std::int16_t>(Y * 20),
                            static_cast<std::int16_t>((X + 72) * 20),
                            static_cast<std::int16_t>((Y + 72) * 20)};
    seg->box.fill = 2;
    seg->attr4 = 4;
    seg->attr224 = 100;
}

class PagePicturesTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        pstest::JobTest::SetUp();
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.leftPage = ShortRect{0, 0, 12240, 15840};
            change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        }
        ASSERT_NO_FATAL_FAILURE(StoreBytes(pub, 14, StoredCopy(kQuarters), &g_copyId));
        job.pageCount = 1;
        g_vetoed.clear();
        g_printedEvents = 0;
    }
    // The page's objects printed in a page frame at the page's top left, and rendered.
    pstest::Raster PrintObjects(bool selectedOnly = false)
    {
        pageContent = [selectedOnly] {
            lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
            if (err == lc::kNoErr)
                err = WritePageListsPS(nullptr, selectedOnly);
            return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
        };
        text = Print();
        pstest::Raster r;
        std::string log;
        EXPECT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
        return r;
    }
    SEGMENT* Lock(HSTORELIST list, std::int32_t key)
    {
        return reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
    }
    // The page object `key` turned by `rotation` (thousandths of a degree) about `centre`
    // (twips), in a transform list of its own: its unturned rectangle `base` centred on the origin, the upright box around
    // the turned one its bounds.
    void Turn(std::int32_t key, std::int32_t rotation, const ShortRect& base,
              ShortPoint centre, const ShortRect& bounds)
    {
        {
            CurrentPubChange change;
            ASSERT_EQ(
                FSNewList(pub.Store(), kSegXformRecordType, &change->settings.transformListId),
                lc::kNoErr);
        }
        SEGMENT* seg = Lock(pub.PageObjects(), key);
        ASSERT_NE(seg, nullptr);
        // The base rectangle's top left corner where the turn about the centre takes it.
        SEGXFORM x{};
        x.rotation = rotation;
        x.baseRect = base;
        DMATRIX about{};
        BuildSegDMatrix(x, about);
        x.refPoint = ShortPoint{static_cast<std::int16_t>(std::lround(centre.h - about.tx)),
                                static_cast<std::int16_t>(std::lround(centre.v - about.ty))};
        ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, seg), lc::kNoErr);
        seg->bounds = bounds;
        ASSERT_EQ(MarkListDirty(pub.PageObjects()), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(pub.PageObjects()), lc::kNoErr);
    }
    PubFixture pub;
    std::string text;
};

// A picture prints its pixels where it lies; in a frame only inside the frame's outline.
TEST_F(PagePicturesTest, APictureAndAFramedPicturePrintTheirPixelsInsideTheirClips)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    pub.AddObject(pub.PageObjects(), 10, &Picture<72, 72>);
    // A frame from (324, 108) to (396, 180) points around a picture from (288, 72).
    const auto [frame, content] = pub.AddFrame(pub.PageObjects(), 10);
    SEGMENT* f = Lock(pub.PageObjects(), frame);
    ASSERT_NE(f, nullptr);
    f->flags |= kSegShown;
    f->bounds = ShortRect{6480, 2160, 7920, 3600};
    f->box.fill = 0;
    f->box.strokeWeight = 0;
    ASSERT_EQ(MarkListDirty(pub.PageObjects()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(pub.PageObjects()), lc::kNoErr);
    SEGMENT* c = Lock(pub.FrameContents(), content);
    ASSERT_NE(c, nullptr);
    Picture<288, 72>(c);
    ASSERT_EQ(MarkListDirty(pub.FrameContents()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(pub.FrameContents()), lc::kNoErr);

    struct Probe {
        const char* what;
        int x, y;
        std::uint32_t colour;
    };
    const Probe probes[] = {
        {"the picture's top left quarter", 100, 100, kRed},
        {"its top right quarter", 180, 100, kGreen},
        {"its bottom left quarter", 100, 180, kBlue},
        {"its bottom right quarter", 180, 180, kWhite},
        {"beside the picture", 60, 100, kWhite},
        {"the framed picture inside the frame, red", 340, 120, kRed},
        {"inside the frame, green", 380, 120, kGreen},
        {"inside the frame, blue", 340, 170, kBlue},
        {"the framed picture outside the frame", 300, 90, kWhite},
        {"outside the frame, right", 420, 90, kWhite},
        {"outside the frame, below", 340, 200, kWhite},
    };
    // A Level 2 printer reads the pixels through an image dictionary in ASCII85, a Level 1
    // printer through colorimage in hex: the same page either way.
    const struct {
        const char* what;
        std::uint32_t capFlags;
        const char* reads;
        const char* readsNot;
    } levels[] = {
        {"Level 2", kCapLevel2, "/ASCII85Decode filter >> image\n", "colorimage"},
        {"Level 1", 0, "{ currentfile lcRow readhexstring pop } false 3 colorimage\n", "<<"},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.what);
        caps.capFlags = level.capFlags;
        const pstest::Raster r = PrintObjects();
        ASSERT_EQ(r.width, 612);
        for (const Probe& p : probes)
            EXPECT_EQ(r.At(p.x, p.y), p.colour) << p.what << std::hex << " " << r.At(p.x, p.y);
        EXPECT_NE(text.find("bell^65"), std::string::npos);
        const std::size_t image = text.find("cjc^65\n");
        ASSERT_NE(image, std::string::npos);
        const std::string picture = text.substr(image, text.find("dsd^65", image) - image);
        EXPECT_NE(picture.find(level.reads), std::string::npos) << picture.substr(0, 600);
        EXPECT_EQ(picture.find(level.readsNot), std::string::npos);
    }
}

std::int32_t VetoFirst(std::int32_t event, void* data, void*)
{
    const auto* e = static_cast<const PrintObjectEvent*>(data);
    if (event == kEventObjectPrinted) {
        ++g_printedEvents;
        return 0;
    }
    return std::find(g_vetoed.begin(), g_vetoed.end(), e->key) != g_vetoed.end() ? 1 : 0;
}

// A plug-in that answers the event before an object skips exactly that object and its event
// after; the selected-only flag prints the selected objects alone.
TEST_F(PagePicturesTest, PlugInsVetoObjectsAndTheSelectedOnlyFlagPrintsTheSelection)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::int32_t left = pub.AddObject(pub.PageObjects(), kSegKindBox, &RedBox<72, 72>);
    const std::int32_t right = pub.AddObject(pub.PageObjects(), kSegKindBox, &RedBox<216, 72>);
    std::uint32_t id111 = 0, id112 = 0;
    ASSERT_EQ(LCAddEventListenerFor(kEventBeforeObjectPrint, &VetoFirst, nullptr, &id111),
              lc::kNoErr);
    ASSERT_EQ(LCAddEventListenerFor(kEventObjectPrinted, &VetoFirst, nullptr, &id112),
              lc::kNoErr);
    g_vetoed = {left};
    const pstest::Raster vetoed = PrintObjects();
    EXPECT_EQ(vetoed.At(108, 108), kWhite) << "the vetoed box";
    EXPECT_EQ(vetoed.At(252, 108), kRed) << "the other box";
    EXPECT_EQ(g_printedEvents, 1) << "an event after the printed box only";
    g_vetoed.clear();

    SEGMENT* seg = Lock(pub.PageObjects(), right);
    ASSERT_NE(seg, nullptr);
    seg->flags |= kSegSelected;
    ASSERT_EQ(MarkListDirty(pub.PageObjects()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(pub.PageObjects()), lc::kNoErr);
    const pstest::Raster selected = PrintObjects(true);
    EXPECT_EQ(selected.At(108, 108), kWhite) << "not selected";
    EXPECT_EQ(selected.At(252, 108), kRed) << "selected";
    const pstest::Raster all = PrintObjects(false);
    EXPECT_EQ(all.At(108, 108), kRed) << "everything without the flag";
    ASSERT_EQ(LCRemoveEventListener(id111), lc::kNoErr);
    ASSERT_EQ(LCRemoveEventListener(id112), lc::kNoErr);
}

// The page list's counterpart of a frame's text prints nothing of its own, and a picture whose
// stored copy is damaged is refused with its code before anything of it is written.
TEST_F(PagePicturesTest, ACounterpartPrintsNothingAndADamagedCopyIsRefused)
{
    SEGMENT counterpart = NewSegment(kSegKindText);
    counterpart.flags |= kSegShown;
    counterpart.frameFlags |= kFrameIsContent;
    counterpart.bounds = ShortRect{1440, 1440, 2880, 2880};
    SEGMENT damaged{};
    Picture<72, 72>(&damaged);
    // The copy cut inside its pixels.
    const std::vector<std::uint8_t> copy = StoredCopy(kQuarters);
    ASSERT_EQ(FSNewList(pub.Store(), 14, &damaged.graphic.dataListId), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(pub.Store(), damaged.graphic.dataListId, 1, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(copy.size() - 16), 0,
                            copy.data()),
              lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    lc::ErrCode counterpartCode = 1, damagedCode = 0;
    pageContent = [&] {
        counterpartCode = DispatchObjectPS(counterpart, counterpart.bounds);
        damagedCode = DispatchObjectPS(damaged, damaged.bounds);
        return lc::kNoErr;
    };
    const std::string job = Print();
    EXPECT_EQ(counterpartCode, lc::kNoErr);
    EXPECT_EQ(damagedCode, lc::kErrRefused);
    EXPECT_EQ(job.find("cjc^65", job.find("%%EndPageSetup")), std::string::npos) << job;
}

std::int16_t g_epsId = -1;
template <int X, int Y>
void PlacedEps(SEGMENT* seg)
{
    SetSegKind(seg, kSegKindBuiltInGraphic);
    seg->flags |= kSegShown;
    seg->bounds = ShortRect{static_cast<std::int16_t>(X * 20), static_cast<std::int16_t>(Y * 20),
                            static_cast<std::int16_t>((X + 200) * 20),
                            static_cast<std::int16_t>((Y + 100) * 20)};
    seg->builtIn.dataListId = g_epsId;
}

// `eps` written into `file` (a box of 10 10 110 60) and its kept EPS data stored in the
// publication as g_epsId.
void KeepEpsFile(PubFixture& pub, const std::filesystem::path& file, const std::string& eps)
{
    std::ofstream(file, std::ios::binary) << eps;
    const std::vector<std::uint8_t> head =
        EpsHead(file.string(), 10, 10, 110, 60, static_cast<std::uint32_t>(eps.size()));
    StoreBytes(pub, 29, head, &g_epsId);
}

// An EPS graphic prints its file's drawing over its bounds, its showpage ends nothing, and
// what follows it prints in the page's own state; a file that is gone is refused with the job
// still whole. A damaged head is refused before anything is written.
TEST_F(PagePicturesTest, AnEpsGraphicPrintsItsFileOverItsBounds)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lc-eps-" + std::to_string(::getpid()) + ".eps");
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 110 60\n"
                            "0 0 1 setrgbcolor 10 10 50 50 rectfill 0 1 0 setrgbcolor "
                            "60 10 50 50 rectfill 1 0 0 setrgbcolor showpage\n%%EOF\n";
    ASSERT_NO_FATAL_FAILURE(KeepEpsFile(pub, file, eps));
    pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic, &PlacedEps<72, 72>);
    pub.AddObject(pub.PageObjects(), kSegKindBox, &RedBox<72, 288>);

    const std::vector<std::uint8_t> head =
        EpsHead(file.string(), 10, 10, 110, 60, static_cast<std::uint32_t>(eps.size()));
    PSEpsData read;
    ASSERT_EQ(ReadEpsDataHead(head, &read), lc::kNoErr);
    EXPECT_EQ(read.path, file.string());
    EXPECT_EQ(read.box[2], 110);
    std::vector<std::uint8_t> noBox = head;
    noBox[16] = noBox[17] = noBox[18] = noBox[19] = 0;   // x2 = 0
    std::vector<std::uint8_t> noPath = head;
    noPath[44] = 0;
    for (const auto& bad : {std::vector<std::uint8_t>(head.begin(), head.begin() + 100), noBox,
                            noPath}) {
        PSEpsData out;
        EXPECT_EQ(ReadEpsDataHead(bad, &out), lc::kErrRefused);
        EXPECT_TRUE(out.path.empty());
    }

    if (!pstest::Interpreter().empty()) {
        const pstest::Raster r = PrintObjects();
        EXPECT_NE(text.find("%%BeginDocument: "), std::string::npos);
        EXPECT_EQ(pstest::LintDSC(text), "");
        struct Probe {
            const char* what;
            int x, y;
            std::uint32_t colour;
        };
        const Probe probes[] = {
            {"the graphic's blue half", 120, 120, kBlue},
            {"its green half", 220, 120, kGreen},
            {"beside it", 290, 120, kWhite},
            {"the box after it, in its own colour", 108, 324, kRed},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(r.At(p.x, p.y), p.colour) << p.what << std::hex << " " << r.At(p.x, p.y);
    }
    std::filesystem::remove(file);
    lc::ErrCode code = 0;
    pageContent = [&code] {
        code = WritePageListsPS(nullptr);
        return lc::kNoErr;
    };
    const std::string gone = Print();
    EXPECT_EQ(code, lc::kErrRefused) << "the file is gone";
    EXPECT_NE(gone.find("tsi^65", gone.find("%%EndPageSetup")), std::string::npos)
        << "the save level is closed";
}

// What a Level 1 printer is told before the job in these tests: the language level 1, and
// each operator that came with Level 2 an undefined name of its own, so that the job stops
// where it calls one.
std::string Level1Interpreter()
{
    std::string text = "userdict begin /languagelevel 1 def\n";
    for (const char* op : {"setoverprint", "currentoverprint", "setstrokeadjust", "rectclip",
                           "rectfill", "rectstroke", "setcolorspace", "setcolor", "filter",
                           "setpagedevice", "currentpagedevice", "selectfont", "xshow",
                           "glyphshow", "findresource"})
        text += std::string("/") + op + " { Level2-" + op + " } def\n";
    text += "(<<) cvn { Level2-dictionary } def (>>) cvn { Level2-dictionary } def\n";
    return text + "end\n";
}

// A Level 1 printer gets the operators the page calls from the procset: the picture, the
// placed graphic in its clip and the box's fill and overprint print as on a later printer.
TEST_F(PagePicturesTest, ALevel1PrinterPrintsThePageWithTheProcsetsOwnOperators)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("lc-eps1-" + std::to_string(::getpid()) + ".eps");
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 110 60\n"
                            "0 0 1 setrgbcolor 10 10 moveto 60 10 lineto 60 60 lineto 10 60 "
                            "lineto closepath fill showpage\n%%EOF\n";
    ASSERT_NO_FATAL_FAILURE(KeepEpsFile(pub, file, eps));
    pub.AddObject(pub.PageObjects(), 10, &Picture<72, 72>);
    pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic, &PlacedEps<72, 288>);
    pub.AddObject(pub.PageObjects(), kSegKindBox, &RedBox<288, 72>);
    caps.capFlags = 0;
    const pstest::Raster later = PrintObjects();
    pstest::Raster first;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(Level1Interpreter() + text, &first, &log)) << log;
    std::filesystem::remove(file);
    ASSERT_EQ(first.width, later.width);
    EXPECT_TRUE(first.rgb == later.rgb) << "the same pixels";
    ExpectPixels(first, {
                            {"the picture", 100, 100, kRed},
                            {"the placed graphic", 120, 336, kBlue},
                            {"beside its drawing, inside its box", 220, 336, kWhite},
                            {"the box", 324, 108, kRed},
                        });
}

// A proof prints placed pictures and EPS graphics as placeholders, an EPS graphic's naming its
// file (escaped); on separations a picture, whose RGB pixels have no plates, prints as one.
TEST_F(PagePicturesTest, PlaceholdersStandForTheGraphicsAProofOrASeparationDoesNotPrint)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("lc-eps (a)b\\-" + std::to_string(::getpid()) + ".eps");
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 110 60\n"
                            "0 0 1 setrgbcolor 10 10 100 50 rectfill showpage\n%%EOF\n";
    ASSERT_NO_FATAL_FAILURE(KeepEpsFile(pub, file, eps));
    pub.AddObject(pub.PageObjects(), 10, &Picture<72, 72>);
    pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic, &PlacedEps<72, 288>);
    pub.AddObject(pub.PageObjects(), kSegKindBox, &RedBox<288, 72>);
    pageContent = [this] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        if (err == lc::kNoErr)
            err = WritePageListsPS(&record);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    };
    const std::string picturePlaceholder = "10 1440 1440 4320 4320 F b1`65\n";
    const std::string epsPlaceholder = "(lc-eps \\(a\\)b\\\\-" + std::to_string(::getpid()) +
                                       ".eps) 10 1440 5760 5440 7760 F e1`65\n";
    const struct {
        const char* what;
        std::uint16_t fileFlags, outputFlags;
        bool picture, epsFile;   // what prints of each: its own output, or its placeholder
    } cases[] = {
        {"composite", 0, kOutputComposite, true, true},
        {"a proof", kFilePlaceholders, kOutputComposite, false, false},
        {"separations", 0, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record.fileFlags = c.fileFlags;
        record.outputFlags = c.outputFlags;
        text = Print();
        EXPECT_EQ(text.find(picturePlaceholder) == std::string::npos, c.picture);
        EXPECT_EQ(text.find("cjc^65\n") != std::string::npos, c.picture);
        EXPECT_EQ(text.find(epsPlaceholder) == std::string::npos, c.epsFile);
        EXPECT_EQ(text.find("%%BeginDocument:") != std::string::npos, c.epsFile);
        EXPECT_NE(text.find("yyq65\n"), std::string::npos) << "the box prints";
    }
    if (pstest::Interpreter().empty()) {
        std::filesystem::remove(file);
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    }
    record.fileFlags = kFilePlaceholders;
    record.outputFlags = kOutputComposite;
    text = Print();
    std::filesystem::remove(file);
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
    EXPECT_EQ(pstest::LintDSC(text), "");
    ExpectPixels(r, {
                        {"the picture's placeholder: its diagonals crossing", 144, 144, 0x7F7F7F},
                        {"its left edge", 72, 180, 0x7F7F7F},
                        {"inside it, off its lines, where its red pixels would be", 100, 130,
                         kWhite},
                        {"the EPS graphic's placeholder: its top edge", 200, 288, 0x7F7F7F},
                        {"inside it, where its blue drawing would be", 220, 350, kWhite},
                        {"the box, printed as ever", 324, 108, kRed},
                    });
    // The file's name in the placeholder's corner: dark pixels there, none off the text.
    int dark = 0;
    for (int y = 290; y < 298; ++y)
        for (int x = 76; x < 120; ++x)
            dark += r.At(x, y) != kWhite ? 1 : 0;
    EXPECT_GT(dark, 10) << "the name written";
}

TEST(ImageClipRect, APictureTakesInItsBleedBeyondThePageAtThePrintScale)
{
    const ShortRect page{0, 0, 12240, 15840};
    PRINTREC file4{};
    file4.fileFlags = kFileToFile | 4;
    file4.colorFlags = kColorFileBleed;
    PRINTREC file0 = file4;
    file0.fileFlags = kFileToFile;
    PRINTREC half{};
    half.scale = 500;
    const struct {
        const char* what;
        ShortRect bounds;
        const PRINTREC* record;
        ShortRect expect;
    } cases[] = {
        {"inside the page", {1440, 1440, 4320, 4320}, nullptr, {1440, 1440, 4320, 4320}},
        {"across the left edge: 180 of bleed", {-1440, 1440, 1440, 4320}, nullptr,
         {-180, 1440, 1440, 4320}},
        {"a file of mode 4 that asks for it: an inch", {-2880, 1440, 1440, 4320}, &file4,
         {-1440, 1440, 1440, 4320}},
        {"a file of mode 0: the usual bleed", {-2880, 1440, 1440, 4320}, &file0,
         {-180, 1440, 1440, 4320}},
        {"at 50 %: twice the bleed on the page", {-1440, 1440, 1440, 4320}, &half,
         {-360, 1440, 1440, 4320}},
        {"across the bottom right corner", {12000, 15000, 13000, 16500}, nullptr,
         {12000, 15000, 12420, 16020}},
        {"off the page, within the bleed", {-2980, 1440, -100, 4320}, nullptr,
         {-180, 1440, -100, 4320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT seg{};
        seg.bounds = c.bounds;
        EXPECT_EQ(GetImageClipRect(page, seg, c.record), c.expect);
    }
    SEGMENT beyond{};
    beyond.bounds = ShortRect{-2980, 1440, -200, 4320};
    EXPECT_TRUE(GetImageClipRect(page, beyond, nullptr).Empty()) << "beyond the bleed";
}

// A picture across the page's edge prints its bleed, and one just off the page within the
// bleed still prints; the job asks for the clip in its own record.
TEST_F(PagePicturesTest, APictureAcrossThePageEdgePrintsItsBleed)
{
    pub.AddObject(pub.PageObjects(), 10, [](SEGMENT* seg) {
        Picture<72, 72>(seg);
        seg->bounds = ShortRect{-1440, 1440, 1440, 4320};
    });
    pub.AddObject(pub.PageObjects(), 10, [](SEGMENT* seg) {
        Picture<72, 72>(seg);
        seg->bounds = ShortRect{-2980, 5760, -100, 8640};
    });
    pub.AddObject(pub.PageObjects(), 10, [](SEGMENT* seg) {
        Picture<72, 72>(seg);
        seg->bounds = ShortRect{-2980, 10080, -200, 12960};
    });
    caps.capFlags = kCapLevel2;
    pageContent = [this] { return WritePageListsPS(&record); };
    const std::string job = Print();
    EXPECT_NE(job.find("-180 1440 1620 2880 rectclip\n"), std::string::npos) << job.substr(0, 3000);
    EXPECT_NE(job.find("-180 5760 80 2880 rectclip\n"), std::string::npos);
    EXPECT_EQ(job.find(" 10080 "), std::string::npos) << "the picture beyond the bleed";
}

// A cropped picture prints the part its crop shows, at the size the whole picture has on the
// page; a turned one prints turned about its place, as the screen shows it.
TEST_F(PagePicturesTest, CroppedAndTurnedPicturesPrintInTheirPlace)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    // The top right quarter (green) of the two by two picture, over (72, 72)-(144, 144).
    pub.AddObject(pub.PageObjects(), 10, [](SEGMENT* seg) {
        Picture<72, 72>(seg);
        seg->bounds = ShortRect{1440, 1440, 2880, 2880};
        seg->graphic.rect32 = ShortRect{1, 0, 2, 1};
        seg->graphic.rect40 = ShortRect{0, 0, 2, 2};
    });
    // The whole picture turned by half a turn over (288, 72)-(432, 216): its top left corner
    // (red) comes to the bottom right.
    const std::int32_t turned = pub.AddObject(pub.PageObjects(), 10, &Picture<288, 72>);
    {
        CurrentPubChange change;
        ASSERT_EQ(FSNewList(pub.Store(), kSegXformRecordType, &change->settings.transformListId),
                  lc::kNoErr);
    }
    SEGMENT* seg = Lock(pub.PageObjects(), turned);
    ASSERT_NE(seg, nullptr);
    SEGXFORM x{};
    x.rotation = 180000;
    x.baseRect = seg->bounds;
    x.refPoint = ShortPoint{seg->bounds.right, seg->bounds.bottom};
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, seg), lc::kNoErr);
    ASSERT_EQ(MarkListDirty(pub.PageObjects()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(pub.PageObjects()), lc::kNoErr);
    for (const std::uint32_t level : {kCapLevel2, 0u}) {
        SCOPED_TRACE(level != 0 ? "Level 2" : "Level 1");
        caps.capFlags = level;
        const pstest::Raster r = PrintObjects();
        ASSERT_EQ(r.width, 612);
        ExpectPixels(r, {
                            {"the crop's top left", 80, 80, kGreen},
                            {"the crop's bottom right", 136, 136, kGreen},
                            {"left of the crop, where the red quarter would be", 60, 100, kWhite},
                            {"below the crop, where the white and blue quarters would be", 100,
                             160, kWhite},
                            {"the turned picture's top left: its white quarter", 324, 108, kWhite},
                            {"its top right: blue", 396, 108, kBlue},
                            {"its bottom left: green", 324, 180, kGreen},
                            {"its bottom right: red", 396, 180, kRed},
                        });
    }
}

// A turned EPS graphic prints turned as the screen shows it: its drawing over its unturned
// rectangle under its transform, not upright in the box around it.
TEST_F(PagePicturesTest, ATurnedEpsGraphicPrintsTurned)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("lc-eps-turned-" + std::to_string(::getpid()) + ".eps");
    // Blue on the left half, green on the right.
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 110 60\n"
                            "0 0 1 setrgbcolor 10 10 50 50 rectfill 0 1 0 setrgbcolor "
                            "60 10 50 50 rectfill showpage\n%%EOF\n";
    ASSERT_NO_FATAL_FAILURE(KeepEpsFile(pub, file, eps));
    // 200 by 100 points over (72, 288), turned a quarter turn counter-clockwise about its
    // centre (172, 338): 100 by 200 points from (122, 238), its left end at the bottom.
    const std::int32_t key = pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic,
                                           &PlacedEps<72, 288>);
    ASSERT_NO_FATAL_FAILURE(Turn(key, 90000, ShortRect{-2000, -1000, 2000, 1000},
                                 ShortPoint{3440, 6760}, ShortRect{2440, 4760, 4440, 8760}));
    const pstest::Raster r = PrintObjects();
    std::filesystem::remove(file);
    ASSERT_EQ(r.width, 612);
    ExpectPixels(r, {
                        {"the drawing's left half, across the bottom: left", 140, 400, kBlue},
                        {"and right", 204, 400, kBlue},
                        {"its right half, across the top: left", 140, 270, kGreen},
                        {"and right", 204, 270, kGreen},
                        {"left of the turned drawing", 110, 338, kWhite},
                    });
}

// A turned picture's placeholder turns with it: its box and diagonals are the picture's
// unturned rectangle under the picture's transform, not the upright box around it.
TEST_F(PagePicturesTest, ATurnedPicturesPlaceholderTurnsWithIt)
{
    // A 144-point square over (288, 72) turned by an eighth of a turn about its centre
    // (360, 144): a diamond whose corners lie 101.8 points from the centre.
    const std::int32_t turned = pub.AddObject(pub.PageObjects(), 10, &Picture<288, 72>);
    // The bounds the object keeps: the upright box around the diamond.
    ASSERT_NO_FATAL_FAILURE(Turn(turned, 45000, ShortRect{-1440, -1440, 1440, 1440},
                                 ShortPoint{7200, 2880}, ShortRect{5164, 844, 9236, 4916}));
    record.fileFlags = kFilePlaceholders;
    pageContent = [this] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        if (err == lc::kNoErr)
            err = WritePageListsPS(&record);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    };
    text = Print();
    EXPECT_NE(text.find("10 -1440 -1440 1440 1440 0.707107 "), std::string::npos)
        << "the unturned rectangle and the turn";
    EXPECT_EQ(text.find(" F b1`65\n"), std::string::npos) << "no upright placeholder";
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
    // Grey pixels in the 7-point square about (x, y).
    const auto grey = [&r](int x, int y) {
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                n += r.At(x + dx, y + dy) != kWhite ? 1 : 0;
        return n;
    };
    struct Probe {
        const char* what;
        int x, y;
        bool inked;
    } probes[] = {
        {"the diamond's upper left edge, a quarter along", 283, 118, true},
        {"its lower right edge, a quarter along", 437, 170, true},
        {"its diagonal from the top corner down", 360, 90, true},
        {"its diagonal across, right of the centre", 420, 144, true},
        {"the upright box's left edge, up from the corner", 258, 70, false},
        {"the upright box's diagonal", 290, 76, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(grey(p.x, p.y) > 0, p.inked) << p.what;
}

// The file test links name: link 7 the path below, any other none.
std::string g_linkedPath;
lc::ErrCode TestLinkedFile(const PUBCONTEXT*, std::int32_t linkId, char* out, std::size_t size)
{
    if (linkId != 7 || g_linkedPath.empty() || g_linkedPath.size() >= size)
        return lc::kErrRefused;
    std::memcpy(out, g_linkedPath.c_str(), g_linkedPath.size() + 1);
    return lc::kNoErr;
}

// A picture whose stored copy is cut short or gone prints the file its link names, in colour
// or grey on either level; without a file that reads, a cut copy is refused and a picture
// without one prints its placeholder.
TEST_F(PagePicturesTest, APictureWithoutAWholeStoredCopyPrintsItsLinkedFile)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lc-linked-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    lc::image::Image colour;   // blue, red over green, white: not the stored copy's quarters
    colour.width = colour.height = 2;
    colour.planes = 3;
    colour.mode = lc::image::PixelMode::Rgb;
    colour.pixels = {0, 0, 255, 255, 0, 0, 0, 255, 0, 255, 255, 255};
    lc::image::Image grey;     // black over white
    grey.width = 1;
    grey.height = 2;
    grey.planes = 1;
    grey.pixels = {0, 255};
    const std::string colourFile = (dir / "colour.png").string();
    const std::string greyFile = (dir / "grey.png").string();
    ASSERT_EQ(lc::image::WriteImageFile(colourFile, colour), lc::kNoErr);
    ASSERT_EQ(lc::image::WriteImageFile(greyFile, grey), lc::kNoErr);
    // A stored copy cut short in its pixels.
    std::vector<std::uint8_t> cut = StoredCopy(kQuarters);
    cut.resize(cut.size() - 20);
    std::int16_t cutId = -1;
    ASSERT_NO_FATAL_FAILURE(StoreBytes(pub, 14, cut, &cutId));
    static std::int16_t s_cutId;
    s_cutId = cutId;
    const std::int32_t picture = pub.AddObject(pub.PageObjects(), 10, [](SEGMENT* seg) {
        Picture<72, 72>(seg);
        seg->graphic.dataListId = s_cutId;
        seg->graphic.linkId = 7;
    });
    LinkServices links = NeutralLinks();
    links.linkedFilePath = &TestLinkedFile;
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);

    const struct {
        const char* what;
        std::uint32_t level;
        const std::string* file;
        std::uint32_t quarters[4];   // top left, top right, bottom left, bottom right
    } cases[] = {
        {"the colour file, Level 2", kCapLevel2, &colourFile, {kBlue, kRed, kGreen, kWhite}},
        {"the colour file, Level 1", 0, &colourFile, {kBlue, kRed, kGreen, kWhite}},
        {"the grey file, Level 2", kCapLevel2, &greyFile, {0, 0, kWhite, kWhite}},
        {"the grey file, Level 1", 0, &greyFile, {0, 0, kWhite, kWhite}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        caps.capFlags = c.level;
        g_linkedPath = *c.file;
        const pstest::Raster r = PrintObjects();
        ASSERT_EQ(r.width, 612);
        const int xs[4] = {100, 180, 100, 180}, ys[4] = {100, 100, 180, 180};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.At(xs[i], ys[i]), c.quarters[i]) << "quarter " << i << std::hex << " "
                                                         << r.At(xs[i], ys[i]);
    }

    // The file gone: the cut copy is refused, with nothing of the picture written.
    g_linkedPath = (dir / "gone.png").string();
    lc::ErrCode code = 0;
    pageContent = [&code] {
        code = WritePageListsPS(nullptr);
        return lc::kNoErr;
    };
    const std::string refused = Print();
    EXPECT_EQ(code, lc::kErrRefused);
    EXPECT_EQ(refused.find("cjc^65", refused.find("%%EndPageSetup")), std::string::npos);
    // A picture without a stored copy and without a file: its placeholder.
    SEGMENT* seg = Lock(pub.PageObjects(), picture);
    ASSERT_NE(seg, nullptr);
    seg->graphic.dataListId = -1;
    ASSERT_EQ(MarkListDirty(pub.PageObjects()), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(pub.PageObjects()), lc::kNoErr);
    const std::string placeholder = Print();
    EXPECT_EQ(code, lc::kNoErr);
    EXPECT_NE(placeholder.find("10 1440 1440 4320 4320 F b1`65\n"), std::string::npos);
    // ... and with its file back, the file.
    g_linkedPath = colourFile;
    const pstest::Raster back = PrintObjects();
    EXPECT_EQ(back.At(100, 100), kBlue);
    EXPECT_EQ(RegisterServices(NeutralLinks()), lc::kNoErr);
    g_linkedPath.clear();
    std::filesystem::remove_all(dir);
}

// An EPS graphic placed from a file that has since moved, linked to where it lies now, and
// keeping the picture's quarters as its screen preview.
template <int X, int Y>
void LinkedEps(SEGMENT* seg)
{
    PlacedEps<X, Y>(seg);
    seg->builtIn.word52 = 7;
    seg->builtIn.word48 = g_copyId;
}

// An EPS graphic whose file moved prints the file its link names; with no file of it left,
// the preview it keeps, not a refused page.
TEST_F(PagePicturesTest, AnEpsGraphicPrintsItsLinkedFileElseItsPreview)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::filesystem::path placed = std::filesystem::temp_directory_path() /
                                         ("lc-eps-placed-" + std::to_string(::getpid()) + ".eps");
    const std::filesystem::path moved = std::filesystem::temp_directory_path() /
                                        ("lc-eps-moved-" + std::to_string(::getpid()) + ".eps");
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 110 60\n"
                            "0 0 1 setrgbcolor 10 10 50 50 rectfill 0 1 0 setrgbcolor "
                            "60 10 50 50 rectfill showpage\n%%EOF\n";
    ASSERT_NO_FATAL_FAILURE(KeepEpsFile(pub, placed, eps));
    std::filesystem::rename(placed, moved);
    g_linkedPath = moved.string();
    LinkServices links = NeutralLinks();
    links.linkedFilePath = &TestLinkedFile;
    ASSERT_EQ(RegisterServices(links), lc::kNoErr);
    pub.AddObject(pub.PageObjects(), kSegKindBuiltInGraphic, &LinkedEps<72, 72>);

    const pstest::Raster linked = PrintObjects();
    EXPECT_EQ(pstest::LintDSC(text), "");
    EXPECT_NE(text.find("%%BeginDocument: " + moved.string() + "\n"), std::string::npos);
    ExpectPixels(linked, {
                             {"the linked file's blue half", 120, 120, kBlue},
                             {"its green half", 220, 120, kGreen},
                         });
    // Relinked to another file: that file's own section and box, as a binary header names
    // them, over the graphic's bounds; without a box of its own the file is not taken.
    const std::string another = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: (test)\n%%BoundingBox: 0 0 "
                              "20 10\n%%EndComments\n1 0 0 setrgbcolor 0 0 10 10 rectfill 0 0 "
                              "1 setrgbcolor 10 0 10 10 rectfill showpage\n%%EOF\n";
    std::vector<std::uint8_t> binary = {0xC5, 0xD0, 0xD3, 0xC6};
    Put32(&binary, 40);
    Put32(&binary, static_cast<std::uint32_t>(another.size()));
    binary.resize(40, 0);
    binary.insert(binary.end(), another.begin(), another.end());
    binary.resize(binary.size() + 300, 'x');   // a preview after the section
    std::ofstream(moved, std::ios::binary)
        .write(reinterpret_cast<const char*>(binary.data()),
               static_cast<std::streamsize>(binary.size()));
    const pstest::Raster relinked = PrintObjects();
    EXPECT_EQ(pstest::LintDSC(text), "");
    EXPECT_NE(text.find("1 0 0 setrgbcolor 0 0 10 10 rectfill"), std::string::npos);
    EXPECT_EQ(text.find("xxx"), std::string::npos) << "nothing past the section";
    ExpectPixels(relinked, {
                               {"the other file's red half", 120, 120, kRed},
                               {"its blue half", 220, 120, kBlue},
                           });
    std::string noBox = another;
    noBox.replace(noBox.find("%%BoundingBox: 0 0 20 10"), 24, "%%BoundingBox: (atend)");
    std::ofstream(moved, std::ios::binary) << noBox;
    PrintObjects();
    EXPECT_EQ(text.find("%%BeginDocument:"), std::string::npos);
    // A linked file of other content is not taken for the graphic's.
    std::ofstream(moved, std::ios::binary) << "short";
    const pstest::Raster other = PrintObjects();
    EXPECT_EQ(text.find("%%BeginDocument:"), std::string::npos);
    std::filesystem::remove(moved);
    const pstest::Raster preview = PrintObjects();
    EXPECT_EQ(text.find("%%BeginDocument:"), std::string::npos);
    for (const pstest::Raster* r : {&other, &preview})
        ExpectPixels(*r, {
                             {"the preview's top left quarter", 100, 90, kRed},
                             {"its top right quarter", 240, 90, kGreen},
                             {"its bottom left quarter", 100, 150, kBlue},
                         });
    g_linkedPath.clear();
    EXPECT_EQ(RegisterServices(NeutralLinks()), lc::kNoErr);
}

}  // namespace
