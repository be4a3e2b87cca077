// Saves killed at random instants: a child process opens a publication file, changes it and
// saves it, and is killed with SIGKILL somewhere inside the save. Whatever the instant, every
// file the save touches must open afterwards, pass its checks and hold either the content it
// had before or the content of the save, nothing between; and what killed saves leave beside
// the files must not pile up.
//
// Three ways of saving take turns, so that both write paths of the store are hit:
//   in place          the publication open on its file, Save (the store saved in place)
//   save as itself    the same, Save as onto the same name (the full save's copy into the
//                     store's own file, which is a real save in place)
//   save as other     Save as onto the other file, which holds an older version (the store
//                     copied into a new file that replaces it; the publication's own file
//                     keeps its last save)
// After a save as other the next rounds open the other file. Both states a file can hold are
// read (its last real save, and an intermediate commit when there is one).
//
// The seed of the instants is printed; LC_CRASH_SEED=<n> repeats a run.
#include "store/AppDefaults.h"
#include "store/Integrity.h"
#include "store/NewOpen.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/SaveClose.h"
#include "store/Segment.h"
#include "store/StorageCallbacks.h"
#include "store/StoreDescription.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/memory/FileSpecOps.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 40;            // beside the fixture's own first page
constexpr int kObjectsPerPage = 30;
constexpr int kRounds = 200;
constexpr std::uint8_t kKinds[] = {kSegKindBox, kSegKindLine, kSegKindEllipse};

enum class SaveWay { InPlace, SaveAsItself, SaveAsOther };
constexpr std::array<SaveWay, 3> kWays = {SaveWay::InPlace, SaveWay::SaveAsItself,
                                          SaveWay::SaveAsOther};
constexpr const char* kWayNames[] = {"in place", "save as itself", "save as other"};

// Where the child stopped when it could not go on: its exit status.
enum ChildExit : int {
    kChildDone = 0,
    kChildOpenFailed = 10,
    kChildChangeFailed = 11,
    kChildSaveFailed = 12,
    kChildSaveCancelled = 13,
};

// What the child tells the parent: just before it saves, the mark it found in the file; after
// the save, if it lives so long, how long the save took.
struct SavingNote {
    std::int32_t found = 0;
};
struct SavedNote {
    std::int64_t micros = 0;
};

// The file the save-as dialog chooses.
std::string& DialogTarget()
{
    static std::string path;
    return path;
}

// The content of a version: every page's first object carries the version's mark in its top
// edge, so a file of mixed versions shows.
lc::ErrCode SetMarks(HSTORE store, const std::vector<std::int16_t>& lists, std::int16_t mark)
{
    for (std::int16_t id : lists) {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(store, id, 1, &list); err != lc::kNoErr)
            return err;
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, 0, 0));
        lc::ErrCode err = seg ? lc::kNoErr : FSIterStatus(list);
        if (seg) {
            seg->bounds = ShortRect{10, mark, 20, static_cast<std::int16_t>(mark + 10)};
            err = MarkListDirty(list);
            lc::IgnoreCode(FSReleaseElement(list), "the element is written");
        }
        const lc::ErrCode closed = FSCloseList(list);
        if (err != lc::kNoErr || closed != lc::kNoErr)
            return err != lc::kNoErr ? err : closed;
    }
    return lc::kNoErr;
}

