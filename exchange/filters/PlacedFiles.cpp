/*
 * Carries a graphic placed from a file from the first checks to its stored object, with the byte
 * lists and the link that go with it. BeginGraphicImport turns the untyped client pointer into the
 * place's record; InitPlacedSegment gives a segment its starting values, and PutPlacedGraphic
 * sends the finished one where the place mode wants it. LinkPlacedGraphic settles the stored copy
 * first, since the link record takes the copy's list id. When a step after a list's creation
 * fails, the list is deleted and its id set back to -1.
 */
#include "exchange/filters/PlacedFiles.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "exchange/filters/TextImport.h"
#include "foundation/PathBuffer.h"
#include "store/ObjectRecords.h"
#include "store/ReplacePlaced.h"
#include "store/WaitCursor.h"
#include "tools/Autoflow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// A stored copy is read in pieces of this size.
constexpr std::size_t kCopyPiece = 1 << 20;

// Once FSNewList has succeeded the list exists in the store, so a failed open has to delete it or
// it would stay there with nothing referring to it. On success the caller holds an open list and
// must end it with CloseOrUndo.
lc::ErrCode NewByteList(HSTORE store, std::uint8_t type, std::int16_t* id, HSTORELIST* list)
{
    *id = -1;
    if (lc::ErrCode err = FSNewList(store, type, id); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FSOpenList(store, *id, 1, list); err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(store, *id), "the open's code is answered");
        *id = -1;
        return err;
    }
    return lc::kNoErr;
}

// `err` is the code of the writing so far. The list is closed whatever that code is, and before
// any delete. The first failure is the one answered: a failed close counts after good writes, but
// does not hide the code of a bad one.
lc::ErrCode CloseOrUndo(HSTORE store, HSTORELIST list, lc::ErrCode err, std::int16_t* id)
{
    const lc::ErrCode closed = FSCloseList(list);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr) {
        DeleteListIfAny(store, *id);
        *id = -1;
    }
    return err;
}

}  // namespace

ShortRect PlacedBoundsAtFirstColumn(std::int32_t w, std::int32_t h)
{
    const ShortRect margins = FlowSideMargins(1);
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The larger margin is taken off for both directions, so one limit serves the right and the
    // bottom edge and neither sum below passes 32767. With margins of 720 and 1440 the room is
    // 31327, and a graphic of 40000 x 20000 becomes 31327 x 15663.
    const std::int32_t room = std::max<std::int32_t>(
        1, 32767 - std::max<std::int32_t>(margins.left, margins.top));
    const std::int32_t larger = std::max(w, h);
    if (larger > room) {
        // The product can pass 32 bits, hence the 64-bit step. `larger` keeps the unscaled side,
        // so h still gets the same ratio after w has changed; a thin side that would come out as 0
        // is held at 1.
        w = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::int64_t{w} * room / larger));
        h = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::int64_t{h} * room / larger));
    }
    return ShortRect(margins.left, margins.top, static_cast<std::int16_t>(margins.left + w),
                     static_cast<std::int16_t>(margins.top + h));
}

lc::ErrCode BeginGraphicImport(const char* path, std::uint32_t registration, void* client,
                               PLACEINFO** info)
{
    auto* place = static_cast<PLACEINFO*>(client);
    if (!place || !place->context || !place->context->store || !path)
        return lc::Fail(lc::kErrRefused);
    // The registration packs two words: 0x00050012 gives cursor tool 5 and handler word 18. Both
    // are written before the mode is tested, so they are set even when the mode is refused, while
    // *info is not.
    place->cursorTool = static_cast<std::uint16_t>(registration >> 16);
    place->handlerWord = static_cast<std::uint16_t>(registration & 0xFFFF);
    if (place->mode != kPlaceNewItem && place->mode != kPlaceInsert &&
        place->mode != kPlaceReplace)
        // FIXME(graphics placed into frames): placing a graphic into a frame.
        return lc::Fail(kErrPlaceModeNotBuilt);
    *info = place;
    return lc::kNoErr;
}

