/*
 * Claims a per-user Unix socket for the first start and lets later starts pass their file paths to
 * it, then end. ClaimSingleInstance tries to connect and, when nobody listens, binds; the winner
 * then serves connections from PollHandOver. Serve parks each path block in ChannelState under a
 * small number and sends the main window a message with that number. The handler fetches a copy
 * with TakeHandOverBlock while the send is still running, and OpenHandOverPaths later opens the
 * files and frees the copy. The window must be set after the claim, because starting to listen
 * resets it to 0.
 */
#include "app/SingleInstance.h"

#include "app/CommandLineFiles.h"
#include "app/AppServices.h"
#include "app/StartupChecks.h"

#include "platform/win/GlobalMemory.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "platform/win/Input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Stored low byte first by PutU32, so the bytes 4C 43 49 31 travel as the letters L, C, I, 1 in
// that order.
constexpr std::uint32_t kMagic = 0x3149434Cu;  // "LCI1"
constexpr char kSocketName[] = "lc65k.instance";

struct ChannelState {
    int listener = -1;
    pid_t listenerPid = 0;  // the process that listens; a child it forks is not the instance
    std::string socketPath;
    ino_t socketInode = 0;
    HWND mainWindow = kNullHandle;
    // An entry lives only while Serve is inside SendMessageA for it: the handler takes it out, or
    // Serve erases it afterwards.
    std::map<int, std::string> waiting;  // hand-over number -> path block
    lc::ErrCode lastError = lc::kNoErr;
    std::string folderOverride;
    int timeoutMs = 2000;
};

ChannelState& State()
{
    static ChannelState state;
    return state;
}

// Records the code for LastSingleInstanceError, writes the reason to stderr and hands back the
// failure, so a caller can refuse in one return statement. A later refusal replaces an earlier
// one.
lc::ErrCode Refuse(lc::ErrCode code, const char* what)
{
    State().lastError = code;
    std::fprintf(stderr, "lc65k: single instance: %s\n", what);
    return lc::Fail(code);
}

// A folder only its user may enter: the user's, no link, no rights for group or others.
lc::ErrCode CheckPrivateFolder(const std::string& folder)
{
    struct stat info {};
    // lstat does not follow a link, so a symbolic link to a good folder is seen as a link and
    // fails the folder test that comes next.
    if (lstat(folder.c_str(), &info) != 0)
        return Refuse(kErrChannelIo, "the channel folder cannot be read");
    if (!S_ISDIR(info.st_mode))
        return Refuse(kErrChannelUnsafe, "the channel folder is not a folder");
    if (info.st_uid != getuid())
        return Refuse(kErrChannelForeign, "the channel folder belongs to another user");
    // The mask 077 covers the rights of group and others: mode 0700 leaves 0 and passes, mode 0750
    // leaves 050 and is refused.
    if ((info.st_mode & 077) != 0)
        return Refuse(kErrChannelUnsafe, "other users may enter the channel folder");
    return lc::kNoErr;
}

lc::ErrCode GetChannelFolder(std::string* folder)
{
    // An override has to exist already: it is checked like the others but not created here.
    if (!State().folderOverride.empty()) {
        *folder = State().folderOverride;
        return CheckPrivateFolder(*folder);
    }
    // A runtime folder whose socket path would not fit in a socket address gives way to the
    // folder of our own below.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && runtime[0] == '/' &&
        std::strlen(runtime) + 1 + std::strlen(kSocketName) < sizeof(sockaddr_un::sun_path)) {
        struct stat info {};
        // A runtime folder that fails this test is no error. Nothing is recorded, and the search
        // goes on to the folder under /tmp.
        if (lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
            (info.st_mode & 077) == 0) {
            *folder = runtime;
            return lc::kNoErr;
        }
    }
    *folder = "/tmp/lc65k-" + std::to_string(getuid());
    // An existing folder is accepted at this point because an earlier start may have made it.
    // Since any user can create names in /tmp, its owner and mode still have to pass
    // CheckPrivateFolder below.
    if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST)
        return Refuse(kErrChannelIo, "the channel folder cannot be made");
    return CheckPrivateFolder(*folder);
}

