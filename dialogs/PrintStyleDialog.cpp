/*
 * Turns a print record into a one-paragraph summary and runs the dialogs that manage stored
 * printer styles. A list choice passes through Select to LoadSelection, which fills the working
 * copy in StyleDialog; FactsOf, PrintStyleSummaryItems, JoinPrintStyleSummary and
 * BreakPrintStyleSummary then make the lines ShowSummary puts into the dialog. Edit, Remove and
 * naming change the styles file first, then the names and the list box, and set `changed`, which
 * makes closing commit or revert. List entry 0 is the publication's own settings, so entry i
 * stands for names[i - 1] wherever the two are matched. The summary and name-check functions need
 * no window.
 */
#include "dialogs/PrintStyleDialog.h"

#include "dialogs/PrintDialog.h"
#include "dialogs/PrintPSOptions.h"
#include "print/PrinterStyles.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"

#include "foundation/DoubleByte.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The dash is tested before the length, so an overlong name starting with "-" reports the dash.
// The length counts bytes, not characters: a double-byte character uses two of the 31 available.
lc::ErrCode CheckPrintStyleName(const std::string& name)
{
    if (!name.empty() && name[0] == '-')
        return kErrStyleNameDash;
    if (name.empty() || name.size() >= sizeof(PrinterStyleEntry{}.name))
        return kErrStyleNameLength;
    return lc::kNoErr;
}

namespace {

// The buffer starts zeroed and the lookup's result is ignored, so a lookup that writes nothing
// yields an empty string rather than an error.
std::string GroupText(std::uint32_t id)
{
    char text[256] = {};
    static_cast<void>(lc::GetResString(kStyleStringGroup, id, text, sizeof text));
    return text;
}

// Reads a fixed-size record field that may be filled to its last byte without a terminator; the
// array reference supplies N as the bound for strnlen. A plain pointer does not compile here,
// which keeps the bound right.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

}  // namespace

