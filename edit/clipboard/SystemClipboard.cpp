/*
 * Offers the current internal slot to other programs by delayed rendering, and takes in a block of
 * the private format that another owner holds. AnnounceClipboardSlot promises formats without
 * data; the render functions produce the bytes on request and hand them over in global memory. The
 * owner window, the renderers and the list of picture formats are shared by these functions, while
 * EditOps keeps the offered and rendered words. Rendering asks CheckEditOp first and reports
 * through FinishEditOp. With no owner window set, announcing and fetching do nothing.
 */
#include "edit/clipboard/SystemClipboard.h"

#include "edit/clipboard/ClipboardUndo.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/TextClip.h"
#include "edit/clipboard/TransferBlock.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

HWND g_owner = 0;
ClipboardTextRenderer g_textRenderer = nullptr;
ClipboardPictureRenderer g_pictureRenderer;
// The picture formats the last copy offered.
std::vector<UINT> g_pictureFormats;

// The offered and rendered format words: the object format, text, and the picture formats
// (offered as one; each rendered one has a bit of its own from kRenderedPictureFirst on).
constexpr std::uint16_t kOfferedObjects = 1;
constexpr std::uint16_t kOfferedPicture = 2;
constexpr std::uint16_t kRenderedPictureFirst = 4;
// Eight bits fit between the first picture bit and the text bit: index 7 gets 4 << 7 = 512, while
// a ninth format would get 1024, which is kOfferedText.
constexpr std::size_t kMostPictureFormats = 8;
constexpr std::uint16_t kOfferedText = 1024;

// The bit of the rendered word for picture format `format`; 0 when none was offered.
std::uint16_t PictureBit(UINT format)
{
    if ((OfferedClipboardFormats() & kOfferedPicture) == 0)
        return 0;
    // The position in the list chooses the bit, so the list must keep its order while its formats
    // are on offer: index 2 gives 4 << 2 = 16.
    for (std::size_t i = 0; i < g_pictureFormats.size(); ++i)
        if (g_pictureFormats[i] == format)
            return static_cast<std::uint16_t>(kRenderedPictureFirst << i);
    return 0;
}

// Opens the system clipboard for the owner window, closed again by the scope.
class OpenedClipboard {
public:
    OpenedClipboard() : m_open(lc::win::OpenClipboard(g_owner) != FALSE) {}
    ~OpenedClipboard()
    {
        if (m_open)
            lc::win::CloseClipboard();
    }
    // A copy would close the clipboard a second time.
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

bool WeOwnTheClipboard()
{
    // The test for 0 matters: a clipboard without an owner answers 0 too, which would otherwise
    // count as ours.
    return g_owner != 0 && lc::win::GetClipboardOwner() == g_owner;
}

}  // namespace

void SetClipboardOwnerWindow(HWND owner)
{
    g_owner = owner;
}

UINT ObjectClipboardFormat()
{
    static const UINT format = lc::win::RegisterClipboardFormatA(kObjectFormatName);
    return format;
}

void SetClipboardTextRenderer(ClipboardTextRenderer renderer)
{
    g_textRenderer = renderer;
}

void SetClipboardPictureRenderer(const ClipboardPictureRenderer& renderer)
{
    g_pictureRenderer = renderer;
}

lc::ErrCode AnnounceClipboardSlot()
{
    if (g_owner == 0)
        return lc::kNoErr;
    OpenedClipboard clipboard;
    // Emptying makes the owner window the clipboard's owner. If it was the owner already, it first
    // gets WM_DESTROYCLIPBOARD, and ClipboardDestroyed clears the format words; so they are set
    // only further down.
    if (!clipboard.IsOpen() || !lc::win::EmptyClipboard())
        return lc::Fail(kErrEditOpRefused);
    // The new copy replaces what any clipboard held: the pool files of earlier copies go.
    ReleaseClipboardPoolFiles();
    // The sweep follows the release, because files still held here are locked and would be passed
    // over.
    SweepClipboardPoolFiles();
    const PUBCONTEXT& slot = *CurrentClipboardSlot();
    const bool text = g_textRenderer && (slot.flags & kSlotHasTextBlocks) != 0;
    g_pictureFormats.clear();
    if (g_pictureRenderer.formats && g_pictureRenderer.render && (slot.flags & kSlotHasObjects) != 0)
        g_pictureFormats = g_pictureRenderer.formats(slot);
    if (g_pictureFormats.size() > kMostPictureFormats)
        g_pictureFormats.resize(kMostPictureFormats);
    const bool picture = !g_pictureFormats.empty();
    // A slot with a picture and no text blocks gives 1 | 2 = 3.
    SetOfferedClipboardFormats(static_cast<std::uint16_t>(
        kOfferedObjects | (text ? kOfferedText : 0) | (picture ? kOfferedPicture : 0)));
    SetRenderedClipboardFormats(0);
    // A null handle is a promise: the owner window is asked for the data when somebody wants it.
    lc::win::SetClipboardData(ObjectClipboardFormat(), 0);
    if (text)
        lc::win::SetClipboardData(lc::win::CF_TEXT, 0);
    for (const UINT format : g_pictureFormats)
        lc::win::SetClipboardData(format, 0);
    return lc::kNoErr;
}

