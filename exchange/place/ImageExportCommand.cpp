#include "exchange/place/ImageExportCommand.h"

#include "app/framework/Alerts.h"
#include "dialogs/FileDialogFamily.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/images/DcsExport.h"
#include "exchange/images/ImageExport.h"
#include "exchange/place/ImageExportDialogs.h"
#include "exchange/place/PlaceCommand.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"
#include "view/PlacedGraphics.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kWalkSelectable = kWalkObjects | kWalkGroups | kWalkFrameContent;
constexpr std::uint8_t kMetafileCopy = 10;
// The link format of a picture the export adopts in place of the exported one.
constexpr std::uint16_t kExportedPictureFormat = kLinkFormatImage;
constexpr std::uint8_t kStoredCopyListType = 14;

// The selected object: where it is, a copy of its record, and its pixels: those of its
// linked file when that can be read (`sourcePath` names it), else those of its stored copy.
struct SelectedPicture {
    SEGPOS pos{};
    SEGMENT seg{};
    lc::image::Image pixels;
    std::string sourcePath;
    // A graphic that is not a raster image (a metafile, an EPS) rendered at actual size and
    // `resolution` pixels per inch: its pixels are the visible area already.
    bool rendered = false;
    std::int32_t resolution = 0;
};

// The file the object's link names, when the link has one and it is there.
std::string LinkedFile(const PUBCONTEXT* ctx, std::int32_t linkId)
{
    if (linkId == -1)
        return {};
    LINKINFO link{};
    if (GetLinkSpec(ctx, linkId, &link) != lc::kNoErr || (link.rec.flags & kLinkHasSpec) == 0 ||
        (link.status.flags & kStatusFileFound) == 0)
        return {};
    link.rec.spec.path[sizeof link.rec.spec.path - 1] = '\0';
    return link.rec.spec.path;
}

// The one selected object, which must be a placed picture with a readable stored copy or a
// placed graphic (metafile, EPS) with a picture to render. A picture's pixels come from the
// linked file at full size when it reads, else from the stored copy; a graphic is rendered
// (its linked file still names the source, which the export must not overwrite).
lc::ErrCode FindSelectedPicture(PUBCONTEXT* ctx, SelectedPicture* out)
{
    if (ctx->pageObjects == 0)
        return lc::Fail(kErrExportNothing);
    SEGITER it;
    InitSegIter(&it, ctx->store);
    int selected = 0;
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkSelectable | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegDeleted) != 0 || !IsSegmentSelected(*seg))
            continue;
        if (++selected > 1)
            break;
        out->seg = *seg;
        GetSegIterPos(&it, &out->pos);
    }
    EndSegIter(&it);
    const std::uint8_t kind = GetSegKind(out->seg);
    if (selected != 1 || out->seg.graphic.dataListId < 0 || !IsExportablePictureKind(kind))
        return lc::Fail(kErrExportNothing);
    const std::int32_t linkId = out->seg.graphic.linkId;
    const std::string linked = LinkedFile(ctx, linkId);
    lc::ErrCode err = lc::Fail(kErrStoredCopyUnreadable);
    if (kind == kSegKindPlacedPicture && out->seg.graphic.createdKind == kMetafileCopy) {
        std::vector<std::uint8_t> bytes;
        if (err = ReadByteList(ctx->store, out->seg.graphic.dataListId, &bytes); err != lc::kNoErr)
            return err;
        err = ReadStoredCopyPixels(bytes.data(), bytes.size(), &out->pixels);
    }
    if (err == kErrStoredCopyUnreadable) {
        // Not a picture's stored copy: a metafile or an EPS preview, rendered once the
        // options are known (RenderSelectedGraphic).
        out->rendered = true;
        out->sourcePath = linked;
        return lc::kNoErr;
    }
    if (err != lc::kNoErr)
        return err;
    lc::image::Image original;
    if (!linked.empty() && lc::image::ReadImageFile(linked, {}, &original) == lc::kNoErr &&
        original.width > 0 && original.height > 0) {
        out->pixels = std::move(original);
        out->sourcePath = linked;
    }
    return lc::kNoErr;
}

// A graphic's pixels at actual size and the screen's resolution, `depth` bits a pixel.
lc::ErrCode RenderSelectedGraphic(PUBCONTEXT* ctx, std::uint16_t depth, SelectedPicture* picture)
{
    picture->resolution = 0;
    const lc::ErrCode err =
        RenderPlacedPicture(ctx->store, picture->seg, &picture->resolution, depth, &picture->pixels);
    return err == lc::kErrRefused ? lc::Fail(kErrExportNothing) : err;
}

