/*
 * Checks the formats given to generated contents and index styles, the search that finds such a
 * style by name or makes it, and the settling of styles flagged new. The store and its lists are
 * real, while the text and composition services are doubles that work on those lists and note
 * their calls in one shared log. The fixture resets that log, registers the doubles, opens a style
 * list and fills in the current publication, from which the formats take their font and tab width.
 * Tests then compare stored bytes, list contents and the log.
 */
#include "store/BuiltInStyles.h"

#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/TextSpecSizes.h"
#include "store/services/ComposeServices.h"
#include "store/services/TextServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Style records as the doubles below keep them -------------------------------------------
// Store record type 20, 354 bytes: flags word at 0 (0x0004 removed, 0x0008 new), tab spec at 2,
// paragraph spec at 166, type spec at 258, name at 296 (32 bytes), the record's key at 350.
constexpr std::uint8_t kStyleType = 20;
constexpr std::uint8_t kNameEntryType = 23;
// The four areas lie end to end, so each offset fixes the room before it: 166 - 2 leaves 164 bytes
// for the tab spec, 258 - 166 leaves 92 for the paragraph spec and 296 - 258 leaves 38 for the
// type spec. A spec size that outgrew its room would overwrite the next area when a double copies
// it in.
constexpr std::size_t kTabAt = 2;
constexpr std::size_t kParaAt = 166;
constexpr std::size_t kTypeAt = 258;
constexpr std::size_t kNameAt = 296;
constexpr std::size_t kKeyAt = 350;
constexpr std::uint16_t kRemoved = 0x0004;
constexpr std::uint16_t kNew = 0x0008;

// The defaults the text double hands out: the real ones' values where the styles build on
// them, and marks elsewhere, so that a field the built-in styles must keep shows when lost.
constexpr std::uint8_t kDefaultParaFlags = 0x1D;
constexpr std::uint16_t kDefaultOptionBits = 0x0100;
constexpr std::uint8_t kDefaultAlignment = 3;
// The double's font and the publication's font differ on purpose of the checks: reading 7 back
// shows that the default -1 was replaced.
constexpr std::int16_t kDefaultFont = -1;
constexpr std::int16_t kPubFont = 7;

// The doubles' lambdas capture nothing, so this record carries both what they saw and what a test
// wants them to answer.
struct TextLog {
    int initCalls = 0;
    bool lastMetric = false;
    // addNewStylesToNameList: how it was called and the keys flagged new at the time.
    int nameCalls = 0;
    HSTORELIST namesGiven = 0;
    // Starts at a value no test expects, so a call that did not happen cannot pass for one made
    // with flags 0.
    std::uint16_t flagsGiven = 0xFFFF;
    std::vector<std::int32_t> newAtNames;
    // Returned after the call has been noted, so a failing call still counts in nameCalls.
    lc::ErrCode namesAnswer = lc::kNoErr;
    int clearCalls = 0;
    // addStyleRecord: its answer, and an id to give instead of the new record's.
    lc::ErrCode addAnswer = lc::kNoErr;
    // The record is inserted all the same; just the id handed back is wrong.
    bool giveWrongId = false;
    int addCalls = 0;
};

// One instance lives for the whole run, so SetUp assigns a fresh TextLog to keep counts from
// crossing between tests.
TextLog& Log()
{
    static TextLog log;
    return log;
}

std::uint16_t FlagsOf(const std::uint8_t* r)
{
    return lc::LoadLE16(r);
}

// The length is bounded by the 32-byte field, so a name without a terminator is not read into the
// bytes behind it.
std::string NameOf(const std::uint8_t* r)
{
    const char* name = reinterpret_cast<const char*>(r + kNameAt);
    return std::string(name, strnlen(name, 32));
}

// Collects the keys in list order. They are copied out as numbers, so the answer stays usable
// after the element is released and after the flags are cleared.
std::vector<std::int32_t> KeysFlaggedNew(HSTORELIST styles)
{
    std::vector<std::int32_t> keys;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(styles)); ++i) {
        const std::uint8_t* r = FSLockElement(styles, i, 0);
        // A record that cannot be locked is left out, which shows up as a missing key in the tests
        // that compare the result.
        if (r && (FlagsOf(r) & kNew))
            keys.push_back(static_cast<std::int32_t>(lc::LoadLE32(r + kKeyAt)));
    }
    lc::IgnoreCode(FSReleaseElement(styles), "test");
    return keys;
}

