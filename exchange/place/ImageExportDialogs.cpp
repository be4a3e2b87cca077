/*
 * Runs the option dialogs of the TIFF, JPEG, GIF and DCS exports and writes the choices to the
 * caller's options only after OK. RunImageOptionsDialog gives RunDialog a copy to edit, and the
 * procedures set by InstallImageExportDialogs work on that copy. They treat event 0 as the
 * opening, see to their own check boxes, radios and text, and leave pop-ups, OK and cancel to
 * OptionsProc. The picture's traits reach them through g_traits, because their data pointer
 * carries only the record being edited.
 */
#include "exchange/place/ImageExportDialogs.h"

#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/PopupLists.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// An event packs the item in its low word and the notification code in its high word. BN_CLICKED
// is 0, so a click on OK (item 1) arrives as plain 1; the test for 0 keeps the opening event from
// passing as a click.
bool IsCommand(std::uintptr_t event, int item, WORD code)
{
    return event != 0 && LOWORD(event) == item && HIWORD(event) == code;
}

// A pop-up and the word of the record a dialog edits that holds its choice.
template <typename Record>
struct PopupField {
    int item;
    const char* name;
    // A pointer to member, not an address, so one constant table serves whichever record the
    // dialog is given.
    std::uint16_t Record::*field;
};

// The DCS choices (the options' bytes 609-613, which are not aligned) as the dialog edits them.
struct DcsChoices {
    std::uint16_t preview;
    std::uint16_t composite;
    std::uint8_t flags;
};

constexpr PopupField<ImageExportOptions> kTiffPopups[] = {
    {kTiffCompressionItem, "tifcompr", &ImageExportOptions::tifCompression},
    {kTiffStyleItem, "tifstyle", &ImageExportOptions::tifStyle},
    {kTiffPreviewItem, "tifprevw", &ImageExportOptions::tifPreview},
    {kTiffColourItem, "tifcolor", &ImageExportOptions::tifColour},
};
// The resolution pop-up loads the same list, gifres, as the GIF dialog, so a change to that list
// reaches both.
constexpr PopupField<ImageExportOptions> kJpegPopups[] = {
    {kJpegQualityItem, "jpgqual", &ImageExportOptions::jpgQuality},
    {kJpegResolutionItem, "gifres", &ImageExportOptions::jpgResolution},
};
constexpr PopupField<ImageExportOptions> kGifPopups[] = {
    {kGifColoursItem, "gifcolor", &ImageExportOptions::gifColours},
    {kGifPaletteItem, "gifpals", &ImageExportOptions::gifPalette},
    {kGifTransparencyItem, "giftrans", &ImageExportOptions::gifTransparency},
    {kGifResolutionItem, "gifres", &ImageExportOptions::gifResolution},
};
constexpr PopupField<DcsChoices> kDcsPopups[] = {
    {kDcsPreviewItem, "dcsdspsz", &DcsChoices::preview},
    {kDcsCompositeItem, "dcspssz", &DcsChoices::composite},
};
// The picture of the dialog running (they are modal: one at a time).
ExportPictureTraits g_traits;

// The LZW-with-predictor entry of the TIFF compression pop-up.
constexpr int kTiffPredictorEntry = 4;

// The two flags are independent bits of one byte: 0x03 means binary data and separate plate files
// together.
constexpr std::uint8_t kDcsBinaryFlag = 0x01;
constexpr std::uint8_t kDcsPlateFilesFlag = 0x02;

template <typename Record, std::size_t N>
void LoadPopups(DialogContext* context, const PopupField<Record> (&popups)[N], const Record& options)
{
    for (const PopupField<Record>& p : popups) {
        // A pop-up without its list stays empty; a value outside the list selects nothing.
        if (LoadPopupInfo(context, p.item, p.name) == 0)
            SetPopupSel(context, p.item, options.*p.field, 1);
    }
}

template <typename Record, std::size_t N>
void TakePopups(DialogContext* context, const PopupField<Record> (&popups)[N], Record* options)
{
    for (const PopupField<Record>& p : popups) {
        // Without a selection the field keeps its value, so a stored number that the list does not
        // have survives an OK.
        if (const int chosen = GetPopupSel(context, p.item); chosen > 0)
            options->*p.field = static_cast<std::uint16_t>(chosen);
    }
}

