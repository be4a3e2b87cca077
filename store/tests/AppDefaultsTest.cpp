/*
 * Exercises the life of the application defaults: built from built-in tables, written to a
 * checksummed file, read back, installed in the current document state and stored again on exit. A
 * fixture gives each test a fresh store, a temporary folder and a set of service tables whose
 * watched entries record their calls in one shared log, which the tests then inspect. Stored
 * content is compared through a snapshot that leaves out store-given list ids, so lists built,
 * written and reloaded can be matched. The order of calls matters: a second load is refused until
 * the first is discarded, and after a successful store the defaults must be read again before the
 * next one. Failure paths are driven by fault injectors that make the nth operation fail, and by
 * damaged or truncated files.
 */
#include "store/AppDefaults.h"

#include "store/AppDefaultsInternal.h"
#include "store/DefaultsRecord.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PrivateData.h"
#include "store/StyleRecord.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/DialogsServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/DurableWrite.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- What the doubles saw -------------------------------------------------------------------

struct Seen {
    // The pairs are (alert, reason) in the order they were raised, so a test can check both the
    // number of alerts and which error code was shown with each.
    std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    // What the colour table's engine check answers. A test sets a nonzero code here to make the
    // engine unusable from the next call on; SetUp's reset brings back kNoErr.
    lc::ErrCode engineError = lc::kNoErr;
    // What the shell table answers as the number of open publications. Storing and reading the
    // defaults both depend on it being 0.
    std::int16_t openPubs = 0;
    int rulerUnits = 0;
    int paletteUnits = 0;
    HSTORELIST rebound = 0;
    // The list id last handed to the layers palette; -1 means no call came, since -1 is also how
    // the lists mark an id that is not there.
    std::int16_t layersBound = -1;
    HSTORELIST reloaded = 0;
    int reloads = 0;
    int columnGuides = 0;
    // One entry per call that sets a colour engine value, in call order, so that the order of the
    // built-in colours can be checked along with their models.
    std::vector<std::int16_t> engineModels;
    std::string path;   // what the dialogs table answers for the defaults file
};
// The doubles are lambdas stored as plain function pointers, so they cannot capture anything; this
// function-local static is how they reach the test's data. It outlives a single test, which is why
// SetUp assigns a new Seen before it does anything else.
Seen& Log()
{
    static Seen seen;
    return seen;
}

// Eight bytes a name is the exact fit for the longest, Magenta: seven letters and the terminating
// NUL. A longer name would not compile with this bound.
constexpr std::uint8_t kInkNames[4][8] = {"Cyan", "Magenta", "Yellow", "Black"};

// Two rule sets, named "R0" and "R1".
bool TwoRuleSets(std::int32_t index, std::uint8_t* entry)
{
    // Answering false for index 2 is what ends the enumeration, so the built-in defaults get
    // exactly two rule sets.
    if (index > 1)
        return false;
    entry[0] = 'R';
    entry[1] = static_cast<std::uint8_t>('0' + index);
    // Gives the two 72-byte entries different values near their end (100 and 101 at byte 64), so
    // they differ in more than the digit of their names.
    lc::StoreLE16(entry + 64, static_cast<std::uint16_t>(100 + index));
    return true;
}

