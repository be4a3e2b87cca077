// Embedded and linked objects on the page.
//
// One number ties an object together: the id of its link record (LINKREC, holder kind 2) is
// the kind-2 SEGMENT's link id and the name of its sub-storage in the object pool. Creation
// reads the source first, then makes the page object (which makes the link record), then
// writes the sub-storage; a failure after the page object exists frees it again, so nothing
// of a failed object remains. The pool is opened for each step that needs it and closed
// after it (the hyper-content code opens it in its turn); what was written waits in the
// publication file's root for the next save.
#include "exchange/ole/objects/OleObjects.h"

#include "exchange/SegDrawProcs.h"
#include "exchange/ole/ObjectPool.h"
#include "exchange/ole/PrivateFolder.h"
#include "exchange/ole/objects/Ole1Data.h"
#include "exchange/ole/objects/OlePasses.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/ole/OleStreams.h"
#include "platform/store/Store.h"
#include "platform/win/Gdi.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/ExchangeServices.h"
#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/ViewTransform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kHimetricPerInch = 2540;
constexpr std::int32_t kPageUnitsPerInch = 1440;
// The list type of the class-name record: a list of bytes.
constexpr std::uint8_t kClassRecordListType = 14;
constexpr int kIconSide = 32;
// No file bigger than this is embedded: the pool's streams stay below 2 GiB.
constexpr std::uintmax_t kMaxEmbeddedBytes = 0x7FFF0000u;

// The stat comes before the open so that a folder, device or pipe is refused without being opened,
// and an oversized file before memory is taken for it. An empty file succeeds with no bytes.
bool ReadFileBytes(const char* path, std::vector<std::uint8_t>* out)
{
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kMaxEmbeddedBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The file-name part of a path.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The package icon: a page with a folded corner, as a bottom-up 24-bit DIB.
std::vector<std::uint8_t> PackageIconDib()
{
    // DIB rows are padded to a multiple of four bytes. Here 32 pixels of three bytes make 96 with
    // no padding, and the whole DIB is 40 + 96 * 32 = 3112 bytes.
    const int stride = (kIconSide * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(stride) * kIconSide, 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = kIconSide;
    header.biHeight = kIconSide;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(dib.data(), &header, sizeof header);
    std::uint8_t* rows = dib.data() + sizeof header;
    const int left = 6;
    const int right = 25;
    const int top = 2;
    const int bottom = 29;
    const int fold = 7;
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            std::uint8_t r = 255, g = 255, b = 255;   // the ground
            // The sheet's corner is cut along a diagonal: at x 24, y 3 the test is 24 - 18 > 3 -
            // 2, so the pixel stays ground. At x 20, y 4 both sides are 2, so the pixel belongs to
            // the sheet and the edge test darkens it as the fold line.
            const bool inside = x >= left && x <= right && y >= top && y <= bottom &&
                                !(x > right - fold && y < top + fold && (x - (right - fold)) > (y - top));
            const bool edge = inside && (x == left || x == right || y == bottom || y == top ||
                                         (x - (right - fold)) == (y - top) ||
                                         (x == right - fold && y <= top + fold) ||
                                         (y == top + fold && x >= right - fold));
            if (edge) {
                r = g = b = 40;
            } else if (inside && y >= 12 && y <= 24 && x >= left + 3 && x <= right - 3 && y % 3 == 0) {
                r = 70, g = 90, b = 160;   // lines of text
            } else if (inside) {
                r = g = b = 250;
            }
            // A positive biHeight means that the bottom row is stored first, so picture row 0 goes
            // into the last stored row. Each pixel is stored blue first.
            std::uint8_t* px = rows + static_cast<std::size_t>(kIconSide - 1 - y) * stride + x * 3;
            px[0] = b;
            px[1] = g;
            px[2] = r;
        }
    }
    return dib;
}

// Writes the package's streams into sub-storage `id` of the pool its _FILESPEC holds.
lc::ErrCode WritePackageStorage(_FILESPEC* spec, std::int32_t id, const OlePackage& package)
{
    // The pool is closed on every path after it was opened. The sub-storage is released before it
    // is destroyed, and the destroy sits inside the branch where the create succeeded, so a failed
    // create removes nothing.
    if (lc::ErrCode err = OpenOrCreatePubObjectPool(spec); err != lc::kNoErr)
        return err;
    const HSTORAGE pool = GetPubObjectPool(spec);
    HSTORAGE object = 0;
    lc::ErrCode err = CreateObjectStorage(pool, id, &object);
    if (err == lc::kNoErr) {
        OlePresentation pres;
        pres.format = kOleFormatDib;
        pres.aspect = DVASPECT_ICON;
        // The extent is in HIMETRIC units: at 96 pixels to the inch, 32 pixels would give 32 *
        // 2540 / 96 = 846. Multiplying first keeps the integer division from dropping the fraction
        // early.
        pres.width = pres.height = kOleIconPixels * kHimetricPerInch / kOleScreenPixelsPerInch;
        pres.data = PackageIconDib();
        HRESULT hr = WriteOlePackage(object, package);
        if (SUCCEEDED(hr))
            hr = WriteOlePresentation(object, pres);
        if (FAILED(hr))
            err = lc::Fail(MapStorageError(hr));
        lc::IgnoreCode(ReleaseSubStorage(pool, object), "written or failed");
        if (err != lc::kNoErr)
            lc::IgnoreCode(DestroyObjectStorage(pool, id), "the object is given up");
    }
    if (err == lc::kNoErr)
        err = CommitPubObjectPool(spec);
    ClosePubObjectPool(spec);
    return err;
}

// The package stream of the existing sub-storage `id` rewritten (a linked file's new path).
lc::ErrCode RewritePackagePath(_FILESPEC* spec, std::int32_t id, const OlePackage& package)
{
    // Unlike WritePackageStorage this creates no pool, as a link whose pool is gone has nothing to
    // rewrite. Only the package stream is written, so the icon presentation beside it stays.
    if (lc::ErrCode err = OpenPubObjectPool(spec); err != lc::kNoErr)
        return err == kPoolMissing ? lc::Fail(kErrOleSourceUnreadable) : err;
    const HSTORAGE pool = GetPubObjectPool(spec);
    HSTORAGE object = 0;
    lc::ErrCode err = OpenObjectStorage(pool, id, &object);
    if (err == lc::kNoErr) {
        if (const HRESULT hr = WriteOlePackage(object, package); FAILED(hr))
            err = lc::Fail(MapStorageError(hr));
        lc::IgnoreCode(ReleaseSubStorage(pool, object), "written or failed");
    }
    if (err == lc::kNoErr)
        err = CommitPubObjectPool(spec);
    ClosePubObjectPool(spec);
    return err;
}