// Starts from the quiet table and replaces four entries; the others keep the quiet behaviour.
TextServices RecordingText()
{
    TextServices t = servicetest::QuietText();
    t.initDefaultSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab,
                            bool metric) {
        ++Log().initCalls;
        Log().lastMetric = metric;
        // The areas are cleared in full before the marks go in. Whatever the caller had there is
        // gone, and a field that is nonzero afterwards was set either below or by the built-in
        // styles.
        std::memset(type, 0, kTypeSpecSize);
        std::memset(para, 0, kParaSpecSize);
        std::memset(tab, 0, kTabSpecSize);
        lc::StoreLE16(type + 2, static_cast<std::uint16_t>(kDefaultFont));
        lc::StoreLE16(type + 4, 120);
        para[2] = kDefaultParaFlags;
        para[3] = kDefaultAlignment;
        // The value depends on the switch, so the finished paragraph spec itself tells which unit
        // the defaults were asked for.
        lc::StoreLE16(para + 36, metric ? 680 : 720);
        lc::StoreLE16(para + 40, kDefaultOptionBits);
    };
    // Finding nothing is not an error: the answer is kNoErr with index -1. With duplicate names
    // the lowest index wins.
    t.findStyleByName = [](HSTORELIST styles, const char* name, std::int32_t* index) {
        *index = -1;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(styles));
             ++i) {
            const std::uint8_t* r = FSLockElement(styles, i, 0);
            // A failed lock ends the search with the list's own status, and the index stays -1.
            if (!r)
                return FSIterStatus(styles);
            // A removed style still occupies a place in the list, so it has to be passed over or a
            // request would be given a record that is on its way out.
            if ((FlagsOf(r) & kRemoved) == 0 && NameOf(r) == name) {
                *index = i;
                break;
            }
        }
        // Reached with and without a match. The caller gets an index and no pointer, so it must
        // lock the record itself.
        lc::IgnoreCode(FSReleaseElement(styles), "test");
        return lc::kNoErr;
    };
    t.addNewStylesToNameList = [](HSTORELIST styles, HSTORELIST names, std::uint16_t flags) {
        ++Log().nameCalls;
        Log().namesGiven = names;
        Log().flagsGiven = flags;
        // The snapshot has to be taken during the call. Clearing the flags comes later, and a look
        // at the list after that would find none.
        Log().newAtNames = KeysFlaggedNew(styles);
        return Log().namesAnswer;
    };
    t.clearNewStyleFlags = [](HSTORELIST styles) {
        ++Log().clearCalls;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(styles));
             ++i) {
            std::uint8_t* r = FSLockElement(styles, i, 0);
            // Drops bit 0x0008 and keeps the rest: a word of 0x000C becomes 0x0004, so a removed
            // style stays removed.
            lc::StoreLE16(r, static_cast<std::uint16_t>(FlagsOf(r) & ~kNew));
            // Marks the block that holds the locked element, so it belongs inside the loop: the
            // current block changes as the walk moves through a longer list.
            lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(styles)), "test");
        }
        lc::IgnoreCode(FSReleaseElement(styles), "test");
        return lc::kNoErr;
    };
    return t;
}

// Appends a style as the composition code does: flagged new, the specs in their places.
ComposeServices RecordingCompose()
{
    ComposeServices t = servicetest::QuietCompose();
    t.addStyleRecord = [](HSTORELIST styles, std::int32_t index, const char* name,
                          const std::uint8_t* type, const std::uint8_t* para,
                          const std::uint8_t* tab, std::int32_t* newId) {
        // Counted before the prepared answer is looked at, so refused attempts are included.
        ++Log().addCalls;
        // A prepared failure returns ahead of the insertion and leaves the list as it was.
        if (Log().addAnswer != lc::kNoErr)
            return Log().addAnswer;
        std::uint8_t* r = nullptr;
        if (lc::ErrCode err = FSInsertElements(styles, index, 1, 1, &r); err != lc::kNoErr)
            return err;
        // Sets the whole word, so a new style starts with no other flag. The key is not written
        // here: the insertion has already supplied it, and it is read back below as the new id.
        lc::StoreLE16(r, kNew);
        std::memcpy(r + kTabAt, tab, kTabSpecSize);
        std::memcpy(r + kParaAt, para, kParaSpecSize);
        std::memcpy(r + kTypeAt, type, kTypeSpecSize);
        // At most 31 bytes go into the 32-byte field. strncpy adds no terminator to a name of
        // exactly 31 bytes, so the last byte must already be zero in the inserted record.
        std::strncpy(reinterpret_cast<char*>(r + kNameAt), name, 31);
        *newId = Log().giveWrongId ? 0x7FFF0000 : static_cast<std::int32_t>(lc::LoadLE32(r + kKeyAt));
        FSSetListChanged(styles);
        // The result is held until the element is released, so that the release happens on failure
        // too.
        const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(styles));
        lc::IgnoreCode(FSReleaseElement(styles), "test");
        return err;
    };
    return t;
}