// Fills the ink list the way the colour engine would. The first insert that fails ends the loop
// and its code is passed up, so an injected store fault reaches the code that asked for the inks.
lc::ErrCode FourInks(HSTORELIST inks)
{
    for (const auto& name : kInkNames) {
        std::uint8_t record[64] = {};
        std::memcpy(record, name, sizeof name);
        // Position -2 appends: the inks keep the order of kInkNames, and Black is later found as
        // record 3.
        if (lc::ErrCode err = FSInsertBytes(inks, -2, 1, 0, record); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// The defaults file's path as the dialogs folder answers it: kErrRefused while there is none
// or it does not fit.
lc::ErrCode TestFilePath(char* path, std::size_t size)
{
    // The size test is >= because the terminating NUL needs a byte too: a path of 10 characters
    // fits a buffer of 11 but not one of 10. An empty path in the log makes the double answer as
    // if there were no defaults file location.
    const std::string& own = Log().path;
    if (!path || own.empty() || own.size() >= size)
        return lc::Fail(lc::kErrRefused);
    std::memcpy(path, own.c_str(), own.size() + 1);
    return lc::kNoErr;
}

// The tables the defaults reach, each watched where the tests look.
ShellServices TestShell()
{
    ShellServices shell = servicetest::QuietShell();
    shell.countOpenPubs = [] { return Log().openPubs; };
    shell.errorAlertWithReason = [](std::int16_t alert, std::int16_t reason) {
        Log().alerts.emplace_back(alert, reason);
    };
    return shell;
}

ColorServices TestColor()
{
    ColorServices color = servicetest::QuietColor();
    color.rgbTo8Bit = [](std::uint8_t* out, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
        // Scales 16 bits to 8 with rounding: 0xFFFF gives 255, 0x8000 gives 128 and 0 gives 0. The
        // largest sum, 65535 * 255 + 0x8000, stays well inside 32 bits. The fourth byte is cleared
        // because four bytes are compared in the colour records, where RGB rows end in 0.
        const std::uint16_t in[3] = {r, g, b};
        for (int k = 0; k < 3; ++k)
            out[k] = static_cast<std::uint8_t>((in[k] * 255u + 0x8000u) / 0xFFFFu);
        out[3] = 0;
    };
    // Read from the log at each call, not fixed when the table is made, so a test can turn the
    // engine off after the fixture has registered the tables.
    color.checkColorEngine = [] { return Log().engineError; };
    color.mergeEngineInks = &FourInks;
    color.setColorEngineValue = [](std::uint8_t*, std::int16_t model) {
        Log().engineModels.push_back(model);
        return lc::kNoErr;
    };
    color.bindLayersPalette = [](HSTORE, std::int16_t id) { Log().layersBound = id; };
    color.reloadColorList = [](HSTORELIST array) {
        Log().reloaded = array;
        ++Log().reloads;
        return lc::kNoErr;
    };
    return color;
}

DialogsServices TestDialogs()
{
    DialogsServices dialogs = servicetest::QuietDialogs();
    dialogs.openDefaultsFile = &TestFilePath;
    dialogs.createDefaultsFile = &TestFilePath;
    return dialogs;
}

ComposeServices TestCompose()
{
    ComposeServices compose = servicetest::QuietCompose();
    compose.getRuleSetEntry = &TwoRuleSets;
    return compose;
}

ViewServices TestView()
{
    ViewServices view = servicetest::QuietView();
    view.setRulerUnits = [](std::uint16_t, std::uint16_t) { ++Log().rulerUnits; };
    return view;
}

PaletteServices TestPalettes()
{
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.setControlPaletteUnits = [](std::uint16_t, std::uint16_t) { ++Log().paletteUnits; };
    return palettes;
}

TextServices TestText()
{
    TextServices text = servicetest::QuietText();
    text.rebindStyleNameList = [](HSTORELIST styles) { Log().rebound = styles; };
    return text;
}

ToolsServices TestTools()
{
    ToolsServices tools = servicetest::QuietTools();
    tools.setColumnGuides = [](const DEFAULTSREC*, std::uint16_t, std::uint16_t,
                               MasterPageRecord*, MasterPageRecord*) { ++Log().columnGuides; };
    return tools;
}

// Every table, the watched ones above and quiet ones for the rest, but the one of the folder
// `missing` names ("" none).
void RegisterTablesBut(const std::string& missing)
{
    // Clearing first matters: otherwise the table of the folder to be left out would still be
    // there from the registration before, and the test of its absence would pass through a working
    // table.
    UnregisterAllServices();
    // A generic lambda, because the overload of RegisterServices is chosen by the table's type.
    // The folder string takes no part in the registration; it is only compared with `missing` and
    // printed on failure, so a misspelt name in a test would leave nothing out.
    auto add = [&](const char* folder, const auto& table) {
        if (missing != folder) {
            EXPECT_EQ(RegisterServices(table), lc::kNoErr) << folder;
        }
    };
    add("text", TestText());
    add("view", TestView());
    add("app", TestShell());
    add("tools", TestTools());
    add("edit", servicetest::QuietEdit());
    add("palettes", TestPalettes());
    add("color", TestColor());
    add("dialogs", TestDialogs());
    add("postscript", servicetest::QuietPostScript());
    add("exchange", servicetest::QuietExchange());
    add("hyperlinks", servicetest::QuietHyperlinks());
    add("convert", servicetest::QuietConvert());
    add("text/stories", servicetest::QuietStories());
    add("storyeditor", servicetest::QuietStoryEditor());
    add("compose", TestCompose());
    add("exchange/links", servicetest::QuietLinks());
    add("plugins", servicetest::QuietPlugins());
    add("print", servicetest::QuietPrint());
    add("platform/fontmap", servicetest::QuietFontMap());
}

// The colour settings the registered colour table holds now.
std::uint32_t ColorSettingsSize()
{
    // Asks the registered table and not a copy, so it shows what a load has really installed. The
    // flattened block is a handle the caller must dispose of, hence the size is taken before the
    // handle goes.
    const ColorServices* color = nullptr;
    EXPECT_EQ(GetServices(&color), lc::kNoErr);
    HGLOBAL flat = 0;
    EXPECT_EQ(color->flattenColorSettings(&flat), lc::kNoErr);
    const std::uint32_t size = VMGetHandleSize(flat);
    EXPECT_EQ(VMDisposeHandle(flat), lc::kNoErr);
    return size;
}

// Goes through the registry like the code under test, so the settings land where a later build or
// write picks them up. SetUp therefore calls it only after the tables are registered.
lc::ErrCode InstallColorSettings(const std::uint8_t* data, std::uint32_t size)
{
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    return color->installColorSettings(data, size);
}

// The strings the built-in records are named by.
lc::ResContent TestStrings()
{
    lc::ResContent content;
    content.strings = {
        {0, 10385, "None"},  {0, 10372, "Registration"}, {0, 10370, "Paper"},
        {0, 10371, "Black"}, {0, 10373, "Red"},          {0, 10374, "Green"},
        {0, 10375, "Blue"},  {0, 10376, "Cyan"},         {0, 10377, "Magenta"},
        {0, 10378, "Yellow"}, {0, 10501, "Body"},        {0, 10506, "Caption"},
        {0, 10513, "Hanging"}, {0, 10507, "Headline"},   {0, 10508, "Subhead 1"},
        {0, 10509, "Subhead 2"}, {0, 10524, "Frame"},    {0, 11309, "Document master"},
        {0, 11351, "Default"},
    };
    return content;
}

// ---- Files ----------------------------------------------------------------------------------

Bytes ReadFile(const std::string& path)
{
    // Opens at the end so that tellg gives the size, then rewinds to read. A file that cannot be
    // opened answers an empty vector, the same as a file of length 0, so tests that care about the
    // difference also ask whether the file exists.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // Truncates on opening, so a shorter image fully replaces a longer one and no old tail stays
    // behind it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// ---- The store ------------------------------------------------------------------------------

// The records of list `id`, back to back.
Bytes RecordsOf(HSTORE store, std::int16_t id)
{
    // An id that cannot be opened, -1 among them, answers no bytes, which looks the same as an
    // empty list. Where the difference matters the callers check the id themselves.
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return {};
    const std::uint32_t count = FSGetListElementCount(list);
    // The count is widened to size_t before the multiplication, so a large list cannot overflow a
    // 32-bit product. An empty list is not read at all, as there is no buffer to read into.
    Bytes bytes(std::size_t{count} * FSGetListElementSize(list));
    if (count != 0) {
        EXPECT_EQ(FSReadBytes(list, 0, count, bytes.data()), lc::kNoErr);
    }
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return bytes;
}

std::uint32_t CountOf(HSTORE store, std::int16_t id)
{
    HSTORELIST list = 0;
    if (FSOpenList(store, id, 0, &list) != lc::kNoErr)
        return 0;
    const std::uint32_t count = FSGetListElementCount(list);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return count;
}

// Every list of the store, by id: what "the store as it was" compares.
std::vector<std::int16_t> ListsOfStore(HSTORE store)
{
    // A probe list is made just to learn the upper bound: ids rise, so the existing lists have ids
    // from 1 to one below the probe's. Each is tried by opening it, and gaps left by deleted lists
    // are skipped. The probe is deleted and not reported, so two calls with no change between them
    // answer the same ids, though each uses up one id.
    std::int16_t next = -1;
    EXPECT_EQ(FSNewList(store, 13, &next), lc::kNoErr);
    std::vector<std::int16_t> ids;
    for (std::int16_t id = 1; id < next; ++id) {
        HSTORELIST list = 0;
        if (FSOpenList(store, id, 0, &list) == lc::kNoErr) {
            ids.push_back(id);
            EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        }
    }
    EXPECT_EQ(FSDeleteList(store, next), lc::kNoErr);
    return ids;
}

// The id the store gives the next list (the list is made and deleted again): it moves by one a
// call while nothing else makes lists.
std::int16_t NextListId(HSTORE store)
{
    std::int16_t id = -1;
    EXPECT_EQ(FSNewList(store, 13, &id), lc::kNoErr);
    EXPECT_EQ(FSDeleteList(store, id), lc::kNoErr);
    return id;
}

// The content of the ten lists, without what names other lists or comes from the store's
// counter: byte 14 of the private-data records, and the data lists by index.
struct Content {
    Bytes lists[kDefaultListCount];
    std::vector<Bytes> dataLists;   // per index record; empty for -1
    // Tells a record without a data list from one whose data list is empty; in dataLists both are
    // an empty entry. The private data of the tests has one of each.
    std::vector<bool> hasDataList;
    Bytes settings;
    bool operator==(const Content&) const = default;
};

// Takes a snapshot that survives the deletion of the lists and can be compared with one taken
// after a reload, when the same content sits under new list ids.
Content ContentOf(HSTORE store, const DEFAULTSLISTS& lists)
{
    Content c;
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        c.lists[pos] = RecordsOf(store, lists.listIds[pos]);
    Bytes& index = c.lists[kDefaultPDataPos];
    for (std::size_t at = 0; at + sizeof(PDATAINDEX) <= index.size(); at += sizeof(PDATAINDEX)) {
        // Byte 14 of an index record is the little-endian id of its data list, -1 for none. The id
        // is followed here, while it is still known, and the bytes of that list are kept in its
        // place.
        const auto id = static_cast<std::int16_t>(lc::LoadLE16(&index[at + 14]));
        c.hasDataList.push_back(id != -1);
        c.dataLists.push_back(id != -1 ? RecordsOf(store, id) : Bytes{});
        // The id is blanked in the copy only. Without this a file that was reloaded correctly
        // would compare as different, because the store gives the data lists new ids on each load.
        lc::StoreLE16(&index[at + 14], 0);
    }
    c.settings = RecordsOf(store, lists.settingsListId);
    return c;
}

// Three private-data index records: one with a data list of 300 bytes, one without a data
// list, one with an empty data list.
void AddPrivateData(HSTORE store, const DEFAULTSLISTS& lists)
{
    // Covers the three shapes a private-data record can have in the file. The list is opened by
    // id, filled and closed here, so the caller holds only ids, and the data lists belong to the
    // records that name them.
    HSTORELIST index = 0;
    ASSERT_EQ(FSOpenList(store, +lists.listIds[kDefaultPDataPos], 1, &index), lc::kNoErr);
    for (int k = 0; k < 3; ++k) {
        PDATAINDEX record{};
        record.key.creator = 0x504C5547u;
        // The loop number makes the three keys differ while creator and record type stay the same.
        record.key.dataType = static_cast<std::uint32_t>(k);
        record.key.recordType = kPDataPage;
        record.dataListId = -1;
        // Record 1 keeps the id -1; records 0 and 2 get a list, and only record 0 puts bytes in
        // it.
        if (k != 1) {
            std::int16_t id = -1;
            ASSERT_EQ(FSNewList(store, kPDataListRecordType, &id), lc::kNoErr);
            record.dataListId = id;
            if (k == 0) {
                Bytes data(300);
                // A pattern that does not repeat for 256 bytes, so shifted or partly read data
                // would show: byte 36 is 252 and byte 37 wraps to 3.
                for (std::size_t i = 0; i < data.size(); ++i)
                    data[i] = static_cast<std::uint8_t>(i * 7);
                HSTORELIST list = 0;
                ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
                ASSERT_EQ(FSInsertBytes(list, -2, 300, 0, data.data()), lc::kNoErr);
                ASSERT_EQ(FSCloseList(list), lc::kNoErr);
            }
        }
        ASSERT_EQ(FSInsertBytes(index, -2, 1, 0, &record), lc::kNoErr);
    }
    ASSERT_EQ(FSCloseList(index), lc::kNoErr);
}

// The built-in defaults have no fonts, so without this record the font section of the file would
// be empty and the tests of its unchecked bytes would have nothing to change. The 94-byte record
// is zero after the name.
void AddFontRecord(HSTORE store, const DEFAULTSLISTS& lists)
{
    std::uint8_t font[94] = {};
    std::memcpy(font, "Batang", 6);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(store, +lists.listIds[kDefaultFontsPos], 1, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, font), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
}

// A plain byte sum modulo 2^32, the same sum the file keeps for each list. For the header only its
// low byte counts, which must be 0xFF.
std::uint32_t SumOf(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

// ---- The fixture ----------------------------------------------------------------------------

class AppDefaultsTest : public testing::Test {
protected:
    // The order counts: the log is reset before any double can write to it, the tables are
    // registered before the colour settings go through them, and the store exists before the
    // document state names it.
    void SetUp() override
    {
        Log() = Seen{};
        servicetest::RegisterQuietServices();   // the colour settings kept are dropped
        // Replaces the quiet tables with the watched ones; the tests that leave a folder out call
        // this again with its name.
        RegisterTablesBut("");

        Bytes image;
        ASSERT_EQ(lc::BuildResImage(TestStrings(), &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
        // The names of the built-in colours, styles, masters, layer and frame options are looked
        // up by id in this module, so a build started earlier would not find them.
        lc::SetResourceModules(m_module, 0);

        // The random seed and the test's name in the folder name keep tests that run side by side
        // from sharing a defaults file. The folder is removed first, in case an earlier run with
        // the same seed left one.
        m_folder = fs::temp_directory_path() /
                   ("lc-appdefaults-" + std::to_string(::testing::UnitTest::GetInstance()
                                                            ->random_seed()) +
                    "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_path = (m_folder / "defaults").string();
        Log().path = m_path;
        // Eight recognisable bytes that the tests look for again at the end of the file and after
        // a reload.
        const std::uint8_t settings[] = {'c', 'm', 's', 1, 2, 3, 4, 5};
        ASSERT_EQ(InstallColorSettings(settings, sizeof settings), lc::kNoErr);

        ASSERT_EQ(CreateDefaultsStore(&m_store), lc::kNoErr);
        *CurrentPubChange() = DocumentState{};
        CurrentPubChange()->defaultsStore = m_store;
    }

    void TearDown() override
    {
        // The injectors come first: a test stopped by a failed ASSERT may leave one armed, and the
        // fault would then strike the cleanup below.
        FSFaults().Disarm();
        VMAllocationFaults().Disarm();
        DefaultsFileFaults().Disarm();
        // Must run before the store is closed, since the loaded lists and the open handles belong
        // to that store.
        DiscardAppDefaults();
        // A run in which a damaged file could not be renamed goes on refusing to write. The flag
        // outlives the test, so it is cleared here or the next test's WriteFullFile would fail.
        DefaultsWritesRefused() = false;
        EXPECT_EQ(FSCloseStore(m_store, 1), lc::kNoErr);
        *CurrentPubChange() = DocumentState{};
        // The modules are unset before this one is freed, so the string lookup never holds a
        // module that is gone.
        lc::SetResourceModules(0, 0);
        EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
        UnregisterAllServices();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not end the test run.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Builds the built-in defaults with private data and a font record in scratch lists,
    // writes them to the defaults file and deletes the lists again; answers the file.
    Bytes WriteFullFile()
    {
        // The lists stay apart from the application's own: nothing counts as loaded afterwards,
        // and a test can go on to call LoadAppDefaults on the file.
        DEFAULTSLISTS lists{};
        EXPECT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
        AddPrivateData(m_store, lists);
        AddFontRecord(m_store, lists);
        // The snapshot must be taken before the lists are deleted below; m_written is what a
        // correct reload is measured against.
        m_written = ContentOf(m_store, lists);
        EXPECT_EQ(WriteDefaultsFile(m_store, &lists), lc::kNoErr);
        // A successful write clears the flag. The unary plus hands gtest a value, not a reference
        // to the record's field, and widens it to int so that it prints as a number.
        EXPECT_EQ(+lists.changed, 0);
        // Copied after the write, so that its counts and sums describe the file, the added font
        // record included. The tests use the counts to find where each list starts.
        m_writtenLists = lists;
        // Leaves the store without these lists, so that a list of ids taken later is a clean
        // starting point.
        DeleteDefaultLists(m_store, &lists);
        return ReadFile(m_path);
    }

    std::string Damaged() const { return m_path + kDamagedDefaultsSuffix; }

    HMODULE m_module = 0;
    HSTORE m_store = 0;
    fs::path m_folder;
    std::string m_path;
    Content m_written;
    DEFAULTSLISTS m_writtenLists{};
};

// ---- The header ------------------------------------------------------------------------------

Bytes ValidHeader()
{
    // The 122 bytes from 6 on are filled with arbitrary values before the header is made, so the
    // checksum is tried over nonzero counts, sums and lengths. MakeDefaultsHeader writes the
    // signature, the record sizes and the checksum over them and leaves the rest.
    Bytes header(kDefaultsHeaderSize);
    for (std::size_t i = 6; i < header.size(); ++i)
        header[i] = static_cast<std::uint8_t>(i * 13);
    MakeDefaultsHeader(header.data());
    return header;
}

TEST(DefaultsHeader, MakeWritesTheSignatureSizesAndAChecksumThatSumsTo0xFF)
{
    const Bytes header = ValidHeader();
    EXPECT_EQ(lc::LoadLE16(&header[0]), 0x8632);
    EXPECT_EQ(lc::LoadLE16(&header[2]), 128);
    EXPECT_EQ(header[5], 0) << "the checksum word's high byte";
    // The record sizes start at byte 6, two bytes a position, so position 9 is at byte 24; the
    // damage table below uses both ends.
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        EXPECT_EQ(lc::LoadLE16(&header[6 + 2 * pos]), kDefaultListSizes[pos]);
    // The checksum byte at 4 is part of the sum it completes: it is chosen so that the 128 bytes
    // add up to 0xFF in their low byte.
    EXPECT_EQ(SumOf(header.data(), header.size()) & 0xFF, 0xFFu);
    EXPECT_EQ(CheckDefaultsHeader(header.data()), lc::kNoErr);
}

// One change to one header byte. Rows that mend the checksum show that the field itself is
// compared; rows that do not show that the checksum notices the change.
struct HeaderCase {
    std::size_t at;
    // Added modulo 256, so 0xFF takes one away.
    std::uint8_t delta;
    bool keepChecksum;   // mend the checksum after the change
    lc::ErrCode expected;
    const char* what;
};
// A wrong signature or length word answers kErrDefaultsHeader, meaning the data is not such a
// file; a wrong record size or checksum answers kErrDefaultsDamaged. The signature 0x8632 is
// stored low byte first, so byte 1 is 0x86 and adding 0x80 turns it into 0x06.
constexpr HeaderCase kHeaderCases[] = {
    {0, 1, true, kErrDefaultsHeader, "signature"},
    {1, 0x80, true, kErrDefaultsHeader, "signature high byte"},
    {2, 1, true, kErrDefaultsHeader, "length word"},
    {6, 2, true, kErrDefaultsDamaged, "record size of position 0"},
    {24, 2, true, kErrDefaultsDamaged, "record size of position 9"},
    {4, 1, false, kErrDefaultsDamaged, "checksum off by one"},
    {4, 0xFF, false, kErrDefaultsDamaged, "checksum off by minus one"},
    {30, 1, false, kErrDefaultsDamaged, "a count changed"},
    {127, 0x40, false, kErrDefaultsDamaged, "the file length changed"},
};

TEST(DefaultsHeader, CheckRefusesEachDamage)
{
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        Bytes header = ValidHeader();
        header[c.at] = static_cast<std::uint8_t>(header[c.at] + c.delta);
        if (c.keepChecksum) {
            // The old checksum byte must be zeroed before summing, as it is part of the range. If
            // the other bytes add up to 0x30 in the low byte, the new one is 0xCF and the total is
            // 0xFF again.
            header[4] = 0;
            header[4] = static_cast<std::uint8_t>(0xFF - (SumOf(header.data(), 128) & 0xFF));
        }
        EXPECT_EQ(CheckDefaultsHeader(header.data()), c.expected);
    }
}

// ---- The built-in defaults ---------------------------------------------------------------------

TEST_F(AppDefaultsTest, TheBuiltInDefaultsFillEveryListButTheFontsAndPrivateData)
{
    DEFAULTSLISTS lists{};
    ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
    // Freshly built defaults are in no file yet, so they count as changed and the next exit writes
    // them.
    EXPECT_EQ(+lists.changed, 1);
    // By position, starting with the one defaults record, ten colours, six styles and no fonts;
    // the 4 is the inks of the colour double. The two empty lists still exist: their ids are
    // checked to be real, since the file has a count for every position.
    const std::uint32_t expected[kDefaultListCount] = {1, 10, 6, 0, 2, 4, 0, 1, 1, 2};
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        SCOPED_TRACE(pos);
        ASSERT_NE(+lists.listIds[pos], -1);
        EXPECT_EQ(CountOf(m_store, +lists.listIds[pos]), expected[pos]);
    }
    EXPECT_EQ(RecordsOf(m_store, +lists.settingsListId), (Bytes{'c', 'm', 's', 1, 2, 3, 4, 5}));
    EXPECT_EQ(+lists.settingsLength, 8u);
    EXPECT_EQ(Log().columnGuides, 1);
    DeleteDefaultLists(m_store, &lists);
}

// Expected contents of one 210-byte colour record: name at 0, flags at 32, origin at 34, model at
// 36 and the components at 38 to 45.
struct ColorRow {
    const char* name;
    std::uint16_t flags;
    std::uint8_t origin;
    std::uint16_t model;
    std::uint8_t components[8];
};
// Process components are four 16-bit words, RGB components three bytes. The three spot
// colours print their own plates (flag 0x1000) until Ink setup turns one off.
constexpr ColorRow kColorRows[] = {
    {"None", 0x0008, 0x18, 2, {255, 255, 255, 0}},
    {"Registration", 0x0008, 0x08, 0, {255, 255, 255, 255, 255, 255, 255, 255}},
    {"Paper", 0x0018, 0x18, 2, {255, 255, 255, 0}},
    {"Black", 0x0508, 0x08, 0, {0, 0, 0, 0, 0, 0, 255, 255}},
    {"Red", 0x1000, 0x18, 2, {255, 0, 0, 0}},
    {"Green", 0x1000, 0x18, 2, {0, 255, 0, 0}},
    {"Blue", 0x1000, 0x18, 2, {0, 0, 255, 0}},
    {"Cyan", 0x0500, 0x08, 0, {255, 255, 0, 0, 0, 0, 0, 0}},
    {"Magenta", 0x0500, 0x08, 0, {0, 0, 255, 255, 0, 0, 0, 0}},
    {"Yellow", 0x0500, 0x08, 0, {0, 0, 0, 0, 255, 255, 0, 0}},
};

TEST_F(AppDefaultsTest, TheTenBuiltInColoursFollowTheTable)
{
    DEFAULTSLISTS lists{};
    ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
    const Bytes colors = RecordsOf(m_store, lists.listIds[kDefaultColorsPos]);
    ASSERT_EQ(colors.size(), 10u * 210);
    for (std::size_t k = 0; k < 10; ++k) {
        const ColorRow& row = kColorRows[k];
        SCOPED_TRACE(row.name);
        const std::uint8_t* r = &colors[k * 210];
        EXPECT_STREQ(reinterpret_cast<const char*>(r), row.name);
        EXPECT_EQ(lc::LoadLE16(r + 32), row.flags);
        EXPECT_EQ(r[34], row.origin);
        EXPECT_EQ(lc::LoadLE16(r + 36), row.model);
        EXPECT_TRUE(std::equal(row.components, row.components + 8, r + 38));
        // The rest of the record must be zero. Records go to the file byte for byte and are
        // summed, so stray memory here would make two equal builds differ.
        EXPECT_TRUE(std::all_of(r + 46, r + 210, [](std::uint8_t b) { return b == 0; }));
    }
    // One call a colour, in record order. Rows with model 2 ask the engine for 1 and rows with
    // model 0 ask for 2: None gives 1, Registration 2, Paper 1, Black 2, and so on.
    EXPECT_EQ(Log().engineModels, (std::vector<std::int16_t>{1, 2, 1, 2, 1, 1, 1, 2, 2, 2}));
    DeleteDefaultLists(m_store, &lists);
}

// What sets each built-in style apart from the default specs; the fields not listed here are the
// same for the six and are checked in the test itself.
struct StyleRow {
    const char* name;
    std::uint16_t size;
    std::uint16_t styleBits;
    bool flag08Cleared;
    bool flag40Set;
    bool hanging;
    // Based on the record just before it: Subhead 1 on Headline, Subhead 2 on Subhead 1. The order
    // of the table therefore matters.
    bool basedOnPrevious;
};
constexpr StyleRow kStyleRows[] = {
    {"Body", 120, 0, false, false, false, false},
    {"Caption", 100, 2, true, false, false, false},
    {"Hanging", 120, 0, false, false, true, false},
    {"Headline", 240, 0, true, true, false, false},
    {"Subhead 1", 180, 0, true, true, false, true},
    {"Subhead 2", 120, 0, true, true, false, true},
};

TEST_F(AppDefaultsTest, TheSixBuiltInStylesFollowTheTable)
{
    // The text model's default specs, with the flag bits the styles change set, so that a
    // cleared bit shows.
    TextServices text = servicetest::QuietText();
    // Registering the table again replaces the one from SetUp, so this has to happen before the
    // build below.
    text.initDefaultSpecs = [](std::uint8_t* type, std::uint8_t* para, std::uint8_t* tab, bool) {
        std::memset(type, 0, kTypeSpecSize);
        std::memset(para, 0, kParaSpecSize);
        std::memset(tab, 0, kTabSpecSize);
        lc::StoreLE16(type + 2, 7);   // font 7
        // The 99 lands where the style's own size goes (byte 262 of the record) and must be
        // overwritten, while the font 7 next to it must survive.
        lc::StoreLE16(type + 4, 99);
        // These flags end up at byte 168 of the style record as 0x09. Body keeps 0x09; Headline
        // clears 0x08 and sets 0x40, which gives 0x41; the bit 0x01 must come through in both.
        para[2] = 0x08 | 0x01;
    };
    ASSERT_EQ(RegisterServices(text), lc::kNoErr);
    DEFAULTSLISTS lists{};
    ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
    const Bytes styles = RecordsOf(m_store, lists.listIds[kDefaultStylesPos]);
    ASSERT_EQ(styles.size(), 6u * kStyleRecordSize);
    std::int32_t previousKey = -1;
    for (std::size_t k = 0; k < 6; ++k) {
        const StyleRow& row = kStyleRows[k];
        SCOPED_TRACE(row.name);
        const std::uint8_t* r = &styles[k * kStyleRecordSize];
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(r + 350));
        EXPECT_STREQ(reinterpret_cast<const char*>(r + 296), row.name);
        EXPECT_EQ(lc::LoadLE16(r + 262), row.size);
        EXPECT_EQ(lc::LoadLE16(r + 260), 7) << "the default font";
        EXPECT_EQ(lc::LoadLE16(r + 268), row.styleBits);
        EXPECT_EQ(lc::LoadLE16(r + 288), 1);
        // The key is kept twice, at the end of the record and inside its paragraph spec; the two
        // must agree.
        EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(r + 172)), key) << "the style key";
        EXPECT_EQ((r[168] & 0x08) == 0, row.flag08Cleared);
        EXPECT_EQ((r[168] & 0x40) != 0, row.flag40Set);
        EXPECT_EQ(r[168] & 0x01, 0x01) << "other flags kept";
        // Hanging alone has the pair 240 and -240 at bytes 176 and 178, with a single tab stop at
        // 240 to match. For the other five styles these fields and the tab count are 0.
        EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(r + 176)), row.hanging ? 240 : 0);
        EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(r + 178)), row.hanging ? -240 : 0);
        EXPECT_EQ(r[5], row.hanging ? 1 : 0) << "tab stops";
        EXPECT_EQ(lc::LoadLE16(r + 6), row.hanging ? 240 : 0);
        const std::int32_t basedOn = static_cast<std::int32_t>(lc::LoadLE32(r + 328));
        // Compared with the key read in the pass before, as keys are given out when the styles are
        // built and are not known in advance. -1 means based on no style.
        EXPECT_EQ(basedOn, row.basedOnPrevious ? previousKey : -1);
        for (const std::size_t at : {332u, 338u, 342u, 346u})
            EXPECT_EQ(lc::LoadLE32(r + at), 0xFFFFFFFFu) << at;
        EXPECT_EQ(lc::LoadLE16(r + 336), 0xFFFF);
        previousKey = key;
    }
    DeleteDefaultLists(m_store, &lists);
}

