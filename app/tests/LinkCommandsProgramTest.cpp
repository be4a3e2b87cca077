// The Element menu's link items in the running program: with one placed picture selected,
// Link info and Link options are enabled when the menu opens and each opens its dialog.
#include "app/tests/ProgramRunFixture.h"

#include "app/AppServices.h"
#include "app/CommandState.h"
#include "app/ProgramHooks.h"

#include "dialogs/FileDialogBase.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/links/manager/LinkInfo.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "foundation/ResourceStrings.h"
#include "platform/image/ImageFile.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalResponder.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr UINT kCmdLinkInfo = 1560;
constexpr UINT kCmdLinkOptions = 1561;
constexpr std::uint16_t kCmdExportGraphic = 21252;

class LinkCommandsProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        SetUpWithFile("links.G65");
        // A publication with the layer and transform lists that placing a picture writes to.
        m_pub = (Folder() / "picture.G65").string();
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(m_pub), lc::kNoErr);
        ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        // The hooks the program's entry installs, its own loop kept.
        SetAppServiceHooks(AppServiceHooks{});
        InstallProgramHooks({});
        lc::win::SetIdleDriver(nullptr);
    }
    void TearDown() override
    {
        ProgramRunTest::TearDown();
        SetAppServiceHooks(AppServiceHooks{});
    }
    std::string m_pub;
};

std::string ModalLines()
{
    std::string lines;
    for (const std::string& line : lc::win::ModalLog())
        lines += line + '\n';
    return lines;
}

// File > Place of `path` as the program does it: the picture placed and selected.
lc::ErrCode PlacePicture(const std::string& path)
{
    _FILESPEC spec{};
    std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
    PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
    const bool ownFilters = FilterManagerHandle() == 0;
    if (ownFilters) {
        if (const lc::ErrCode err = InitFilterManager(); err != lc::kNoErr)
            return err;
    }
    const lc::ErrCode placed = PlaceFileIntoPub(&request);
    if (ownFilters)
        CloseFilterManager();
    ThePendingPlace() = PendingPlace{};
    return placed;
}

TEST_F(LinkCommandsProgramTest, OnePlacedPictureSelectedEnablesLinkInfoAndLinkOptions)
{
    const std::filesystem::path picture = Folder() / "picture.png";
    lc::image::Image image;
    image.width = 40;
    image.height = 20;
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    image.pixels.assign(std::size_t(40) * 20 * 3, 128);
    ASSERT_EQ(lc::image::WriteImageFile(picture.string(), image), lc::kNoErr);
    RunWith(m_pub, [&](HWND main) {
        ASSERT_NE(CurrentPub().store, 0u);
        Drain();
        // Nothing selected: both greyed.
        HMENU element = OpenMenu(main, 6);
        ASSERT_NE(element, 0u);
        EXPECT_TRUE(Grayed(element, kCmdLinkInfo));
        EXPECT_TRUE(Grayed(element, kCmdLinkOptions));

        ASSERT_EQ(PlacePicture(picture.string()), lc::kNoErr) << ModalLines();
        Drain();
        element = OpenMenu(main, 6);
        EXPECT_FALSE(Grayed(element, kCmdLinkInfo)) << "Link info greyed";
        // The place leaves the pointer acting on the placed picture, so File > Export >
        // Graphic takes it at once.
        EXPECT_EQ(CurrentToolState(), kToolPointerSelection);
        EXPECT_EQ(UpdateCommandState(0, StateTableOfMenu(83), 83, kCmdExportGraphic), 1u)
            << "File > Export > Graphic greyed";
        EXPECT_FALSE(Grayed(element, kCmdLinkOptions)) << "Link options greyed";

        // Link info asks for the file to link to in the update-link dialog, which shows the
        // link's file; cancelled, nothing changes.
        std::string name, kind, size, edited;
        lc::win::PushModalResponder(lc::win::ModalKind::FileChooser, [&](const lc::win::ModalCall&) {
            const HWND hook = CurrentFileDialog() ? CurrentFileDialog()->HookDialog() : HWND{};
            char text[300] = {};
            const auto item = [&](int id) {
                text[0] = '\0';
                GetDlgItemTextA(hook, id, text, sizeof text);
                return std::string(text);
            };
            name = item(kLinkInfoName);
            kind = item(kLinkInfoKind);
            size = item(kLinkInfoSize);
            edited = item(kLinkInfoEdited);
            return LRESULT{0};
        });
        SendMessageA(main, WM_COMMAND, kCmdLinkInfo, 0);
        Drain();
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::FileChooser), 0u)
            << "Link info opened no dialog\n" << ModalLines();
        EXPECT_EQ(name, "picture.png");
        EXPECT_FALSE(kind.empty());
        EXPECT_EQ(size, "1" + lc::ResText(50038)) << "a file under 1.5 KB";
        EXPECT_EQ(edited, lc::ResText(50037)) << "the copy was never edited";

        // Link options opens its dialog (52); cancelled.
        lc::win::PushModalAnswer(lc::win::ModalKind::Dialog, IDCANCEL);
        SendMessageA(main, WM_COMMAND, kCmdLinkOptions, 0);
        Drain();
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u)
            << "Link options opened no dialog\n" << ModalLines();
    });
}

}  // namespace
