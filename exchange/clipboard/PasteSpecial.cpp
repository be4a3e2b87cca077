// Edit > Paste Special. The entries are made before the dialog runs and the chosen code is
// pasted after it has gone, so that nothing of the clipboard is held open while the user
// chooses.
#include "exchange/clipboard/PasteSpecial.h"

#include "app/framework/DialogRunner.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/SystemClipboard.h"
#include "exchange/clipboard/ClipText.h"
#include "exchange/clipboard/PictureConvert.h"
#include "exchange/filters/EpsFile.h"
#include "exchange/filters/MetafileImport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/ole/PrivateFolder.h"
#include "exchange/place/PlaceCommand.h"
#include "platform/base/DurableWrite.h"
#include "platform/image/ImageFile.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Resources.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Dialog.h"
#include "platform/win/DibBlock.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/HyperlinkServices.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kResultPasteAs = 50095;   // "Pastes the clipboard as: "

struct ChooserState {
    const std::vector<PasteSpecialEntry>* entries = nullptr;
    int chosen = 0;   // the entry selected when OK is pressed: the first until another is
};

void ShowResult(HWND dialog, const ChooserState& state)
{
    const auto index = static_cast<int>(SendDlgItemMessageA(dialog, kPasteSpecialList, LB_GETCURSEL, 0, 0));
    std::string text;
    char prefix[128] = {};
    if (lc::GetResString(0, kResultPasteAs, prefix, sizeof prefix) > 0)
        text = prefix;
    if (index >= 0 && static_cast<std::size_t>(index) < state.entries->size())
        text += (*state.entries)[static_cast<std::size_t>(index)].name;
    SetDlgItemTextA(dialog, kPasteSpecialResult, text.c_str());
}

