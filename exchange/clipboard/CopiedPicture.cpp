#include "exchange/clipboard/CopiedPicture.h"

#include "exchange/clipboard/ClipFormats.h"
#include "exchange/clipboard/PictureConvert.h"
#include "exchange/filters/EpsFile.h"
#include "exchange/filters/EpsImport.h"
#include "exchange/images/ImageExport.h"
#include "exchange/ole/PrivateFolder.h"
#include "platform/image/ImageFile.h"
#include "platform/store/Store.h"
#include "platform/win/Clipboard.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Images and placed pictures keeping a stored copy of their own (word 48).
bool HoldsStoredCopy(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    const bool picture = kind == kSegKindImage || (kind >= 7 && kind <= 10) || kind == 15;
    return picture && seg.graphic.dataListId != -1 && seg.graphic.dataListId != 0;
}

// The slot's object when it holds just one.
bool SlotOneObject(const PUBCONTEXT& slot, SEGMENT* out)
{
    HSTORELIST page = 0;
    if (slot.store == 0 || slot.pageListId == -1 ||
        FSOpenList(slot.store, slot.pageListId, 0, &page) != lc::kNoErr)
        return false;
    ListCloser closer(page);
    return FSGetListElementCount(page) == 1 && FSReadBytes(page, 0, 1, out) == lc::kNoErr;
}

// The slot's one object when it is such a picture.
bool SlotPicture(const PUBCONTEXT& slot, SEGMENT* out)
{
    return SlotOneObject(slot, out) && HoldsStoredCopy(*out);
}

// The slot's one object when it is a placed EPS graphic (its kept EPS data names its file).
bool SlotEpsGraphic(const PUBCONTEXT& slot, SEGMENT* out)
{
    return SlotOneObject(slot, out) && GetSegKind(*out) == kSegKindBuiltInGraphic &&
           out->builtIn.dataListId >= 0;
}

// The EPS file of the slot's EPS graphic, whole (its binary header too), read again and
// checked: a file that has gone or is no EPS any more gives nothing.
lc::ErrCode SlotEpsBytes(const PUBCONTEXT& slot, std::vector<std::uint8_t>* bytes)
{
    SEGMENT seg{};
    if (!SlotEpsGraphic(slot, &seg))
        return lc::Fail(kErrFormatUnreadable);
    EpsInfo info;
    std::string path;
    if (ReadEPSData(slot.store, seg.builtIn.dataListId, &info, &path) != lc::kNoErr || path.empty())
        return lc::Fail(kErrFormatUnreadable);
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed))
        return lc::Fail(kErrFormatUnreadable);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EpsInfo check;
    if (file.empty() || ParseEps(file.data(), file.size(), &check) != lc::kNoErr)
        return lc::Fail(kErrFormatUnreadable);
    bytes->swap(file);
    return lc::kNoErr;
}

// The pixels of the slot's picture.
lc::ErrCode SlotPixels(const PUBCONTEXT& slot, lc::image::Image* image)
{
    SEGMENT seg{};
    if (!SlotPicture(slot, &seg))
        return lc::Fail(kErrFormatUnreadable);
    HSTORELIST data = 0;
    if (lc::ErrCode err = FSOpenList(slot.store, seg.graphic.dataListId, 0, &data); err != lc::kNoErr)
        return err;
    ListCloser closer(data);
    std::vector<std::uint8_t> bytes(FSGetListElementCount(data) * FSGetListElementSize(data));
    if (bytes.empty())
        return lc::Fail(kErrFormatUnreadable);
    if (lc::ErrCode err = FSReadBytes(data, 0, FSGetListElementCount(data), bytes.data());
        err != lc::kNoErr)
        return err;
    if (ReadStoredCopyPixels(bytes.data(), bytes.size(), image) != lc::kNoErr)
        return lc::Fail(kErrFormatUnreadable);
    return lc::kNoErr;
}

// The image as PNG bytes, written through a file of a private folder that goes again.
lc::ErrCode PngBytes(const lc::image::Image& image, std::vector<std::uint8_t>* bytes)
{
    std::string folder;
    if (!MakePrivateFolder("lc-copy-", &folder))
        return lc::Fail(kErrFormatUnreadable);
    const std::string path = folder + "/picture.png";
    lc::ErrCode err = lc::image::WriteImageFile(path, image) == lc::kNoErr
                          ? lc::kNoErr
                          : lc::Fail(kErrFormatUnreadable);
    if (err == lc::kNoErr) {
        std::ifstream in(path, std::ios::binary);
        bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            err = lc::Fail(kErrFormatUnreadable);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return err;
}

}  // namespace

std::vector<UINT> SlotPictureFormats(const PUBCONTEXT& slot)
{
    SEGMENT seg{};
    if (SlotEpsGraphic(slot, &seg)) {
        const UINT eps = FormatOfCode(kClipEps);
        return eps == kNoClipboardFormat ? std::vector<UINT>{} : std::vector<UINT>{eps};
    }
    if (!SlotPicture(slot, &seg))
        return {};
    return {lc::win::CF_DIB, PngClipboardFormat()};
}

lc::ErrCode RenderSlotPicture(const PUBCONTEXT& slot, UINT format, std::vector<std::uint8_t>* bytes)
{
    if (format != kNoClipboardFormat && format == FormatOfCode(kClipEps))
        return SlotEpsBytes(slot, bytes);
    if (format != lc::win::CF_DIB && format != PngClipboardFormat())
        return lc::Fail(kErrFormatUnreadable);
    lc::image::Image image;
    if (lc::ErrCode err = SlotPixels(slot, &image); err != lc::kNoErr)
        return err;
    std::vector<std::uint8_t> out;
    const lc::ErrCode err = format == lc::win::CF_DIB ? ImageToDib(image, &out) : PngBytes(image, &out);
    if (err != lc::kNoErr)
        return err;
    if (out.empty())
        return lc::Fail(kErrFormatUnreadable);
    bytes->swap(out);
    return lc::kNoErr;
}
