/*
 * Runs the dialog that lists the publication's links, and builds the text of its rows and of the
 * line about the selected one. CollectLinkRows reads each link that has a source, makes a row of
 * separated columns from it and inserts it in sorted order. The dialog procedure fills the list
 * box from those rows when the dialog opens and passes each button to a handler, which finds its
 * link by the id in the selected row. The handlers share one data block, and its changed flag
 * gathers what they did. LinksCommand reads that flag once the dialog has closed and has the
 * stories composed again.
 */
#include "exchange/links/manager/LinksDialog.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogItems.h"
#include "app/framework/DialogRunner.h"
#include "app/framework/Progress.h"
#include "compose/Recompose.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/DependentFiles.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinkInfo.h"
#include "exchange/links/manager/LinkOptions.h"
#include "exchange/links/manager/LinkPrintCheck.h"
#include "exchange/links/manager/LinkSearch.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "foundation/DoubleByte.h"
#include "foundation/PageNumbers.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/MessageBox.h"
#include "store/Progress.h"
#include "store/StyleRecord.h"
#include "store/WaitCursor.h"
#include "text/IndexRefs.h"
#include "text/Story.h"

#include <algorithm>
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Counted in bytes; a longer file name is cut in its column.
constexpr std::size_t kNameColumn = 25;
constexpr std::size_t kInfoLineLength = 300;

// The state of one run of the dialog. The rows stand in the order of the list box, so one index
// serves both and each removal has to be made in both. modified counts the rows whose link
// IsLinkModified reports and enables Update All; changed is set by the handlers and not cleared
// while the dialog is open.
struct LinksDialogData {
    std::vector<LinkRow> rows;
    std::int32_t modified = 0;
    bool changed = false;
};

std::string Text(std::uint32_t id)
{
    return lc::ResText(id);
}

bool Found(const LINKINFO& info)
{
    return (info.status.flags & kStatusFileFound) != 0;
}

bool Stored(const LINKINFO& info)
{
    return (info.rec.flags & kLinkStoreCopy) != 0;
}

bool AutoUpdated(const LINKINFO& info)
{
    return (info.rec.flags & kLinkAutoUpdate) != 0;
}

// All bits set in editedTime means that the copy was not edited; every other value, zero included,
// counts as an edit.
bool Edited(const LINKINFO& info)
{
    return info.rec.editedTime != 0xFFFFFFFF;
}

// The column after the kind: a column of the row text.
std::string_view Column(std::string_view row, int column)
{
    // Columns count from 0, and each pass drops one column with its separator: column 1 of a link
    // row is the name, column 3 the page. Too few separators give an empty view. The result points
    // into the caller's text, which has to outlive it.
    for (int i = 0; i < column; ++i) {
        const std::size_t at = row.find(kLinkColumnSeparator);
        if (at == std::string_view::npos)
            return {};
        row.remove_prefix(at + 1);
    }
    // In the last column find gives npos, and substr then takes the rest of the row.
    return row.substr(0, row.find(kLinkColumnSeparator));
}

LinksDialogData* DataOf(DialogContext* context)
{
    return static_cast<LinksDialogData*>(context->data);
}

// Gives -1 for no selection and for an index beyond the rows, so a caller that has tested for a
// negative value can index the rows directly.
int SelectedRow(DialogContext* context, const LinksDialogData& data)
{
    const int row = DlgListGetSel(context, kLinksItemList);
    return row >= 0 && static_cast<std::size_t>(row) < data.rows.size() ? row : -1;
}

// Reads the selected link again from the store instead of relying on its row, so the buttons
// follow the link's present state. It has to run after each change of the selection or of
// data.modified.
void UpdateButtons(DialogContext* context, const LinksDialogData& data)
{
    const int row = SelectedRow(context, data);
    LINKINFO info;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t page = kLinkPageUnknown;
    bool onMaster = false;
    LinkKindFacts facts;
    // The test of the row comes first because -1 must not reach the index. A link that cannot be
    // read counts as nothing selected: the line is emptied and the four buttons for a single link
    // go off.
    const bool selected =
        row >= 0 && ReadListedLink(&ctx, data.rows[static_cast<std::size_t>(row)].id, &info, &page,
                                   &onMaster, &facts) == lc::kNoErr;
    SetDlgText(context, kLinksItemLine, selected ? LinkInfoLine(info, facts).c_str() : "");
    SetDlgItemState(context, kLinksItemInfo, selected ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kLinksItemOptions, selected ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kLinksItemUnlink,
                    selected && CanUnlinkFromDialog(info) ? kItemEnable : kItemDisable);
    SetDlgItemState(context, kLinksItemUpdate,
                    selected && IsLinkFileChanged(info) ? kItemEnable : kItemDisable);
    // Depends on the count over the whole list, not on the selection.
    SetDlgItemState(context, kLinksItemUpdateAll, data.modified != 0 ? kItemEnable : kItemDisable);
}

