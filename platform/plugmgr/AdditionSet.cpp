/*
 * Keeps one process-wide, ordered list of Addition records and takes each from file to unload.
 * Loading goes folder by folder: a candidate passes the file check and the left-out list, is
 * opened through LCLoadAddition, has its descriptor checked and is then appended. Sending pushes
 * the Addition's handle on a stack around the call, which is how LCRunningAddition knows the
 * innermost one. Event registrations are held in the record so that unloading can end them before
 * the library closes. The journal folder has to be set before the first load, and nothing here
 * locks the shared lists, so calls from several threads must not overlap.
 */
#include "platform/plugmgr/AdditionSet.h"

#include "platform/plugmgr/Additions.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/XvtMgr.h"

#include "platform/base/DurableWrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Kept in load order, which is what the public indexes count. Pointers and indexes into it hold
// only until a record is added or removed.
std::vector<LCAdditionRecord>& Set()
{
    static std::vector<LCAdditionRecord> set;
    return set;
}

// A stack, because an Addition may cause a send to another one before its own call returns.
std::vector<std::uint32_t>& Running()
{
    static std::vector<std::uint32_t> running;
    return running;
}

void (*g_unloadListener)(std::uint32_t) = nullptr;
// LCLoadAddition counts its handles up from 1, so starting at the upper half of the 32-bit range
// keeps in-process handles apart from library ones.
std::uint32_t g_nextInProcess = 0x80000000u;

std::string& JournalFolder()
{
    static std::string folder;
    return folder;
}

fs::path LoadingMark() { return fs::path(JournalFolder()) / "additions.loading"; }
fs::path LeftOutList() { return fs::path(JournalFolder()) / "additions.leftout"; }

// A file that is missing or can't be opened gives an empty list, just as an empty file does. A
// last line without a newline still counts, which the loading mark relies on.
std::vector<std::string> ReadLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

lc::ErrCode WriteLines(const fs::path& file, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    return lc::WriteFileDurably(file.string(), text.data(), text.size(), 0600);
}

// A mark left by a start that ended while an Addition loaded puts that Addition on the
// left-out list; the mark goes once the list holds it.
void TakeLoadingMark()
{
    if (JournalFolder().empty())
        return;
    // MarkLoading writes a single path, so only the first line matters.
    const std::vector<std::string> marked = ReadLines(LoadingMark());
    if (marked.empty())
        return;
    std::vector<std::string> leftOut = ReadLines(LeftOutList());
    // The path can be listed already if an earlier start wrote the list but ended before it
    // removed the mark; it is then not added twice.
    if (std::find(leftOut.begin(), leftOut.end(), marked.front()) == leftOut.end()) {
        leftOut.push_back(marked.front());
        if (WriteLines(LeftOutList(), leftOut) != lc::kNoErr)
            return;   // the mark stays, and the next start tries again
    }
    std::error_code error;
    fs::remove(LoadingMark(), error);
}

// Marks `path` as loading now; false when the mark cannot be written (the Addition is then
// loaded unmarked, as without a journal).
bool MarkLoading(const std::string& path)
{
    if (JournalFolder().empty())
        return false;
    std::error_code error;
    // A failure here needs no check of its own: the write below then fails too and gives false.
    fs::create_directories(JournalFolder(), error);
    return lc::WriteFileDurably(LoadingMark().string(), path.data(), path.size(), 0600) == lc::kNoErr;
}

// Every way out of a load that was marked has to come through here. A mark left behind makes the
// next start put that Addition on the left-out list.
void UnmarkLoading()
{
    std::error_code error;
    fs::remove(LoadingMark(), error);
}

// The search is bounded by the field's size, so a text without a terminator is never read past its
// end.
bool Terminated(const char* field, std::size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

}  // namespace

std::string LCAdditionFileRefusal(const char* path)
{
    struct stat info {};
    if (!path || path[0] != '/')
        return "not a full path";
    // lstat looks at a symbolic link itself rather than its target, so a link fails the
    // regular-file test below.
    if (::lstat(path, &info) != 0)
        return "cannot be read";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_uid != ::geteuid())
        return "owned by another user";
    // Mode 0644 passes; 0664 is refused for its group write bit.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return "group or others may write it";
    return {};
}

