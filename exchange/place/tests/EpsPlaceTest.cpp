// Placing EPS files: the header and comment reader, the size a bounding box gives, and File >
// Place of an EPS making a kind-11 graphic with its kept data, preview, colours and stored
// copy; bad files leave nothing behind.
#include "app/framework/tests/DialogFixture.h"
#include "exchange/filters/EpsFile.h"
#include "exchange/filters/EpsImport.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/tests/GraphicPlaceFixture.h"

#include "color/GraphicColors.h"
#include "color/tests/ColorListBuilder.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the EPS code from the inside out. Texts built in memory go to ParseEps, whose EpsInfo
// gives the box that EpsExtentTwips turns into a rectangle in twips. The fixture tests then write
// such texts to disk, place them into the current publication, and follow the ids in the resulting
// segment to the kept EPS data, the preview list and the link record. Tests that need a painted
// preview skip themselves when ghostscript is absent, while the header, size and kept-text tests
// run everywhere. The bad-file test compares the number of store lists before and after, so
// anything a failed place leaves in the store shows up.
std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Sets the flag along with the corners, because EpsExtentTwips refuses an EpsInfo without a box.
// The corners are taken as given, so a caller can also build an empty or reversed box.
EpsInfo Box(double x1, double y1, double x2, double y2)
{
    EpsInfo eps;
    eps.hasBoundingBox = true;
    eps.x1 = x1, eps.y1 = y1, eps.x2 = x2, eps.y2 = y2;
    return eps;
}

