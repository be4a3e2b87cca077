// A copied placed picture as other programs read it: its stored copy's pixels as a 24-bit
// DIB and as PNG, offered only when the clipboard slot holds that one picture.
#include "exchange/clipboard/CopiedPicture.h"

#include "edit/StyleReformat.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "exchange/clipboard/ClipFormats.h"
#include "exchange/clipboard/PictureConvert.h"
#include "exchange/filters/EpsImport.h"
#include "exchange/filters/ImageImport.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "edit/clipboard/SystemClipboard.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Window.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using lc::image::Image;
using lc::image::PixelMode;

// The pixels follow from the index alone, so two images of one mode and size are identical and a
// test can compare bytes without a stored sample.
Image Pixels(PixelMode mode, std::int32_t width, std::int32_t height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.mode = mode;
    image.planes = mode == PixelMode::Grey ? 1 : 3;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * image.planes);
    // The product wraps at 256, and since 37 is odd no value repeats within 256 bytes: index 0
    // gives 5, 1 gives 42, 7 gives 264 - 256 = 8. Swapped components or rows therefore show up as
    // a mismatch.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 37 + 5);
    return image;
}

// Rgb and grey images of odd widths (rows padded to four bytes) come back from the DIB as
// the same pixels (grey as equal components); what is no picture is refused.
TEST(ImageToDib, GivesBackThePixelsItWasMadeOf)
{
    // At 24 bits a pixel the rows take 9, 3 and 15 bytes and are padded to 12, 4 and 16, so each
    // case has padding that must not leak into the pixels read back.
    const struct {
        PixelMode mode;
        std::int32_t width, height;
    } cases[] = {{PixelMode::Rgb, 3, 2}, {PixelMode::Rgb, 1, 1}, {PixelMode::Grey, 5, 3}};
    for (const auto& c : cases) {
        const Image image = Pixels(c.mode, c.width, c.height);
        std::vector<std::uint8_t> dib;
        ASSERT_EQ(ImageToDib(image, &dib), lc::kNoErr);
        Image back;
        ASSERT_EQ(DibToImage(dib.data(), dib.size(), &back), lc::kNoErr);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        ASSERT_EQ(back.mode, PixelMode::Rgb);
        // The read-back image has three components a pixel even for a grey source. Pixel 2 of the
        // grey case compares bytes 6, 7 and 8 with the single source byte 2; in an Rgb case they
        // are compared with source bytes 6, 7 and 8.
        for (std::size_t p = 0; p < std::size_t(c.width) * std::size_t(c.height); ++p)
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_EQ(back.pixels[p * 3 + k],
                          image.pixels[c.mode == PixelMode::Grey ? p : p * 3 + k])
                    << c.width << "x" << c.height << " pixel " << p;
    }
    // A one-byte marker stands in the output, so a refusal that cleared or partly filled it would
    // be noticed at the end.
    std::vector<std::uint8_t> dib = {1};
    Image wrong = Pixels(PixelMode::Rgb, 2, 2);
    // A 2 by 2 Rgb image needs 12 bytes; with 11 the buffer no longer matches the stated size.
    wrong.pixels.pop_back();
    EXPECT_NE(ImageToDib(wrong, &dib), lc::kNoErr);
    EXPECT_NE(ImageToDib(Pixels(PixelMode::Cmyk, 2, 2), &dib), lc::kNoErr);
    EXPECT_NE(ImageToDib(Image{}, &dib), lc::kNoErr);
    EXPECT_EQ(dib, std::vector<std::uint8_t>{1}) << "left as it was";
}