namespace {

LCAdditionRecord* RecordOf(std::uint32_t handle)
{
    for (LCAdditionRecord& r : Set())
        if (r.handle == handle)
            return &r;
    return nullptr;
}

bool NameTaken(const char* name)
{
    return std::any_of(Set().begin(), Set().end(),
                       [&](const LCAdditionRecord& r) { return r.name == name; });
}

// Expects a descriptor that LCCheckAdditionDescriptor has accepted, since it reads the texts up to
// their terminators. They are copied into strings, so the record doesn't depend on the library's
// memory for them. The path stays empty unless the caller fills it in.
LCAdditionRecord RecordFrom(std::uint32_t handle, const LCADDITIONDESC& d,
                            LCAdditionMessageProc message)
{
    LCAdditionRecord r;
    r.handle = handle;
    r.name = d.name;
    for (std::size_t i = 0; i < d.itemCount; ++i)
        r.items.emplace_back(d.items[i]);
    r.message = message;
    return r;
}

}  // namespace

// The tests run from the outside in, and the first to fail gives the reason. Magic and abi come
// before any other field is relied on, and itemCount is bounded before it drives the loop: 9 is
// refused before items[8], past the end of the array, could be read. No items at all is accepted.
bool LCCheckAdditionDescriptor(const LCADDITIONDESC* d, std::string* reason)
{
    const char* why = nullptr;
    if (!d)
        why = "not an Addition of this program (no descriptor)";
    else if (d->magic != kAdditionMagic || d->abi != kAdditionAbi)
        why = "not an Addition of this program";
    else if (!Terminated(d->name, sizeof d->name) || d->name[0] == '\0')
        why = "its name is empty or does not end";
    else if (d->itemCount > kAdditionItemsMax)
        why = "too many menu items";
    else
        for (std::size_t i = 0; i < d->itemCount && !why; ++i)
            if (!Terminated(d->items[i], sizeof d->items[i]) || d->items[i][0] == '\0')
                why = "a menu item is empty or does not end";
    if (why && reason)
        *reason = why;
    return why == nullptr;
}

std::vector<std::string> LCAdditionFolders()
{
    std::vector<std::string> folders;
    std::error_code error;
    // A program at /opt/x/bin/app gives /opt/x/lib/lc65k/additions: one parent_path drops the file
    // name, the next drops bin.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back((program.parent_path().parent_path() / "lib/lc65k/additions").string());
    // A relative XDG_DATA_HOME counts as unset and HOME is tried instead. With neither usable, no
    // user folder is listed.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        folders.push_back((fs::path(data) / "lc65k/additions").string());
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        folders.push_back((fs::path(home) / ".local/share/lc65k/additions").string());
    return folders;
}

void LCSetAdditionJournal(std::string folder) { JournalFolder() = std::move(folder); }

std::vector<std::string> LCLeftOutAdditions()
{
    if (JournalFolder().empty())
        return {};
    // Takes in a mark from an earlier start first, so the answer includes the Addition that ended
    // it. This must not run while an Addition is being loaded, as the live mark would look like a
    // leftover.
    TakeLoadingMark();
    return ReadLines(LeftOutList());
}

lc::ErrCode LCAllowLeftOutAddition(const std::string& path)
{
    std::vector<std::string> leftOut = LCLeftOutAdditions();
    const auto kept = std::remove_if(leftOut.begin(), leftOut.end(), [&](const std::string& line) {
        return path.empty() || line == path;
    });
    // Nothing matched, so the file is not rewritten.
    if (kept == leftOut.end())
        return lc::kNoErr;
    leftOut.erase(kept, leftOut.end());
    return WriteLines(LeftOutList(), leftOut);
}