// Rebuilds rows, count and list box together and selects the first row. On a failure the list box
// stays empty and the buttons keep their last state, so the callers show the error themselves.
lc::ErrCode FillList(DialogContext* context, LinksDialogData* data)
{
    data->rows.clear();
    data->modified = 0;
    DlgListReset(context, kLinksItemList);
    if (lc::ErrCode err = CollectLinkRows(&data->rows, &data->modified); err != lc::kNoErr)
        return err;
    // Redrawing is off while the rows go in, so the list is not painted again for each of them.
    SetDlgItemRedraw(context, kLinksItemList, false);
    for (std::size_t i = 0; i < data->rows.size(); ++i)
        DlgListInsert(context, kLinksItemList, static_cast<int>(i), data->rows[i].text.c_str());
    SetDlgItemRedraw(context, kLinksItemList, true);
    if (!data->rows.empty())
        DlgListSetSel(context, kLinksItemList, 0);
    UpdateButtons(context, *data);
    return lc::kNoErr;
}

// The quiet codes, such as a link the user chose to keep, end here without a message, so the
// handlers can pass on any result, success included.
void Alert(DialogContext* context, std::int16_t alert, lc::ErrCode err)
{
    if (!IsQuietLinkError(err))
        ErrorAlert(context->window, alert, static_cast<std::int16_t>(err));
}

void UpdateSelected(DialogContext* context, LinksDialogData* data)
{
    const int row = SelectedRow(context, *data);
    if (row < 0)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // The id is what UpdateLink needs; the update writes the link list, so a position in that list
    // would not do.
    const std::int32_t id = data->rows[static_cast<std::size_t>(row)].id;
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(&ctx, id, &info); err != lc::kNoErr) {
        Alert(context, kAlertLinkUpdate, err);
        return;
    }
    // The publication's edits of the copy are lost only when the user agrees.
    if (Edited(info) &&
        !AskDiscardEdits(std::string(info.rec.spec.path,
                                     strnlen(info.rec.spec.path, sizeof info.rec.spec.path))))
        return;
    // Starts only after the question about the edits has been answered and lasts until the handler
    // returns.
    ScopedWaitCursor wait;
    bool changed = false;
    const lc::ErrCode err = UpdateLink(&ctx, id, &changed);
    // Taken over before the error is looked at: an update that fails in a late step may already
    // have touched the story, which then still has to be composed again.
    data->changed = data->changed || changed;
    Alert(context, kAlertLinkUpdate, err);
}

// The selected link unlinked: its row goes, the row after it (or, for the last, the one
// before) is selected.
void UnlinkSelected(DialogContext* context, LinksDialogData* data)
{
    const int row = SelectedRow(context, *data);
    if (row < 0)
        return;
    const auto at = static_cast<std::size_t>(row);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKINFO info;
    if (lc::ErrCode err = GetLinkSpec(&ctx, data->rows[at].id, &info); err != lc::kNoErr) {
        Alert(context, kAlertLinkUnlink, err);
        return;
    }
    // Worked out before the unlink, while the record still tells whether this link is one of those
    // in data->modified.
    const bool counted = IsLinkModified(info);
    // UnlinkLink asks this one when the link's file is not there; storeFirst below takes its place
    // when the file can still be read.
    const auto confirm = [context](const LINKINFO&) {
        return DlgQueryAlert(context, kQueryUnlinkUnstored) == IDYES;   // its OK
    };
    // The answer goes back as it is, because UnlinkLink tells three cases apart: store a copy
    // first, unlink as it is, or keep the link.
    const auto storeFirst = [context](const LINKINFO&) {
        return DlgQueryAlert(context, kQueryUnlinkStoreFirst);
    };
    ScopedWaitCursor wait;
    if (lc::ErrCode err = UnlinkLink(&ctx, data->rows[at].id, confirm, storeFirst);
        err != lc::kNoErr) {
        Alert(context, kAlertLinkUnlink, err);
        return;
    }
    data->changed = true;
    if (counted)
        --data->modified;
    // The row leaves the vector and the list box at the same index; removing it from only one
    // would make later selections act on the wrong link.
    data->rows.erase(data->rows.begin() + row);
    lc::IgnoreCode(static_cast<lc::ErrCode>(DlgListDelete(context, kLinksItemList, row) ? 0 : 1),
                   "the rows are the list's");
    // With three rows and row 2 removed, last is 1 and min(2, 1) selects row 1; with row 0
    // removed, min(0, 1) selects the row that moved up. An emptied list gives -1 and nothing is
    // selected.
    const int last = static_cast<int>(data->rows.size()) - 1;
    if (last >= 0)
        DlgListSetSel(context, kLinksItemList, std::min(row, last));
    UpdateButtons(context, *data);
}