// A point is 20 twips, so the first row's 120 x 181 points give 2400 x 3620. A side that fits in
// 32767 starts at 0; a longer one is centred on 0, as 40000 becomes -20000 to 20000. The widest
// side 16-bit coordinates can span is 65535.
TEST(EpsSize, BothSidesScaleByOneFactor)
{
    // In the 4000 x 1000 row the sides are 80000 x 20000 twips. The factor 65535 / 80000 brings
    // the height to 16383.75, and the fraction is dropped. In the row of 10^9 points the height
    // would shrink to less than one twip, yet it stays 1, so no accepted box collapses to an empty
    // rectangle.
    const struct {
        double x1, y1, x2, y2;
        ShortRect want;
    } cases[] = {
        {251, 331, 371, 512, ShortRect(0, 0, 2400, 3620)},           // the Tk logo
        {0, 0, 2000, 1000, ShortRect(-20000, 0, 20000, 20000)},      // wide: centred on 0
        {0, 0, 1000, 2000, ShortRect(0, -20000, 20000, 20000)},
        {0, 0, 3276.75, 3276.75, ShortRect(-32768, -32768, 32767, 32767)},   // 65535 a side
        // Wider than 65535 twips: the other side keeps the proportion (16383, not 20000).
        {0, 0, 4000, 1000, ShortRect(-32768, 0, 32767, 16383)},
        {-10, -10, 1e9, 100, ShortRect(-32768, 0, 32767, 1)},         // 10^9 points
        {0, 0, 0.04, 0.04, ShortRect(0, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        ShortRect r{};
        // The right edge serves as the label because it differs in each row. The code is asserted
        // first, since the rectangle means nothing after a failure.
        ASSERT_EQ(EpsExtentTwips(Box(c.x1, c.y1, c.x2, c.y2), &r), lc::kNoErr) << c.x2;
        EXPECT_EQ(r.left, c.want.left) << c.x2;
        EXPECT_EQ(r.top, c.want.top) << c.x2;
        EXPECT_EQ(r.right, c.want.right) << c.x2;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.x2;
    }
    // No box, or an empty or reversed one: the failed bounding box.
    ShortRect r{};
    EXPECT_EQ(EpsExtentTwips(EpsInfo{}, &r), lc::kErrRefused);
    // In turn: no width, the right edge left of the left one, and the top below the bottom. One
    // bad side is enough for a refusal.
    for (const EpsInfo& bad : {Box(10, 0, 10, 5), Box(10, 0, 5, 5), Box(0, 5, 10, -5)})
        EXPECT_EQ(EpsExtentTwips(bad, &r), lc::kErrRefused);
}

// Holds the awkward cases of the comment syntax together: CRLF line ends, values continued on %%+
// lines, and a name with escaped parentheses. The doubled backslashes are C++ escapes, so the file
// itself holds one before each parenthesis. TCL RED is named first but defined second in its list,
// so definitions have to be matched by name and not by position.
const char kColoured[] =
    "%!PS-Adobe-3.0 EPSF-3.0\r\n"
    "%%BoundingBox: 251 331 371 512\r\n"
    "%%DocumentCustomColors: (TCL RED)\r\n"
    "%%+ (Sky \\(light\\))\r\n"
    "%%CMYKCustomColor: 0 0.45 1 0 (Orange)\r\n"
    "%%+ 0 0.79 0.91 0 (TCL RED)\r\n"
    "%%RGBCustomColor: 0.5 0.75 1 (Sky \\(light\\))\r\n"
    "%%EndComments\r\n"
    "%%BoundingBox: 0 0 1 1\r\n"
    "0 setgray 251 331 50 50 rectfill\r\n";

TEST(EpsComments, BoundingBoxAndCustomColours)
{
    const auto bytes = Bytes(kColoured);
    EpsInfo eps;
    // The parser gets a pointer and a length, and the vector adds no terminating zero, so reading
    // has to stop at the length.
    ASSERT_EQ(ParseEps(bytes.data(), bytes.size(), &eps), lc::kNoErr);
    ASSERT_TRUE(eps.hasBoundingBox);
    EXPECT_EQ(eps.x1, 251);
    EXPECT_EQ(eps.y2, 512);   // the one after %%EndComments is not the header's
    ASSERT_EQ(eps.colors.size(), 2u);   // Orange is defined but not named
    // The colours come in the order in which the header names them, not the order of their
    // definitions: TCL RED is first although Orange is defined before it.
    EXPECT_EQ(eps.colors[0].name, "TCL RED");
    ASSERT_TRUE(eps.colors[0].hasCmyk);
    // 0.79 is the second component on the continued line. A value of 0.45 here would mean that
    // Orange's definition had been taken for TCL RED.
    EXPECT_DOUBLE_EQ(eps.colors[0].cmyk[1], 0.79);
    EXPECT_FALSE(eps.colors[0].hasRgb);
    // The backslashes are gone from the name, and the inner parentheses did not end it early.
    EXPECT_EQ(eps.colors[1].name, "Sky (light)");
    ASSERT_TRUE(eps.colors[1].hasRgb);
    EXPECT_DOUBLE_EQ(eps.colors[1].rgb[1], 0.75);
}

// With (atend) the header only promises a box, so the parser has to go on past %%EndComments to
// the trailer. This is the opposite of the coloured text, where a later box is ignored because the
// header already gave one.
TEST(EpsComments, DeferredBoundingBoxIsReadFromTheTrailer)
{
    const std::string text = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%EndComments\n"
                             "0 0 moveto\n%%Trailer\n%%BoundingBox: 5 6 105 56\n%%EOF\n";
    const auto bytes = Bytes(text);
    EpsInfo eps;
    ASSERT_EQ(ParseEps(bytes.data(), bytes.size(), &eps), lc::kNoErr);
    ASSERT_TRUE(eps.hasBoundingBox);
    EXPECT_EQ(eps.x1, 5);
    EXPECT_EQ(eps.y2, 56);
}

// Writes the four offsets and lengths exactly as passed, without checking them against the text,
// so that a test can describe sections that do not fit. The header is 4 + 6 * 4 + 2 = 30 bytes,
// which is why callers give 30 as the PostScript offset and 30 plus its length as the preview's.
std::string BinaryEps(std::uint32_t psOffset, std::uint32_t psLength, std::uint32_t tiffOffset,
                      std::uint32_t tiffLength, const std::string& ps, std::size_t tail)
{
    std::string out("\xC5\xD0\xD3\xC6", 4);
    // The two zeros are the offset and length of a metafile section, which these files do not
    // have.
    for (std::uint32_t v : {psOffset, psLength, 0u, 0u, tiffOffset, tiffLength}) {
        // Lowest byte first whatever the host's byte order, as the header requires: 30 is written
        // as 1E 00 00 00.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    }
    out += "\xFF\xFF";
    out += ps;
    // The tail stands in for a preview section by its length only; its letters are not a TIFF.
    out += std::string(tail, 'T');
    return out;
}

TEST(EpsComments, BinaryHeaderSectionsMustLieInsideTheFile)
{
    const std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 20\n%%EndComments\n";
    const auto n = static_cast<std::uint32_t>(ps.size());
    {
        // The preview begins right behind the PostScript and its 8 bytes end exactly at the end of
        // the file, so the largest section that fits is accepted.
        const auto bytes = Bytes(BinaryEps(30, n, 30 + n, 8, ps, 8));
        EpsInfo eps;
        ASSERT_EQ(ParseEps(bytes.data(), bytes.size(), &eps), lc::kNoErr);
        EXPECT_TRUE(eps.binaryHeader);
        EXPECT_EQ(eps.psOffset, 30u);
        EXPECT_EQ(eps.tiffLength, 8u);
        EXPECT_EQ(eps.y2, 20);
    }
    // The wrapping case adds up to 0x100000010, which is 16 in 32 bits and would look like a
    // section inside the file. The preview case misses by a single byte: it claims 9 where 8
    // follow.
    const std::string bad[] = {
        BinaryEps(30, n + 1, 0, 0, ps, 0),                 // PostScript past the end
        BinaryEps(0xFFFFFFF0u, 0x20, 0, 0, ps, 0),         // an offset that wraps
        BinaryEps(30, n, 30 + n, 9, ps, 8),                // the preview past the end
        BinaryEps(30, 0, 0, 0, ps, 0),                     // no PostScript
        std::string("\xC5\xD0\xD3\xC6\x1E", 5),           // a header cut short
        "GIF89a not an EPS",
    };
    for (const std::string& b : bad) {
        const auto bytes = Bytes(b);
        EpsInfo eps;
        // A marker value that shows whether the parser wrote to the result before it found the
        // damage.
        eps.psLength = 77;
        EXPECT_EQ(ParseEps(bytes.data(), bytes.size(), &eps), kErrEpsDamaged);
        EXPECT_EQ(eps.psLength, 77u);   // untouched
    }
}

// Tests for the executable at one fixed path and does not search PATH, so a ghostscript installed
// elsewhere counts as absent and the tests that need it are skipped.
bool HaveGhostscript()
{
    return ::access("/usr/bin/gs", X_OK) == 0;
}

class EpsPlaceTest : public GraphicPlaceFixture {
protected:
    // Counts by trying to open each id from 1 to 399 and closing those that open. The number has
    // meaning only in comparison with an earlier count of the same store, and lists with higher
    // ids are not seen.
    std::uint32_t ListCount()
    {
        std::uint32_t n = 0;
        for (std::int16_t id = 1; id < 400; ++id) {
            HSTORELIST list = 0;
            if (FSOpenList(CurrentPub().store, id, 0, &list) == lc::kNoErr) {
                ++n;
                lc::IgnoreCode(FSCloseList(list), "read only");
            }
        }
        return n;
    }
};

// The box of 100 x 50 points is what the numbers below derive from: 2000 x 1000 twips on the page
// and a preview of 100 x 50 pixels.
const char kPlain[] = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n"
                      "1 0 0 setrgbcolor 0 0 50 50 rectfill\n%%EOF\n";

TEST_F(EpsPlaceTest, AnEpsBecomesABuiltInGraphicSizedByItsBox)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    const std::string path = File("plain.eps", kPlain);
    LINKOPTIONS options{};
    InitLinkOptions(&options, nullptr);
    // Switches the stored copy off, so the link record checked at the end has to hold -1 as its
    // data list.
    options.store = 0;
    ASSERT_EQ(Place(path, &options), lc::kNoErr);
    const HSTORELIST list = CurrentPub().pageObjects;
    ASSERT_EQ(FSGetListElementCount(list), 1u);
    SEGMENT seg{};
    ASSERT_EQ(FSReadBytes(list, 0, 1, &seg), lc::kNoErr);
    EXPECT_EQ(GetSegKind(seg), kSegKindBuiltInGraphic);
    const ShortRect bounds = seg.bounds;
    EXPECT_EQ(bounds.right - bounds.left, 2000);
    EXPECT_EQ(bounds.bottom - bounds.top, 1000);
    // The frame holds the size in points, 100 x 50, while the segment's bounds hold the same size
    // in twips.
    const ShortRect frame = seg.builtIn.rect40;
    EXPECT_EQ(frame.right, 100);
    EXPECT_EQ(frame.bottom, 50);
    // The kept EPS data, and the preview kept as a 16-bit metafile.
    EpsInfo kept;
    std::string keptPath;
    ASSERT_EQ(ReadEPSData(CurrentPub().store, seg.builtIn.dataListId, &kept, &keptPath), lc::kNoErr);
    EXPECT_EQ(keptPath, path);
    EXPECT_EQ(kept.x2, 100);
    // 10 is also the segment kind that a placed 16-bit metafile has.
    EXPECT_EQ(seg.builtIn.byte50, 10);
    // The expected size is 15092 bytes. The record takes 28 before its bitmap: 6 for its size and
    // function and 22 for its parameters. Next comes the 40-byte bitmap header, then 50 rows of
    // 300 bytes, which need no padding because 300 is a multiple of 4.
    HSTORELIST preview = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, seg.builtIn.word48, 0, &preview), lc::kNoErr);
    // The header, one StretchDIB of a 100 x 50 24-bit DIB, the end record.
    EXPECT_EQ(FSGetListElementCount(preview), 18u + 28u + 40u + 100u * 50u * 3u + 6u);
    ASSERT_EQ(FSCloseList(preview), lc::kNoErr);
    // Its link, without a stored copy.
    LINKREC link{};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(GetLinkRecord(&ctx, -1, seg.builtIn.word52, &link), lc::kNoErr);
    const std::int16_t copy = link.dataListId;
    EXPECT_EQ(copy, -1);
    EXPECT_EQ(link.format, kLinkFormatEps);
}

