#include "exchange/place/ImageExportDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <memory>

namespace {

bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

struct PopupField {
    int item;
    const char* name;
    std::uint16_t ImageExportOptions::*field;
};

constexpr PopupField kTiffPopups[] = {
    {kTiffCompressionItem, "tifcompr", &ImageExportOptions::tifCompression},
    {kTiffStyleItem, "tifstyle", &ImageExportOptions::tifStyle},
    {kTiffPreviewItem, "tifprevw", &ImageExportOptions::tifPreview},
    {kTiffColourItem, "tifcolor", &ImageExportOptions::tifColour},
};
constexpr PopupField kJpegPopups[] = {
    {kJpegQualityItem, "jpgqual", &ImageExportOptions::jpgQuality},
    {kJpegResolutionItem, "gifres", &ImageExportOptions::jpgResolution},
};

template <std::size_t N>
void LoadPopups(DialogContext* context, const PopupField (&popups)[N], const ImageExportOptions& options)
{
    for (const PopupField& p : popups) {
        // A pop-up without its list stays empty; a value outside the list selects nothing.
        if (LoadPopupInfo(context, p.item, p.name) == 0)
            SetPopupSel(context, p.item, options.*p.field, 1);
    }
}

template <std::size_t N>
void TakePopups(DialogContext* context, const PopupField (&popups)[N], ImageExportOptions* options)
{
    for (const PopupField& p : popups) {
        if (const int chosen = GetPopupSel(context, p.item); chosen > 0)
            options->*p.field = static_cast<std::uint16_t>(chosen);
    }
}

template <std::size_t N>
void FreePopups(DialogContext* context, const PopupField (&popups)[N])
{
    for (const PopupField& p : popups)
        FreePopupInfo(context, p.item);
}

template <std::size_t N>
std::int16_t OptionsProc(DialogContext* context, void* data, std::uintptr_t event,
                         const PopupField (&popups)[N], bool tiff)
{
    auto* options = static_cast<ImageExportOptions*>(data);
    if (event == 0) {
        LoadPopups(context, popups, *options);
        if (tiff)
            CheckDlgBox(context, kTiffCheck11Item, options->tifCheck11 != 0 ? 1 : 0);
        return kDlgHandled;
    }
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        TakePopups(context, popups, options);
        if (tiff)
            options->tifCheck11 = IsDlgBoxChecked(context, kTiffCheck11Item) ? 1 : 0;
        FreePopups(context, popups);
        return kDlgEndOk;
    }
    if (IsCommand(event, IDCANCEL, BN_CLICKED)) {
        FreePopups(context, popups);
        return kDlgEndCancel;
    }
    return kDlgNotHandled;
}

std::int16_t TiffOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    return OptionsProc(context, data, event, kTiffPopups, true);
}

std::int16_t JpegOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    return OptionsProc(context, data, event, kJpegPopups, false);
}

}  // namespace

std::int32_t RunImageOptionsDialog(ImageExportOptions* options, std::uint16_t format)
{
    if (!options || (format != kExportTiff && format != kExportJpeg))
        return 0;
    auto edited = std::make_unique<ImageExportOptions>(*options);
    if (RunDialog(edited.get(), format == kExportTiff ? kTiffOptionsDialog : kJpegOptionsDialog) != 1)
        return 0;
    if (format == kExportTiff) {
        options->tifCompression = edited->tifCompression;
        options->tifStyle = edited->tifStyle;
        options->tifPreview = edited->tifPreview;
        options->tifColour = edited->tifColour;
        options->tifCheck11 = edited->tifCheck11;
    } else {
        options->jpgQuality = edited->jpgQuality;
        options->jpgResolution = edited->jpgResolution;
    }
    return 1;
}

void InstallImageExportDialogs()
{
    SetDialogProc(kTiffOptionsDialog, TiffOptionsProc);
    SetDialogProc(kJpegOptionsDialog, JpegOptionsProc);
}