// ---- Resource strings --------------------------------------------------------------------

const std::string kLongName(40, 'N');

// Leaving out the run-in index string lets a test ask for an id that has formats of its own and
// fail on the name alone.
lc::ResContent StyleStrings()
{
    lc::ResContent content;
    content.strings = {
        {0, kTocTitleStyleString, "Contents title"},
        {0, kTocEntryStyleString, "Contents entry"},
        {0, kIndexTitleStyleString, "Index title"},
        {0, kIndexSectionStyleString, kLongName},   // longer than a style name may be
        {0, kIndexLevel1StyleString, "Index level 1"},
        {0, kIndexLevel2StyleString, "Index level 2"},
        {0, kIndexLevel3StyleString, "Index level 3"},
        // 10569 is missing
    };
    return content;
}

// Puts a resource image built in memory behind the global string lookup for the lifetime of the
// object. Copying is barred because two owners would free the same module twice.
class ScopedLibrary {
public:
    explicit ScopedLibrary(const lc::ResContent& content)
    {
        std::vector<std::uint8_t> image;
        // A constructor cannot use the ASSERT macros, which return from the function, so a failure
        // is reported and the remaining steps still run.
        EXPECT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        EXPECT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        lc::SetResourceModules(m_module, 0);
    }
    ~ScopedLibrary()
    {
        // The lookup lets go of the module before it is freed; in the other order a string request
        // could reach a module that no longer exists.
        lc::SetResourceModules(0, 0);
        if (m_module)
            lc::IgnoreCode(ResFreeModule(m_module), "test teardown");
    }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;

private:
    HMODULE m_module = 0;
};

// ---- Fixture -----------------------------------------------------------------------------

// A store with a style list, the current publication's default font and master set, the
// recording doubles registered and the style strings loaded.
class BuiltInStylesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log() = TextLog{};
        // The quiet tables go in first and the two recording tables then take the place of their
        // counterparts. Reversed, the quiet ones would win and the log would stay empty.
        servicetest::RegisterQuietServices();
        ASSERT_EQ(RegisterServices(RecordingText()), lc::kNoErr);
        ASSERT_EQ(RegisterServices(RecordingCompose()), lc::kNoErr);
        ASSERT_EQ(InitStoreDesc(&m_desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&m_desc, &m_store), lc::kNoErr);
        ASSERT_EQ(NewStoreList(m_store, kStyleType, &m_styleListId), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(m_store, m_styleListId, 1, &m_styles), lc::kNoErr);
        // The publication state is shared by the whole process. It is reset before the font and
        // the master values are written, since a later reset would wipe them.
        CurrentPubChange change;
        *change = DocumentState{};
        lc::StoreLE16(change->settings.typeSpec + 2, static_cast<std::uint16_t>(kPubFont));
        // Gives a width of 11160 - 1080 = 10080, the same pair as the first tab case.
        SetMasterSide1(1080, 11160);
    }

    // Runs even when an assertion in SetUp failed, so the handles may still be 0 and the codes are
    // ignored. The list is closed before its store, and the publication state and the services are
    // cleared for the next test.
    void TearDown() override
    {
        lc::IgnoreCode(CloseStoreList(&m_styles), "test");
        lc::IgnoreCode(FSCloseStore(m_store, 1), "a store in memory");
        FreeStoreDesc(&m_desc);
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
    }

    // The two right-side values of the current master record, at bytes 492 and 496.
    static void SetMasterSide1(std::int16_t first, std::int16_t second)
    {
        CurrentPubChange change;
        // Works on raw offsets instead of named members, so the tests also pin where the two
        // values lie in the master record.
        auto* master = reinterpret_cast<std::uint8_t*>(&change->master);
        // A negative value is stored in two's complement: -2000 becomes 0xF830.
        lc::StoreLE16(master + 492, static_cast<std::uint16_t>(first));
        lc::StoreLE16(master + 496, static_cast<std::uint16_t>(second));
    }

    // Appends a style record with these flags and name; answers its key.
    std::int32_t AddStyle(std::uint16_t flags, const std::string& name)
    {
        std::uint8_t* r = nullptr;
        // An index of -2 appends. The check is an EXPECT because the function returns a value, and
        // -1 stands for a key when there is no record.
        EXPECT_EQ(FSInsertElements(m_styles, -2, 1, 1, &r), lc::kNoErr);
        if (!r)
            return -1;
        lc::StoreLE16(r, flags);
        std::strncpy(reinterpret_cast<char*>(r + kNameAt), name.c_str(), 31);
        // The key comes from the insertion and must be read before the release below, after which
        // the pointer may not be used.
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(r + kKeyAt));
        FSSetListChanged(m_styles);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(m_styles)), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(m_styles), lc::kNoErr);
        return key;
    }

    // The names of the styles in list order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(m_styles));
             ++i) {
            const std::uint8_t* r = FSLockElement(m_styles, i, 0);
            // An unreadable record gets a placeholder, so the names after it keep their positions
            // and the comparison fails visibly.
            names.push_back(r ? NameOf(r) : "<unreadable>");
        }
        lc::IgnoreCode(FSReleaseElement(m_styles), "test");
        return names;
    }

    STOREDESC m_desc{};
    HSTORE m_store = 0;
    std::int16_t m_styleListId = -1;
    HSTORELIST m_styles = 0;
    // Loaded when the fixture is constructed, before SetUp, and freed after TearDown, so the
    // strings are there for everything a test calls.
    ScopedLibrary m_strings{StyleStrings()};
};

