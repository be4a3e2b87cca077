// Dropped files. Each file runs the place command's own path (PlaceFileIntoPub with a new-item
// request) and a loaded text cursor is then clicked in at the drop point; automatic flow is
// off for a drop of several files, so that the first story does not flow over the pages the
// others are to be placed on.
#include "exchange/clipboard/DroppedFiles.h"

#include "app/framework/Alerts.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "platform/win/DropFiles.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "tools/MoveSegments.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/ViewTransform.h"

#include <cstring>
#include <memory>

namespace {

constexpr lc::ErrCode kErrDropQuiet = 5319;
constexpr lc::ErrCode kErrCancelledQuietly = 6603;
constexpr std::int16_t kToolLoadedText = 30;
constexpr std::int16_t kToolLoadedTextFlow = 31;

bool QuietDropError(lc::ErrCode err)
{
    return err == lc::kNoErr || err == kErrDropQuiet || err == kErrCancelledQuietly ||
           err == kErrPlaceCancelled;
}

// Moves the last object of the current page so that its top left is at `page` (pinned to the
// pasteboard).
void MoveNewestObjectTo(ShortPoint page)
{
    const HSTORELIST list = CurrentPub().pageObjects;
    const std::uint32_t count = FSGetListElementCount(list);
    SEGMENT newest{};
    if (count == 0 || FSReadBytes(list, static_cast<std::int32_t>(count - 1), 1, &newest) != lc::kNoErr)
        return;
    const ShortRect bounds = newest.bounds;
    const std::int32_t delta[2] = {page.h - bounds.left, page.v - bounds.top};
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    for (SEGMENT* s = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); s; s = NextSegment(&it, 1)) {
        if (s->key != newest.key)
            continue;
        std::int32_t offset[2] = {delta[0], delta[1]};
        PinOffsetToPasteboard(s, offset);
        SEGMENT* moved = s;
        static_cast<void>(OffsetSegment(&moved, offset, true, true, &ctx));
        if (moved)
            DirtyCurSegment(&it);
        EndSegIter(&it);
        return;
    }
}

// Places one file; for a file that is not HTML the loaded cursor is clicked in at `page`, and
// a picture placed at once is moved there.
lc::ErrCode PlaceDroppedFile(const std::string& path, bool shiftHeld, ShortPoint page)
{
    auto spec = std::make_unique<_FILESPEC>();
    if (path.size() >= sizeof spec->path)
        return lc::Fail(lc::kErrRefused);
    std::memcpy(spec->path, path.c_str(), path.size() + 1);
    std::int16_t& tool = CurrentToolState();
    PLACEREQ request = NewPlaceRequest(spec.get(), tool);
    request.askForFilter = 1;
    request.optionsMode = shiftHeld ? 1 : 2;
    request.linkOptions = nullptr;
    const HSTORELIST list = CurrentPub().pageObjects;
    const std::uint32_t before = list != 0 ? FSGetListElementCount(list) : 0;
    lc::ErrCode err = PlaceFileIntoPub(&request);
    tool = request.toolWord;
    if (err != lc::kNoErr || IsHtmlExtension(path))
        return err;
    if (tool == kToolLoadedText || tool == kToolLoadedTextFlow) {
        PlaceLoadedTextAt(page, nullptr, &tool);
        return lc::kNoErr;
    }
    // A picture the place put on the page at once (not into a loaded cursor) is the page's
    // newest object: it goes to the drop point, and the drop goes on with the next file.
    if (list != 0 && list == CurrentPub().pageObjects && FSGetListElementCount(list) == before + 1) {
        MoveNewestObjectTo(page);
        return lc::kNoErr;
    }
    // FIXME(placing graphics at a point): a loaded graphic cursor (tools 32-35) stays loaded
    // for the user's click until the place code clicks a graphic in at a point.
    return lc::Fail(kErrPlaceUserCancelled);
}

}  // namespace

std::vector<std::string> DropPlaceOrder(const std::vector<std::string>& files)
{
    std::vector<std::string> order;
    order.reserve(files.size());
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& file : files)
            if (IsHtmlExtension(file) == (pass == 1))
                order.push_back(file);
    return order;
}

lc::ErrCode DropFilesOnPub(HWND window, HANDLE drop, bool shiftHeld)
{
    std::vector<std::string> files;
    const UINT count = lc::win::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string path(lc::win::DragQueryFileA(drop, i, nullptr, 0), '\0');
        lc::win::DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        files.push_back(std::move(path));
    }
    POINT at{};
    const bool pointed = lc::win::DragQueryPoint(drop, &at) != FALSE;
    lc::win::DragFinish(drop);

    const HWND pubWindow = CurrentPub().windowParts.window;
    if (files.empty() || pubWindow == 0)
        return lc::Fail(lc::kErrRefused);
    // The point in the publication window's client area; a minimised window's centre.
    RECT client{};
    GetClientRect(pubWindow, &client);
    if (!pointed || IsIconic(window)) {
        at = POINT{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
    } else if (window != pubWindow) {
        ClientToScreen(window, &at);
        ScreenToClient(pubWindow, &at);
    }
    const ShortPoint page(DeviceToPageX(static_cast<std::int16_t>(at.x)),
                          DeviceToPageY(static_cast<std::int16_t>(at.y)));

    std::int16_t& autoflow = AutoflowWord();
    const std::int16_t savedAutoflow = autoflow;
    if (files.size() > 1)
        autoflow = 0;
    lc::ErrCode err = lc::kNoErr;
    for (const std::string& file : DropPlaceOrder(files)) {
        err = PlaceDroppedFile(file, shiftHeld, page);
        if (err != lc::kNoErr)
            break;
    }
    if (err == lc::kNoErr)
        lc::IgnoreCode(CommitUndo(nullptr), "the drop becomes final");
    autoflow = savedAutoflow;
    if (!QuietDropError(err))
        ErrorAlert(window, kAlertDropFailed, err);
    return err;
}
