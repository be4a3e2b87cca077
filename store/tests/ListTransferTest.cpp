#include "store/ListTransfer.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/StorageCallbacks.h"
#include "store/services/ColorServices.h"
#include "store/services/TextServices.h"
#include "store/StoreDescription.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using Record = std::vector<std::uint8_t>;

Record Named(std::size_t size, const std::string& name)
{
    Record r(size, 0);
    std::memcpy(r.data(), name.data(), name.size());
    return r;
}

Record Font(const std::string& name) { return Named(kFontRecordSize, name); }

Record Color(const std::string& name, std::uint16_t flags, std::vector<std::int32_t> inks = {},
             std::int16_t base = 0, std::uint32_t cms = 0, std::uint8_t byte34 = 0)
{
    Record r = Named(kColorRecordSize, name);
    lc::StoreLE16(r.data() + kColorFlagsAt, flags);
    r[kColorReplaceAt] = byte34;
    lc::StoreLE16(r.data() + kColorInkCountAt, static_cast<std::uint16_t>(inks.size()));
    for (std::size_t i = 0; i < inks.size(); ++i)
        lc::StoreLE32(r.data() + kColorInksAt + 4 * i, static_cast<std::uint32_t>(inks[i]));
    lc::StoreLE16(r.data() + kColorBaseAt, static_cast<std::uint16_t>(base));
    lc::StoreLE32(r.data() + kColorCmsAt, cms);
    lc::StoreLE16(r.data() + kColorWord180At, 0x5555);
    return r;
}

Record Ink(const std::string& name, std::uint16_t value)
{
    Record r = Named(kInkRecordSize, name);
    lc::StoreLE16(r.data() + 32, value);
    return r;
}

constexpr std::uint16_t kSpot = 0x0200;   // colour kind 2

// A style whose TypeSpec names `font` and `color`; based on / next keys filled in later.
Record Style(const std::string& name, std::int16_t font, std::int16_t color)
{
    Record r(kStyleRecordSize, 0);
    std::memcpy(r.data() + kStyleNameAt, name.data(), name.size());
    lc::StoreLE16(r.data() + 258 + 2, static_cast<std::uint16_t>(font));
    lc::StoreLE16(r.data() + 258 + 8, static_cast<std::uint16_t>(color));
    r[258 + 30] = 0xFF;
    lc::StoreLE32(r.data() + 328, 0xFFFFFFFFu);
    lc::StoreLE32(r.data() + 332, 0xFFFFFFFFu);
    return r;
}

std::vector<Record> ReadAll(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    EXPECT_EQ(FSOpenList(store, id, 0, &list), lc::kNoErr);
    std::vector<Record> out;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    const std::size_t size = FSGetListElementSize(list);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = FSLockElement(list, i, 0);
        out.emplace_back(r, r + size);
    }
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return out;
}

std::string NameAt(const Record& r, std::size_t at = 0)
{
    return std::string(reinterpret_cast<const char*>(r.data() + at));
}

// The colour engine's data as a table of handles, so that copies and releases can be seen.
struct CmsTable {
    std::map<std::uint32_t, std::string> data;
    std::vector<std::uint32_t> released;
    std::uint32_t next = 100;
};
CmsTable& Cms()
{
    static CmsTable table;
    return table;
}

// Styles found by name as the text model finds them (the first one not removed).
lc::ErrCode FindByName(HSTORELIST styles, const char* name, std::int32_t* index)
{
    *index = -1;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(styles));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = FSLockElement(styles, i, 0);
        if (!r)
            return FSIterStatus(styles);
        if ((lc::LoadLE16(r) & kStyleRemoved) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(r + kStyleNameAt), name) == 0) {
            *index = i;
            break;
        }
    }
    return FSReleaseElement(styles);
}

class ListTransferTest : public testing::Test {
protected:
    struct Lists {
        std::int16_t fonts = -1, colors = -1, inks = -1, styles = -1, ruleSets = -1;
    };

