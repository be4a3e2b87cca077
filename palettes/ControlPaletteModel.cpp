/*
 * Decision rules for the control palette: tables and range checks turn tool state, selection,
 * mode, field and typed value into modes, field states, units, error codes, alerts and icons. A
 * rebuild chooses the mode first, then asks for the state of each field in it, where the input
 * rule and the lock can lower an enabled state; Tab then walks the resulting states. Apart from
 * ComputeAlternateLeading, which reads a story's stored objects, the results depend on the
 * arguments alone.
 */
#include "palettes/ControlPaletteModel.h"

#include "compose/ComposeRows.h"
#include "platform/store/Store.h"
#include "platform/win/Input.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "text/Story.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

bool In(int v, std::initializer_list<int> set)
{
    for (int s : set)
        if (v == s)
            return true;
    return false;
}

bool IsImageLikeKind(int kind)
{
    return In(kind, {2, 6, 8, 9, 10, 11, 15});
}

// The field-by-mode table: the state of (field, mode) before the rule of SetFieldState.
std::int32_t TableState(int field, int mode)
{
    // Yields enabled or hidden. Cases that need another state, such as field 28 disabled in mode
    // 10, spell it out themselves.
    const auto on = [mode](std::initializer_list<int> modes) {
        return In(mode, modes) ? kCpEnabled : kCpHidden;
    };
    switch (field) {
    case 0:
        if (mode == 2 || mode == 4)
            return kCpShownBare;
        return mode == 3 || (mode >= 5 && mode <= 11) ? kCpEnabled : kCpHidden;
    case 1:
        return on({3, 6, 7, 8, 11});
    case 2:
    case 3:
        return mode == 2 ? kCpShownBare : on({3, 6, 7, 8, 11});
    case 4:
        return on({5});
    case 5:
    case 6:
    case 8:
    case 9:
        return on({6, 8, 11});
    case 7:
        return on({7});
    case 10:
    case 12:
        return on({8});
    case 11:
        return on({6, 8});
    case 13:
    case 15:
    case 16:
        return on({3, 5, 6, 7, 8, 11});
    case 14:
        return on({5, 6, 8, 11});
    case 17:
        return on({9, 10});
    case 28:
        return mode == 10 ? kCpDisabled : kCpHidden;
    default:
        break;
    }
    if (field >= 18 && field <= 25)
        return on({9});
    // Field 28 has already returned from the switch, so this range does not make it enabled in
    // mode 10.
    if (field >= 26 && field <= 35)
        return on({10});
    return kCpHidden;
}

}  // namespace

bool IsCpObjectMode(int mode)
{
    return In(mode, {3, 5, 6, 7, 8, 11});
}

bool IsCpTextMode(int mode)
{
    return mode == kCpModeCharacter || mode == kCpModeParagraph;
}

bool CpModeTakesInput(int mode)
{
    return mode == 3 || (mode >= 5 && mode <= 11);
}

