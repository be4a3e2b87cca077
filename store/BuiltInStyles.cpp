#include "store/BuiltInStyles.h"

#include "store/PageRecords.h"
#include "store/Scopes.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/ComposeServices.h"
#include "store/services/TextServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Name-list entries made for styles of generated stories carry no display flags: no trailing
// "*" (that marks imported styles) and no brackets.
constexpr std::uint16_t kPlainNameEntry = 0;

// The byte offsets of the fields the built-in styles set. The text model owns the three
// layouts, which this folder may not include, so the few offsets needed are written here from
// them:
//   TypeSpec (38 bytes): 2 font number, 4 size in tenths of a point, 10 type-style bits
//     (0x0001 bold).
//   ParaSpec (92 bytes): 2 flag byte (0x40 a paragraph option), 3 alignment (2 centred), 10
//     left indent, 12 first-line indent (relative to the left one, negative hangs), 16 space
//     before, 18 space after, 40 option bits (0x0002 the lowest bit of a two-bit count).
//   TabSpec (164 bytes): 3 number of stops, then the stops from byte 4, four bytes each:
//     position (16 bits, twips), kind (byte), leader index (byte).
constexpr std::size_t kTypeFontAt = 2;
constexpr std::size_t kTypeSizeAt = 4;
constexpr std::size_t kTypeStyleBitsAt = 10;
constexpr std::uint16_t kTypeStyleBold = 0x0001;

constexpr std::size_t kParaFlagsAt = 2;
constexpr std::size_t kParaAlignmentAt = 3;
constexpr std::size_t kParaLeftIndentAt = 10;
constexpr std::size_t kParaFirstIndentAt = 12;
constexpr std::size_t kParaSpaceBeforeAt = 16;
constexpr std::size_t kParaSpaceAfterAt = 18;
constexpr std::size_t kParaOptionBitsAt = 40;
constexpr std::uint8_t kParaFlagOption40 = 0x40;
constexpr std::uint8_t kAlignCentred = 2;
constexpr std::uint16_t kParaOptionCountLow = 0x0002;

constexpr std::size_t kTabCountAt = 3;
constexpr std::size_t kFirstTabAt = 4;
constexpr std::size_t kTabKindAt = 2;
constexpr std::size_t kTabLeaderAt = 3;
constexpr std::uint8_t kTocTabKind = 1;
constexpr std::uint8_t kTocTabLeader = 1;

static_assert(kTypeStyleBitsAt + 2 <= kTypeSpecSize);
static_assert(kParaOptionBitsAt + 2 <= kParaSpecSize);
static_assert(kFirstTabAt + 4 <= kTabSpecSize);

// The font number of the publication's default type spec (state record byte 962).
static_assert(offsetof(DEFAULTSREC, typeSpec) + kTypeFontAt == 962);

// The two right-side values of the master record whose difference is the width the entry
// style's tab stop goes to.
constexpr std::size_t kMasterSide1FirstAt = 492;
constexpr std::size_t kMasterSide1SecondAt = 496;
static_assert(offsetof(MasterPageRecord, page) + kPageSideValuesAt + kPageSideValuesSize ==
              kMasterSide1FirstAt);
static_assert(kMasterSide1SecondAt + 2 <= offsetof(MasterPageRecord, page) +
                                               offsetof(PageRecord, id));

// Lengths that follow the measurement switch: inches give round fractions of an inch, metric
// measures round millimetres.
struct Length {
    std::int16_t inches;
    std::int16_t metric;
    std::int16_t For(const LocaleSwitches& s) const { return s.metric ? metric : inches; }
};
constexpr Length kQuarterInch{360, 283};   // 5 mm
constexpr Length kTenthInch{144, 113};     // 2 mm

void SetWord(std::uint8_t* spec, std::size_t at, std::int32_t value)
{
    lc::StoreLE16(spec + at, static_cast<std::uint16_t>(value));
}

// Type size in tenths of a point, and bold.
void SetType(std::uint8_t* type, std::uint16_t size, bool bold)
{
    SetWord(type, kTypeSizeAt, size);
    if (bold)
        SetWord(type, kTypeStyleBitsAt, kTypeStyleBold);
}

void SetIndents(std::uint8_t* para, std::int16_t left, std::int16_t first)
{
    SetWord(para, kParaLeftIndentAt, left);
    SetWord(para, kParaFirstIndentAt, first);
}