    void SetUp() override
    {
        m_folder = testing::TempDir() + "/list_transfer_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        TextServices text = servicetest::QuietText();
        text.findStyleByName = &FindByName;
        ASSERT_EQ(RegisterServices(text), lc::kNoErr);
        ColorServices color = servicetest::QuietColor();
        color.cmsDataSize = [](std::uint32_t h, std::uint32_t* size) {
            *size = Cms().data.count(h) ? static_cast<std::uint32_t>(Cms().data[h].size()) : 0;
            return lc::kNoErr;
        };
        color.readCmsData = [](std::uint32_t h, std::uint8_t* data, std::uint32_t size) {
            std::memcpy(data, Cms().data[h].data(), size);
            return lc::kNoErr;
        };
        color.writeCmsData = [](const std::uint8_t* data, std::uint32_t size,
                                std::uint32_t* h) {
            *h = Cms().next++;
            Cms().data[*h] = std::string(reinterpret_cast<const char*>(data), size);
            return lc::kNoErr;
        };
        color.releaseCmsData = [](std::uint32_t h, std::uint32_t) {
            Cms().released.push_back(h);
        };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        Cms() = CmsTable{};
        Cms().data[7] = "profile data";

        // The publication copied from, on its own file: its lists are made in the fixture's
        // store, saved, and the file copied and opened as a second store.
        m_sourceInks = {};
        m_src.inks = MakeList(kInkRecordType, {Ink("Cyan", 1), Ink("Gold", 0)}, &m_sourceInks);
        m_src.fonts = MakeList(kFontRecordType, {Font("Serif"), Font("Mono")});
        m_src.colors = MakeList(
            kColorRecordType,
            {Color("Black", 0), Color("Gold", kSpot, {m_sourceInks[1], m_sourceInks[0]}, 0, 7),
             Color("Red", 0), Color("Red 50%", kColorIsTint, {}, 2),
             Color("Red 25%", kColorIsTint, {}, 3)});
        m_src.ruleSets = MakeList(kRuleSetRecordType, {Named(kRuleSetRecordSize, "Strict")});
        std::vector<std::int32_t> keys;
        Record body = Style("Body", 1, 4);   // Mono, "Red 25%"
        Record head = Style("Head", 1, 2);   // based on Body, next Body
        m_src.styles = MakeList(kStyleRecordType, {body}, &keys);
        lc::StoreLE32(head.data() + 328, static_cast<std::uint32_t>(keys[0]));
        lc::StoreLE32(head.data() + 332, static_cast<std::uint32_t>(keys[0]));
        AppendTo(m_src.styles, head, &keys);
        m_bodyKey = keys[0];
        m_headKey = keys[1];
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        std::filesystem::copy_file(m_folder + "/a.g65", m_folder + "/b.g65");
        m_sourceStore = OpenStoreFile(m_folder + "/b.g65");
        ASSERT_NE(m_sourceStore, 0u);

        // The publication copied into: the fixture's own.
        m_dst.fonts = MakeList(kFontRecordType, {Font("Serif")});
        m_dst.colors = MakeList(kColorRecordType, {Color("Black", 0), Color("Paper", 0)});
        m_dst.inks = MakeList(kInkRecordType, {Ink("Cyan", 1)}, &m_targetInks);
        m_dst.styles = MakeList(kStyleRecordType, {});
        m_dst.ruleSets = MakeList(kRuleSetRecordType, {});
        m_colorNames = MakeList(kNameEntryType, {});
        m_styleNames = MakeList(kNameEntryType, {});
    }

    void TearDown() override
    {
        if (m_sourceStore) {
            EXPECT_EQ(FSCloseStore(m_sourceStore, 1), lc::kNoErr);
        }
        std::filesystem::remove_all(m_folder);
    }