// ---- Built-in formats --------------------------------------------------------------------

struct Specs {
    std::array<std::uint8_t, kTypeSpecSize> type{};
    std::array<std::uint8_t, kParaSpecSize> para{};
    std::array<std::uint8_t, kTabSpecSize> tab{};
};

// Runs one request over areas filled with 0xA5. If the defaults were not laid down first, fields
// that no style sets would read back as 0xA5A5 instead of the double's marks.
Specs BuiltIn(std::uint32_t id, bool metric)
{
    Specs s;
    s.type.fill(0xA5);
    s.para.fill(0xA5);
    s.tab.fill(0xA5);
    LocaleSwitches switches;
    switches.metric = metric;
    EXPECT_EQ(InitBuiltInStyleSpecs(id, s.type.data(), s.para.data(), s.tab.data(), switches),
              lc::kNoErr);
    return s;
}

// Reads the word as signed, since indents can be negative: 0xFE98 is -360.
std::int16_t Word(const std::uint8_t* spec, std::size_t at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(spec + at));
}

// What one built-in style sets; every other field keeps the double's default.
struct StyleCase {
    // The size is the word at byte 4 of the type spec and the style bits the one at 10. In the
    // paragraph spec left, first, before and after are the words at 10, 12, 16 and 18, and the
    // option bits are at 40.
    std::uint32_t id;
    bool metric;
    std::uint16_t size;
    std::uint16_t styleBits;
    std::uint8_t alignment;
    std::uint8_t paraFlags;
    std::int16_t left, first, before, after;
    std::uint16_t optionBits;
    std::uint8_t tabCount;
    const char* what;
};

// 0x1D with 0x40 added is 0x5D.
constexpr std::uint8_t kFlags40 = kDefaultParaFlags | 0x40;
// Metric rows replace 360 twips, a quarter inch, by 283, which is 5 mm, and 144, a tenth, by 113,
// which is 2 mm. The indents of index level 1 are the same in both. Left plus first gives 0, 200
// and 400 for the three index levels. The last two rows lie one id outside either end of the
// range, where an inexact bound would show.
constexpr StyleCase kStyleCases[] = {
    {10562, false, 300, 0x0001, 2, kDefaultParaFlags, 0, 0, 0, 360, kDefaultOptionBits, 0,
     "contents title"},
    {10562, true, 300, 0x0001, 2, kDefaultParaFlags, 0, 0, 0, 283, kDefaultOptionBits, 0,
     "contents title, metric"},
    {10563, false, 120, 0, 3, kDefaultParaFlags, 360, -360, 0, 0, kDefaultOptionBits, 1,
     "contents entry"},
    {10563, true, 120, 0, 3, kDefaultParaFlags, 283, -283, 0, 0, kDefaultOptionBits, 1,
     "contents entry, metric"},
    {10564, false, 300, 0x0001, 2, kFlags40, 0, 0, 0, 360, kDefaultOptionBits, 0,
     "index title"},
    {10564, true, 300, 0x0001, 2, kFlags40, 0, 0, 0, 283, kDefaultOptionBits, 0,
     "index title, metric"},
    {10565, false, 120, 0x0001, 3, kDefaultParaFlags, 0, 0, 144, 144,
     kDefaultOptionBits | 0x0002, 0, "index section"},
    {10565, true, 120, 0x0001, 3, kDefaultParaFlags, 0, 0, 113, 113,
     kDefaultOptionBits | 0x0002, 0, "index section, metric"},
    {10566, false, 100, 0, 3, kDefaultParaFlags, 400, -400, 0, 0, kDefaultOptionBits, 0,
     "index level 1"},
    {10566, true, 100, 0, 3, kDefaultParaFlags, 400, -400, 0, 0, kDefaultOptionBits, 0,
     "index level 1, metric: twips as given"},
    {10567, false, 100, 0, 3, kDefaultParaFlags, 400, -200, 0, 0, kDefaultOptionBits, 0,
     "index level 2"},
    {10568, false, 100, 0, 3, kDefaultParaFlags, 400, 0, 0, 0, kDefaultOptionBits, 0,
     "index level 3"},
    {10569, false, 100, 0, 3, kDefaultParaFlags, 200, -200, 0, 0, kDefaultOptionBits, 0,
     "run-in index"},
    {10561, false, 120, 0, 3, kDefaultParaFlags, 0, 0, 0, 0, kDefaultOptionBits, 0,
     "below the range: defaults"},
    {10570, true, 120, 0, 3, kDefaultParaFlags, 0, 0, 0, 0, kDefaultOptionBits, 0,
     "above the range: defaults"},
};