CpModeChoice ChooseControlPaletteMode(const CpModeInput& in)
{
    CpModeChoice out;
    const std::int16_t t = in.toolState;
    if (t == 0 || t == 1 || t == 38) {
        out.mode = kCpModeNothing;
        return out;
    }
    if ((t >= 41 && t <= 46) || (t >= 30 && t <= 35)) {
        out.mode = kCpModeToolOnly;
        return out;
    }
    if (!in.layoutViewFront || (t >= 2 && t <= 5)) {
        out.mode = in.textViewChoice == 1 ? kCpModeCharacter : kCpModeParagraph;
        return out;
    }
    std::int32_t n = in.count;
    // A single object with a group key counts as none, unless countsAsOne restores it below. The
    // lock is judged between the two steps, so such an object does not set locked.
    if (n == 1 && in.groupKey != -1)
        n = 0;
    if (!in.anyUnlocked && n > 0)
        out.locked = true;
    if (in.countsAsOne)
        n = 1;
    const int kind = in.kindWord & 0xFF;
    // A kind outside the list, such as 7 or 13, is treated as no selection and ends in mode 4.
    if (n == 1 && !In(kind, {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15}))
        n = 0;
    if (t >= 20 && t <= 25)
        n = 0;
    if (n <= 0) {
        out.mode = kCpModeToolOnly;
        return out;
    }
    if (n > 1) {
        out.mode = kCpModeSeveral;
        return out;
    }
    // The flag is tested before the kind: word 0x4003 has kind 3 but gives mode 5, not the line
    // mode.
    if ((in.kindWord & kCpOffsetKindBit) != 0) {
        out.mode = kCpModeOffset;
        out.proxyToCentre = true;
        return out;
    }
    if (kind == 3)
        out.mode = kCpModeLine;
    else if (IsImageLikeKind(kind))
        out.mode = kCpModeImage;
    else if (kind == 14)
        out.mode = kCpModeGroup;
    else
        out.mode = kCpModeObject;
    return out;
}

std::int32_t StoredFieldState(int mode, std::int32_t requested)
{
    if (requested == kCpEnabled && !CpModeTakesInput(mode))
        return kCpDisabled;
    return requested;
}

std::int32_t FieldStateForMode(int field, int mode, bool locked)
{
    if (field < 0 || field >= kCpFieldCount || mode < 0 || mode > 11)
        return kCpHidden;
    const std::int32_t table = TableState(field, mode);
    // The lock lowers enabled states and leaves shown-bare ones alone. Field 1 is exempt, so the
    // reference point can still be chosen on a locked selection.
    if (locked && table == kCpEnabled && field != 1)
        return kCpDisabled;
    return StoredFieldState(mode, table);
}

CpFieldRange FieldRangeOfMode(int mode)
{
    if (mode == kCpModeCharacter)
        return {18, 25};
    if (mode == kCpModeParagraph)
        return {26, 35};
    return {1, 16};
}

int NextTabField(int mode, int current, bool backwards,
                 const std::array<std::int32_t, kCpFieldCount>& states)
{
    const CpFieldRange r = FieldRangeOfMode(mode);
    const bool text = IsCpTextMode(mode);
    const int step = backwards ? -1 : 1;
    const auto next = [&](int from) {
        // In the text modes field 17 joins the two ends of the range: in mode 9 Tab goes 25, 17,
        // 18, and Shift+Tab goes 18, 17, 25.
        if (from == kCpNoField || (text && from == 17))
            return backwards ? r.last : r.first;
        const int n = from + step;
        if (n < r.first)
            return text ? 17 : r.last;
        if (n > r.last)
            return text ? 17 : r.first;
        return n;
    };
    // A current field outside the range, or none, starts at an end of it; one inside starts at its
    // neighbour, so that it is tested last.
    const int start = (current == kCpNoField || current == 17 || current < r.first ||
                       current > r.last)
                          ? (backwards ? r.last : r.first)
                          : next(current);
    int candidate = start;
    // Each candidate is tested before stepping, and the walk ends when it is back at the start. In
    // mode 7, Tab from field 3 passes the hidden 4, 5 and 6 and takes 7; from 16 it wraps to 1.
    do {
        if (candidate != kCpNoField && states[static_cast<std::size_t>(candidate)] == kCpEnabled)
            return candidate;
        candidate = next(candidate);
    } while (candidate != start);
    return current;
}

bool IsCpUnitField(int field)
{
    return In(field, {2, 3, 4, 5, 6, 7, 25, 28, 29, 30, 31, 32, 33});
}

int CpKeyCode(std::uint16_t key)
{
    switch (key & 0xFF) {
    case VK_LEFT: return 1;
    case VK_RIGHT: return 2;
    case VK_UP: return 3;
    case VK_DOWN: return 4;
    case VK_ESCAPE: return 20;
    default: return 0;
    }
}