// Does not open the clipboard: during WM_RENDERFORMAT the requesting program has it open, and
// RenderAllClipboardFormats opens it before calling here.
void RenderClipboardFormat(UINT format)
{
    const bool objects = format == ObjectClipboardFormat();
    const bool text = format == lc::win::CF_TEXT && (OfferedClipboardFormats() & kOfferedText) != 0;
    const std::uint16_t picture = PictureBit(format);
    // The format is judged before CheckEditOp, so a request for something not on offer ends
    // without an alert.
    if ((!objects && !text && picture == 0) || CheckEditOp(kEditOpRenderOne) != lc::kNoErr)
        return;
    std::vector<std::uint8_t> block;
    lc::ErrCode err = lc::kNoErr;
    if (objects) {
        err = WriteTransferBlock(*CurrentClipboardSlot(), &block, ProgramPoolHooks());
    } else if (picture != 0) {
        err = g_pictureRenderer.render(*CurrentClipboardSlot(), format, &block);
        // An empty picture counts as a failure, as a movable allocation of 0 bytes gives no memory
        // to lock.
        if (err == lc::kNoErr && block.empty())
            err = lc::Fail(kErrEditOpRefused);
    } else {
        std::string plain;
        err = g_textRenderer ? g_textRenderer(*CurrentClipboardSlot(), &plain) : lc::Fail(kErrEditOpRefused);
        block.assign(plain.begin(), plain.end());
        // CF_TEXT ends with a zero byte, which also keeps the block from being empty for an empty
        // text.
        block.push_back(0);
    }
    if (err == lc::kNoErr) {
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
        void* at = memory ? GlobalLock(memory) : nullptr;
        if (!at) {
            if (memory)
                GlobalFree(memory);
            err = lc::Fail(memory ? lc::kErrLockFailed : lc::kErrNoMemory);
        } else {
            std::memcpy(at, block.data(), block.size());
            GlobalUnlock(memory);
            // Once accepted, the memory belongs to the system and must not be freed here; a
            // refused handle is still ours.
            if (!lc::win::SetClipboardData(format, memory)) {
                GlobalFree(memory);
                err = lc::Fail(kErrEditOpRefused);
            }
        }
    }
    // The bit is set only after the clipboard took the data, so a failed format still counts as
    // unrendered for RenderAllClipboardFormats.
    if (err == lc::kNoErr)
        SetRenderedClipboardFormats(static_cast<std::uint16_t>(
            RenderedClipboardFormats() | (objects ? kOfferedObjects : picture != 0 ? picture : kOfferedText)));
    FinishEditOp(kEditOpRenderOne, err);
}

void RenderAllClipboardFormats()
{
    if (CheckEditOp(kEditOpRenderAll) != lc::kNoErr)
        return;
    const std::uint16_t rendered = RenderedClipboardFormats();
    // No look at the offered word is needed here, since each announcement includes the object
    // format.
    const bool objects = (rendered & kOfferedObjects) == 0;
    const bool text = (OfferedClipboardFormats() & kOfferedText) != 0 && (rendered & kOfferedText) == 0;
    std::vector<UINT> pictures;
    for (const UINT format : g_pictureFormats)
        if (const std::uint16_t bit = PictureBit(format); bit != 0 && (rendered & bit) == 0)
            pictures.push_back(format);
    if (objects || text || !pictures.empty()) {
        OpenedClipboard clipboard;
        if (objects)
            RenderClipboardFormat(ObjectClipboardFormat());
        if (text)
            RenderClipboardFormat(lc::win::CF_TEXT);
        for (const UINT format : pictures)
            RenderClipboardFormat(format);
    }
    // Finishes without an error even when a format failed: RenderClipboardFormat has answered for
    // that one under kEditOpRenderOne.
    FinishEditOp(kEditOpRenderAll, lc::kNoErr);
}

void ClipboardDestroyed()
{
    if (CheckEditOp(kEditOpLost) == lc::kNoErr)
        FinishEditOp(kEditOpLost, lc::kNoErr);
    // The cleanup runs also when the state table refuses the operation, since the promises are
    // gone either way.
    DropCopyUndo();
    ReleaseClipboardPoolFiles();
    g_pictureFormats.clear();
    SetOfferedClipboardFormats(0);
    SetRenderedClipboardFormats(0);
}

lc::ErrCode FetchForeignClipboard(bool* fetched)
{
    if (fetched)
        *fetched = false;
    if (g_owner == 0 || WeOwnTheClipboard())
        return lc::kNoErr;
    if (lc::win::IsClipboardFormatAvailable(ObjectClipboardFormat()) == FALSE)
        return lc::kNoErr;
    OpenedClipboard clipboard;
    if (!clipboard.IsOpen())
        return lc::Fail(kErrEditOpRefused);
    const HGLOBAL memory = lc::win::GetClipboardData(ObjectClipboardFormat());
    if (!memory)
        return lc::kNoErr;
    const auto* at = static_cast<const std::uint8_t*>(GlobalLock(memory));
    if (!at)
        return lc::Fail(lc::kErrLockFailed);
    // Copied out so that the memory can be unlocked before the read. GlobalSize may exceed what
    // was written; ReadTransferBlock finds its table through the header and accepts bytes behind
    // it. The handle stays the clipboard's and is not freed.
    const std::vector<std::uint8_t> bytes(at, at + GlobalSize(memory));
    GlobalUnlock(memory);
    return ReadIntoNextSlot(bytes.data(), bytes.size(), fetched);
}

bool ClipboardCanPaste()
{
    if (ClipboardObjectCount() > 0 || SlotHasTextToPaste(CurrentClipboardSlot()))
        return true;
    return g_owner != 0 && !WeOwnTheClipboard() &&
           (lc::win::IsClipboardFormatAvailable(ObjectClipboardFormat()) != FALSE ||
            lc::win::IsClipboardFormatAvailable(lc::win::CF_TEXT) != FALSE);
}