TEST_F(BuiltInStylesTest, EachStringIdGetsItsFormatsOverTheDefaults)
{
    for (const StyleCase& c : kStyleCases) {
        SCOPED_TRACE(c.what);
        // Reset for each row, so that the count of one below holds per request and not for the
        // loop as a whole.
        Log().initCalls = 0;
        const Specs s = BuiltIn(c.id, c.metric);
        EXPECT_EQ(Log().initCalls, 1);
        EXPECT_EQ(Log().lastMetric, c.metric) << "the defaults follow the same switch";
        // Holds for the ids outside the range as well: they get no formats of their own but still
        // take the publication's font.
        EXPECT_EQ(Word(s.type.data(), 2), kPubFont) << "the publication's default font";
        EXPECT_EQ(Word(s.type.data(), 4), c.size);
        EXPECT_EQ(Word(s.type.data(), 10), c.styleBits);
        EXPECT_EQ(s.para[2], c.paraFlags);
        EXPECT_EQ(s.para[3], c.alignment);
        EXPECT_EQ(Word(s.para.data(), 10), c.left);
        EXPECT_EQ(Word(s.para.data(), 12), c.first);
        EXPECT_EQ(Word(s.para.data(), 16), c.before);
        EXPECT_EQ(Word(s.para.data(), 18), c.after);
        EXPECT_EQ(Word(s.para.data(), 36), c.metric ? 680 : 720) << "a default kept";
        EXPECT_EQ(lc::LoadLE16(s.para.data() + 40), c.optionBits);
        EXPECT_EQ(s.tab[3], c.tabCount);
        if (c.tabCount == 0) {
            // With a count of zero the first stop's position must be empty too, not just
            // uncounted.
            EXPECT_EQ(Word(s.tab.data(), 4), 0);
        }
    }
}

// The defaults' flag byte with 0x40 set: the contents title clears it, the index title keeps it.
TEST_F(BuiltInStylesTest, TheTitlesSetTheFlagByteOptionEachTheirWay)
{
    TextServices text = RecordingText();
    // The table above starts from 0x1D, where the bit is clear already and a contents title that
    // left it alone would pass. Starting from 0x5D tells clearing from leaving alone.
    text.initDefaultSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab, bool) {
        std::memset(type, 0, kTypeSpecSize);
        std::memset(para, 0, kParaSpecSize);
        std::memset(tab, 0, kTabSpecSize);
        para[2] = 0x5D;
    };
    ASSERT_EQ(RegisterServices(text), lc::kNoErr);
    EXPECT_EQ(BuiltIn(kTocTitleStyleString, false).para[2], 0x1D);
    EXPECT_EQ(BuiltIn(kIndexTitleStyleString, false).para[2], 0x5D);
}

struct TabCase {
    std::int16_t first, second, position;
    const char* what;
};
// The width is second minus first, held between 0 and 30240. From -2000 to 32000 it is 34000,
// which as a 16-bit number would wrap to -31536 and come out as 0, so the difference has to be
// taken in a wider type.
constexpr TabCase kTabCases[] = {
    {1080, 11160, 10080, "the width between the two values"},
    {0, 30240, 30240, "exactly the widest"},
    {0, 30241, 30240, "one past the widest"},
    {-2000, 32000, 30240, "a difference beyond 16 bits is capped too"},
    {5000, 5000, 0, "no width"},
    {6000, 1000, 0, "a damaged master: backwards"},
};

