/*
 * Builds one row per printer option, lets the user choose in pop-ups and turns the choices into
 * the job's selections. BuildFeatureRows reads the description, ApplyFeatureConstraints marks
 * conflicting items and moves rows off them, and StoreFeatureRows writes the result into a global
 * memory block. The dialog keeps its rows in a FeaturesPage reached through the window's user
 * data; an item's index is the same in the row's vectors and in its pop-up, so the order of items
 * must not change once the pop-ups are filled. OK reads the pop-ups back, remembers installable
 * choices if an option list was loaded, and replaces the caller's selections. Cancel leaves those
 * selections as they were.
 */
#include "dialogs/PrintFeaturesPage.h"

#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "foundation/ResourceStrings.h"
#include "print/PPDCatalogue.h"
#include "print/PrintOptions.h"

#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// A null answer from PPDString becomes an empty string, so callers test for emptiness and never
// build a string from null.
std::string PoolText(PPDView ppd, std::uint32_t offset)
{
    const char* text = PPDString(ppd, offset);
    return text ? std::string(text) : std::string();
}

// The item showing `text` as its choice name or as its shown text; -1 when none does.
int ItemNamed(const FeatureRow& row, const std::string& text)
{
    // Without this test an empty text would match the "" name of the no-choice item. Returning -1
    // instead lets the caller go on to its next source for the selection.
    if (text.empty())
        return -1;
    for (std::size_t i = 0; i < row.items.size(); ++i) {
        if (row.names[i] == text || row.items[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

// Tries the entry at the row's own position first, then the first entry with the same keyword.
// Null means that no saved entry has this keyword. The pointer refers into `saved` and lives no
// longer than that storage.
const FEATURESEL* SavedFor(std::span<const FEATURESEL> saved, std::size_t index,
                           const std::string& keyword)
{
    // The selections are stored one an option in order; a list of another description is
    // matched by keyword.
    auto same = [&](const FEATURESEL& f) {
        // strnlen stops at the field's size, so a keyword that fills the field without a closing
        // zero is still read within its bounds.
        return keyword == std::string(f.keyword, strnlen(f.keyword, sizeof f.keyword));
    };
    if (index < saved.size() && same(saved[index]))
        return &saved[index];
    const auto it = std::find_if(saved.begin(), saved.end(), same);
    return it == saved.end() ? nullptr : &*it;
}

}  // namespace

// The selection comes from the first source that gives a valid item: the remembered choice (kind
// 2), the saved one, the description's default (any kind but 0), then item 0. An absent
// description or an unreadable option list gives no rows.
std::vector<FeatureRow> BuildFeatureRows(PPDView ppd, std::span<const FEATURESEL> saved, bool remembered)
{
    std::vector<FeatureRow> rows;
    PPDLIST options{};
    if (!ppd.base || GetPPDList(ppd, kPPDOptionList, &options) != lc::kNoErr)
        return rows;
    for (std::uint16_t n = 0; n < options.count; ++n) {
        PPDITEM option{};
        // A skipped option makes row positions and option numbers differ: if option 1 has no name,
        // option 2 becomes row 1. That is why the row records its number separately.
        if (GetPPDListItem(ppd, kPPDOptionList, n, &option) != lc::kNoErr || !option.name)
            continue;
        FeatureRow row;
        row.option = n;
        row.keyword = PoolText(ppd, option.name);
        const std::string shown = option.translation ? PoolText(ppd, option.translation) : row.keyword;
        row.label = (shown.empty() ? row.keyword : shown) + ":";
        const auto id = static_cast<std::int16_t>(kPPDFirstOption + n);
        row.kind = GetPPDKeywordKind(ppd, id);
        if (row.kind == 0) {
            // Both vectors grow together here and below: items[i] is what the user sees and
            // names[i] what is stored, so one must never get an entry without the other.
            row.items.push_back(lc::ResText(kFeatureNoChoiceString));
            row.names.emplace_back();
        }
        std::int16_t listId = 0;
        // An option whose choice list cannot be read still gets a row. Unless its kind is 0, that
        // row has no items, so code that uses `selected` as an index checks the range first.
        if (GetPPDKeywordList(ppd, id, &listId) == lc::kNoErr) {
            for (PaperListChoice& choice : ListPaperPageChoices(ppd, listId)) {
                row.items.push_back(std::move(choice.label));
                row.names.push_back(std::move(choice.name));
            }
        }
        int selected = -1;
        // The items list the choices from the last, as the remembered value counts them.
        std::uint16_t fromEnd = 0;
        // Kind 2 rows have no no-choice item in front, so the remembered number is directly an
        // item index. A number beyond the present list is dropped, and the saved selection is
        // tried next.
        if (row.kind == 2 && remembered && GetPPDOption(n, &fromEnd) == lc::kNoErr &&
            fromEnd < row.items.size())
            selected = fromEnd;
        // The position passed is rows.size(), the index this row is about to get, and not n:
        // StoreFeatureRows writes one entry a row, so skipped options have no entry.
        if (const FEATURESEL* f = selected < 0 ? SavedFor(saved, rows.size(), row.keyword) : nullptr)
            selected = ItemNamed(row, std::string(f->choice, strnlen(f->choice, sizeof f->choice)));
        // Kind 0 is left out because its item 0 is the no-choice item: without a saved choice it
        // stays at no choice, whatever default the description names.
        if (selected < 0 && row.kind != 0) {
            PPDITEM def{};
            if (GetPPDDefaultChoice(ppd, id, &def) == lc::kNoErr && def.name)
                selected = ItemNamed(row, PoolText(ppd, def.name));
        }
        row.selected = std::max(selected, 0);
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// One half of a constraint. An empty choice is not missing data: Matches reads it as every choice
// that turns the option on.
struct ConstraintSide {
    std::string keyword, choice;
};

// Splits at the first blank and trims the rest: "*Duplex  None\r\n" gives keyword "Duplex" and
// choice "None". A text without a blank becomes the keyword alone, and null gives two empty
// strings.
ConstraintSide SideOf(const char* text)
{
    ConstraintSide side;
    if (!text)
        return side;
    std::string_view t(text);
    if (!t.empty() && t[0] == '*')
        t.remove_prefix(1);
    const std::size_t space = t.find_first_of(" \t");
    side.keyword = std::string(t.substr(0, space));
    if (space != std::string_view::npos) {
        t.remove_prefix(space);
        const std::size_t start = t.find_first_not_of(" \t");
        if (start != std::string_view::npos)
            side.choice = std::string(t.substr(start, t.find_last_not_of(" \t\r\n") - start + 1));
    }
    return side;
}

// The empty name belongs to the no-choice item and is refused first, so a side without a choice
// cannot match an option that is left unset.
bool Matches(const ConstraintSide& side, const std::string& name)
{
    if (name.empty())
        return false;
    if (!side.choice.empty())
        return name == side.choice;
    return name != "None" && name != "False" && name != "Off";
}

// The answer is -1 for a keyword that has no row, as happens when a constraint names something
// that is not among the options. Callers must test for it before indexing.
int RowOf(const std::vector<FeatureRow>& rows, const std::string& keyword)
{
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].keyword == keyword)
            return static_cast<int>(r);
    return -1;
}

// A row without items has selected 0 but no name at 0, and gets the shared empty string, which
// Matches refuses. The reference otherwise points into the row and must not outlive a change to
// it.
const std::string& SelectedName(const FeatureRow& row)
{
    static const std::string none;
    const auto at = static_cast<std::size_t>(row.selected);
    return at < row.names.size() ? row.names[at] : none;
}

// The description's constraints, each both ways: the first side is forbidden while the
// second is chosen.
std::vector<std::pair<ConstraintSide, ConstraintSide>> ConstraintPairs(PPDView ppd)
{
    std::vector<std::pair<ConstraintSide, ConstraintSide>> pairs;
    PPDVALUEARRAY values{};
    if (ppd.base && GetPPDValueArray(ppd, kPPDUIConstraints, &values) == lc::kNoErr) {
        for (std::uint16_t i = 0; i < values.count; ++i) {
            PPDVALUE v{};
            // A constraint needs both texts; an entry with one side missing is left out.
            if (GetPPDValue(ppd, kPPDUIConstraints, i, &v) != lc::kNoErr || !v.value || !v.second)
                continue;
            const ConstraintSide a = SideOf(PPDString(ppd, v.value));
            const ConstraintSide b = SideOf(PPDString(ppd, v.second));
            pairs.emplace_back(a, b);
            // With the reversed copy present, callers need to test one direction only: they look
            // at the first side and ask whether the second is currently chosen.
            pairs.emplace_back(b, a);
        }
    }
    return pairs;
}

}  // namespace

// Take rows A and B with choices x and y, and a constraint between x and y, with A as `kept`. The
// first pass disables both x and y, skips A and moves B to its first enabled item. The second pass
// clears the flags, finds x free again and y still disabled, moves nothing and returns.
void ApplyFeatureConstraints(PPDView ppd, std::vector<FeatureRow>* rows, int kept)
{
    const std::vector<std::pair<ConstraintSide, ConstraintSide>> pairs = ConstraintPairs(ppd);
    // Each pass settles at least one row more; a row moves at most once a pass.
    for (std::size_t pass = 0; pass <= rows->size(); ++pass) {
        // The flags are rebuilt from nothing in each pass, since a row that moved in the last one
        // may have released items elsewhere. This also sizes `disabled` to match `items`.
        for (FeatureRow& row : *rows)
            row.disabled.assign(row.items.size(), false);
        for (const auto& [side, other] : pairs) {
            const int r = RowOf(*rows, side.keyword);
            const int o = RowOf(*rows, other.keyword);
            // Skips constraints with a side that has no row, constraints within one option, and
            // those whose other side is not the current choice.
            if (r < 0 || o < 0 || r == o || !Matches(other, SelectedName((*rows)[static_cast<std::size_t>(o)])))
                continue;
            FeatureRow& row = (*rows)[static_cast<std::size_t>(r)];
            for (std::size_t i = 0; i < row.names.size(); ++i)
                if (Matches(side, row.names[i]))
                    row.disabled[i] = true;
        }
        bool moved = false;
        // The search ends at the first move because the flags describe the choices before it.
        // Moving a second row on the same flags could shift one whose conflict has just gone, so
        // the next pass recomputes them.
        for (std::size_t r = 0; r < rows->size() && !moved; ++r) {
            FeatureRow& row = (*rows)[r];
            const auto at = static_cast<std::size_t>(row.selected);
            if (static_cast<int>(r) == kept || at >= row.disabled.size() || !row.disabled[at])
                continue;
            const auto free = std::find(row.disabled.begin(), row.disabled.end(), false);
            // When all items of a row are forbidden there is nowhere to move, so the row keeps its
            // choice and the search goes on to the next row.
            if (free == row.disabled.end())
                continue;
            row.selected = static_cast<int>(free - row.disabled.begin());
            moved = true;
        }
        if (!moved)
            return;
    }
}

// Writes into whichever option list is loaded, so SelectPPDOptionList must have succeeded before.
// The number stored is the item index that BuildFeatureRows later reads back as `fromEnd`. The
// first failure returns at once, before the list is saved.
lc::ErrCode RememberInstallableChoices(std::span<const FeatureRow> rows)
{
    for (const FeatureRow& row : rows) {
        if (row.kind != 2)
            continue;
        if (const lc::ErrCode err = SetPPDOption(row.option, static_cast<std::uint16_t>(row.selected));
            err != lc::kNoErr)
            return err;
    }
    return SavePPDOptionList();
}

std::vector<std::string> ForbiddenPageSizes(PPDView ppd, std::span<const FEATURESEL> features)
{
    // The paper is the paper page's, not an option row: only the other side is a row.
    std::vector<FeatureRow> rows = BuildFeatureRows(ppd, features);
    // The rows are settled first, so the sizes are judged against choices that agree with each
    // other and not against the raw saved ones.
    ApplyFeatureConstraints(ppd, &rows, -1);
    std::vector<std::string> forbidden;
    const std::vector<PaperListChoice> papers = ListPaperPageChoices(ppd, kPPDListPaper);
    const auto pairs = ConstraintPairs(ppd);
    for (const PaperListChoice& paper : papers) {
        // Looking for PageSize on the first side is enough, because ConstraintPairs holds each
        // constraint in both orders. The test o >= 0 must come before the indexing.
        const bool refused = std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
            const int o = RowOf(rows, pair.second.keyword);
            return pair.first.keyword == "PageSize" && Matches(pair.first, paper.name) && o >= 0 &&
                   Matches(pair.second, SelectedName(rows[static_cast<std::size_t>(o)]));
        });
        if (refused)
            forbidden.push_back(paper.name);
    }
    return forbidden;
}

