/*
 * Shows hyperlink destinations and their links as rows in a palette pane, and turns clicks, menu
 * commands and bar buttons into changes to the current context. Rows hold item ids, and each use
 * looks the item up again. The pane's menu commands and both bar buttons run through
 * DoListCommand, which passes most results to ShowHyperlinkError and then AfterChange. AfterChange
 * reloads the panes listed in g_panes, selects the resulting item here and refreshes the link
 * state. The registered palette refresh reloads the same panes and then matches them to the
 * layout's text selection.
 */
#include "hyperlinks/ui/HyperlinksPane.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/online/WebDocument.h"
#include "hyperlinks/ui/HtmlAnchorScanner.h"
#include "hyperlinks/ui/HyperlinksCommands.h"
#include "hyperlinks/ui/HyperlinksRows.h"
#include "hyperlinks/ui/HyperlinksSelection.h"
#include "hyperlinks/ui/NameDialog.h"
#include "hyperlinks/ui/QuestionDialogs.h"

#include "color/ListPane.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"

#include "foundation/IconFontGlyphs.h"
#include "foundation/ResourceStrings.h"

#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ToolsServices.h"

#include "text/IndexRefs.h"
#include "text/Story.h"

#include "platform/win/CommonDialogs.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The name of a destination starts 20 pixels from the left, a hyperlink's 31.
constexpr int kDestinationIndent = 20;
// The extra 11 pixels set a hyperlink in under the destination it belongs to.
constexpr int kLinkIndent = 31;

// The bar along the pane's bottom edge: the info line from 4 pixels left, then the
// new-anchor (command 0) and delete (command 1) buttons at its right end.
constexpr int kBarHeight = 20;
constexpr int kBarButtonWidth = 18;
constexpr const char* kBarClass = "LcHyperlinksBar";
// The delete question (13022, %s the item's name), the menu's labels without a selection
// (13040 delete, 13041 go to); the import's chooser title and filter.
constexpr std::uint32_t kDeleteQuestion = 13022;
constexpr std::uint32_t kDeleteNoSelection = 13040;
constexpr std::uint32_t kGoToNoSelection = 13041;
constexpr std::uint32_t kImportTitle = 25121;
// What item 8 edits: a URL (13037) or a hyperlink (13039).
constexpr std::uint32_t kEditUrlKind = 13037;
constexpr std::uint32_t kEditOtherKind = 13039;
constexpr std::uint32_t kImportFilter = 25120;
// The name dialog's titles (13018 editing, 13020 a new item, each with the kind: 13035
// destinations, 13036 hyperlinks, 13037 URLs) and labels (13019 a URL, 13021 a name).
constexpr std::uint32_t kEditTitle = 13018;
constexpr std::uint32_t kNewTitle = 13020;
constexpr std::uint32_t kUrlLabel = 13019;
constexpr std::uint32_t kNameLabel = 13021;
// A click left of the name in a destination row links the selection to it.
constexpr int kIconColumnWidth = 20;
// A destination's kind icon: 16 x 16 from 2 pixels left, vertically centred on its row.
constexpr int kIconSize = 16;
constexpr int kIconLeft = 2;

// Panes add themselves here when built and leave when destroyed, so AfterChange, Cut and the
// palette refresh can reach them without owning them.
class HyperlinksPane;
std::vector<HyperlinksPane*> g_panes;

// The kind word of the name dialog's title.
std::uint32_t KindTitle(std::uint32_t kind)
{
    return kind == kHcmKindUrl         ? kEditUrlKind
           : IsHyperlinkKind(kind)     ? kHcmLinkNamePrefix
                                       : kHcmAnchorNamePrefix;
}

// The name dialog over an item: true on OK with *name the text typed.
bool AskItemName(std::uint32_t titleId, std::uint32_t kind, std::string* name)
{
    // *name goes in as the dialog's starting text and is written back only on OK, so a cancel
    // leaves the caller's string as it was.
    NameDialogData data;
    data.title = lc::ResText(titleId) + lc::ResText(KindTitle(kind));
    data.label = lc::ResText(kind == kHcmKindUrl ? kUrlLabel : kNameLabel);
    data.text = *name;
    data.urlMode = kind == kHcmKindUrl;
    if (!RunNameDialog(&data))
        return false;
    *name = data.text;
    return true;
}

