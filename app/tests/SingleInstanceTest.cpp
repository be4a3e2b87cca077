/*
 * Checks that one running program listens on a local socket and that later starts pass their paths
 * to it. Most tests play both sides in one process: ClaimSingleInstance makes the process the
 * first instance, a raw client queues its request, PollHandOver serves it, and the client then
 * reads the answer. An accepted request reaches the main window as a message, and MainProc takes
 * the block and splits it into paths. The last two tests fork a real second process and keep
 * polling while it runs. Claiming comes before connecting, and without a window set nothing is
 * accepted.
 */
#include "app/SingleInstance.h"

#include "app/ResourceLibrary.h"
#include "app/tests/StartupTestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "platform/base/tests/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the window procedure saw. It has no access to the fixture, so the record is global, and
// SetUp replaces it for each test.
struct Received {
    int handOvers = 0;
    std::vector<std::string> paths;
};
Received& Got()
{
    static Received received;
    return received;
}

// The main window's side of 1567 as the frame handles it: take the block, read its paths.
LRESULT MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgHandOver) {
        // Counted before the block is taken, so a message whose block could not be taken still
        // shows in the count.
        ++Got().handOvers;
        HGLOBAL block = 0;
        // wParam carries the size of the block and lParam tells which hand-over it is. Taking it
        // makes this side the owner, so it frees the block after reading.
        if (TakeHandOverBlock(wParam, lParam, &block)) {
            const void* bytes = GlobalLock(block);
            // Splitting is bounded by the announced size in wParam, not by a search for a final
            // NUL beyond it.
            EXPECT_EQ(SplitHandOverBlock(bytes, wParam, &Got().paths), lc::kNoErr);
            GlobalUnlock(block);
            GlobalFree(block);
        }
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Writes each word as four bytes with the lowest first, as the channel expects them: 7 becomes 07
// 00 00 00. Shifting makes the result independent of the byte order of the machine.
std::string Bytes(std::initializer_list<std::uint32_t> words)
{
    std::string out;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(w >> (8 * i));
    return out;
}
// The first word of a valid request; the size of the path block follows it as the second word.
constexpr std::uint32_t kMagic = 0x3149434Cu;

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        Got() = Received{};
        m_channel = m_settings.Folder() / "channel";
        fs::create_directories(m_channel);
        // Set explicitly because create_directories follows the umask, and a folder that its group
        // can read is refused when the instance is claimed.
        fs::permissions(m_channel, fs::perms::owner_all);
        SetSingleInstanceFolder(m_channel.string());
        SetHandOverTimeout(300);
        // Done before the class is registered and the window created, since both belong to the
        // state that is reset.
        lc::win::ResetWindowManager();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &MainProc;
        windowClass.lpszClassName = "HandOverMain";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        m_main = CreateWindowExA(0, "HandOverMain", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, 0, 0, 0, nullptr);
        ASSERT_NE(m_main, 0u);
    }
    void TearDown() override
    {
        // Ends the instance while its folder is still set, then clears the folder and the timeout,
        // which are global and would carry over into the next test.
        EndSingleInstance();
        SetSingleInstanceFolder({});
        SetHandOverTimeout(0);
        lc::win::ResetWindowManager();
    }

    // A raw second start in this process: connects and sends `request` at once (the socket
    // keeps it until the first instance polls); answers the connected socket.
    int RawClient(const std::string& request)
    {
        // Connecting succeeds as soon as the other side listens, before it accepts, so one thread
        // can play both parts. ClaimSingleInstance must have succeeded first.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, GetSingleInstanceSocketPath().c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
        // would end the whole test program.
        EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        return fd;
    }

    // What the first instance answered a raw client: the hello's window and the answer byte
    // (-1: none).
    static std::pair<std::uint32_t, int> Answers(int fd)
    {
        // Nine bytes are expected: four that are not looked at here, four for the window with the
        // lowest byte first, and the answer. The array starts as zeros, so the window reads 0 when
        // the reply stops before it.
        std::uint8_t bytes[9] = {};
        // MSG_WAITALL waits for all nine bytes or for the other side to close, so PollHandOver has
        // to run before this call.
        const ssize_t got = recv(fd, bytes, sizeof bytes, MSG_WAITALL);
        close(fd);
        // The top byte is widened to unsigned before the shift, because a shift by 24 could
        // otherwise reach the sign bit of an int.
        const std::uint32_t window = bytes[4] | bytes[5] << 8 | bytes[6] << 16 |
                                     static_cast<std::uint32_t>(bytes[7]) << 24;
        // The answer counts only when the whole reply arrived; a shorter one gives -1, which
        // differs from any byte value.
        return {window, got == 9 ? bytes[8] : -1};
    }

    StartupSettings m_settings;
    fs::path m_channel;
    HWND m_main = 0;
};