TEST_F(BuiltInStylesTest, TheContentsEntryTabStopsAtTheMastersRightSideWidth)
{
    for (const TabCase& c : kTabCases) {
        SCOPED_TRACE(c.what);
        // Changing the master between requests also shows that the width is read anew for each
        // one.
        SetMasterSide1(c.first, c.second);
        const Specs s = BuiltIn(kTocEntryStyleString, false);
        EXPECT_EQ(s.tab[3], 1);
        EXPECT_EQ(Word(s.tab.data(), 4), c.position);
        EXPECT_EQ(s.tab[6], 1) << "kind";
        EXPECT_EQ(s.tab[7], 1) << "leader";
        // A stop takes four bytes from byte 4 on, with the position first, then kind and leader,
        // so byte 8 is where a second one would begin. The count stays 1 even when the width is 0.
        EXPECT_EQ(Word(s.tab.data(), 8), 0) << "no second stop";
    }
}

TEST_F(BuiltInStylesTest, SpecsNeedTheTextTableAndThreeAreas)
{
    std::uint8_t type[kTypeSpecSize], para[kParaSpecSize], tab[kTabSpecSize];
    // Each area is null once while the other two are valid, so one check cannot cover for another.
    EXPECT_EQ(InitBuiltInStyleSpecs(kTocTitleStyleString, nullptr, para, tab), lc::kErrRefused);
    EXPECT_EQ(InitBuiltInStyleSpecs(kTocTitleStyleString, type, nullptr, tab), lc::kErrRefused);
    EXPECT_EQ(InitBuiltInStyleSpecs(kTocTitleStyleString, type, para, nullptr), lc::kErrRefused);
    UnregisterAllServices();
    // Marks the area after the services are gone, so that any write ahead of the refusal would
    // show.
    std::memset(type, 0xA5, sizeof type);
    EXPECT_EQ(InitBuiltInStyleSpecs(kTocTitleStyleString, type, para, tab), kErrServiceMissing);
    EXPECT_EQ(type[4], 0xA5) << "untouched";
}

// ---- Finding or making a named style -------------------------------------------------------

TEST_F(BuiltInStylesTest, ASecondRequestFindsTheRecordTheFirstMade)
{
    // With a style already in the list the new one has to land behind it, which the order of names
    // at the end confirms.
    AddStyle(0, "Body");
    std::uint8_t* first = nullptr;
    ASSERT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kTocTitleStyleString, &first),
              lc::kNoErr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NameOf(first), "Contents title");
    EXPECT_EQ(FlagsOf(first) & kNew, kNew);
    // Copied out now, because the pointer is replaced by the next request and the key is what
    // identifies the record across requests.
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(first + kKeyAt));
    // The record holds the built-in formats.
    const Specs expected = BuiltIn(kTocTitleStyleString, GetLocaleSwitches().metric);
    ASSERT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kTocTitleStyleString, &first),
              lc::kNoErr);
    // The expected specs were built with the stored locale switches, as the request itself has no
    // parameter for them. Comparing whole areas covers the fields that the case table does not
    // list.
    EXPECT_EQ(std::memcmp(first + kTypeAt, expected.type.data(), kTypeSpecSize), 0);
    EXPECT_EQ(std::memcmp(first + kParaAt, expected.para.data(), kParaSpecSize), 0);
    EXPECT_EQ(std::memcmp(first + kTabAt, expected.tab.data(), kTabSpecSize), 0);

    std::uint8_t* second = nullptr;
    ASSERT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kTocTitleStyleString, &second),
              lc::kNoErr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(second + kKeyAt)), key);
    EXPECT_EQ(Log().addCalls, 1) << "made once";
    EXPECT_EQ(Names(), (std::vector<std::string>{"Body", "Contents title"}));
}

TEST_F(BuiltInStylesTest, AStyleThePublicationHasIsTakenAsItIs)
{
    AddStyle(0, "Body");
    const std::int32_t own = AddStyle(0, "Index title");
    std::uint8_t* record = nullptr;
    ASSERT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kIndexTitleStyleString,
                                   &record),
              lc::kNoErr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(record + kKeyAt)), own);
    // A style that was there before must not gain the flag, since RemoveNewStyles would then
    // delete it along with the generated ones.
    EXPECT_EQ(FlagsOf(record), 0) << "not flagged new";
    EXPECT_EQ(Log().addCalls, 0);
    EXPECT_EQ(Log().initCalls, 0) << "no formats made";
}

// A name cut to 31 bytes is the name the style gets and the name the next request looks for.
TEST_F(BuiltInStylesTest, TheNameIsCutTo31Bytes)
{
    std::uint8_t* record = nullptr;
    ASSERT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kIndexSectionStyleString,
                                   &record),
              lc::kNoErr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(NameOf(record), std::string(31, 'N'));
    ASSERT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kIndexSectionStyleString,
                                   &record),
              lc::kNoErr);
    // Had the second request searched for all 40 bytes, the stored 31 would not have matched and
    // there would be two records.
    EXPECT_EQ(FSGetListElementCount(m_styles), 1u);
}

