/*
 * Script commands that define and apply colours, tints and ink values, and queries that answer
 * about the colours and inks of the current publication. Arguments are read by slot number from 0,
 * while a bad one is reported by its position from 1. The queries hold the lists open through a
 * ColorArrays object and fill numbered reply slots; the two handlers that write to the lists open
 * them through WritablePubColorLists, after their arguments are checked. A colour name is found in
 * two ways: through the name index, or by a scan of the records that also follows replaced colours
 * to the one now in force.
 */
#include "plugins/handlers/ColorCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "app/framework/Alerts.h"
#include "color/ColorApply.h"
#include "color/ColorConvert.h"
#include "color/ColorEdit.h"
#include "color/ColorList.h"
#include "color/ColoursPalette.h"
#include "color/Inks.h"
#include "exchange/InkList.h"
#include "platform/plugmgr/XvtMgr.h"
#include "store/PageRecords.h"
#include "store/services/PostScriptServices.h"
#include "storyeditor/StoryWindow.h"
#include "text/NameList.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Where an open style definition keeps its character colour and tint, and their mask words.
constexpr std::size_t kStyleDefColor = 932;
constexpr std::size_t kStyleDefColorMask = 1226;
constexpr std::size_t kStyleDefTint = 952;
// Both mask words lie 294 bytes after the value they belong to (1226 - 932 and 1246 - 952).
constexpr std::size_t kStyleDefTintMask = 1246;

// Both "no tint" values must stay negative: SetStyleDefColor and CmdApplyColor take a tint of 0 or
// more as one to set, and 0 is a real tint.
constexpr std::int16_t kNoTintArg = -1;
// The first colour record that takes an output value of its own.
constexpr std::int32_t kFirstValuedColor = 2;
constexpr std::int16_t kNoTintArg2 = -2;

// Script colour models of the definition row.
constexpr std::int16_t kScriptGray = 0;
constexpr std::int16_t kScriptRgb = 1;
constexpr std::int16_t kScriptCmyk = 3;

// The copy by bytes makes no demand on the alignment of base + at. Nothing here knows the size of
// the block, so the caller answers for both bytes lying inside it.
void PutWord(void* base, std::size_t at, std::int16_t value)
{
    std::memcpy(static_cast<std::uint8_t*>(base) + at, &value, sizeof value);
}

// A value and its mask word are written together, the mask with all bits set. A colour of 0 or a
// negative tint leaves that pair as it was, which lets CmdApplyTint change the tint alone by
// passing colour 0.
void SetStyleDefColor(void* definition, std::int16_t color, std::int16_t tint)
{
    if (color > 0) {
        PutWord(definition, kStyleDefColor, color);
        PutWord(definition, kStyleDefColorMask, -1);
    }
    if (tint >= 0) {
        PutWord(definition, kStyleDefTint, tint);
        PutWord(definition, kStyleDefTintMask, -1);
    }
}

// Removed records still count as listed here. ResolveColorByName needs them to reach the
// replacement, and QueryColorNames leaves them out with a test of its own.
bool Listed(const ColorRecord& r)
{
    return (r.flags & kColorFreeSlot) == 0 && r.name[0] != '\0';
}

std::string NameOf(const char (&field)[32])
{
    // A name that fills all 32 bytes has no terminator, so the length is bounded by the field.
    return std::string(field, strnlen(field, sizeof field));
}

// The current publication's colour (and ink) lists held open for one handler.
class ColorArrays {
public:
    // The constructor cannot answer an error, so a handler has to test Error() before it touches
    // the lists.
    ColorArrays(bool inks) : m_inks(inks), m_err(OpenColorArrays(true, inks)) {}
    ~ColorArrays()
    {
        // Lists that did not open are not closed. The ink choice is kept from the constructor so
        // that closing matches opening.
        if (m_err == lc::kNoErr)
            CloseColorArrays(true, m_inks);
    }
    // A copy would close the same lists a second time.
    ColorArrays(const ColorArrays&) = delete;
    ColorArrays& operator=(const ColorArrays&) = delete;
    [[nodiscard]] lc::ErrCode Error() const { return m_err; }

private:
    bool m_inks;
    lc::ErrCode m_err;
};