// Link information of the selected link: another file chosen for it, or its own read again.
void RelinkSelected(DialogContext* context, LinksDialogData* data)
{
    // The rows are not filled again here: both places that call this end the dialog once
    // data->changed is set, and without a change the rows still hold.
    const int row = SelectedRow(context, *data);
    if (row < 0)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool changed = false;
    const lc::ErrCode err =
        RelinkLink(&ctx, data->rows[static_cast<std::size_t>(row)].id, &ChooseRelinkFile, &changed);
    data->changed = data->changed || changed;
    Alert(context, kAlertLinkInfo, err);
}

// Link options of the selected link; the rows show the new state, the same link selected.
void EditSelectedOptions(DialogContext* context, LinksDialogData* data)
{
    const int row = SelectedRow(context, *data);
    if (row < 0)
        return;
    // Copied out because FillList replaces the rows, and the link may land at another index.
    const std::int32_t id = data->rows[static_cast<std::size_t>(row)].id;
    bool changed = false;
    const lc::ErrCode err = EditLinkOptionsWithDialog(id, &changed);
    data->changed = data->changed || changed;
    Alert(context, kAlertLinkOptions, err);
    if (!changed)
        return;
    if (lc::ErrCode fill = FillList(context, data); fill != lc::kNoErr) {
        Alert(context, kAlertLinksFill, fill);
        return;
    }
    // FillList has selected row 0; this moves the selection back to the link by its id. If the
    // link is no longer listed, row 0 stays selected.
    for (std::size_t i = 0; i < data->rows.size(); ++i)
        if (data->rows[i].id == id)
            DlgListSetSel(context, kLinksItemList, static_cast<int>(i));
    // Needed a second time, as the call inside FillList was made for row 0.
    UpdateButtons(context, *data);
}

// Update all: the walk over three quarters of the progress, the list filled again over the
// rest. A cancel is no error; a failure the walk showed for its link is not shown again.
void UpdateAll(DialogContext* context, LinksDialogData* data)
{
    ScopedWaitCursor wait;
    // Remembered so that EndProgress is called only for a progress that did begin; the walk goes
    // on without one.
    const bool progress = BeginProgress(0, 2, 100) == lc::kNoErr;
    static_cast<void>(SetProgressLine1(kUpdateAllProgressText, nullptr, nullptr));
    SetProgressChunk(75);
    bool changed = false;
    bool shown = false;
    const lc::ErrCode err = UpdateAllLinks(&changed, &shown, true);
    data->changed = data->changed || changed;
    if (!shown)
        Alert(context, kAlertLinksFill, err);
    // Once something has changed, the dialog procedure ends the dialog and a new list would not be
    // seen. After a cancel the rows stay as they were.
    if (!data->changed && err != kErrUserCancelled) {
        static_cast<void>(StepProgress(75));
        SetProgressChunk(25);
        static_cast<void>(SetProgressLine1(kLinksListProgressText, nullptr, nullptr));
        const int row = SelectedRow(context, *data);
        // The refill selects row 0, so the id is kept to find the link again; -1 stands for no
        // selection.
        const std::int32_t id = row >= 0 ? data->rows[static_cast<std::size_t>(row)].id : -1;
        if (lc::ErrCode fill = FillList(context, data); fill != lc::kNoErr) {
            Alert(context, kAlertLinksFill, fill);
        } else {
            for (std::size_t i = 0; i < data->rows.size(); ++i)
                if (data->rows[i].id == id)
                    DlgListSetSel(context, kLinksItemList, static_cast<int>(i));
            UpdateButtons(context, *data);
        }
        static_cast<void>(StepProgress(100));
    }
    if (progress)
        static_cast<void>(EndProgress());
}