std::int16_t NextFieldUnit(std::int16_t unit)
{
    // Combined with StoredFieldUnit the cycle runs 0, 2, 3, 4, 5 and back to 0, because the step
    // from 0 gives 1, which is stored as 2.
    if (unit == 5)
        return 0;
    if (unit == 1)
        return 3;
    return static_cast<std::int16_t>(unit + 1);
}

std::int16_t StoredFieldUnit(std::int16_t unit)
{
    return unit == 1 ? std::int16_t{2} : unit;
}

bool IsCpHorizontalUnitField(int field)
{
    return In(field, {2, 5, 7, 28, 29, 30, 31});
}

bool IsCpVerticalUnitField(int field)
{
    return In(field, {3, 4, 6, 25, 32, 33});
}

std::int16_t ControlPaletteAlertOf(lc::ErrCode code, int field, bool marker)
{
    // These codes carry no field of their own, so the current field picks the alert. Code 99 with
    // field 8 is not a low code and gives 1522; code 98 there gives 1521.
    if (In(code, {98, 99, 101, 102, 201, 202})) {
        const bool low = code == 98 || code == 101 || code == 201;
        if (field == 2 || field == 3)
            return 1520;
        if (field == 4)
            return 1523;
        if (field >= 5 && field <= 9)
            return low ? 1521 : 1522;
        switch (field) {
        case 13: return 1527;
        case 14: return 1528;
        case 20: return 1534;
        case 21: return marker ? 1536 : 1535;
        case 23: return 1537;
        case 24: return 1538;
        case 25: return 1539;
        case 29: case 30: case 31: return 1540;
        case 32: case 33: return 1541;
        case 34: return 1542;
        default: return 1544;
        }
    }
    switch (code) {
    case 10: return 1524;
    case 11: case 301: return 1520;
    case 12: return 1521;
    case 13: return 1522;
    case 14: return 1525;
    case 15: case 300: return 1523;
    case 100: return 1512;
    case 200: return 1511;
    case 302: return 1526;
    case 303: return 1527;
    case 304: return 1528;
    case 330: return 1529;
    case 331: return 1532;
    case 332: return 1533;
    case 333: return 1534;
    case 334: return marker ? 1536 : 1535;
    case 341: return 1531;
    case 342: return 1530;
    case 343: return 1543;
    default: break;
    }
    if (code >= 103 && code <= 109)
        return static_cast<std::int16_t>(1513 + (code - 103));
    // The codes map in step with the alerts: 338 gives 1537 + 3 = 1540, the same alert a range
    // code gives for the indent fields 29 to 31.
    if (code >= 335 && code <= 340)
        return static_cast<std::int16_t>(1537 + (code - 335));
    return 1544;
}

lc::ErrCode CheckCpAngle(int field, double degrees)
{
    const double thousandths = degrees * 1000.0;
    // Exactly 360 degrees passes here, and ApplyTypedValue then turns it into 0. A skew of exactly
    // 85 degrees passes as well.
    if (field == 13)
        return thousandths < -kCpMaxRotation || thousandths > kCpMaxRotation ? kCpErrRotation
                                                                             : lc::kNoErr;
    return thousandths < -kCpMaxSkew || thousandths > kCpMaxSkew ? kCpErrSkew : lc::kNoErr;
}