    std::int16_t MakeList(std::uint8_t type, const std::vector<Record>& records,
                          std::vector<std::int32_t>* ids = nullptr)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(m_pub.Store(), type, &id), lc::kNoErr);
        for (const Record& r : records)
            AppendTo(id, r, ids);
        return id;
    }

    void AppendTo(std::int16_t id, const Record& r, std::vector<std::int32_t>* ids)
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, r.data()), lc::kNoErr);
        if (ids)
            ids->push_back(FSIdAtIndex(list, static_cast<std::int32_t>(
                                                 FSGetListElementCount(list)) - 1));
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }

    static PUBCONTEXT ContextOf(HSTORE store, const Lists& lists)
    {
        PUBCONTEXT ctx{};
        ctx.store = store;
        ctx.fontListId = lists.fonts;
        ctx.colorListId = lists.colors;
        ctx.inkListId = lists.inks;
        ctx.styleListId = lists.styles;
        ctx.ruleSetListId = lists.ruleSets;
        return ctx;
    }

    std::vector<std::size_t> TargetCounts() const
    {
        std::vector<std::size_t> counts;
        for (std::int16_t id : {m_dst.fonts, m_dst.colors, m_dst.inks, m_dst.styles,
                                m_dst.ruleSets, m_colorNames, m_styleNames})
            counts.push_back(ReadAll(m_pub.Store(), id).size());
        return counts;
    }

    // Copies style Head (and so Body) as the style commands do, and a spot colour and rule set
    // of a copied TypeSpec; answers the first failure.
    lc::ErrCode CopyStyles(PUBCONTEXT* source, PUBCONTEXT* target, bool end)
    {
        ListTransfer transfer;
        if (lc::ErrCode err = transfer.Begin(source, target); err != lc::kNoErr)
            return err;
        HSTORELIST colorNames = 0;
        HSTORELIST styleNames = 0;
        std::int32_t key = m_headKey;
        std::int16_t gold = 1;
        std::int16_t option = 0;
        lc::ErrCode err = transfer.TransferStyle(&key, nullptr, nullptr);
        if (err == lc::kNoErr)
            err = transfer.MapTransferredColor(&gold);
        if (err == lc::kNoErr)
            err = transfer.MapTransferredOption(&option);
        if (err == lc::kNoErr)
            err = FSOpenList(m_pub.Store(), m_colorNames, 1, &colorNames);
        if (err == lc::kNoErr)
            err = FSOpenList(m_pub.Store(), m_styleNames, 1, &styleNames);
        if (err == lc::kNoErr && end)
            err = transfer.End(colorNames, styleNames);
        if (err != lc::kNoErr || !end)
            lc::IgnoreCode(transfer.Abort(), "the first failure is the answer");
        if (colorNames)
            lc::IgnoreCode(FSCloseList(colorNames), "test");
        if (styleNames)
            lc::IgnoreCode(FSCloseList(styleNames), "test");
        m_copiedHead = key;
        return err;
    }

    PubFixture m_pub;
    std::string m_folder;
    HSTORE m_sourceStore = 0;
    Lists m_src, m_dst;
    std::int16_t m_colorNames = -1, m_styleNames = -1;
    std::vector<std::int32_t> m_sourceInks, m_targetInks;
    std::int32_t m_bodyKey = -1, m_headKey = -1, m_copiedHead = -1;
};