// Event 0 is the opening of the dialog; otherwise the low 16 bits name the item. A handler's
// change is told by data->changed, not by a return value.
std::int16_t LinksDlgProc(DialogContext* context, void* raw, std::uintptr_t event)
{
    auto* data = static_cast<LinksDialogData*>(raw);
    const int item = static_cast<int>(event & 0xFFFF);
    if (event == 0) {
        // A list that cannot be filled ends the dialog at once, after its alert.
        if (lc::ErrCode err = FillList(context, data); err != lc::kNoErr) {
            Alert(context, kAlertLinksFill, err);
            return kDlgEndCancel;
        }
        return kDlgNotHandled;
    }
    switch (item) {
    // Both ways out keep what was done, because LinksCommand looks at data.changed and not at the
    // dialog's result.
    case 1: return kDlgEndOk;
    case 2: return kDlgEndCancel;
    case kLinksItemUpdate:
        UpdateSelected(context, data);
        if (data->changed)
            return kDlgEndOk;
        return kDlgHandled;
    // Options and Unlink bring the rows up to date themselves, so the dialog can stay open after a
    // change. Update, Update All and Info do not, and end it instead.
    case kLinksItemOptions:
        EditSelectedOptions(context, data);
        return kDlgHandled;
    case kLinksItemUnlink:
        UnlinkSelected(context, data);
        return kDlgHandled;
    case kLinksItemUpdateAll:
        UpdateAll(context, data);
        if (data->changed)
            return kDlgEndOk;
        return kDlgHandled;
    case kLinksItemInfo:
        RelinkSelected(context, data);
        return data->changed ? kDlgEndOk : kDlgHandled;
    case kLinksItemList:
        // Comes before the test for a double click, so a single click also refreshes the line and
        // the buttons. A double click on a row then does the same as Info.
        UpdateButtons(context, *DataOf(context));
        if (context->subEvent == kSubListDoubleClick && SelectedRow(context, *data) >= 0) {
            RelinkSelected(context, data);
            if (data->changed)
                return kDlgEndOk;
        }
        return kDlgHandled;
    default: return kDlgNotHandled;
    }
}

}  // namespace

std::string LinkNameColumn(const LINKREC& rec)
{
    // The path array need not end in a zero when it is full, so the length is bounded by its size.
    const std::size_t length = strnlen(rec.spec.path, sizeof rec.spec.path);
    const std::string_view path(rec.spec.path, length);
    const std::size_t slash = path.find_last_of('/');
    // "/a/b/photo.tif" gives "photo.tif"; a path without a slash is taken whole.
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (name.size() > kNameColumn)
        name.resize(kNameColumn);
    return name;
}

