// Styles for a test publication: the current publication given a style list of named styles
// (based-on chains by name), its style name list in the defaults store bound as opening binds
// it, and readers of what the lists hold afterwards. For the tests of the style commands and
// of the dialogs above them.
//
//   styletest::StyleKeys keys;
//   styletest::MakeStyles({{"Body"}, {.name = "Head", .basedOn = "Body", .size = 240}}, &keys);
//   ... a command ...
//   EXPECT_THAT(styletest::StyleNames(), ElementsAre("Body", "Head"));
#pragma once

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "text/Story.h"
#include "text/Styles.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace styletest {

struct StyleShape {
    const char* name;
    const char* basedOn = nullptr;   // a style listed before
    std::uint16_t size = 120;
    std::uint16_t bits = 0;
    std::uint16_t leading = lc::kLeadingAuto;
    std::uint16_t flags = 0;
};
using StyleKeys = std::map<std::string, std::int32_t>;

// One style as the list holds it.
struct Listed {
    std::string name;
    std::int32_t key = kNoStyleKey;
    std::int32_t basedOn = kNoStyleKey;
    lc::SpecTriple triple{};
};

inline lc::SpecTriple DefaultTriple()
{
    lc::SpecTriple triple{};
    lc::InitDefaultTypeSpec(triple.type);
    lc::InitDefaultParaSpec(triple.para, 0, lc::MeasureSystem::Metric);
    lc::ClearTabSpec(triple.tab);
    return triple;
}

// The style name list of the current publication's style list, made in the defaults store
// and bound to the styles palette and the style menu, as opening a publication does.
inline void BindStyleNames()
{
    CurrentPubChange change;
    std::int16_t names = -1;
    ASSERT_EQ(BuildStyleNameList(change->store, change->settings.styleListId,
                                 change->defaultsStore, &names),
              lc::kNoErr);
    change->tempListIds[kTempStyleNames] = names;
    ASSERT_EQ(FSOpenList(change->defaultsStore, names, 1, &change->tempListHandles[kTempStyleNames]),
              lc::kNoErr);
    ASSERT_EQ(RebindStyleNameList(change->tempListHandles[kTempStyleNames]), lc::kNoErr);
}

// Gives the current publication a new style list holding `shapes` in order (their keys into
// *keys) and publication defaults without a style, then (with bindNames, which needs the
// defaults store) binds the style names.
inline void MakeStyles(const std::vector<StyleShape>& shapes, StyleKeys* keys,
                       bool bindNames = true)
{
    const HSTORE store = CurrentPub().store;
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(store, kStyleRecordType, &id), lc::kNoErr);
    CurrentPubChange()->settings.styleListId = id;
    HSTORELIST styles = 0;
    ASSERT_EQ(FSOpenList(store, id, 1, &styles), lc::kNoErr);
    for (const StyleShape& shape : shapes) {
        std::uint8_t* element = nullptr;
        ASSERT_EQ(FSInsertElements(styles, -2, 1, 1, &element), lc::kNoErr);
        StyleRecord record;
        InitStyleRecord(&record);
        record.key = static_cast<std::int32_t>(lc::LoadLE32(element + kStyleKeyAt));
        ASSERT_EQ(FSReleaseElement(styles), lc::kNoErr);
        record.flags = shape.flags;
        std::strncpy(record.name, shape.name, kStyleNameSize - 1);
        record.basedOn = shape.basedOn ? keys->at(shape.basedOn) : kNoStyleKey;
        lc::SpecTriple triple = DefaultTriple();
        triple.type.size = shape.size;
        triple.type.styleBits = shape.bits;
        triple.type.leading = shape.leading;
        triple.para.styleKey = record.key;
        SetStyleTriple(record, triple);
        ASSERT_EQ(WriteStyleAt(styles, static_cast<std::int32_t>(FSGetListElementCount(styles)) - 1,
                               record),
                  lc::kNoErr);
        (*keys)[shape.name] = record.key;
    }
    ASSERT_EQ(FSCloseList(styles), lc::kNoErr);
    lc::SpecTriple defaults = DefaultTriple();
    defaults.para.styleKey = kNoStyleKey;
    {
        CurrentPubChange change;
        std::memcpy(change->settings.typeSpec, &defaults.type, sizeof defaults.type);
        std::memcpy(change->settings.paraSpec, &defaults.para, sizeof defaults.para);
        std::memcpy(change->settings.tabSpec, &defaults.tab, sizeof defaults.tab);
    }
    if (bindNames)
        BindStyleNames();
}

