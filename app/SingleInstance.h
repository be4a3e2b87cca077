// One running program per user: the first start listens on a channel of its user, a second
// start hands its file arguments over to the first and ends.
//
// The channel is a Unix socket "lc65k.instance" in the user's runtime folder
// ($XDG_RUNTIME_DIR when it is an absolute folder of the user's that no one else may enter and
// the socket's path fits in a socket address), else in /tmp/lc65k-<uid>, a folder made for it
// with mode 0700. The socket has mode 0600.
// A folder or socket of another user, or one others may write, is refused and the program
// starts without the single-instance check; a socket nobody listens on (left by a program
// that crashed) is removed and taken over. Both ends check the other's user id
// (SO_PEERCRED) and refuse another user's.
//
// The conversation, all numbers little-endian 32-bit:
//   first  -> second   hello {magic "LCI1", main window (0 while the first is starting)}
//   second -> first    request {magic "LCI1", block size}, then the path block: each path
//                      followed by one NUL; size 0 only brings the first to the front
//   first  -> second   one byte: 1 when the block went to the main window, 0 when refused
// A block larger than kMaxHandOverBytes, one whose last path lacks its NUL, and a wrong
// magic are refused. Each side waits for the other at most the hand-over timeout.
//
// In the first instance the message loop calls PollHandOver, which accepts waiting second
// starts without blocking. A path block becomes message 1567 to the main window (wParam the
// block size, lParam the hand-over number as up to three ASCII digits and a NUL, first digit
// in the low byte); its handler takes the block with TakeHandOverBlock before it returns and
// posts 1568, whose handler opens the paths with OpenHandOverPaths.
//
//   ClaimSingleInstance(arguments) == InstanceClaim::HandedOver   -> end this start
//   SetSingleInstanceWindow(mainWindow);     // once the main window exists
//   PollHandOver();                          // from the message loop, when idle
//   EndSingleInstance();                     // at shutdown
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr UINT kMsgHandOver = 1567;
inline constexpr UINT kMsgOpenHandedOver = 1568;
inline constexpr std::size_t kMaxHandOverBytes = 256 * 1024;
inline constexpr int kHandOverSlots = 100;

// The alert of a second start whose paths could not be handed over.
inline constexpr std::int16_t kAlertHandOver = 8027;
inline constexpr std::int16_t kReasonHandOverFailed = 6609;

// Refusals of the channel (also in the error line written to stderr).
inline constexpr lc::ErrCode kErrChannelForeign = -261;    // another user's folder, socket or peer
inline constexpr lc::ErrCode kErrChannelUnsafe = -262;     // a folder or socket others may use
inline constexpr lc::ErrCode kErrChannelDamaged = -263;    // a wrong magic or a damaged block
inline constexpr lc::ErrCode kErrChannelTooLarge = -264;   // a block above kMaxHandOverBytes
inline constexpr lc::ErrCode kErrChannelIo = -265;         // the socket failed or timed out

enum class InstanceClaim {
    First,        // this start listens; it is the running instance from now on
    HandedOver,   // another instance runs and took this start over: end it
    Unavailable,  // no channel could be had: start without the check
};

// Listens when no instance runs, else hands `arguments` (made whole with MakeCommandLinePath)
// to the running instance: a running instance without a main window yet gets nothing; one
// with a main window is brought to the front and gets the paths. When paths were given and
// nothing reached it, alert 8027/6609 is shown. The refusal behind an Unavailable answer is
// written to stderr and kept for LastSingleInstanceError.
InstanceClaim ClaimSingleInstance(const std::vector<std::string>& arguments);

// The main window the running instance reports to second starts (0: still starting).
void SetSingleInstanceWindow(HWND mainWindow);

// Serves every second start waiting on the channel, without blocking when none waits.
// kNoErr, or the code of the last hand-over refused (written to stderr too). Nothing happens
// before ClaimSingleInstance answered First.
[[nodiscard]] lc::ErrCode PollHandOver();

// For the handler of message 1567: a new movable block (platform/win global memory) holding
// the waiting path block of that number and size. False, and *block 0, when no such block
// waits (nothing is to be posted then).
bool TakeHandOverBlock(WPARAM size, LPARAM number, HGLOBAL* block);

// The paths of a path block, each ended by its NUL, read no further than `size` bytes; an
// empty path ends the block. kNoErr, or kErrChannelDamaged when the last path has no NUL
// inside the block (that path is left out; those before it are kept).
[[nodiscard]] lc::ErrCode SplitHandOverBlock(const void* bytes, std::size_t size,
                                             std::vector<std::string>* paths);

// For the handler of message 1568: opens each path of `block` (at most `size` bytes, and
// never past the block's own size) with OpenCommandLineFiles, then frees the block.
void OpenHandOverPaths(std::int16_t* toolState, HGLOBAL block, WPARAM size);

// Stops listening and removes the socket this instance made.
void EndSingleInstance();

// The refusal of the last ClaimSingleInstance or PollHandOver (kNoErr: none).
lc::ErrCode LastSingleInstanceError();

// For tests: the folder of the channel (empty: the runtime folder as above) and how long
// each side waits for the other (default 2,000 ms).
void SetSingleInstanceFolder(std::string folder);
void SetHandOverTimeout(int milliseconds);
// The socket path in use, "" when no folder can be had.
std::string GetSingleInstanceSocketPath();