// Builds the items in one pass, so the order of the statements is the order of the summary. It
// reads nothing but `facts` and the string resources; the flag words are copied to locals first
// and tested bit by bit.
std::vector<std::string> PrintStyleSummaryItems(const PrintStyleFacts& facts)
{
    const PRINTREC& r = facts.record;
    const std::uint16_t job = r.jobFlags;
    const std::uint16_t out = r.outputFlags;
    const std::uint16_t file = r.fileFlags;
    const std::uint16_t color = r.colorFlags;
    const bool ps = facts.postScript;
    const auto S = GroupText;
    std::vector<std::string> items;

    std::string port = lc::ResText(10018);
    // With an empty string 10018, " - " still separates the device from its port.
    items.push_back(S(11500) + FieldText(facts.device.device) + (port.empty() ? " - " : port) +
                    FieldText(facts.device.port));
    if (ps) {
        items.push_back(S(11501) + facts.ppdName);
        // The custom paper flag overrides any paper name left in the record.
        items.push_back(S(11543) + ((color & kColorCustomPaper) != 0 ? S(11544) : facts.paperName));
        // Manual feed wins over a chosen slot. Otherwise the source is listed only when the slot
        // is offered, with a stock text standing in for an empty slot name.
        if ((color & kColorManualFeed) != 0)
            items.push_back(S(11545) + S(11557));
        else if (facts.slotOffered)
            items.push_back(S(11545) + (!facts.slotName.empty() ? facts.slotName
                                        : lc::ResText(facts.slotAutomatic ? 10154 : 10142)));
    }
    items.push_back(S(11520) + S((job & kJobOption8000) != 0 ? 11554 : 11553));
    const bool odd = (job & kJobOddPages) != 0;
    const bool even = (job & kJobEvenPages) != 0;
    // Both flags set and both clear give the same text, as neither restricts the pages. Only when
    // exactly one is set does the odd or the even text appear.
    items.push_back(odd == even ? S(11502) + S(11528) : even ? S(11504) : S(11503));
    if (const std::int16_t copies = r.copies; copies != 1)
        items.push_back(S(11559) + std::to_string(copies));
    if ((file & 0x0080) != 0)
        items.push_back(S(11572));
    if ((job & 0x0800) != 0)
        items.push_back(S(11513));
    if ((job & kJobReverse) != 0)
        items.push_back(S(11510));
    if ((job & kJobProgramCopies) != 0)
        items.push_back(S(11509));
    if ((out & kOutputPrinterMarks) != 0)
        items.push_back(S((file & kFileCodePageOption) != 0 ? 11586 : 11585) +
                        ((file & 0x0800) != 0 ? S(11587) : std::string()));
    if ((out & kOutputPageInfo) != 0)
        items.push_back(S(11533));
    if ((file & kFilePlaceholders) != 0)
        items.push_back(S(11541));
    if ((file & kFileSpreads) != 0)
        items.push_back(S(11540));
    const bool thumbnails = (job & kJobThumbnails) != 0;
    // The percentage is left out both with reduce to fit, which has its own item, and with
    // thumbnails, whose item follows further down.
    if ((out & kOutputReduceToFit) != 0) {
        items.push_back(S(11522));
    } else if (!thumbnails) {
        char scale[32];
        // The scale is held in thousandths: 1000 prints as "100.0", 755 as "75.5", and 55 as "
        // 5.5", padded to four characters.
        std::snprintf(scale, sizeof scale, "%4.1f", static_cast<double>(r.scale) / 10.0);
        items.push_back(S(11521) + scale + S(11542));
    }
    if (ps && (out & 0x0002) != 0)
        items.push_back(S(11523));
    if (!ps && (job & kJobDuplex) != 0)
        items.push_back(S(11505) + S((job & kJobTumble) != 0 ? 11506 : 11507));
    if ((job & kJobBookList) != 0)
        items.push_back(S(11511) + (ps && (job & kJobOption400) == 0 ? S(11512) : std::string()));
    if ((job & kJobTiling) != 0)
        items.push_back(S(11516) + S((job & kJobManualTiling) != 0 ? 11517 : 11518));
    if (thumbnails) {
        char count[16];
        std::snprintf(count, sizeof count, "%d ", static_cast<int>(r.thumbnailsPerSheet));
        items.push_back(S(11514) + count + S(11515));
    }
    // Composite and separations exclude each other: the angle and ruling defaults can appear only
    // in the first branch, the plates only in the second.
    if ((out & kOutputComposite) != 0) {
        items.push_back(S(11526));
        if ((out & kOutputCompositeOption) != 0)
            items.push_back(S(11529));
        if (ps && (color & kColorScreenDefaults) != 0) {
            items.push_back(S(11561) + FieldText(r.defaultAngle) + S(11563));
            items.push_back(S(11562) + FieldText(r.defaultRuling) + S(11564));
        }
    } else {
        items.push_back(S(ps && (color & kColorOption200) != 0 ? 11579 : 11527));
        if (ps)
            items.push_back(S(11546) + facts.separationsText);
        if ((out & 0x0080) != 0)
            items.push_back(S(11571));
    }
    if (ps && (file & kFileToFile) != 0) {
        const int mode = (file & kFileModeMask) >> 1;
        // Modes 0 and 1 have texts of their own; any higher value the mask lets through shares
        // string 11537.
        items.push_back(S(11534) + S(mode == 0 ? 11535 : mode == 1 ? 11536 : 11537));
    }
    if (ps) {
        // Independent flags that each add one fixed text. The row order is the display order, so a
        // new row belongs where its text should appear.
        const std::pair<bool, std::uint32_t> flagged[] = {
            {(color & kColorOption10) != 0, 11548}, {(color & kColorOption08) != 0, 11547},
            {(out & 0x0004) != 0, 11524},           {(out & 0x0008) != 0, 11525},
            {(color & 0x0004) != 0, 11550},
        };
        for (const auto& [set, id] : flagged)
            if (set)
                items.push_back(S(id));
        const std::uint32_t fontModes[] = {11582, 11583, 11584, 11592};
        // The table has four entries and the index is not checked, so PSFontModeOf has to stay
        // within 0 to 3.
        items.push_back(S(11581) + S(fontModes[PSFontModeOf(file)]));
        // The 0x1000 bit of the output flags takes precedence over the 0x0400 bit of the file
        // flags; 11573 is the text when both are clear.
        items.push_back(S(11530) + S((out & 0x1000) != 0   ? 11575
                                     : (file & 0x0400) != 0 ? 11574
                                                            : 11573));
        // Capped at 2 because the texts run from 11589 to 11591 and 11592 is already a font mode
        // text. A stored 5 therefore shows 11591.
        const int charset = std::min<int>(r.reserved516[4], 2);
        items.push_back(S(11588) + S(11589 + static_cast<std::uint32_t>(charset)));
        if ((color & 0x0040) != 0)
            items.push_back(S(11549));
        // Bits 4 and 5 form a number from 0 to 3, giving strings 11567 to 11570. For example,
        // 0x0020 is 2 and shows 11569.
        items.push_back(S(11560) + S(11567 + static_cast<std::uint32_t>((file & 0x0030) >> 4)));
        for (const auto& [choice, option] : facts.options)
            if (!choice.empty() && !option.empty())
                items.push_back(choice + S(11566) + option);
    }
    if (!ps && (job & 0x0040) != 0)
        items.push_back(S(11508));
    return items;
}

