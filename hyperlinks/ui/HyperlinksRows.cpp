/*
 * Flattens the context's items into the pane's rows and carries out the jump for a row: a URL
 * destination opens in the browser, another item is found through its source in the publication.
 */
#include "hyperlinks/ui/HyperlinksRows.h"

#include "hyperlinks/links/LinkList.h"
#include "hyperlinks/online/BrowserHandOff.h"

std::vector<HyperlinksRow> BuildHyperlinksRows(const HcmContext& context)
{
    std::vector<HyperlinksRow> rows;
    for (std::size_t i = 0; i < context.Count(); ++i) {
        const HcmItem* item = context.At(i);
        if (!item->listed || !IsDestinationKind(item->kind))
            continue;
        rows.push_back({item->id, false});
        // A hyperlink gets a row under each listed destination that refers to it, so its id can
        // occur more than once.
        for (const HcmItem* partner : item->Refs())
            if (IsHyperlinkKind(partner->kind) && partner->listed)
                rows.push_back({partner->id, true});
    }
    return rows;
}

lc::ErrCode GoToHyperlinksRow(const HcmContext& context, const HyperlinksRow& row)
{
    HcmItem* item = nullptr;
    if (const lc::ErrCode err = context.FindById(row.id, &item); err != lc::kNoErr)
        return err;
    if (item->kind == kHcmKindUrl)
        return OpenUrlInBrowser(item->name);
    const lc::ErrCode err = GoToDestinationOf(item->source);
    if (err != lc::kNoErr) {
        ShowLinkJumpError(err);
        return err;
    }
    return RefreshHyperlinkState();
}
