// Mending stored references of the current publication that name nothing: colour numbers
// past the colour list, style keys of missing styles, malformed index markers and topics,
// link keys of missing link records, and link records nothing uses. Run by the paragraph
// rules command; it reports to the user only by the system's alert sound.
//
//   RepairReport report;
//   lc::ErrCode err = RepairPublicationRefs(&report);   // beeps once, twice or three times
//   if (report.Changed()) ... report.Total() references were mended ...
//
// Each pass answers kNoErr or its first failure, and adds what it mended to the report (a
// pass that fails keeps the counts of what it mended before). A list that is not of the
// record type expected answers kErrStoreWrongType (20517).
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// What the passes mended, by kind.
struct RepairReport {
    std::int32_t styleColors = 0;      // colours of style records set to the default colour
    std::int32_t styleKeys = 0;        // style keys of style records mended
    std::int32_t runColors = 0;        // colours of TypeSpec and ParaSpec runs
    std::int32_t runStyleKeys = 0;     // style keys of ParaSpec runs set to none
    std::int32_t markers = 0;          // index markers mended (a run counts once)
    std::int32_t xrefTopics = 0;       // topic ids of cross-references replaced
    std::int32_t storyLinks = 0;       // story link keys set to none
    std::int32_t objectLinks = 0;      // objects given a new link record
    std::int32_t linksDeleted = 0;     // link records nothing used, deleted
    bool defaultTopicMade = false;     // the default topic was added to the topic list

    [[nodiscard]] std::int32_t Total() const
    {
        return styleColors + styleKeys + runColors + runStyleKeys + markers + xrefTopics +
               storyLinks + objectLinks + linksDeleted;
    }
    [[nodiscard]] bool Changed() const { return Total() != 0 || defaultTopicMade; }
};

// The colour a colour number past the colour list becomes (the default colour).
inline constexpr std::int16_t kRepairDefaultColor = 3;
// The program string that names the default index topic made for markers whose topic is
// gone.
inline constexpr std::uint32_t kDefaultTopicString = 10587;

// The four passes in order, then the alert sound: three times when a pass failed, twice when
// any pass mended something, once otherwise. Answers the first failure; the passes after a
// failed one still run. `report` may be null.
[[nodiscard]] lc::ErrCode RepairPublicationRefs(RepairReport* report);

// The style records: colours of the TypeSpec and of the enabled paragraph rules, the
// ParaSpec's style key (becomes the style's own key) and the based-on, next, backup and
// replacement keys (cleared when they name no style).
[[nodiscard]] lc::ErrCode RepairStyleRefs(RepairReport* report);
// Every story's runs: ParaSpec style keys naming no style become -1, colours past the list
// become the default colour; then its index markers (RepairIndexMarkers).
[[nodiscard]] lc::ErrCode RepairStoryRunRefs(RepairReport* report);
// The topic ids of the index cross-references that name no topic become the default topic.
[[nodiscard]] lc::ErrCode RepairIndexXrefs(RepairReport* report);
// Link keys of stories and of placed objects (on every page and master page, on the
// pasteboard, in frames and anchored in text) checked against the link records: a story's
// dangling key becomes -1, an object's gets a new link record; link records nothing names
// are deleted.
[[nodiscard]] lc::ErrCode RepairObjectLinks(RepairReport* report);