lc::ErrCode PutShort(CMDCONTEXT* c, std::int16_t slot, std::int32_t value)
{
    // The value is cut to 16 bits. The largest component of a colour definition is a hue of 3600,
    // well inside that range.
    const auto v = static_cast<std::int16_t>(value);
    return c->reply->PutParm(slot, kXShort, &v, 0);
}

lc::ErrCode PutText(CMDCONTEXT* c, std::int16_t slot, const std::string& text)
{
    return c->reply->PutParm(slot, kXString, text.c_str(), 0);
}

// (s x v + 0x8000) / 0xFFFF: a 16-bit component on a scale of s.
std::int32_t Scaled(std::uint32_t s, std::uint32_t v)
{
    // Adding about half the divisor rounds to the nearest step: s 100 and v 32768 give 3309568 /
    // 65535 = 50. With s at most 255 the product fits easily in 32 bits.
    return static_cast<std::int32_t>((s * v + 0x8000) / 0xFFFF);
}

// Hue (0..360), lightness and saturation (0..100) of 16-bit RGB, each times 10.
void RgbToHls(const std::uint16_t rgb[3], std::int32_t out[3])
{
    const double r = rgb[0] / 65535.0, g = rgb[1] / 65535.0, b = rgb[2] / 65535.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const double l = (hi + lo) / 2;
    double h = 0, s = 0;
    // Greys have hi equal to lo; they keep hue and saturation 0, and the divisions by d are never
    // reached.
    if (hi > lo) {
        const double d = hi - lo;
        s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
        // The strongest component picks the third of the colour circle, and the difference of the
        // other two the place in it. Pure blue gives 0 / 1 + 4, times 60 = 240. Full red with half
        // blue gives -0.5, which the added 6 turns into 5.5, or 330 degrees, instead of a negative
        // hue.
        if (hi == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (hi == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h *= 60;
    }
    // Rounding comes before the factor 10, so the results are whole degrees and percents: a hue of
    // 239.7 is answered as 2400.
    out[0] = static_cast<std::int32_t>(h + 0.5) * 10;
    out[1] = static_cast<std::int32_t>(l * 100 + 0.5) * 10;
    out[2] = static_cast<std::int32_t>(s * 100 + 0.5) * 10;
}

}  // namespace

// A failed lookup and an unknown name both give -1. The index is returned as the name list holds
// it; replacements are not followed here, unlike in ResolveColorByName.
std::int32_t ColorIndexByName(const char* name)
{
    bool found = false;
    std::int32_t value = -1;
    if (FindNameValue(CurrentPub().tempListHandles[kTempColorArray], name, &found, &value) !=
            lc::kNoErr ||
        !found)
        return -1;
    return value;
}

bool ScriptTintPercent(std::int16_t tenths, std::int16_t* percent)
{
    // 994 becomes 999 / 10 = 99. The upper end is tested after rounding, so 1004 still passes as
    // 100 and 1005 is refused as 101.
    const std::int32_t t = (static_cast<std::int32_t>(tenths) + 5) / 10;
    // The sign is tested on the argument itself, because -1 would round to (-1 + 5) / 10 = 0 and
    // pass as a tint. On false, *percent is left alone.
    if (tenths < 0 || t > 100)
        return false;
    *percent = static_cast<std::int16_t>(t);
    return true;
}

lc::ErrCode ResolveColorByName(HSTORELIST colors, const char* name, std::int32_t* index,
                               ColorRecord* record)
{
    // A null name is refused here, so QueryColorDefinition can hand over its argument untested.
    if (!name || !index || !record)
        return kErrBadValue;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(colors));
    ColorRecord r{};
    std::int32_t at = -1;
    // The loop stops at the first match, which leaves r holding the matching record for the steps
    // below. Records that cannot be read are passed over.
    for (std::int32_t k = 0; k < count && at < 0; ++k)
        if (ReadColorRecord(colors, k, &r) == lc::kNoErr && Listed(r) && NameOf(r.name) == name)
            at = k;
    if (at < 0)
        return kErrBadValue;
    // A damaged list may name records past its end or name records in a ring: at most as
    // many steps as there are records.
    for (std::int32_t steps = 0; r.flags & kColorRemoved; ++steps) {
        // The link is copied out first because the next read overwrites r. In a list of 3 records
        // that name each other in a ring, steps 0 to 2 are taken and the test refuses at step 3.
        // The results are written after the loop, so a failure leaves them untouched.
        const std::int32_t next = r.replacedBy;
        if (steps >= count || next >= count || ReadColorRecord(colors, next, &r) != lc::kNoErr ||
            !Listed(r))
            return kErrBadValue;
        at = next;
    }
    *index = at;
    *record = r;
    return lc::kNoErr;
}