TEST_F(AppDefaultsTest, TheBuiltInMastersLayerFrameOptionsAndRuleSets)
{
    DEFAULTSLISTS lists{};
    ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
    DEFAULTSREC defaults;
    const Bytes record = RecordsOf(m_store, lists.listIds[kDefaultsRecordPos]);
    ASSERT_EQ(record.size(), sizeof defaults);
    // Copied out and not cast, since a byte vector holds no DEFAULTSREC object to point at.
    std::memcpy(&defaults, record.data(), sizeof defaults);

    const Bytes masters = RecordsOf(m_store, lists.listIds[kDefaultMastersPos]);
    ASSERT_EQ(masters.size(), 2u * sizeof(MasterPageRecord));
    for (std::size_t k = 0; k < 2; ++k) {
        MasterPageRecord m;
        std::memcpy(&m, &masters[k * sizeof m], sizeof m);
        EXPECT_STREQ(reinterpret_cast<const char*>(m.header), "Document master");
        // The left master comes first, the right one second; master 0 is the one a later read
        // makes current.
        EXPECT_EQ(+m.kind, k == 0 ? kMasterKindLeft : kMasterKindRight);
        EXPECT_EQ(+m.page.flags, kPageIsMaster);
        // The built-in masters own no object list, so deleting the defaults has nothing more to
        // free for them.
        EXPECT_EQ(+m.page.objectListId, -1);
        EXPECT_GT(+m.page.id, 0) << "an id of the store";
    }

    LAYERREC layer;
    const Bytes layers = RecordsOf(m_store, lists.listIds[kDefaultLayersPos]);
    ASSERT_EQ(layers.size(), sizeof layer);
    std::memcpy(&layer, layers.data(), sizeof layer);
    EXPECT_STREQ(layer.name, "Default");
    EXPECT_EQ(+layer.flags, kLayerShown);
    EXPECT_EQ(+layer.colorIndex, 0);
    EXPECT_EQ(+layer.key, kDefaultLayerKey);

    NAMEDFRAMEOPTS frame;
    const Bytes frames = RecordsOf(m_store, lists.listIds[kDefaultFrameOptsPos]);
    ASSERT_EQ(frames.size(), sizeof frame);
    std::memcpy(&frame, frames.data(), sizeof frame);
    EXPECT_STREQ(frame.name, "Frame");
    // The frame options repeat the line weight and the column settings of the defaults record
    // instead of having values of their own, so the two must be built from the same numbers.
    EXPECT_EQ(+frame.strokeWeight, +defaults.lineWeight);
    EXPECT_EQ(+frame.optionWord1, +defaults.columnCount);
    EXPECT_EQ(+frame.optionWord2, +defaults.columnGutter);
    EXPECT_EQ(+frame.proportional, 1);
    EXPECT_GT(+frame.recordId, 0);

    const Bytes rules = RecordsOf(m_store, lists.listIds[kDefaultRuleSetsPos]);
    ASSERT_EQ(rules.size(), 2u * 72);
    EXPECT_EQ(rules[1], '0');
    EXPECT_EQ(rules[72 + 1], '1');
    const Bytes inks = RecordsOf(m_store, lists.listIds[kDefaultInksPos]);
    ASSERT_EQ(inks.size(), 4u * 64);
    EXPECT_STREQ(reinterpret_cast<const char*>(&inks[3 * 64]), "Black");
    DeleteDefaultLists(m_store, &lists);
}