lc::ErrCode CheckCpTextValue(int field, std::int32_t value, bool marker, std::int32_t leftIndent,
                             std::int32_t firstIndent)
{
    const auto within = [value](std::int32_t lo, std::int32_t hi, lc::ErrCode err) {
        return value < lo || value > hi ? err : lc::kNoErr;
    };
    switch (field) {
    case 20: return within(40, 6500, kCpErrTypeSize);
    case 21: return within(0, marker ? 16380 : 13000, kCpErrLeading);
    case 23: return within(50, 2500, kCpErrSetWidth);
    case 24: return within(-1000, 1000, kCpErrKerning);
    case 25: return within(-32000, 32000, kCpErrBaselineShift);
    // Left plus first-line indent may not fall below zero. With a first-line indent of -500, a
    // left indent of 400 sums to -100 and is refused; field 30 keeps the same rule through its
    // lower bound of -leftIndent.
    case 29:
        if (value + firstIndent < 0)
            return kCpErrIndent;
        return within(0, 30240, kCpErrIndent);
    case 30: return within(-leftIndent, 30240, kCpErrIndent);
    case 31: return within(0, 30240, kCpErrIndent);
    case 32: case 33: return within(0, 32767, kCpErrParaSpace);
    case 34: return within(0, 13000, kCpErrGridSize);
    default: return lc::kNoErr;
    }
}

bool CpShowsCursorPosition(bool layoutViewFront, std::int16_t toolState)
{
    return layoutViewFront && toolState >= 2 && toolState <= 5;
}

char ApplyButtonIcon(const CpIconInput& in)
{
    switch (in.mode) {
    case kCpModeNothing: return 'A';
    case kCpModeSeveral: return 'Q';
    case kCpModeCharacter:
    case kCpModeParagraph: return 'm';
    case kCpModeToolOnly:
        switch (in.toolState) {
        case 2: case 30: case 31: return 'm';
        case 8: return 'J';
        case 10: return 'B';
        case 12: return ':';
        // One tool state can cover two toolbox buttons, so the button number decides between the
        // two pictures.
        case 14: return in.toolboxButton == 7 ? 'D' : '>';
        case 16: return in.toolboxButton == 9 ? 'E' : '?';
        case 18: return in.toolboxButton == 11 ? '/' : '@';
        case 20: case 22: case 24: return '|';
        case 26: return 'L';
        case 28: return '=';
        case 32: return 'I';
        case 33: return 'F';
        case 34: return 'H';
        case 35: return 'G';
        case 41: return 'M';
        case 42: return 'N';
        case 43: return 'O';
        case 44: return 'P';
        case 45: case 46: return 'T';
        default: return 'A';
        }
    default: break;
    }
    // Reached by the one-object modes, whose picture depends on the object's kind. An unlisted
    // kind gives 0, which draws as an empty label.
    switch (in.kind) {
    case 1: return in.secondFlagBit8 ? '}' : 'C';
    case 2: return ';';
    case 3: return in.slantedLine ? 'J' : 'B';
    case 4: return in.byte218Bit0 ? '>' : 'D';
    case 5: return in.byte218Bit0 ? '?' : 'E';
    case 6: return in.imageSubtype == 2 ? 'I' : 'H';
    case 9: case 10: case 15: return 'F';
    case 11: return 'G';
    case 12: return in.byte218Bit0 ? '@' : '/';
    case 14: return '<';
    default: return 0;
    }
}

std::int32_t ComputeAlternateLeading(StoryStorage* storage, std::int32_t start)
{
    std::int32_t at = -1, index = -1;
    if (!storage || FindMarkerRunAt(storage, start, false, &at, &index) != lc::kNoErr ||
        at != start || index < 0)
        return 0;
    // The run is read as raw bytes because the object's record lies at an offset inside it; it is
    // then copied out into a properly aligned SEGMENT.
    std::uint8_t run[kInlineRunSize];
    if (FSReadBytes(storage->lists[kSlotInlineObjects], index, 1, run) != lc::kNoErr)
        return 0;
    SEGMENT object;
    std::memcpy(&object, run + kInlineRunSegmentAt, sizeof object);
    const ShortRect bounds = object.bounds;
    // The integer divisions round half the height to the nearest multiple of 5: a height of 103
    // gives 51 + 2 = 53, then 10 * 5 = 50, while 106 gives 55.
    return ((bounds.bottom - bounds.top) / 2 + 2) / 5 * 5;
}