template <typename Record, std::size_t N>
void FreePopups(DialogContext* context, const PopupField<Record> (&popups)[N])
{
    for (const PopupField<Record>& p : popups)
        FreePopupInfo(context, p.item);
}

// The pop-ups' part of an options dialog over the record `data` points to.
template <typename Record, std::size_t N>
std::int16_t OptionsProc(DialogContext* context, void* data, std::uintptr_t event,
                         const PopupField<Record> (&popups)[N])
{
    auto* record = static_cast<Record*>(data);
    if (event == 0) {
        LoadPopups(context, popups, *record);
        return kDlgHandled;
    }
    // The choices are read before the pop-ups are freed, since they are held there until OK.
    if (IsCommand(event, IDOK, BN_CLICKED)) {
        TakePopups(context, popups, record);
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
    auto* options = static_cast<ImageExportOptions*>(data);
    if (event == 0)
        CheckDlgBox(context, kTiffCheck11Item, options->tifCheck11 != 0 ? 1 : 0);
    else if (IsCommand(event, IDOK, BN_CLICKED))
        options->tifCheck11 = IsDlgBoxChecked(context, kTiffCheck11Item) ? 1 : 0;
    // The pop-ups are loaded in this call, so the changes to them at the opening have to come
    // after it.
    const std::int16_t result = OptionsProc(context, data, event, kTiffPopups);
    if (event == 0) {
        if (g_traits.grey) {
            // A grey picture cannot take the predictor entry. A stored choice of 4 is shown as 3
            // instead, and the record itself changes only when OK takes the pop-up's value.
            DeletePopupItem(context, kTiffCompressionItem, kTiffPredictorEntry);
            if (options->tifCompression == kTiffPredictorEntry)
                SetPopupSel(context, kTiffCompressionItem, 3, 1);
        }
        SetDlgItemState(context, kTiffPreviewItem,
                        options->colourManaged != 0 && !g_traits.grey ? kItemEnable : kItemDisable);
        // The colour option sets the depth at which a graphic is rendered, so it has no use for a
        // picture that already has pixels.
        SetDlgItemState(context, kTiffColourItem, g_traits.rendered ? kItemEnable : kItemDisable);
    }
    return result;
}

std::int16_t JpegOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    return OptionsProc(context, data, event, kJpegPopups);
}

// The number of colours is chosen only for the palettes built from the picture (2 and 3).
void EnableGifColours(DialogContext* context)
{
    // Asks the pop-up, not the record, because a new choice reaches the record only on OK. With a
    // colour picture, palette 2 enables the number of colours and palette 1 disables it.
    const int palette = GetPopupSel(context, kGifPaletteItem);
    SetDlgItemState(context, kGifColoursItem,
                    !g_traits.grey && (palette == 2 || palette == 3) ? kItemEnable : kItemDisable);
    // A picture of greys is written with its own greys.
    SetDlgItemState(context, kGifPaletteItem, g_traits.grey ? kItemDisable : kItemEnable);
}

std::int16_t GifOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* options = static_cast<ImageExportOptions*>(data);
    if (event == 0) {
        options->gifText[sizeof options->gifText - 1] = '\0';
        SetDlgText(context, kGifTextItem, options->gifText);
        CheckDlgBox(context, kGifCheck15Item, options->gifCheck15 != 0 ? 1 : 0);
    } else if (IsCommand(event, IDOK, BN_CLICKED)) {
        // The text is read into a zeroed buffer of the field's own size, ended with a null and
        // copied whole, so the field stays terminated.
        char text[sizeof options->gifText] = {};
        GetDlgText(context, kGifTextItem, text, static_cast<int>(sizeof text));
        text[sizeof text - 1] = '\0';
        std::memcpy(options->gifText, text, sizeof text);
        options->gifCheck15 = IsDlgBoxChecked(context, kGifCheck15Item) ? 1 : 0;
    }
    const std::int16_t result = OptionsProc(context, data, event, kGifPopups);
    // Runs after OptionsProc, as the palette pop-up must be loaded before it is asked. The item
    // test keeps out OK and cancel, whose pop-ups are already freed by then.
    if (event == 0 || (LOWORD(event) == kGifPaletteItem &&
                       (context->subEvent == kSubPopupSelection || HIWORD(event) == CBN_SELCHANGE)))
        EnableGifColours(context);
    return result;
}