// PostScript text an older publication kept becomes kept EPS data that reads back as the
// text's own comments; text that is not an EPS with a bounding box gives none.
TEST_F(EpsPlaceTest, KeptTextBecomesKeptEpsData)
{
    const auto bytes = Bytes(kColoured);
    std::vector<std::uint8_t> block;
    ASSERT_EQ(EpsDataFromText(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &block),
              lc::kNoErr);
    std::int16_t id = -1;
    ASSERT_EQ(WriteByteList(CurrentPub().store, kEpsDataListType, block, &id), lc::kNoErr);
    EpsInfo kept;
    // Filled beforehand so that the empty path below proves the reader set it; text that came
    // without a file has no path to report.
    std::string keptPath = "x";
    ASSERT_EQ(ReadEPSData(CurrentPub().store, id, &kept, &keptPath), lc::kNoErr);
    EXPECT_EQ(keptPath, "");
    EXPECT_EQ(kept.x1, 251);
    EXPECT_EQ(kept.y2, 512);
    ASSERT_EQ(kept.colors.size(), 2u);
    EXPECT_EQ(kept.colors[1].name, "Sky (light)");
    // The first text lacks a box and the second lacks the PostScript start. Here a missing box
    // counts as damaged, whereas placing a file without one ends in kErrRefused.
    for (const std::string bad : {"%!PS\n%%EndComments\n", "not PostScript"}) {
        const auto text = Bytes(bad);
        // Gives the block old content, so the failure has to be reported whatever the caller's
        // vector held.
        block.assign(3, 1);
        EXPECT_EQ(EpsDataFromText(text.data(), static_cast<std::uint32_t>(text.size()), &block),
                  kErrEpsDamaged)
            << bad;
    }
}