// The visible rectangle in the stored copy's pixels, when the object is cropped.
bool CropInPixels(const SEGMENT& seg, const lc::image::Image& pixels, double crop[4])
{
    const ShortRect& visible = seg.graphic.rect32;
    const ShortRect& whole = seg.graphic.rect40;
    if (whole.right <= 0 || whole.bottom <= 0 ||
        (visible.left == whole.left && visible.top == whole.top && visible.right == whole.right &&
         visible.bottom == whole.bottom))
        return false;
    crop[0] = double(visible.left) * pixels.width / whole.right;
    crop[1] = double(visible.top) * pixels.height / whole.bottom;
    crop[2] = double(visible.right) * pixels.width / whole.right;
    crop[3] = double(visible.bottom) * pixels.height / whole.bottom;
    return true;
}

// A new link naming the exported file with the options of the object's old link (a copy of
// the file kept when the old link kept one); *id -1 when the object had no link.
lc::ErrCode LinkExportedFile(PUBCONTEXT* ctx, std::int32_t oldId, const std::string& path,
                             std::int32_t* id)
{
    *id = -1;
    if (oldId == -1)
        return lc::kNoErr;
    LINKREC old{};
    if (lc::ErrCode err = GetLinkRecord(ctx, -1, oldId, &old); err != lc::kNoErr)
        return err;
    LINKOPTIONS options{};
    GetLinkOptions(kLinkSourceObject, &old, 0, nullptr, &options);
    std::int16_t copyList = -1;
    if ((old.flags & kLinkStoreCopy) != 0) {
        if (lc::ErrCode err = CopyFileToList(ctx->store, kStoredCopyListType, path, &copyList);
            err != lc::kNoErr)
            return err;
    }
    _FILESPEC spec{};
    std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
    ImportRecord import;
    import.filterName = "Image";
    import.filterKind = 1;
    if (lc::ErrCode err = CreateLink(ctx, kLinkSourceObject, kExportedPictureFormat, copyList, &spec,
                                     &options, &import, kSegKindPlacedPicture, id);
        err != lc::kNoErr) {
        *id = -1;
        DeleteListIfAny(ctx->store, copyList);
        return err;
    }
    return lc::kNoErr;
}

// The object shows the exported picture: a new stored copy made from the file (or, for a
// GIF, from the colours written), put in place of the old one, which is deleted; a linked
// object is linked to the exported file instead.
lc::ErrCode AdoptExportedPicture(PUBCONTEXT* ctx, const SelectedPicture& picture,
                                 const std::string& path, std::uint16_t format, bool cropped,
                                 const lc::image::Image& written)
{
    // A rendered graphic becomes a picture of the object's size (twips), its visible area.
    const ShortRect bounds = picture.seg.bounds;
    const ShortRect renderedArea(0, 0, static_cast<std::int16_t>(bounds.right - bounds.left),
                                 static_cast<std::int16_t>(bounds.bottom - bounds.top));
    lc::image::Image shown;
    if (format == kExportGif) {
        shown = written;
    } else if (lc::ErrCode err = lc::image::ReadImageFile(path, {}, &shown); err != lc::kNoErr) {
        return err;
    }
    lc::image::Image copy;
    if (lc::ErrCode err = MakeScreenCopy(shown, kScreenCopyMaxSide, &copy); err != lc::kNoErr)
        return err;
    // A cropped export becomes the whole picture of the visible area.
    const ShortRect area = picture.rendered ? renderedArea
                           : cropped        ? picture.seg.graphic.rect32
                                            : picture.seg.graphic.rect40;
    const auto width = static_cast<std::int16_t>(area.right - area.left);
    const auto height = static_cast<std::int16_t>(area.bottom - area.top);
    std::vector<std::uint8_t> metafile;
    if (lc::ErrCode err = MakeImageMetafile(copy, width, height, &metafile); err != lc::kNoErr)
        return err;
    std::int16_t listId = -1;
    if (lc::ErrCode err = StoreScreenCopy(ctx->store, metafile, &listId); err != lc::kNoErr)
        return err;
    const std::int32_t oldLink = picture.seg.graphic.linkId;
    std::int32_t newLink = -1;
    if (lc::ErrCode err = LinkExportedFile(ctx, oldLink, path, &newLink); err != lc::kNoErr) {
        lc::IgnoreCode(FSDeleteList(ctx->store, listId), "the object keeps its old copy");
        return err;
    }
    SEGITER it;
    SEGMENT* seg = SegmentAtPos(&it, ctx, &picture.pos);
    if (!seg || seg->graphic.dataListId != picture.seg.graphic.dataListId) {
        EndSegIter(&it);
        lc::IgnoreCode(DeleteLink(ctx, newLink), "the object is not there to take it");
        lc::IgnoreCode(FSDeleteList(ctx->store, listId), "the object is not there to take it");
        return lc::Fail(kErrExportNothing);
    }
    // A graphic turns into a picture: its kept EPS data goes with its old form.
    const std::int16_t epsData =
        GetSegKind(*seg) == kSegKindBuiltInGraphic ? seg->builtIn.dataListId : std::int16_t{-1};
    if (picture.rendered) {
        seg->flags = static_cast<std::uint16_t>((seg->flags & ~kSegKindMask) | kSegKindPlacedPicture);
        seg->graphic.createdKind = kMetafileCopy;
    }
    seg->graphic.dataListId = listId;
    if (oldLink != -1)
        seg->graphic.linkId = newLink;
    seg->graphic.rect32 = ShortRect(0, 0, width, height);
    seg->graphic.rect40 = ShortRect(0, 0, width, height);
    DirtyCurSegment(&it);
    const SEGMENT changed = *seg;
    EndSegIter(&it);
    lc::IgnoreCode(FSDeleteList(ctx->store, picture.seg.graphic.dataListId),
                   "an old copy left behind costs only space");
    lc::IgnoreCode(DeleteLink(ctx, oldLink), "an old link left behind names only the source");
    if (picture.rendered && epsData > 0)
        lc::IgnoreCode(FSDeleteList(ctx->store, epsData), "old EPS data left behind costs only space");
    InvalSegment(&changed);
    return lc::kNoErr;
}