// The package of sub-storage `id`.
lc::ErrCode ReadPackageStorage(_FILESPEC* spec, std::int32_t id, OlePackage* package)
{
    // A missing pool answers 2, a missing sub-storage its storage code and an unreadable package
    // kErrOleSourceUnreadable. RunOleObjectVerb reduces them to one error; a caller that passes
    // the code on has to tell them apart.
    if (lc::ErrCode err = OpenPubObjectPool(spec); err != lc::kNoErr)
        return err;
    const HSTORAGE pool = GetPubObjectPool(spec);
    HSTORAGE object = 0;
    lc::ErrCode err = OpenObjectStorage(pool, id, &object);
    if (err == lc::kNoErr) {
        if (FAILED(ReadOlePackage(object, package)))
            err = lc::Fail(kErrOleSourceUnreadable);
        lc::IgnoreCode(ReleaseSubStorage(pool, object), "read");
    }
    ClosePubObjectPool(spec);
    return err;
}

// The page rectangle on show that an object is centred on.
ShortRect PageOnShow()
{
    const DocumentState& state = CurrentPub();
    return state.leftPageAbsent == 0 ? state.settings.leftPage : state.settings.rightPage;
}

// Starts `program` with `argument` as its one argument: a child forks the program, gives it
// up to two seconds to hand the file on (an opener returns once its viewer is started; the
// copy it was handed may be removed when its publication closes), and leaves, so nothing is
// left to reap. False when it cannot be started.
bool StartDetached(const char* program, const std::string& argument)
{
    // With two forks the process that runs the program is not this process's own child. Only the
    // middle process has to be waited for here, about two seconds at most (200 polls of 10 ms).
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const pid_t grandchild = ::fork();
        // Both forked processes leave through _exit. A plain exit would run the static destructors
        // they inherited, and the one in PrivateFolder.cpp deletes the noted folders, including
        // the one holding the file just handed over.
        if (grandchild == 0) {
            char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument.c_str()),
                                  nullptr};
            ::execvp(program, argv);
            ::_exit(127);
        }
        if (grandchild < 0)
            ::_exit(1);
        // Status 127, which a failed exec leaves, becomes exit code 1 and so false for the caller.
        // Another status, or a program still running after the last poll, counts as started: an
        // opener that ends with status 3 gives true.
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            const pid_t done = ::waitpid(grandchild, &status, WNOHANG);
            if (done == grandchild)
                ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 127 ? 1 : 0);
            if (done < 0 && errno != EINTR)
                break;
            ::usleep(10000);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes the embedded file's bytes into a new private folder under its own name (a name that
// could leave the folder becomes "object").
bool ExtractToPrivateFile(HSTORE owner, const OlePackage& package, std::string* path)
{
    std::string folder;
    if (!MakePrivateFolder("lc-object-", &folder))
        return false;
    // The copy goes when its publication is closed, or at exit.
    NotePrivateFolder(owner, folder);
    // Only the part after the last slash is used, so the label "a/../b.txt" becomes "b.txt". An
    // empty label falls back to the stored path.
    std::string name = BaseName(package.label.empty() ? package.path : package.label);
    if (name.empty() || name == "." || name == "..")
        name = "object";
    *path = folder + "/" + name;
    // O_EXCL refuses a name that exists already, a symbolic link included, and mode 0600 keeps the
    // copy to this user. The folder is noted by now, so a copy that fails part-way still goes with
    // it.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t at = 0;
    // write may take fewer bytes than offered, so the loop goes on from `at`. A result of 0 counts
    // as failure, since repeating it might never end. A file of no bytes skips the loop and stays
    // empty.
    while (at < package.bytes.size()) {
        const ssize_t put = ::write(fd, package.bytes.data() + at, package.bytes.size() - at);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::close(fd);
            return false;
        }
        at += static_cast<std::size_t>(put);
    }
    return ::close(fd) == 0;
}

}  // namespace

// An OLE object's record needs the embedded holder kind, and bits 8 and 9 of kindWord must equal
// kOleObjectBits. The nibble is answered in place, not shifted, so it compares directly with
// kOleKindEmbedded and kOleKindLinked; 0 means the record is not an OLE object's.
std::uint16_t OleLinkKind(const LINKREC& link)
{
    if (link.holderKind != kSegKindEmbedded || (link.kindWord & 0x0300) != kOleObjectBits)
        return 0;
    return static_cast<std::uint16_t>(link.kindWord & kOleKindNibbleMask);
}