TEST_F(EpsPlaceTest, AStoredCopyWhenTheOptionsAskForOne)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    const std::string path = File("plain.eps", kPlain);
    LINKOPTIONS options{};
    InitLinkOptions(&options, nullptr);
    options.store = 1;
    // The file is 107 bytes, well below the limit, so no answer to a dialog is prepared here.
    options.sizeKb = 1;   // a file of up to 1 KB is kept without a question
    ASSERT_EQ(Place(path, &options), lc::kNoErr);
    SEGMENT seg{};
    ASSERT_EQ(FSReadBytes(CurrentPub().pageObjects, 0, 1, &seg), lc::kNoErr);
    LINKREC link{};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(GetLinkRecord(&ctx, -1, seg.builtIn.word52, &link), lc::kNoErr);
    const std::int16_t copyId = link.dataListId;
    ASSERT_NE(copyId, -1);
    HSTORELIST copy = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, copyId, 0, &copy), lc::kNoErr);
    // Sized from the list, so the comparison at the end catches a copy that is too long or too
    // short as well as changed bytes.
    std::string bytes(FSGetListElementCount(copy), '\0');
    ASSERT_EQ(FSReadBytes(copy, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data()),
              lc::kNoErr);
    ASSERT_EQ(FSCloseList(copy), lc::kNoErr);
    EXPECT_EQ(bytes, kPlain);
}