bool MakeAddress(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    // The path needs room for its NUL as well, so a path exactly as long as sun_path is already
    // too long.
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Limits each single send and recv on the socket. The value is split because tv_usec has to stay
// below one million: 1500 ms becomes 1 s and 500000 us. When the limit passes, the call fails and
// WriteAll or ReadAll returns false.
void SetTimeouts(int fd, int milliseconds)
{
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// The user id comes from the kernel and not from anything the peer sends. A failed query counts as
// another user.
bool PeerIsOurUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           length == sizeof peer && peer.uid == getuid();
}

// Repeats send until everything is out, as a stream socket may take only part of the bytes. A size
// of 0 succeeds without a call, which HandOver relies on for an empty block.
bool WriteAll(int fd, const void* bytes, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed its end would raise SIGPIPE and
        // by default end the program.
        const ssize_t written = send(fd, p, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        p += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, void* bytes, std::size_t size)
{
    auto* p = static_cast<std::uint8_t*>(bytes);
    while (size > 0) {
        const ssize_t got = recv(fd, p, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the peer closed the connection early and a negative value includes a timeout.
        // Either way the buffer may be partly filled and must not be used.
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Puts the decimal digits into the number's bytes, first digit lowest: 42 becomes 0x3234, that is
// '4' (0x34) and then '2' (0x32). The unused upper bytes stay 0 and end the text for UnpackNumber.
LPARAM PackNumber(int number)
{
    const std::string digits = std::to_string(number);
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < digits.size() && i < 3; ++i)
        packed |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(digits[i])) << (8 * i);
    return static_cast<LPARAM>(packed);
}

// The hand-over number of a packed lParam: one to three digits, then a NUL.
bool UnpackNumber(LPARAM packed, int* number)
{
    const auto bits = static_cast<std::uint32_t>(packed);
    int value = 0;
    int digits = 0;
    for (; digits < 4; ++digits) {
        const auto c = static_cast<char>((bits >> (8 * digits)) & 0xFF);
        if (c == '\0')
            break;
        // A fourth byte that is not NUL is refused here, so the value stays at most 999 and the
        // loop leaves through the break or a return.
        if (c < '0' || c > '9' || digits == 3)
            return false;
        value = value * 10 + (c - '0');
    }
    if (digits == 0)
        return false;
    *number = value;
    return true;
}

// The path block of a second start: each argument made whole, followed by its NUL.
lc::ErrCode BuildPathBlock(const std::vector<std::string>& arguments, std::string* block)
{
    block->clear();
    for (const std::string& argument : arguments) {
        std::string path;
        // An argument that cannot be made into a path is skipped, and the others are still handed
        // over.
        if (MakeCommandLinePath(argument.c_str(), &path) != lc::kNoErr)
            continue;
        // The one extra byte is the path's NUL. On refusal the block still holds the paths added
        // so far, so the caller has to discard it.
        if (block->size() + path.size() + 1 > kMaxHandOverBytes)
            return Refuse(kErrChannelTooLarge, "the paths do not fit in one hand-over");
        block->append(path);
        block->push_back('\0');
    }
    return lc::kNoErr;
}

// The second start's side, on a connected socket: the running instance's window, then the
// paths. True when the paths (if any) reached its main window.
bool HandOver(int fd, const std::vector<std::string>& arguments)
{
    std::uint8_t hello[8] = {};
    if (!ReadAll(fd, hello, sizeof hello) || GetU32(hello) != kMagic) {
        // Not answered in time: taken as an instance still starting, which gets nothing.
        Refuse(kErrChannelIo, "the running instance does not answer");
        return true;
    }
    if (GetU32(hello + 4) == kNullHandle)
        return true;  // still starting: nothing is brought forward or handed over
    std::string block;
    const bool built = BuildPathBlock(arguments, &block) == lc::kNoErr;
    // A block that could not be built is sent as size 0: the running instance still comes to the
    // front, while the result below stays false because of built.
    if (!built)
        block.clear();
    std::uint8_t request[8] = {};
    PutU32(request, kMagic);
    PutU32(request + 4, static_cast<std::uint32_t>(block.size()));
    std::uint8_t answer = 0;
    if (!WriteAll(fd, request, sizeof request) || !WriteAll(fd, block.data(), block.size()) ||
        !ReadAll(fd, &answer, 1))
        Refuse(kErrChannelIo, "the hand-over was cut off");
    // With no arguments there was nothing to lose, so even a broken conversation counts as
    // delivered. With arguments, at least one must have become a path and the other side must have
    // answered 1; if none could be made whole, the block is empty and the caller shows its alert.
    return arguments.empty() || (built && !block.empty() && answer == 1);
}

// NoListener lets the caller try to bind the path itself, while Refused ends the claim without
// trying.
enum class Connect { Connected, NoListener, Refused };

Connect ConnectTo(const std::string& path, int* out)
{
    *out = -1;
    struct stat info {};
    // Any failure to read the entry is treated as no listener; if the cause is more than a missing
    // file, the bind that follows meets it.
    if (lstat(path.c_str(), &info) != 0)
        return Connect::NoListener;
    if (info.st_uid != getuid()) {
        Refuse(kErrChannelForeign, "the channel belongs to another user");
        return Connect::Refused;
    }
    if (!S_ISSOCK(info.st_mode) || (info.st_mode & 077) != 0) {
        Refuse(kErrChannelUnsafe, "the channel is not a private socket");
        return Connect::Refused;
    }
    sockaddr_un address{};
    if (!MakeAddress(path, &address))
        return Connect::Refused;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Connect::Refused;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        close(fd);
        if (error == ECONNREFUSED) {
            // Nobody listens: a program that ended without removing it. Take it over.
            unlink(path.c_str());
            return Connect::NoListener;
        }
        Refuse(kErrChannelIo, "the channel cannot be reached");
        return Connect::Refused;
    }
    if (!PeerIsOurUser(fd)) {
        close(fd);
        Refuse(kErrChannelForeign, "the running instance belongs to another user");
        return Connect::Refused;
    }
    *out = fd;
    return Connect::Connected;
}

// Taken means the path already exists at bind time, so the caller goes back to connecting instead
// of giving up.
enum class Listen { Listening, Taken, Failed };

Listen ListenOn(const std::string& path)
{
    sockaddr_un address{};
    if (!MakeAddress(path, &address))
        return Listen::Failed;
    // The listener does not block, so accept4 in PollHandOver returns at once when nobody waits.
    // On Linux the accepted sockets do not inherit this, so Serve reads and writes with blocking
    // calls under its timeouts.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Listen::Failed;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        close(fd);
        return error == EADDRINUSE ? Listen::Taken : Listen::Failed;
    }
    struct stat info {};
    // The inode read here lets EndSingleInstance recognise this socket file later. If a step
    // fails, the file that bind has just created is removed again.
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &info) != 0 || listen(fd, 8) != 0) {
        close(fd);
        unlink(path.c_str());
        return Listen::Failed;
    }
    // The shared state changes only after every step has succeeded, so a failed attempt leaves no
    // listener behind.
    ChannelState& state = State();
    state.listener = fd;
    state.listenerPid = getpid();
    state.socketPath = path;
    state.socketInode = info.st_ino;
    state.mainWindow = kNullHandle;
    return Listen::Listening;
}

