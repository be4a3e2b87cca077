/*
 * Runs a recent-publications list against real temporary files, menus and a settings store. The
 * fixture gives each test its own folder and settings file, then registers a listener that notes
 * every attempted open in a shared log and vetoes it, so the tests judge an open by what was
 * logged. A test builds its menus, attaches the list with LoadRecentPubs, and only then adds,
 * opens, saves or frees entries. Results are read back through the menu text and ids, the entry
 * labels and the log.
 */
#include "view/RecentPubs.h"

#include "store/NewOpen.h"
#include "store/services/ToolsServices.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/plugmgr/EventDispatch.h"

#include "platform/base/CodePage.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct OpenLog {
    std::vector<std::string> paths;
    std::vector<std::size_t> commitsBefore;   // the undo commits before each open's event
    std::size_t commits = 0;
    std::vector<std::int16_t> copies;
    int alerts8009 = 0;
};
// The listener and the service lambdas capture nothing, so they reach the test only through this
// one static log.
OpenLog& Log()
{
    static OpenLog log;
    return log;
}

// The plug-ins' word before an open: the file and the copy flag the open would take, noted,
// and the open vetoed so that nothing is read.
std::int32_t RecordAndVetoOpen(std::int32_t, void* data, void*)
{
    const auto* open = static_cast<const OpenEventData*>(data);
    // The path is copied into a string, so it can be compared after the event's data has gone.
    Log().paths.emplace_back((*open->spec)->path);
    // Storing the count so far shows the order: a commit made after the event would leave 0 here,
    // not 1.
    Log().commitsBefore.push_back(Log().commits);
    Log().copies.push_back(open->asCopy);
    return 1;
}

class RecentPubsTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t) {
            // Other alerts are ignored, so a test that expects one alert counts this message
            // alone.
            if (message == kAlertRecentOpenFailed)
                ++Log().alerts8009;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        tools.commitUndo = [] { ++Log().commits; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        // The log outlives each test; without this reset the counts of the previous test would
        // carry over.
        Log() = OpenLog{};
        m_dir = fs::path(testing::TempDir()) /
                ("recent-" + std::string(testing::UnitTest::GetInstance()
                                             ->current_test_info()
                                             ->name()));
        // Leftovers of a run that ended before TearDown are cleared, or old files and settings
        // could affect this one.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        lc::win::SetSettingsPath((m_dir / "settings").string());
        ASSERT_EQ(LCAddEventListenerFor(kEventBeforeOpen, &RecordAndVetoOpen, nullptr, &m_listener),
                  lc::kNoErr);
    }
    void TearDown() override
    {
        lc::IgnoreCode(LCRemoveEventListener(m_listener), "test teardown");
        lc::win::SetSettingsPath("");
        fs::remove_all(m_dir);
    }

    // A file that exists, and its spec.
    _FILESPEC Spec(const std::string& name, const char* type = "G65")
    {
        const fs::path path = m_dir / name;
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the spec is used.
        std::ofstream(path) << "x";
        _FILESPEC spec{};
        spec.mark = kFileSpecMark;
        // Copies exactly three bytes, so a type must have at least three characters.
        std::memcpy(spec.fileType, type, 3);
        // The struct was zeroed and the last byte is never written, so the path stays terminated;
        // a longer path would be cut without notice.
        std::strncpy(spec.path, path.c_str(), kFileSpecPathSize - 1);
        return spec;
    }

    // A File menu whose item 3 leads to the list's menu (one placeholder item).
    struct Menus {
        HMENU file = 0;
        HMENU recent = 0;
    };
    static Menus MakeMenus()
    {
        Menus m;
        m.file = CreatePopupMenu();
        m.recent = CreatePopupMenu();
        AppendMenuA(m.recent, MF_STRING | MF_GRAYED, 0x4400, "(none)");
        // These take positions 0 to 2, which puts the submenu at position 3, the number the tests
        // pass to SetParentItem.
        for (const char* text : {"New", "Open", "Save"})
            AppendMenuA(m.file, MF_STRING, 100, text);
        AppendMenuA(m.file, MF_POPUP, m.recent, "Recent");
        return m;
    }
    static std::string MenuText(HMENU menu, UINT position)
    {
        // Zeroed, so an item that yields no text reads as an empty string.
        char text[300] = {};
        GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
        return text;
    }

    fs::path m_dir;
    std::uint32_t m_listener = 0;
};