// A file larger than the options keep without a question: dialog 62 asks, with its name and
// size; "store" keeps the copy, "link only" keeps none; with link prompts off nobody is asked
// and the copy is kept.
TEST_F(EpsPlaceTest, ALargeFileIsStoredOnlyWhenTheUserAgrees)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    // 2,600 bytes: 3 KB as the question counts.
    const std::string path = File("large.eps", std::string(kPlain) + "%" + std::string(2500, 'x') + "\n");
    LINKOPTIONS options{};
    InitLinkOptions(&options, nullptr);
    options.store = 1;
    options.sizeKb = 0;
    options.prefs[2] = 2;   // below 2 KB without a question
    // Returns the data list id of the link of the object at this index, or -1 without a copy. Each
    // place adds one object, so 0, 1 and 2 are the three placings in order. It uses EXPECT because
    // the ASSERT macros cannot be used in a function that returns a value.
    const auto storedCopy = [&](std::uint32_t index) {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(CurrentPub().pageObjects, index, 1, &seg), lc::kNoErr);
        LINKREC link{};
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        EXPECT_EQ(GetLinkRecord(&ctx, -1, seg.builtIn.word52, &link), lc::kNoErr);
        const std::int16_t copy = link.dataListId;
        return copy;
    };
    // Has to be called before Place, which does not return until its dialog is answered. The
    // responder keeps copies of the two pointers and writes through them later, so the strings
    // must outlive the placing. Button 2 stores the copy and button 1 only links.
    const auto answer = [](int button, std::string* name, std::string* size) {
        dialogtest::Drive([=](HWND dialog) {
            *name = dialogtest::ItemText(dialog, 3);
            *size = dialogtest::ItemText(dialog, 4);
            dialogtest::Click(dialog, button);
        });
    };
    // Drops responders left over from earlier tests, which would otherwise answer the first dialog
    // in place of this test's.
    lc::win::ResetModalResponders();
    std::string name, size;
    answer(2, &name, &size);
    ASSERT_EQ(Place(path, &options), lc::kNoErr);
    EXPECT_NE(storedCopy(0), -1);
    EXPECT_NE(name.find("large.eps"), std::string::npos) << name;
    EXPECT_NE(size.find("3 KB"), std::string::npos) << size;
    // A percent sign left in the text would mean that a placeholder had not been filled in.
    EXPECT_EQ(size.find('%'), std::string::npos) << size;

    answer(1, &name, &size);
    ASSERT_EQ(Place(path, &options), lc::kNoErr);
    EXPECT_EQ(storedCopy(1), -1);
    // No responder is left waiting, so the second question was really asked and -1 is the user's
    // answer, not a skipped dialog.
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);

    // Link prompts off: stored without a dialog.
    const std::size_t asked = lc::win::ModalLog().size();
    EnableLinkPrompts(false);
    // The result is kept and checked only after the prompts are on again: a failing ASSERT returns
    // at once and would leave them off for later tests.
    const lc::ErrCode placed = Place(path, &options);
    EnableLinkPrompts(true);
    ASSERT_EQ(placed, lc::kNoErr);
    EXPECT_NE(storedCopy(2), -1);
    EXPECT_EQ(lc::win::ModalLog().size(), asked);
}