void BringToFront(HWND window)
{
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
}

// The first instance's side of one connection.
lc::ErrCode Serve(int fd)
{
    ChannelState& state = State();
    if (!PeerIsOurUser(fd))
        return Refuse(kErrChannelForeign, "a hand-over of another user was refused");
    SetTimeouts(fd, state.timeoutMs);
    std::uint8_t hello[8] = {};
    PutU32(hello, kMagic);
    PutU32(hello + 4, state.mainWindow);
    if (!WriteAll(fd, hello, sizeof hello))
        return Refuse(kErrChannelIo, "the second start went away");
    // The second start stops after a hello with window 0 and sends no request, so waiting for one
    // would only run into a failed read.
    if (state.mainWindow == kNullHandle)
        return lc::kNoErr;
    std::uint8_t request[8] = {};
    if (!ReadAll(fd, request, sizeof request))
        return Refuse(kErrChannelIo, "the hand-over was cut off");
    std::uint8_t answer = 0;
    // Refuses with an answer byte of 0, so the second start learns of it at once. It is for use
    // after the request has arrived; the failures before it return through Refuse alone.
    auto refuse = [&](lc::ErrCode code, const char* what) {
        WriteAll(fd, &answer, 1);
        return Refuse(code, what);
    };
    if (GetU32(request) != kMagic)
        return refuse(kErrChannelDamaged, "a damaged hand-over was refused");
    const std::uint32_t size = GetU32(request + 4);
    // Checked before the string is allocated, so the peer's number cannot ask for more than
    // kMaxHandOverBytes.
    if (size > kMaxHandOverBytes)
        return refuse(kErrChannelTooLarge, "an oversized hand-over was refused");
    std::string block(size, '\0');
    if (size > 0 && !ReadAll(fd, block.data(), size))
        return refuse(kErrChannelIo, "the hand-over was cut off");
    std::vector<std::string> paths;
    // The split serves only as a check of the block here; the paths are dropped and the block is
    // passed on as bytes.
    if (SplitHandOverBlock(block.data(), block.size(), &paths) != lc::kNoErr)
        return refuse(kErrChannelDamaged, "a damaged hand-over was refused");

    BringToFront(state.mainWindow);
    if (size > 0) {
        int number = 0;
        // Takes the lowest free number, normally 0. A higher one is needed when handling the
        // message leads back into PollHandOver while an outer block still waits. Below
        // kHandOverSlots (100) a number has at most two digits and fits PackNumber.
        while (number < kHandOverSlots && state.waiting.count(number))
            ++number;
        if (number == kHandOverSlots)
            return refuse(kErrChannelIo, "too many hand-overs wait");
        state.waiting[number] = std::move(block);
        // The block must be in the map before this call, as the handler looks it up while the call
        // runs. The length comes from size because block has been moved from.
        SendMessageA(state.mainWindow, kMsgHandOver, size, PackNumber(number));
        // The handler copies the block before it returns; what it left is dropped.
        state.waiting.erase(number);
    }
    answer = 1;
    WriteAll(fd, &answer, 1);
    return lc::kNoErr;
}

}  // namespace