TEST_F(RecentPubsTest, NewestOnTopOneEntryPerFileAtMostEight)
{
    const Menus m = MakeMenus();
    RecentPubList list;
    list.SetParentItem(m.file, 3);
    ASSERT_EQ(list.LoadRecentPubs(m.recent), lc::kNoErr);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(GetMenuItemCount(m.recent), 0) << "the placeholder goes";
    EXPECT_NE(GetMenuState(m.file, 3, MF_BYPOSITION) & MF_GRAYED, 0u) << "none saved: greyed";

    std::vector<_FILESPEC> specs;
    for (int i = 1; i <= 9; ++i)
        specs.push_back(Spec("pub" + std::to_string(i) + ".g65"));
    for (const _FILESPEC& s : specs)
        list.AddRecentPub(&s);
    ASSERT_EQ(list.Count(), kRecentPubCapacity) << "the ninth drops the oldest";
    EXPECT_EQ(GetMenuItemCount(m.recent), 8);
    EXPECT_EQ(MenuText(m.recent, 0), "&1 pub9.g65");
    EXPECT_EQ(MenuText(m.recent, 7), "&8 pub2.g65");
    // Command ids follow the position, not the file: the top entry has 0x4400 and the eighth
    // 0x4407.
    EXPECT_EQ(GetMenuItemID(m.recent, 0), 0x4400u);
    EXPECT_EQ(GetMenuItemID(m.recent, 7), 0x4407u);
    EXPECT_EQ(GetMenuState(m.file, 3, MF_BYPOSITION) & MF_GRAYED, 0u);

    // The order was 9 8 7 6 5 4 3 2 and becomes 5 9 8 7 6 4 3 2: entries above the old place move
    // down one, those below it stay.
    list.AddRecentPub(&specs[4]);   // pub5, listed fifth
    ASSERT_EQ(list.Count(), kRecentPubCapacity) << "moved to the top, not duplicated";
    EXPECT_EQ(MenuText(m.recent, 0), "&1 pub5.g65");
    EXPECT_EQ(MenuText(m.recent, 1), "&2 pub9.g65");
    EXPECT_EQ(MenuText(m.recent, 5), "&6 pub4.g65");
    EXPECT_EQ(MenuText(m.recent, 7), "&8 pub2.g65");

    // The ampersand before the digit marks the access key and stays single; those in the name are
    // doubled. This ninth file pushes out pub2, leaving pub3 last.
    const _FILESPEC amp = Spec("R&D & co.g65");
    list.AddRecentPub(&amp);
    EXPECT_EQ(MenuText(m.recent, 0), "&1 R&&D && co.g65") << "each & shows once";
    EXPECT_EQ(MenuText(m.recent, 7), "&8 pub3.g65");

    const _FILESPEC korean = Spec("새 문서.g65");
    list.AddRecentPub(&korean);
    std::string name;
    ASSERT_EQ(lc::Utf8ToCodePage("&1 새 문서.g65", lc::GetSystemCodePage(), &name), lc::kNoErr);
    EXPECT_EQ(MenuText(m.recent, 0), name) << "the menu shows the name in the code page";

    // Taken while the list is full, so the drop after freeing must be exactly one block per entry.
    const std::size_t blocks = lc::win::GlobalBlockCount();
    list.FreeRecentPubs();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(GetMenuItemCount(m.recent), 0);
    EXPECT_EQ(lc::win::GlobalBlockCount(), blocks - kRecentPubCapacity) << "every block freed";
    EXPECT_NE(GetMenuState(m.file, 3, MF_BYPOSITION) & MF_GRAYED, 0u);
}

TEST_F(RecentPubsTest, TheListSurvivesARestart)
{
    std::vector<std::string> expected;
    {
        const Menus m = MakeMenus();
        RecentPubList list;
        list.SetParentItem(m.file, 3);
        ASSERT_EQ(list.LoadRecentPubs(m.recent), lc::kNoErr);
        for (const char* name : {"a.g65", "b.g65", "c.g65"}) {
            const _FILESPEC s = Spec(name);
            list.AddRecentPub(&s);
        }
        for (std::size_t i = 0; i < list.Count(); ++i)
            expected.push_back(list.EntryLabel(i));
        ASSERT_EQ(list.SaveRecentPubs(), lc::kNoErr);
    }
    // Without this the load could be answered from memory and prove nothing about the saved file.
    lc::win::DropSettingsCache();   // as a new process would start
    const Menus m = MakeMenus();
    RecentPubList list;
    list.SetParentItem(m.file, 3);
    ASSERT_EQ(list.LoadRecentPubs(m.recent), lc::kNoErr);
    ASSERT_EQ(list.Count(), expected.size());
    for (std::size_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.EntryLabel(i), expected[i]);
    // A fixed label, since two lists wrong in the same way, or both empty, would pass the loop
    // above.
    EXPECT_EQ(list.EntryLabel(0), "&1 c.g65");
    EXPECT_EQ(GetMenuState(m.file, 3, MF_BYPOSITION) & MF_GRAYED, 0u);
}

