/*
 * Carries out commands on a publication's hyper-content (deleting an item, importing a web page's
 * anchors, making a URL destination) and words the info line and error alert that go with them.
 * Both URL commands get their address through one replaceable callback and return kErrRefused when
 * it is unset or declines. The import runs in a fixed order: ask, make a scratch folder, show the
 * notice, download, scan. For the info line an item is first reduced to a page number, with
 * special values for master page, pasteboard and no page, which InfoLineOfPage then turns into
 * text.
 */
#include "hyperlinks/ui/HyperlinksCommands.h"

#include "hyperlinks/TextLinkMarkers.h"
#include "hyperlinks/online/OnlinePrefs.h"
#include "hyperlinks/online/WebDocument.h"
#include "hyperlinks/ui/HtmlAnchorScanner.h"
#include "hyperlinks/ui/HyperlinksRows.h"
#include "hyperlinks/ui/QuestionDialogs.h"

#include "app/framework/DialogRunner.h"

#include "foundation/ResourceStrings.h"

#include "store/PageRecords.h"
#include "store/Predicates.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/Threads.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Shared by the whole program and null until SetHyperlinksUrlAsker is called; until then
// AskHyperlinksUrl answers false.
HyperlinksUrlAsker g_asker = nullptr;



// The info line's texts: a URL destination (13038 with 13037), an item on a page (13012
// with the page), on no page (13012 with 13055).
constexpr std::uint32_t kInfoUrlFormat = 13038;
constexpr std::uint32_t kInfoUrlKind = 13037;
constexpr std::uint32_t kInfoPageFormat = 13012;
constexpr std::uint32_t kInfoNoPage = 13055;
// An item on the pasteboard (13045) or on a master page (13046).
constexpr std::uint32_t kInfoPasteboard = 13045;
constexpr std::uint32_t kInfoMasterPage = 13046;

// Puts the argument into a resource text at its %s. A text without %s is returned as it is, and an
// empty one gives the argument alone, so a missing resource still shows something. The formatted
// result is cut to 255 bytes.
std::string Formatted(std::uint32_t format, const std::string& argument)
{
    const std::string text = lc::ResText(format);
    char out[256] = {};
    if (text.find("%s") == std::string::npos)
        return text.empty() ? argument : text;
    std::snprintf(out, sizeof out, text.c_str(), argument.c_str());
    return out;
}

// A folder of its own under the temporary folder, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code ec;
        // mkdtemp writes the unique name over the six X characters in place, so pattern holds the
        // real path afterwards. On failure m_path stays empty, which is what callers test.
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "lc65k-web-XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        // The error_code form is used so that a failed removal does not throw out of the
        // destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // Not copyable, because each copy's destructor would remove the same folder, possibly while
    // another still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

void SetHyperlinksUrlAsker(HyperlinksUrlAsker asker)
{
    g_asker = asker;
}

bool AskHyperlinksUrl(std::string* url)
{
    return g_asker && url && g_asker(url);
}

// Removes the item and suggests the row to select next, by comparing the row lists from before and
// after. *selectNext stays 0 on failure or when no rows are left. An id that has no row is refused
// before anything is removed.
lc::ErrCode DeleteHyperlinksItem(HcmContext* context, std::uint32_t id, std::uint32_t* selectNext)
{
    if (selectNext)
        *selectNext = 0;
    if (!context)
        return lc::Fail(kErrHcmNoContext);
    const std::vector<HyperlinksRow> before = BuildHyperlinksRows(*context);
    std::size_t at = before.size();
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i].id == id)
            at = i;
    if (at == before.size())
        return lc::Fail(kErrHcmNotFound);
    const bool wasLink = before[at].isLink;
    if (const lc::ErrCode err = context->Remove(id); err != lc::kNoErr)
        return err;
    const std::vector<HyperlinksRow> after = BuildHyperlinksRows(*context);
    if (!selectNext || after.empty())
        return lc::kNoErr;
    // After a link, the link that moved up into its place is chosen, otherwise the row above. With
    // rows D1, L1, L2, D2, deleting L1 (row 1) selects L2; deleting L2 (row 2) finds D2 there,
    // which is no link, and so selects L1.
    if (wasLink) {
        if (at < after.size() && after[at].isLink)
            *selectNext = after[at].id;
        else if (at > 0)
            *selectNext = after[std::min(at, after.size()) - 1].id;
        return lc::kNoErr;
    }
    if (at < after.size()) {
        *selectNext = after[at].id;
        return lc::kNoErr;
    }
    // The deleted destination was at the end, so the last remaining destination is chosen, passing
    // over link rows: with D1, L1, D2, deleting D2 selects D1. The index is tested before it is
    // decremented, so it does not wrap below 0.
    for (std::size_t i = after.size(); i-- > 0;)
        if (!after[i].isLink) {
            *selectNext = after[i].id;
            break;
        }
    return lc::kNoErr;
}

