// The commands of the hyperlinks palette's menu, numbered by their places in it (3, 7 and 9
// are separators), and what they do that is not the pane's: deleting an item, importing the
// anchors of an HTML file or of a web page, a new URL destination, the info line of an item.
//
//   SetHyperlinksUrlAsker(&RunEnterUrlDialog);   // once, by the shell
//   lc::ErrCode err = ImportAnchorsFromUrl(CurrentContext(), &added);
#pragma once

#include "hyperlinks/HyperContent.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <string>

inline constexpr unsigned kHyperlinksNewAnchor = 0;
inline constexpr unsigned kHyperlinksDelete = 1;
inline constexpr unsigned kHyperlinksLinkTo = 2;
inline constexpr unsigned kHyperlinksImportFile = 4;
inline constexpr unsigned kHyperlinksImportUrl = 5;
inline constexpr unsigned kHyperlinksNewUrl = 6;
inline constexpr unsigned kHyperlinksEdit = 8;
inline constexpr unsigned kHyperlinksGoTo = 10;
inline constexpr unsigned kHyperlinksMenuSize = 11;
// The menu's labels by command (0: a separator).
inline constexpr std::uint32_t kHyperlinksMenuLabels[kHyperlinksMenuSize] = {
    13003, 13004, 13005, 0, 13006, 13007, 13008, 0, 13009, 0, 13010};
// The initial text of a new URL destination.
inline constexpr std::uint32_t kNewUrlText = 13034;

// The URL entry the web-page import and the new URL destination ask with (the shell's URL
// dialog: true on OK, *url the URL); without one nothing is asked and nothing happens.
using HyperlinksUrlAsker = bool (*)(std::string* url);
void SetHyperlinksUrlAsker(HyperlinksUrlAsker asker);
[[nodiscard]] bool AskHyperlinksUrl(std::string* url);

// Takes the item out of the list (kept with its links in the removed list, so that the undo
// can put it back) and answers the id of the row to select afterwards: after a hyperlink the
// row that now stands in its place when it is a hyperlink, else the row above; after a
// destination the row in its place, else the nearest destination above (0: none).
[[nodiscard]] lc::ErrCode DeleteHyperlinksItem(HcmContext* context, std::uint32_t id,
                                               std::uint32_t* selectNext);

// The anchors of the web page at a URL the user types: downloaded into a folder of its own,
// scanned as ImportAnchorsFromHtmlFile does, and deleted with its folder. kErrRefused when
// the user cancelled (nothing asked: no asker); a failed download has shown its alert.
lc::ErrCode ImportAnchorsFromUrl(HcmContext* context, std::int32_t* added);

// A new URL destination from a URL the user types (initially string 13034); *id its id.
lc::ErrCode NewUrlDestination(HcmContext* context, std::uint32_t* id);

// Shows a hyper-content code as the alert 7801 with the code's message; the user's cancel
// (25003) and kNoErr show nothing.
void ShowHyperlinkError(lc::ErrCode code);

// The bar's info line for an item: a URL destination says so; another item names its page
// when its object can be found, else that it is on no page.
[[nodiscard]] std::string HyperlinksItemInfo(const HcmContext& context, std::uint32_t id);
// The page number of an object's page (GetSegPageId's answer): a page's number as the
// publication numbers its pages, kPasteboardPageNumber for the pasteboard, kPageNumberMaster
// for a master page, 0 when the page cannot be found.
inline constexpr std::int32_t kPageNumberMaster = -1;
[[nodiscard]] std::int32_t ItemPageNumber(std::int32_t pageId, bool onMaster);
// The info line of an item on the page of that number ("%ld"; the pasteboard, 0x7FF2 and
// 65535; a master page; 0 or less: on no page).
[[nodiscard]] std::string InfoLineOfPage(std::int32_t number);
// The page of the text block that holds a text source's marker, as InfoLineOfPage takes it
// (0: none, the marker or its story is not there, or the text is placed nowhere).
[[nodiscard]] std::int32_t TextItemPageNumber(const LinkRef& source);
