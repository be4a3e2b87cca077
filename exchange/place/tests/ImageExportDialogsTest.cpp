// The TIFF (99), JPEG (100), GIF (108) and DCS (107) option dialogs worked as a user would:
// they show the options' choices, give back only their own fields on OK, and nothing on Cancel.
#include "exchange/place/ImageExportDialogs.h"

#include "app/framework/tests/DialogFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using dialogtest::Click;
using dialogtest::Drive;

// List entries count from 0 and the option fields from 1, hence the added 1. A list with nothing
// selected answers -1, which becomes 0 and matches none of the expected choices.
int Shown(HWND dialog, int item)
{
    return static_cast<int>(SendDlgItemMessageA(dialog, item, CB_GETCURSEL, 0, 0)) + 1;
}
// The reverse of Shown: entry 1 is list index 0. CB_SETCURSEL does not notify the dialog, so a
// test that needs the dialog to react has to send CBN_SELCHANGE itself.
void Choose(HWND dialog, int item, int entry)
{
    SendDlgItemMessageA(dialog, item, CB_SETCURSEL, static_cast<WPARAM>(entry - 1), 0);
}

// Each test hands its user actions to Drive first and then runs the dialog, since the call returns
// only once the dialog has been closed.
class ImageExportDialogsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so without this check the
        // set-up would go on without a working dialog environment.
        if (HasFatalFailure())
            return;
        InstallImageExportDialogs();
        SetImageExportDefaults(&m_options);
    }
    // Holds the export defaults at the start of each test; the choices the dialogs are expected to
    // show come from here unless a test sets a field first.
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
    // Taken before the dialog runs. The test later enters the three expected changes in this copy
    // and compares the whole structure, so a field the dialog should not touch cannot change
    // unnoticed.
    ImageExportOptions before = m_options;
    // The result is 1 for OK and 0 for Cancel.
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
    // Both dialogs get a changed choice and then Cancel; the comparison after the loop covers the
    // two together.
    for (const std::uint16_t format : {kExportTiff, kExportJpeg}) {
        Drive([&](HWND dialog) {
            Choose(dialog, 5, 2);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(RunImageOptionsDialog(&m_options, format), 0);
    }
    // No dialog belongs to format 5, so no Drive is prepared: the call has to return 0 by itself
    // and leave the options alone.
    EXPECT_EQ(RunImageOptionsDialog(&m_options, 5), 0);
    EXPECT_EQ(std::memcmp(&before, &m_options, sizeof before), 0);
}

// The number of colours can be chosen only for some palettes. The test goes from palette 3 to 4
// and on to 2, so the field is seen enabled, disabled and enabled again, and a dialog that only
// ever disables it would fail.
TEST_F(ImageExportDialogsTest, GifTakesItsFieldsAndTheColoursFollowThePalette)
{
    Drive([&](HWND dialog) {
        EXPECT_EQ(Shown(dialog, kGifColoursItem), 7);
        EXPECT_EQ(Shown(dialog, kGifPaletteItem), 3);
        EXPECT_EQ(Shown(dialog, kGifTransparencyItem), 1);
        EXPECT_EQ(Shown(dialog, kGifResolutionItem), 2);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kGifCheck15Item), BST_CHECKED);
        // Palette 3 is built from the picture: its number of colours is chosen.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kGifColoursItem)));
        Choose(dialog, kGifPaletteItem, 4);
        // The notification a user's choice would cause, sent by hand. Without it the dialog would
        // not learn of the new palette and the colours field would keep its state.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kGifPaletteItem, CBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, kGifPaletteItem)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kGifColoursItem)));
        Choose(dialog, kGifPaletteItem, 2);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kGifPaletteItem, CBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, kGifPaletteItem)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kGifColoursItem)));
        Choose(dialog, kGifColoursItem, 4);
        Choose(dialog, kGifTransparencyItem, 3);
        SetDlgItemTextA(dialog, kGifTextItem, "logo");
        // The box starts checked, so one click clears it and the field comes back as 0.
        Click(dialog, kGifCheck15Item);
        Click(dialog, IDOK);
    });
    ImageExportOptions before = m_options;
    ASSERT_EQ(RunImageOptionsDialog(&m_options, kExportGif), 1);
    const std::uint16_t colours = m_options.gifColours, palette = m_options.gifPalette,
                        transparency = m_options.gifTransparency;
    const std::uint32_t check15 = m_options.gifCheck15;
    EXPECT_EQ(colours, 4);
    EXPECT_EQ(palette, 2);
    EXPECT_EQ(transparency, 3);
    EXPECT_STREQ(m_options.gifText, "logo");
    EXPECT_EQ(check15, 0u);
    before.gifColours = 4;
    before.gifPalette = 2;
    before.gifTransparency = 3;
    // Only the five bytes of the word and its end are written here. The comparison covers the
    // whole structure, so the rest of the text field must be as it was before the dialog.
    std::strcpy(before.gifText, "logo");
    before.gifCheck15 = 0;
    EXPECT_EQ(std::memcmp(&before, &m_options, sizeof before), 0);
}