TEST_F(ListTransferTest, CopyingStylesBringsWhatTheyName)
{
    PUBCONTEXT source = ContextOf(m_sourceStore, m_src);
    PUBCONTEXT target = ContextOf(m_pub.Store(), m_dst);
    ASSERT_EQ(CopyStyles(&source, &target, true), lc::kNoErr);
    EXPECT_EQ(source.colors, 0u);   // the lists the transfer opened are closed again
    EXPECT_EQ(target.nullSlot44, 0u);

    const auto fonts = ReadAll(m_pub.Store(), m_dst.fonts);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(NameAt(fonts[1]), "Mono");
    EXPECT_EQ(fonts[1][kFontFlagsAt] & 0x0D, 0x04);

    // Body's colour is a tint of a tint: both bases come along, each pointing to its copy.
    const auto colors = ReadAll(m_pub.Store(), m_dst.colors);
    std::vector<std::string> names;
    for (const Record& c : colors)
        names.push_back(NameAt(c));
    EXPECT_EQ(names, (std::vector<std::string>{"Black", "Paper", "Red 25%", "Red 50%", "Red",
                                               "Gold"}));
    EXPECT_EQ(lc::LoadLE16(colors[2].data() + kColorBaseAt), 3);
    EXPECT_EQ(lc::LoadLE16(colors[3].data() + kColorBaseAt), 4);
    EXPECT_EQ(lc::LoadLE16(colors[2].data() + kColorWord180At), 0);

    // The spot colour's inks: Cyan found by name, Gold appended; its data copied.
    const auto inks = ReadAll(m_pub.Store(), m_dst.inks);
    ASSERT_EQ(inks.size(), 2u);
    EXPECT_EQ(NameAt(inks[1]), "Gold");
    const std::int32_t goldInk = static_cast<std::int32_t>(lc::LoadLE32(inks[1].data() + 60));
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(colors[5].data() + kColorInksAt)), goldInk);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(colors[5].data() + kColorInksAt + 4)),
              m_targetInks[0]);
    const std::uint32_t cms = lc::LoadLE32(colors[5].data() + kColorCmsAt);
    EXPECT_NE(cms, 7u);
    EXPECT_EQ(Cms().data[cms], "profile data");

    // Body came first (Head is based on it); Head's TypeSpec follows the target's numbers.
    const auto styles = ReadAll(m_pub.Store(), m_dst.styles);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(NameAt(styles[0], kStyleNameAt), "Body");
    EXPECT_EQ(NameAt(styles[1], kStyleNameAt), "Head");
    const auto keyOf = [](const Record& r, std::size_t at) {
        return static_cast<std::int32_t>(lc::LoadLE32(r.data() + at));
    };
    EXPECT_EQ(keyOf(styles[1], kStyleKeyAt), m_copiedHead);
    EXPECT_EQ(keyOf(styles[1], 328), keyOf(styles[0], kStyleKeyAt));
    EXPECT_EQ(keyOf(styles[1], 332), keyOf(styles[0], kStyleKeyAt));   // remapped at the end
    EXPECT_EQ(lc::LoadLE16(styles[0].data() + 258 + 2), 1);   // Mono
    EXPECT_EQ(lc::LoadLE16(styles[0].data() + 258 + 8), 2);   // Red 25%
    EXPECT_EQ(lc::LoadLE16(styles[1].data() + 258 + 8), 4);   // Red
    EXPECT_EQ(lc::LoadLE16(styles[0].data()) & kStyleNew, 0);

    const auto styleNames = ReadAll(m_pub.Store(), m_styleNames);
    ASSERT_EQ(styleNames.size(), 2u);
    EXPECT_EQ(NameAt(styleNames[0], kNameEntryNameAt), "Body");
    EXPECT_EQ(ReadAll(m_pub.Store(), m_colorNames).size(), 4u);
    EXPECT_EQ(ReadAll(m_pub.Store(), m_dst.ruleSets).size(), 1u);
}

class SameNameColorTest : public ListTransferTest, public testing::WithParamInterface<bool> {};

