// Paste Special over what another program left on the clipboard: the named formats listed in
// their order of preference, the one chosen answered, and formats that cannot be pasted
// refused without a page object made.
#include "exchange/clipboard/PasteSpecial.h"

#include "app/framework/tests/DialogFixture.h"
#include "exchange/clipboard/ClipText.h"
#include "platform/base/ByteOrder.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/ListControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

HGLOBAL Block(const std::vector<std::uint8_t>& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

class PasteSpecialTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ResetClipboardFormatsForTests();
        // Another program's text, bookmark, palette and a DIB whose 124-byte header claims
        // more rows than the block holds.
        std::vector<std::uint8_t> dib(124 + 16, 0);
        lc::StoreLE32(dib.data(), 124);
        lc::StoreLE32(dib.data() + 4, 100);
        lc::StoreLE32(dib.data() + 8, 1000000);
        lc::StoreLE16(dib.data() + 12, 1);
        lc::StoreLE16(dib.data() + 14, 32);
        ASSERT_TRUE(lc::win::OpenClipboard(DialogMainWindow()));
        ASSERT_TRUE(lc::win::EmptyClipboard());
        lc::win::SetClipboardData(lc::win::CF_TEXT, Block({'G', 'P', 'L', '\r', '\n', 0}));
        lc::win::SetClipboardData(FormatOfCode(kClipBookmark),
                                  Block(std::vector<std::uint8_t>(kBookmarkRecordSize, 'u')));
        lc::win::SetClipboardData(lc::win::CF_PALETTE, Block({1, 2, 3, 4}));
        lc::win::SetClipboardData(lc::win::CF_DIB, Block(dib));
        ASSERT_TRUE(lc::win::CloseClipboard());
    }
    void TearDown() override
    {
        ResetClipboardFormatsForTests();
        DialogFixture::TearDown();
    }
};

TEST_F(PasteSpecialTest, TheNamedFormatsAreListedAndTheChosenOneAnswered)
{
    const std::vector<PasteSpecialEntry> entries = PasteSpecialEntries(SystemClipboardOffers);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].code, kClipText);
    EXPECT_EQ(entries[1].code, kClipDib);
    std::vector<std::string> listed;
    std::string result;
    dialogtest::Drive([&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, kPasteSpecialList);
        const auto count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            listed.emplace_back(text);
        }
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kPasteSpecialList, LBN_SELCHANGE),
                     static_cast<LPARAM>(list));
        result = dialogtest::ItemText(dialog, kPasteSpecialResult);
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(ChoosePasteSpecialEntry(DialogMainWindow(), entries), 1);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], entries[0].name);
    EXPECT_EQ(listed[1], entries[1].name);
    EXPECT_NE(result.find(entries[1].name), std::string::npos) << result;

    dialogtest::Drive([](HWND dialog) { dialogtest::Click(dialog, IDCANCEL); });
    EXPECT_EQ(ChoosePasteSpecialEntry(DialogMainWindow(), entries), -1);
    EXPECT_EQ(ChoosePasteSpecialEntry(DialogMainWindow(), {}), -1);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
}

TEST_F(PasteSpecialTest, FormatsThatCannotBecomePageObjectsAreRefused)
{
    // The damaged DIB is refused by its check, the palette has no converter, a format not on
    // the clipboard is not offered.
    EXPECT_EQ(PasteClipboardFormat(kClipDib), kErrFormatUnreadable);
    EXPECT_EQ(PasteClipboardFormat(kClipPalette), kErrFormatUnreadable);
    EXPECT_EQ(PasteClipboardFormat(kClipEnhMetafile), kErrNothingToPaste);
    EXPECT_EQ(PasteClipboardFormat(kClipEmbedded), kErrNothingToPaste);
    // The clipboard is closed again after every read.
    ASSERT_TRUE(lc::win::OpenClipboard(DialogMainWindow()));
    EXPECT_TRUE(lc::win::CloseClipboard());
}

}  // namespace