// A title: 30 pt bold, centred, a quarter inch after; the flag-byte option on or off.
void SetTitle(std::uint8_t* type, std::uint8_t* para, bool option40,
              const LocaleSwitches& switches)
{
    SetType(type, 300, true);
    para[kParaAlignmentAt] = kAlignCentred;
    SetWord(para, kParaSpaceAfterAt, kQuarterInch.For(switches));
    if (option40)
        para[kParaFlagsAt] |= kParaFlagOption40;
    else
        para[kParaFlagsAt] &= static_cast<std::uint8_t>(~kParaFlagOption40);
}

// The width between the current master's two right-side values, the position of the entry
// style's one tab stop. A damaged master may give any difference; the stop stays on the page
// side of the indent and within the widest position.
std::int16_t TocTabPosition()
{
    const std::uint8_t* master = reinterpret_cast<const std::uint8_t*>(&CurrentPub().master);
    const std::int32_t first = static_cast<std::int16_t>(lc::LoadLE16(master + kMasterSide1FirstAt));
    const std::int32_t second =
        static_cast<std::int16_t>(lc::LoadLE16(master + kMasterSide1SecondAt));
    return static_cast<std::int16_t>(std::clamp(second - first, 0, kMaxGeneratedTabPosition));
}

void SetTocTab(std::uint8_t* tab)
{
    tab[kTabCountAt] = 1;
    SetWord(tab, kFirstTabAt, TocTabPosition());
    tab[kFirstTabAt + kTabKindAt] = kTocTabKind;
    tab[kFirstTabAt + kTabLeaderAt] = kTocTabLeader;
}

// The handle's iteration status after a failed lock; a lock that failed without one is a
// missing element.
lc::ErrCode LockFailure(HSTORELIST list)
{
    const lc::ErrCode status = FSIterStatus(list);
    return lc::Fail(status != lc::kNoErr ? status : kErrStoreNoElement);
}

// A list handle of a list of `type`: kErrBadHandle for an unknown handle, kErrStoreWrongType
// for a list of another record type (whose records would be read and written as the wrong
// layout).
lc::ErrCode CheckListType(HSTORELIST list, std::uint8_t type)
{
    if (!FSGetListFields(list))
        return lc::Fail(lc::kErrBadHandle);
    if (FSGetListType(list) != type)
        return lc::Fail(kErrStoreWrongType);
    return lc::kNoErr;
}

// The name list a finished generated story enters its new styles in is the stored list behind
// the publication's style name list; see AddNewStylesOfList.
lc::ErrCode AddNewStylesToNameList(const TextServices& text, HSTORELIST styles,
                                   HSTORELIST styleNames)
{
    return text.addNewStylesToNameList(styles, styleNames, kPlainNameEntry);
}

}  // namespace

lc::ErrCode InitBuiltInStyleSpecs(std::uint32_t stringId, std::uint8_t* typeSpec,
                                  std::uint8_t* paraSpec, std::uint8_t* tabSpec,
                                  LocaleSwitches switches)
{
    if (!typeSpec || !paraSpec || !tabSpec)
        return lc::Fail(lc::kErrRefused);
    const TextServices* text = nullptr;
    if (lc::ErrCode err = GetServices(&text); err != lc::kNoErr)
        return err;
    text->initDefaultSpecs(typeSpec, paraSpec, tabSpec, switches.metric);
    std::memcpy(typeSpec + kTypeFontAt, CurrentPub().settings.typeSpec + kTypeFontAt, 2);

    switch (stringId) {
    case kTocTitleStyleString:
        SetTitle(typeSpec, paraSpec, false, switches);
        break;
    case kTocEntryStyleString:
        SetIndents(paraSpec, kQuarterInch.For(switches),
                   static_cast<std::int16_t>(-kQuarterInch.For(switches)));
        SetTocTab(tabSpec);
        break;
    case kIndexTitleStyleString:
        SetTitle(typeSpec, paraSpec, true, switches);
        break;
    case kIndexSectionStyleString:
        SetType(typeSpec, 120, true);
        SetWord(paraSpec, kParaSpaceBeforeAt, kTenthInch.For(switches));
        SetWord(paraSpec, kParaSpaceAfterAt, kTenthInch.For(switches));
        SetWord(paraSpec, kParaOptionBitsAt,
                lc::LoadLE16(paraSpec + kParaOptionBitsAt) | kParaOptionCountLow);
        break;
    case kIndexLevel1StyleString:
        SetType(typeSpec, 100, false);
        SetIndents(paraSpec, 400, -400);
        break;
    case kIndexLevel2StyleString:
        SetType(typeSpec, 100, false);
        SetIndents(paraSpec, 400, -200);
        break;
    case kIndexLevel3StyleString:
        SetType(typeSpec, 100, false);
        SetWord(paraSpec, kParaLeftIndentAt, 400);
        break;
    case kIndexRunInStyleString:
        SetType(typeSpec, 100, false);
        SetIndents(paraSpec, 200, -200);
        break;
    default:
        break;
    }
    return lc::kNoErr;
}