// Target "Gold" exists with its own data; the source's replaces it when flagged so.
TEST_P(SameNameColorTest, IsFoundOrReplacedWithItsInksMapped)
{
    const bool replaces = GetParam();
    Cms().data[9] = "old";
    m_dst.colors = MakeList(kColorRecordType, {Color("Gold", kSpot, {}, 0, 9)});
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_sourceStore, m_src.colors, 1, &list), lc::kNoErr);
    std::uint8_t* gold = FSLockElement(list, 1, 0);
    ASSERT_NE(gold, nullptr);
    gold[kColorReplaceAt] = replaces ? kColorReplaces : 0;
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    PUBCONTEXT source = ContextOf(m_sourceStore, m_src);
    PUBCONTEXT target = ContextOf(m_pub.Store(), m_dst);
    ListTransfer transfer;
    ASSERT_EQ(transfer.Begin(&source, &target), lc::kNoErr);
    std::int16_t index = 1;
    ASSERT_EQ(transfer.MapTransferredColor(&index), lc::kNoErr);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(transfer.End(0, 0), lc::kNoErr);

    const auto colors = ReadAll(m_pub.Store(), m_dst.colors);
    ASSERT_EQ(colors.size(), 1u);
    const std::uint32_t cms = lc::LoadLE32(colors[0].data() + kColorCmsAt);
    const auto inks = ReadAll(m_pub.Store(), m_dst.inks);
    if (!replaces) {
        EXPECT_EQ(cms, 9u);
        EXPECT_EQ(lc::LoadLE16(colors[0].data() + kColorInkCountAt), 0);
        EXPECT_TRUE(Cms().released.empty());
        EXPECT_EQ(inks.size(), 1u);
        return;
    }
    // Ink ids of the target's ink list, the data copied, the old data let go.
    ASSERT_EQ(inks.size(), 2u);
    EXPECT_EQ(lc::LoadLE32(colors[0].data() + kColorInksAt), lc::LoadLE32(inks[1].data() + 60));
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(colors[0].data() + kColorInksAt + 4)),
              m_targetInks[0]);
    EXPECT_EQ(Cms().data[cms], "profile data");
    EXPECT_EQ(Cms().released, std::vector<std::uint32_t>{9});
}

INSTANTIATE_TEST_SUITE_P(Replace, SameNameColorTest, testing::Bool());

class TransferFaultTest : public ListTransferTest, public testing::WithParamInterface<int> {};

// Store, allocation and lock faults, each injected at every step in turn.
TEST_P(TransferFaultTest, AbortAtAnyStepRestoresTheTarget)
{
    lc::FaultInjector* injectors[] = {&FSFaults(), &VMAllocationFaults(), &VMLockFaults()};
    lc::FaultInjector& faults = *injectors[GetParam()];
    const std::vector<std::size_t> before = TargetCounts();
    {
        PUBCONTEXT source = ContextOf(m_sourceStore, m_src);
        PUBCONTEXT target = ContextOf(m_pub.Store(), m_dst);
        ASSERT_EQ(CopyStyles(&source, &target, false), lc::kNoErr);
        EXPECT_EQ(TargetCounts(), before);
    }
    int failed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 1000);
        PUBCONTEXT source = ContextOf(m_sourceStore, m_src);
        PUBCONTEXT target = ContextOf(m_pub.Store(), m_dst);
        // The target holds its colour list open already, as a current publication does.
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_dst.colors, 1, &target.colors), lc::kNoErr);
        faults.Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CopyStyles(&source, &target, true);
        const int injected = faults.Disarm();
        EXPECT_NE(target.colors, 0u);   // the caller's handle stays the caller's
        ASSERT_EQ(FSCloseList(target.colors), lc::kNoErr);
        if (err == lc::kNoErr)
            break;   // no fault left to fall on a step that changes anything
        ++failed;
        EXPECT_EQ(injected, 1);
        EXPECT_EQ(TargetCounts(), before) << err;
    }
    EXPECT_GT(failed, 3);
    EXPECT_EQ(TargetCounts()[1], 6u);   // the last run, without a fault, copied
}

INSTANTIATE_TEST_SUITE_P(Injectors, TransferFaultTest, testing::Values(0, 1, 2));