// Puts a file on the page as a package object, with its bytes or as a link to its path. The source
// is checked and read before NewSegmentRecord, so a bad path leaves the page untouched. Once the
// page object exists, each failure runs into the one block that takes it back and is answered as
// kErrOleGeneral. *linkId stays -1 until everything has succeeded.
lc::ErrCode CreateOleObjectFromFile(PUBCONTEXT* ctx, std::int16_t kind, const char* path,
                                    std::int32_t* linkId)
{
    if (linkId)
        *linkId = -1;
    if (!ctx || !ctx->store || !path || !path[0] ||
        (kind != kOleKindFromFile && kind != kOleKindLinkToFile))
        return lc::Fail(kErrOleGeneral);
    const bool linked = kind == kOleKindLinkToFile;
    const lc::ErrCode unreadable = linked ? kErrOleLinkFailed : kErrOleSourceUnreadable;
    OlePackage package;
    package.path = path;
    package.label = BaseName(package.path);
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return lc::Fail(unreadable);
    if (!linked && !ReadFileBytes(path, &package.bytes))
        return lc::Fail(unreadable);
    _FILESPEC linkSpec{};
    if (linked && VMMakeFileSpec(&linkSpec, path, 0) != lc::kNoErr)
        return lc::Fail(kErrOleLinkFailed);

    // The page object, the icon's size at actual size, centred on the page; each further
    // object of the page steps a quarter inch down and right (eight steps), so that objects
    // inserted one after another do not hide each other.
    const ShortRect page = PageOnShow();
    // The count is taken before the new record is added and takes in records flagged as deleted.
    // With 9 in the list the step is 360 * (9 % 8) = 360 units, a quarter inch.
    const auto step = static_cast<std::int16_t>(360 * (FSGetListElementCount(ctx->pageObjects) % 8));
    const std::int16_t cx = static_cast<std::int16_t>((page.left + page.right) / 2 + step);
    const std::int16_t cy = static_cast<std::int16_t>((page.top + page.bottom) / 2 + step);
    // One unit is enough, because SetOleObjectSize keeps the centre and replaces the extent: with
    // cx 6120, 32 pixels would make it 5880 to 6360.
    const ShortRect bounds(cx, cy, static_cast<std::int16_t>(cx + 1), static_cast<std::int16_t>(cy + 1));
    SEGMENT* seg = nullptr;
    if (lc::ErrCode err = NewSegmentRecord(ctx, 0, kSegKindEmbedded, &bounds, &seg);
        err != lc::kNoErr)
        return err;
    SetOleObjectSize(seg, kOleIconPixels, kOleIconPixels);
    const std::int32_t id = seg->graphic.linkId;
    // The link record may have made the publication's first link list: the context learns it.
    if (PUBCONTEXT now{}; GetPubContext(&now), now.store == ctx->store)
        ctx->linkListId = now.linkListId;

    LINKREC link{};
    // A negative id means that no link record came with the page object. It becomes an error here
    // instead of an early return, so that the page object is taken back below.
    lc::ErrCode err = id < 0 ? lc::Fail(kErrOleGeneral) : GetLinkRecord(ctx, -1, id, &link);
    if (err == lc::kNoErr) {
        // 0x08FF keeps the low byte and bit 11 of the word and clears bits 8 to 10 and 12 to 15
        // before the embedded kind and the object bits are set.
        link.kindWord = static_cast<std::uint16_t>((link.kindWord & 0x08FF) | kOleKindEmbedded |
                                                   kOleObjectBits);
        // With -1 here EnsureOleItem finds nothing to convert. list326 must end up naming a class
        // record, or EnsureOleItem refuses the object and OleObjectVerbs gives it no verb.
        link.dataListId = -1;
        link.list326 = -1;
        err = WriteOleClassRecord(ctx->store, kOlePackageClass, kOlePackageUserType,
                                  &link.list326);
        if (linked) {
            // The embedded kind set above has to be cleared first, as a plain OR would merge the
            // two kinds. The source and state parts of flags are replaced in the same way.
            link.kindWord = static_cast<std::uint16_t>((link.kindWord & ~kOleKindNibbleMask) |
                                                       kOleKindLinked);
            link.spec = linkSpec;
            link.flags = static_cast<std::uint16_t>((link.flags & ~(kLinkSourceMask | kLinkStateMask)) |
                                                    kLinkSourceObject | kLinkHasSpec |
                                                    kLinkStateLinked);
            link.fileTime = static_cast<std::uint32_t>(info.st_mtime);
            link.createdTime = static_cast<std::uint32_t>(std::time(nullptr));
        }
        if (err == lc::kNoErr)
            err = WriteLinkRecord(ctx, id, link);
        // When WriteLinkRecord failed, the stored record does not name the new class list. Freeing
        // the segment could not find it then, so it is deleted here.
        if (err != lc::kNoErr && link.list326 != -1)
            lc::IgnoreCode(FSDeleteList(ctx->store, link.list326), "the object is given up");
    }
    if (err == lc::kNoErr) {
        // A deleted object's sub-storage that waits for the save under this id goes now.
        lc::IgnoreCode(TakeDeferredOleObject(ctx->store, id), "always done");
        err = WritePackageStorage(FSGetFileSpec(ctx->store), id, package);
    }
    if (err != lc::kNoErr) {
        // Nothing of the object stays: its link record and the record itself go.
        lc::IgnoreCode(FreeSegmentContents(ctx, seg, true, true), "the object is given up");
        seg->flags = static_cast<std::uint16_t>(seg->flags | kSegDeleted);
        lc::IgnoreCode(MarkListDirty(ctx->pageObjects), "the object is given up");
        lc::IgnoreCode(UnlockListRecord(ctx->pageObjects), "the lock taken above");
        return lc::Fail(kErrOleGeneral);
    }
    lc::IgnoreCode(MarkListDirty(ctx->pageObjects), "the record was written through its lock");
    lc::IgnoreCode(UnlockListRecord(ctx->pageObjects), "the lock taken above");
    if (linkId)
        *linkId = id;
    return lc::kNoErr;
}

// The record is two 16-bit lengths and then both texts without terminators: texts of 3 and 4
// characters make 4 + 3 + 4 = 11 bytes. ReadOleClassRecord applies the same limits, so a longer
// text is refused here and not stored unreadable. After a failure *listId is -1 and the caller has
// nothing to free.
lc::ErrCode WriteOleClassRecord(HSTORE store, const std::string& classText,
                                const std::string& userType, std::int16_t* listId)
{
    if (listId)
        *listId = -1;
    if (!listId || classText.size() > kOleClassTextMax || userType.size() > kOleUserTypeMax)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> bytes(4);
    const auto classLength = static_cast<std::uint16_t>(classText.size());
    const auto userLength = static_cast<std::uint16_t>(userType.size());
    std::memcpy(bytes.data(), &classLength, 2);
    std::memcpy(bytes.data() + 2, &userLength, 2);
    bytes.insert(bytes.end(), classText.begin(), classText.end());
    bytes.insert(bytes.end(), userType.begin(), userType.end());
    std::int16_t id = -1;
    if (lc::ErrCode err = FSNewList(store, kClassRecordListType, &id); err != lc::kNoErr)
        return err;
    HSTORELIST list = 0;
    lc::ErrCode err = FSOpenList(store, id, 1, &list);
    if (err == lc::kNoErr) {
        err = FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data());
        if (const lc::ErrCode closed = FSCloseList(list); err == lc::kNoErr)
            err = closed;
    }
    if (err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(store, id), "the record's code is answered");
        return err;
    }
    *listId = id;
    return lc::kNoErr;
}

// Both texts are emptied first, so they are terminated even when the read fails. A buffer may be
// null when its text is not wanted. A text that does not fit together with its terminator is left
// empty, not cut, and the answer is still 0.
lc::ErrCode ReadOleClassRecord(HSTORE store, std::int16_t listId, char* classText,
                               std::size_t classSize, char* userType, std::size_t userSize)
{
    if (classText && classSize)
        classText[0] = '\0';
    if (userType && userSize)
        userType[0] = '\0';
    // The record is small: whatever a damaged list claims, no more than this is read.
    constexpr std::uint32_t kRecordMax = 4 + kOleClassTextMax + kOleUserTypeMax;
    HSTORELIST list = 0;
    if (listId == -1 || FSOpenList(store, listId, 0, &list) != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    std::vector<std::uint8_t> bytes(std::min(FSGetListElementCount(list), kRecordMax));
    const lc::ErrCode read = bytes.empty() ? lc::kNoErr
                                           : FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()),
                                                         bytes.data());
    lc::IgnoreCode(FSCloseList(list), "opened for reading");
    if (read != lc::kNoErr || bytes.size() < 4)
        return lc::Fail(lc::kErrRefused);
    std::uint16_t classLength = 0;
    std::uint16_t userLength = 0;
    std::memcpy(&classLength, bytes.data(), 2);
    std::memcpy(&userLength, bytes.data() + 2, 2);
    // The lengths come from stored bytes, so they are checked against the limits and the bytes
    // really read before anything is copied: 3 and 4 need 11 bytes. Extra bytes at the end are
    // accepted.
    if (classLength > kOleClassTextMax || userLength > kOleUserTypeMax ||
        bytes.size() < std::size_t{4} + classLength + userLength)
        return lc::Fail(lc::kErrRefused);
    const char* text = reinterpret_cast<const char*>(bytes.data() + 4);
    if (classText && classLength < classSize) {
        std::memcpy(classText, text, classLength);
        classText[classLength] = '\0';
    }
    if (userType && userLength < userSize) {
        std::memcpy(userType, text + classLength, userLength);
        userType[userLength] = '\0';
    }
    return lc::kNoErr;
}

