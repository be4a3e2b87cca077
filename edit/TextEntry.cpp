/*
 * Sets up text editing before a story exists: the caret is worked out from the default specs and a
 * rectangle alone, without any composed line. EnterTextEdit copies the publication defaults into
 * the shared TextEditState, takes the rectangle from NewTextRectAt and the depth from
 * FirstLineDepth, and has PrepareCaretGeometry turn these into the selection's ends. LocateCaret
 * reads the typing specs back from that state, so they must be filled in before it runs.
 * SetTextToolHooks hands the entry points to the tool dispatch.
 */
#include "edit/TextEntry.h"

#include "edit/TextCaret.h"
#include "edit/TextClick.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/PageRecords.h"
#include "text/TextSpecs.h"
#include "tools/Autoflow.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"
#include "view/ViewTransform.h"

#include <cstring>

namespace {

// Bit 0 of the state record's word 2452: new text is vertical.
constexpr std::uint16_t kSetupVerticalText = 0x0001;
// Off the pages: a new block two inches wide, one inch deep.
constexpr std::int16_t kLooseBlockWidth = 2880;
constexpr std::int16_t kLooseBlockDepth = 1440;

lc::TypeSpec TypingType()
{
    lc::TypeSpec spec{};
    std::memcpy(&spec, TextEdit().typingTypeSpec, sizeof spec);
    return spec;
}

lc::ParaSpec TypingPara()
{
    lc::ParaSpec spec{};
    std::memcpy(&spec, TextEdit().typingParaSpec, sizeof spec);
    return spec;
}

}  // namespace

// The base value is the size, or with a nonzero option the leading; automatic leading is a
// percentage of the size, rounded. Size 120 at 120 percent gives (14400 + 50) / 100 = 144. Option
// 2 returns that value as it is, the others about four thirds of it: (576 + 1) / 3 = 192.
std::int16_t FirstLineDepth(bool noLeading)
{
    if (noLeading)
        return 0;
    const DEFAULTSREC& settings = CurrentPub().settings;
    lc::TypeSpec type{};
    lc::ParaSpec para{};
    std::memcpy(&type, settings.typeSpec, sizeof type);
    std::memcpy(&para, settings.paraSpec, sizeof para);
    const std::int16_t option = lc::GetParaModeBits(para);
    std::int32_t v = type.size;
    if (option != 0) {
        v = type.leading;
        if (type.leading == lc::kLeadingAuto)
            v = (std::int32_t{type.size} * para.spacingPercent + 50) / 100;
    }
    if (option == 2)
        return ClampPageUnit(v);
    return ClampPageUnit((2 * v * 2 + 1) / 3);
}

// Writes x, edge, top and bottom; position and block fields of the end stay as they were. The
// leading is doubled because specs count tenths of a point and the page 1440 units to the inch:
// top 1000, depth 192 and leading 144 give a caret from 1192 to 1480.
void LocateCaret(const ShortRect& rect, std::int16_t depth, TextSelEnd* end)
{
    const lc::TypeSpec type = TypingType();
    const lc::ParaSpec para = TypingPara();
    std::int32_t x = 0;
    switch (para.alignment) {
    case lc::kAlignRight: x = rect.right - para.rightIndent; break;
    case lc::kAlignCenter: x = rect.left + (rect.right - rect.left + 1) / 2; break;
    default: x = rect.left + para.leftIndent + para.firstIndent; break;
    }
    std::int32_t lh = type.leading;
    if (type.leading == lc::kLeadingAuto)
        lh = (std::int32_t{type.size} * para.spacingPercent + 50) / 100;
    end->x = ClampPageUnit(x);
    // Edge is 0 at or left of the rectangle, 1 inside and 2 at or right of it, judged on x before
    // clamping.
    end->edge = x <= rect.left ? 0 : (x < rect.right ? 1 : 2);
    end->top = ClampPageUnit(rect.top + depth);
    end->bottom = ClampPageUnit(end->top + 2 * lh);
}

void PrepareCaretGeometry()
{
    TextEditState& t = TextEdit();
    LocateCaret(t.editedBlockRect, t.editedDepth, &t.anchor);
    t.active = t.anchor;
    t.extAnchor = t.anchor;
}

ShortRect NewTextRectAt(ShortPoint at)
{
    ShortRect r;
    r.left = at.h;
    r.top = at.v;
    r.right = ClampPageUnit(at.h + kLooseBlockWidth);
    r.bottom = ClampPageUnit(at.v + kLooseBlockDepth);
    const int side = FindPageSideAt(at);
    if (side < 0)
        return r;
    // A negative column means the point lies between columns; column 0 then still supplies the
    // bottom, and only left and right come from the margins.
    const int column = ColumnAtPoint(CurrentPub().page, side, at);
    ShortRect col = FlowColumnRect(side, column < 0 ? 0 : column);
    if (column < 0) {
        // Between columns: the side's margins across.
        const ShortRect margins = MasterSideMargins(CurrentPub().master, side);
        col.left = margins.left;
        col.right = margins.right;
    }
    // A column without width, or one that ends at or above the point, leaves no room below the
    // press, so the loose block is used.
    if (col.right <= col.left || col.bottom <= at.v)
        return r;
    r.left = col.left;
    r.right = col.right;
    r.bottom = col.bottom;
    return r;
}

void EnterTextEdit(LayoutEvent* event, std::int16_t* state, std::int16_t noLeading,
                   std::int16_t leaveFirst)
{
    if (event == nullptr || state == nullptr)
        return;
    // Must come before the assignments below, which overwrite the state of the edit being ended.
    if (leaveFirst)
        LeaveTextEdit(state);
    TextEditState& t = TextEdit();
    const DocumentState& pub = CurrentPub();
    t.verticalText = (pub.settings.pageSideBits & kSetupVerticalText) != 0;
    std::memcpy(t.typingTypeSpec, pub.settings.typeSpec, kTypingTypeSpecSize);
    std::memcpy(t.typingParaSpec, pub.settings.paraSpec, kTypingParaSpecSize);
    std::memcpy(t.typingTabSpec, pub.settings.tabSpec, kTypingTabSpecSize);
    const std::int16_t depth = FirstLineDepth(noLeading != 0);
    ShortPoint device(event->x, event->y);
    ShortPoint page{};
    DevicePointToPage(&device, &page);
    t.editedBlockRect = NewTextRectAt(page);
    t.editedBlockRect.top = page.v;
    // The id -1 marks that no story exists yet; ScrollSelEndIntoView then works with
    // editedBlockRect instead of looking up a block.
    t.selStoryId = -1;
    t.anchor = TextSelEnd{};
    t.editedDepth = depth;
    PrepareCaretGeometry();
    t.selUnit = 0;
    t.goalX = 0;
    StartCaret();
    *state = kToolTextEntered;
    // Sent last, so that a handler finds the caret placed and the tool state already changed.
    LCSetupAndDispatchEvent(kEventTextEditStarted, nullptr);
}

void SetTextToolHooks(ToolLoopHooks* hooks)
{
    hooks->enterTextEdit = &EnterTextEdit;
    hooks->typeTextKey = &TypeTextKey;
    hooks->trackTextClick = &TrackTextClick;
    hooks->isPointInTextSelection = &IsPointInTextSelection;
    hooks->textCursorKey = &DoTextCursorKey;
}