// Puts selected objects on the page of a small publication and copies them, leaving the result in
// the current clipboard slot, where the tests look at it.
class CopiedPictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetEditOps();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
        // The tool state is reached through a reference and outlives the fixture, so it is set
        // here and not taken as an earlier test left it.
        CurrentToolState() = kToolPointer;
    }
    // The clipboard is not a member of the fixture; without the reset a copied slot would still be
    // there for the next test.
    void TearDown() override { ResetClipboardForTests(); }
    // A selected object of `kind` with `data` as its stored copy.
    void AddSelected(std::uint8_t kind, std::int16_t data)
    {
        // Static, so that the lambda below can read it without a capture. It is assigned in a
        // separate statement because a static's initialiser would run on the first call only.
        static std::int16_t s_data;
        s_data = data;
        m_pub.AddObject(m_pub.PageObjects(), kind, [](SEGMENT* seg) {
            // The selected bit is what makes CopySelectionToClipboard take the object, so an
            // object added earlier has to be deselected first if it is not to be copied too.
            seg->flags |= kSegSelected | kSegShown;
            seg->bounds = ShortRect{100, 200, 300, 400};
            seg->graphic.dataListId = s_data;
            seg->graphic.linkId = -1;
            seg->graphic.imageRef = -1;
        });
    }
    // A selected placed picture whose stored copy shows `image`, copied.
    void CopyPicture(const Image& image)
    {
        // The image is wrapped in a metafile, the metafile is stored in the publication, and the
        // id that comes back ties the new object to it. A failed ASSERT leaves only this method,
        // which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        std::vector<std::uint8_t> metafile;
        ASSERT_EQ(MakeImageMetafile(image, 140, 80, &metafile), lc::kNoErr);
        std::int16_t data = -1;
        ASSERT_EQ(StoreScreenCopy(m_pub.Store(), metafile, &data), lc::kNoErr);
        AddSelected(10, data);
        ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    }

    PubFixture m_pub;
};

// Each format is rendered straight from the slot, without the system clipboard, then decoded and
// compared with the source pixels. At 7 pixels a row is 21 bytes, padded to 24 in the DIB.
TEST_F(CopiedPictureTest, APlacedPictureIsRenderedAsDibAndPng)
{
    const Image image = Pixels(PixelMode::Rgb, 7, 4);
    ASSERT_NO_FATAL_FAILURE(CopyPicture(image));
    const PUBCONTEXT& slot = *CurrentClipboardSlot();
    // Comparing vectors checks the order as well: the DIB comes before the PNG.
    EXPECT_EQ(SlotPictureFormats(slot),
              (std::vector<UINT>{lc::win::CF_DIB, PngClipboardFormat()}));

    std::vector<std::uint8_t> dib;
    ASSERT_EQ(RenderSlotPicture(slot, lc::win::CF_DIB, &dib), lc::kNoErr);
    Image back;
    ASSERT_EQ(DibToImage(dib.data(), dib.size(), &back), lc::kNoErr);
    EXPECT_EQ(back.pixels, image.pixels);

    std::vector<std::uint8_t> png;
    ASSERT_EQ(RenderSlotPicture(slot, PngClipboardFormat(), &png), lc::kNoErr);
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path = testing::TempDir() + "/copied_" + std::to_string(::getpid()) + ".png";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ReadImageFile opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    Image read;
    ASSERT_EQ(lc::image::ReadImageFile(path, {}, &read), lc::kNoErr);
    std::filesystem::remove(path);
    EXPECT_EQ(read.pixels, image.pixels);

    // A format outside the offered list is refused, and the marker byte shows that the output is
    // not touched.
    std::vector<std::uint8_t> untouched = {1};
    EXPECT_NE(RenderSlotPicture(slot, lc::win::CF_TEXT, &untouched), lc::kNoErr);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>{1});
}

// The owner window's part: promised formats rendered when asked for (WM_RENDERFORMAT).
constexpr UINT kRenderFormatMessage = 0x0305;

