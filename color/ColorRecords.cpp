// Colour records and the colour to draw with (ColorRecords.h).
#include "color/ColorRecords.h"

#include "color/ColorConvert.h"

#include "store/PageRecords.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t ComponentOf(const ColorRecord& record, int i)
{
    std::uint16_t v = 0;
    std::memcpy(&v, record.components + 2 * i, sizeof v);
    return v;
}

// A colour the colour engine has not converted yet (no engine entry) keeps no derived values:
// they are worked out from its definition plainly, as the engine would at its simplest.
void DeriveWithoutEngine(ColorRecord* record)
{
    if (record->engineId != 0)
        return;
    std::uint32_t rgb = 0;
    switch (record->model) {
    case kColorModelCmyk: {
        std::uint16_t cmyk[4];
        for (int i = 0; i < 4; ++i) {
            cmyk[i] = ComponentOf(*record, i);
            record->definitionCmyk[i] = cmyk[i];
        }
        rgb = PlainCmykToRgb(cmyk);
        break;
    }
    case kColorModelLab:
        rgb = PlainLabToRgb(record->components[0], record->components[1], record->components[2]);
        break;
    case kColorModelRgbLike:
    case kColorModelRgb:
        rgb = ColorRefOf(record->components[0], record->components[1], record->components[2]);
        break;
    default:
        return;   // an ink mix keeps the screen colour it was given
    }
    for (int i = 0; i < 3; ++i)
        record->screenRgb[i] = static_cast<std::uint8_t>(rgb >> (8 * i));
    std::memcpy(record->outputRgb, record->screenRgb, sizeof record->outputRgb);
}

}  // namespace

lc::ErrCode ReadColorRecord(HSTORELIST colors, std::int32_t index, ColorRecord* out)
{
    if (colors == 0 || out == nullptr || index < 0 ||
        static_cast<std::uint32_t>(index) >= FSGetListElementCount(colors) ||
        FSGetListElementSize(colors) != sizeof(ColorRecord))
        return lc::Fail(lc::kErrRefused);
    ColorRecord copy;
    if (lc::ErrCode err = FSReadBytes(colors, index, 1, &copy); err != lc::kNoErr)
        return err;
    DeriveWithoutEngine(&copy);
    *out = copy;
    return lc::kNoErr;
}

std::uint32_t ScreenColorOf(const ColorRecord& record)
{
    return ColorRefOf(record.screenRgb[0], record.screenRgb[1], record.screenRgb[2]);
}

std::uint8_t LightenForTint(std::uint8_t c, std::uint16_t tint)
{
    const int t = std::min<int>(tint, 100);
    return static_cast<std::uint8_t>(c + (255 - c) * (100 - t) / 100);
}

namespace {

// One list of the current publication opened for readers: how many uses it has and whether
// it was opened here (a list the publication keeps open itself is never closed here).
struct ArrayUse {
    HSTORE store = 0;
    HSTORELIST list = 0;
    std::int32_t uses = 0;
    bool openedHere = false;
};

ArrayUse& ColorUse()
{
    static ArrayUse use;
    return use;
}

ArrayUse& InkUse()
{
    static ArrayUse use;
    return use;
}

lc::ErrCode OpenArray(ArrayUse* use, HSTORELIST DocumentState::*slot, std::int16_t listId,
                      lc::ErrCode failure)
{
    const DocumentState& state = CurrentPub();
    if (use->uses > 0 && use->store != state.store)
        *use = ArrayUse{};   // the uses of a publication no longer current
    if (state.*slot == 0) {
        HSTORELIST list = 0;
        if (state.store == 0 || listId <= 0 ||
            FSOpenList(state.store, listId, 0, &list) != lc::kNoErr)
            return lc::Fail(failure);
        (*CurrentPubChange()).*slot = list;
        use->openedHere = true;
        use->list = list;
        use->uses = 0;
    } else if (use->uses == 0) {
        use->openedHere = false;
        use->list = state.*slot;
    }
    use->store = state.store;
    ++use->uses;
    return lc::kNoErr;
}

void CloseArray(ArrayUse* use, HSTORELIST DocumentState::*slot)
{
    if (use->uses == 0 || use->store != CurrentPub().store)
        return;
    if (--use->uses > 0)
        return;
    if (use->openedHere && CurrentPub().*slot == use->list) {
        lc::IgnoreCode(FSCloseList(use->list), "a read-only list has nothing to write");
        (*CurrentPubChange()).*slot = 0;
    }
    *use = ArrayUse{};
}

}  // namespace

lc::ErrCode OpenColorArrays(bool colors, bool inks)
{
    const DEFAULTSREC& settings = CurrentPub().settings;
    if (colors) {
        if (lc::ErrCode err = OpenArray(&ColorUse(), &DocumentState::colors,
                                        settings.colorListId, kErrColorListOpen);
            err != lc::kNoErr)
            return err;
    }
    if (inks) {
        if (lc::ErrCode err = OpenArray(&InkUse(), &DocumentState::inks, settings.inkListId,
                                        kErrInkListOpen);
            err != lc::kNoErr) {
            if (colors)
                CloseArray(&ColorUse(), &DocumentState::colors);
            return err;
        }
    }
    return lc::kNoErr;
}

void CloseColorArrays(bool colors, bool inks)
{
    if (colors)
        CloseArray(&ColorUse(), &DocumentState::colors);
    if (inks)
        CloseArray(&InkUse(), &DocumentState::inks);
}