TEST_F(BuiltInStylesTest, AMissingStringIsMinusOneAndMakesNothing)
{
    // Starts as some non-null pointer, so the null below must have been written by the call.
    std::uint8_t* record = reinterpret_cast<std::uint8_t*>(this);
    EXPECT_EQ(FindOrAddNamedRecord(m_styles, kGeneratedStyleStrings, kIndexRunInStyleString,
                                   &record),
              -1);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(FSGetListElementCount(m_styles), 0u);
    EXPECT_EQ(Log().addCalls, 0);
}

TEST_F(BuiltInStylesTest, FailuresLeaveNoRecordOut)
{
    std::uint8_t* record = reinterpret_cast<std::uint8_t*>(this);
    EXPECT_EQ(FindOrAddNamedRecord(m_styles, 0, kTocTitleStyleString, nullptr), lc::kErrRefused);

    // Both traces stay in force to the end of the test, so a failure in the second part prints
    // this text as well.
    SCOPED_TRACE("the append fails: its code");
    Log().addAnswer = kErrStoreTooLarge;
    EXPECT_EQ(FindOrAddNamedRecord(m_styles, 0, kTocTitleStyleString, &record), kErrStoreTooLarge);
    EXPECT_EQ(record, nullptr);

    SCOPED_TRACE("the new record's id is not in the list: the list's status");
    Log().addAnswer = lc::kNoErr;
    // The append now succeeds but reports an id that no record has. The lookup by that id is what
    // fails, and its code is the one passed on.
    Log().giveWrongId = true;
    record = reinterpret_cast<std::uint8_t*>(this);
    EXPECT_EQ(FindOrAddNamedRecord(m_styles, 0, kTocTitleStyleString, &record), kErrStoreNoId);
    EXPECT_EQ(record, nullptr);
}

TEST_F(BuiltInStylesTest, OnlyAStyleListIsSearchedAndTheTablesComeFirst)
{
    std::int16_t otherId = -1;
    ASSERT_EQ(NewStoreList(m_store, kNameEntryType, &otherId), lc::kNoErr);
    HSTORELIST other = 0;
    ASSERT_EQ(OpenStoreList(m_store, otherId, 1, &other), lc::kNoErr);
    std::uint8_t* record = reinterpret_cast<std::uint8_t*>(this);
    // The list type is checked before any search or insertion, so this list is still empty
    // afterwards.
    EXPECT_EQ(FindOrAddNamedRecord(other, 0, kTocTitleStyleString, &record), kErrStoreWrongType);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(FSGetListElementCount(other), 0u);
    EXPECT_EQ(CloseStoreList(&other), lc::kNoErr);
    EXPECT_EQ(FindOrAddNamedRecord(0x12345678u, 0, kTocTitleStyleString, &record),
              lc::kErrBadHandle);

    UnregisterAllServices();
    // With the text table alone back in place the request could search but not add. It is refused
    // although nothing has been looked for yet.
    ASSERT_EQ(RegisterServices(RecordingText()), lc::kNoErr);
    EXPECT_EQ(FindOrAddNamedRecord(m_styles, 0, kTocTitleStyleString, &record), kErrServiceMissing)
        << "the composition table is missing";
    EXPECT_EQ(FSGetListElementCount(m_styles), 0u);
}

// ---- Settling the new styles ------------------------------------------------------------------

class NewStylesTest : public BuiltInStylesTest {
protected:
    void SetUp() override
    {
        // The base must run first, because the store that holds the name list is created there.
        BuiltInStylesTest::SetUp();
        ASSERT_EQ(NewStoreList(m_store, kNameEntryType, &m_namesId), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(m_store, m_namesId, 1, &m_names), lc::kNoErr);
        // The style list is opened again by the operations; this handle stays for reading.
    }
    void TearDown() override
    {
        // Closed before the base closes the store that the list belongs to.
        lc::IgnoreCode(CloseStoreList(&m_names), "test");
        BuiltInStylesTest::TearDown();
    }

    std::int16_t m_namesId = -1;
    HSTORELIST m_names = 0;
};

