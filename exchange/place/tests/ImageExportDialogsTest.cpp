// The TIFF (99) and JPEG (100) option dialogs worked as a user would: they show the options'
// choices, give back only their own fields on OK, and nothing on Cancel.
#include "exchange/place/ImageExportDialogs.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using dialogtest::Click;
using dialogtest::Drive;

int Shown(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0)) + 1;
}
void Choose(HWND dialog, int item, int entry)
{
    SendDlgItemMessageA(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(entry - 1), 0);
}

class ImageExportDialogsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        InstallImageExportDialogs();
        SetImageExportDefaults(&m_options);
    }
    ImageExportOptions m_options{};
};

TEST_F(ImageExportDialogsTest, TiffShowsItsChoicesAndTakesThemBack)
{
    m_options.tifCompression = 3;
    Drive([&](HWND dialog) {
        EXPECT_EQ(Shown(dialog, kTiffCompressionItem), 3);
        EXPECT_EQ(Shown(dialog, kTiffStyleItem), 1);
        EXPECT_EQ(Shown(dialog, kTiffPreviewItem), 3);
        EXPECT_EQ(Shown(dialog, kTiffColourItem), 4);
        EXPECT_EQ(SendDlgItemMessageA(dialog, kTiffStyleItem, CB_GETCOUNT, 0, 0), 4);
        Choose(dialog, kTiffCompressionItem, 4);
        Choose(dialog, kTiffStyleItem, 4);
        Click(dialog, kTiffCheck11Item);
        Click(dialog, IDOK);
    });
    ImageExportOptions before = m_options;
    ASSERT_EQ(RunImageOptionsDialog(&m_options, kExportTiff), 1);
    const std::uint16_t compression = m_options.tifCompression, style = m_options.tifStyle;
    const std::uint32_t check11 = m_options.tifCheck11;
    EXPECT_EQ(compression, 4);
    EXPECT_EQ(style, 4);
    EXPECT_EQ(check11, 1u);
    // Nothing else moved.
    before.tifCompression = 4;
    before.tifStyle = 4;
    before.tifCheck11 = 1;
    EXPECT_EQ(std::memcmp(&before, &m_options, sizeof before), 0);
}

TEST_F(ImageExportDialogsTest, JpegTakesItsTwoChoicesAndCancelKeepsAll)
{
    Drive([&](HWND dialog) {
        EXPECT_EQ(Shown(dialog, kJpegQualityItem), 3);
        EXPECT_EQ(Shown(dialog, kJpegResolutionItem), 1);
        Choose(dialog, kJpegQualityItem, 1);
        Choose(dialog, kJpegResolutionItem, 2);
        Click(dialog, IDOK);
    });
    ASSERT_EQ(RunImageOptionsDialog(&m_options, kExportJpeg), 1);
    const std::uint16_t quality = m_options.jpgQuality, resolution = m_options.jpgResolution;
    EXPECT_EQ(quality, 1);
    EXPECT_EQ(resolution, 2);

    const ImageExportOptions before = m_options;
    for (const std::uint16_t format : {kExportTiff, kExportJpeg}) {
        Drive([&](HWND dialog) {
            Choose(dialog, 5, 2);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(RunImageOptionsDialog(&m_options, format), 0);
    }
    EXPECT_EQ(RunImageOptionsDialog(&m_options, kExportGif), 0);
    EXPECT_EQ(std::memcmp(&before, &m_options, sizeof before), 0);
}

}  // namespace