lc::ErrCode ImportAnchorsFromUrl(HcmContext* context, std::int32_t* added)
{
    if (added)
        *added = 0;
    if (!context)
        return lc::Fail(kErrHcmNoContext);
    std::string url;
    if (!AskHyperlinksUrl(&url))
        return lc::kErrRefused;
    // Has to outlive the import below, since the downloaded file lies in it; the folder goes on
    // every return from here on.
    const ScratchFolder folder;
    if (folder.Path().empty()) {
        ShowWebAlert({7563, 7608});
        return kErrDownloadFailed;
    }
    OnlinePrefs prefs = OnlinePrefsNow();
    // The preferences are stored only when the notice has just been switched off, so a plain OK
    // writes nothing.
    if (!prefs.skipDownloadNotice && IsAppActive()) {
        RunDownloadNotice(&prefs.skipDownloadNotice);
        if (prefs.skipDownloadNotice)
            StoreOnlinePrefs(prefs);
    }
    std::string path;
    if (const lc::ErrCode err = DownloadUrl(url, folder.Path(), &path, DownloadLimitsOf(prefs));
        err != lc::kNoErr)
        return err;
    const lc::ErrCode err = ImportAnchorsFromHtmlFile(context, path, added);
    if (err == kErrHtmlFileOpen)
        ShowWebAlert({kErrHtmlFileOpen, kHtmlFileOpenReason});
    return err;
}

lc::ErrCode NewUrlDestination(HcmContext* context, std::uint32_t* id)
{
    if (id)
        *id = 0;
    if (!context)
        return lc::Fail(kErrHcmNoContext);
    // The resource text is what the asker is given to start from, and the answer replaces it in
    // the same string.
    std::string url = lc::ResText(kNewUrlText);
    if (!AskHyperlinksUrl(&url))
        return lc::kErrRefused;
    return CreateUrlDestination(context, url, id);
}

void ShowHyperlinkError(lc::ErrCode code)
{
    // Nothing is shown for success, for kErrHcmDeclined, or when no shell services are registered.
    const ShellServices* shell = nullptr;
    if (code == lc::kNoErr || code == kErrHcmDeclined || GetServices(&shell) != lc::kNoErr)
        return;
    shell->errorAlertWithReason(static_cast<std::int16_t>(kHcmAlertContext),
                                static_cast<std::int16_t>(HyperContentMessageId(code)));
}

std::string HyperlinksItemInfo(const HcmContext& context, std::uint32_t id)
{
    HcmItem* item = nullptr;
    if (context.FindById(id, &item) != lc::kNoErr)
        return {};
    // URL destinations are dealt with first because they have no source to look up. Text sources
    // come next, since their page follows from a marker and not from a segment's key.
    if (item->kind == kHcmKindUrl)
        return Formatted(kInfoUrlFormat, lc::ResText(kInfoUrlKind));
    if (item->source.kind == kHcmTextSource)
        return InfoLineOfPage(TextItemPageNumber(item->source));
    SEGREF ref{};
    std::int32_t pageId = 0;
    std::int32_t onMaster = 0;
    if (FindSegByKey(item->source.key, &ref) == 0xFFFF ||
        GetSegPageId(&ref, &pageId, &onMaster) != 0)
        return Formatted(kInfoPageFormat, lc::ResText(kInfoNoPage));
    const std::int32_t number = ItemPageNumber(pageId, onMaster != 0);
    return InfoLineOfPage(number);
}

// Finds the marker's present position in the text and asks the edit services for its page. The
// answer 0 means no page, which InfoLineOfPage words accordingly.
std::int32_t TextItemPageNumber(const LinkRef& source)
{
    std::uint32_t position = 0;
    const EditServices* edit = nullptr;
    if (!FindMarkerPosition(CurrentPub().store, source.key, source.id, &position) ||
        GetServices(&edit) != lc::kNoErr)
        return 0;
    const std::int16_t page =
        edit->findPageOfTextPos(source.key, static_cast<std::int32_t>(position));
    // Text in an in-line graphic, not placed, or on a hidden layer has no page to show.
    if (page < 0 || page == kPageOfTextInInline || page == kPageOfTextNotPlaced ||
        page == kPageOfTextNotPlaced + 1)
        return 0;
    if (page >= kFirstMasterPageNumber && page < kPageOfTextShown)
        return kPageNumberMaster;
    return page;
}

// The special numbers are compared before the ordinary ones, so they are not printed as page
// numbers; 65535 counts as the pasteboard too.
std::string InfoLineOfPage(std::int32_t number)
{
    if (number == kPageNumberMaster)
        return lc::ResText(kInfoMasterPage);
    if (number == kPasteboardPageNumber || number == 65535)
        return lc::ResText(kInfoPasteboard);
    if (number <= 0)
        return Formatted(kInfoPageFormat, lc::ResText(kInfoNoPage));
    return Formatted(kInfoPageFormat, std::to_string(number));
}

std::int32_t ItemPageNumber(std::int32_t pageId, bool onMaster)
{
    if (onMaster)
        return kPageNumberMaster;
    if (pageId == kPasteboardPageId)
        return kPasteboardPageNumber;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST pages = 0;
    // Page ids are turned into numbers through the current publication's page list. Without a
    // store, without that list, or with an id not in it, the answer is 0, for no page.
    if (ctx.store == 0 || FSOpenList(ctx.store, CurrentPub().settings.pageListId, 0, &pages) !=
                              lc::kNoErr)
        return 0;
    // Closes the list on leaving the function, so it must come after the successful open.
    ListCloser closer(pages);
    const std::int32_t number = PageIdToIndex(pages, pageId, false);
    return number < 0 ? 0 : number;
}