std::size_t LCLoadAdditionSet(const std::vector<std::string>& folders,
                              std::vector<std::string>* refused)
{
    LCUnloadAdditionSet();
    // Read before this load writes its first mark, so a mark found here comes from an earlier
    // start.
    const std::vector<std::string> leftOut = LCLeftOutAdditions();
    auto refuse = [&](const fs::path& path, const std::string& why) {
        if (refused)
            refused->push_back(path.string() + ": " + why);
    };
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/')
            continue;
        std::error_code error;
        std::vector<fs::path> files;
        // A folder that is missing or can't be opened yields no entries and adds nothing to the
        // refusals.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".add")
                files.push_back(entry.path());
        // Directory order is unspecified. Sorting makes it repeatable which of two Additions with
        // the same name is kept: the first by path, and an earlier folder before a later one.
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            // Has to come before the load, because dlopen already runs the library's initialisers.
            if (std::string why = LCAdditionFileRefusal(path.c_str()); !why.empty()) {
                refuse(path, why);
                continue;
            }
            if (std::find(leftOut.begin(), leftOut.end(), path.string()) != leftOut.end()) {
                refuse(path, kAdditionLeftOutReason);
                continue;
            }
            // Until the Addition is in the set or refused, the mark names it: should it end
            // the program meanwhile, the next start leaves it out.
            const bool marked = MarkLoading(path.string());
            std::uint32_t handle = 0;
            if (LCLoadAddition(path.c_str(), &handle) != lc::kNoErr) {
                if (marked)
                    UnmarkLoading();
                refuse(path, "not a library that loads");
                continue;
            }
            const auto* descriptor = static_cast<const LCADDITIONDESC*>(
                LCAdditionEntry(handle, "LCAdditionDescriptor"));
            const auto message =
                reinterpret_cast<LCAdditionMessageProc>(LCAdditionEntry(handle, "LCAdditionMessage"));
            std::string why;
            // The name is read only once the descriptor has passed. When all these tests pass,
            // `why` is still empty, which is what lets the Addition in.
            if (LCCheckAdditionDescriptor(descriptor, &why)) {
                if (!message)
                    why = "no message entry";
                else if (NameTaken(descriptor->name))
                    why = "another Addition has its name";
                else if (RecordOf(handle))
                    why = "loaded already";
            }
            if (!why.empty()) {
                refuse(path, why);
                // Gives back the use LCLoadAddition counted. If a folder is listed twice, its
                // Addition reaches two uses, is refused for its name and drops back to one here,
                // so the first record's library stays open.
                LCUnloadAddition(handle);
                if (marked)
                    UnmarkLoading();
                continue;
            }
            LCAdditionRecord record = RecordFrom(handle, *descriptor, message);
            record.path = path.string();
            Set().push_back(std::move(record));
            if (marked)
                UnmarkLoading();
        }
    }
    return Set().size();
}

void LCUnloadAdditionSet()
{
    while (!Set().empty()) {
        // A copy, since the handle and path are still needed after the record is popped. Records
        // go in reverse order of loading.
        const LCAdditionRecord record = Set().back();
        // Ends the registrations first, so no later event is delivered to an Addition on its way
        // out.
        for (const LCAdditionRecord::Registration& r : record.events)
            lc::IgnoreCode(LCRemoveEventListener(r.listener), "issued for this Addition");
        // The record is still in the set at this point, so the listener can look the handle up.
        if (g_unloadListener)
            g_unloadListener(record.handle);
        // Popped before the library closes, so the set never holds a message pointer into unloaded
        // code.
        Set().pop_back();
        // An empty path marks an in-process Addition, which has no library to close.
        if (!record.path.empty())
            LCUnloadAddition(record.handle);
    }
}

std::size_t LCAdditionCount() { return Set().size(); }

const LCAdditionRecord* LCAdditionAt(std::size_t index)
{
    return index < Set().size() ? &Set()[index] : nullptr;
}