TEST_F(EpsPlaceTest, BadFilesLeaveNothingBehind)
{
    const std::uint32_t lists = ListCount();
    const struct {
        const char* name;
        // A std::string rather than a char pointer, because the binary header contains zero bytes
        // that would end a C string.
        std::string bytes;
        lc::ErrCode code;
    } cases[] = {
        {"nobox.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n0 0 moveto\n", lc::kErrRefused},
        {"reversed.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 100 0 0\n", lc::kErrRefused},
        {"cut.eps", BinaryEps(30, 4000, 0, 0, "%!PS-Adobe-3.0\n", 0), kErrEpsDamaged},
    };
    // None of these needs ghostscript, since each fails on its header or its box. The reversed
    // file has no %%EndComments, so its comments run to the end of the file.
    for (const auto& c : cases) {
        EXPECT_EQ(Place(File(c.name, c.bytes)), c.code) << c.name;
        EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 0u) << c.name;
        EXPECT_EQ(ListCount(), lists) << c.name;
    }
    if (HaveGhostscript()) {
        // The interpreter refuses the program: the kept data it had is gone again.
        const std::string broken = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                                   "%%EndComments\nnot ] postscript\n";
        EXPECT_EQ(Place(File("broken.eps", broken)), static_cast<lc::ErrCode>(kEpsPreviewParseFailed));
        EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 0u);
        EXPECT_EQ(ListCount(), lists);
    }
}

}  // namespace

namespace {

// The colours a placed EPS names reach the publication's colour list through the colour
// source its kept data answers.
TEST_F(EpsPlaceTest, CustomColoursReachTheColourList)
{
    if (!HaveGhostscript())
        GTEST_SKIP() << "ghostscript is not installed";
    colortest::ColorList colors;
    ASSERT_EQ(colors.Build(CurrentPub().store), lc::kNoErr);
    std::int16_t inksId = -1;
    ASSERT_EQ(NewStoreList(CurrentPub().store, kInkListType, &inksId), lc::kNoErr);
    {
        // The braces end the change before the file is placed, so Place finds the colour and ink
        // lists already set.
        CurrentPubChange change;
        change->settings.colorListId = colors.Id();
        change->settings.inkListId = inksId;
        change->tempListHandles[kTempColorArray] = colors.Names()->list;
    }
    ASSERT_EQ(Place(File("coloured.eps", kColoured)), lc::kNoErr);
    // Placing has added names since the list was built, so the index is renewed before anything is
    // looked up.
    ASSERT_EQ(colors.Reindex(), lc::kNoErr);
    EXPECT_GE(colors.Find("TCL RED"), 4);
    EXPECT_GE(colors.Find("Sky (light)"), 4);
    EXPECT_EQ(colors.Find("Orange"), -1);   // defined, never named
    {
        CurrentPubChange change;
        // Takes back the handle lent above, because the colour list behind it is a local of this
        // test and ends with it.
        change->tempListHandles[kTempColorArray] = 0;
    }
}

}  // namespace