// Sizes the frame in page units around its present centre and keeps the size in pixels in rect32
// and rect40. A pixel is 1440 / 96 = 15 units, so 32 pixels give 480. A width or height of zero or
// less changes nothing.
void SetOleObjectSize(SEGMENT* seg, std::int16_t width, std::int16_t height)
{
    if (!seg || width <= 0 || height <= 0)
        return;
    // At actual size a screen pixel is 1/96 inch; the frame stays clear of the pasteboard's
    // edges by a selection handle on each side.
    const ShortRect& pasteboard = CurrentPub().settings.pasteboardLimit;
    const std::int32_t handle = HandleSize() * kPageUnitsPerInch / kOleScreenPixelsPerInch;
    // Each side is limited on its own. With a handle of 90 units and a pasteboard 10000 wide, the
    // width stops at 9820. A pasteboard extent of zero or less sets no such limit, and the last
    // clamp keeps the side at one unit or more.
    const auto side = [handle](std::int32_t pixels, std::int32_t limit) {
        std::int32_t units = pixels * kPageUnitsPerInch / kOleScreenPixelsPerInch;
        const std::int32_t room = limit - 2 * handle;
        if (limit > 0 && units > room)
            units = room;
        return std::clamp<std::int32_t>(units, 1, 32767);
    };
    const std::int32_t w = side(width, pasteboard.right - pasteboard.left);
    const std::int32_t h = side(height, pasteboard.bottom - pasteboard.top);
    const std::int32_t cx = (seg->bounds.left + seg->bounds.right) / 2;
    const std::int32_t cy = (seg->bounds.top + seg->bounds.bottom) / 2;
    // The edges are computed in 32 bits and clamped on the way into the 16-bit rectangle; a bare
    // cast could turn a large right edge negative.
    const auto clamp16 = [](std::int32_t v) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
    };
    const std::int32_t left = cx - w / 2;
    const std::int32_t top = cy - h / 2;
    seg->bounds = ShortRect(clamp16(left), clamp16(top), clamp16(left + w), clamp16(top + h));
    seg->graphic.rect32 = ShortRect(0, 0, width, height);
    seg->graphic.rect40 = seg->graphic.rect32;
}

namespace {

// The cached DIB presentation of a kind-2 object of the current publication, checked against
// its bytes; *bits the first pixel row's bytes. False for none or a damaged one.
bool ReadObjectPresentation(const SEGMENT& seg, OlePresentation* pres, const std::uint8_t** bits,
                            int* width, int* height)
{
    // *bits points into pres->data, so the caller must keep `pres` alive and unchanged while it
    // uses the pixels.
    if (GetSegKind(seg) != kSegKindEmbedded || seg.graphic.linkId < 0)
        return false;
    // The conversion has to come before the pool is opened here: EnsureOleItem opens and closes
    // the same pool, and its close would take away the handle used below.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // An object kept in the OLE 1 form is converted on its first use.
    lc::IgnoreCode(EnsureOleItem(&ctx, seg.graphic.linkId),
                   "an object not converted draws as the placeholder");
    _FILESPEC* spec = ctx.store ? FSGetFileSpec(ctx.store) : nullptr;
    if (!spec || OpenPubObjectPool(spec) != lc::kNoErr)
        return false;
    const HSTORAGE pool = GetPubObjectPool(spec);
    HSTORAGE object = 0;
    bool read = false;
    if (OpenObjectStorage(pool, seg.graphic.linkId, &object) == lc::kNoErr) {
        read = SUCCEEDED(ReadOlePresentation(object, pres));
        lc::IgnoreCode(ReleaseSubStorage(pool, object), "read");
    }
    ClosePubObjectPool(spec);
    if (!read || pres->format != kOleFormatDib || !IsDrawableDib(pres->data.data(), pres->data.size()))
        return false;
    BITMAPINFOHEADER header{};
    std::memcpy(&header, pres->data.data(), sizeof header);
    // Up to 8 bits a pixel, a colour table of four-byte entries precedes the pixels, and biClrUsed
    // 0 stands for a full table. With a 40-byte header an 8-bit DIB then has its pixels at 40 +
    // 256 * 4 = 1064.
    std::size_t colours = 0;
    if (header.biBitCount <= 8)
        colours = header.biClrUsed ? header.biClrUsed : (std::size_t{1} << header.biBitCount);
    *bits = pres->data.data() + header.biSize + colours * 4;
    *width = header.biWidth;
    *height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    return *width > 0 && *height > 0;
}

}  // namespace