// What the selection rules ask through the pane: questions in the question dialog, names
// through the name dialog.
SelectionAsker PaneAsker(HWND* owner, bool askNewName)
{
    // The callbacks capture nothing and ignore their last argument. The asker keeps the address of
    // the caller's window variable, so that variable must outlive the call the asker is passed to;
    // both callers use a local that does.
    SelectionAsker asker;
    asker.ask = [](std::uint32_t question, const std::string& name, void*) {
        char text[512];
        const std::string shortName = name.size() >= 65 ? name.substr(0, 60) + "..." : name;
        FormatMenuLabel(text, sizeof text, lc::ResText(question), shortName.c_str());
        return AskHyperlinksQuestion(text);
    };
    asker.editName = [](const HcmItem& item, std::string* name, void*) {
        return AskItemName(kEditTitle, item.kind, name);
    };
    // Only linking the selection passes true and so offers a name dialog for a new item; the
    // new-anchor command leaves nameNew unset.
    if (askNewName)
        asker.nameNew = [](std::uint32_t kind, std::string* name, void*) {
            return AskItemName(kNewTitle, kind, name);
        };
    asker.context = owner;
    return asker;
}

// Whether the selection could take an anchor or a hyperlink now.
bool SelectionCanTakeItem(HcmContext* context)
{
    // The answer needs both a code of kNoErr and the available flag, and a null context gives
    // false without asking. Reload and UpdatePaletteMenu use it to decide what to enable.
    SelectionRequest test;
    test.firstOnly = true;
    return context && ApplyToSelection(kApplyTest, context, &test) == lc::kNoErr &&
           test.available;
}

// While this holds, new anchors are barred in the menu, on the bar and in the command itself.
// Linking to an existing destination does not check it.
bool MasterPageShown()
{
    return IsOnMasterPage(CurrentPub().settings);
}

// A name as the menu and the question show it: 60 characters and "..." from 65 on.
std::string ShortName(const std::string& name)
{
    // A name of 64 characters is shown whole, while one of 65 becomes 60 plus three dots, 63 in
    // all. A cut therefore always makes the text shorter.
    return name.size() >= 65 ? name.substr(0, 60) + "..." : name;
}

// The import's chooser: the filter string's parts are separated by its last character; the
// pattern (its second part) is the initial name. False when the user cancelled.
bool ChooseHtmlFile(HWND owner, std::string* path)
{
    std::string title = lc::ResText(kImportTitle);
    if (title.empty())
        title = "Import anchors from file...";
    std::string filter = lc::ResText(kImportFilter);
    // back() below needs a string that is not empty, so a missing or one-character resource is
    // replaced here by a filter that ends in its own separator.
    if (filter.size() < 2)
        filter = "HTML Files (*.htm; *.html)|*.htm;*.html|";
    const char separator = filter.back();
    // The Windows chooser wants the parts ended by null characters and the whole list by one more.
    // With the fallback, each '|' becomes a null, which ends the label and the pattern, and the
    // pushed null closes the list.
    std::replace(filter.begin(), filter.end(), separator, '\0');
    filter.push_back('\0');
    char file[260] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title.c_str();
    // The chooser itself insists on an existing file and path, so a path returned here named a
    // file when the user pressed OK.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return false;
    *path = file;
    return true;
}