// On success the block belongs to the caller, who frees it or hands it to TakeFeatureSelections.
// No rows is a success too, with block 0 and count 0.
lc::ErrCode StoreFeatureRows(std::span<const FeatureRow> rows, HGLOBAL* block, std::uint16_t* count)
{
    *block = 0;
    *count = 0;
    if (rows.empty())
        return lc::kNoErr;
    // GHND gives movable, zero-filled memory, so the handle has to be locked before its entries
    // can be written.
    const HGLOBAL made = GlobalAlloc(GHND, rows.size() * sizeof(FEATURESEL));
    auto* entries = made ? static_cast<FEATURESEL*>(GlobalLock(made)) : nullptr;
    if (!entries) {
        if (made)
            GlobalFree(made);
        return lc::kErrNoMemory;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FeatureRow& row = rows[i];
        FEATURESEL entry{};
        const auto at = static_cast<std::size_t>(row.selected);
        // A row without items stores an empty choice but still takes its entry, which keeps entry
        // positions equal to row positions for SavedFor.
        if (at < row.names.size())
            SetRecordText(entry.choice, row.names[at].c_str());
        SetRecordText(entry.keyword, row.keyword.c_str());
        std::memcpy(&entries[i], &entry, sizeof entry);
    }
    GlobalUnlock(made);
    *block = made;
    *count = static_cast<std::uint16_t>(rows.size());
    return lc::kNoErr;
}