// Scales the cached presentation into the object's frame; 0 when rows were drawn, 0xFFFF
// otherwise. ReadObjectPresentation opens and closes the publication's pool on the way, so a
// caller must not count on a pool handle fetched before the call.
std::uint16_t DrawOleObject(SEGMENT* seg, const ShortRect* /*area*/)
{
    const HDC dc = CurrentDrawDC();
    OlePresentation pres;
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    if (!seg || !dc || !ReadObjectPresentation(*seg, &pres, &bits, &width, &height))
        return 0xFFFF;
    ShortRect device{};
    PageRectToDevice(&seg->bounds, &device);
    // Saved and restored around the clipping, which would otherwise stay in the context and cut
    // off what is drawn next.
    const int saved = SaveDC(dc);
    if (saved == 0)
        return 0xFFFF;
    IntersectClipRect(dc, device.left, device.top, device.right, device.bottom);
    const int rows = StretchDIBits(dc, device.left, device.top, device.right - device.left,
                                   device.bottom - device.top, 0, 0, width, height, bits,
                                   reinterpret_cast<const BITMAPINFO*>(pres.data.data()),
                                   DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
    return rows > 0 ? std::uint16_t{0} : std::uint16_t{0xFFFF};
}

// Gives the presentation as top-down RGB rows without padding. The outputs are set at the very
// end, so a refused call leaves them as they were.
lc::ErrCode ReadOleObjectPicture(const SEGMENT* seg, std::int32_t* width, std::int32_t* height,
                                 std::vector<std::uint8_t>* rgb)
{
    OlePresentation pres;
    const std::uint8_t* bits = nullptr;
    int w = 0;
    int h = 0;
    if (!seg || !width || !height || !rgb || !ReadObjectPresentation(*seg, &pres, &bits, &w, &h))
        return lc::Fail(lc::kErrRefused);
    // The presentation is drawn into a bitmap of its own size and read back as top-down
    // 24-bit rows: every depth the drawing takes prints the same way.
    // A bitmap made for the display's context is of colour; one for a new memory DC would
    // be monochrome.
    const HDC dc = CreateCompatibleDC(0);
    const HDC display = GetDC(0);
    const HBITMAP bitmap = dc && display ? CreateCompatibleBitmap(display, w, h) : HBITMAP{0};
    if (display)
        ReleaseDC(0, display);
    bool done = false;
    std::vector<std::uint8_t> rows;
    // GetDIBits pads its rows to four bytes: a width of 5 takes 15 bytes and a stride of 16. The
    // output rows stay at 15, hence the two offsets in the copy loop, which also swaps blue and
    // red.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    if (bitmap) {
        const HGDIOBJ old = SelectObject(dc, bitmap);
        if (StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits,
                          reinterpret_cast<const BITMAPINFO*>(pres.data.data()), DIB_RGB_COLORS,
                          SRCCOPY) > 0) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = w;
            info.bmiHeader.biHeight = -h;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            rows.resize(stride * static_cast<std::size_t>(h));
            // GetDIBits requires that the bitmap is not selected into a device context, so the old
            // one goes back before the call. The other branch does it so that the bitmap can be
            // deleted.
            SelectObject(dc, old);
            done = GetDIBits(dc, bitmap, 0, static_cast<UINT>(h), rows.data(), &info,
                             DIB_RGB_COLORS) == h;
        } else {
            SelectObject(dc, old);
        }
        DeleteObject(bitmap);
    }
    if (dc)
        DeleteDC(dc);
    if (!done)
        return lc::Fail(lc::kErrRefused);
    rgb->assign(static_cast<std::size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* from = rows.data() + stride * static_cast<std::size_t>(y);
        std::uint8_t* to = rgb->data() + static_cast<std::size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
    *width = w;
    *height = h;
    return lc::kNoErr;
}

// Succeeds when the selection is a single OLE object. The scan goes on after the first hit,
// because a further selected object makes the answer false, as does a selected object of another
// kind. Either output may be null, and both are written only on success.
bool FindSelectedOleObject(const PUBCONTEXT* ctx, std::int32_t* linkId, LINKREC* link)
{
    if (!ctx || !ctx->pageObjects)
        return false;
    const std::uint32_t count = FSGetListElementCount(ctx->pageObjects);
    std::int32_t found = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        SEGMENT seg{};
        if (FSReadBytes(ctx->pageObjects, static_cast<std::int32_t>(i), 1, &seg) != lc::kNoErr)
            return false;
        if ((seg.flags & kSegDeleted) || !(seg.flags & kSegSelected))
            continue;
        if (found >= 0 || GetSegKind(seg) != kSegKindEmbedded)
            return false;
        found = seg.graphic.linkId;
    }
    LINKREC record{};
    if (found < 0 || GetLinkRecord(ctx, -1, found, &record) != lc::kNoErr ||
        record.id != found || OleLinkKind(record) == 0)
        return false;
    if (linkId)
        *linkId = found;
    if (link)
        *link = record;
    return true;
}

// Hands a file to the desktop's opener: the linked file itself, or a fresh private copy of an
// embedded one. Nothing here reads that copy back, so edits made in the viewer do not reach the
// publication. *opened gets the path once the opener has started.
lc::ErrCode RunOleObjectVerb(PUBCONTEXT* ctx, std::int32_t linkId, std::int16_t verb,
                             std::string* opened)
{
    if (opened)
        opened->clear();
    if (!ctx || !ctx->store)
        return lc::Fail(kErrOleGeneral);
    lc::IgnoreCode(EnsureOleItem(ctx, linkId), "an object not converted has no verb to run");
    // OleObjectVerbs lists a verb for packages alone, so an object of another class ends here,
    // before a file is extracted or opened.
    const std::vector<std::int16_t> verbs = OleObjectVerbs(ctx, linkId);
    if (std::find(verbs.begin(), verbs.end(), verb) == verbs.end())
        return lc::Fail(kErrOleGeneral);
    LINKREC link{};
    if (GetLinkRecord(ctx, -1, linkId, &link) != lc::kNoErr || link.id != linkId)
        return lc::Fail(kErrOleGeneral);
    const std::uint16_t kind = OleLinkKind(link);
    std::string path;
    if (kind == kOleKindLinked) {
        if (!std::memchr(link.spec.path, 0, sizeof link.spec.path))
            return lc::Fail(kErrOleLinkUnavailable);
        path = link.spec.path;
        struct stat info {};
        if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return lc::Fail(kErrOleLinkUnavailable);
    } else if (kind == kOleKindEmbedded) {
        OlePackage package;
        if (ReadPackageStorage(FSGetFileSpec(ctx->store), linkId, &package) != lc::kNoErr)
            return lc::Fail(kErrOleSourceUnreadable);
        if (!ExtractToPrivateFile(ctx->store, package, &path))
            return lc::Fail(kErrOleGeneral);
    } else {
        return lc::Fail(kErrOleGeneral);
    }
    // The path reaches the opener as one argument with no shell in between, so spaces and quotes
    // in it need no escaping.
    if (!StartDetached("xdg-open", path))
        return lc::Fail(kErrOleGeneral);
    if (opened)
        *opened = path;
    return lc::kNoErr;
}