namespace {

constexpr std::size_t kKindColumn = 32;

std::string LowerExtension(const LINKREC& rec)
{
    const std::string_view path(rec.spec.path, strnlen(rec.spec.path, sizeof rec.spec.path));
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "/my.files/logo" the dot is at 3 and the
    // slash at 9, so there is no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot + 1));
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 127 can have as char.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The built-in format of a record whose format code is its holder's kind (as this program's
// earlier files have them): by the file's extension, else by the holder's kind; 0 when neither tells.
std::uint16_t FormatOfHolder(const LINKREC& rec, std::uint8_t holderKind)
{
    // The extension goes first, so a holder of kind 9 with an ".eps" file is named as EPS and not
    // as an image. The holder's kind decides only when the extension is none of these.
    const std::string ext = LowerExtension(rec);
    if (ext == "wmf")
        return kLinkFormatMetafile;
    if (ext == "emf")
        return kLinkFormatEnhMetafile;
    if (ext == "eps" || ext == "epsf" || ext == "ps" || ext == "ai")
        return kLinkFormatEps;
    if (ext == "pdf")
        return kLinkFormatPdf;
    if (holderKind == kSegKindBuiltInGraphic)
        return kLinkFormatEps;
    // An image, a placed picture (kinds 9, 10, 15) or an embedded graphic's picture.
    if (holderKind == kSegKindImage || holderKind == 9 || holderKind == 10 || holderKind == 15)
        return kLinkFormatImage;
    return 0;
}

// ": " and the colour details of an image from its image-type byte; nothing when the byte
// tells none.
std::string ImageKindDetails(std::uint8_t type, std::uint16_t word82)
{
    // Bit 0x80 is looked at first, and the low four bits count only when 0x40 is set without it.
    // So 0xC5 gives 50081, 0x45 with a word82 of 0 gives 50084, and 0x05 gives no kind.
    std::uint32_t kind = 0;
    if (type & 0x80) {
        kind = (type & 0x40) ? 50081 : 50082;
    } else if (type & 0x40) {
        switch (type & 0x0F) {
        case 2: case 3: kind = 50083; break;
        case 8: case 9: kind = 50086; break;
        case 5: kind = word82 != 0 ? 50085 : 50084; break;
        default: break;
        }
    }
    std::string details;
    if (kind != 0)
        details += ": " + Text(kind);
    // Bits 0x10 and 0x20 are independent of the kind and of each other: 0xD0 gives 50081 followed
    // by 50087.
    if (type & 0x10)
        details += ": " + Text(50087);
    if (type & 0x20)
        details += Text(50088);
    return details;
}

// The kind's string and its id (0 for a filter's own name).
std::string FormatName(const LINKINFO& info, const LinkKindFacts& facts, std::uint32_t* id)
{
    const LINKREC& rec = info.rec;
    std::uint16_t format = rec.format;
    // Codes above kLinkFormatFilter belong to import filters. A filter's own name goes with id 0,
    // so the caller cannot take it for one of the built-in strings; a filter without a name gets
    // 50006.
    if (format > kLinkFormatFilter) {
        *id = facts.filterName.empty() ? 50006 : 0;
        return facts.filterName.empty() ? Text(50006) : facts.filterName;
    }
    // A code outside the built-in range is resolved through the holder, for object links only;
    // other links get 0 and end at 50001. The kind read from the holder goes before the one in the
    // record, which serves when no holder was found.
    if (format < kLinkFormatPicture || format > kLinkFormatPdf) {
        const std::uint8_t holderKind = facts.holderKind != 0 ? facts.holderKind : rec.holderKind;
        format = (rec.flags & kLinkSourceMask) == kLinkSourceObject ? FormatOfHolder(rec, holderKind)
                                                                    : 0;
    }
    switch (format) {
    case kLinkFormatPicture: *id = 50002; break;
    case kLinkFormatMetafile: *id = 50003; break;
    case kLinkFormatImage: {
        const std::string ext = LowerExtension(rec);
        const auto equals = [&ext](std::uint32_t name) {
            // An empty extension is ruled out first, since it would equal a name string that is
            // empty.
            return !ext.empty() && strcasecmp(ext.c_str(), Text(name).c_str()) == 0;
        };
        *id = equals(11109) ? 50045 : equals(11104) ? 50046 : 50004;
        break;
    }
    case kLinkFormatEps: *id = 50005; break;
    case kLinkFormatEnhMetafile: *id = 50091; break;
    case kLinkFormatPostScript: *id = 50097; break;
    case kLinkFormatPdf: {
        *id = 50104;
        // The literal stands in when the resource string is empty, so the column is not left
        // blank.
        const std::string pdf = Text(50104);
        return pdf.empty() ? std::string("PDF") : pdf;
    }
    default: *id = 50001; break;
    }
    return Text(*id);
}

}  // namespace

std::string LinkKindName(const LINKINFO& info, const LinkKindFacts& facts)
{
    const LINKREC& rec = info.rec;
    const std::uint16_t kind = LinkKindOf(rec);
    std::string name;
    if (kind == kLinkKindLinkedObject || kind == kLinkKindEmbeddedObject) {
        name = facts.oleUserType.empty() ? Text(50006) : facts.oleUserType;
    } else if ((rec.flags & kLinkSourceMask) == kLinkSourceStory) {
        name = Text(50001);
    } else {
        std::uint32_t id = 0;
        name = FormatName(info, facts, &id);
        // Id 50046 is not in this test, so such a file gets the colour details only when its
        // holder is an image.
        if (id == 50045 || id == 50004 || name == "TIFF" || facts.holderKind == kSegKindImage)
            name += ImageKindDetails(facts.imageType, facts.holderWord82);
    }
    if (info.status.flags & kStatusFilterMissing)
        name += " " + Text(50022);
    if (name.size() > kKindColumn) {
        // With a two-byte character on bytes 31 and 32 the name is cut to 31 bytes; when a
        // character starts at byte 32, all 32 are kept.
        const auto length = static_cast<std::int32_t>(name.size());
        // The character the cut would split goes whole.
        name.resize(static_cast<std::size_t>(lc::CharStartAt(
            lc::GetCurCodePage(), name.c_str(), length, static_cast<std::int32_t>(kKindColumn))));
    }
    return name;
}

// holder may be null, for a story's link or an object no page holds. The holder's fields then keep
// their defaults, and FormatName falls back on the kind in the record.
LinkKindFacts ReadLinkKindFacts(const PUBCONTEXT* ctx, const LINKREC& rec, const SEGMENT* holder)
{
    LinkKindFacts facts;
    if (rec.format > kLinkFormatFilter) {
        // Filters are numbered from 1 above kLinkFormatFilter. One that cannot be read leaves the
        // name empty, which FormatName replaces by 50006.
        LINKFILTER filter{};
        if (GetLinkFilter(ctx, rec.format - kLinkFormatFilter, &filter) == lc::kNoErr)
            facts.filterName.assign(filter.name, strnlen(filter.name, sizeof filter.name));
    }
    const std::uint16_t kind = LinkKindOf(rec);
    if (kind == kLinkKindLinkedObject || kind == kLinkKindEmbeddedObject)
        facts.oleUserType = ObjectUserType(ctx, rec);   // kept in its class record
    if (holder) {
        facts.holderKind = GetSegKind(*holder);
        // The image-type byte: byte 61 of the object, among the graphic part's reserved bytes.
        facts.imageType = holder->graphic.reserved56[61 - 56];
        facts.holderWord82 = holder->graphic.word82;
        LINKINFO info{rec, {}};
        // Only graphics that may refer to other files are searched for them.
        if (LinkMayHaveDependentFiles(info, facts.holderKind)) {
            DependentFileCheck check;
            ListDependentFiles(*holder, &check);
            facts.dependentFiles = check.hasFiles;
            facts.dependentMissing = !check.missing.empty();
        }
    }
    return facts;
}

// Matches the links UnlinkLink refuses with 6802, so the button is off where the call could not
// succeed.
bool CanUnlinkFromDialog(const LINKINFO& info)
{
    const std::uint16_t kind = LinkKindOf(info.rec);
    return HasLinkSource(info.rec) && kind != kLinkKindLinkedObject &&
           kind != kLinkKindEmbeddedObject;
}

// The first test that holds gives the mark, so their order is the rule: a missing server hides all
// else, a missing file goes before a changed one, and missing dependent files show only when
// nothing before them applied.
std::string LinkStatusMark(const LINKINFO& info, const LinkKindFacts& facts)
{
    if (LinkHolderState(info.status) == kHolderStateServerMissing)
        return Text(50058);
    if (!IsLinkLinked(info.rec))
        return Text(50066);
    if (!HasLinkSource(info.rec) || LinkKindOf(info.rec) == kLinkKindEmbeddedObject)
        return Text(50018);
    if (!Found(info))
        return Text(50015);
    const std::uint8_t state = LinkHolderState(info.status);
    if (!IsLinkFileChanged(info) &&
        (state == kHolderStateHeldPict || state == kHolderStateStoredPict))
        return Text(50066);
    if (!IsLinkFileChanged(info) && state == kHolderStateNotChecked)
        return Text(50073);
    if (IsLinkFileChanged(info)) {
        // Edits have their own mark because an update would replace them; it is used only where a
        // stored copy and automatic update come together.
        if (Stored(info) && AutoUpdated(info))
            return Text(Edited(info) ? 50017 : 50016);
        return Text(Stored(info) ? 50020 : 50021);
    }
    if (facts.dependentMissing)
        return Text(50080);
    return Text(50019);
}

std::string LinkUpdateMark(const LINKINFO& info)
{
    // Any holder state other than 0 goes before the question whether the link is modified.
    if (LinkHolderState(info.status) != 0)
        return Text(50075);
    return Text(IsLinkModified(info) ? 50076 : 50074);
}

// The order of the columns is fixed: CompareLinkRows takes name, kind and page from columns 1, 2
// and 3, so a new column belongs after them or the numbers there have to change.
std::string LinkRowText(const LINKINFO& info, std::int32_t page, bool onMaster,
                        const LinkKindFacts& facts)
{
    std::string row = LinkStatusMark(info, facts);
    row += kLinkColumnSeparator;
    row += LinkNameColumn(info.rec);
    row += kLinkColumnSeparator;
    row += LinkKindName(info, facts);
    row += kLinkColumnSeparator;
    if (page == kLinkPageUnknown) {
        row += Text(50029);
    } else {
        char number[64];
        lc::FormatPageNumber(page, lc::kPageStyleArabic, nullptr, number, sizeof number, onMaster);
        row += number;
    }
    row += kLinkColumnSeparator;
    row += LinkUpdateMark(info);
    return row;
}

// Chooses up to three strings, a, b and c, where 0 means none, and joins them in that order. Later
// tests may replace what earlier ones chose, so the order of the blocks matters.
std::string LinkInfoLine(const LINKINFO& info, const LinkKindFacts& facts)
{
    std::uint32_t a = 0, b = 0, c = 0;
    std::string name = LinkNameColumn(info.rec);
    const std::uint8_t state = LinkHolderState(info.status);
    if (!HasLinkSource(info.rec) || LinkKindOf(info.rec) == kLinkKindEmbeddedObject) {
        a = 50010;
    } else if (state == kHolderStateServerMissing) {
        a = 50059;
    } else {
        // Stays for a link that is not linked; it is the one string whose "%s" takes the file's
        // name.
        a = 50065;
        if (IsLinkLinked(info.rec)) {
            if (!Found(info)) {
                a = 50007;
                b = 50070;
            } else if (!IsLinkFileChanged(info)) {
                // A file that is there and unchanged needs no first piece.
                a = 0;
            } else if (Stored(info) && AutoUpdated(info)) {
                a = Edited(info) ? 50009 : 50008;
                if (!Edited(info))
                    b = 50071;
            } else {
                a = 50008;
                b = Stored(info) ? 50012 : 50013;
            }
        }
    }
    // Replaces whatever b held. For an unchanged file with a held picture a is 0, b is 50067 and,
    // as the state is not 0, c becomes 50069.
    if (state == kHolderStateHeldPict || state == kHolderStateStoredPict) {
        b = 50067;
    } else if (state == kHolderStateNotChecked) {
        if (a == 50065)
            b = 50068;
        else
            a = 50068;
    }
    // Piece 50068 stands without a third one, even when the link is modified.
    if (a == 50068 || b == 50068)
        c = 0;
    else if (state != 0)
        c = 50069;
    else if (IsLinkModified(info))
        c = 50072;
    // Nothing else to tell: the graphic's dependent files, when it has any.
    if (a == 0 && b == 0 && c == 0 && facts.dependentFiles) {
        if (facts.dependentMissing) {
            b = 50069;
            c = 50089;
        } else {
            a = 50090;
        }
    }
    std::string line;
    // Nothing is put between the pieces, so any space has to come from the strings themselves.
    for (std::uint32_t id : {a, b, c}) {
        if (id == 0)
            continue;
        std::string piece = Text(id);
        if (id == 50065) {
            const std::size_t at = piece.find("%s");
            if (at != std::string::npos)
                piece.replace(at, 2, name.substr(0, 31));
        }
        line += piece;
    }
    if (line.size() > kInfoLineLength)
        line.resize(kInfoLineLength);
    return line;
}

// Both results are set at the start, so they are defined on a failure too. A link that no object
// or story holds is no error; a story that cannot be opened or read is one.
lc::ErrCode LinkPageOf(const PUBCONTEXT* ctx, const LINKINFO& info, std::int32_t* page,
                       bool* onMaster)
{
    *page = kLinkPageUnknown;
    *onMaster = false;
    if ((info.rec.flags & kLinkSourceMask) == kLinkSourceObject) {
        LinkHolder holder;
        if (FindLinkHolder(ctx, info.rec.id, &holder) == lc::kNoErr) {
            *page = holder.page;
            *onMaster = holder.onMaster;
        }
        return lc::kNoErr;   // an object no page holds has no page
    }
    if ((info.rec.flags & kLinkSourceMask) != kLinkSourceStory)
        return lc::kNoErr;
    std::int32_t storyId = -1;
    if (FindStoryOfLink(ctx, info.rec.id, &storyId) != lc::kNoErr)
        return lc::kNoErr;  // a link no story names has no page
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(ctx, storyId, 0, &story); err != lc::kNoErr)
        return err;
    std::uint16_t number = 0;
    const lc::ErrCode err = IndexPageOfTextPos(ctx, story, 0, &number, onMaster);
    // Closed before the error is looked at, so the story does not stay open when the page lookup
    // fails; the lookup's code goes before that of the close.
    const lc::ErrCode closed = CloseStoryStorage(story);
    if (err != lc::kNoErr)
        return err;
    *page = number;
    return closed;
}