lc::ErrCode PutPlacedGraphic(const PLACEINFO* info, SEGMENT* seg)
{
    // Tested before the mode, so with handBack set an insert or a replacement also just returns
    // the graphic and the page is not touched here.
    if (info->handBack) {
        *info->handBack = *seg;
        return lc::kNoErr;
    }
    if (info->mode == kPlaceInsert)
        return PlaceReplacingSelection(seg, 0, info->context, true);
    // The selected object takes the graphic in its place.
    if (info->mode == kPlaceReplace)
        return PlaceReplacingSelection(seg, 0, info->context, false);
    return AddNewSegment(seg);
}

void InitPlacedSegment(std::uint8_t kind, const ShortRect& bounds, SEGMENT* seg)
{
    std::memset(seg, 0, sizeof *seg);
    seg->flags = static_cast<std::uint16_t>(kind | kSegShown | kSegMarqueeSelectable);
    seg->attr4 = kPlacedAttr4;
    seg->attr224 = kPlacedAttr224;
    seg->bounds = bounds;
    seg->wrapMode = 1;
    // From here on -1 means none; the zeros left by the memset would not say that.
    seg->wrapListId = -1;
    seg->transformRef = -1;
    seg->groupKey = -1;
    seg->contentKey = -1;
    seg->frameKey = -1;
    seg->key = -1;
}

lc::ErrCode WriteByteList(HSTORE store, std::uint8_t type, const std::vector<std::uint8_t>& bytes,
                          std::int16_t* id)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewByteList(store, type, id, &list); err != lc::kNoErr)
        return err;
    const lc::ErrCode err =
        FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data());
    return CloseOrUndo(store, list, err, id);
}

lc::ErrCode ReadByteList(HSTORE store, std::int16_t id, std::vector<std::uint8_t>* out)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, id, 0, &list); err != lc::kNoErr)
        return err;
    // The element count serves as the byte count, which holds for lists of one-byte elements. An
    // empty list skips the read and gives an empty vector.
    std::vector<std::uint8_t> bytes(FSGetListElementCount(list));
    lc::ErrCode err = bytes.empty() ? lc::kNoErr
                                    : FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()),
                                                  bytes.data());
    const lc::ErrCode closed = FSCloseList(list);
    if (err == lc::kNoErr)
        err = closed;
    if (err == lc::kNoErr)
        *out = std::move(bytes);
    return err;
}

lc::ErrCode CopyFileToList(HSTORE store, std::uint8_t type, const std::string& path, std::int16_t* id)
{
    // Opened before the list is made, so a file that does not open costs no list; *id is not
    // written on that return.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = NewByteList(store, type, id, &list); err != lc::kNoErr)
        return err;
    std::vector<char> piece(kCopyPiece);
    lc::ErrCode err = lc::kNoErr;
    while (err == lc::kNoErr && in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        // A short last read puts the stream in its fail state, yet its bytes count: 2,500,000
        // bytes arrive as 1,048,576, 1,048,576 and 402,848. When the size is a whole number of
        // pieces, the final read gets 0 and nothing is inserted.
        const std::streamsize got = in.gcount();
        if (got > 0)
            err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(got), 0, piece.data());
    }
    // bad() rather than fail(), because simply reaching the end of the file sets fail as well.
    if (err == lc::kNoErr && in.bad())
        err = lc::Fail(lc::kErrRefused);
    return CloseOrUndo(store, list, err, id);
}

void DeleteListIfAny(HSTORE store, std::int16_t id)
{
    if (id != -1)
        lc::IgnoreCode(FSDeleteList(store, id), "undoing a place that failed");
}

