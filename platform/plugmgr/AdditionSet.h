// The Additions of the program: shared libraries named NAME.add in the configured folders,
// loaded once at start-up by their full path, each asked for its descriptor and its message
// entry. The set knows which Addition runs now (the program interfaces made meanwhile belong
// to it) and keeps one 32-bit value per Addition for it.
//
// An Addition exports, with C linkage:
//   const LCADDITIONDESC LCAdditionDescriptor = {kAdditionMagic, kAdditionAbi, 1, "Name",
//                                                {"Menu item"}};
//   std::int32_t LCAdditionMessage(std::int32_t message, void* param,
//                                  CIInterfaceManager* manager);
//
//   std::vector<std::string> refused;
//   LCLoadAdditionSet(LCAdditionFolders(), &refused);   // each refusal "PATH: reason"
//   for (std::size_t i = 0; i < LCAdditionCount(); ++i) ... LCAdditionAt(i)->name ...
//   std::int16_t item = 0;
//   std::int32_t answer = LCSendAddition(0, kAddMsgRun, &item);
//   LCUnloadAdditionSet();
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kAdditionMagic = 0x4C434144;   // "LCAD"
inline constexpr std::uint16_t kAdditionAbi = 1;
inline constexpr std::size_t kAdditionNameSize = 32;
inline constexpr std::size_t kAdditionItemsMax = 8;
inline constexpr std::size_t kAdditionItemSize = 48;

// What an Addition exports as "LCAdditionDescriptor". The name and every menu item text are
// zero-terminated within their fields; itemCount is at most kAdditionItemsMax.
struct LCADDITIONDESC {
    std::uint32_t magic;
    std::uint16_t abi;
    std::uint16_t itemCount;
    char name[kAdditionNameSize];
    char items[kAdditionItemsMax][kAdditionItemSize];
};

// "LCAdditionMessage": the Addition's answer to a message (0 when it did what was asked).
using LCAdditionMessageProc = std::int32_t (*)(std::int32_t message, void* param,
                                               CIInterfaceManager* manager);

// Messages: run a menu item (param points to its 16-bit index), a named interface asked for
// and given back (param points to LCNAMEDIFACEPARAM).
inline constexpr std::int32_t kAddMsgRun = 6;
inline constexpr std::int32_t kAddMsgGetInterface = 9;
inline constexpr std::int32_t kAddMsgReleaseInterface = 10;
// An event the Addition registered for (param points to LCADDITIONEVENT); its answer is the
// event's answer, as a listener's (EventDispatch.h).
inline constexpr std::int32_t kAddMsgEvent = 11;

struct LCADDITIONEVENT {
    std::int32_t event;
    void* data;
};

struct LCNAMEDIFACEPARAM {
    const char* name;
    std::uint32_t value;
};

struct LCAdditionRecord {
    std::uint32_t handle = 0;   // LCLoadAddition's handle
    std::string path;
    std::string name;
    std::vector<std::string> items;
    std::uint32_t value = 0;    // the Addition value of the utility interface
    LCAdditionMessageProc message = nullptr;
    struct Registration {
        std::int32_t event;
        std::uint32_t listener;   // LCAddEventListenerFor's id
    };
    std::vector<Registration> events;   // in the order registered
};

// The folders searched, in order: lib/lc65k/additions beside the program's bin folder, then
// $XDG_DATA_HOME/lc65k/additions ($HOME/.local/share when unset).
[[nodiscard]] std::vector<std::string> LCAdditionFolders();

// Loads every regular file NAME.add of `folders` (absolute folders only, in name order) that
// the user owns and that neither group nor others may write, and whose descriptor is sound.
// Every file left out is named in *refused (when given). Answers the count loaded. A second
// call unloads the first set.
std::size_t LCLoadAdditionSet(const std::vector<std::string>& folders,
                              std::vector<std::string>* refused);
// Where the loader keeps its journal (an empty folder, the default, keeps none): the file
// "additions.loading" names the Addition being loaded while it loads, and "additions.leftout"
// the Additions that ended the program while they loaded, one full path a line. A start that
// finds "additions.loading" adds its path to the left-out ones; a left-out Addition is named
// and not loaded again until it is allowed back.
void LCSetAdditionJournal(std::string folder);
// The Additions left out because they ended the program while they loaded, in the order they did.
[[nodiscard]] std::vector<std::string> LCLeftOutAdditions();
// Lets the left-out Addition at `path` (every one for an empty path) load again at the next
// LCLoadAdditionSet. kNoErr, or the journal's write code (the list is then as it was).
[[nodiscard]] lc::ErrCode LCAllowLeftOutAddition(const std::string& path);
// The refusal named for a left-out Addition.
inline constexpr char kAdditionLeftOutReason[] =
    "ended the program while it loaded; left out until it is allowed back";
// Why the file at `path` may not be loaded as an Addition (not a full path, not a regular
// file, owned by another user, writable by group or others), or empty when it may.
[[nodiscard]] std::string LCAdditionFileRefusal(const char* path);
// Unloads every Addition, telling the unload listener of each first.
void LCUnloadAdditionSet();

[[nodiscard]] std::size_t LCAdditionCount();
// The Addition at `index`, or null.
[[nodiscard]] const LCAdditionRecord* LCAdditionAt(std::size_t index);
// The index of the Addition named `name`, or -1.
[[nodiscard]] std::int32_t LCFindAddition(const char* name);

// Sends `message` to the Addition at `index` with it recorded as the running one meanwhile.
// kErrAdditionUnknown for an index with no Addition.
inline constexpr lc::ErrCode kErrAdditionUnknown = 7248;
[[nodiscard]] std::int32_t LCSendAddition(std::size_t index, std::int32_t message, void* param);
// Sends to the Addition of `handle` likewise.
[[nodiscard]] std::int32_t LCSendAdditionByHandle(std::uint32_t handle, std::int32_t message,
                                                  void* param);

// The handle of the Addition running now, 0 outside any Addition call.
[[nodiscard]] std::uint32_t LCRunningAddition();
// The value kept for the Addition of `handle`; false when there is no such Addition.
[[nodiscard]] bool LCGetAdditionValue(std::uint32_t handle, std::uint32_t* value);
[[nodiscard]] bool LCSetAdditionValue(std::uint32_t handle, std::uint32_t value);

// The Addition of `handle` hears `event` (message kAddMsgEvent) from now on; registered once
// however often asked. kErrAdditionUnknown for no such Addition, else the dispatch's code.
[[nodiscard]] lc::ErrCode LCRegisterAdditionEvent(std::uint32_t handle, std::int32_t event);
// Ends that registration; kErrRefused when there is none. Unloading ends them all.
[[nodiscard]] lc::ErrCode LCUnregisterAdditionEvent(std::uint32_t handle, std::int32_t event);

// Called with an Addition's handle just before it is unloaded (the interface manager drops
// the names it registered). One listener; null removes it.
void LCSetAdditionUnloadListener(void (*listener)(std::uint32_t handle));

// For tests: adds an Addition of this process (no library), as a loaded one would be.
std::uint32_t LCAddAdditionInProcess(const LCADDITIONDESC& descriptor,
                                     LCAdditionMessageProc message);

// True when the descriptor is ours and its texts end within their fields; else *reason says
// what is wrong.
[[nodiscard]] bool LCCheckAdditionDescriptor(const LCADDITIONDESC* descriptor, std::string* reason);