// Carries the data of object `fromId` in one store to `toId` in another. A source without a pool
// or without that sub-storage is no error: the answer is 0 and nothing is copied.
lc::ErrCode CopyOleObjectData(HSTORE from, std::int32_t fromId, HSTORE to, std::int32_t toId)
{
    _FILESPEC* source = from ? FSGetFileSpec(from) : nullptr;
    _FILESPEC* target = to ? FSGetFileSpec(to) : nullptr;
    if (!source || !target || fromId < 0 || toId < 0)
        return lc::Fail(kErrOleGeneral);
    lc::IgnoreCode(TakeDeferredOleObject(to, toId), "always done");
    lc::ErrCode err = OpenPubObjectPool(source);
    if (err == kPoolMissing)
        return lc::kNoErr;   // no pool: the original has no data to carry
    if (err != lc::kNoErr)
        return err;
    HSTORAGE object = 0;
    // Opened just to learn whether it is there, so that a missing one ends in 0 with no copy
    // tried. CopyObjectStorage takes the id, not this handle, so the handle is released first.
    const bool held = OpenObjectStorage(GetPubObjectPool(source), fromId, &object) == lc::kNoErr;
    lc::IgnoreCode(ReleaseSubStorage(GetPubObjectPool(source), object), "only looked for");
    if (held) {
        err = CopyObjectStorage(GetPubObjectPool(source), fromId, target, toId);
        if (err == lc::kNoErr)
            err = CommitPubObjectPool(target);
        // The copy can fail before the target's pool is open, hence the check of its handle. The
        // partial copy has to go before the close below clears that handle.
        if (err != lc::kNoErr && GetPubObjectPool(target))
            lc::IgnoreCode(DestroyObjectStorage(GetPubObjectPool(target), toId),
                           "the copy is given up");
        ClosePubObjectPool(target);
    }
    ClosePubObjectPool(source);
    return err;
}

namespace {

// Structured storage demands exclusive sharing for a storage opened inside another one, for
// reading as well as for writing.
constexpr std::uint32_t kTransferPoolWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::uint32_t kTransferPoolRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The ids of the OLE objects' link records of ctx's link list (none without one).
lc::ErrCode OleLinkIds(const PUBCONTEXT& ctx, std::vector<std::int32_t>* ids)
{
    ids->clear();
    // 0 and -1 both mean that there is no link list, which gives no ids and code 0. After a failed
    // read `ids` may hold a part of them, so the code has to be looked at first.
    if (ctx.linkListId == -1 || ctx.linkListId == 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(ctx.store, ctx.linkListId, 0, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    const std::uint32_t count = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        LINKREC link{};
        err = FSReadBytes(list, static_cast<std::int32_t>(i), 1, &link);
        if (err == lc::kNoErr && OleLinkKind(link) != 0)
            ids->push_back(link.id);
    }
    lc::IgnoreCode(FSCloseList(list), "opened for reading");
    return err;
}

// The names of the elements of `storage`.
lc::ErrCode ElementNames(HSTORAGE storage, std::vector<std::string>* names)
{
    names->clear();
    std::vector<StorageElementInfo> elements;
    if (const HRESULT hr = StorageEnumElements(storage, &elements); FAILED(hr))
        return lc::Fail(MapStorageError(hr));
    for (const StorageElementInfo& element : elements)
        names->push_back(element.name);
    return lc::kNoErr;
}

bool HasName(const std::vector<std::string>& names, std::int32_t id)
{
    char name[kStorageNameSize];
    return FormatStorageName(id, name, sizeof name) == lc::kNoErr &&
           std::find(names.begin(), names.end(), name) != names.end();
}

// Sub-storage `id` of `from` copied as a new sub-storage `toId` of `to`.
lc::ErrCode CopySubStorage(HSTORAGE from, HSTORAGE to, std::int32_t id, std::int32_t toId)
{
    // Both sub-storages are released on every path once the source is open. A failed copy can
    // leave a partial `toId` behind, and the caller has to remove it.
    HSTORAGE source = 0;
    if (lc::ErrCode err = OpenObjectStorage(from, id, &source); err != lc::kNoErr)
        return err;
    HSTORAGE target = 0;
    lc::ErrCode err = CreateObjectStorage(to, toId, &target);
    if (err == lc::kNoErr) {
        const HRESULT hr = StorageCopyTo(source, target);
        if (FAILED(hr))
            err = lc::Fail(MapStorageError(hr));
    }
    lc::IgnoreCode(ReleaseSubStorage(to, target), "copied or failed");
    lc::IgnoreCode(ReleaseSubStorage(from, source), "copied or failed");
    return err;
}

}  // namespace

// Writes a compound file whose pool holds the data of the source's OLE objects under their own
// ids. The pool is made even when nothing goes into it, since ReadOleTransferPool refuses a file
// without one. An id without a sub-storage is passed over, while a failed copy ends the walk.
lc::ErrCode WriteOleTransferPool(const PUBCONTEXT& source, const char* path)
{
    if (!source.store || !path || path[0] == '\0')
        return lc::Fail(kErrOleGeneral);
    std::vector<std::int32_t> ids;
    if (lc::ErrCode err = OleLinkIds(source, &ids); err != lc::kNoErr)
        return err;
    HSTORAGE root = 0;
    HRESULT hr = StgCreateDocfile(path, STGM_CREATE | kTransferPoolWrite, &root);
    if (FAILED(hr))
        return lc::Fail(MapStorageError(hr));
    HSTORAGE to = 0;
    hr = StorageCreateStorage(root, kObjectPoolName, kTransferPoolWrite, &to);
    lc::ErrCode err = SUCCEEDED(hr) ? lc::kNoErr : lc::Fail(MapStorageError(hr));
    _FILESPEC* spec = FSGetFileSpec(source.store);
    // Noted before the open below, since afterwards the handle is set either way. A pool that was
    // open on entry belongs to the caller and stays open.
    const bool openHere = spec && !GetPubObjectPool(spec);
    if (err == lc::kNoErr && !ids.empty() && spec) {
        err = OpenPubObjectPool(spec);
        if (err == kPoolMissing) {
            err = lc::kNoErr;   // no object keeps data: the file's pool stays empty
        } else if (err == lc::kNoErr) {
            std::vector<std::string> held;
            err = ElementNames(GetPubObjectPool(spec), &held);
            for (std::size_t i = 0; err == lc::kNoErr && i < ids.size(); ++i)
                if (HasName(held, ids[i]))
                    err = CopySubStorage(GetPubObjectPool(spec), to, ids[i], ids[i]);
            if (openHere)
                ClosePubObjectPool(spec);
        }
    }
    if (to)
        IgnoreResult(StorageRelease(to), "committed with the root");
    if (err == lc::kNoErr) {
        hr = StorageCommit(root, STGC_DEFAULT);
        if (FAILED(hr))
            err = lc::Fail(MapStorageError(hr));
    }
    IgnoreResult(StorageRelease(root), "written or given up");
    return err;
}

// Copies sub-storages from a transfer file into the destination's pool, each from its `carried` id
// to its `placed` id. After a failure those it had added are destroyed again, while those there
// before stay. `pairs` may be null when `count` is 0.
lc::ErrCode ReadOleTransferPool(const char* path, PUBCONTEXT* dest, const TransferObjectId* pairs,
                                std::size_t count)
{
    if (!dest || !dest->store || !path || path[0] == '\0' || (!pairs && count > 0))
        return lc::Fail(kErrOleGeneral);
    _FILESPEC* spec = FSGetFileSpec(dest->store);
    if (!spec)
        return lc::Fail(kErrOleGeneral);
    std::vector<std::int32_t> ids;
    if (lc::ErrCode err = OleLinkIds(*dest, &ids); err != lc::kNoErr)
        return err;
    HSTORAGE root = 0;
    HRESULT hr = StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_WRITE, &root);
    if (FAILED(hr))
        return lc::Fail(kErrOleSourceUnreadable);
    HSTORAGE from = 0;
    hr = StorageOpenStorage(root, kObjectPoolName, kTransferPoolRead, &from);
    std::vector<std::string> carried;
    lc::ErrCode err = SUCCEEDED(hr) ? ElementNames(from, &carried) : lc::Fail(kErrOleSourceUnreadable);
    // A pair counts when the file has data under its `carried` id and the destination has an OLE
    // link record under its `placed` id. With pairs 5 to 12 and 6 to 13, records 12 and 13, and a
    // file holding just "5", only 5 to 12 remains. After a failure above, the list of names is
    // empty and nothing is wanted.
    std::vector<TransferObjectId> wanted;
    for (std::size_t i = 0; i < count; ++i)
        if (HasName(carried, pairs[i].carried) &&
            std::find(ids.begin(), ids.end(), pairs[i].placed) != ids.end())
            wanted.push_back(pairs[i]);
    const bool openHere = !GetPubObjectPool(spec);
    std::vector<std::int32_t> copied;
    if (err == lc::kNoErr && !wanted.empty()) {
        err = OpenOrCreatePubObjectPool(spec);
        const HSTORAGE pool = GetPubObjectPool(spec);
        std::vector<std::string> held;
        if (err == lc::kNoErr)
            err = ElementNames(pool, &held);
        // `held` is read once before the loop, so ids added meanwhile are tracked in `copied`.
        // With pairs 5 to 12 and 6 to 12 the first is copied and the second passed over.
        for (std::size_t i = 0; err == lc::kNoErr && i < wanted.size(); ++i) {
            const std::int32_t placed = wanted[i].placed;
            // A sub-storage already under that id is kept as it is.
            if (HasName(held, placed) ||
                std::find(copied.begin(), copied.end(), placed) != copied.end())
                continue;
            lc::IgnoreCode(TakeDeferredOleObject(dest->store, placed), "always done");
            err = CopySubStorage(from, pool, wanted[i].carried, placed);
            // An id enters `copied` after its copy succeeded, so a failed one has to be destroyed
            // on the spot. The loop after the commit takes back the earlier ones.
            if (err == lc::kNoErr)
                copied.push_back(placed);
            else
                lc::IgnoreCode(DestroyObjectStorage(pool, placed), "the copy is given up");
        }
        if (err == lc::kNoErr && pool)
            err = CommitPubObjectPool(spec);
        if (err != lc::kNoErr && pool)
            for (std::int32_t id : copied)
                lc::IgnoreCode(DestroyObjectStorage(pool, id), "the read is given up");
        if (openHere)
            ClosePubObjectPool(spec);
    }
    if (from)
        IgnoreResult(StorageRelease(from), "read");
    IgnoreResult(StorageRelease(root), "read");
    return err;
}