lc::ErrCode CmdDefineColor(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* given = StringArg(c, 0);
    // v[i] holds argument slot i + 1. Slot 3 lands in v[2] and is not used, but an error in
    // reading it still ends the command.
    std::int16_t v[7] = {};
    for (std::int16_t i = 0; i < 7; ++i)
        if (lc::ErrCode err = ShortArg(c, static_cast<std::int16_t>(i + 1), &v[i]); err != lc::kNoErr)
            return err;
    char name[32] = {};
    // At most 31 characters fit with the terminator, and the length is tested before the copy. The
    // local copy also serves after the parameter block is released.
    if (!given || std::strlen(given) >= sizeof name)
        return ReportBadArg(1);
    std::strcpy(name, given);
    if (ValidateColorName(name, true, false, nullptr) != lc::kNoErr)
        return ReportBadArg(1);
    // A kind of -1 counts as left out and becomes 0; the amounts below treat -1 the same way.
    const std::int16_t kind = v[0] == -1 ? 0 : v[0];
    if (kind != kColorKindSpot && kind != kColorKindProcess)
        return ReportBadArg(2);
    const std::int16_t model = v[1];
    if (model != kScriptGray && model != kScriptRgb && model != kScriptCmyk)
        return ReportBadArg(3);
    std::uint16_t amounts[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::int16_t a = v[3 + i] == -1 ? 0 : v[3 + i];
        // Amounts are tenths of a percent. The first one sits in slot 4, hence position 5 in the
        // report.
        if (lc::ErrCode err = CheckShortRange(a, 0, 1000, static_cast<std::int16_t>(5 + i));
            err != lc::kNoErr)
            return err;
        amounts[i] = static_cast<std::uint16_t>(a);
    }
    c->params->Release();

    ColorRecord r{};
    // The record starts zeroed, so copying the bytes without the terminator still leaves a
    // terminated name.
    std::memcpy(r.name, name, std::strlen(name));
    r.flags = static_cast<std::uint16_t>(kind << kColorKindShift);
    // RGB amounts become rounded 8-bit values: 500 gives (127500 + 500) / 1000 = 128, and 1000
    // gives 255. The fourth amount is checked but not used.
    if (model == kScriptRgb) {
        r.model = kColorModelRgb;
        for (int i = 0; i < 3; ++i)
            r.components[i] = static_cast<std::uint8_t>((amounts[i] * 255u + 500) / 1000);
        r.flags2 = static_cast<std::uint16_t>(kColorOriginRgb << kColorOriginShift);
    } else {
        // Amounts become 16-bit values, cut and not rounded: 1000 gives 65535 and 500 gives 32767.
        // A grey is stored as black alone, taken from the first amount.
        std::uint16_t cmyk[4] = {0, 0, 0, 0};
        if (model == kScriptGray)
            cmyk[3] = static_cast<std::uint16_t>(amounts[0] * 65535u / 1000);
        else
            for (int i = 0; i < 4; ++i)
                cmyk[i] = static_cast<std::uint16_t>(amounts[i] * 65535u / 1000);
        r.model = kColorModelCmyk;
        std::memcpy(r.components, cmyk, sizeof cmyk);
        // The second copy is what QueryColorDefinition reads when it answers the CMYK components
        // of such a colour.
        std::memcpy(r.definitionCmyk, cmyk, sizeof cmyk);
        r.flags2 = static_cast<std::uint16_t>(kColorOriginCmyk << kColorOriginShift);
    }

    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    NameList names{};
    names.list = lists.names;
    bool found = false;
    // An index of -1 tells StoreEditedColor that no colour has this name yet; otherwise the colour
    // found under the name is the one edited.
    std::int32_t index = -1;
    if (FindNameValue(lists.names, name, &found, &index) != lc::kNoErr || !found)
        index = -1;
    if (index >= 0 && index < kFirstAddedColor)
        return ReportBadArg(1);   // the fixed entries keep their definitions
    // Conversion runs before storing, so a colour that cannot be converted never reaches the list.
    if (lc::ErrCode err = ConvertNewColor(&r, lists.inks); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = StoreEditedColor(lists.colors, &names, index, r, nullptr);
        err != lc::kNoErr)
        return err;
    lc::IgnoreCode(ReloadColorList(lists.names), "the palette shows the list at its next sync");
    return lc::kNoErr;
}