// The styles of the current publication, in list order.
inline std::vector<Listed> Styles()
{
    std::vector<Listed> out;
    HSTORELIST styles = 0;
    EXPECT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles),
              lc::kNoErr);
    for (std::uint32_t i = 0; styles && i < FSGetListElementCount(styles); ++i) {
        StyleRecord record;
        EXPECT_EQ(FSReadBytes(styles, static_cast<std::int32_t>(i), 1, &record), lc::kNoErr);
        record.name[kStyleNameSize - 1] = '\0';
        Listed style{std::string(record.name), record.key, record.basedOn, {}};
        GetStyleTriple(record, &style.triple);
        out.push_back(style);
    }
    if (styles) {
        EXPECT_EQ(FSCloseList(styles), lc::kNoErr);
    }
    return out;
}
inline std::vector<std::string> StyleNames()
{
    std::vector<std::string> names;
    for (const Listed& style : Styles())
        names.push_back(style.name);
    return names;
}
inline Listed Style(const std::string& name)
{
    for (const Listed& style : Styles())
        if (style.name == name)
            return style;
    ADD_FAILURE() << "no style " << name;
    return {};
}
// The names of the current publication's style name list, in its order.
inline std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    const HSTORELIST list = CurrentPub().tempListHandles[kTempStyleNames];
    for (std::uint32_t i = 0; list && i < FSGetListElementCount(list); ++i) {
        NameEntry entry;
        EXPECT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, &entry), lc::kNoErr);
        entry.name[kStyleNameSize - 1] = '\0';
        names.emplace_back(entry.name);
    }
    return names;
}

// A field of a packed record by value, for the EXPECT macros (which bind references).
template <typename T>
T Copy(T value)
{
    return value;
}

// {characters, value} of every stretch of runs of `slot` whose field `field` reads one value
// (how the runs are split is not asked).
using Stretches = std::vector<std::pair<int, long>>;
template <typename Spec, typename Field>
Stretches RunStretches(const StoryStorage* story, int slot, Field field)
{
    Stretches out;
    const HSTORELIST list = story->lists[slot];
    for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
        Spec run{};
        std::memcpy(&run, FSLockElement(list, static_cast<std::int32_t>(i), 0), sizeof run);
        const auto value = static_cast<long>(field(run));
        if (run.runLength == 0)
            continue;
        if (!out.empty() && out.back().second == value)
            out.back().first += run.runLength;
        else
            out.emplace_back(run.runLength, value);
    }
    EXPECT_EQ(FSReleaseElement(list), lc::kNoErr);
    return out;
}

// After a definition was dropped by reading the store back from its file, the publication
// stands on a store its fixture does not know: that store and its entry go, and the current
// state is pointed at the fixture's (stale) store again, for the fixture to close as usual.
inline void CloseReopenedStore(HSTORE fixtureStore)
{
    const HSTORE now = CurrentPub().store;
    if (now != 0 && now != fixtureStore && now != CurrentPub().defaultsStore) {
        lc::IgnoreCode(ClosePubEntry(now), "teardown");
        lc::IgnoreCode(FSCloseStore(now, 1), "teardown");
    }
    CurrentPubChange()->store = fixtureStore;
}

}  // namespace styletest