// Each case gives the picture's traits and whether it is colour-managed, then the three things the
// TIFF dialog should offer. The colour depth is open only for a rendered graphic, the preview only
// for a colour-managed colour picture, and the fourth compression is missing only for greys.
TEST_F(ImageExportDialogsTest, ThePictureSetsWhatTheTiffAndGifDialogsOffer)
{
    struct Case {
        const char* what;
        ExportPictureTraits traits;
        std::uint32_t colourManaged;
        bool colourDepth, preview, predictor;
    } cases[] = {
        {"colour picture", {false, false}, 0, false, false, true},
        {"colour picture, colour-managed", {false, false}, 1, false, true, true},
        {"grey picture, colour-managed", {false, true}, 1, false, false, false},
        {"rendered graphic", {true, false}, 0, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_options.colourManaged = c.colourManaged;
        // Set again in each round, because the grey case gives back 3 and the next case has to
        // start from 4.
        m_options.tifCompression = 4;
        Drive([&](HWND dialog) {
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kTiffColourItem)) != 0, c.colourDepth);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kTiffPreviewItem)) != 0, c.preview);
            EXPECT_EQ(SendDlgItemMessageA(dialog, kTiffCompressionItem, CB_GETCOUNT, 0, 0),
                      c.predictor ? 4 : 3);
            // A stored choice of 4 does not fit a list of three entries. The dialog then shows the
            // last one, 3, and OK writes that 3 back to the options.
            EXPECT_EQ(Shown(dialog, kTiffCompressionItem), c.predictor ? 4 : 3);
            Click(dialog, IDOK);
        });
        ASSERT_EQ(RunImageOptionsDialog(&m_options, kExportTiff, c.traits), 1);
        const std::uint16_t compression = m_options.tifCompression;
        EXPECT_EQ(compression, c.predictor ? 4 : 3);

        // GIF: a picture of greys keeps its greys; otherwise the palette is chosen.
        Drive([&](HWND dialog) {
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kGifPaletteItem)) != 0, !c.traits.grey);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kGifColoursItem)) != 0, !c.traits.grey);
            // Palette 2 opens the colours field for a colour picture. For greys the field must
            // stay closed even after this notification, so the picture's trait outranks the
            // palette.
            Choose(dialog, kGifPaletteItem, 2);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kGifPaletteItem, CBN_SELCHANGE),
                         static_cast<LPARAM>(GetDlgItem(dialog, kGifPaletteItem)));
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kGifColoursItem)) != 0, !c.traits.grey);
            Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(RunImageOptionsDialog(&m_options, kExportGif, c.traits), 0);
    }
}

TEST_F(ImageExportDialogsTest, DcsTakesItsPopupsAndRadios)
{
    Drive([&](HWND dialog) {
        EXPECT_EQ(Shown(dialog, kDcsPreviewItem), 3);
        EXPECT_EQ(Shown(dialog, kDcsCompositeItem), 2);
        // The defaults: hexadecimal text, plate files beside the composite.
        EXPECT_EQ(IsDlgButtonChecked(dialog, kDcsHexRadio), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, kDcsPlateFilesRadio), BST_CHECKED);
        Choose(dialog, kDcsPreviewItem, 1);
        Choose(dialog, kDcsCompositeItem, 3);
        // One click in each pair of radio buttons, both moving away from the default. Binary data
        // and a single file together give the flags value 0x01 checked below.
        Click(dialog, kDcsBinaryRadio);
        Click(dialog, kDcsOneFileRadio);
        Click(dialog, IDOK);
    });
    ImageExportOptions before = m_options;
    ASSERT_EQ(RunImageOptionsDialog(&m_options, kExportDcs), 1);
    const std::uint16_t preview = m_options.dcsPreview, composite = m_options.dcsComposite;
    EXPECT_EQ(preview, 1);
    EXPECT_EQ(composite, 3);
    EXPECT_EQ(m_options.dcsFlags, 0x01);
    before.dcsPreview = 1;
    before.dcsComposite = 3;
    before.dcsFlags = 0x01;
    EXPECT_EQ(std::memcmp(&before, &m_options, sizeof before), 0);
    // Cancel keeps everything.
    Drive([&](HWND dialog) {
        // This would undo the choice of a single file. After Cancel the options must still equal
        // the copy that holds the results of the first run.
        Click(dialog, kDcsPlateFilesRadio);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(RunImageOptionsDialog(&m_options, kExportDcs), 0);
    EXPECT_EQ(std::memcmp(&before, &m_options, sizeof before), 0);
}

}  // namespace
