// The PDF export data of plug-ins: an iteration over the entries a PDF writer adds to the job
// (anchor texts, link areas, link annotations), opened with BeginPdfExportData, which answers
// the handle of its state, and closed with EndPdfExportData.
//
//   beginpdfexportdata 16       entries per call (0..32767, but 1: a call that may deliver
//                               no entry while more remain would never move on)
//   endpdfexportdata H
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The state an iteration keeps between calls, in a movable block the plug-in holds by handle.
struct PdfExportState {
    std::uint32_t bookEntry;      // 0: where a resumed call continues in the book list
    std::uint32_t storyIndex;     // 4
    std::uint32_t runIndex;       // 8
    std::uint32_t textPos;        // 12
    std::int16_t limit;           // 16: entries per call, fixed at the start
    std::int16_t pageOffsetOn;    // 18
    std::int16_t pageOffset;      // 20
    std::int16_t bookMode;        // 22: the print settings ask for the whole book
    std::int16_t more;            // 24
    std::int16_t currentInBook;   // 26
    std::uint32_t homeStore;      // 28
    std::int16_t itemPage;        // 32
    std::int16_t itemIndex;       // 34
    std::uint32_t itemList;       // 36: handle ids in place of the pointers
    std::uint32_t linkCursor;     // 40
    std::uint32_t linkArray;      // 44
    std::uint32_t reserved;       // 48: 0
};
#pragma pack(pop)
static_assert(sizeof(PdfExportState) == 52);
static_assert(offsetof(PdfExportState, limit) == 16 && offsetof(PdfExportState, homeStore) == 28);
static_assert(offsetof(PdfExportState, reserved) == 48);

lc::ErrCode BeginPdfExportData(CMDCONTEXT* c);
lc::ErrCode EndPdfExportData(CMDCONTEXT* c);