InstanceClaim ClaimSingleInstance(const std::vector<std::string>& arguments)
{
    ChannelState& state = State();
    state.lastError = lc::kNoErr;
    // A forked child has a copy of the listener. It closes its copy but leaves the socket file
    // alone, since the parent still listens on it, and then makes its claim like any other start.
    if (state.listener >= 0 && state.listenerPid != getpid()) {
        // Inherited from the running instance: its socket is not this process's to serve.
        close(state.listener);
        state.listener = -1;
        state.socketPath.clear();
        state.waiting.clear();
    }
    // A repeated claim in the listening process changes nothing but the cleared error.
    if (state.listener >= 0)
        return InstanceClaim::First;
    std::string folder;
    if (GetChannelFolder(&folder) != lc::kNoErr)
        return InstanceClaim::Unavailable;
    const std::string path = folder + "/" + kSocketName;
    // Two rounds: a start that lost the race to bind talks to the one that won.
    for (int round = 0; round < 2; ++round) {
        // For example, two starts both find no listener; one binds, the other gets Taken, and in
        // its second round it connects to the winner.
        int fd = -1;
        switch (ConnectTo(path, &fd)) {
        case Connect::Connected: {
            SetTimeouts(fd, state.timeoutMs);
            const bool delivered = HandOver(fd, arguments);
            close(fd);
            if (!delivered)
                ShowStartupAlert(kAlertHandOver, kReasonHandOverFailed);
            // The start ends even when the delivery failed; the alert is then the user's only
            // notice that the files were not passed on.
            return InstanceClaim::HandedOver;
        }
        case Connect::Refused:
            return InstanceClaim::Unavailable;
        case Connect::NoListener:
            break;
        }
        switch (ListenOn(path)) {
        case Listen::Listening:
            return InstanceClaim::First;
        case Listen::Failed:
            Refuse(kErrChannelIo, "the channel cannot be made");
            return InstanceClaim::Unavailable;
        case Listen::Taken:
            break;
        }
    }
    Refuse(kErrChannelIo, "the channel is held but does not answer");
    return InstanceClaim::Unavailable;
}

void SetSingleInstanceWindow(HWND mainWindow)
{
    State().mainWindow = mainWindow;
}