TEST_F(AppDefaultsTest, AColourEngineThatCannotBeUsedStopsTheBuiltInDefaultsWithAlert9101)
{
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    // With the engine unusable the build answers kErrRefused, and the engine's own code appears
    // only as the reason in the alert. The load of a file, tested further down, answers the
    // engine's code itself.
    Log().engineError = 30480;
    DEFAULTSLISTS lists{};
    EXPECT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kErrRefused);
    EXPECT_EQ(Log().alerts, (std::vector<std::pair<std::int16_t, std::int16_t>>{{9101, 30480}}));
    // A failed build leaves no list in the store and each id at -1, so the caller can drop the
    // structure without deleting anything.
    EXPECT_EQ(ListsOfStore(m_store), before);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        EXPECT_EQ(+lists.listIds[pos], -1);
}

// ---- The file --------------------------------------------------------------------------------

TEST_F(AppDefaultsTest, TheWrittenFileHasAValidHeaderCountsSumsAndLength)
{
    const Bytes file = WriteFullFile();
    ASSERT_GE(file.size(), kDefaultsHeaderSize);
    EXPECT_EQ(CheckDefaultsHeader(file.data()), lc::kNoErr);
    // Byte 124 holds the length of the defaults. No settings block is written after them here, so
    // it is the size of the whole file.
    EXPECT_EQ(lc::LoadLE32(&file[124]), file.size());
    // Walk the file as a reader of our own would, summing each list.
    std::size_t at = kDefaultsHeaderSize;
    // The header keeps three arrays by position: sizes from byte 6, counts from 26 (two bytes
    // each) and sums from 66 (four bytes each). For the fonts at position 3 these are bytes 12, 32
    // and 78. The lists follow the header in the same order without gaps, so each one starts where
    // the last ended.
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        SCOPED_TRACE(pos);
        const std::uint16_t count = lc::LoadLE16(&file[6 + 20 + 2 * pos]);
        EXPECT_EQ(count * std::size_t{kDefaultListSizes[pos]}, m_written.lists[pos].size());
        const std::size_t length = std::size_t{count} * kDefaultListSizes[pos];
        ASSERT_LE(at + length, file.size());
        EXPECT_EQ(lc::LoadLE32(&file[6 + 60 + 4 * pos]), SumOf(&file[at], length));
        at += length;
    }
    // Two data lists (300 bytes and empty); the record without one has no count.
    EXPECT_EQ(lc::LoadLE16(&file[at]), 300);
    // Each data list is its 16-bit length followed by its bytes. The reader knows which index
    // records have one, so a record without a data list takes no room here.
    at += 2 + 300;
    EXPECT_EQ(lc::LoadLE16(&file[at]), 0);
    at += 2;
    // Byte 108 holds the length of the colour settings, which end the defaults.
    EXPECT_EQ(lc::LoadLE32(&file[6 + 102]), 8u);
    EXPECT_EQ(file.size(), at + 8);
    EXPECT_EQ(Bytes(file.end() - 8, file.end()), (Bytes{'c', 'm', 's', 1, 2, 3, 4, 5}));
}

TEST_F(AppDefaultsTest, EveryListRoundTripsThroughTheFile)
{
    WriteFullFile();
    DefaultsLoadReport report;
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    EXPECT_EQ(report.source, DefaultsSource::File);
    EXPECT_EQ(report.fileCode, lc::kNoErr);
    const DEFAULTSLISTS& lists = GetAppDefaultsLists();
    // Compared as content, because the lists just loaded have other ids than the ones that were
    // written.
    const Content read = ContentOf(m_store, lists);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        EXPECT_EQ(read.lists[pos], m_written.lists[pos]) << "position " << pos;
    EXPECT_EQ(read.hasDataList, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(read.dataLists, m_written.dataLists);
    EXPECT_EQ(read.settings, m_written.settings);
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos) {
        // The counts and sums read from the header stay with the lists. The sums are what a later
        // store compares with to see whether a list has changed.
        EXPECT_EQ(+lists.counts[pos], +m_writtenLists.counts[pos]);
        EXPECT_EQ(+lists.sums[pos], +m_writtenLists.sums[pos]);
    }
    // Lists that match the file are not marked as changed, so an exit without edits need not write
    // them.
    EXPECT_EQ(+lists.changed, 0);
    EXPECT_FALSE(fs::exists(Damaged()));
}