// WM_RENDERFORMAT carries the wanted format in wParam. It reaches the owner while a reader is
// inside GetClipboardData, so the bytes are made during that call.
LRESULT OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRenderFormatMessage) {
        RenderClipboardFormat(static_cast<UINT>(wParam));
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// With the program owning the system clipboard, a copied picture is promised as CF_DIB and
// PNG beside the objects, and a reader gets the picture's bytes; a copy of a box promises
// neither.
TEST_F(CopiedPictureTest, TheSystemClipboardOffersTheCopiedPicture)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &OwnerProc;
    wc.lpszClassName = "CopiedPictureOwner";
    RegisterClassA(&wc);
    const HWND owner =
        CreateWindowExA(0, "CopiedPictureOwner", "owner", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(owner, 0u);
    // Window and renderer are both set before the first copy: the promised formats need a window
    // to be asked and a pair of functions to list and render them.
    SetClipboardOwnerWindow(owner);
    SetClipboardPictureRenderer({&SlotPictureFormats, &RenderSlotPicture});
    // Answers an empty vector if the clipboard cannot be opened or lacks the format. The bytes are
    // copied out before closing, because the block belongs to the clipboard and may not be used
    // afterwards.
    const auto read = [](UINT format) {
        std::vector<std::uint8_t> bytes;
        if (!lc::win::OpenClipboard(0))
            return bytes;
        if (const HGLOBAL block = lc::win::GetClipboardData(format)) {
            const auto* at = static_cast<const std::uint8_t*>(GlobalLock(block));
            bytes.assign(at, at + GlobalSize(block));
            GlobalUnlock(block);
        }
        lc::win::CloseClipboard();
        return bytes;
    };
    // Asking whether a format is available does not request its data, so a promise is seen here
    // without being rendered.
    const auto offered = [](UINT format) {
        bool is = false;
        if (lc::win::OpenClipboard(0)) {
            is = lc::win::IsClipboardFormatAvailable(format) != FALSE;
            lc::win::CloseClipboard();
        }
        return is;
    };

    const Image image = Pixels(PixelMode::Rgb, 5, 3);
    ASSERT_NO_FATAL_FAILURE(CopyPicture(image));
    EXPECT_TRUE(offered(ObjectClipboardFormat()));
    EXPECT_TRUE(offered(lc::win::CF_DIB));
    EXPECT_TRUE(offered(PngClipboardFormat()));
    const std::vector<std::uint8_t> dib = read(lc::win::CF_DIB);
    Image back;
    ASSERT_EQ(DibToImage(dib.data(), dib.size(), &back), lc::kNoErr);
    EXPECT_EQ(back.pixels, image.pixels);
    const std::vector<std::uint8_t> png = read(PngClipboardFormat());
    // The size check keeps the four-byte range below inside the vector. In the literal the hex
    // escape ends at P, which is no hex digit, so it holds exactly four bytes.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 4), "\x89PNG");

    // Deselects the picture so that the next copy holds the box alone. The element is changed and
    // marked modified while locked, and the pointer is not used after the release.
    auto* picture = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), 0, 1));
    ASSERT_NE(picture, nullptr);
    picture->flags = static_cast<std::uint16_t>(picture->flags & ~kSegSelected);
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    AddSelected(kSegKindBox, -1);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    // The second copy replaces the first: objects are still offered, but the picture formats
    // promised earlier must be gone.
    EXPECT_TRUE(offered(ObjectClipboardFormat()));
    EXPECT_FALSE(offered(lc::win::CF_DIB));
    EXPECT_FALSE(offered(PngClipboardFormat()));

    // The owner is cleared before its window is destroyed, so the clipboard code does not keep a
    // dead handle. Both settings outlive the test unless undone here.
    SetClipboardOwnerWindow(0);
    SetClipboardPictureRenderer({});
    DestroyWindow(owner);
}