// For an object link the holder is looked up once and serves for the page, the state and the kind;
// going through LinkPageOf would search the pages a second time. facts may be null.
lc::ErrCode ReadListedLink(const PUBCONTEXT* ctx, std::int32_t linkId, LINKINFO* info,
                           std::int32_t* page, bool* onMaster, LinkKindFacts* facts)
{
    if (lc::ErrCode err = GetLinkSpec(ctx, linkId, info); err != lc::kNoErr)
        return err;
    if ((info->rec.flags & kLinkSourceMask) != kLinkSourceObject) {
        if (facts)
            *facts = ReadLinkKindFacts(ctx, info->rec, nullptr);
        return LinkPageOf(ctx, *info, page, onMaster);
    }
    *page = kLinkPageUnknown;
    *onMaster = false;
    LinkHolder holder;
    const bool held = FindLinkHolder(ctx, linkId, &holder) == lc::kNoErr;
    if (held) {
        *page = holder.page;
        *onMaster = holder.onMaster;
        // Needs the holder's segment, so a link that no page holds keeps the status GetLinkSpec
        // gave it.
        UpdateLinkState(ctx, &holder.seg, info);
    }
    if (facts)
        *facts = ReadLinkKindFacts(ctx, info->rec, held ? &holder.seg : nullptr);
    return lc::kNoErr;   // an object no page holds has no page
}