// The separator goes before each item but the first, so the text neither starts nor ends with one,
// and an empty list gives an empty text.
std::string JoinPrintStyleSummary(const std::vector<std::string>& items)
{
    const std::string separator = " " + GroupText(kStyleSeparatorString) + " ";
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? separator : std::string()) + items[i];
    return text;
}

// Works on the joined text rather than the items, so the same separator string must be used here
// and in JoinPrintStyleSummary. It first cuts the text into pieces, then packs as many pieces as
// fit into each line.
std::vector<std::string> BreakPrintStyleSummary(const std::string& text, int width,
                                                const std::function<int(const std::string&)>& measure,
                                                std::size_t maxLines)
{
    const std::string mark = GroupText(kStyleSeparatorString);
    // Without a separator string, lines may break at any space.
    const std::string end = mark.empty() ? std::string(" ") : std::string(1, mark[0]) + " ";
    // The pieces a line may end after.
    std::vector<std::string> pieces;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t at = text.find(end, from);
        // The cut falls behind the separator, so each piece keeps its own and the pieces put
        // together give the text again. With ";" as separator, "A ; B" finds "; " at 2, cuts at 4
        // and yields "A ; " and "B".
        at = at == std::string::npos ? text.size() : at + end.size();
        pieces.push_back(text.substr(from, at - from));
        from = at;
    }
    std::vector<std::string> lines;
    std::size_t next = 0;
    // Pieces left over once maxLines is reached are dropped without a sign.
    while (next < pieces.size() && lines.size() < maxLines) {
        std::string line = pieces[next++];
        if (measure(line) > width) {
            const std::int16_t codePage = lc::GetCurCodePage();
            // Each round removes the last character, one or two bytes, by cutting at the start of
            // the character that holds the last byte. What is cut off is not carried to the next
            // line, and a very narrow width can leave the line empty.
            while (!line.empty() && measure(line) > width) {
                auto cut = static_cast<std::int32_t>(line.size() - 1);
                cut = lc::CharStartAt(codePage, line.data(), static_cast<std::int32_t>(line.size()),
                                      cut);
                line.resize(static_cast<std::size_t>(cut));
            }
        } else {
            // The next piece is measured together with the line, its trailing separator included,
            // and is taken only if the whole still fits.
            while (next < pieces.size() && measure(line + pieces[next]) <= width)
                line += pieces[next++];
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {

// Makes the facts from the record alone, using the names stored there as the texts to show.
PrintStyleFacts FactsOf(const PRINTREC& record, const PRINTERDEV& device,
                        const std::vector<FEATURESEL>& features)
{
    PrintStyleFacts facts;
    facts.record = record;
    facts.device = device;
    facts.ppdName = FieldText(record.ppdName);
    const std::uint16_t jobFlags = record.jobFlags;
    // A PostScript flag without a description name counts as not PostScript, so the description's
    // items are left out of the summary.
    facts.postScript = (jobFlags & kJobPostScript) != 0 && !facts.ppdName.empty();
    facts.paperName = FieldText(record.paperName);
    facts.slotName = FieldText(record.inputSlot);
    // The slot counts as offered only when the record names one; an empty name leaves the paper
    // source out of the summary.
    facts.slotOffered = !facts.slotName.empty();
    for (const FEATURESEL& f : features)
        facts.options.emplace_back(FieldText(f.choice), FieldText(f.keyword));
    return facts;
}

// State shared by the dialog procedure and its helpers, living on the stack of RunPrintStyleDialog
// while the dialog runs. `record`, `device` and `features` are the working copy of the selected
// entry, and they are what Edit and the name dialog write to the file.
struct StyleDialog {
    PrintStyleDialogData* data = nullptr;
    HWND window = 0;
    PrinterStyleDir dir;
    std::vector<std::string> names;   // the list's entries after the first
    PRINTREC record{};
    PRINTERDEV device{};
    std::vector<FEATURESEL> features;
    int selected = 0;
    // Set once the styles file has been changed successfully; closing commits or reverts only
    // then.
    bool changed = false;
    // Set while a command is handled. Alerts and nested dialogs dispatch messages, and a second
    // command arriving meanwhile could change `selected` or `names` under the running one.
    bool busy = false;
    bool closed = false;   // OK or Cancel settled the changes
};

// What the name dialog needs: a borrowed pointer to the style dialog's state, and its own copy of
// the name being changed.
struct NameDialog {
    StyleDialog* styles = nullptr;
    std::string initial;
    bool edit = false;
};

// Text beyond 255 bytes is cut off, but what remains is still far too long for
// CheckPrintStyleName, so an overlong name is refused rather than stored shortened.
std::string ItemString(HWND dialog, int item)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, item, text, static_cast<int>(sizeof text));
    return text;
}

// Measures with the font and width of the first summary line, so all the summary lines are
// expected to share both.
void ShowSummary(HWND dialog, const StyleDialog& s)
{
    const std::string text =
        JoinPrintStyleSummary(PrintStyleSummaryItems(FactsOf(s.record, s.device, s.features)));
    HWND first = GetDlgItem(dialog, kStyleItemFirstLine);
    RECT box{};
    GetClientRect(first, &box);
    HDC dc = GetDC(first);
    const auto font = static_cast<HGDIOBJ>(SendMessageA(first, WM_GETFONT, 0, 0));
    // WM_GETFONT answers 0 for a control using the system font; the device context then keeps its
    // default font and nothing has to be restored.
    const HGDIOBJ old = font ? SelectObject(dc, font) : HGDIOBJ{0};
    const auto measure = [dc](const std::string& t) {
        SIZE size{};
        GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::vector<std::string> lines =
        BreakPrintStyleSummary(text, static_cast<int>(box.right - box.left) - 10, measure,
                               kStyleItemLastLine - kStyleItemFirstLine + 1);
    // The control's font must be selected out again before the device context is released.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(first, dc);
    // Items beyond the last line are set to empty, otherwise the end of a longer earlier summary
    // would stay visible.
    for (int item = kStyleItemFirstLine; item <= kStyleItemLastLine; ++item) {
        const auto at = static_cast<std::size_t>(item - kStyleItemFirstLine);
        SetDlgItemTextA(dialog, item, at < lines.size() ? lines[at].c_str() : "");
    }
}

// Entry 0 is not a stored style, so there is nothing in the file to edit, remove or rename.
void EnableStyleButtons(HWND dialog, const StyleDialog& s)
{
    EnableWindow(GetDlgItem(dialog, kStyleItemEdit), s.selected > 0);
    EnableWindow(GetDlgItem(dialog, kStyleItemRemove), s.selected > 0);
    EnableWindow(GetDlgItem(dialog, kStyleItemRename), s.selected > 0);
}

// Entry 0 is the publication's own settings; any other a style read from the file.
void LoadSelection(HWND dialog, StyleDialog* s)
{
    // Starts from the publication's settings, which are the whole answer for entry 0 and also stay
    // in place when a style cannot be read.
    s->record = s->data->record;
    s->device = s->data->device;
    s->features = s->data->features;
    if (s->selected > 0) {
        // The style is read into locals and moved over only on success, so a failed read cannot
        // leave a mixture of two entries in the working copy.
        PRINTREC record{};
        PRINTERDEV device{};
        std::vector<FEATURESEL> features;
        const std::string& name = s->names[static_cast<std::size_t>(s->selected - 1)];
        if (const lc::ErrCode err = LoadPrinterStyle(s->dir, name.c_str(), &record, &device, &features);
            err != lc::kNoErr) {
            ErrorAlert(dialog, kStyleReadAlert, static_cast<std::int16_t>(err));
        } else {
            s->record = record;
            s->device = device;
            s->features = std::move(features);
        }
    }
    ShowSummary(dialog, *s);
    EnableStyleButtons(dialog, *s);
}

// Setting the selection from code sends no LBN_SELCHANGE, so the entry has to be loaded here
// directly. `entry` must lie between 0 and names.size().
void Select(HWND dialog, StyleDialog* s, int entry)
{
    s->selected = entry;
    SendDlgItemMessageA(dialog, kStyleItemList, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    LoadSelection(dialog, s);
}

// Resetting the list also clears its selection, so a call to Select has to follow. The list box
// must keep the order of insertion: one that sorted itself would break the match between entries
// and `names`.
void FillList(HWND dialog, StyleDialog* s)
{
    SendDlgItemMessageA(dialog, kStyleItemList, LB_RESETCONTENT, 0, 0);
    const std::string own = GroupText(kStyleOwnSettingsString);
    SendDlgItemMessageA(dialog, kStyleItemList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(own.c_str()));
    for (const std::string& name : s->names)
        SendDlgItemMessageA(dialog, kStyleItemList, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(name.c_str()));
}

// Keeps the directory's order and passes over entries that are not live.
std::vector<std::string> LiveNames(const PrinterStyleDir& dir)
{
    std::vector<std::string> names;
    for (const PrinterStyleEntry& e : dir.entries)
        if (IsLivePrinterStyle(e))
            names.push_back(FieldText(e.name));
    return names;
}

void RemoveName(StyleDialog* s, const std::string& name)
{
    std::erase(s->names, name);
}

bool RunNameStyleDialog(StyleDialog* styles, const std::string& initial, bool edit);

// Opens the Print dialog on a copy of the working record; leaving it without OK changes neither
// the file nor the state. Only the record is taken from it, while the device and features are
// written back as loaded.
void EditSelectedStyle(HWND dialog, StyleDialog* s)
{
    if (s->selected <= 0)
        return;
    PrintDialogData print;
    print.record = s->record;
    print.firstPage = s->data->firstPage;
    print.pageCount = s->data->pageCount;
    print.printers = s->data->printers;
    print.document.editingStyle = true;
    if (!RunPrintDialog(&print))
        return;
    PRINTREC record = print.record;
    // Whatever the Print dialog returned, the style is stored with kJobAllPages set and
    // kFileOptionsRead cleared.
    record.jobFlags = static_cast<std::uint16_t>(record.jobFlags | kJobAllPages);
    record.fileFlags = static_cast<std::uint16_t>(record.fileFlags & ~kFileOptionsRead);
    const std::string name = s->names[static_cast<std::size_t>(s->selected - 1)];
    if (const lc::ErrCode err =
            WritePrinterStyles(&s->dir, false, name.c_str(), record, s->device, s->features);
        err != lc::kNoErr) {
        ErrorAlert(dialog, kStyleWriteAlert, static_cast<std::int16_t>(err));
        return;
    }
    s->changed = true;
    // Reads the style back from the file, so the summary shows what was really stored.
    LoadSelection(dialog, s);
}

void RemoveSelectedStyle(HWND dialog, StyleDialog* s)
{
    if (s->selected <= 0)
        return;
    const std::string name = s->names[static_cast<std::size_t>(s->selected - 1)];
    // The file goes first: if the deletion fails, `names` and the list box are untouched and still
    // agree with it.
    if (const lc::ErrCode err = DeletePrinterStyle(&s->dir, name.c_str()); err != lc::kNoErr) {
        ErrorAlert(dialog, kStyleDeleteAlert, static_cast<std::int16_t>(err));
        return;
    }
    s->names.erase(s->names.begin() + (s->selected - 1));
    // The list box index is one higher than the index just erased from `names`, because of entry
    // 0.
    SendDlgItemMessageA(dialog, kStyleItemList, LB_DELETESTRING, static_cast<WPARAM>(s->selected), 0);
    s->changed = true;
    // The style after the removed one moves up into its place and is selected. Removing the last
    // of three selects entry 2, and removing the only style selects entry 0.
    Select(dialog, s, std::min(s->selected, static_cast<int>(s->names.size())));
}

// `ok` decides whether the commit keeps the changes or puts the file back. `closed` is set even
// when the commit fails, so RunPrintStyleDialog does not try a second one.
void CloseStyleDialog(HWND dialog, StyleDialog* s, bool ok)
{
    if (s->changed)
        if (const lc::ErrCode err = CommitPrinterStyles(&s->dir, ok); err != lc::kNoErr)
            ErrorAlert(dialog, kStyleWriteAlert, static_cast<std::int16_t>(err));
    s->closed = true;
    EndDialog(dialog, ok ? 1 : 0);
}

INT_PTR PrintStyleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_INITDIALOG find a null pointer here and are left to the
    // default handling.
    auto* s = reinterpret_cast<StyleDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        s = reinterpret_cast<StyleDialog*>(lParam);
        s->window = dialog;
        // A failed read is reported but does not stop the dialog: it opens with whatever live
        // names the directory holds, at least entry 0.
        if (const lc::ErrCode err = ReadPrinterStyles(&s->dir); err != lc::kNoErr)
            ErrorAlert(dialog, kStyleReadAlert, static_cast<std::int16_t>(err));
        s->names = LiveNames(s->dir);
        FillList(dialog, s);
        Select(dialog, s, 0);
        return TRUE;
    }
    if (message != WM_COMMAND || !s || s->busy)
        return FALSE;
    const int item = LOWORD(wParam);
    s->busy = true;
    switch (item) {
    case kStyleItemOK:
    case kStyleItemCancel:
        CloseStyleDialog(dialog, s, item == kStyleItemOK);
        break;
    case kStyleItemNew:
        // The new style takes the working copy, so it starts with the settings of the entry
        // selected at the moment.
        RunNameStyleDialog(s, "", false);
        break;
    case kStyleItemEdit:
        EditSelectedStyle(dialog, s);
        break;
    case kStyleItemRemove:
        RemoveSelectedStyle(dialog, s);
        break;
    case kStyleItemRename:
        if (s->selected > 0)
            RunNameStyleDialog(s, s->names[static_cast<std::size_t>(s->selected - 1)], true);
        break;
    case kStyleItemList: {
        const LRESULT at = SendDlgItemMessageA(dialog, kStyleItemList, LB_GETCURSEL, 0, 0);
        // The first click of a double click has already selected and loaded the entry, so editing
        // can rely on `selected`. A double click on entry 0 does nothing.
        if (HIWORD(wParam) == LBN_DBLCLK && at > 0) {
            EditSelectedStyle(dialog, s);
        } else if (HIWORD(wParam) == LBN_SELCHANGE) {
            if (at >= 0 && at <= static_cast<LRESULT>(s->names.size()))
                Select(dialog, s, static_cast<int>(at));
            else
                SendDlgItemMessageA(dialog, kStyleItemList, LB_SETCURSEL,
                                    static_cast<WPARAM>(s->selected), 0);
        }
        break;
    }
    default:
        // This early return has to clear `busy` as well, or every later command would be ignored.
        s->busy = false;
        return FALSE;
    }
    s->busy = false;
    return TRUE;
}

// Names the style: false keeps the name dialog open.
bool AcceptStyleName(HWND dialog, NameDialog* n)
{
    StyleDialog* s = n->styles;
    const std::string name = ItemString(dialog, kNameItemText);
    if (const lc::ErrCode err = CheckPrintStyleName(name); err != lc::kNoErr) {
        ErrorAlert(dialog, kStyleNameAlert, static_cast<std::int16_t>(err));
        return false;
    }
    // The directory is read again so that the check for an existing name works on the file as it
    // is now.
    if (const lc::ErrCode err = ReadPrinterStyles(&s->dir); err != lc::kNoErr) {
        ErrorAlert(dialog, kStyleReadAlert, static_cast<std::int16_t>(err));
        return false;
    }
    const std::vector<std::string> live = LiveNames(s->dir);
    const bool exists = std::find(live.begin(), live.end(), name) != live.end();
    // Also asked when a rename keeps the old name, since that name exists too.
    if (exists && QueryAlert(dialog, kStyleReplaceQuery, {name.c_str()}) != IDYES)
        return false;
    if (n->edit) {
        // Renaming "A" to an existing "B" deletes both; renaming it to "A" makes the second name
        // empty, so "A" is deleted once. The content is not lost, as the working copy was loaded
        // when the style was selected.
        for (const std::string& gone : {n->initial, exists && name != n->initial ? name : std::string()}) {
            if (gone.empty())
                continue;
            if (const lc::ErrCode err = DeletePrinterStyle(&s->dir, gone.c_str()); err != lc::kNoErr) {
                ErrorAlert(dialog, kStyleDeleteAlert, static_cast<std::int16_t>(err));
                return false;
            }
            RemoveName(s, gone);
        }
    }
    // The second argument is true when no entry of that name remains: for a new name, or after a
    // rename has deleted the old entries. It is false when a new style replaces an existing one.
    if (const lc::ErrCode err = WritePrinterStyles(&s->dir, n->edit || !exists, name.c_str(),
                                                   s->record, s->device, s->features);
        err != lc::kNoErr) {
        ErrorAlert(dialog, kStyleWriteAlert, static_cast<std::int16_t>(err));
        return false;
    }
    if (std::find(s->names.begin(), s->names.end(), name) == s->names.end())
        s->names.insert(std::lower_bound(s->names.begin(), s->names.end(), name), name);
    s->changed = true;
    // `dialog` is the name dialog here; the list and summary belong to the style dialog's window.
    HWND owner = s->window;
    FillList(owner, s);
    const auto at = std::find(s->names.begin(), s->names.end(), name) - s->names.begin();
    Select(owner, s, static_cast<int>(at) + 1);
    return true;
}

INT_PTR NameStyleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* n = reinterpret_cast<NameDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        n = reinterpret_cast<NameDialog*>(lParam);
        SetWindowTextA(dialog, GroupText(n->edit ? kNameEditTitleString : kNameNewTitleString).c_str());
        if (n->edit)
            SetDlgItemTextA(dialog, kNameItemText, n->initial.c_str());
        // Selects the whole text, so typing replaces the old name.
        SendDlgItemMessageA(dialog, kNameItemText, EM_SETSEL, 0, -1);
        return TRUE;
    }
    if (message != WM_COMMAND || !n)
        return FALSE;
    if (LOWORD(wParam) == kNameItemCancel) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (LOWORD(wParam) == kNameItemOK) {
        // A refused name leaves the dialog open with its text, ready to be corrected.
        if (AcceptStyleName(dialog, n))
            EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

// `initial` can refer to an element of `names`, which AcceptStyleName erases while the dialog is
// up. NameDialog therefore holds a copy.
bool RunNameStyleDialog(StyleDialog* styles, const std::string& initial, bool edit)
{
    NameDialog n{styles, initial, edit};
    return RunTemplateDialog(kNameStyleDialog, &NameStyleDialogProc, &n) == 1;
}

}  // namespace

// Blocks until the dialog ends. The caller's data is only read, so the result tells no more than
// whether OK closed the dialog.
bool RunPrintStyleDialog(PrintStyleDialogData* data)
{
    if (!data)
        return false;
    StyleDialog s;
    s.data = data;
    const INT_PTR ended = RunTemplateDialog(kPrintStyleDialog, &PrintStyleDialogProc, &s);
    // A dialog closed some other way keeps nothing it changed, as Cancel.
    if (!s.closed && s.changed)
        if (const lc::ErrCode err = CommitPrinterStyles(&s.dir, false); err != lc::kNoErr)
            ErrorAlert(0, kStyleWriteAlert, static_cast<std::int16_t>(err));
    // Both tests are needed: `closed` shows that CloseStyleDialog ran, and the result 1 that it
    // ran for OK.
    return s.closed && ended == 1;
}