// A box is offered as no picture, nor are two objects copied together; a picture whose
// stored copy holds no pixels is refused when asked for.
TEST_F(CopiedPictureTest, WhatIsNoSinglePictureIsNotRendered)
{
    AddSelected(kSegKindBox, -1);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    EXPECT_TRUE(SlotPictureFormats(*CurrentClipboardSlot()).empty());

    // Sets or clears the selected bit of the object at the given position. A failed ASSERT in here
    // returns from the lambda only, not from the test.
    auto select = [this](std::int32_t at, bool on) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(m_pub.PageObjects(), at, 1));
        ASSERT_NE(seg, nullptr);
        seg->flags = static_cast<std::uint16_t>(on ? seg->flags | kSegSelected
                                                   : seg->flags & ~kSegSelected);
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(m_pub.PageObjects())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(m_pub.PageObjects()), lc::kNoErr);
    };
    // With the box at position 0 deselected, the next copy holds only the picture added below.
    select(0, false);
    std::int16_t junk = -1;
    // Forty bytes of 7 are no metafile, yet storing and copying them succeeds; the fault comes out
    // only when the picture is rendered.
    ASSERT_EQ(StoreScreenCopy(m_pub.Store(), std::vector<std::uint8_t>(40, 7), &junk), lc::kNoErr);
    AddSelected(10, junk);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(RenderSlotPicture(*CurrentClipboardSlot(), lc::win::CF_DIB, &bytes),
              kErrFormatUnreadable);
    EXPECT_TRUE(bytes.empty());

    // The picture is still selected from AddSelected, so selecting the box again makes two. The
    // count is asserted first, so that the empty format list cannot come from a copy that took
    // fewer objects.
    select(0, true);
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    ASSERT_EQ(ClipboardObjectCount(), 2);
    EXPECT_TRUE(SlotPictureFormats(*CurrentClipboardSlot()).empty());
}

}  // namespace

// A copied placed EPS graphic is offered as its EPS file, read again when asked for; once the
// file has gone it is refused and nothing is rendered.
TEST_F(CopiedPictureTest, APlacedEpsIsOfferedAsItsFile)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    // Done here and again at the end, so that clipboard formats are not carried in from another
    // test or on to the next.
    ResetClipboardFormatsForTests();
    const std::string path =
        testing::TempDir() + "/copied_" + std::to_string(::getpid()) + ".eps";
    const std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 36\n%%EndComments\n"
                            "0 0 moveto 72 36 lineto stroke\n%%EOF\n";
    // The temporary stream closes with this statement, so BuildEPSData finds the complete file.
    std::ofstream(path, std::ios::binary) << eps;
    static std::int16_t s_data;
    ASSERT_EQ(BuildEPSData(m_pub.Store(), path.c_str(), &s_data), lc::kNoErr);
    m_pub.AddObject(m_pub.PageObjects(), kSegKindBuiltInGraphic, [](SEGMENT* seg) {
        seg->flags |= kSegSelected | kSegShown;
        // The rectangle is 1440 by 720 units, twenty for each point of the 72 by 36 bounding box,
        // so the graphic keeps its proportions.
        seg->bounds = ShortRect{100, 200, 1540, 920};
        seg->builtIn.word48 = -1;
        seg->builtIn.word52 = -1;
        seg->builtIn.dataListId = s_data;
    });
    ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
    const PUBCONTEXT& slot = *CurrentClipboardSlot();
    const UINT format = FormatOfCode(kClipEps);
    // Ruling out the no-format value first makes the next comparison prove that a real format is
    // offered.
    ASSERT_NE(format, kNoClipboardFormat);
    EXPECT_EQ(SlotPictureFormats(slot), std::vector<UINT>{format});
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(RenderSlotPicture(slot, format, &bytes), lc::kNoErr);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), eps);
    EXPECT_NE(RenderSlotPicture(slot, lc::win::CF_DIB, &bytes), lc::kNoErr) << "no pixels kept";

    // The slot stays as it was and only the file goes. The rendering that succeeded above must not
    // be answered again from memory.
    std::filesystem::remove(path);
    std::vector<std::uint8_t> untouched = {1};
    EXPECT_EQ(RenderSlotPicture(slot, format, &untouched), kErrFormatUnreadable);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>{1});
    ResetClipboardFormatsForTests();
}