// Moves an object kept as an OLE 1 stream into its sub-storage; 0 at once when there is nothing to
// convert. The order keeps the data reachable: the sub-storage is written and committed, then the
// link record is switched, then the old list is deleted. Until the switch the record still names
// its OLE 1 data, so a later call can try again.
lc::ErrCode EnsureOleItem(const PUBCONTEXT* ctx, std::int32_t linkId)
{
    LINKREC link{};
    if (!ctx || !ctx->store || GetLinkRecord(ctx, -1, linkId, &link) != lc::kNoErr ||
        link.id != linkId || OleLinkKind(link) == 0)
        return lc::Fail(lc::kErrRefused);
    if (link.list326 == -1)
        return lc::Fail(lc::kErrRefused);
    const std::int16_t ole1 = link.dataListId;
    if (ole1 == -1)
        return lc::kNoErr;
    std::vector<std::uint8_t> bytes;
    {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(ctx->store, ole1, 0, &list); err != lc::kNoErr)
            return err;
        bytes.resize(FSGetListElementCount(list));
        const lc::ErrCode read = bytes.empty() ? lc::kNoErr
                                               : FSReadBytes(list, 0, static_cast<std::uint32_t>(bytes.size()),
                                                             bytes.data());
        lc::IgnoreCode(FSCloseList(list), "opened for reading");
        if (read != lc::kNoErr)
            return read;
    }
    Ole1Object object;
    if (ParseOle1Stream(bytes.data(), bytes.size(), &object) != lc::kNoErr)
        return lc::Fail(kErrOleSourceUnreadable);
    _FILESPEC* spec = FSGetFileSpec(ctx->store);
    if (lc::ErrCode err = OpenOrCreatePubObjectPool(spec); err != lc::kNoErr)
        return err;
    const HSTORAGE pool = GetPubObjectPool(spec);
    HSTORAGE storage = 0;
    lc::ErrCode err = CreateObjectStorage(pool, linkId, &storage);
    if (err == lc::kNoErr) {
        err = WriteOle1Object(storage, object);
        lc::IgnoreCode(ReleaseSubStorage(pool, storage), "written or failed");
        if (err == lc::kNoErr)
            err = CommitPubObjectPool(spec);
        if (err != lc::kNoErr)
            lc::IgnoreCode(DestroyObjectStorage(pool, linkId), "the conversion is given up");
    }
    ClosePubObjectPool(spec);
    if (err != lc::kNoErr)
        return err;
    // -1 marks the object as converted. The list is deleted only after this record is stored, as a
    // stored record naming a deleted list would lose the object.
    link.dataListId = -1;
    if (err = WriteLinkRecord(ctx, linkId, link); err != lc::kNoErr) {
        // The record still names its OLE 1 data: the sub-storage goes again.
        if (OpenPubObjectPool(spec) == lc::kNoErr) {
            lc::IgnoreCode(DestroyObjectStorage(GetPubObjectPool(spec), linkId),
                           "the conversion is given up");
            ClosePubObjectPool(spec);
        }
        return err;
    }
    lc::IgnoreCode(FSDeleteList(ctx->store, ole1), "converted: the record no longer names it");
    return lc::kNoErr;
}