// The object shows the DCS composite: the file placed in its stead (the replace mode keeps its
// place, key and layer and frees its old contents), linked with the old link's options; the
// old link goes. The place's codes; the object as it was on failure.
lc::ErrCode AdoptDcsComposite(PUBCONTEXT* ctx, const SelectedPicture& picture,
                              const std::string& path)
{
    const std::int32_t oldLink = picture.seg.graphic.linkId;
    LINKREC old{};
    const bool hadLink = oldLink != -1 && GetLinkRecord(ctx, -1, oldLink, &old) == lc::kNoErr;
    LINKOPTIONS options{};
    if (hadLink)
        GetLinkOptions(kLinkSourceObject, &old, 0, nullptr, &options);
    else
        InitLinkOptions(&options, nullptr);
    _FILESPEC spec{};
    std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
    // The import itself in the replace mode: it puts the graphic in the place of the selected
    // object, which is the exported one.
    PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
    request.mode = kPlaceReplace;
    request.linkOptions = &options;
    PLACEINFO* info = nullptr;
    if (lc::ErrCode err = NewPlaceInfo(ctx, &request, &info); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = RunImport(&spec, 1, info);
    std::int32_t storyId = -1;
    std::uint16_t cursorTool = 0;
    FreePlaceInfo(&info, &storyId, &cursorTool);
    if (err != lc::kNoErr)
        return err;
    if (hadLink)
        lc::IgnoreCode(DeleteLink(ctx, oldLink), "an old link left behind names only the source");
    return lc::kNoErr;
}

// The bits a pixel of a rendered graphic has for the export: the TIFF colour option's 1 bit
// (option 1) or 8 bits (3), else colour. The platform's bitmaps have no 4-bit form: option 2
// renders in colour.
std::uint16_t RenderDepth(const ImageExportOptions& options)
{
    if (options.format != kExportTiff)
        return 24;
    return options.tifColour == 1 ? 1 : options.tifColour == 3 ? 8 : 24;
}

std::uint16_t FormatOfName(const char* path, std::uint16_t chosen)
{
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return chosen;
    const std::string ext(dot + 1);
    auto is = [&](const char* a) { return strcasecmp(ext.c_str(), a) == 0; };
    if (is("tif") || is("tiff"))
        return kExportTiff;
    if (is("jpg") || is("jpeg"))
        return kExportJpeg;
    if (is("gif"))
        return kExportGif;
    if (is("eps"))
        return kExportDcs;
    return chosen;
}

}  // namespace