TEST_F(ListTransferTest, HostileNumbersAreRefusedUntouched)
{
    PUBCONTEXT source = ContextOf(m_sourceStore, m_src);
    PUBCONTEXT target = ContextOf(m_pub.Store(), m_dst);
    ListTransfer transfer;
    ASSERT_EQ(transfer.Begin(&source, &target), lc::kNoErr);
    struct Case {
        std::int16_t index;
        lc::ErrCode expected;
        std::int16_t after;
    };
    const Case cases[] = {{5, kErrTransferBadIndex, 5},
                          {0x7FFF, kErrTransferBadIndex, 0x7FFF},
                          {-2, kErrTransferBadIndex, -2},
                          {-1, lc::kNoErr, -1},
                          {0, lc::kNoErr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::int16_t index = c.index;
        EXPECT_EQ(transfer.MapTransferredColor(&index), c.expected);
        EXPECT_EQ(index, c.after);
        index = c.index;
        EXPECT_EQ(transfer.MapTransferredFont(&index), c.expected);
    }
    // A tint naming a base outside the source list.
    {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(m_sourceStore, m_src.colors, 1, &list), lc::kNoErr);
        const Record bad = Color("Bad tint", kColorIsTint, {}, 0x7000);
        ASSERT_EQ(FSChangeElements(list, 1, 4, 1, 0, 0), lc::kNoErr);
        ASSERT_EQ(FSInsertBytes(list, 4, 1, 0, bad.data()), lc::kNoErr);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    std::int16_t tint = 4;
    EXPECT_EQ(transfer.MapTransferredColor(&tint), kErrTransferBadIndex);
    std::int32_t ink = 0x7FFFFFF0;
    EXPECT_EQ(transfer.MapTransferredInk(&ink, nullptr), kErrTransferInkMissing);
    std::int32_t none = -1;
    EXPECT_EQ(transfer.MapTransferredInk(&none, nullptr), lc::kNoErr);
    EXPECT_EQ(none, -1);
    std::int32_t missing = 0x12345;
    EXPECT_EQ(transfer.TransferStyle(&missing, nullptr, nullptr), lc::kNoErr);
    EXPECT_EQ(missing, -1);
    ASSERT_EQ(transfer.Abort(), lc::kNoErr);
    EXPECT_EQ(ReadAll(m_pub.Store(), m_dst.colors).size(), 2u);
}

TEST_F(ListTransferTest, ABasedOnCycleIsCutOnce)
{
    // Body based on Head, Head based on Body.
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(m_sourceStore, m_src.styles, 1, &list), lc::kNoErr);
    std::uint8_t* body = FSLockElement(list, 0, 0);
    ASSERT_NE(body, nullptr);
    lc::StoreLE32(body + 328, static_cast<std::uint32_t>(m_headKey));
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(list)), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    PUBCONTEXT source = ContextOf(m_sourceStore, m_src);
    PUBCONTEXT target = ContextOf(m_pub.Store(), m_dst);
    ASSERT_EQ(CopyStyles(&source, &target, true), lc::kNoErr);
    const auto styles = ReadAll(m_pub.Store(), m_dst.styles);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(NameAt(styles[0], kStyleNameAt), "Body");
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(styles[0].data() + 328)), -1);
    EXPECT_EQ(lc::LoadLE32(styles[1].data() + 328), lc::LoadLE32(styles[0].data() + kStyleKeyAt));
}

TEST(IdMapTest, KeepsPairsSortedAndRefusesPastItsCapacity)
{
    HGLOBAL map = 0;
    ASSERT_EQ(VMNewHandle(4 + 8 * 3, &map), lc::kNoErr);
    for (const auto& [from, to] : {std::pair{30, 3}, {10, 1}, {20, 2}, {10, 11}})
        EXPECT_EQ(SetIdMapEntry(map, from, to), lc::kNoErr);
    EXPECT_EQ(SetIdMapEntry(map, 40, 4), kErrTransferMapFull);
    std::int32_t out = 0;
    for (const auto& [from, to] : {std::pair{10, 11}, {20, 2}, {30, 3}, {40, -1}, {15, -1}}) {
        ASSERT_EQ(LookupIdMap(map, from, &out), lc::kNoErr);
        EXPECT_EQ(out, to) << from;
    }
    ASSERT_EQ(VMDisposeHandle(map), lc::kNoErr);
}

}  // namespace