// Serves the waiting connections one after another until accept4 has no more. A refused one does
// not stop the loop, and its code is returned even if later ones succeed.
lc::ErrCode PollHandOver()
{
    ChannelState& state = State();
    if (state.listener < 0)
        return lc::kNoErr;
    lc::ErrCode last = lc::kNoErr;
    for (;;) {
        const int fd = accept4(state.listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (lc::ErrCode err = Serve(fd); err != lc::kNoErr)
            last = err;
        close(fd);
    }
    return last;
}

bool TakeHandOverBlock(WPARAM size, LPARAM number, HGLOBAL* block)
{
    if (!block)
        return false;
    *block = kNullHandle;
    int slot = 0;
    if (!UnpackNumber(number, &slot))
        return false;
    ChannelState& state = State();
    const auto found = state.waiting.find(slot);
    // Number and size must both match the waiting block, so a message with a stale number or a
    // wrong size gets nothing.
    if (found == state.waiting.end() || found->second.size() != size || size == 0)
        return false;
    const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == kNullHandle)
        return false;
    void* bytes = GlobalLock(copy);
    if (!bytes) {
        GlobalFree(copy);
        return false;
    }
    std::memcpy(bytes, found->second.data(), size);
    GlobalUnlock(copy);
    // Erased only once the copy is complete; Serve's own erase by number then finds nothing, which
    // is harmless. From here the caller owns the global block and has to free it.
    state.waiting.erase(found);
    *block = copy;
    return true;
}

// Walks the block from NUL to NUL. For "/a", NUL, "/b", NUL (6 bytes) the offset goes 0, 3, 6 and
// two paths result. Serve uses it to check a block and OpenHandOverPaths to read one.
lc::ErrCode SplitHandOverBlock(const void* bytes, std::size_t size,
                               std::vector<std::string>* paths)
{
    if (!paths)
        return lc::Fail(lc::kErrRefused);
    paths->clear();
    if (!bytes)
        return size == 0 ? lc::kNoErr : lc::Fail(lc::kErrRefused);
    const auto* start = static_cast<const char*>(bytes);
    std::size_t offset = 0;
    while (offset < size) {
        const void* end = std::memchr(start + offset, '\0', size - offset);
        if (!end)
            return lc::Fail(kErrChannelDamaged);
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) -
                                                            (start + offset));
        if (length == 0)
            break;
        paths->emplace_back(start + offset, length);
        offset += length + 1;
    }
    return lc::kNoErr;
}

void OpenHandOverPaths(std::int16_t* toolState, HGLOBAL block, WPARAM size)
{
    if (block == kNullHandle)
        return;
    std::vector<std::string> paths;
    if (const void* bytes = GlobalLock(block)) {
        // GlobalSize can be larger than what was asked for and the message's size could be larger
        // than the block, so the smaller of the two bounds the reading.
        const std::size_t held = GlobalSize(block);
        lc::IgnoreCode(SplitHandOverBlock(bytes, size < held ? size : held, &paths),
                       "a path cut off by the block's end is left out");
        GlobalUnlock(block);
    }
    // The paths are copies by now, so the block can go before any file is opened. It is freed even
    // when it could not be locked.
    GlobalFree(block);
    for (const std::string& path : paths)
        OpenCommandLineFiles(toolState, path.c_str());
}

void EndSingleInstance()
{
    ChannelState& state = State();
    if (state.listener < 0)
        return;
    close(state.listener);
    state.listener = -1;
    // Remove the socket only while it is still the one bound here.
    struct stat info {};
    // If the file was removed and another start has bound the path since, the inode normally
    // differs and that start's socket stays.
    if (lstat(state.socketPath.c_str(), &info) == 0 && info.st_ino == state.socketInode)
        unlink(state.socketPath.c_str());
    state.socketPath.clear();
    state.mainWindow = kNullHandle;
    state.waiting.clear();
}

lc::ErrCode LastSingleInstanceError()
{
    return State().lastError;
}

void SetSingleInstanceFolder(std::string folder)
{
    State().folderOverride = std::move(folder);
}

// Zero or less selects the default, because a zero timeval would mean waiting without limit.
void SetHandOverTimeout(int milliseconds)
{
    State().timeoutMs = milliseconds > 0 ? milliseconds : 2000;
}

// Goes through the same folder search as a claim, so it may create the folder under /tmp and may
// record a refusal.
std::string GetSingleInstanceSocketPath()
{
    std::string folder;
    if (GetChannelFolder(&folder) != lc::kNoErr)
        return {};
    return folder + "/" + kSocketName;
}