lc::ErrCode CmdApplyColor(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t tint = kNoTintArg;
    if (c->params->CountParms() >= 2) {
        std::int16_t value = 0;
        if (ShortArg(c, 1, &value) != lc::kNoErr)
            return ReportBadArg(2);
        // -1 and -2 are let through before the range test and leave tint at -1, which means the
        // colour is applied without touching the tint.
        if (value != kNoTintArg && value != kNoTintArg2 && !ScriptTintPercent(value, &tint))
            return ReportBadArg(2);
    }
    const char* name = StringArg(c, 0);
    if (!name)
        return ReportBadArg(1);
    // The name is looked up before the block is released; after that the index is enough.
    const std::int32_t color = ColorIndexByName(name);
    if (color < 0)
        return ReportBadArg(1);
    c->params->Release();
    const auto number = static_cast<std::int16_t>(color);
    const std::int16_t tool = ToolStateOfTools();
    // An open style definition takes the colour in place of the selection, unless the story editor
    // is active, whose selection comes first.
    if (void* definition = LCXvtMgr_curStyleDef(); definition && !IsStoryEditorActive()) {
        SetStyleDefColor(definition, number, tint);
        return lc::kNoErr;
    }
    std::uint16_t context = 0;
    if (lc::ErrCode err = ApplyColourTo(number, kTargetBoth, tool, &context); err != lc::kNoErr) {
        if (IsTextToolState(tool) || IsStoryEditorActive())
            ErrorAlert(0, kMsgScriptCommand, static_cast<std::int16_t>(err));
        return err;
    }
    // The tint goes on after the colour and is given its index. If this step fails, the error is
    // returned with the colour already applied.
    if (tint >= 0) {
        bool changed = false;
        if (lc::ErrCode err = ApplyTintTo(tint, kTargetBoth, tool, color, &changed);
            err != lc::kNoErr)
            return err;
    }
    // The palette follows the selection just for objects picked with other tools than text. Its
    // result is dropped because the colour is already applied.
    if (!IsTextToolState(tool) && !IsStoryEditorActive())
        static_cast<void>(SyncColorsPaletteToSelection(0));
    return lc::kNoErr;
}

lc::ErrCode CmdApplyTint(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    std::int16_t value = 0;
    std::int16_t tint = 0;
    if (ShortArg(c, 0, &value) != lc::kNoErr || !ScriptTintPercent(value, &tint))
        return ReportBadArg(1);
    c->params->Release();
    if (void* definition = LCXvtMgr_curStyleDef()) {
        // Colour 0 leaves the definition's colour and its mask word alone.
        SetStyleDefColor(definition, 0, tint);
        return lc::kNoErr;
    }
    bool changed = false;
    // No colour is named by this command, so kMixed stands where CmdApplyColor passes the index.
    return ApplyTintTo(tint, kTargetBoth, ToolStateOfTools(), kMixed, &changed);
}

lc::ErrCode QueryColorNames(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    ColorArrays arrays(false);
    if (arrays.Error() != lc::kNoErr)
        return arrays.Error();
    const HSTORELIST colors = CurrentPub().colors;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(colors));
    std::int16_t n = 0;
    // Slot 0 is filled with 0 at first and written again at the end, since skipped records make
    // the number of names unknown until the loop is done.
    if (lc::ErrCode err = PutShort(c, 0, n); err != lc::kNoErr)   // the count once known
        return err;
    for (std::int32_t k = 0; k < count; ++k) {
        ColorRecord r{};
        // n moves on just for names answered, so the slots have no gaps: with records 0 and 2
        // listed and 1 free, slots 1 and 2 are filled and the count is 2.
        if (ReadColorRecord(colors, k, &r) != lc::kNoErr || !Listed(r) || (r.flags & kColorRemoved))
            continue;
        ++n;
        if (lc::ErrCode err = PutText(c, n, NameOf(r.name)); err != lc::kNoErr)
            return err;
    }
    return PutShort(c, 0, n);
}

