#include "app/OleHooks.h"

#include "app/CommandState.h"
#include "app/framework/Alerts.h"
#include "app/framework/DialogRunner.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/EditOriginal.h"
#include "exchange/ole/objects/OleObjects.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/Controls.h"
#include "platform/win/Dialog.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cstring>

namespace {

constexpr int kInsertObjectDialog = 781;
constexpr int kItemPath = 4;
constexpr int kItemBrowse = 5;
constexpr int kItemLink = 6;
constexpr int kPathSize = 260;
constexpr std::uint16_t kBrowseTitle = 781;
// The Edit menu's verb item (command 788) while an OLE object is selected: rule 17 of the
// command states, and the text of the package server's verb.
constexpr std::uint16_t kVerbRule = 17;
constexpr std::uint32_t kPackageVerbText = 50120;
constexpr std::uint32_t kNoVerbText = 50121;

void BrowseForFile(HWND dialog)
{
    char path[kPathSize] = {};
    GetDlgItemTextA(dialog, kItemPath, path, sizeof path);
    const std::string title = lc::ResText(kBrowseTitle);
    static const char kFilter[] = "*\0*\0";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameA(&ofn))
        SetDlgItemTextA(dialog, kItemPath, path);
}

INT_PTR InsertObjectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    static InsertObjectChoice* choice = nullptr;
    switch (message) {
    case WM_INITDIALOG:
        choice = reinterpret_cast<InsertObjectChoice*>(lParam);
        SetDlgItemTextA(dialog, kItemPath, choice->path.c_str());
        CheckDlgButton(dialog, kItemLink, choice->link ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kItemBrowse:
            BrowseForFile(dialog);
            return TRUE;
        case IDOK: {
            char path[kPathSize] = {};
            GetDlgItemTextA(dialog, kItemPath, path, sizeof path);
            if (path[0] == '\0')
                return TRUE;   // nothing to insert yet: the dialog stays
            choice->path = path;
            choice->link = IsDlgButtonChecked(dialog, kItemLink) == BST_CHECKED;
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

InsertObjectChoice& LastChoice()
{
    static InsertObjectChoice choice;
    return choice;
}

}  // namespace

void InsertObjectCommand()
{
    InsertObjectChoice choice = LastChoice();
    if (!RunInsertObjectDialog(&choice))
        return;
    LastChoice().link = choice.link;   // the box is remembered, the file is not
    // The new object comes selected, alone.
    lc::IgnoreCode(ClearSelection(&CurrentToolState(), -1), "an object left selected harms nothing");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t id = -1;
    const lc::ErrCode err = CreateOleObjectFromFile(
        &ctx, choice.link ? kOleKindLinkToFile : kOleKindFromFile, choice.path.c_str(), &id);
    if (err != lc::kNoErr) {
        ErrorAlert(0, kAlertOleObject, err);
        return;
    }
    // The page object was drawn before its presentation was written: draw it again.
    const std::uint32_t count = FSGetListElementCount(ctx.pageObjects);
    for (std::uint32_t i = count; i-- > 0;) {
        SEGMENT seg{};
        if (FSReadBytes(ctx.pageObjects, static_cast<std::int32_t>(i), 1, &seg) == lc::kNoErr &&
            GetSegKind(seg) == kSegKindEmbedded && seg.graphic.linkId == id) {
            InvalSegment(&seg);
            break;
        }
    }
}

std::uint16_t SelectionLinkKind()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKREC link{};
    return FindSelectedOleObject(&ctx, nullptr, &link) ? OleLinkKind(link) : std::uint16_t{0};
}

void DoOleVerb(std::int16_t verb)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t id = -1;
    if (!FindSelectedOleObject(&ctx, &id, nullptr))
        return;
    if (const lc::ErrCode err = RunOleObjectVerb(&ctx, id, verb, nullptr); err != lc::kNoErr)
        ErrorAlert(0, kAlertOleObject, err);
}

namespace {

// The link of the one selected element: an OLE object's, or a placed file's. A link of kind
// 0 answers the option bit when it has a source of its own, whose options can be set.
bool FindSelectedLink(std::uint8_t* record, std::uint16_t* kindWord)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKREC link{};
    if (!FindSelectedOleObject(&ctx, nullptr, &link)) {
        std::int32_t linkId = -1;
        LINKINFO info{};
        if (FindSelectionLinkId(&ctx, &linkId) != lc::kNoErr ||
            GetLinkSpec(&ctx, linkId, &info) != lc::kNoErr)
            return false;
        link = info.rec;
    }
    static_assert(sizeof link == kLinkRecordSize);
    std::memcpy(record, &link, sizeof link);
    *kindWord = link.kindWord;
    if ((link.kindWord & kLinkKindMask) == 0 && HasLinkSource(link))
        *kindWord = static_cast<std::uint16_t>(*kindWord | kLinkOptionBit);
    return true;
}

using FillMenuHook = bool (*)(HMENU, std::uint16_t, std::uint16_t);
FillMenuHook& PreviousFillMenu()
{
    static FillMenuHook previous = nullptr;
    return previous;
}

// The verb item of the selected object, from the verbs it has: the package server's one verb,
// enabled; an object whose server cannot run here has none, and the item is greyed.
bool FillVerbMenu(HMENU menu, std::uint16_t rule, std::uint16_t command)
{
    if (rule != kVerbRule)
        return PreviousFillMenu() ? PreviousFillMenu()(menu, rule, command) : false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::int32_t id = -1;
    const bool verbs =
        FindSelectedOleObject(&ctx, &id, nullptr) && !OleObjectVerbs(&ctx, id).empty();
    SetMenuItemTextRes(menu, command, verbs ? kPackageVerbText : kNoVerbText);
    EnableMenuItem(menu, command, MF_BYCOMMAND | (verbs ? MF_ENABLED : MF_GRAYED));
    return true;
}

}  // namespace

bool RunInsertObjectDialog(InsertObjectChoice* choice)
{
    if (!choice)
        return false;
    return RunTemplateDialog(kInsertObjectDialog, &InsertObjectProc, choice) == IDOK &&
           !choice->path.empty();
}

void InstallOleCommands()
{
    CommandStateHooks state = GetCommandStateHooks();
    state.findLink = &FindSelectedLink;
    if (state.fillMenu != &FillVerbMenu) {
        PreviousFillMenu() = state.fillMenu;
        state.fillMenu = &FillVerbMenu;
    }
    SetCommandStateHooks(state);
}