// 0 stands for every failure as well as for an object without data, so a caller cannot tell them
// apart. The sum covers the whole sub-storage, the presentation included, not just the embedded
// file.
std::uint32_t GetOleObjectDataSize(const PUBCONTEXT* ctx, std::int32_t linkId)
{
    if (!ctx || !ctx->store || linkId < 0)
        return 0;
    _FILESPEC* spec = FSGetFileSpec(ctx->store);
    if (!spec || OpenPubObjectPool(spec) != lc::kNoErr)
        return 0;
    const HSTORAGE pool = GetPubObjectPool(spec);
    std::uint32_t bytes = 0;
    HSTORAGE object = 0;
    if (OpenObjectStorage(pool, linkId, &object) == lc::kNoErr) {
        if (GetStorageSize(object, &bytes) != lc::kNoErr)
            bytes = 0;
        lc::IgnoreCode(ReleaseSubStorage(pool, object), "read");
    }
    ClosePubObjectPool(spec);
    return bytes;
}

// Repoints a link at newSpec and, with `update`, stamps the source's modification time. While the
// present source still exists, the new one must have the same file type, and the same path again
// rewrites nothing. Once the present source is gone, the types are not compared.
lc::ErrCode ChangeOleLinkSource(const PUBCONTEXT* ctx, std::int32_t linkId,
                                const _FILESPEC& newSpec, bool update)
{
    LINKREC link{};
    if (!ctx || !ctx->store || GetLinkRecord(ctx, -1, linkId, &link) != lc::kNoErr ||
        link.id != linkId || OleLinkKind(link) != kOleKindLinked ||
        !std::memchr(newSpec.path, 0, sizeof newSpec.path) || newSpec.path[0] == '\0')
        return lc::Fail(kErrOleGeneral);
    const bool pathReadable = std::memchr(link.spec.path, 0, sizeof link.spec.path) != nullptr;
    const std::string current = pathReadable ? link.spec.path : "";
    struct stat info {};
    const bool currentThere = !current.empty() && ::stat(current.c_str(), &info) == 0;
    const bool sameType = std::memcmp(link.spec.fileType, newSpec.fileType,
                                      sizeof newSpec.fileType) == 0;
    bool repoint = true;
    if (currentThere) {
        if (!sameType)
            return lc::Fail(kErrOleLinkFailed);
        repoint = current != newSpec.path;
    }
    if (repoint) {
        OlePackage package;
        package.path = newSpec.path;
        package.label = BaseName(package.path);
        if (lc::ErrCode err = RewritePackagePath(FSGetFileSpec(ctx->store), linkId, package);
            err != lc::kNoErr)
            return err;
        // The storage, stream and pool fields stay those of the old record, and the rest comes
        // from newSpec. The pool field, for one, holds an open handle and says nothing about which
        // file is linked.
        const _FILESPEC kept = link.spec;
        link.spec = newSpec;
        link.spec.storage = kept.storage;
        link.spec.stream = kept.stream;
        link.spec.pool = kept.pool;
    }
    if (update) {
        // Taken from the path the record names now, which is still the old one when nothing was
        // repointed; calling with the same path and `update` therefore just refreshes the stamp.
        struct stat now {};
        if (::stat(link.spec.path, &now) != 0 || !S_ISREG(now.st_mode))
            return lc::Fail(kErrOleUpdateFailed);
        link.fileTime = static_cast<std::uint32_t>(now.st_mtime);
    }
    return WriteLinkRecord(ctx, linkId, link);
}

// An object without the foreign-server bit is never reported as missing its server. With the bit
// set, the package class is the one exception, as RunOleObjectVerb opens packages itself. A class
// record that cannot be read counts as missing.
bool IsOleServerMissing(HSTORE store, const LINKREC& link)
{
    if ((link.kindWord & 0x0300) != kOleObjectBits || (link.kindWord & kOleForeignServer) == 0)
        return false;
    char classText[kOleClassTextMax + 1];
    if (ReadOleClassRecord(store, link.list326, classText, sizeof classText, nullptr, 0) !=
        lc::kNoErr)
        return true;
    return std::strcmp(classText, kOlePackageClass) != 0;
}

// Gives {0} for a package and an empty list otherwise, failures included. RunOleObjectVerb uses it
// as its gate and then treats each verb alike, so a verb added here would open the file just as 0
// does.
std::vector<std::int16_t> OleObjectVerbs(const PUBCONTEXT* ctx, std::int32_t linkId)
{
    LINKREC link{};
    if (!ctx || !ctx->store || GetLinkRecord(ctx, -1, linkId, &link) != lc::kNoErr ||
        link.id != linkId || OleLinkKind(link) == 0)
        return {};
    char classText[kOleClassTextMax + 1];
    if (ReadOleClassRecord(ctx->store, link.list326, classText, sizeof classText, nullptr, 0) !=
            lc::kNoErr ||
        std::strcmp(classText, kOlePackageClass) != 0)
        return {};
    return {0};
}

// Connects the object code to the drawing and to the exchange services. The registered table can
// only be read through its pointer, so a copy gets the entries below and is registered again with
// the others unchanged. When GetServices fails, that step is skipped.
lc::ErrCode RegisterOleObjectServices()
{
    SetEmbeddedObjectDrawProc(&DrawOleObject);
    RefreshScreenSegDrawProcs();
    if (const ExchangeServices* registered = nullptr; GetServices(&registered) == lc::kNoErr) {
        ExchangeServices table = *registered;
        table.readObjectPicture = &ReadOleObjectPicture;
        table.copyObjectData = &CopyOleObjectData;
        table.writeTransferPool = &WriteOleTransferPool;
        table.readTransferPool = &ReadOleTransferPool;
        table.isOleServerMissing = &IsOleServerMissing;
        // True needs a user type that is not empty and fits: for one too long, ReadOleClassRecord
        // answers 0 with an empty text, which the last test turns into false. `size` is checked
        // before out[0] is touched.
        table.oleUserType = [](HSTORE store, const LINKREC& link, char* out, std::size_t size) {
            char classText[kOleClassTextMax + 1] = {};
            if (size > 0)
                out[0] = '\0';
            return ReadOleClassRecord(store, link.list326, classText, sizeof classText, out,
                                      size) == lc::kNoErr &&
                   size > 0 && out[0] != '\0';
        };
        table.oleObjectDataSize = &GetOleObjectDataSize;
        table.changeOleLinkSource = &ChangeOleLinkSource;
        lc::IgnoreCode(RegisterServices(table), "every entry is set");
    }
    return RegisterOleObjectPasses();
}