lc::ErrCode QueryInkNames(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    ColorArrays arrays(true);
    if (arrays.Error() != lc::kNoErr)
        return arrays.Error();
    const HSTORELIST inks = CurrentPub().inks;
    const auto count = static_cast<std::int16_t>(FSGetListElementCount(inks));
    // No ink is skipped, so the count can be written first; a record that cannot be read therefore
    // ends the query instead of leaving a hole.
    if (lc::ErrCode err = PutShort(c, 0, count); err != lc::kNoErr)
        return err;
    for (std::int16_t k = 0; k < count; ++k) {
        InkRecord ink{};
        if (lc::ErrCode err = FSReadBytes(inks, k, 1, &ink); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = PutText(c, static_cast<std::int16_t>(k + 1), NameOf(ink.name));
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode QueryInkSettings(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (!c->reply)
        return kErrNoReplyBlock;
    const char* name = StringArg(c, 0);
    ColorArrays arrays(true);
    if (arrays.Error() != lc::kNoErr)
        return arrays.Error();
    const HSTORELIST inks = CurrentPub().inks;
    std::int32_t id = -1;
    InkRecord ink{};
    // The order of the tests matters: the id is valid only once the name was found, and the record
    // is read by the place of that id in the list.
    if (!name || !FindInkIdByName(inks, name, &id) ||
        FSReadBytes(inks, FSIndexOfId(inks, id), 1, &ink) != lc::kNoErr)
        return ReportBadArg(1);
    // The own value is the word at 56, the default the word at 58.
    const bool own = (ink.flags & kInkCopiedBit) != 0;
    // The word is put together from two byte fields, low byte first: 0x2C and 0x01 give 0x012C =
    // 300.
    const auto ownValue = static_cast<std::int16_t>(ink.copiedByte | (ink.reserved57 << 8));
    const std::int16_t value = ink.value;
    const std::string angle(ink.screenAngle, strnlen(ink.screenAngle, sizeof ink.screenAngle));
    const std::string ruling(ink.screenRuling, strnlen(ink.screenRuling, sizeof ink.screenRuling));
    if (lc::ErrCode err = PutText(c, 0, angle); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = PutText(c, 1, ruling); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = PutShort(c, 2, own ? 1 : 0); err != lc::kNoErr)
        return err;
    return PutShort(c, 3, own ? ownValue : value);
}

lc::ErrCode CmdSetInkValue(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* name = StringArg(c, 0);
    std::int16_t own = 0;
    std::int16_t value = 0;
    if (lc::ErrCode err = ShortArg(c, 1, &own); err != lc::kNoErr)
        return err;
    if (own != 0 && own != 1)
        return ReportBadArg(2);
    // With OWN 0 the third argument is not read, and value stays 0.
    if (own == 1) {
        if (lc::ErrCode err = ShortArg(c, 2, &value); err != lc::kNoErr)
            return err;
        if (value < 0 || value > 10000)
            return ReportBadArg(3);
    }
    if (!name)
        return ReportBadArg(1);
    std::int32_t process = -1;
    if (GetProcessInkId(name, &process)) {
        std::uint16_t defaults[4] = {0, 0, 0, 0};
        const PostScriptServices* postscript = nullptr;
        // The program's defaults are fetched before the settings change, so a failure here leaves
        // the publication as it was.
        if (own == 0 && (GetServices(&postscript) != lc::kNoErr ||
                         postscript->getProcessInkDefaults(&defaults[0], &defaults[1],
                                                           &defaults[2], &defaults[3]) != lc::kNoErr))
            return kErrCmdFailed;
        // The index into the four defaults relies on the process ink ids following one another
        // from cyan.
        const int k = process - kProcessInkCyan;
        CurrentPubChange()->settings.processInkDefaults[k] =
            own == 1 ? static_cast<std::uint16_t>(value) : defaults[k];
    }
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    InkSetup setup(lists.colors, lists.inks, lists.names);
    char found[32] = {};
    for (std::int32_t i = 0; setup.InkName(i, found); ++i)
        if (std::strncmp(found, name, sizeof found) == 0) {
            if (!setup.SetInkOwnValue(i, own == 1, value))
                return kErrCmdFailed;
            return lc::kNoErr;
        }
    // A process ink without a record in the list is done at this point, as its value is already in
    // the settings. It must not go on to the spot colours.
    if (process != -1)
        return lc::kNoErr;
    // A spot colour of its own: not the first two entries, no tint, nothing removed.
    for (std::int32_t i = kFirstValuedColor; setup.ColorName(i, found); ++i) {
        ColorRecord r{};
        // An entry that fails a test is passed over and the search goes on. The combined mask also
        // demands kind 0, since any kind bit set rules the record out.
        if (std::strncmp(found, name, sizeof found) != 0 ||
            ReadColorRecord(lists.colors, i, &r) != lc::kNoErr || !Listed(r) ||
            (r.flags & (kColorRemoved | kColorIsTint | kColorKindMask)) != 0)
            continue;
        if (!setup.SetColorOutputValue(i, own == 1, static_cast<std::uint16_t>(value)))
            return kErrCmdFailed;
        return lc::kNoErr;
    }
    return ReportBadArg(1);
}

lc::ErrCode QueryColorDefinition(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    if (!c->reply)
        return kErrNoReplyBlock;
    std::int16_t model = 0;
    if (lc::ErrCode err = ShortArg(c, 0, &model); err != lc::kNoErr)
        return err;
    const char* name = StringArg(c, 1);
    ColorArrays arrays(true);
    if (arrays.Error() != lc::kNoErr)
        return arrays.Error();
    std::int32_t index = -1;
    ColorRecord r{};
    // A removed colour is answered with the definition of the one that replaced it.
    if (lc::ErrCode err = ResolveColorByName(CurrentPub().colors, name, &index, &r);
        err != lc::kNoErr)
        return err;
    if (model < 0 || model > 5)
        return kErrBadValue;
    std::int32_t values[4] = {0, 0, 0, 0};
    std::int16_t type = 0;
    std::string baseName;
    const std::uint16_t kind = (r.flags & kColorKindMask) >> kColorKindShift;
    const bool inkMix = r.model == kColorModelInkMix;
    if ((r.flags & kColorIsTint) && r.tintBase != 0xFFFF) {
        type = 2;
        // A tint answers its factor in tenths of a percent, whatever the model asked for: 32768
        // gives 32801000 / 65535 = 500. The other values stay 0, and the base colour's name goes
        // out in slot 7.
        values[0] = static_cast<std::int32_t>((r.tintFactor * 1000u + 33000u) / 65535u);
        char base[32] = {};
        ColorRecord b{};
        // Copying 31 bytes into a zeroed buffer keeps it terminated. If the base cannot be read,
        // its name is answered empty.
        if (ReadColorRecord(CurrentPub().colors, r.tintBase, &b) == lc::kNoErr)
            std::memcpy(base, b.name, sizeof base - 1);
        baseName = base;
    } else {
        // Type 2 is taken by tints, so kinds above 1 are answered as 3.
        type = kind == 0 ? 0 : kind == 1 ? 1 : 3;
        std::uint16_t rgb[4] = {};
        Rgb8To16Bit(rgb, r.screenRgb[0], r.screenRgb[1], r.screenRgb[2]);
        switch (model) {
        case 0:
        case 5:
            // Model 0 gives percent times 10, model 5 the 0 to 255 scale times 10, so full white
            // is 1000 or 2550.
            for (int i = 0; i < 3; ++i)
                values[i] = Scaled(model == 0 ? 100 : 255, rgb[i]) * 10;
            break;
        case 1:
        case 4: {
            // Model 4 lists the inks of a mix, so a colour of another model is refused with an
            // alert.
            if (model == 4 && !inkMix) {
                ErrorAlertNum(0, kMsgScriptCommand, static_cast<std::int16_t>(kErrOutOfRange), 1);
                return kErrOutOfRange;
            }
            const std::uint16_t* cmyk = model == 4 || kind == 2 ? r.separationCmyk : r.definitionCmyk;
            for (int i = 0; i < 4; ++i)
                values[i] = Scaled(100, cmyk[i]) * 10;
            break;
        }
        case 2:
            RgbToHls(rgb, values);
            break;
        case 3:
            if (r.model != kColorModelLab) {
                ColorConversion request;
                // The conversion works on the local copy r, so the stored record does not change.
                request.record = &r;
                request.inks = CurrentPub().inks;
                request.lab = true;
                lc::ErrCode err = GetColorEngineHandles(&r, &request.handles, false, false, true, true);
                if (err == lc::kNoErr)
                    err = ConvertColorModel(request);
                // The handles are released before err is tested, so a failed conversion gives them
                // back too.
                ReleaseColorEngineHandles(&request.handles);
                if (err != lc::kNoErr)
                    return err;
                // Lightness goes from 0..255 to 0..100, with 128 giving 12928 / 255 = 50. The
                // other two are centred on 128, so 128 is answered as 0. Unlike the other models,
                // these values are not multiplied by 10.
                values[0] = (r.lab[0] * 100 + 128) / 255;
                values[1] = r.lab[1] - 128;
                values[2] = r.lab[2] - 128;
            }
            break;
        default:
            break;
        }
    }
    lc::ErrCode err = lc::kNoErr;
    // L*a*b* has three components; the fourth slot stays 0.
    for (int i = 0; i < 4 && err == lc::kNoErr; ++i)
        err = PutShort(c, static_cast<std::int16_t>(i), values[i]);
    const std::int16_t ownModel = r.model == kColorModelCmyk ? 1 : r.model == kColorModelRgbLike || r.model == kColorModelRgb ? 2 : r.model == 3 ? 3 : r.model == 4 ? 4 : 0;
    if (err == lc::kNoErr)
        err = PutShort(c, 4, type);
    if (err == lc::kNoErr)
        err = PutShort(c, 5, r.useCount);
    if (err == lc::kNoErr)
        err = PutShort(c, 6, (r.flags >> 7) & 1);
    if (err == lc::kNoErr)
        err = PutText(c, 7, baseName);
    if (err == lc::kNoErr)
        err = PutShort(c, 8, ownModel);
    if (err != lc::kNoErr)
        return err;
    // The other models still fill slots 9 to 11, with one empty entry, so a reader finds the same
    // slots in either case.
    if (model != 4) {
        if (lc::ErrCode e = PutShort(c, 9, 1); e != lc::kNoErr)
            return e;
        if (lc::ErrCode e = PutText(c, 10, ""); e != lc::kNoErr)
            return e;
        return PutShort(c, 11, 0);
    }
    // The cap keeps the loop inside the entries a record has room for, whatever count it carries.
    const std::uint16_t inkCount = std::min<std::uint16_t>(r.inkCount, kMaxColorInks);
    if (lc::ErrCode e = PutShort(c, 9, inkCount); e != lc::kNoErr)
        return e;
    const HSTORELIST inks = CurrentPub().inks;
    const auto inksListed = static_cast<std::int32_t>(FSGetListElementCount(inks));
    for (std::uint16_t g = 0; g < inkCount; ++g) {
        std::int32_t id = 0;
        std::uint16_t amount = 0;
        // An entry is 6 bytes, a 4-byte id and a 2-byte amount. The second one starts at byte 6,
        // which is not aligned for the id, hence the copies.
        std::memcpy(&id, r.inkEntries + 6 * g, sizeof id);
        std::memcpy(&amount, r.inkEntries + 6 * g + 4, sizeof amount);
        std::string inkName;
        for (std::int32_t k = 0; k < inksListed && inkName.empty(); ++k) {
            InkRecord ink{};
            if (FSReadBytes(inks, k, 1, &ink) != lc::kNoErr)
                continue;
            const std::int32_t inkId = ink.id;
            if (inkId == id)
                inkName = NameOf(ink.name);
        }
        // An ink that is not in the list, or has no name, ends the query with an error.
        if (inkName.empty())
            return kErrInkListOpen;
        if (lc::ErrCode e = PutText(c, static_cast<std::int16_t>(10 + 2 * g), inkName); e != lc::kNoErr)
            return e;
        // Names and amounts alternate from slot 10: ink 0 fills 10 and 11, ink 1 fills 12 and 13.
        // A full amount of 65535 is answered as 1000.
        if (lc::ErrCode e = PutShort(c, static_cast<std::int16_t>(11 + 2 * g),
                                     static_cast<std::int32_t>((amount * 1000u + 0x8000) / 0xFFFF));
            e != lc::kNoErr)
            return e;
    }
    return lc::kNoErr;
}