TEST_F(RecentPubsTest, HostileSavedEntriesAreDropped)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kRecentPubSettingsKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Only indexes 0 to 6 are written below, so the loader must also cope with a count far beyond
    // the values present.
    const DWORD count = 1000;   // more than the list holds
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                             sizeof(count)),
              ERROR_SUCCESS);
    auto put = [&](int index, const _FILESPEC& spec, DWORD size = sizeof(_FILESPEC)) {
        const std::string name = "Entry" + std::to_string(index);
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>(&spec), size),
                  ERROR_SUCCESS);
    };
    _FILESPEC missing = Spec("gone.g65");
    fs::remove(missing.path);
    put(0, missing);                                      // the file is gone
    _FILESPEC control = Spec("ok.g65");
    std::strcpy(control.path, (m_dir.string() + "/bad\nname.g65").c_str());
    // The file is created under the bad name, so the entry cannot be dropped merely for being
    // missing.
    std::ofstream(control.path) << "x";
    put(1, control);                                      // a line break in the name
    _FILESPEC unterminated = Spec("ok.g65");
    std::memset(unterminated.path, 'a', kFileSpecPathSize);
    put(2, unterminated);                                 // no NUL within the path field
    _FILESPEC relative = Spec("ok.g65");
    std::strcpy(relative.path, "ok.g65");
    put(3, relative);                                     // not an absolute path
    put(4, Spec("short.g65"), 100);                       // a value of the wrong size
    _FILESPEC folder = Spec("ok.g65");
    // The folder exists, so a bare existence check would let it through.
    std::strcpy(folder.path, m_dir.c_str());
    put(5, folder);                                       // a folder, not a file
    // The good entry comes last, so loading must go on past the bad ones; it is then labelled 1,
    // not 7.
    put(6, Spec("good.g65"));
    static_cast<void>(RegCloseKey(key));

    const Menus m = MakeMenus();
    RecentPubList list;
    list.SetParentItem(m.file, 3);
    ASSERT_EQ(list.LoadRecentPubs(m.recent), lc::kNoErr);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.EntryLabel(0), "&1 good.g65");
}

// The copy flag is set when exactly one of Shift and template holds.
struct OpenCase {
    const char* type;
    bool shift;
    std::int16_t asCopy;
    const char* what;
};
constexpr OpenCase kOpenCases[] = {
    {"G65", false, 0, "a publication opens as itself"},
    {"G65", true, 1, "Shift opens a copy"},
    {"T65", false, 1, "a template opens as an untitled copy"},
    {"T65", true, 0, "Shift opens the template itself"},
};

TEST_F(RecentPubsTest, ShiftAndTemplatesDecideTheCopy)
{
    const Menus m = MakeMenus();
    RecentPubList list;
    ASSERT_EQ(list.LoadRecentPubs(m.recent), lc::kNoErr);
    EXPECT_FALSE(list.OpenRecentPub(0x4400, false)) << "an empty list handles nothing";
    for (const OpenCase& c : kOpenCases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so one open and one commit are expected every time.
        Log() = OpenLog{};
        const _FILESPEC s = Spec(std::string("file.") + c.type, c.type);
        // The entry just added is on top, so 0x4400 means this case's file.
        list.AddRecentPub(&s);
        // True means the command was handled, not that a file opened: the listener vetoes each
        // one.
        EXPECT_TRUE(list.OpenRecentPub(0x4400, c.shift));
        ASSERT_EQ(Log().copies.size(), 1u);
        EXPECT_EQ(Log().copies[0], c.asCopy);
        EXPECT_EQ(Log().paths[0], s.path);
        EXPECT_EQ(Log().commitsBefore[0], 1u) << "the pending undo is final before the open";
    }
    // The first id past the last entry; with two files listed it is 0x4402.
    EXPECT_FALSE(list.OpenRecentPub(0x4400 + static_cast<std::uint16_t>(list.Count()), false));
}

TEST_F(RecentPubsTest, AFileThatWentAwayIsDroppedNotOpened)
{
    const Menus m = MakeMenus();
    RecentPubList list;
    ASSERT_EQ(list.LoadRecentPubs(m.recent), lc::kNoErr);
    const _FILESPEC kept = Spec("kept.g65");
    const _FILESPEC gone = Spec("gone.g65");
    list.AddRecentPub(&kept);
    list.AddRecentPub(&gone);
    // Removed after it was listed, so the loss can only be noticed when the entry is chosen.
    fs::remove(gone.path);
    EXPECT_TRUE(list.OpenRecentPub(0x4400, false));
    // No event was raised, so the missing file was caught before the plug-ins were asked.
    EXPECT_TRUE(Log().paths.empty());
    EXPECT_EQ(Log().alerts8009, 1);
    ASSERT_EQ(list.Count(), 1u);
    // The remaining entry moves up and is renumbered from 2 to 1.
    EXPECT_EQ(MenuText(m.recent, 0), "&1 kept.g65");
}

}  // namespace