TEST_F(NewStylesTest, AbandoningRemovesExactlyTheStylesFlaggedNew)
{
    // Neighbours flagged new, one at each end, one across a block boundary (blocks of 22).
    std::vector<std::string> kept;
    // Removal shifts later records down, so in the run 4, 5, 6 a walk that stepped on after each
    // removal would miss 5. Indexes 21 and 22 are the last of one block and the first of the next.
    // Seven of the thirty go and 23 stay.
    for (int i = 0; i < 30; ++i) {
        const bool isNew = i == 0 || i == 4 || i == 5 || i == 6 || i == 21 || i == 22 || i == 29;
        const std::string name = "S" + std::to_string(i);
        std::uint16_t flags = isNew ? kNew : 0;
        if (i == 10)
            flags = kRemoved;   // removed, not new: stays for the store's filter
        if (i == 11)
            flags = 0x0001 | 0x0040;   // other flags alone
        AddStyle(flags, name);
        if (!isNew)
            kept.push_back(name);
    }
    // The operation is given the store and the list's id and opens the list itself; it is opened
    // again afterwards just to read the names.
    ASSERT_EQ(CloseStoreList(&m_styles), lc::kNoErr);
    ASSERT_EQ(RemoveNewStyles(m_store, m_styleListId), lc::kNoErr);
    ASSERT_EQ(OpenStoreList(m_store, m_styleListId, 0, &m_styles), lc::kNoErr);
    EXPECT_EQ(Names(), kept);
}

TEST_F(NewStylesTest, RemovingFromNothingOrFromTheWrongListChangesNothing)
{
    // Without a store there is nothing to remove, which counts as success and not as a bad handle.
    EXPECT_EQ(RemoveNewStyles(0, m_styleListId), lc::kNoErr) << "no store";
    AddStyle(kNew, "made");
    // The name list's first bytes carry 0x08 too: it must not be walked as styles.
    std::uint8_t entry[38] = {kNew};
    ASSERT_EQ(FSInsertBytes(m_names, -2, 1, 0, entry), lc::kNoErr);
    ASSERT_EQ(CloseStoreList(&m_names), lc::kNoErr);
    EXPECT_EQ(RemoveNewStyles(m_store, m_namesId), kErrStoreWrongType);
    // An id that no list has gets a different code from a list of the wrong type.
    EXPECT_EQ(RemoveNewStyles(m_store, 30000), kErrStoreNoList);
    ASSERT_EQ(OpenStoreList(m_store, m_namesId, 0, &m_names), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(m_names), 1u);
    EXPECT_EQ(FSGetListElementCount(m_styles), 1u);
}

TEST_F(NewStylesTest, FinishingEntersTheNewStylesThenClearsTheirFlags)
{
    AddStyle(0, "Body");
    const std::int32_t a = AddStyle(kNew, "Contents title");
    const std::int32_t b = AddStyle(kNew, "Contents entry");
    ASSERT_EQ(AddNewStylesOfList(m_store, m_styleListId, m_names), lc::kNoErr);
    EXPECT_EQ(Log().nameCalls, 1);
    EXPECT_EQ(Log().namesGiven, m_names);
    EXPECT_EQ(Log().flagsGiven, 0) << "plain entries: neither imported nor fixed";
    // The second argument group is the caller's name list, passed on as the same handle, with no
    // flag bits added.
    EXPECT_EQ(Log().newAtNames, (std::vector<std::int32_t>{a, b})) << "entered while flagged";
    EXPECT_EQ(Log().clearCalls, 1);
    // Read through the fixture's own handle, so the change made through the operation's handle is
    // visible in the store.
    EXPECT_TRUE(KeysFlaggedNew(m_styles).empty());
}

TEST_F(NewStylesTest, FlagsStayWhenTheNamesCouldNotBeEntered)
{
    const std::int32_t a = AddStyle(kNew, "Index title");
    Log().namesAnswer = kErrStoreTooLarge;
    EXPECT_EQ(AddNewStylesOfList(m_store, m_styleListId, m_names), kErrStoreTooLarge);
    // The clearing step is skipped after a failure. The styles stay flagged, so RemoveNewStyles
    // can still find them.
    EXPECT_EQ(Log().clearCalls, 0);
    EXPECT_EQ(KeysFlaggedNew(m_styles), (std::vector<std::int32_t>{a}));
}

TEST_F(NewStylesTest, FinishingRefusesWhatIsNotAStyleNameList)
{
    AddStyle(kNew, "Index title");
    EXPECT_EQ(AddNewStylesOfList(m_store, m_styleListId, 0), lc::kErrRefused);
    EXPECT_EQ(AddNewStylesOfList(m_store, m_styleListId, m_styles), kErrStoreWrongType);
    EXPECT_EQ(AddNewStylesOfList(m_store, m_namesId, m_names), kErrStoreWrongType)
        << "a style list id that names another list";
    UnregisterAllServices();
    EXPECT_EQ(AddNewStylesOfList(m_store, m_styleListId, m_names), kErrServiceMissing);
    // The log covers all four refusals above: none of them got as far as a service call, and the
    // style is still flagged.
    EXPECT_EQ(Log().nameCalls, 0);
    EXPECT_EQ(Log().clearCalls, 0);
    EXPECT_EQ(KeysFlaggedNew(m_styles).size(), 1u);
}

}  // namespace