// Takes over the block and frees it even when nothing can be read from it, so the handle must not
// be used afterwards.
std::vector<FEATURESEL> TakeFeatureSelections(HGLOBAL block, std::uint16_t count)
{
    std::vector<FEATURESEL> out;
    if (!block)
        return out;
    const auto* entries = static_cast<const FEATURESEL*>(GlobalLock(block));
    // The block must be large enough for `count` entries before they are copied. The test is for
    // at least that size, since GlobalSize may report more than was asked for.
    if (entries && count > 0 && GlobalSize(block) >= count * sizeof(FEATURESEL))
        out.assign(entries, entries + count);
    if (entries)
        GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

namespace {

// The state of one open page. `rows` holds the choices that constraints work on; the pop-ups are
// brought back in line with it by ShowSelections.
struct FeaturesPage {
    PrintFeaturesPageData* data = nullptr;
    std::vector<FeatureRow> rows;
    int firstRow = 0;
    bool remembered = false;   // the catalogue's option list of the description is loaded
};

int RowCount(const FeaturesPage& page)
{
    return static_cast<int>(page.rows.size());
}

// A rectangle of the page's layout units (half a dialog unit) in pixels.
RECT PageRect(HWND dialog, int left, int top, int right, int bottom)
{
    // MapDialogRect expects dialog units, so the layout's half units are halved first: 310 becomes
    // 155 units, then pixels in the dialog's font.
    RECT r{left / 2, top / 2, right / 2, bottom / 2};
    MapDialogRect(dialog, &r);
    return r;
}

void Place(HWND dialog, int item, int left, int top, int right, int bottom)
{
    const RECT r = PageRect(dialog, left, top, right, bottom);
    MoveWindow(GetDlgItem(dialog, item), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// A control made off screen in the dialog's font; the layout places it.
// A pop-up is made as wide as its row, as tall as its field and dropped list together.
HWND MakeControl(HWND dialog, const char* cls, const char* text, DWORD style, int item)
{
    const RECT row = PageRect(dialog, 20, 0, 310, 21 * 9);
    const bool popup = std::strcmp(cls, "COMBOBOX") == 0;
    const HWND control = CreateWindowExA(0, cls, text, WS_CHILD | style, -10000, 1,
                                         popup ? row.right - row.left : 290, popup ? row.bottom : 21,
                                         dialog, static_cast<HMENU>(item), 0, nullptr);
    // A control made by CreateWindowExA does not take over the dialog's font, so it has to be
    // sent.
    if (control)
        SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(SendMessageA(dialog, WM_GETFONT, 0, 0)), FALSE);
    return control;
}

// Rows firstRow .. firstRow + 4 on screen, the others off it.
void LayOut(HWND dialog, const FeaturesPage& page)
{
    const int n = RowCount(page);
    for (int i = 0; i < n; ++i) {
        const int r = i - page.firstRow;
        const bool shown = r >= 0 && r < kFeaturesVisibleRows;
        const int y = 22 + 48 * r;
        HWND popup = GetDlgItem(dialog, kFeaturesFirstItem + i);
        HWND label = GetDlgItem(dialog, kFeaturesFirstItem + n + i);
        if (shown) {
            Place(dialog, kFeaturesFirstItem + n + i, 5 + 14, y - 21 + 21, 310 + 14, y + 21);
            // The field keeps the size it was made with (its dropped list hangs below it).
            const RECT at = PageRect(dialog, 20 + 14, y + 21, 310 + 14, y + 42);
            SetWindowPos(popup, 0, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        } else {
            MoveWindow(label, -10000, 1, 290, 21, FALSE);
            SetWindowPos(popup, 0, -10000, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        ShowWindow(popup, shown ? SW_SHOW : SW_HIDE);
        ShowWindow(label, shown ? SW_SHOW : SW_HIDE);
    }
}

void ShowSelections(HWND dialog, const FeaturesPage& page)
{
    for (int i = 0; i < RowCount(page); ++i)
        SendDlgItemMessageA(dialog, kFeaturesFirstItem + i, CB_SETCURSEL,
                            static_cast<WPARAM>(page.rows[static_cast<std::size_t>(i)].selected), 0);
}

// A choice made in pop-up `row`: a choice a constraint forbids is not taken; another one
// moves the rows it conflicts with.
void ChoiceChanged(HWND dialog, FeaturesPage* page, int row)
{
    FeatureRow& changed = page->rows[static_cast<std::size_t>(row)];
    const LRESULT at = SendDlgItemMessageA(dialog, kFeaturesFirstItem + row, CB_GETCURSEL, 0, 0);
    const auto chosen = static_cast<std::size_t>(at < 0 ? 0 : at);
    if (chosen < changed.disabled.size() && !changed.disabled[chosen])
        changed.selected = static_cast<int>(chosen);
    ApplyFeatureConstraints(page->data->ppd, &page->rows, row);
    ShowSelections(dialog, *page);
}

// Runs once, from WM_INITDIALOG. The option list has to be selected before the rows are built,
// because BuildFeatureRows reads the remembered choices from it.
void BuildPage(HWND dialog, FeaturesPage* page)
{
    const PrintFeaturesPageData& data = *page->data;
    page->remembered = data.catalogued >= 0 && SelectPPDOptionList(data.catalogued) == 0;
    if (data.postScript)
        page->rows = BuildFeatureRows(data.ppd, data.features, page->remembered);
    const int n = RowCount(*page);
    // The lower limit of 1 leaves room for the two notes when there are no rows: the group box
    // then ends at 21 + 48 = 69, and the second note at 64.
    const int shownRows = std::clamp(n, 1, kFeaturesVisibleRows);
    const std::string name = data.postScript ? data.title : lc::ResText(kFeaturesNotPostScriptTitle);
    SetDlgItemTextA(dialog, kFeaturesItemTitle, (" " + name + " ").c_str());
    Place(dialog, kFeaturesItemTitle, 9, 8, 379, 22);
    Place(dialog, kFeaturesItemGroup, 14, 21, 377, 21 + 48 * shownRows);
    if (n == 0) {
        const std::uint32_t first = data.postScript ? kFeaturesNoOptionsString : kFeaturesNotPostScriptString;
        for (int k = 0; k < 2; ++k) {
            const int item = kFeaturesItemNote1 + k;
            SetDlgItemTextA(dialog, item, lc::ResText(first + static_cast<std::uint32_t>(k)).c_str());
            Place(dialog, item, 19, 26 + 19 * k, 354, 45 + 19 * k);
            ShowWindow(GetDlgItem(dialog, item), SW_SHOW);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const FeatureRow& row = page->rows[static_cast<std::size_t>(i)];
        // The style has no CBS_SORT, so CB_ADDSTRING appends and the pop-up's indices equal those
        // of row.items. Sorting would break that link.
        HWND popup = MakeControl(dialog, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                                 kFeaturesFirstItem + i);
        for (const std::string& text : row.items)
            SendMessageA(popup, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageA(popup, CB_SETCURSEL, static_cast<WPARAM>(row.selected), 0);
        MakeControl(dialog, "STATIC", row.label.c_str(), SS_LEFT, kFeaturesFirstItem + n + i);
    }
    // Saved choices may conflict with each other. No row is favoured here, and the pop-ups are set
    // again because rows may have moved since they were filled.
    ApplyFeatureConstraints(data.ppd, &page->rows, -1);
    ShowSelections(dialog, *page);
    if (n > kFeaturesVisibleRows) {
        const RECT r = PageRect(dialog, 379 + 14, 13 + 8, 395 + 14, 262 + 8);
        HWND bar = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, dialog,
                                   static_cast<HMENU>(kFeaturesFirstItem + 2 * n),
                                   0, nullptr);
        // The position is the index of the first row shown: with 7 rows it runs from 0 to 2, and
        // at 2 the view ends with the last row.
        SetScrollRange(bar, SB_CTL, 0, n - kFeaturesVisibleRows, FALSE);
        SetScrollPos(bar, SB_CTL, 0, TRUE);
    }
    LayOut(dialog, *page);
}

void Scroll(HWND dialog, FeaturesPage* page, int code, int thumb)
{
    const int n = RowCount(*page);
    if (n <= kFeaturesVisibleRows)
        return;
    // Not while a pop-up's list is dropped down.
    for (int i = 0; i < n; ++i) {
        if (SendDlgItemMessageA(dialog, kFeaturesFirstItem + i, CB_GETDROPPEDSTATE, 0, 0))
            return;
    }
    int first = page->firstRow;
    switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= kFeaturesVisibleRows; break;
    case SB_PAGEDOWN: first += kFeaturesVisibleRows; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: first = thumb; break;
    default: return;
    }
    // A page step can overshoot and is cut back here: with 7 rows, page down from 0 gives 5 and
    // then 2.
    first = std::clamp(first, 0, n - kFeaturesVisibleRows);
    if (first == page->firstRow)
        return;
    page->firstRow = first;
    SetScrollPos(GetDlgItem(dialog, kFeaturesFirstItem + 2 * n), SB_CTL, first, TRUE);
    LayOut(dialog, *page);
}

INT_PTR FeaturesPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* page = reinterpret_cast<FeaturesPage*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        BuildPage(dialog, reinterpret_cast<FeaturesPage*>(lParam));
        // The first option's pop-up takes the focus when there is one.
        if (const HWND first = GetDlgItem(dialog, kFeaturesFirstItem)) {
            SetFocus(first);
            // FALSE tells the dialog manager that the focus is already set; TRUE would let it move
            // the focus to its own default control.
            return FALSE;
        }
        return TRUE;
    }
    // Messages such as WM_SETFONT can arrive before WM_INITDIALOG, while the user data is still
    // zero.
    if (!page)
        return FALSE;
    if (message == WM_VSCROLL) {
        Scroll(dialog, page, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const int item = LOWORD(wParam);
    if (item >= kFeaturesFirstItem && item < kFeaturesFirstItem + RowCount(*page) &&
        HIWORD(wParam) == CBN_SELCHANGE) {
        ChoiceChanged(dialog, page, item - kFeaturesFirstItem);
        return TRUE;
    }
    if (item == kFeaturesItemCancel) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (item != kFeaturesItemOK)
        return FALSE;
    for (int i = 0; i < RowCount(*page); ++i) {
        const LRESULT at = SendDlgItemMessageA(dialog, kFeaturesFirstItem + i, CB_GETCURSEL, 0, 0);
        // A pop-up with nothing selected answers CB_ERR, which is negative and becomes 0, so the
        // index can be cast to an unsigned type later.
        page->rows[static_cast<std::size_t>(i)].selected = at < 0 ? 0 : static_cast<int>(at);
    }
    // This must come after the loop above, which brings the final choices into the rows. A failure
    // here does not keep the page from closing with OK.
    if (page->remembered)
        lc::IgnoreCode(RememberInstallableChoices(page->rows),
                       "the choices still print; only the next opening does not show them");
    HWND owner = dialog;
    HGLOBAL block = 0;
    std::uint16_t count = 0;
    const lc::ErrCode err = StoreFeatureRows(page->rows, &block, &count);
    // Passing through the block gives the caller the entries exactly as they are stored for a job.
    // After a failure block and count are both 0, so the features become empty before the alert
    // appears.
    page->data->features = TakeFeatureSelections(block, count);
    if (err != lc::kNoErr)
        ErrorAlert(owner, 0, static_cast<std::int16_t>(err));
    EndDialog(dialog, 1);
    return TRUE;
}

}  // namespace

// `page` lives on this stack frame while the dialog holds a pointer to it, so the call has to
// return only after the dialog has ended. Any result but 1 counts as not accepted.
bool RunPrintFeaturesPage(PrintFeaturesPageData* data)
{
    if (!data)
        return false;
    FeaturesPage page;
    page.data = data;
    return RunTemplateDialog(kFeaturesPage, &FeaturesPageProc, &page) == 1;
}