// The program's settings block follows the defaults; the length field at byte 124 says where
// it starts. Whatever it holds, even cut short, the defaults before it load.
TEST_F(AppDefaultsTest, TheSettingsBlockAfterTheDefaultsLeavesThemReadable)
{
    // Static, because the source is a lambda without captures turned into a function pointer and
    // can reach only objects of static duration.
    static Bytes trailer;
    trailer = Bytes(40, 0x5C);
    SetDefaultsTrailerSource([](Bytes* out) {
        *out = trailer;
        return lc::kNoErr;
    });
    const Bytes file = WriteFullFile();
    // Taken off as soon as the file is written: the source is global and would otherwise add its
    // block to the files of later writes and tests.
    SetDefaultsTrailerSource(nullptr);
    const std::uint32_t length = lc::LoadLE32(&file[124]);
    // The length field counts the defaults only; the 40 bytes of the block come on top of it.
    ASSERT_EQ(length + trailer.size(), file.size());
    EXPECT_EQ(Bytes(file.begin() + length, file.end()), trailer);
    // The whole file, and one that has lost 15 bytes and so keeps 25 of the block's 40. Both must
    // load from the file and neither may be set aside.
    const Bytes cases[] = {file, Bytes(file.begin(), file.end() - 15)};
    for (const Bytes& bytes : cases) {
        WriteFile(m_path, bytes);
        DefaultsLoadReport report;
        DEFAULTSREC record;
        ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
        EXPECT_EQ(report.source, DefaultsSource::File);
        EXPECT_EQ(ContentOf(m_store, GetAppDefaultsLists()).lists[kDefaultColorsPos],
                  m_written.lists[kDefaultColorsPos]);
        EXPECT_FALSE(fs::exists(Damaged()));
        // A second load is refused while the defaults are loaded, so each pass has to discard its
        // own.
        DiscardAppDefaults();
    }
    // The defaults themselves cut short are damaged, block or no block.
    Bytes cut(file.begin(), file.begin() + length - 1);
    WriteFile(m_path, cut);
    DefaultsLoadReport report;
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    EXPECT_EQ(report.source, DefaultsSource::BuiltInFileSetAside);
    DiscardAppDefaults();
}

// An orderly exit writes the file even with the defaults unchanged, so that the block after
// them is current.
TEST_F(AppDefaultsTest, AnExitWritesTheFileWithTheCurrentSettingsBlock)
{
    static Bytes trailer;
    SetDefaultsTrailerSource([](Bytes* out) {
        *out = trailer;
        return lc::kNoErr;
    });
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
    // The block is filled with 1 for the first write and with 2 afterwards, so the last byte of
    // the file tells which write produced it.
    trailer = Bytes(8, 1);
    ASSERT_EQ(SetAppDefaults(&record), 1);
    // Storing closes the handles and resets the list ids in the record, so the defaults are read
    // again before each further store.
    ASSERT_EQ(ReadAppDefaults(&record), lc::kNoErr);
    trailer = Bytes(8, 2);
    // A new settings block alone is not a change of the defaults: the answer is 0 and the file
    // still ends in 1.
    EXPECT_EQ(SetAppDefaults(&record), 0) << "nothing of the defaults changed";
    EXPECT_EQ(ReadFile(m_path).back(), 1);
    ASSERT_EQ(ReadAppDefaults(&record), lc::kNoErr);
    // The second argument asks for the write even though nothing changed; only then does the
    // current block reach the file.
    EXPECT_EQ(SetAppDefaults(&record, true), 1);
    EXPECT_EQ(ReadFile(m_path).back(), 2);
    SetDefaultsTrailerSource(nullptr);
}

TEST_F(AppDefaultsTest, AFileWhoseFontListSumDiffersStillLoads)
{
    Bytes file = WriteFullFile();
    // The font record follows positions 0-2.
    std::size_t at = kDefaultsHeaderSize;
    for (std::size_t pos = 0; pos < kDefaultFontsPos; ++pos)
        at += std::size_t{m_writtenLists.counts[pos]} * kDefaultListSizes[pos];
    // Byte 10 lies behind the six letters of the font name, where the record is 0, so the change
    // leaves exactly 0x5A. The loaded list must show that value, which proves the bytes came from
    // the changed file and were not rebuilt.
    file[at + 10] ^= 0x5A;
    WriteFile(m_path, file);
    DefaultsLoadReport report;
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    EXPECT_EQ(report.source, DefaultsSource::File);
    EXPECT_EQ(RecordsOf(m_store, +GetAppDefaultsLists().listIds[kDefaultFontsPos])[10],
              static_cast<std::uint8_t>(0x5A));
}

// A changed byte of the header or of any list but the fonts is refused, and the store is left
// as it was; a changed byte of the data lists or settings block, which no sum covers, is read.
TEST_F(AppDefaultsTest, EveryChangedByteOfTheHeaderAndListsIsRefusedAndChangesNothing)
{
    const Bytes file = WriteFullFile();
    std::size_t fontsAt = kDefaultsHeaderSize;
    for (std::size_t pos = 0; pos < kDefaultFontsPos; ++pos)
        fontsAt += std::size_t{m_writtenLists.counts[pos]} * kDefaultListSizes[pos];
    const std::size_t fontsEnd = fontsAt + std::size_t{m_writtenLists.counts[3]} * 94;
    std::size_t listsEnd = kDefaultsHeaderSize;
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        listsEnd += std::size_t{m_writtenLists.counts[pos]} * kDefaultListSizes[pos];
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    // The id counter is the finer check: a list made and deleted again would not show among the
    // store's lists, but it would have used up an id.
    std::int16_t lastId = NextListId(m_store);
    int refused = 0;
    for (std::size_t at = 0; at < file.size(); ++at) {
        SCOPED_TRACE(at);
        Bytes changed = file;
        // Flipping all eight bits changes a byte b to 255 - b, a difference of 255 - 2b. That is
        // odd and so never a multiple of 256, which means a sum or checksum over the byte cannot
        // come out the same.
        changed[at] ^= 0xFF;
        DEFAULTSLISTS lists{};
        // Starts as true so that the check below shows the reader writing false, not merely
        // leaving the variable alone.
        bool engineFailed = true;
        const lc::ErrCode err =
            ReadDefaultsImage(m_store, &lists, changed.data(), changed.size(), &engineFailed);
        EXPECT_FALSE(engineFailed);
        // Covered means the header or a list other than the fonts. The data lists and the colour
        // settings start at listsEnd and have no sum of their own.
        const bool covered = at < listsEnd && !(at >= fontsAt && at < fontsEnd);
        if (covered) {
            EXPECT_TRUE(err == kErrDefaultsHeader || err == kErrDefaultsDamaged) << err;
            const std::int16_t id = NextListId(m_store);
            // NextListId uses one id itself, so the difference is exactly 1 when the refused read
            // made no list, even for a moment.
            EXPECT_EQ(id, lastId + 1) << "no list was made";
            lastId = id;
            ++refused;
        } else {
            // A changed length in front of a data list can still make the read fail, so both
            // outcomes are allowed here. After a success the lists are deleted, which keeps the
            // final comparison with the store as it was valid.
            if (err == lc::kNoErr)
                DeleteDefaultLists(m_store, &lists);
            lastId = NextListId(m_store);
        }
    }
    EXPECT_EQ(ListsOfStore(m_store), before);
    // Guards against a loop that never reached a covered byte and so checked nothing.
    EXPECT_GT(refused, 0);
}

TEST_F(AppDefaultsTest, ATruncatedFileOfEveryLengthFallsBackAndIsKeptAside)
{
    const Bytes file = WriteFullFile();
    for (std::size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes truncated(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        WriteFile(m_path, truncated);
        DefaultsLoadReport report;
        DEFAULTSREC record;
        ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
        EXPECT_EQ(report.source, DefaultsSource::BuiltInFileSetAside);
        // Either code is right here: it depends on whether enough of the header is left to
        // recognise the file.
        EXPECT_TRUE(report.fileCode == kErrDefaultsHeader || report.fileCode == kErrDefaultsDamaged)
            << report.fileCode;
        EXPECT_EQ(std::string(report.keptAs), Damaged());
        // The file is moved, not copied: the path is free again for the exit to write to. Each
        // pass replaces the file set aside by the pass before.
        EXPECT_FALSE(fs::exists(m_path));
        EXPECT_EQ(ReadFile(Damaged()), truncated);
        EXPECT_EQ(CountOf(m_store, +GetAppDefaultsLists().listIds[kDefaultColorsPos]), 10u)
            << "the built-in defaults";
        // The built-in defaults that stand in for the damaged file are not on disk yet, so they
        // must be marked for writing.
        EXPECT_EQ(+GetAppDefaultsLists().changed, 1);
        DiscardAppDefaults();
    }
}

// A single changed byte, and the code the load must report for it while it falls back to the
// built-in defaults.
struct DamageCase {
    std::size_t at;       // from the start, or from the end when fromEnd
    bool fromEnd;
    std::uint8_t xorWith;
    lc::ErrCode expected;
    const char* what;
};
// Byte 124 is the low byte of the length field and is caught by the checksum. Byte 200 is byte 72
// of the first list, which follows the 128-byte header, and is caught by that list's sum.
constexpr DamageCase kDamageCases[] = {
    {0, false, 0x01, kErrDefaultsHeader, "signature"},
    {4, false, 0x01, kErrDefaultsDamaged, "checksum"},
    {124, false, 0x01, kErrDefaultsDamaged, "file length"},
    {200, false, 0x10, kErrDefaultsDamaged, "a byte of the defaults record"},
};

TEST_F(AppDefaultsTest, ADamagedFileIsKeptAsideAndNeverWrittenOver)
{
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.what);
        // The file is written anew in each pass, since the pass before left the built-in defaults
        // at this path.
        Bytes file = WriteFullFile();
        file[c.fromEnd ? file.size() - 1 - c.at : c.at] ^= c.xorWith;
        WriteFile(m_path, file);
        DefaultsLoadReport report;
        DEFAULTSREC record;
        ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
        EXPECT_EQ(report.source, DefaultsSource::BuiltInFileSetAside);
        EXPECT_EQ(report.fileCode, c.expected);
        EXPECT_EQ(ReadFile(Damaged()), file);
        // The exit writes the built-in defaults; the damaged file stays as it was.
        EXPECT_EQ(SetAppDefaults(&record), 1);
        EXPECT_TRUE(fs::exists(m_path));
        EXPECT_EQ(ReadFile(Damaged()), file);
        DiscardAppDefaults();
    }
}

TEST_F(AppDefaultsTest, AFileThatCannotBeSetAsideIsNotWrittenOverInThisRun)
{
    Bytes file = WriteFullFile();
    file[4] ^= 1;
    WriteFile(m_path, file);
    // The read asks twice (open, read); the third ask is the rename.
    DefaultsFileFaults().Arm(3, lc::FaultRepeat::Once);
    DefaultsLoadReport report;
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    // Disarm answers how often the fault struck. 1 shows that the third file operation was
    // reached, so the load did get as far as the rename.
    EXPECT_EQ(DefaultsFileFaults().Disarm(), 1);
    EXPECT_EQ(report.source, DefaultsSource::BuiltInFileSetAside);
    // An empty name tells the caller that the damaged file is still at its own path; from then on
    // writing is refused, as it would destroy the only copy.
    EXPECT_STREQ(report.keptAs, "");
    EXPECT_EQ(SetAppDefaults(&record), 0);
    // The refusal sits in the writer too, not just in SetAppDefaults, so a direct call with a copy
    // of the lists is turned away as well.
    DEFAULTSLISTS lists = GetAppDefaultsLists();
    EXPECT_EQ(WriteDefaultsFile(m_store, &lists), lc::kErrRefused);
    EXPECT_EQ(ReadFile(m_path), file);
}