namespace {

constexpr int kItemLargeFileName = 3;
constexpr int kItemLargeFileSize = 4;
constexpr int kItemLargeFileLinkOnly = 1;
constexpr int kItemLargeFileStore = 2;

struct LargeFileQuestion {
    const char* name;
    std::uint32_t kb;
    std::int16_t answer = 0;
};

std::int16_t LargeFileProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* data = static_cast<LargeFileQuestion*>(raw);
    if (event == 0) {
        char name[lc::kPathBufferPathLength + 1] = {};
        std::strncpy(name, data->name, sizeof name - 1);
        if (const HWND label = GetDlgItem(context->window, kItemLargeFileName)) {
            RECT r{};
            GetClientRect(label, &r);
            lc::IgnoreCode(lc::ShortenPathForWindow(name, sizeof name, label, r.right - r.left),
                           "a name that does not shorten is shown whole");
        }
        SetDlgText(context, kItemLargeFileName, name);
        // The template's text holds the size's place (%lu).
        char format[256] = {};
        GetDlgText(context, kItemLargeFileSize, format, sizeof format);
        char text[300] = {};
        std::snprintf(text, sizeof text, format, static_cast<unsigned long>(data->kb));
        SetDlgText(context, kItemLargeFileSize, text);
        return kDlgNotHandled;
    }
    switch (static_cast<int>(event & 0xFFFF)) {
    // AskStoreLargeFile reads the answer field and ignores the dialog's own result, so each button
    // has to set it.
    case kItemLargeFileLinkOnly: data->answer = 0; return kDlgEndCancel;
    case kItemLargeFileStore: data->answer = 1; return kDlgEndOk;
    default: return kDlgNotHandled;
    }
}

}  // namespace

std::int16_t AskStoreLargeFile(const char* name, std::uint32_t kb)
{
    if (!AreLinkPromptsEnabled())
        return 1;
    if (!HasDialogProc(kStoreLargeFileDialog))
        SetDialogProc(kStoreLargeFileDialog, &LargeFileProc);
    LargeFileQuestion question{name ? name : "", kb};
    RunDialog(&question, kStoreLargeFileDialog);
    return question.answer;
}

bool ShouldStoreCopy(const LINKOPTIONS& options, const std::string& path)
{
    if (options.store == 0)
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    // Rounded to the nearest KB: 1,535 bytes count as 1, 1,536 as 2. With the preference at 256
    // and the copy size at 100, 255 KB is stored unasked and 256 KB brings the question; with the
    // copy size at 300, 300 KB is still stored and 301 KB asks.
    const std::uint64_t kb = (static_cast<std::uint64_t>(st.st_size) + 512) >> 10;
    if (kb < options.prefs[2] || kb <= options.sizeKb)
        return true;
    const auto shownKb = static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, 0xFFFFFFFFu));
    return AskStoreLargeFile(path.c_str(), shownKb) == 1;
}

lc::ErrCode LinkPlacedGraphic(PLACEINFO* info, const char* path, const char* filter,
                              std::uint16_t format, std::uint8_t kind, std::uint8_t copyType,
                              std::int16_t* copyList, std::int32_t* linkId)
{
    *copyList = -1;
    *linkId = -1;
    if (!info->linkOptions)
        return lc::kNoErr;
    const HSTORE store = info->context->store;
    // Any question to the user comes before the wait cursor, which covers the copying alone.
    if (ShouldStoreCopy(*info->linkOptions, path)) {
        ScopedWaitCursor wait;
        if (lc::ErrCode err = CopyFileToList(store, copyType, path, copyList); err != lc::kNoErr)
            return err;
    }
    _FILESPEC spec{};
    std::strncpy(spec.path, path, sizeof spec.path - 1);
    ImportRecord import;
    import.filterName = filter;
    import.filterKind = 1;
    if (lc::ErrCode err = CreateLink(info->context, kLinkSourceObject, format, *copyList, &spec,
                                     info->linkOptions, &import, kind, linkId);
        err != lc::kNoErr) {
        *linkId = -1;
        // The copy was made for this link; without the link nothing would hold its id.
        DeleteListIfAny(store, *copyList);
        *copyList = -1;
        return err;
    }
    return lc::kNoErr;
}