lc::ErrCode ExportSelectedImage(const ImageExportOptions& given, bool dialogs)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SelectedPicture picture;
    if (lc::ErrCode err = FindSelectedPicture(&ctx, &picture); err != lc::kNoErr)
        return err;
    auto options = std::make_unique<ImageExportOptions>(given);
    if (dialogs) {
        auto record = std::make_unique<SaveImageRecord>();
        record->spec = options->spec;
        record->filterIndex = options->format >= kExportTiff && options->format <= kExportDcs
                                  ? options->format
                                  : kExportTiff;
        // The option dialogs offer what the picture allows.
        struct OptionsData {
            ImageExportOptions* options;
            ExportPictureTraits traits;
        } optionsData{options.get(),
                      {picture.rendered,
                       !picture.rendered && picture.pixels.mode == lc::image::PixelMode::Grey}};
        record->options = [](void* data, std::int32_t filterIndex) {
            const auto* d = static_cast<OptionsData*>(data);
            RunImageOptionsDialog(d->options, static_cast<std::uint16_t>(filterIndex), d->traits);
        };
        record->optionsData = &optionsData;
        // Defaults sets every choice back, the file name kept.
        record->defaults = [](void* data) { SetImageExportDefaults(static_cast<OptionsData*>(data)->options); };
        if (RunSaveImageFileDialog(record.get()) == 0)
            return kErrExportCancelled;
        record->spec.path[sizeof record->spec.path - 1] = '\0';
        options->spec = record->spec;
        options->format = static_cast<std::uint16_t>(record->filterIndex);
    }
    options->spec.path[sizeof options->spec.path - 1] = '\0';
    // The name's extension says the format when it names one.
    options->format = FormatOfName(options->spec.path, options->format);
    if (dialogs)
        SetExportFileType(options.get());
    else
        AdjustCallerExportOptions(options.get(), !picture.rendered &&
                                                     picture.pixels.mode == lc::image::PixelMode::Grey);
    if (dialogs && options->remember != 0)
        StoreExportOptions(*options);
    // A graphic is rendered at the depth of the TIFF colour option, for the other formats in
    // colour.
    if (picture.rendered) {
        if (lc::ErrCode err = RenderSelectedGraphic(&ctx, RenderDepth(*options), &picture);
            err != lc::kNoErr)
            return err;
    }

    ExportRequest request;
    request.source = &picture.pixels;
    const ShortRect& whole = picture.seg.graphic.rect40;
    // The copy's resolution: its pixels over the object's extent (twips) in inches; a rendered
    // graphic's the one it was rendered at.
    if (picture.rendered) {
        request.xResolution = request.yResolution = picture.resolution;
    } else if (whole.right > 0 && whole.bottom > 0) {
        request.xResolution = picture.pixels.width * 1440.0 / whole.right;
        request.yResolution = picture.pixels.height * 1440.0 / whole.bottom;
    }
    request.cropped = !picture.rendered && options->crop != 0 &&
                      CropInPixels(picture.seg, picture.pixels, request.crop);
    request.path = options->spec.path;
    request.sourcePath = picture.sourcePath;
    std::string eventPath = request.path;
    if (LCEventVetoed(LCSetupAndDispatchEvent(kEventBeforeImageExport, eventPath.data())))
        return kErrExportCancelled;
    ExportResult result;
    lc::ErrCode err = lc::kNoErr;
    if (options->format == kExportDcs) {
        // The plates come from a CMYK picture.
        DcsRequest dcs;
        dcs.picture = &picture.pixels;
        dcs.xResolution = request.xResolution;
        dcs.yResolution = request.yResolution;
        dcs.path = request.path;
        dcs.sourcePath = request.sourcePath;
        err = ExportDcsFile(dcs, *options);
        if (err == lc::image::kErrImageWrite)
            err = lc::Fail(kErrExportWrite);
        // With the replace option the object shows the composite; a cancel adopts nothing.
        if (err == lc::kNoErr && options->replace != 0)
            err = AdoptDcsComposite(&ctx, picture, request.path);
        eventPath = request.path;
        LCSetupAndDispatchEvent(kEventAfterImageExport, eventPath.data());
        return err;
    }
    err = ExportRasterImage(request, *options, &result);
    if (err == lc::image::kErrImageWrite)
        err = lc::Fail(kErrExportWrite);
    if (err == lc::kNoErr && options->replace != 0)
        err = AdoptExportedPicture(&ctx, picture, request.path, options->format, request.cropped,
                                   result.written);
    eventPath = request.path;
    LCSetupAndDispatchEvent(kEventAfterImageExport, eventPath.data());
    return err;
}

bool IsExportablePictureKind(std::uint8_t kind)
{
    return kind == kSegKindPlacedPicture || kind == kSegKindPlacedEnhMetafile ||
           kind == kSegKindBuiltInGraphic;
}

void ExportPlacedImage(std::int16_t*)
{
    ImageExportOptions options{};
    GetStoredExportOptions(&options);
    const lc::ErrCode err = ExportSelectedImage(options, true);
    if (err != lc::kNoErr && err != kErrExportCancelled)
        ErrorAlert(0, kAlertImageExportFailed, err);
}