TEST_F(AppDefaultsTest, AFileThatCannotBeReadIsKeptAsideToo)
{
    const Bytes file = WriteFullFile();
    DefaultsFileFaults().Arm(2, lc::FaultRepeat::Once);   // the read
    DefaultsLoadReport report;
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    EXPECT_EQ(DefaultsFileFaults().Disarm(), 1);
    EXPECT_EQ(report.source, DefaultsSource::BuiltInFileSetAside);
    // The report carries the code of the failed read and not one of the damage codes: the content
    // was never judged. The file is still moved aside, so that the exit cannot replace it with the
    // built-in defaults.
    EXPECT_EQ(report.fileCode, kErrSeekFailed);
    EXPECT_EQ(ReadFile(Damaged()), file);
}

TEST_F(AppDefaultsTest, NoFileGivesTheBuiltInDefaultsAndNothingIsSetAside)
{
    DefaultsLoadReport report;
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    // A missing file has a source of its own, apart from a file set aside, and is not an event
    // that raises an alert.
    EXPECT_EQ(report.source, DefaultsSource::BuiltIn);
    EXPECT_EQ(report.fileCode, kErrSpecNoFile);
    EXPECT_FALSE(fs::exists(Damaged()));
    EXPECT_TRUE(Log().alerts.empty());
    // The first orderly exit writes the file.
    EXPECT_EQ(SetAppDefaults(&record), 1);
    EXPECT_EQ(CheckDefaultsHeader(ReadFile(m_path).data()), lc::kNoErr);
}

TEST_F(AppDefaultsTest, AColourEngineThatCannotBeUsedFailsTheLoadAndKeepsTheFile)
{
    const Bytes file = WriteFullFile();
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    Log().engineError = 30484;
    DEFAULTSREC record;
    DEFAULTSLISTS lists{};
    bool engineFailed = false;
    // LoadDefaultsFile is called on its own first, then through LoadAppDefaults. Each attempt
    // raises its own alert, which is why two are expected.
    EXPECT_EQ(LoadDefaultsFile(m_store, &lists, &engineFailed), 30484);
    EXPECT_TRUE(engineFailed);
    EXPECT_EQ(LoadAppDefaults(&record), 30484);
    EXPECT_EQ(Log().alerts.size(), 2u);
    EXPECT_EQ(Log().alerts[0], (std::pair<std::int16_t, std::int16_t>{9101, 30484}));
    EXPECT_EQ(ListsOfStore(m_store), before);
    // The fault lies with the engine and not with the file, so there is no fall back to the
    // built-in defaults, and the file stays at its path for a later run.
    EXPECT_EQ(ReadFile(m_path), file);
    EXPECT_FALSE(fs::exists(Damaged()));
}

// ---- What the file cannot count ----------------------------------------------------------------

TEST_F(AppDefaultsTest, AListAbove65535RecordsIsRefusedAndTheOldFileStays)
{
    const Bytes old = WriteFullFile();
    // Both sides of the limit: the file counts records in 16 bits, so 65535 is the last count it
    // can hold and 65536 would be written as 0.
    for (const std::uint32_t count : {65535u, 65536u}) {
        SCOPED_TRACE(count);
        DEFAULTSLISTS lists{};
        ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
        HSTORELIST layers = 0;
        ASSERT_EQ(FSOpenList(m_store, +lists.listIds[kDefaultLayersPos], 1, &layers), lc::kNoErr);
        // One less than the count, because the built-in layer list already holds one record.
        ASSERT_EQ(FSInsertElements(layers, -2, count - 1, 0, nullptr), lc::kNoErr);
        ASSERT_EQ(FSCloseList(layers), lc::kNoErr);
        ASSERT_EQ(CountOf(m_store, +lists.listIds[kDefaultLayersPos]), count);
        const lc::ErrCode err = WriteDefaultsFile(m_store, &lists);
        if (count == 65535u) {
            ASSERT_EQ(err, lc::kNoErr);
            DEFAULTSLISTS read{};
            ASSERT_EQ(LoadDefaultsFile(m_store, &read, nullptr), lc::kNoErr);
            EXPECT_EQ(+read.counts[kDefaultLayersPos], 65535);
            EXPECT_EQ(CountOf(m_store, +read.listIds[kDefaultLayersPos]), 65535u);
            DeleteDefaultLists(m_store, &read);
            // The write at the limit replaced the file; the old one is put back so that the next
            // pass can show that a refused write leaves it alone.
            WriteFile(m_path, old);
        } else {
            EXPECT_EQ(err, kErrStoreTooLarge);
            // A refused write must not clear the flag, or the change would be lost without ever
            // reaching the disk.
            EXPECT_EQ(+lists.changed, 1);
            EXPECT_EQ(ReadFile(m_path), old);
        }
        DeleteDefaultLists(m_store, &lists);
    }
}

TEST_F(AppDefaultsTest, ADataListAbove65535BytesIsRefusedAndTheOldFileStays)
{
    const Bytes old = WriteFullFile();
    for (const std::uint32_t length : {65535u, 65536u}) {
        SCOPED_TRACE(length);
        DEFAULTSLISTS lists{};
        ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
        AddPrivateData(m_store, lists);
        const Bytes index = RecordsOf(m_store, lists.listIds[kDefaultPDataPos]);
        // Record 0 is the one with a data list of 300 bytes. Its id is read from byte 14, and the
        // list is then grown by length - 300.
        const auto dataId = static_cast<std::int16_t>(lc::LoadLE16(&index[14]));
        HSTORELIST data = 0;
        ASSERT_EQ(FSOpenList(m_store, dataId, 1, &data), lc::kNoErr);
        ASSERT_EQ(FSInsertElements(data, -2, length - 300, 0, nullptr), lc::kNoErr);
        ASSERT_EQ(FSCloseList(data), lc::kNoErr);
        const lc::ErrCode err = WriteDefaultsFile(m_store, &lists);
        if (length == 65535u) {
            ASSERT_EQ(err, lc::kNoErr);
            DEFAULTSLISTS read{};
            ASSERT_EQ(LoadDefaultsFile(m_store, &read, nullptr), lc::kNoErr);
            const Content content = ContentOf(m_store, read);
            ASSERT_EQ(content.dataLists.size(), 3u);
            EXPECT_EQ(content.dataLists[0].size(), 65535u);
            DeleteDefaultLists(m_store, &read);
            WriteFile(m_path, old);
        } else {
            // A data list has a 16-bit length in front of it, so it has the same limit in bytes
            // that a list has in records.
            EXPECT_EQ(err, kErrStoreTooLarge);
            EXPECT_EQ(ReadFile(m_path), old);
        }
        DeleteDefaultLists(m_store, &lists);
    }
}

TEST_F(AppDefaultsTest, AHeaderThatCountsMoreThanTheFileHoldsIsRefused)
{
    Bytes file = WriteFullFile();
    // Claim 65,535 colours and mend sums and checksum, as a crafted file would.
    lc::StoreLE16(&file[6 + 20 + 2 * kDefaultColorsPos], 0xFFFF);
    file[4] = 0;
    file[4] = static_cast<std::uint8_t>(0xFF - (SumOf(file.data(), 128) & 0xFF));
    // The header by itself is now valid, so the refusal below has to come from comparing it with
    // the file's size: 65535 records of 210 bytes are 13,762,350 bytes, far more than the file
    // holds. The comparison must come before lists are made, as the store is unchanged afterwards.
    ASSERT_EQ(CheckDefaultsHeader(file.data()), lc::kNoErr);
    DEFAULTSLISTS lists{};
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    EXPECT_EQ(ReadDefaultsImage(m_store, &lists, file.data(), file.size(), nullptr),
              kErrDefaultsDamaged);
    EXPECT_EQ(ListsOfStore(m_store), before);
}

// ---- Fault loops --------------------------------------------------------------------------

// Store and memory failures while a good file is read: the load fails with nothing kept, or
// succeeds whole; the file is never set aside for them.
TEST_F(AppDefaultsTest, LoadAppDefaultsUnderStoreAndMemoryFaultsKeepsTheStoreOrLoadsWhole)
{
    const Bytes file = WriteFullFile();
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    for (lc::FaultInjector* faults : {&FSFaults(), &VMAllocationFaults()}) {
        // Makes the first operation fail, then the second, and so on. The loop ends with the first
        // pass in which no fault struck: n is then larger than the number of operations, so each
        // of them has failed once.
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            faults->Arm(n, lc::FaultRepeat::Once);
            DefaultsLoadReport report;
            DEFAULTSREC record;
            const lc::ErrCode err = LoadAppDefaults(&record, &report);
            const int injected = faults->Disarm();
            EXPECT_EQ(ReadFile(m_path), file);
            EXPECT_FALSE(fs::exists(Damaged()));
            // A pass can succeed although a fault struck; the defaults must then be complete and
            // come from the file, never from the built-in tables.
            if (err == lc::kNoErr) {
                EXPECT_EQ(report.source, DefaultsSource::File);
                EXPECT_EQ(ContentOf(m_store, GetAppDefaultsLists()).lists[kDefaultColorsPos],
                          m_written.lists[kDefaultColorsPos]);
                DiscardAppDefaults();
            } else {
                EXPECT_TRUE(err == kErrSeekFailed || err == lc::kErrNoMemory) << err;
                // After a failed load nothing may count as loaded. Otherwise the load of the next
                // pass would be refused.
                EXPECT_EQ(+GetAppDefaultsLists().listIds[kDefaultsRecordPos], -1);
            }
            // Holds on both paths: a failed load has cleaned up after itself, and a successful one
            // was discarded above.
            EXPECT_EQ(ListsOfStore(m_store), before);
            if (injected == 0)
                break;
        }
    }
}

TEST_F(AppDefaultsTest, LoadAppDefaultsWithoutAFileUnderStoreFaultsKeepsTheStoreOrLoadsWhole)
{
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        DEFAULTSREC record;
        const lc::ErrCode err = LoadAppDefaults(&record);
        const int injected = FSFaults().Disarm();
        if (err == lc::kNoErr) {
            EXPECT_EQ(CountOf(m_store, +GetAppDefaultsLists().listIds[kDefaultStylesPos]), 6u);
            DiscardAppDefaults();
        } else {
            // Without a file the load has to build the defaults, so each store operation of the
            // build gets its turn to fail. The injected code must come through as it is.
            EXPECT_EQ(err, kErrSeekFailed);
        }
        EXPECT_EQ(ListsOfStore(m_store), before);
        if (injected == 0)
            break;
    }
}