lc::ErrCode InitBuiltInStyleSpecs(std::uint32_t stringId, std::uint8_t* typeSpec,
                                  std::uint8_t* paraSpec, std::uint8_t* tabSpec)
{
    return InitBuiltInStyleSpecs(stringId, typeSpec, paraSpec, tabSpec, GetLocaleSwitches());
}

lc::ErrCode FindOrAddNamedRecord(HSTORELIST styles, std::uint16_t /*group*/,
                                 std::uint32_t stringId, std::uint8_t** record)
{
    if (!record)
        return lc::Fail(lc::kErrRefused);
    *record = nullptr;
    if (lc::ErrCode err = CheckListType(styles, kStyleRecordType); err != lc::kNoErr)
        return err;
    const TextServices* text = nullptr;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&text, &compose); err != lc::kNoErr)
        return err;

    char name[kStyleNameSize];
    if (lc::GetResString(0, stringId, name, static_cast<std::int32_t>(kStyleNameSize)) == 0)
        return lc::Fail(lc::kErrRefused);

    std::int32_t index = -1;
    if (lc::ErrCode err = text->findStyleByName(styles, name, &index); err != lc::kNoErr)
        return err;
    if (index < 0) {
        std::uint8_t typeSpec[kTypeSpecSize];
        std::uint8_t paraSpec[kParaSpecSize];
        std::uint8_t tabSpec[kTabSpecSize];
        if (lc::ErrCode err = InitBuiltInStyleSpecs(stringId, typeSpec, paraSpec, tabSpec);
            err != lc::kNoErr)
            return err;
        std::int32_t id = -1;
        if (lc::ErrCode err =
                compose->addStyleRecord(styles, -2, name, typeSpec, paraSpec, tabSpec, &id);
            err != lc::kNoErr)
            return err;
        index = FSIndexOfId(styles, id);
        if (index < 0)
            return LockFailure(styles);
    }
    std::uint8_t* locked = FSLockElement(styles, index, 0);
    if (!locked)
        return LockFailure(styles);
    *record = locked;
    return lc::kNoErr;
}

lc::ErrCode AddNewStylesOfList(HSTORE store, std::int16_t styleListId, HSTORELIST styleNames)
{
    if (!styleNames)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = CheckListType(styleNames, kNameEntryType); err != lc::kNoErr)
        return err;
    const TextServices* text = nullptr;
    if (lc::ErrCode err = GetServices(&text); err != lc::kNoErr)
        return err;
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(store, styleListId, 1, &styles); err != lc::kNoErr)
        return err;
    ListCloser closeOnExit(styles);
    if (lc::ErrCode err = CheckListType(styles, kStyleRecordType); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddNewStylesToNameList(*text, styles, styleNames); err != lc::kNoErr)
        return err;
    return text->clearNewStyleFlags(styles);
}

lc::ErrCode RemoveNewStyles(HSTORE store, std::int16_t styleListId)
{
    if (!store)
        return lc::kNoErr;
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(store, styleListId, 1, &styles); err != lc::kNoErr)
        return err;
    ListCloser closeOnExit(styles);
    if (lc::ErrCode err = CheckListType(styles, kStyleRecordType); err != lc::kNoErr)
        return err;
    // From the end: a delete moves only the records after it, which have been visited.
    for (std::int32_t i = static_cast<std::int32_t>(FSGetListElementCount(styles)) - 1; i >= 0;
         --i) {
        const std::uint8_t* style = FSLockElement(styles, i, 0);
        if (!style)
            return LockFailure(styles);
        if ((style[0] & static_cast<std::uint8_t>(kStyleNew)) == 0)
            continue;
        if (lc::ErrCode err = FSReleaseElement(styles); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = FSChangeElements(styles, 1, i, 1, 0, 0); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;   // the last lock goes with the close
}