TEST_F(SingleInstanceTest, TheFirstStartListensOnAPrivateSocket)
{
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a socket would not pass the check below.
    ASSERT_EQ(lstat(GetSingleInstanceSocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Read and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(PollHandOver(), lc::kNoErr) << "nobody waits: nothing blocks";
    EndSingleInstance();
    EXPECT_FALSE(fs::exists(GetSingleInstanceSocketPath())) << "removed at the end";
}

TEST_F(SingleInstanceTest, APathBlockBecomesOneHandOverToTheMainWindow)
{
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    SetSingleInstanceWindow(m_main);
    // The length is given because the literal contains NULs: each path has 10 characters and its
    // NUL, 2 x 11 = 22.
    const std::string block("/a/one.G65\0/b/two.T65\0", 22);
    const int fd = RawClient(Bytes({kMagic, static_cast<std::uint32_t>(block.size())}) + block);
    // One poll does the whole exchange: it reads the request, sends the message to the window and
    // answers the client.
    EXPECT_EQ(PollHandOver(), lc::kNoErr);
    EXPECT_EQ(Answers(fd), (std::pair<std::uint32_t, int>{m_main, 1}));
    EXPECT_EQ(Got().handOvers, 1);
    EXPECT_EQ(Got().paths, (std::vector<std::string>{"/a/one.G65", "/b/two.T65"}));
    EXPECT_EQ(GetForegroundWindow(), m_main);
    HGLOBAL late = 0;
    // The same size and number that named the block before find nothing now, so a repeated message
    // cannot deliver it twice.
    EXPECT_FALSE(TakeHandOverBlock(block.size(), '0', &late)) << "taken once, then gone";
}

TEST_F(SingleInstanceTest, DamagedOrOversizedBlocksAreRefused)
{
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    SetSingleInstanceWindow(m_main);
    struct Case {
        const char* what;
        std::string request;
        lc::ErrCode expected;
    };
    // The size above the limit is sent without any block, so the refusal must come from the header
    // alone. In the case of 7 bytes the first path is complete and only the last lacks its NUL,
    // yet the whole block is refused.
    const Case cases[] = {
        {"a wrong magic", Bytes({0x12345678, 4}) + std::string("abc\0", 4), kErrChannelDamaged},
        {"a last path without its NUL", Bytes({kMagic, 7}) + std::string("a\0bcdef", 7),
         kErrChannelDamaged},
        {"a block above the limit", Bytes({kMagic, kMaxHandOverBytes + 1}), kErrChannelTooLarge},
        {"a block shorter than it said", Bytes({kMagic, 100}) + "abc", kErrChannelIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = RawClient(c.request);
        // Only three of the 100 announced bytes were sent. Closing the sending half shows the
        // reader that no more will come, while the client can still receive an answer.
        if (c.expected == kErrChannelIo)
            shutdown(fd, SHUT_WR);
        EXPECT_EQ(PollHandOver(), c.expected);
        // Either no answer or one other than 1 will do; what matters is that the client is not
        // told its paths were accepted.
        EXPECT_NE(Answers(fd).second, 1);
        // The same first instance serves all the cases, so a refused request must not stop it from
        // listening to the next client.
        EXPECT_EQ(Got().handOvers, 0);
    }
}

TEST_F(SingleInstanceTest, AFirstInstanceWithoutAMainWindowTakesNothing)
{
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    const std::string block("/a/one.G65\0", 11);
    const int fd = RawClient(Bytes({kMagic, 11}) + block);
    EXPECT_EQ(PollHandOver(), lc::kNoErr);
    // The connection ends without an answer byte, so the client cannot take its paths as handed
    // over, although the poll itself reports no error.
    EXPECT_EQ(Answers(fd), (std::pair<std::uint32_t, int>{0, -1}));
    EXPECT_EQ(Got().handOvers, 0);
}

TEST_F(SingleInstanceTest, UnsafeChannelsAreRefusedAndAStaleSocketIsTakenOver)
{
    // The group's right to read and enter the folder is enough for a refusal.
    fs::permissions(m_channel, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec);
    EXPECT_EQ(ClaimSingleInstance({}), InstanceClaim::Unavailable);
    EXPECT_EQ(LastSingleInstanceError(), kErrChannelUnsafe);
    fs::permissions(m_channel, fs::perms::owner_all);

    const std::string path = GetSingleInstanceSocketPath();
    std::ofstream(path) << "not a socket";
    // Given the rights a proper socket has, so that only the kind of file can be the reason for
    // the refusal.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ClaimSingleInstance({}), InstanceClaim::Unavailable);
    EXPECT_EQ(LastSingleInstanceError(), kErrChannelUnsafe);
    // A file that is not a socket is not replaced by the claim, so the test removes it to free the
    // name.
    fs::remove(path);

    // A socket left by a program that ended without removing it: bound, then closed.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    // Binding creates the file and closing the descriptor does not remove it. What remains is a
    // socket on which nobody listens, so a connection to it is refused.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    // Binding applies the umask to the new file, so the rights are set here to the ones the
    // program gives its own socket.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    // A successful claim also clears the error left by the two refusals before it.
    EXPECT_EQ(LastSingleInstanceError(), lc::kNoErr);
}

// The runtime folder holds the socket while its path fits in a socket address (108 bytes with
// the NUL); a longer one gives way to /tmp/lc65k-<uid>, so that the start is not refused.
TEST_F(SingleInstanceTest, ARuntimeFolderTooLongForTheSocketGivesWayToTheProgramsOwn)
{
    // Without a folder set by the test the path is derived from XDG_RUNTIME_DIR, which is what
    // this test varies.
    SetSingleInstanceFolder({});
    const char* was = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because the pointer from getenv may stop being valid once setenv changes the
    // variable.
    const std::string saved = was ? was : "";
    const std::string base = (m_settings.Folder() / "r").string();
    const std::string own = "/tmp/lc65k-" + std::to_string(getuid()) + "/lc65k.instance";
    constexpr std::size_t kSocketNameBytes = std::strlen("/lc65k.instance");
    struct Case {
        std::size_t length;   // of the runtime folder's path
        bool kept;
    };
    // The name takes 15 bytes and the address 108. A folder of 108 - 1 - 15 = 92 characters gives
    // a path of 107 plus its NUL, which just fits; with 93 there is no room for the NUL and the
    // program's own folder is used.
    for (const Case c : {Case{base.size() + 8, true}, Case{sizeof(sockaddr_un::sun_path) - 1 -
                                                              kSocketNameBytes, true},
                         Case{sizeof(sockaddr_un::sun_path) - kSocketNameBytes, false},
                         Case{200, false}}) {
        // The next line subtracts these unsigned sizes; a scratch folder longer than the wanted
        // length would wrap around to a huge count.
        ASSERT_LT(base.size(), c.length);
        const std::string runtime = base + std::string(c.length - base.size(), 'x');
        fs::create_directories(runtime);
        // The folder has to be private, or it could be turned down for its rights instead of its
        // length.
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string path = GetSingleInstanceSocketPath();
        EXPECT_EQ(path, c.kept ? runtime + "/lc65k.instance" : own) << c.length;
        EXPECT_LT(path.size(), sizeof(sockaddr_un::sun_path)) << c.length;
        fs::remove(runtime);
    }
    // A variable that was not set is removed again and not left as an empty one. Later tests and
    // child processes read the same environment.
    if (was)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(SingleInstanceTest, PathBlocksAreReadNoFurtherThanTheirSize)
{
    struct Case {
        const char* what;
        std::string block;
        std::vector<std::string> paths;
        lc::ErrCode expected;
    };
    // An empty path ends the list, so bc after two NULs is ignored without an error. A path cut
    // off by the end of the block is an error, but the complete ones before it are still returned,
    // as in the fourth case.
    const Case cases[] = {
        {"two paths", std::string("a\0bc\0", 5), {"a", "bc"}, lc::kNoErr},
        {"an empty path ends the block", std::string("a\0\0bc\0", 6), {"a"}, lc::kNoErr},
        {"an empty first path opens nothing", std::string("\0a\0", 3), {}, lc::kNoErr},
        {"the last path cut by the end", std::string("a\0bc", 4), {"a"}, kErrChannelDamaged},
        {"no NUL at all", "abc", {}, kErrChannelDamaged},
        {"nothing", "", {}, lc::kNoErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand to show that the list is replaced and not added to, even when the
        // block is empty or damaged.
        std::vector<std::string> paths{"stale"};
        EXPECT_EQ(SplitHandOverBlock(c.block.data(), c.block.size(), &paths), c.expected);
        EXPECT_EQ(paths, c.paths);
    }
    HGLOBAL block = 0;
    EXPECT_FALSE(TakeHandOverBlock(3, 0x00373737, &block)) << "not one to three digits";
    EXPECT_FALSE(TakeHandOverBlock(3, '5', &block)) << "no such hand-over";
    // A refused take leaves the handle as it was, so there is nothing to free.
    EXPECT_EQ(block, 0u);
}

// Two processes: this one is the running instance, a forked one the second start.
TEST_F(SingleInstanceTest, ASecondStartHandsItsArgumentsOverAndEnds)
{
    ASSERT_TRUE(LoadResourceLibrary());
    // The second process builds full paths from its current folder, which the system reports with
    // links resolved. The expected paths must be built from the same form.
    const fs::path folder = fs::canonical(m_settings.Folder());
    // Only brochure.G65 exists. letter.G65 does not, and its path must be handed over all the
    // same.
    std::ofstream(folder / "brochure.G65") << "x";
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    SetSingleInstanceWindow(m_main);
    // Minimised first, so that being restored and brought to the front can be seen as effects of
    // the hand-over.
    ShowWindow(m_main, SW_MINIMIZE);

    auto secondStart = [&](std::vector<std::string> arguments) {
        const pid_t child = fork();
        if (child == 0) {
            // Changes the folder of the child only; the running instance keeps its own, so the
            // paths must arrive complete.
            fs::current_path(folder);
            const InstanceClaim claim = ClaimSingleInstance(arguments);
            // _exit skips the destructors and exit handlers that the child inherited, which would
            // otherwise clean up files the parent is still using.
            _exit(claim == InstanceClaim::HandedOver ? 0 : 1);
        }
        int status = -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The child waits for an answer that only this process can give, so a blocking waitpid
        // would leave each waiting for the other. Polling goes on between checks until the child
        // ends or five seconds have passed.
        while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
            lc::IgnoreCode(PollHandOver(), "checked by what arrived");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // If the time runs out, status is still -1, which does not count as a normal exit, so the
        // result is -1 and the comparison with 0 fails.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // Both arguments get the extension .G65 and the folder of the second start, and the leading
    // blanks of the second one are dropped.
    EXPECT_EQ(secondStart({"brochure", "  letter"}), 0);
    EXPECT_EQ(Got().handOvers, 1) << "two arguments, one block";
    EXPECT_EQ(Got().paths, (std::vector<std::string>{(folder / "brochure.G65").string(),
                                                     (folder / "letter.G65").string()}));
    EXPECT_FALSE(IsIconic(m_main)) << "restored";
    EXPECT_EQ(GetForegroundWindow(), m_main);

    Got() = Received{};
    // A start without arguments also ends as handed over, since the running window answers for it.
    EXPECT_EQ(secondStart({}), 0);
    EXPECT_EQ(Got().handOvers, 0) << "without arguments only brought to the front";
}

// The program itself as a second start with a script while this process is the running
// instance: the hand-over cannot carry a script, so the start says why the script was not run
// and ends with 1, and none of the script's lines ran.
TEST_F(SingleInstanceTest, ASecondStartWithAScriptIsRefusedAndSaysSo)
{
    const fs::path folder = fs::canonical(m_settings.Folder());
    // The script would save made.G65, so that file is the evidence of whether any of it ran.
    std::ofstream(folder / "s.lcs") << "new 1\nsaveas \"made.G65\"\n";
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    SetSingleInstanceWindow(m_main);

    const std::string program = lc::testpaths::Program("lc65k");
    const std::string err = (folder / "stderr.txt").string();
    // The runtime folder is the channel folder of this test, so the program meets the socket of
    // this process and not that of a copy the user has running. The other folders keep it away
    // from the user's own settings and data.
    std::vector<std::string> environment = {
        "LC65K_HEADLESS=1", "XDG_RUNTIME_DIR=" + m_channel.string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_DATA_HOME=" + (folder / "data").string(), "HOME=" + folder.string()};
    const pid_t child = fork();
    if (child == 0) {
        fs::current_path(folder);
        // Redirected in the child before the program replaces it; the new program inherits the
        // descriptor, so its message ends up in the file.
        std::FILE* redirected = std::freopen(err.c_str(), "w", stderr);
        std::vector<char*> env;
        for (std::string& e : environment)
            env.push_back(e.data());
        // execle takes the environment as an array that ends with a null pointer.
        env.push_back(nullptr);
        execle(program.c_str(), program.c_str(), "--script", "s.lcs", static_cast<char*>(nullptr),
               env.data());
        // Reached only if the program could not be started. Both codes differ from the 1 expected
        // below, so that failure is not mistaken for the refusal.
        _exit(redirected ? 126 : 127);
    }
    int status = -1;
    // More time than for the forked copy above, because a complete program has to start up here.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
        lc::IgnoreCode(PollHandOver(), "checked by what arrived");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Fails as well when the time ran out, because status is then still -1.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(said.find("another lc65k is running: s.lcs was not run"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(folder / "made.G65"));
    EXPECT_EQ(Got().handOvers, 0) << "no paths to hand over";
}

}  // namespace