std::int16_t DcsOptionsProc(DialogContext* context, void* data, std::uintptr_t event)
{
    auto* choices = static_cast<DcsChoices*>(data);
    if (event == 0) {
        // A clear bit selects the second radio of its pair: hex data here, one file below.
        CheckDlgRadio(context, kDcsBinaryRadio, kDcsHexRadio,
                      (choices->flags & kDcsBinaryFlag) != 0 ? kDcsBinaryRadio : kDcsHexRadio);
        CheckDlgRadio(context, kDcsPlateFilesRadio, kDcsOneFileRadio,
                      (choices->flags & kDcsPlateFilesFlag) != 0 ? kDcsPlateFilesRadio
                                                                 : kDcsOneFileRadio);
    } else if (IsCommand(event, IDOK, BN_CLICKED)) {
        // Only the two bits shown in the dialog are rebuilt and the others are kept: 0x07 with hex
        // and plate files chosen becomes 0x06.
        auto flags = static_cast<std::uint8_t>(choices->flags & ~(kDcsBinaryFlag | kDcsPlateFilesFlag));
        if (IsDlgBoxChecked(context, kDcsBinaryRadio))
            flags |= kDcsBinaryFlag;
        if (IsDlgBoxChecked(context, kDcsPlateFilesRadio))
            flags |= kDcsPlateFilesFlag;
        choices->flags = flags;
    }
    return OptionsProc(context, data, event, kDcsPopups);
}

}  // namespace

std::int32_t RunImageOptionsDialog(ImageExportOptions* options, std::uint16_t format,
                                   const ExportPictureTraits& traits)
{
    // This range check also guards the index into kDialogs below, which has no entry for DCS.
    if (!options || format < kExportTiff || format > kExportDcs)
        return 0;
    // The previous traits are put back by Restore's destructor on every return path, cancel
    // included.
    const ExportPictureTraits outer = g_traits;
    g_traits = traits;
    struct Restore {
        ExportPictureTraits traits;
        ~Restore() { g_traits = traits; }
    } restore{outer};
    if (format == kExportDcs) {
        // PopupField needs real uint16_t members to point to, so the DCS values are edited in this
        // small struct and copied back after OK.
        DcsChoices choices{options->dcsPreview, options->dcsComposite, options->dcsFlags};
        if (RunDialog(&choices, kDcsOptionsDialog) != 1)
            return 0;
        options->dcsPreview = choices.preview;
        options->dcsComposite = choices.composite;
        options->dcsFlags = choices.flags;
        return 1;
    }
    // The order must follow the format codes from kExportTiff upwards, as the code less
    // kExportTiff is the index; TIFF takes entry 0.
    constexpr int kDialogs[] = {kTiffOptionsDialog, kJpegOptionsDialog, kGifOptionsDialog};
    auto edited = std::make_unique<ImageExportOptions>(*options);
    if (RunDialog(edited.get(), kDialogs[format - kExportTiff]) != 1)
        return 0;
    // Only the fields of the format's own dialog are copied back. A new control in a dialog needs
    // its field added here too, or its value is lost with the copy.
    if (format == kExportGif) {
        options->gifColours = edited->gifColours;
        options->gifPalette = edited->gifPalette;
        options->gifTransparency = edited->gifTransparency;
        options->gifResolution = edited->gifResolution;
        std::memcpy(options->gifText, edited->gifText, sizeof options->gifText);
        options->gifCheck15 = edited->gifCheck15;
    } else if (format == kExportTiff) {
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

// Must run before the first options dialog, since this is what ties each dialog to its procedure.
void InstallImageExportDialogs()
{
    SetDialogProc(kTiffOptionsDialog, TiffOptionsProc);
    SetDialogProc(kJpegOptionsDialog, JpegOptionsProc);
    SetDialogProc(kGifOptionsDialog, GifOptionsProc);
    SetDialogProc(kDcsOptionsDialog, DcsOptionsProc);
}
