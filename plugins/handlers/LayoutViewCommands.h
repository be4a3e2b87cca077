// More layout commands of scripts and plug-ins: the non-printing mark of the selected objects,
// the view centre, a column guide moved, redrawing held back, the go-to-page dialog, a master renamed, the second view option, the
// story of the selection edited, and the queries of the current page's ruler guides, column
// guides and page ids.
//
//   setobjectflag 1               the selected objects become non-printing (0: printing again)
//   deferredraw 0                 redrawing held back until "deferredraw 1" (negative: 1)
//   gotopagedialog                the Go to Page dialog
//   renamemaster "A" "B" 0        master A is called B (flag 1: B existing already is no error)
//   setpubflag1000 1              the scroll bars and the page icons shown (0 hidden)
//   editstory                     the story of the selection in a story window
//   clear2                        the character after the insertion point (the selected
//                                 objects with an object tool)
//   windowarrangeone / windowarrangetwo   the windows tiled / cascaded (in the story editor
//                                 the publication's story windows)
//   setviewcenter 100 150         the view centred on that point (from the zero point)
//   movecolumnguide 1 2 90 0      column guide 1 (its edge 0 or 2: the gutter's first or second
//                                 line) to 90 from the zero point, on page 1 left, 2 right (0:
//                                 the page shown)
//   rulerguides / rulerguides2    the horizontal / vertical ruler guides: count, then positions
//                                 from the zero point
//   columnguides                  the column count, then each column's edges from the zero point
//   columnguides2                 the column words of the left and right page: run-down flags
//                                 and counts
//   pageidornumber ID             the page number of a page id
//   pageidornumber2 N             the page id of a page number
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>

// The command ids the queries tell their variants apart by.
inline constexpr std::int16_t kCmdColumnWords = 2250;
inline constexpr std::int16_t kCmdVerticalRulerGuides = 2700;
inline constexpr std::int16_t kCmdPageNumberOfId = 3534;
inline constexpr std::int16_t kCmdPageIdOfNumber = 3533;

lc::ErrCode CmdSetObjectFlag(CMDCONTEXT* c);
lc::ErrCode CmdDeferRedraw(CMDCONTEXT* c);
lc::ErrCode CmdGoToPageDialog(CMDCONTEXT* c);
lc::ErrCode CmdRenameMaster(CMDCONTEXT* c);
lc::ErrCode CmdSetPubFlag1000(CMDCONTEXT* c);
lc::ErrCode CmdEditStory(CMDCONTEXT* c);
lc::ErrCode CmdSetViewCenter(CMDCONTEXT* c);
lc::ErrCode CmdMoveColumnGuide(CMDCONTEXT* c);
lc::ErrCode CmdWindowArrangeOne(CMDCONTEXT* c);
lc::ErrCode CmdWindowArrangeTwo(CMDCONTEXT* c);
// The `count` characters after the insertion point deleted (in the story editor, at its
// cursor); a failure is shown with alert context 8101 and answered.
[[nodiscard]] lc::ErrCode DeleteTextForward(std::int16_t* toolState, std::uint32_t count);
// Clear of the geometry commands: the character after the insertion point, else the selected
// objects.
lc::ErrCode CmdClearForward(CMDCONTEXT* c);
lc::ErrCode QueryRulerGuides(CMDCONTEXT* c);
lc::ErrCode QueryColumnGuides(CMDCONTEXT* c);
lc::ErrCode QueryPageIdOrNumber(CMDCONTEXT* c);