// The services the open and the saves ask for: quiet ones, with the window opening the
// publication's entry and the save-as dialog choosing DialogTarget().
void RegisterOpenAndSaveServices()
{
    servicetest::RegisterQuietServices();
    ShellServices shell = servicetest::QuietShell();
    shell.countOpenPubs = [] { return CountOpenPubs(); };
    shell.openPubWindow = [] { return lc::kNoErr; };
    shell.runSaveAsDialog = [](SaveAsDialogRecord* record) {
        if (MakeFileSpec(&record->spec, DialogTarget().c_str(), VMMakeFileType("G65")) != 1)
            return false;
        record->chosenType = kSaveAsTypePublication;
        return true;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

// The child: opens `source`, changes every mark to `mark`, tells the parent, saves, exits. No
// test macros here: the parent judges by the exit status and the files.
[[noreturn]] void RunChild(int notes, SaveWay way, const std::string& source,
                           const std::vector<std::int16_t>& lists, std::int16_t mark)
{
    std::int16_t toolState = 1;
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    if (MakeFileSpec(&record.spec, source.c_str(), VMMakeFileType("G65")) != 1 ||
        OpenPub(&toolState, &record, 0) != lc::kNoErr)
        _exit(kChildOpenFailed);
    const HSTORE store = CurrentPub().store;

    SavingNote note;
    {
        HSTORELIST first = 0;
        if (FSOpenList(store, lists.front(), 0, &first) != lc::kNoErr)
            _exit(kChildChangeFailed);
        const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(first, 0, 0));
        note.found = seg ? seg->bounds.top : -1;
        lc::IgnoreCode(FSCloseList(first), "read only");
    }
    if (SetMarks(store, lists, mark) != lc::kNoErr)
        _exit(kChildChangeFailed);
    if (::write(notes, &note, sizeof note) != static_cast<ssize_t>(sizeof note))
        _exit(kChildChangeFailed);

    std::int16_t cancelled = 0;
    const Clock::time_point start = Clock::now();
    const lc::ErrCode saved = way == SaveWay::InPlace ? SavePub(&toolState, &cancelled)
                                                      : SaveAsPubCommand(&toolState, &cancelled);
    const SavedNote done{
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()};
    if (saved != lc::kNoErr)
        _exit(kChildSaveFailed);
    if (::write(notes, &done, sizeof done) != static_cast<ssize_t>(sizeof done))
        _exit(kChildSaveFailed);
    _exit(cancelled ? kChildSaveCancelled : kChildDone);
}

// What one state of a file holds, read as a copy (the file is opened read-only and closed
// again): retry mode 1 reads its last real save, 2 its newest state, 0 the last real save
// when the file holds nothing newer (kErrStoreCheckpointPending otherwise).
struct Reading {
    lc::ErrCode err = lc::kNoErr;
    std::string problem;          // empty: the store opened and passed every check
    std::int16_t mark = -1;
};

Reading ReadFile(const std::string& path, std::int16_t retryMode,
                 const std::vector<std::int16_t>& lists, std::int32_t objects)
{
    Reading r;
    STOREDESC desc;
    if ((r.err = InitStoreDesc(&desc, false, true)) != lc::kNoErr) {
        r.problem = "no description";
        return r;
    }
    _FILESPEC spec{};
    HSTORE store = 0;
    if (MakeFileSpec(&spec, path.c_str(), VMMakeFileType("G65")) != 1)
        r.problem = "no file spec for it";
    else if ((r.err = FSOpenStore(&spec, retryMode, 1, &desc, &store, nullptr)) != lc::kNoErr)
        r.problem = "the store does not open";
    FreeStoreDesc(&desc);
    if (!r.problem.empty())
        return r;

    PubListIds ids;
    std::vector<IntegrityFault> faults;
    IntegritySummary summary;
    if (FSIsDamaged(store))
        r.problem = "the store fails its state check";
    else if ((r.err = GetStoredPubLists(store, &ids)) != lc::kNoErr)
        r.problem = "no state record";
    else if ((r.err = CheckPubIntegrity(store, ids, &faults, &summary)) != lc::kNoErr)
        r.problem = "the integrity pass could not read the store";
    else if (!faults.empty())
        r.problem = std::string("integrity fault ") + IntegrityFaultName(faults.front().kind) +
                    ": " + faults.front().text;
    else if (summary.objects != objects)
        r.problem = "objects: " + std::to_string(summary.objects);
    for (std::size_t i = 0; i < lists.size() && r.problem.empty(); ++i) {
        HSTORELIST list = 0;
        if ((r.err = FSOpenList(store, lists[i], 0, &list)) != lc::kNoErr) {
            r.problem = "object list " + std::to_string(lists[i]) + " missing";
            break;
        }
        const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(list, 0, 0));
        if (FSGetListElementCount(list) != static_cast<std::uint32_t>(kObjectsPerPage) || !seg)
            r.problem = "page " + std::to_string(i) + " lost objects";
        else if (i == 0)
            r.mark = seg->bounds.top;
        else if (seg->bounds.top != r.mark)
            r.problem = "page " + std::to_string(i) + " holds mark " +
                        std::to_string(seg->bounds.top) + ", page 0 " + std::to_string(r.mark);
        lc::IgnoreCode(FSCloseList(list), "read only");
    }
    lc::IgnoreCode(FSCloseStore(store, 1), "read as a copy");
    return r;
}