// Orders rows by name and kind, then by page, with a result below, equal to or above 0. It works
// on the finished row text, so no link is read again for sorting.
int CompareLinkRows(const std::string& a, const std::string& b)
{
    // The name, the separator and the kind together.
    auto key = [](const std::string& row) {
        std::string text(Column(row, 1));
        text += kLinkColumnSeparator;
        text += Column(row, 2);
        return text;
    };
    if (int order = CompareNamesUpTo(key(a).c_str(), key(b).c_str(), 2 * 4096); order != 0)
        return order;
    const std::string pageA(Column(a, 3));
    const std::string pageB(Column(b, 3));
    // Compared as numbers, page 9 comes before page 10, which plain text would reverse. Text that
    // does not begin with a number counts as 0.
    const long numberA = std::strtol(pageA.c_str(), nullptr, 10);
    const long numberB = std::strtol(pageB.c_str(), nullptr, 10);
    if (numberA != numberB)
        return numberA < numberB ? -1 : 1;
    // Separates pages with the same number but different text.
    return pageA.compare(pageB);
}

// The rows have to be in order already. Passing over equal rows puts a new one behind them, so
// links that compare equal stay in the order of the link list.
std::size_t LinkRowPlace(const std::vector<LinkRow>& rows, const std::string& text)
{
    std::size_t at = 0;
    while (at < rows.size() && CompareLinkRows(rows[at].text, text) <= 0)
        ++at;
    return at;
}