std::int32_t LCFindAddition(const char* name)
{
    if (!name)
        return -1;
    for (std::size_t i = 0; i < Set().size(); ++i)
        if (Set()[i].name == name)
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t LCSendAddition(std::size_t index, std::int32_t message, void* param)
{
    if (index >= Set().size())
        return kErrAdditionUnknown;
    // Handle and entry are copied out before the call, because the Addition may call back and
    // change the set, leaving the index pointing elsewhere.
    const std::uint32_t handle = Set()[index].handle;
    const LCAdditionMessageProc proc = Set()[index].message;
    // If A's call leads to a send to B, the stack is A, B and B is running; once B returns, the
    // pop makes A the running one again.
    Running().push_back(handle);
    const std::int32_t answer = proc(message, param, LCXvtMgr_Manager());
    Running().pop_back();
    return answer;
}

std::int32_t LCSendAdditionByHandle(std::uint32_t handle, std::int32_t message, void* param)
{
    for (std::size_t i = 0; i < Set().size(); ++i)
        if (Set()[i].handle == handle)
            return LCSendAddition(i, message, param);
    return kErrAdditionUnknown;
}

std::uint32_t LCRunningAddition() { return Running().empty() ? 0 : Running().back(); }

// With a null `value` this only tells whether the Addition exists. On false, *value is left
// untouched.
bool LCGetAdditionValue(std::uint32_t handle, std::uint32_t* value)
{
    const LCAdditionRecord* r = RecordOf(handle);
    if (r && value)
        *value = r->value;
    return r != nullptr;
}

bool LCSetAdditionValue(std::uint32_t handle, std::uint32_t value)
{
    LCAdditionRecord* r = RecordOf(handle);
    if (r)
        r->value = value;
    return r != nullptr;
}

namespace {

// The listener context carries the handle itself, not a record pointer, because records move when
// the set's vector grows.
std::int32_t DeliverToAddition(std::int32_t event, void* data, void* context)
{
    // Lives only for this call, so an Addition must not keep the pointer.
    LCADDITIONEVENT param{event, data};
    const auto handle = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(context));
    const std::int32_t answer = LCSendAdditionByHandle(handle, kAddMsgEvent, &param);
    // An Addition that is gone answers 0, the same as Dispatch gives when no listener vetoes.
    return answer == kErrAdditionUnknown ? 0 : answer;
}

}  // namespace

lc::ErrCode LCRegisterAdditionEvent(std::uint32_t handle, std::int32_t event)
{
    LCAdditionRecord* r = RecordOf(handle);
    if (!r)
        return kErrAdditionUnknown;
    for (const LCAdditionRecord::Registration& at : r->events)
        if (at.event == event)
            return lc::kNoErr;
    std::uint32_t listener = 0;
    if (lc::ErrCode err = LCAddEventListenerFor(event, &DeliverToAddition,
                                                reinterpret_cast<void*>(std::uintptr_t{handle}),
                                                &listener);
        err != lc::kNoErr)
        return err;
    // Recorded only after the dispatch accepted it, so a failed attempt can be made again and is
    // not taken for a duplicate.
    r->events.push_back({event, listener});
    return lc::kNoErr;
}

lc::ErrCode LCUnregisterAdditionEvent(std::uint32_t handle, std::int32_t event)
{
    LCAdditionRecord* r = RecordOf(handle);
    if (!r)
        return kErrAdditionUnknown;
    for (auto at = r->events.begin(); at != r->events.end(); ++at)
        if (at->event == event) {
            lc::IgnoreCode(LCRemoveEventListener(at->listener), "issued for this Addition");
            // Erasing invalidates the iterator, so the loop is left at once; registering allows
            // one entry per event, so there is no second to find.
            r->events.erase(at);
            return lc::kNoErr;
        }
    return lc::kErrRefused;
}

void LCSetAdditionUnloadListener(void (*listener)(std::uint32_t)) { g_unloadListener = listener; }

// Answers 0 when refused, which no accepted Addition gets: the first handle is 0x80000000.
std::uint32_t LCAddAdditionInProcess(const LCADDITIONDESC& descriptor,
                                     LCAdditionMessageProc message)
{
    if (!message || !LCCheckAdditionDescriptor(&descriptor, nullptr) || NameTaken(descriptor.name))
        return 0;
    const std::uint32_t handle = g_nextInProcess++;
    Set().push_back(RecordFrom(handle, descriptor, message));
    return handle;
}