// The list part comes from ListPane; this class adds the bar below it, the rows and the selection.
// m_selected is an index into m_rows, so whatever replaces the rows must find the selection again
// by id.
class HyperlinksPane : public ListPane {
public:
    // Cut needs SelectedId, which is private.
    friend lc::ErrCode(::CutInHyperlinksPane)();
    HyperlinksPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {})
    {
        g_panes.push_back(this);
    }
    ~HyperlinksPane() override
    {
        // The pane leaves the list first, so no later refresh reaches it. Clearing the bar's user
        // data makes BarProc fall back to default handling for messages that arrive once the pane
        // is gone.
        std::erase(g_panes, this);
        if (m_bar)
            SetWindowLongPtrA(m_bar, GWLP_USERDATA, 0);
        if (m_icons)
            DeleteObject(m_icons);
    }

    void Reload()
    {
        HcmContext* context = CurrentContext();
        // The id is read before the rows are replaced, because the old index may point at another
        // item afterwards. SelectId then finds the id in the new rows, or selects nothing if its
        // row has gone.
        const std::uint32_t selected = SelectedId();
        m_rows = context ? BuildHyperlinksRows(*context) : std::vector<HyperlinksRow>();
        // The answer is stored for the bar's "+" button, so that painting and hit testing need not
        // run the selection test each time. It is as fresh as the last reload.
        m_canAnchor = context && SelectionCanTakeItem(context) && !MasterPageShown();
        SelectId(selected);
        Refresh();
    }
    // While text is selected in the layout view: the items on the link sources the selection
    // touches marked, and the one item selected when exactly one was found.
    void SyncToTextSelection()
    {
        HcmContext* context = CurrentContext();
        const ToolsServices* tools = nullptr;
        const EditServices* edit = nullptr;
        // Without a context or either service the marks and the selection stay as they are.
        if (!context || GetServices(&tools) != lc::kNoErr || GetServices(&edit) != lc::kNoErr)
            return;
        const std::int16_t state = tools->toolState();
        std::int32_t start = 0, length = 0, story = -1;
        StoryStorage* storage = nullptr;
        // The tests run in order: a tool state from 2 to 5, then a text selection, then its story
        // opened. If one fails, control falls through to clearing the marks.
        if (state >= 2 && state <= 5 && edit->getTextSelRange(&start, &length, &story) &&
            edit->openSelectionStory(&storage) == lc::kNoErr) {
            // The range runs from start to start + length, so a selection at 100 of length 5 is
            // passed as 100 and 105.
            const std::vector<LinkRef> sources =
                TextSourcesInRange(ReadMarkerRuns(storage), story, start, start + length);
            // One item found is selected; none or several clear the selection.
            SelectId(MarkItemsOfSources(context, sources));
            Refresh();
            return;
        }
        // Away from the text the marks go; the palette's own selection stays.
        if (std::any_of(m_rows.begin(), m_rows.end(), [&](const HyperlinksRow& row) {
                HcmItem* item = nullptr;
                return context->FindById(row.id, &item) == lc::kNoErr && item->marked;
            })) {
            static_cast<void>(MarkItemsOfSources(context, {}));   // no source: no item
            Refresh();
        }
    }
    bool SetUpPane() override
    {
        // The base pane comes first because the bar is made as a child of its window. The bar
        // class must also exist before CreateWindowExA can use its name.
        if (!ListPane::SetUpPane() || !RegisterBarClass())
            return false;
        m_icons = CreateFontA(kIconSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, 3,
                              CLIP_DEFAULT_PRECIS, 2, VARIABLE_PITCH, kIconFontFace);
        // The last argument hands this pane to BarProc, which stores it on WM_CREATE. The position
        // and size are provisional; LayOut moves the bar to the bottom edge.
        m_bar = CreateWindowExA(0, kBarClass, "", WS_CHILD | WS_VISIBLE, 0, kDefaultHeight,
                                kDefaultWidth, kBarHeight, Handle(), 0, 0, this);
        if (!m_bar)
            return false;
        // Filling the rows comes last, when the bar exists and can be invalidated to show the info
        // line.
        Reload();
        return true;
    }
    void LayOut(SIZE area) override
    {
        // The list gets what the bar leaves: of a height of 120 it takes 100 and the bar starts at
        // 100. In an area lower than 20 pixels the list height and the bar's top stay at 0 rather
        // than going negative.
        ListPane::LayOut(SIZE{area.cx, std::max<LONG>(0, area.cy - kBarHeight)});
        if (m_bar)
            MoveWindow(m_bar, 0, std::max<LONG>(0, area.cy - kBarHeight), area.cx, kBarHeight,
                       TRUE);
    }
    [[nodiscard]] PaneSizeLimits SizeLimits() const override
    {
        PaneSizeLimits limits = ListPane::SizeLimits();
        // The least height grows by the bar, so the list keeps the minimum its own class asks for.
        limits.least.cy += kBarHeight;
        return limits;
    }
    [[nodiscard]] SIZE DefaultSize() const override
    {
        // Room for the header, the bar and five rows.
        return SIZE{208, HeaderHeight() + kBarHeight + 5 * RowHeight()};
    }
    [[nodiscard]] bool FitSize(SIZE* size) const override
    {
        const bool fits = ListPane::FitSize(size);
        size->cy += kBarHeight;
        return fits;
    }
    void Activate() override { Reload(); }
    void Show() override { Reload(); }

    lc::ErrCode BuildPaletteMenu() override
    {
        HMENU menu = CreatePopupMenu();
        if (!menu)
            return lc::Fail(lc::kErrRefused);
        // The loop index is both the place in the menu and the command number, so a separator uses
        // up a number too. Adding or moving a label means renumbering the kHyperlinks constants
        // with it.
        for (UINT i = 0; i < kHyperlinksMenuSize; ++i) {
            if (kHyperlinksMenuLabels[i] == 0)
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuA(menu, MF_STRING, MenuItemId(i), lc::ResText(kHyperlinksMenuLabels[i]).c_str());
        }
        SetPaletteMenu(menu);
        m_info.clear();
        return lc::kNoErr;
    }
    void UpdatePaletteMenu() override
    {
        HMENU menu = PaletteMenu();
        if (!menu)
            return;
        const HcmContext* context = CurrentContext();
        HcmItem* item = nullptr;
        const std::uint32_t id = SelectedId();
        // item is set only when this is true, so each later use of it stands behind a test of
        // selected.
        const bool selected = context && id != 0 && context->FindById(id, &item) == lc::kNoErr;
        const std::string name = selected ? ShortName(item->name) : std::string();
        // With a selection, Delete and Go To carry the item's shortened name; without one they
        // switch to labels that have no place for a name.
        if (selected) {
            LabelMenuItem(menu, kHyperlinksDelete, kHyperlinksMenuLabels[kHyperlinksDelete],
                          name.c_str());
            LabelMenuItem(menu, kHyperlinksGoTo, kHyperlinksMenuLabels[kHyperlinksGoTo],
                          name.c_str());
        } else {
            LabelMenuItem(menu, kHyperlinksDelete, kDeleteNoSelection, "");
            LabelMenuItem(menu, kHyperlinksGoTo, kGoToNoSelection, "");
        }
        const bool url = selected && item->kind == kHcmKindUrl;
        LabelMenuItem(menu, kHyperlinksEdit, kHyperlinksMenuLabels[kHyperlinksEdit],
                      lc::ResText(url ? kEditUrlKind : kEditOtherKind).c_str());
        const auto enable = [&](UINT command, bool on) { EnableMenuItemIf(menu, command, on); };
        const bool canTake = context && SelectionCanTakeItem(CurrentContext());
        enable(kHyperlinksNewAnchor, canTake && !MasterPageShown());
        // Link To needs a destination as the selected row as well as a layout selection that can
        // take a link; a selected hyperlink row leaves it disabled.
        enable(kHyperlinksLinkTo, selected && IsDestinationKind(item->kind) && canTake);
        enable(kHyperlinksEdit, selected && !item->nameLocked);
        enable(kHyperlinksDelete, selected);
        enable(kHyperlinksGoTo, selected);
        for (UINT command : {kHyperlinksImportFile, kHyperlinksImportUrl, kHyperlinksNewUrl})
            enable(command, context != nullptr);
    }
    void DoListCommand(UINT command) override
    {
        HcmContext* context = CurrentContext();
        if (!context)
            return;
        // Holding Alt makes the commands quiet: delete skips its question, a new URL takes the
        // default text, and the anchor and link requests are marked quiet.
        const bool alt = GetKeyState(VK_MENU) < 0;
        lc::ErrCode err = lc::kNoErr;
        // This starts as the current item, and commands that make or remove one overwrite it.
        // AfterChange selects whatever it holds at the end.
        std::uint32_t select = SelectedId();
        switch (command) {
        case kHyperlinksNewAnchor: {
            // The bar's button relies on the state of the last reload, so the command checks the
            // page again for itself.
            if (MasterPageShown())
                return;
            HWND owner = Handle();
            SelectionRequest request;
            request.quiet = alt;
            request.asker = PaneAsker(&owner, false);
            err = ApplyToSelection(kApplyAnchor, context, &request);
            if (request.item != 0)
                select = request.item;
            break;
        }
        case kHyperlinksLinkTo: {
            HcmItem* item = nullptr;
            if (select == 0 || context->FindById(select, &item) != lc::kNoErr ||
                !IsDestinationKind(item->kind))
                return;
            // The destination id is passed by value, so writing the new hyperlink's id to the same
            // variable cannot disturb it.
            err = LinkSelectionTo(context, select, alt, &select);
            break;
        }
        case kHyperlinksEdit: err = EditSelected(context); break;
        case kHyperlinksDelete: err = DeleteSelected(context, alt, &select); break;
        case kHyperlinksImportFile: {
            std::string path;
            if (!ChooseHtmlFile(Handle(), &path))
                return;
            std::int32_t added = 0;
            err = ImportAnchorsFromHtmlFile(context, path, &added);
            // A file that cannot be opened has its own alert. The code is then reset so that
            // ShowHyperlinkError does not show a second one.
            if (err == kErrHtmlFileOpen) {
                ShowWebAlert({kErrHtmlFileOpen, kHtmlFileOpenReason});
                err = lc::kNoErr;
            }
            break;
        }
        case kHyperlinksImportUrl: {
            std::int32_t added = 0;
            // Its failures have shown their alerts; a cancel is none.
            lc::IgnoreCode(ImportAnchorsFromUrl(context, &added), "its alert has been shown");
            break;
        }
        case kHyperlinksNewUrl:
            // Alt creates the destination from the default text without a dialog. Otherwise the
            // user is asked, and a refusal, which covers a cancel, leaves err at kNoErr.
            if (alt)
                err = CreateUrlDestination(context, lc::ResText(kNewUrlText), &select);
            else if (const lc::ErrCode made = NewUrlDestination(context, &select);
                     made != lc::kErrRefused)
                err = made;
            if (err == kErrHcmNameTaken)
                err = lc::kNoErr;   // the existing destination is selected
            break;
        case kHyperlinksGoTo:
            // The jump takes the row itself, checked against the current rows. It returns without
            // AfterChange, as it changes no item.
            if (const std::size_t row = static_cast<std::size_t>(m_selected);
                m_selected >= 0 && row < m_rows.size())
                lc::IgnoreCode(GoToHyperlinksRow(*context, m_rows[row]),
                               "the jump shows its failure");
            return;
        default: return;
        }
        ShowHyperlinkError(err);
        AfterChange(select);
    }
    // The selection made a hyperlink to the destination (*select: the hyperlink made or kept).
    lc::ErrCode LinkSelectionTo(HcmContext* context, std::uint32_t destId, bool alt,
                                std::uint32_t* select)
    {
        HWND owner = Handle();
        SelectionRequest request;
        request.quiet = alt;
        request.destId = destId;
        request.asker = PaneAsker(&owner, true);
        const lc::ErrCode err = ApplyToSelection(kApplyLinkSource, context, &request);
        if (request.item != 0)
            *select = request.item;
        return err;
    }
    // The selected item's name (a URL destination's URL) edited in the name dialog.
    lc::ErrCode EditSelected(HcmContext* context)
    {
        HcmItem* item = nullptr;
        if (context->FindById(SelectedId(), &item) != lc::kNoErr)
            return kErrHcmNotFound;
        // The dialog edits a copy, so the item changes only through RenameItem. A cancel returns
        // kErrHcmDeclined before that.
        std::string name = item->name;
        if (!AskItemName(kEditTitle, item->kind, &name))
            return kErrHcmDeclined;
        return RenameItem(context, item->id, name);
    }
    // Every pane read again with `select` selected, the link frames rebuilt.
    void AfterChange(std::uint32_t select)
    {
        // The panes are reloaded before the selection is set, because a new item has no row until
        // then. Only this pane moves to `select`; the others keep their own selection where its
        // row survives.
        for (HyperlinksPane* pane : g_panes)
            pane->Reload();
        SelectId(select);
        Refresh();
        lc::IgnoreCode(RefreshHyperlinkState(), "the refresh shows its failure");
    }

    void PaintBar(HDC dc)
    {
        RECT client{};
        GetClientRect(m_bar, &client);
        Fill(dc, client, GetSysColor(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // The text ends 44 pixels short of the right edge. In a bar 208 wide that is 164, two
        // pixels before the "+" button, which starts at 166.
        RECT text{4, 0, client.right - 2 * kBarButtonWidth - 8, client.bottom - 3};
        DrawTextA(dc, m_info.c_str(), -1, &text,
                  DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        const char* labels[] = {"+", "-"};   // new anchor, delete
        for (int b = 0; b < 2; ++b) {
            const RECT r = BarButtonRect(client, b);
            const bool on = BarButtonEnabled(b);
            Fill(dc, r, RGB(255, 255, 255));
            Frame(dc, r, on ? RGB(0, 0, 0) : RGB(160, 160, 160));
            SetTextColor(dc, on ? RGB(0, 0, 0) : RGB(160, 160, 160));
            RECT label = r;
            DrawTextA(dc, labels[b], -1, &label,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // The bar's own font goes back into the device context before EndPaint releases it.
        SelectObject(dc, old);
    }
    void BarPress(POINT at)
    {
        RECT client{};
        GetClientRect(m_bar, &client);
        // The same rectangles and enabled test as in PaintBar are used, so a greyed button ignores
        // the press. The two rectangles do not overlap, so one press runs one command at most.
        for (int b = 0; b < 2; ++b) {
            const RECT r = BarButtonRect(client, b);
            if (at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom &&
                BarButtonEnabled(b))
                DoListCommand(b == 0 ? kHyperlinksNewAnchor : kHyperlinksDelete);
        }
    }

protected:
    [[nodiscard]] int RowCount() const override { return static_cast<int>(m_rows.size()); }
    void DrawRow(HDC dc, int row, const RECT& r) override
    {
        const HcmContext* context = CurrentContext();
        HcmItem* item = nullptr;
        // An item may have been removed since the rows were built; such a row is left blank until
        // the next reload.
        if (!context || row < 0 || static_cast<std::size_t>(row) >= m_rows.size() ||
            context->FindById(m_rows[static_cast<std::size_t>(row)].id, &item) != lc::kNoErr)
            return;
        // Selection wins over marking: a selected row is filled, and a row that is only marked
        // gets a frame in the same colour.
        const bool selected = row == m_selected;
        if (selected)
            Fill(dc, RECT{0, r.top, r.right, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        else if (item->marked)
            Frame(dc, RECT{1, r.top, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        const bool link = m_rows[static_cast<std::size_t>(row)].isLink;
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        if (const std::int16_t icon = link ? 0 : HyperlinksRowIcon(item->kind); icon && m_icons) {
            const HGDIOBJ old = SelectObject(dc, m_icons);
            const char c = HyperlinksIconChar(icon);
            // Half the spare height goes above the icon: a row 20 high leaves 4 pixels, so the
            // icon starts 2 below its top.
            const int top = r.top + (r.bottom - r.top - kIconSize) / 2;
            RECT cell{kIconLeft, top, kIconLeft + kIconSize, top + kIconSize};
            DrawTextA(dc, &c, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
        }
        RECT text{link ? kLinkIndent : kDestinationIndent, r.top, r.right - 13, r.bottom};
        DrawTextA(dc, item->name.c_str(), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    void ListMouse(UINT message, int row, POINT at, WPARAM) override
    {
        if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
            return;
        const HyperlinksRow& clicked = m_rows[static_cast<std::size_t>(row)];
        if (message == WM_LBUTTONDOWN) {
            // The id is copied because `clicked` refers into m_rows, which AfterChange replaces.
            const std::uint32_t id = clicked.id;
            SelectId(id);
            Refresh();
            HcmContext* context = CurrentContext();
            if (context && !clicked.isLink && at.x < kIconColumnWidth) {
                // A click on a destination's icon links the selection to it.
                std::uint32_t select = id;
                const bool alt = GetKeyState(VK_MENU) < 0;
                ShowHyperlinkError(LinkSelectionTo(context, id, alt, &select));
                AfterChange(select);
            }
        } else if (message == WM_LBUTTONDBLCLK && at.x >= kIconColumnWidth) {
            DoListCommand(kHyperlinksEdit);
        }
    }

private:
    static LRESULT BarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Messages sent before WM_CREATE find no pane stored and go to the default handler below.
        if (message == WM_CREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            return 0;
        }
        auto* pane = reinterpret_cast<HyperlinksPane*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (pane && message == WM_PAINT) {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            pane->PaintBar(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        if (pane && message == WM_LBUTTONDOWN) {
            pane->BarPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    static bool RegisterBarClass()
    {
        WNDCLASSA existing{};
        // The class is shared by all panes of this kind, and registering the same name twice would
        // fail, so a class found already counts as success.
        if (GetClassInfoA(0, kBarClass, &existing))
            return true;
        WNDCLASSA wc{};
        wc.lpfnWndProc = &BarProc;
        wc.lpszClassName = kBarClass;
        return RegisterClassA(&wc) != 0;
    }
    static RECT BarButtonRect(const RECT& client, int button)
    {
        // Button 1 sits 4 pixels from the right edge and button 0 another 20 to its left. In a
        // client width of 208 they span 186 to 204 and 166 to 184.
        const LONG right = client.right - 4 - (1 - button) * (kBarButtonWidth + 2);
        return RECT{right - kBarButtonWidth, 2, right, client.bottom - 2};
    }
    [[nodiscard]] bool BarButtonEnabled(int button) const
    {
        if (button == 0)
            return m_canAnchor;
        return CurrentContext() && SelectedId() != 0;
    }

    [[nodiscard]] std::uint32_t SelectedId() const
    {
        // 0 stands for no selection, and an index past the end of the rows gives 0 as well.
        return m_selected >= 0 && static_cast<std::size_t>(m_selected) < m_rows.size()
                   ? m_rows[static_cast<std::size_t>(m_selected)].id
                   : 0;
    }
    // Selects the row of item `id` (none when it has no row) and shows its info line.
    void SelectId(std::uint32_t id)
    {
        // The index is reset first, so an unknown id or 0 clears the selection. The loop does not
        // stop at a match: if an id has several rows, the last one is selected.
        m_selected = -1;
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (id != 0 && m_rows[i].id == id)
                m_selected = static_cast<int>(i);
        const HcmContext* context = CurrentContext();
        m_info = context && m_selected >= 0 ? HyperlinksItemInfo(*context, id) : std::string();
        if (m_bar)
            InvalidateRect(m_bar, nullptr, TRUE);
    }
    lc::ErrCode DeleteSelected(HcmContext* context, bool alt, std::uint32_t* select)
    {
        const std::uint32_t id = SelectedId();
        HcmItem* item = nullptr;
        // Having nothing selected and answering no both return kNoErr, so neither raises an alert,
        // and *select keeps the current item.
        if (id == 0 || context->FindById(id, &item) != lc::kNoErr)
            return lc::kNoErr;
        if (!alt) {
            char question[256];
            const std::string name = ShortName(item->name);
            FormatMenuLabel(question, sizeof question, lc::ResText(kDeleteQuestion), name.c_str());
            if (!AskHyperlinksQuestion(question))
                return lc::kNoErr;
        }
        // On this path *select receives the row to move to, since the deleted item's own row will
        // be gone after the reload.
        return DeleteHyperlinksItem(context, id, select);
    }

    // Rebuilt as a whole by Reload and never edited in place.
    std::vector<HyperlinksRow> m_rows;
    int m_selected = -1;
    HWND m_bar = 0;
    HFONT m_icons = 0;   // the icon font at the kind icons' size
    // Set by SelectId with the selection and drawn by PaintBar.
    std::string m_info;
    bool m_canAnchor = false;   // the new-anchor button and command 0
};

}  // namespace

std::unique_ptr<PalettePane> MakeHyperlinksPane(std::int16_t id, std::string title,
                                                std::uint16_t modeFlags)
{
    return std::make_unique<HyperlinksPane>(id, std::move(title), modeFlags);
}

lc::ErrCode CutInHyperlinksPane()
{
    const HWND focus = GetFocus();
    if (!focus)
        return lc::kNoErr;
    for (HyperlinksPane* pane : g_panes) {
        // The focus may be on the pane's window or on a child of it. A pane without a window or a
        // selected row is passed over.
        const HWND window = pane->Handle();
        if (!window || (focus != window && !IsChild(window, focus)) || pane->SelectedId() == 0)
            continue;
        // The command may still be declined in its question; the code returned is the same either
        // way.
        pane->DoPaletteCommand(kHyperlinksDelete);
        return kErrHyperContentRefused;
    }
    return lc::kNoErr;
}

lc::ErrCode RegisterHyperlinksPane()
{
    // If the factory cannot be registered, nothing after it is installed.
    if (const lc::ErrCode err = RegisterPaneFactory(kHyperlinksPane, &MakeHyperlinksPane);
        err != lc::kNoErr)
        return err;
    InstallNameDialog();
    InstallQuestionDialogs();
    return RegisterPaletteRefresh(PaletteRefreshStep::Hyperlinks, [] {
        for (HyperlinksPane* pane : g_panes) {
            // Reloading comes first, because the sync can only select an item that has a row. When
            // text is selected in the layout, its result replaces the selection the reload kept.
            pane->Reload();
            pane->SyncToTextSelection();
        }
    });
}