// The exit after the line weight changed: SetAppDefaults writes the new file whole, or answers
// 0 and leaves the old file, the lists intact and the changed flag set, so that the next call
// writes.
TEST_F(AppDefaultsTest, SetAppDefaultsUnderFaultsWritesWholeOrLeavesTheOldFile)
{
    for (lc::FaultInjector* faults : {&FSFaults(), &VMAllocationFaults(), &DefaultsFileFaults()}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(n);
            std::error_code ignored;
            // Each pass starts from a freshly written file, since the pass before may have stored
            // the changed line weight in it.
            fs::remove(m_path, ignored);
            WriteFullFile();
            const Bytes old = ReadFile(m_path);
            DEFAULTSREC record;
            ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
            const Content loaded = ContentOf(m_store, GetAppDefaultsLists());
            // This change is what makes a write necessary; 4321 is then looked for in the file.
            record.lineWeight = 4321;
            faults->Arm(n, lc::FaultRepeat::Once);
            const std::int16_t wrote = SetAppDefaults(&record);
            const int injected = faults->Disarm();
            const Content now = ContentOf(m_store, GetAppDefaultsLists());
            // Starts at 1 because position 0 is the defaults record, which takes the new line
            // weight. The other lists must come through unharmed whether the store works or not.
            for (std::size_t pos = 1; pos < kDefaultListCount; ++pos)
                EXPECT_EQ(now.lists[pos], loaded.lists[pos]) << "position " << pos;
            if (wrote == 1) {
                DEFAULTSLISTS read{};
                ASSERT_EQ(LoadDefaultsFile(m_store, &read, nullptr), lc::kNoErr);
                DEFAULTSREC stored;
                std::memcpy(&stored, RecordsOf(m_store, read.listIds[0]).data(), sizeof stored);
                EXPECT_EQ(+stored.lineWeight, 4321u);
                DeleteDefaultLists(m_store, &read);
            } else {
                EXPECT_EQ(ReadFile(m_path), old);
                EXPECT_EQ(+GetAppDefaultsLists().changed, 1);
                // The failed store may have closed the handles and reset the ids in the record, so
                // the state is read again, and the line weight with it, before the retry. The
                // retry must write, as the changed flag is still set.
                ASSERT_EQ(ReadAppDefaults(&record), lc::kNoErr);
                record.lineWeight = 4321;
                EXPECT_EQ(SetAppDefaults(&record), 1) << "the next exit writes";
            }
            fs::directory_iterator entries(m_folder);
            // Exactly one entry: an interrupted write may leave neither a half-written file nor a
            // temporary one next to the defaults file.
            EXPECT_EQ(std::distance(entries, fs::directory_iterator()), 1)
                << "no file is left beside the defaults file";
            DiscardAppDefaults();
            if (injected == 0)
                break;
        }
    }
}

// ---- Storing and reading the defaults -----------------------------------------------------------

TEST_F(AppDefaultsTest, SetAppDefaultsWritesOnlyWhenSomethingChanged)
{
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
    EXPECT_EQ(SetAppDefaults(&record), 1) << "built in: changed";
    // After a successful store the record no longer names the lists, and the handles on them are
    // closed; whoever goes on using the defaults must call ReadAppDefaults first.
    EXPECT_EQ(+record.colorListId, -1);
    EXPECT_EQ(GetDefaultsHandles().colors, 0u) << "the handles are closed";
    ASSERT_EQ(ReadAppDefaults(&record), lc::kNoErr);
    const auto written = fs::last_write_time(m_path);
    const Bytes file = ReadFile(m_path);
    EXPECT_EQ(SetAppDefaults(&record), 0) << "nothing changed";
    EXPECT_EQ(ReadFile(m_path), file);
    // Equal bytes alone would not show whether the file was written again with the same content;
    // the time of the last write does.
    EXPECT_EQ(fs::last_write_time(m_path), written);
    ASSERT_EQ(ReadAppDefaults(&record), lc::kNoErr);
    // A change of the record itself is found as well as a change of a list.
    record.fillTint = 50;
    EXPECT_EQ(SetAppDefaults(&record), 1);
    ASSERT_EQ(ReadAppDefaults(&record), lc::kNoErr);
    EXPECT_EQ(+record.fillTint, 50);
    // A change to a list shows in its sum.
    HSTORELIST layers = 0;
    ASSERT_EQ(FSOpenList(m_store, +record.layerListId, 1, &layers), lc::kNoErr);
    LAYERREC layer{};
    std::strcpy(layer.name, "Second");
    ASSERT_EQ(FSInsertBytes(layers, -2, 1, 0, &layer), lc::kNoErr);
    ASSERT_EQ(FSCloseList(layers), lc::kNoErr);
    EXPECT_EQ(SetAppDefaults(&record), 1);
}

// One condition under which the defaults may not be stored, brought about after a load that would
// otherwise lead to a write.
struct RefusalCase {
    const char* what;
    void (*arrange)(HSTORE defaults);
};
const RefusalCase kRefusalCases[] = {
    {"a publication is open", [](HSTORE) { Log().openPubs = 1; }},
    {"the current store is another", [](HSTORE) { CurrentPubChange()->store = 0x7777; }},
    {"the colours are not open", [](HSTORE) { CurrentPubChange()->colors = 0; }},
    {"two colours or fewer",
     [](HSTORE store) {
         // Of the ten built-in colours the eight from index 2 on are taken away, which leaves None
         // and Registration. The list is flushed so that the change is in the store and not just
         // in the open list.
         HSTORELIST colors = CurrentPub().colors;
         ASSERT_EQ(FSChangeElements(colors, 1, 2, FSGetListElementCount(colors) - 2, 0, 0),
                   lc::kNoErr);
         lc::IgnoreCode(FSFlushList(colors), "a test list");
         static_cast<void>(store);
     }},
};

TEST_F(AppDefaultsTest, SetAppDefaultsRefusesWhatItMayNotStore)
{
    for (const RefusalCase& c : kRefusalCases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(m_path, ignored);
        DEFAULTSREC record;
        ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
        // No file exists and the defaults are built in, so without the refusal the store would
        // write. The copy shows that a refusal leaves the ids in the record too, unlike a
        // successful store.
        const DEFAULTSREC before = record;
        c.arrange(m_store);
        EXPECT_EQ(SetAppDefaults(&record), 0);
        EXPECT_FALSE(fs::exists(m_path));
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "the record untouched";
        // Undoes the arrangements that outlive the pass; the colours come back with the next load.
        Log().openPubs = 0;
        CurrentPubChange()->store = m_store;
        DiscardAppDefaults();
    }
}

TEST_F(AppDefaultsTest, ReadDefaultsInstallsTheListsUnitsAndLayerIntoTheState)
{
    WriteFullFile();
    // Loads straight into the settings of the document state, as the program does when the
    // defaults are to be the current document.
    ASSERT_EQ(LoadAppDefaults(&CurrentPubChange()->settings), lc::kNoErr);
    const DocumentState& g = CurrentPub();
    const DEFAULTSLISTS& lists = GetAppDefaultsLists();
    EXPECT_EQ(g.store, m_store);
    EXPECT_EQ(+g.settings.colorListId, +lists.listIds[kDefaultColorsPos]);
    EXPECT_EQ(+g.settings.styleListId, +lists.listIds[kDefaultStylesPos]);
    EXPECT_EQ(+g.settings.fontListId, +lists.listIds[kDefaultFontsPos]);
    EXPECT_EQ(+g.settings.masterListId, +lists.listIds[kDefaultMastersPos]);
    EXPECT_EQ(+g.settings.inkListId, +lists.listIds[kDefaultInksPos]);
    EXPECT_EQ(+g.settings.pdataListId, +lists.listIds[kDefaultPDataPos]);
    EXPECT_EQ(+g.settings.layerListId, +lists.listIds[kDefaultLayersPos]);
    EXPECT_EQ(+g.settings.frameOptionsListId, +lists.listIds[kDefaultFrameOptsPos]);
    EXPECT_EQ(+g.settings.ruleSetListId, +lists.listIds[kDefaultRuleSetsPos]);
    EXPECT_EQ(+g.settings.currentLayerKey, kDefaultLayerKey);
    // One layer in the list makes the next layer's colour 1; the test with nothing loaded expects
    // 0.
    EXPECT_EQ(+g.settings.nextLayerColor, 1) << "one layer";
    EXPECT_EQ(g.master.kind, kMasterKindLeft) << "master 0 is current";
    const DefaultsHandles& h = GetDefaultsHandles();
    EXPECT_NE(h.colors, 0u);
    // The state and the handle table share the same open lists. Closing through one of them must
    // therefore clear the other, as checked at the end.
    EXPECT_EQ(g.colors, h.colors);
    EXPECT_EQ(g.inks, h.inks);
    EXPECT_EQ(g.fontList, h.fonts);
    EXPECT_EQ(g.ruleSets, h.ruleSets);
    // The colour array and the copies of the styles and frame options are working lists in the
    // same store. They have ids of their own and go when the defaults are discarded.
    EXPECT_EQ(FSGetListId(h.colorArray), +lists.colorArrayId);
    EXPECT_EQ(FSGetListId(h.stylesCopy), +lists.stylesCopyId);
    EXPECT_EQ(FSGetListId(h.frameOptsCopy), +lists.frameOptsCopyId);
    // The styles palette and menu get a name list of the styles copy, not its records.
    ASSERT_NE(h.styleNames, 0u);
    EXPECT_EQ(Log().rebound, h.styleNames);
    EXPECT_EQ(FSGetListElementSize(h.styleNames), kNameEntrySize);
    EXPECT_EQ(FSGetListElementCount(h.styleNames), RecordsOf(m_store, lists.stylesCopyId).size() /
                                                         kStyleRecordSize);
    EXPECT_EQ(Log().layersBound, +lists.listIds[kDefaultLayersPos]);
    EXPECT_EQ(Log().reloaded, h.colorArray);
    EXPECT_EQ(Log().rulerUnits, 1);
    EXPECT_EQ(Log().paletteUnits, 1);
    // The colour array: one name entry a colour.
    const Bytes array = RecordsOf(m_store, lists.colorArrayId);
    ASSERT_EQ(array.size(), 10u * kNameEntrySize);
    EXPECT_STREQ(reinterpret_cast<const char*>(&array[3 * kNameEntrySize + kNameEntryNameAt]),
                 "Black");
    // The value of a name entry is the index of its colour: Black is record 3 of the colour list
    // and entry 3 here.
    EXPECT_EQ(lc::LoadLE32(&array[3 * kNameEntrySize + kNameEntryValueAt]), 3u);
    // A second read opens the handles again without leaving the first ones open.
    ASSERT_EQ(ReadAppDefaults(&CurrentPubChange()->settings), lc::kNoErr);
    // h refers to the live handle table, so after the second read it shows the new handles; the
    // check is that the colour list is really open.
    EXPECT_EQ(FSGetListFields(h.colors) != nullptr, true);
    CloseDefaultsHandles();
    EXPECT_EQ(CurrentPub().colors, 0u);
    EXPECT_EQ(GetDefaultsHandles().stylesCopy, 0u);
    EXPECT_EQ(GetDefaultsHandles().styleNames, 0u);
    EXPECT_EQ(GetDefaultsHandles().styleNamesId, -1) << "the names list is deleted again";
}