// Both states of a file: its last real save and its newest state, the same reading when the
// file holds no intermediate commit.
void ReadStates(const std::string& path, const std::vector<std::int16_t>& lists,
                std::int32_t objects, Reading* saved, Reading* newest)
{
    *saved = ReadFile(path, 0, lists, objects);
    if (saved->err == kErrStoreCheckpointPending) {
        *saved = ReadFile(path, 1, lists, objects);
        *newest = ReadFile(path, 2, lists, objects);
    } else {
        *newest = *saved;
    }
}

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SaveCrashTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("lc-savecrash-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_files = {(m_folder / "pub.G65").string(), (m_folder / "other.G65").string()};
        ASSERT_NO_FATAL_FAILURE(MakeFile());
        fs::copy_file(m_files[0], m_files[1]);

        RegisterOpenAndSaveServices();
        ASSERT_EQ(RegisterStorageCallbacks(), lc::kNoErr);
        ASSERT_EQ(CreateDefaultsStore(&m_defaults), lc::kNoErr);
        *CurrentPubChange() = DocumentState{};
        CurrentPubChange()->defaultsStore = m_defaults;
        ASSERT_EQ(LoadAppDefaults(&CurrentPubChange()->settings, nullptr), lc::kNoErr);
        ASSERT_EQ(CreateOpenPubList(), lc::kNoErr);
    }

    void TearDown() override
    {
        DiscardAppDefaults();
        DestroyOpenPubList();
        if (m_defaults)
            lc::IgnoreCode(FSCloseStore(m_defaults, 1), "test teardown");
        *CurrentPubChange() = DocumentState{};
        UnregisterAllServices();
        lc::IgnoreCode(UnregisterStorageCallbacks(), "test teardown");
        fs::remove_all(m_folder);
    }

    // The first file with mark 0: the fixture's pages, each holding its objects.
    void MakeFile()
    {
        PubFixture pub;
        ASSERT_EQ(pub.BuildPaged({.pages = kPages, .path = m_files[0]}), lc::kNoErr);
        m_lists = pub.PageObjectListIds();
        for (std::int16_t id : m_lists) {
            HSTORELIST list = 0;
            ASSERT_EQ(FSOpenList(pub.Store(), id, 1, &list), lc::kNoErr);
            for (int i = 0; i < kObjectsPerPage; ++i)
                ASSERT_NE(pub.AddObject(list, kKinds[i % std::size(kKinds)]), 0);
            ASSERT_EQ(FSCloseList(list), lc::kNoErr);
        }
        ASSERT_EQ(SetMarks(pub.Store(), m_lists, 0), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        m_objects = static_cast<std::int32_t>(m_lists.size()) * kObjectsPerPage;
    }

    struct Round {
        bool finished = false;     // the child saved and exited before the kill
        int exitStatus = 0;
        std::int32_t found = -1;   // the mark the child opened
        std::chrono::microseconds saving{0};   // the save as the child timed it, when finished
    };

    // One child that opens `source` and saves `mark` the given way, killed `delay` after its
    // note (never when delay is negative).
    Round RunRound(SaveWay way, const std::string& source, std::int16_t mark,
                   std::chrono::microseconds delay)
    {
        Round round;
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe";
            return round;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeEnds[0]);
            RunChild(pipeEnds[1], way, source, m_lists, mark);
        }
        ::close(pipeEnds[1]);
        if (pid < 0) {
            ::close(pipeEnds[0]);
            ADD_FAILURE() << "no fork";
            return round;
        }
        SavingNote note;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        const bool noted = ::poll(&wait, 1, 20000) == 1 &&
                           ::read(pipeEnds[0], &note, sizeof note) ==
                               static_cast<ssize_t>(sizeof note);
        const Clock::time_point start = Clock::now();
        if (noted && delay.count() >= 0) {
            while (Clock::now() - start < delay) {
                // A busy wait: a sleep overshoots by more than the shortest saves last.
            }
            ::kill(pid, SIGKILL);
        }
        if (!noted)
            ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        round.found = noted ? note.found : -1;
        round.finished = WIFEXITED(status) != 0;
        round.exitStatus = round.finished ? WEXITSTATUS(status) : 0;
        SavedNote done;
        if (round.finished && ::read(pipeEnds[0], &done, sizeof done) ==
                                  static_cast<ssize_t>(sizeof done))
            round.saving = std::chrono::microseconds(done.micros);
        ::close(pipeEnds[0]);
        if (!noted)
            ADD_FAILURE() << "the child stopped before its save, status " << status;
        return round;
    }

    // The names in the folder other than the two files: per file the new files its killed
    // commits left (".pub.G65.<hex>.new"), and the rest. Of those only the empty files of the
    // folder probe an open or create for writing makes are expected (".lc.tmp.<hex>.new"),
    // from a kill in the instant between the probe's creation and its removal.
    struct Strays {
        std::array<std::vector<std::string>, 2> beside;
        std::vector<std::string> others;
        bool othersAreProbes = true;
    };
    Strays FindStrays() const
    {
        Strays found;
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().string() == m_files[0] || entry.path().string() == m_files[1])
                continue;
            bool mine = false;
            for (std::size_t f = 0; f < 2; ++f) {
                const std::string prefix = "." + fs::path(m_files[f]).filename().string() + ".";
                if (name.rfind(prefix, 0) == 0) {
                    found.beside[f].push_back(name);
                    mine = true;
                }
            }
            if (!mine) {
                found.others.push_back(name);
                std::error_code ignored;
                found.othersAreProbes = found.othersAreProbes && name.rfind(".lc.tmp.", 0) == 0 &&
                                        fs::file_size(entry.path(), ignored) == 0;
            }
        }
        return found;
    }

    fs::path m_folder;
    std::array<std::string, 2> m_files;
    std::vector<std::int16_t> m_lists;
    std::int32_t m_objects = 0;
    HSTORE m_defaults = 0;
};