INT_PTR PasteSpecialProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<ChooserState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<ChooserState*>(lParam);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        for (const PasteSpecialEntry& e : *state->entries)
            SendDlgItemMessageA(dialog, kPasteSpecialList, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(e.name.c_str()));
        SendDlgItemMessageA(dialog, kPasteSpecialList, LB_SETCURSEL, 0, 0);
        ShowResult(dialog, *state);
        return TRUE;
    }
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (item == kPasteSpecialList && HIWORD(wParam) == LBN_SELCHANGE && state) {
            ShowResult(dialog, *state);
            return TRUE;
        }
        if (item == IDOK || (item == kPasteSpecialList && HIWORD(wParam) == LBN_DBLCLK)) {
            const auto index = SendDlgItemMessageA(dialog, kPasteSpecialList, LB_GETCURSEL, 0, 0);
            if (index == LB_ERR)
                return TRUE;   // nothing selected: OK waits for a choice
            if (state)
                state->chosen = static_cast<int>(index);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (item == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// Whether the clipboard holds `format`, and its bytes (a copy; the clipboard is closed again).
lc::ErrCode ReadSystemFormat(UINT format, std::vector<std::uint8_t>* bytes)
{
    if (format == kNoClipboardFormat || lc::win::IsClipboardFormatAvailable(format) == FALSE)
        return lc::Fail(kErrNothingToPaste);
    if (!lc::win::OpenClipboard(DialogMainWindow()))
        return lc::Fail(kErrClipboardNotOpened);
    lc::ErrCode err = lc::kNoErr;
    const HGLOBAL block = lc::win::GetClipboardData(format);
    const auto* at = block ? static_cast<const std::uint8_t*>(GlobalLock(block)) : nullptr;
    if (!at) {
        err = lc::Fail(kErrFormatUnreadable);
    } else {
        bytes->assign(at, at + GlobalSize(block));
        GlobalUnlock(block);
    }
    lc::win::CloseClipboard();
    return err;
}

lc::ErrCode ReadClipboardFormat(std::uint16_t code, std::vector<std::uint8_t>* bytes)
{
    const UINT format = FormatOfCode(code);
    if (format == kNoClipboardFormat || !SystemClipboardOffers(format))
        return lc::Fail(kErrNothingToPaste);
    return ReadSystemFormat(format, bytes);
}

// The file another program's picture is written to: in a new private folder of the current
// publication (removed when it closes).
lc::ErrCode PastedPicturePath(std::string* path, const char* extension = "png")
{
    const HSTORE store = CurrentPub().store;
    std::string folder;
    if (store == 0 || !MakePrivateFolder("lc-clip-", &folder))
        return lc::Fail(kErrFormatUnreadable);
    NotePrivateFolder(store, folder);
    *path = folder + "/picture." + extension;
    return lc::kNoErr;
}

// The picture at `path` placed as File > Place places a file, on the current page and
// selected, and kept in the publication as a stored copy so that it outlives its file.
lc::ErrCode PlacePastedPicture(const std::string& path)
{
    auto spec = std::make_unique<_FILESPEC>();
    if (path.size() >= sizeof spec->path)
        return lc::Fail(kErrFormatUnreadable);
    std::memcpy(spec->path, path.c_str(), path.size() + 1);
    LINKOPTIONS options{};
    GetLinkOptions(kLinkSourceObject, nullptr, CurrentPub().settings.options916, nullptr, &options);
    options.store = 1;
    options.sizeKb = 0xFFFF;   // kept whatever its size: nothing else holds the picture
    std::int16_t& tool = CurrentToolState();
    PLACEREQ request = NewPlaceRequest(spec.get(), tool);
    request.askForFilter = 0;
    request.optionsMode = 2;
    request.linkOptions = &options;
    const lc::ErrCode err = PlaceFileIntoPub(&request);
    tool = request.toolWord;
    if (err == kErrPlaceCancelled || err == kErrPlaceUserCancelled)
        return lc::Fail(kErrPasteCancelledQuietly);
    if (err != lc::kNoErr)
        return lc::Fail(kErrFormatUnreadable);
    lc::IgnoreCode(CommitUndo(nullptr), "a paste of objects cannot be undone");
    return lc::kNoErr;
}

// Whether the bytes of another program's EPS or metafile are a picture the place reads: an
// EPS by its header, a metafile by its records (the handle it makes is let go again).
bool IsPlaceableVectorPicture(std::uint16_t code, const std::vector<std::uint8_t>& bytes)
{
    if (code == kClipEps) {
        EpsInfo eps;
        return ParseEps(bytes.data(), bytes.size(), &eps) == lc::kNoErr;
    }
    if (bytes.size() > kMaxMetafileFileBytes)
        return false;
    MetafileDescription mf;
    if (ParseMetafileBytes(bytes.data(), bytes.size(), &mf) != lc::kNoErr)
        return false;
    if (mf.emf != 0)
        static_cast<void>(DeleteEnhMetaFile(mf.emf));
    if (mf.wmf != 0)
        static_cast<void>(DeleteMetaFile(mf.wmf));
    return true;
}

// The bytes of `code` written to a file of the publication's private folder and placed as
// that file: nothing is written or placed for bytes that are no such picture.
lc::ErrCode PlacePastedBytes(std::uint16_t code, const std::vector<std::uint8_t>& bytes)
{
    const char* extension = code == kClipEps ? "eps" : code == kClipEnhMetafile ? "emf" : "wmf";
    if (!IsPlaceableVectorPicture(code, bytes))
        return lc::Fail(kErrFormatUnreadable);
    std::string path;
    if (lc::ErrCode err = PastedPicturePath(&path, extension); err != lc::kNoErr)
        return err;
    if (lc::WriteFileDurably(path, bytes.data(), bytes.size(), 0600) != lc::kNoErr)
        return lc::Fail(kErrFormatUnreadable);
    return PlacePastedPicture(path);
}

// A DIB (the display's image/bmp) or, when only that is offered, a PNG of another program,
// checked before anything is made: a damaged one leaves no file and no object. For the EPS
// and metafile codes, their bytes as a file of their kind.
lc::ErrCode ReadAndPlacePicture(std::uint16_t code);

// The picture pasted as one paste operation: refused while pastes are, and ended (its alert
// on failure) once it is on the page.
lc::ErrCode PastePicture(std::uint16_t code)
{
    if (lc::ErrCode err = EnsureClipboardSlots(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CheckEditOp(kEditOpPaste); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = ReadAndPlacePicture(code);
    if (err != kErrPasteCancelledQuietly)
        FinishEditOp(kEditOpPaste, err);
    return err;
}

lc::ErrCode ReadAndPlacePicture(std::uint16_t code)
{
    std::vector<std::uint8_t> bytes;
    std::string path;
    if (code != kClipDib) {
        if (lc::ErrCode err = ReadClipboardFormat(code, &bytes); err != lc::kNoErr)
            return err;
        return PlacePastedBytes(code, bytes);
    }
    if (lc::win::IsClipboardFormatAvailable(lc::win::CF_DIB) == FALSE) {
        if (lc::ErrCode err = ReadSystemFormat(PngClipboardFormat(), &bytes); err != lc::kNoErr)
            return err;
        static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (bytes.size() < sizeof kPngSignature ||
            std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
            return lc::Fail(kErrFormatUnreadable);
        if (lc::ErrCode err = PastedPicturePath(&path); err != lc::kNoErr)
            return err;
        if (lc::WriteFileDurably(path, bytes.data(), bytes.size(), 0600) != lc::kNoErr)
            return lc::Fail(kErrFormatUnreadable);
        return PlacePastedPicture(path);
    }
    if (lc::ErrCode err = ReadSystemFormat(lc::win::CF_DIB, &bytes); err != lc::kNoErr)
        return err;
    lc::image::Image image;
    if (DibToImage(bytes.data(), bytes.size(), &image) != lc::kNoErr)
        return lc::Fail(kErrFormatUnreadable);
    if (lc::ErrCode err = PastedPicturePath(&path); err != lc::kNoErr)
        return err;
    if (lc::image::WriteImageFile(path, image) != lc::kNoErr)
        return lc::Fail(kErrFormatUnreadable);
    return PlacePastedPicture(path);
}

// Another program's text as a story of the next slot with one text block over the current
// page's margins, pasted where that block stands.
lc::ErrCode PasteTextAsNewBlock(const std::vector<std::uint8_t>& bytes)
{
    const std::string chars =
        StoryCharsOfClipboardText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (chars.empty())
        return lc::Fail(kErrNothingToPaste);
    const ShortRect bounds = CurrentPageMargins();
    if (lc::ErrCode err = ReadStoryTextIntoNextSlot(chars.data(), chars.size(), bounds);
        err != lc::kNoErr)
        return err;
    return PasteCurrentSlot(kPasteInPlace, 0, 0);
}

// The pasted (and selected) text block made a hyperlink to the destination named `url`, a
// URL destination the hyperlinks make when the publication has none of that name. The paste
// put the block on top of the page's objects: the last of those selected.
lc::ErrCode LinkPastedBlockToUrl(const std::string& url)
{
    const HSTORELIST page = CurrentPub().pageObjects;
    const HyperlinkServices* hyperlinks = nullptr;
    if (url.empty() || page == 0 || GetServices(&hyperlinks) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    for (std::uint32_t i = FSGetListElementCount(page); i-- > 0;) {
        SEGMENT seg{};
        if (FSReadBytes(page, static_cast<std::int32_t>(i), 1, &seg) != lc::kNoErr)
            return lc::Fail(lc::kErrRefused);
        if ((seg.flags & kSegSelected) == 0)
            continue;
        bool linked = false;
        return hyperlinks->linkObjectToNamed(&seg, url.c_str(), &linked);
    }
    return lc::Fail(lc::kErrRefused);
}

}  // namespace

int ChoosePasteSpecialEntry(HWND owner, const std::vector<PasteSpecialEntry>& entries)
{
    if (entries.empty())
        return -1;
    ChooserState state{&entries};
    const HMODULE library = lc::GetResourceLibrary();
    const HMODULE module = library != 0 && FindResourceA(library, kPasteSpecialDialog, RT_DIALOG) != 0
                               ? library
                               : lc::GetProgramModule();
    const INT_PTR chosen = DialogBoxParamA(module, kPasteSpecialDialog, owner,
                                           PasteSpecialProc, reinterpret_cast<LPARAM>(&state));
    if (chosen != IDOK || state.chosen < 0 ||
        static_cast<std::size_t>(state.chosen) >= entries.size())
        return -1;
    return state.chosen;
}

lc::ErrCode PasteClipboardFormat(std::uint16_t code)
{
    if (code == kClipObjects) {
        if (FormatOfCode(code) == kNoClipboardFormat || !ClipboardCanPaste())
            return lc::Fail(kErrNothingToPaste);
        return PasteObjects(kPasteNudged, 0, 0);
    }
    if (code == kClipDib) {
        if (!SystemClipboardOffers(lc::win::CF_DIB))
            return lc::Fail(kErrNothingToPaste);
        return PastePicture(kClipDib);
    }
    if (code == kClipEps || code == kClipEnhMetafile || code == kClipMetafilePict) {
        if (!SystemClipboardOffers(FormatOfCode(code)))
            return lc::Fail(kErrNothingToPaste);
        return PastePicture(code);
    }
    std::vector<std::uint8_t> bytes;
    if (lc::ErrCode err = ReadClipboardFormat(code, &bytes); err != lc::kNoErr)
        return err;
    if (code == kClipText)
        return PasteTextAsNewBlock(bytes);
    if (code == kClipBookmark) {
        // Its title, ended within its own field, as text.
        BookmarkRecord bookmark;
        ReadBookmarkRecord(bytes.data(), bytes.size(), &bookmark);
        // The new block links to the bookmark's URL; a link that cannot be made leaves the
        // pasted title as plain text.
        const lc::ErrCode err =
            PasteTextAsNewBlock(std::vector<std::uint8_t>(bookmark.title.begin(), bookmark.title.end()));
        if (err == lc::kNoErr)
            lc::IgnoreCode(LinkPastedBlockToUrl(bookmark.url), "the title is pasted unlinked");
        return err;
    }
    // FIXME(ole objects): codes 16 and 64 become OLE objects of the slot.
    return lc::Fail(kErrFormatUnreadable);
}

namespace {

// The paste of format `code`, its failure answered once: by the step that ended the paste
// operation, else here.
lc::ErrCode PasteFormatAsOneOp(std::uint16_t code)
{
    const std::uint32_t answered = EditOpsAnswered();
    const lc::ErrCode err = PasteClipboardFormat(code);
    if (err != lc::kNoErr && err != kErrPasteCancelledQuietly && EditOpsAnswered() == answered)
        FinishEditOp(kEditOpPaste, err);
    return err == kErrPasteCancelledQuietly ? lc::kNoErr : err;
}

}  // namespace

bool CanPasteIntoPub()
{
    return ClipboardCanPaste() || FindFirstAvailableFormat(SystemClipboardOffers) != 0;
}

lc::ErrCode PasteIntoPub(std::int16_t kind)
{
    // Tool states 3-5: text being edited (an insertion point, a caret before a story, a range).
    const std::int16_t state = CurrentToolState();
    const bool editingText = state >= 3 && state <= 5;
    const std::uint16_t code = editingText ? 0 : FindFirstAvailableFormat(SystemClipboardOffers);
    if (code == 0 || code == kClipObjects)
        return PasteObjects(kind, 0, 0);
    return PasteFormatAsOneOp(code);
}

lc::ErrCode PasteSpecialCommand()
{
    // The program's own promised formats count as offered without being rendered (rendering
    // them all is the end of the program's ownership: the edit state would become 3), and the
    // paste of its own copy takes the slot itself.
    const std::vector<PasteSpecialEntry> entries = PasteSpecialEntries(SystemClipboardOffers);
    if (entries.empty()) {
        FinishEditOp(kEditOpPaste, lc::Fail(kErrNothingToPaste));
        return kErrNothingToPaste;
    }
    const int chosen = ChoosePasteSpecialEntry(DialogMainWindow(), entries);
    if (chosen < 0)
        return lc::kNoErr;
    return PasteFormatAsOneOp(entries[static_cast<std::size_t>(chosen)].code);
}
