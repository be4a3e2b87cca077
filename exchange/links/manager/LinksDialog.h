// File > Links: the Links dialog (43), a sorted list of the publication's links with their
// status, kind and page, an information line for the selected link, and the buttons that
// relink (Link information, or a double click on the row), set the options of, unlink or
// update the selected link, or update all modified links.
//
//   LinksCommand();   // the menu command: the dialog, then the publication's views redrawn
//
// A row is five columns (status mark, name, kind, page, update mark) joined by tabs; rows sort
// by name and kind in collation order, then by the page as a number.
#pragma once

#include "exchange/links/LinkRecords.h"
#include "platform/base/ErrCode.h"
#include "store/PubContext.h"
#include "store/Segment.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kLinksDialog = 43;
inline constexpr int kLinksItemInfo = 3;
inline constexpr int kLinksItemOptions = 4;
inline constexpr int kLinksItemUnlink = 5;
inline constexpr int kLinksItemUpdate = 6;
inline constexpr int kLinksItemUpdateAll = 7;
inline constexpr int kLinksItemList = 11;
inline constexpr int kLinksItemLine = 13;
inline constexpr std::int16_t kAlertLinksFill = 8901;
inline constexpr std::int16_t kAlertLinkUpdate = 8903;
inline constexpr std::int16_t kAlertLinkUnlink = 8912;
// Unlinking an object link whose copy is not kept: store a copy first (Yes, No, Cancel) when
// its file is there, else go on without one (OK, Cancel).
inline constexpr int kQueryUnlinkStoreFirst = 32;
inline constexpr int kQueryUnlinkUnstored = 33;
inline constexpr char kLinkColumnSeparator = '\t';

struct LinkRow {
    std::string text;     // the five columns
    std::int32_t id = -1;
};

// The texts of a link's row and information line; the name column is the file's name.
[[nodiscard]] std::string LinkNameColumn(const LINKREC& rec);
// What the kind column reads besides the link's record and status: the name of the filter
// record a format code of 500 + n names, an OLE object's user type (its class record), and
// the holder's kind (0 when no object holds the link), image-type byte (61) and word 82.
struct LinkKindFacts {
    std::string filterName;
    std::string oleUserType;
    std::uint8_t holderKind = 0;
    std::uint8_t imageType = 0;
    std::uint16_t holderWord82 = 0;
    // The placed graphic lists files it depends on (DependentFiles.h); one of them is missing.
    bool dependentFiles = false;
    bool dependentMissing = false;
};
// The kind column (at most 32 characters): an OLE object's user type; a text link's kind; by
// the format code a built-in format's name or the filter's; an image's colour details after
// ": "; the filter-missing mark last. Records that carry their holder's kind as the format
// code (as placing writes them) are named by the holder's kind and the file's extension.
[[nodiscard]] std::string LinkKindName(const LINKINFO& info, const LinkKindFacts& facts);
// The facts of link `rec` from the current store: its filter record and `holder` (may be
// null), and the holder's dependent files.
[[nodiscard]] LinkKindFacts ReadLinkKindFacts(const PUBCONTEXT* ctx, const LINKREC& rec,
                                              const SEGMENT* holder);
[[nodiscard]] std::string LinkStatusMark(const LINKINFO& info, const LinkKindFacts& facts = {});
[[nodiscard]] std::string LinkUpdateMark(const LINKINFO& info);
// A row's page column: `page` as a number or a page's name (foundation/PageNumbers), on a
// master page the master's name; kLinkPageUnknown shows the unknown mark.
inline constexpr std::int32_t kLinkPageUnknown = -1;
[[nodiscard]] std::string LinkRowText(const LINKINFO& info, std::int32_t page = kLinkPageUnknown,
                                      bool onMaster = false, const LinkKindFacts& facts = {});
// The page of a link's first use: a text link's is that of its story's first text block
// (0x7FF4 for a story never composed), an object link's that of its holder (FindLinkHolder).
// kLinkPageUnknown where it cannot be told.
[[nodiscard]] lc::ErrCode LinkPageOf(const PUBCONTEXT* ctx, const LINKINFO& info,
                                     std::int32_t* page, bool* onMaster);
// A listed link's status with its holder's state (UpdateLinkState), its page (LinkPageOf) and
// what its kind column reads (may be null).
[[nodiscard]] lc::ErrCode ReadListedLink(const PUBCONTEXT* ctx, std::int32_t linkId,
                                         LINKINFO* info, std::int32_t* page, bool* onMaster,
                                         LinkKindFacts* facts = nullptr);
// The information line; for a graphic with dependent files (facts) whether they are all there.
[[nodiscard]] std::string LinkInfoLine(const LINKINFO& info, const LinkKindFacts& facts = {});
// Whether the dialog's Unlink takes the link: one with a file that is not an OLE object.
[[nodiscard]] bool CanUnlinkFromDialog(const LINKINFO& info);
// Negative, 0 or positive as row a sorts before, with or after row b.
[[nodiscard]] int CompareLinkRows(const std::string& a, const std::string& b);
// Where a row goes among sorted rows: before the first that sorts after it.
[[nodiscard]] std::size_t LinkRowPlace(const std::vector<LinkRow>& rows, const std::string& text);

// The rows of the current publication's links that are listed (those with a source), sorted;
// *modified the number of them that are modified.
[[nodiscard]] lc::ErrCode CollectLinkRows(std::vector<LinkRow>* rows, std::int32_t* modified);

// Updates every modified link of the current publication through the link walk, the update
// question answered for all (the edits of a publication's copy are still asked about); each
// failure is shown for its link. *changed when anything changed; *shown (may be null) when the
// answered failure was shown already. With `progress`, one level of the progress indicator.
[[nodiscard]] lc::ErrCode UpdateAllLinks(bool* changed, bool* shown = nullptr,
                                         bool progress = false);
// The lines of Update all's progress: the updates, then the list filled again.
inline constexpr std::uint16_t kUpdateAllProgressText = 10769;
inline constexpr std::uint16_t kLinksListProgressText = 10771;

// Installs the procedures of the dialog and of the link options it opens.
void InstallLinksDialog();
void LinksCommand();