lc::ErrCode CollectLinkRows(std::vector<LinkRow>* rows, std::int32_t* modified)
{
    rows->clear();
    *modified = 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store)
        return lc::Fail(lc::kErrRefused);
    // Goes before the records are read, so the rows show the links as this search left them.
    if (lc::ErrCode err = FindMissingLinkFiles(&ctx, BuildSearchFolders(&ctx), nullptr);
        err != lc::kNoErr)
        return err;
    const std::int32_t count = GetLinkCount(&ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        LINKREC rec{};
        if (lc::ErrCode err = GetLinkRecord(&ctx, i, -1, &rec); err != lc::kNoErr)
            return err;
        // Links without a source get no row, so a row's index is not the link's index in the
        // publication; the row keeps the id for that reason.
        if (!HasLinkSource(rec))
            continue;
        LINKINFO info;
        std::int32_t page = kLinkPageUnknown;
        bool onMaster = false;
        LinkKindFacts facts;
        // One link that cannot be read ends the collection; the rows and the count then hold only
        // the links before it.
        if (lc::ErrCode err = ReadListedLink(&ctx, rec.id, &info, &page, &onMaster, &facts);
            err != lc::kNoErr)
            return err;
        LinkRow row{LinkRowText(info, page, onMaster, facts), rec.id};
        // std::move is only a cast here: LinkRowPlace reads row.text while the arguments are
        // worked out, before insert takes the text over.
        rows->insert(rows->begin() + static_cast<std::ptrdiff_t>(LinkRowPlace(*rows, row.text)),
                     std::move(row));
        if (IsLinkModified(info))
            ++*modified;
    }
    return lc::kNoErr;
}

// *changed is only ever raised, so the caller sets it to false first. shown may be null, and
// without a store neither is touched.
lc::ErrCode UpdateAllLinks(bool* changed, bool* shown, bool progress)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store)
        return lc::Fail(lc::kErrRefused);
    LinkWalkOptions options;
    options.yesToAll = true;
    options.objects = true;
    options.progress = progress;
    const LinkCheckResult result =
        CheckPubLinks(&ctx, static_cast<std::uint16_t>(kLinkCheckFind | kLinkCheckUpdate), options);
    *changed = *changed || result.changed;
    if (shown)
        *shown = result.firstShown;
    return result.first;
}

// Registers the handlers of the questions and the options dialog as well, which the buttons of
// this dialog lead to.
void InstallLinksDialog()
{
    SetDialogProc(kLinksDialog, &LinksDlgProc);
    InstallLinkUpdateQuestions();
    InstallLinkOptionsDialog();
    InstallPrintLinkWarning();
}

void LinksCommand()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Without an open store there are no links to list, and the dialog does not appear.
    if (!ctx.store)
        return;
    LinksDialogData data;
    lc::IgnoreCode(static_cast<lc::ErrCode>(RunDialog(&data, kLinksDialog)), "the changes are kept");
    // Composing waits until the dialog is gone, so several changes cost one pass; UpdateLink
    // itself only marks the story and leaves this to its caller.
    if (data.changed)
        lc::IgnoreCode(RecomposeStories(1), "the stories compose again when shown");
    // FIXME(store reopen): the publication's views are redrawn from the reopened store.
}