TEST_F(AppDefaultsTest, ReadDefaultsWithNothingLoadedGivesTheBuiltInRecord)
{
    DEFAULTSREC record;
    // A pattern in the whole record, so that a field the read leaves out shows as 0x5A bytes
    // instead of a chance zero.
    std::memset(&record, 0x5A, sizeof record);
    ASSERT_EQ(ReadDefaults(&record, 1), lc::kNoErr);
    DEFAULTSREC builtIn;
    ASSERT_EQ(BuildDefaultsRecord(&builtIn), lc::kNoErr);
    EXPECT_EQ(+record.lineWeight, +builtIn.lineWeight);
    // There are no lists to name, so the ids are -1 and no colour list is open, yet the store
    // becomes current and the call succeeds.
    EXPECT_EQ(+record.colorListId, -1);
    EXPECT_EQ(+record.currentLayerKey, kDefaultLayerKey);
    EXPECT_EQ(+record.nextLayerColor, 0);
    EXPECT_EQ(CurrentPub().store, m_store);
    EXPECT_EQ(CurrentPub().colors, 0u);
}

TEST_F(AppDefaultsTest, ReadAppDefaultsWithAPublicationOpenDoesNothing)
{
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
    const int reloads = Log().reloads;
    Log().openPubs = 3;
    DEFAULTSREC untouched;
    std::memset(&untouched, 0x33, sizeof untouched);
    std::int16_t open = 0;
    EXPECT_EQ(ReadAppDefaults(&untouched, &open), lc::kNoErr);
    // The call answers kNoErr although it did nothing; the count of open publications in `open` is
    // how the caller can tell.
    EXPECT_EQ(open, 3);
    // The pattern of 0x33 bytes is still there, so the record was not even partly filled.
    EXPECT_EQ(+untouched.lineWeight, 0x33333333u);
    EXPECT_EQ(Log().reloads, reloads);
}

TEST_F(AppDefaultsTest, LoadingTwiceIsRefusedAndDiscardLeavesTheStoreAsItWas)
{
    const std::vector<std::int16_t> before = ListsOfStore(m_store);
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
    // Loading over loaded defaults is refused; the lists have to be discarded first, after which
    // the same call works again at the end of the test.
    EXPECT_EQ(LoadAppDefaults(&record), lc::kErrRefused);
    DiscardAppDefaults();
    EXPECT_EQ(ListsOfStore(m_store), before) << "lists, data lists, settings, working copies";
    const DEFAULTSLISTS& lists = GetAppDefaultsLists();
    for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
        EXPECT_EQ(+lists.listIds[pos], -1);
    EXPECT_EQ(+lists.colorArrayId, -1);
    EXPECT_EQ(+lists.settingsListId, -1);
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
}

TEST_F(AppDefaultsTest, TheSettingsBlockGoesToTheColourEngineAndBack)
{
    WriteFullFile();
    const std::uint8_t other[] = {9, 9};
    // Two bytes are installed after the file was written with eight, so the size 8 after the load
    // can only have come from the file.
    ASSERT_EQ(InstallColorSettings(other, sizeof other), lc::kNoErr);
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
    EXPECT_EQ(ColorSettingsSize(), 8u) << "the file's settings were installed";
}

// Without one of the folders the defaults reach, loading answers kErrServiceMissing before it
// changes anything: no list is made, and a damaged file is neither set aside nor replaced.
TEST_F(AppDefaultsTest, LoadingWithoutAFolderItReachesChangesNothing)
{
    // A full header's length of bytes with a wrong signature. With the tables complete such a file
    // is set aside, so leaving it in place is a real sign that the load stopped early.
    const Bytes damaged(kDefaultsHeaderSize, 0x5A);
    WriteFile(m_path, damaged);
    for (const char* folder : {"color", "compose", "tools", "dialogs", "view", "palettes", "text"}) {
        SCOPED_TRACE(folder);
        RegisterTablesBut(folder);
        DEFAULTSREC record;
        DefaultsLoadReport report;
        // The tables must be looked up before the file is touched: if one were found missing
        // halfway, the damaged file could already have been moved, or lists made that nobody
        // discards.
        EXPECT_EQ(LoadAppDefaults(&record, &report), kErrServiceMissing);
        const DEFAULTSLISTS& lists = GetAppDefaultsLists();
        for (std::size_t pos = 0; pos < kDefaultListCount; ++pos)
            EXPECT_EQ(+lists.listIds[pos], -1);
        EXPECT_EQ(+lists.settingsListId, -1);
        EXPECT_EQ(ReadFile(m_path), damaged);
        EXPECT_FALSE(fs::exists(Damaged()));
        EXPECT_EQ(Log().rulerUnits, 0);
    }
    // The counterpart: the same file with each table registered is set aside, which shows that the
    // missing table alone stopped the passes above.
    RegisterTablesBut("");
    DEFAULTSREC record;
    DefaultsLoadReport report;
    ASSERT_EQ(LoadAppDefaults(&record, &report), lc::kNoErr);
    EXPECT_EQ(report.source, DefaultsSource::BuiltInFileSetAside);
    EXPECT_EQ(ReadFile(Damaged()), damaged);
}

// Reading the defaults into the current state tells the rulers, the control palette, the
// style list and the colour and layer lists; without one of them it answers kErrServiceMissing
// with the state as it was.
TEST_F(AppDefaultsTest, ReadingWithoutAFolderItTellsLeavesTheStateAsItWas)
{
    DEFAULTSREC record;
    ASSERT_EQ(LoadAppDefaults(&record), lc::kNoErr);
    // The load has already told the rulers and palettes once, so the counts are compared with this
    // copy and not with 0.
    const Seen before = Log();
    for (const char* folder : {"view", "palettes", "text", "color"}) {
        SCOPED_TRACE(folder);
        RegisterTablesBut(folder);
        // Cleared so that the test can see whether the failing read sets the current store; it
        // must not.
        CurrentPubChange()->store = 0;
        DEFAULTSREC again;
        std::memset(&again, 0x77, sizeof again);
        EXPECT_EQ(ReadDefaults(&again, 1), kErrServiceMissing);
        EXPECT_EQ(CurrentPub().store, 0u);
        // Two bytes of the 0x77 pattern: the record was not written to either. A read that filled
        // it before looking up the tables would leave the caller with half-installed defaults.
        EXPECT_EQ(again.colorListId, 0x7777);
        EXPECT_EQ(Log().rulerUnits, before.rulerUnits);
        EXPECT_EQ(Log().paletteUnits, before.paletteUnits);
        EXPECT_EQ(Log().reloads, before.reloads);
    }
    RegisterTablesBut("");
    DEFAULTSREC again;
    ASSERT_EQ(ReadDefaults(&again, 1), lc::kNoErr);
    EXPECT_EQ(CurrentPub().store, m_store);
    // Exactly one more call each: a failed read told nobody, and a successful one tells each of
    // them once.
    EXPECT_EQ(Log().rulerUnits, before.rulerUnits + 1);
    EXPECT_EQ(Log().paletteUnits, before.paletteUnits + 1);
    EXPECT_EQ(Log().reloads, before.reloads + 1);
    EXPECT_EQ(Log().rebound, GetDefaultsHandles().styleNames);
    EXPECT_EQ(Log().layersBound, again.layerListId);
}

// Writing without the dialogs folder (the path) or the colour folder (the settings block)
// answers kErrServiceMissing: no file, and the changed flag as it was.
TEST_F(AppDefaultsTest, WritingWithoutThePathOrTheColourSettingsWritesNothing)
{
    DEFAULTSLISTS lists{};
    ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
    for (const char* folder : {"dialogs", "color"}) {
        SCOPED_TRACE(folder);
        RegisterTablesBut(folder);
        // Set to 0 by hand, since a fresh build sets it to 1. The failed write must not touch it.
        lists.changed = 0;
        EXPECT_EQ(WriteDefaultsFile(m_store, &lists), kErrServiceMissing);
        EXPECT_EQ(lists.changed, 0);
        EXPECT_FALSE(fs::exists(m_path));
    }
    RegisterTablesBut("");
    // The same lists can be written once the tables are back, so the failures have not harmed
    // them.
    EXPECT_EQ(WriteDefaultsFile(m_store, &lists), lc::kNoErr);
    EXPECT_TRUE(fs::exists(m_path));
    DeleteDefaultLists(m_store, &lists);
}

// Writes the fuzz target's seed corpus when LC_DEFAULTS_CORPUS names a folder.
TEST_F(AppDefaultsTest, WritesTheSeedCorpusWhenAsked)
{
    // Without the variable the test is skipped, so an ordinary run writes no files outside its own
    // folder. The folder it names must exist, as nothing here creates it.
    const char* folder = std::getenv("LC_DEFAULTS_CORPUS");
    if (!folder)
        GTEST_SKIP() << "LC_DEFAULTS_CORPUS is not set";
    // Three seeds of different depth: a full file with a font, private data and colour settings,
    // its first 128 bytes alone, and a file of the built-in defaults without fonts or private
    // data.
    const Bytes full = WriteFullFile();
    WriteFile(std::string(folder) + "/full", full);
    WriteFile(std::string(folder) + "/header-only",
              Bytes(full.begin(), full.begin() + kDefaultsHeaderSize));
    DEFAULTSLISTS lists{};
    ASSERT_EQ(BuildBuiltInDefaults(m_store, &lists), lc::kNoErr);
    ASSERT_EQ(WriteDefaultsFile(m_store, &lists), lc::kNoErr);
    WriteFile(std::string(folder) + "/built-in", ReadFile(m_path));
    DeleteDefaultLists(m_store, &lists);
}

}  // namespace