TEST_F(SaveCrashTest, KilledSavesLeaveTheOldOrTheNewContent)
{
    // The newest mark each file holds, and the file the next child opens.
    std::array<std::int16_t, 2> held = {0, 0};
    std::size_t at = 0;
    std::int16_t mark = 0;
    for (std::size_t f = 0; f < 2; ++f) {
        const Reading r = ReadFile(m_files[f], 1, m_lists, m_objects);
        ASSERT_TRUE(r.problem.empty()) << r.problem << " (" << r.err << ")";
        ASSERT_EQ(r.mark, 0);
    }

    // One round: a file the save does not touch stays byte for byte; each state of the others
    // (the last real save, the newest) holds the mark it held or the new one. Answers whether
    // the target's newest state is the new one; *finished the save ran to its end.
    auto round = [&](SaveWay way, std::chrono::microseconds delay, const std::string& where,
                     bool* fresh, bool* finished, std::chrono::microseconds* took) {
        ++mark;
        const std::size_t target = way == SaveWay::SaveAsOther ? 1 - at : at;
        const std::vector<char> aside = FileBytes(m_files[1 - at]);
        DialogTarget() = m_files[target];
        const Round r = RunRound(way, m_files[at], mark, delay);
        ASSERT_EQ(r.found, held[at]) << where;
        *finished = r.finished;
        *took = r.saving;
        if (r.finished) {
            ASSERT_EQ(r.exitStatus, kChildDone) << where;
        }
        for (std::size_t f = 0; f < 2; ++f) {
            if (f != at && f != target) {
                ASSERT_TRUE(FileBytes(m_files[f]) == aside) << where << ": " << m_files[f];
                continue;
            }
            Reading saved, newest;
            ReadStates(m_files[f], m_lists, m_objects, &saved, &newest);
            ASSERT_TRUE(saved.problem.empty())
                << where << ": " << m_files[f] << ", last save: " << saved.problem << " ("
                << saved.err << ")";
            ASSERT_TRUE(newest.problem.empty())
                << where << ": " << m_files[f] << ", newest: " << newest.problem << " ("
                << newest.err << ")";
            for (std::int16_t found : {saved.mark, newest.mark})
                ASSERT_TRUE(found == held[f] || (found == mark && (f == at || f == target)))
                    << where << ": " << m_files[f] << " holds mark " << found << ", not "
                    << held[f] << " or " << mark;
            if (r.finished) {
                // A finished save is the target's last save; a file it left keeps its own.
                ASSERT_EQ(saved.mark, f == target ? mark : held[f]) << where << ": " << m_files[f];
                ASSERT_EQ(newest.mark, saved.mark) << where << ": " << m_files[f];
            }
            held[f] = newest.mark;
        }
        *fresh = held[target] == mark;
        at = target;
    };

    // Saves of each way run to their end, for how long one takes (the slowest of three: the
    // flush to the disk varies most); the kills are drawn over that.
    std::array<std::chrono::microseconds, 3> lasts{};
    for (std::size_t w = 0; w < kWays.size(); ++w) {
        std::array<std::chrono::microseconds, 3> took{};
        for (std::chrono::microseconds& t : took) {
            bool fresh = false, finished = false;
            ASSERT_NO_FATAL_FAILURE(round(kWays[w], std::chrono::microseconds(-1),
                                          kWayNames[w], &fresh, &finished, &t));
            ASSERT_TRUE(fresh && finished && t.count() > 0) << kWayNames[w];
        }
        lasts[w] = *std::max_element(took.begin(), took.end());
        std::printf("[ saves    ] %s: %.2f ms\n", kWayNames[w], lasts[w].count() / 1000.0);
    }

    std::uint32_t seed = std::random_device{}();
    if (const char* given = std::getenv("LC_CRASH_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    std::printf("[ seed     ] LC_CRASH_SEED=%u\n", seed);
    std::mt19937 random(seed);

    struct Tally {
        int old = 0, fresh = 0, finished = 0;
    };
    std::array<Tally, 3> tally{};
    std::size_t mostStrays = 0;
    std::size_t probes = 0;
    for (int n = 0; n < kRounds; ++n) {
        const std::size_t w = static_cast<std::size_t>(n) % kWays.size();
        // Over the whole save and half as long again: the file takes its new name near the
        // end, and some saves finish.
        std::uniform_int_distribution<std::int64_t> draw(0, lasts[w].count() * 3 / 2);
        const std::chrono::microseconds delay(draw(random));
        const std::string where = std::string(kWayNames[w]) + ", round " + std::to_string(n) +
                                  ", killed after " + std::to_string(delay.count()) + " us";
        bool fresh = false, finished = false;
        std::chrono::microseconds took{};
        ASSERT_NO_FATAL_FAILURE(round(kWays[w], delay, where, &fresh, &finished, &took));
        ++(finished ? tally[w].finished : fresh ? tally[w].fresh : tally[w].old);
        // Each round opens the files it writes for writing, which takes away what earlier
        // kills left beside them: the round's own kill leaves one at most.
        const Strays strays = FindStrays();
        for (std::size_t f = 0; f < 2; ++f) {
            ASSERT_LE(strays.beside[f].size(), 1u) << where << ": beside " << m_files[f];
            mostStrays = std::max(mostStrays, strays.beside[f].size());
        }
        ASSERT_TRUE(strays.othersAreProbes) << where << ": " << strays.others.back();
        probes = strays.others.size();
    }

    std::printf("[ rounds   ] %-15s %5s %5s %9s\n", "", "old", "new", "finished");
    for (std::size_t w = 0; w < kWays.size(); ++w)
        std::printf("[ rounds   ] %-15s %5d %5d %9d\n", kWayNames[w], tally[w].old,
                    tally[w].fresh, tally[w].finished);
    std::printf("[ strays   ] at most %zu beside a file after a round; %zu empty probe files\n",
                mostStrays, probes);

    // The next open for writing of each file takes away what is still beside it.
    for (const std::string& path : m_files) {
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        _FILESPEC spec{};
        ASSERT_EQ(MakeFileSpec(&spec, path.c_str(), VMMakeFileType("G65")), 1);
        HSTORE store = 0;
        const lc::ErrCode opened = FSOpenStore(&spec, 2, 0, &desc, &store, nullptr);
        FreeStoreDesc(&desc);
        ASSERT_EQ(opened, lc::kNoErr) << path;
        EXPECT_EQ(FSIsReadOnly(store), 0) << path;
        lc::IgnoreCode(FSCloseStore(store, 1), "the file stays as it is");
    }
    const Strays left = FindStrays();
    EXPECT_TRUE(left.beside[0].empty() && left.beside[1].empty())
        << left.beside[0].size() + left.beside[1].size() << " left";
}

}  // namespace
