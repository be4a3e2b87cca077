// The book list. A book is a list of entries (type 30) in one publication's store; each entry
// names a publication file. The operations here read and edit such a list, check that its
// files are there (VerifyBookList), and walk the publications it names, making each current in
// turn (ForEachBookPub), which the renumbering and the copy of the list into the book build on.
//
// A walk releases the publication current at its start into its store and makes it current
// again by store at the end, whatever happened in between. An entry that names the start
// publication itself is visited by store as well: its file is open already, and opening it a
// second time would find it in use.
//
// A file of the book that is missing or cannot be read as a publication is named to the user
// (ShellServices::bookFileAlert) and skipped; the walk goes on with the others. Only the user
// (Cancel in the locate dialog), a locate dialog that cannot be run, or a failure that is not
// the file's own stop a walk.
#include "text/BookList.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Files.h"
#include "store/BookNumbering.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/PushPop.h"
#include "store/StoreLists.h"
#include "store/services/LinkServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sent by FinishBookCommand only where the list goes in because page numbers are kept or the book
// is trivial; the two renumbering outcomes return without it.
constexpr std::int32_t kBookListChangedEvent = 31;
constexpr std::int16_t kUndoKindBookList = 30;
constexpr std::int16_t kQueryYes = 6;
constexpr std::uint16_t kPrintRecordBookPass = 0x02;   // first byte of the print record
// The two masks split the low byte between the sender and the receiver in CopyBookListToBook: 0x80
// stays as the receiving publication has it, the rest comes from the start publication. Own
// options 0x81 and sent options 0x02 give 0x82.
constexpr std::uint16_t kCopiedOptionBits = 0x7F;
constexpr std::uint16_t kOwnOptionBits = 0x80;

// A list handle closed when the scope ends.
class ListScope {
public:
    ListScope() = default;
    // The result of the close is dropped, so whoever writes through the handle has to report its
    // own errors before the scope ends.
    ~ListScope() { lc::IgnoreCode(CloseStoreList(&m_list), "a read or finished list"); }
    // Two copies would both close the same handle.
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;
    // Meant for one OpenStoreList per scope: a second open through this address would overwrite
    // the first handle, which then stays open.
    HSTORELIST* Out() { return &m_list; }
    HSTORELIST get() const { return m_list; }

private:
    HSTORELIST m_list = 0;
};

bool IsUntitled(const _FILESPEC& spec)
{
    return (spec.flags & kSpecNoOwnFile) != 0;
}

// Whether both specs name the same publication: the same file, or both the untitled
// publication (which has no file yet, so only its own entry carries the flag).
bool SameBookFile(const _FILESPEC& a, const _FILESPEC& b)
{
    // An untitled publication has no path to compare, so the flag alone decides. One untitled and
    // one titled spec are different publications, whatever their path bytes hold.
    if (IsUntitled(a) || IsUntitled(b))
        return IsUntitled(a) && IsUntitled(b);
    // Any answer other than 1, an error included, counts as a different file.
    return VMSameFile(&a, &b) == 1;
}

std::string PathOf(const _FILESPEC& spec)
{
    // The path may fill the whole array without a terminator, so the search and the copy are both
    // bounded by the array size.
    const char* end = static_cast<const char*>(std::memchr(spec.path, '\0', kFileSpecPathSize));
    return end ? std::string(spec.path, end) : std::string(spec.path, kFileSpecPathSize);
}

bool FileExists(const _FILESPEC& spec)
{
    const std::string path = PathOf(spec);
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A folder under that name does not count as the file, and neither does a path whose
    // attributes cannot be read for whatever reason.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

enum class FileState { Present, Missing, Unreadable };

// What the book finds at an entry's file. The start publication and publications open in a
// window are there; so is a file another program holds. A file that is there but holds no
// readable store is unreadable.
FileState ProbeBookFile(const _FILESPEC& spec, HSTORE start, const ShellServices& shell)
{
    // The tests run from the one that needs no path to the one that opens the file. An untitled
    // spec has to be settled first, because FileExists would call its missing file absent.
    if (IsUntitled(spec))
        return FileState::Present;
    // `start` may be 0, in which case no publication is exempt from the tests on disk.
    if (const _FILESPEC* own = start ? FSGetFileSpec(start) : nullptr;
        own && SameBookFile(spec, *own))
        return FileState::Present;
    if (!FileExists(spec))
        return FileState::Missing;
    std::uint32_t pub = 0;
    // With a single publication open there is no other window to find, so the search is left out.
    if (shell.countOpenPubs() > 1 && shell.findPubWindowByFile(&spec, &pub))
        return FileState::Present;
    // The read of the file type wants a marked spec. The mark goes on a copy, which leaves the
    // caller's entry as it is in the list.
    _FILESPEC probe = spec;
    probe.mark = kFileSpecMark;
    std::uint32_t type = 0;
    const lc::ErrCode err = FSReadFileType(&probe, &type);
    if (err == lc::kNoErr || err == kErrFileInUse)
        return FileState::Present;
    return FileState::Unreadable;
}

// Whether a failure to make an entry's publication current is the file's own (it is skipped)
// rather than the program's (the walk stops).
bool IsFileFailure(lc::ErrCode err)
{
    // WalkBook asks this after a push by file has failed. A code that is not listed ends the whole
    // walk, so a new store error that concerns a single file has to be added here or one bad file
    // keeps the remaining publications from being visited.
    switch (err) {
    case kErrPushFileUnreachable:
    case kErrSeekFailed:
    case kErrSpecNotMarked:
    case kErrNotOpened:
    case kErrNotCompoundFile:
    case kErrFileInUse:
    case kErrStoreNotStore:
    case kErrStoreDamaged:
    case kErrStoreNewerLayout:
    case kErrStoreForeignOrder:
    case kErrStoreFileInUse:
    case kErrStoreFileReadOnly:
    case kErrStoreNotWritable:
        return true;
    default:
        return false;
    }
}

void TellAboutFile(const ShellServices& shell, std::int16_t what, const _FILESPEC& spec)
{
    // The path string is a temporary that lives until the alert returns; the service must not hold
    // on to the pointer.
    shell.bookFileAlert(what, PathOf(spec).c_str());
}

// Sets bit 0x02 of the first byte of the current publication's print record, when it has one:
// the publication prints as a part of a book.
lc::ErrCode MarkPrintRecordForBook()
{
    std::int16_t id = CurrentPub().settings.printListId;
    if (id <= 0)
        return lc::kNoErr;   // the store gives out 1..32767: no print record
    // Throughout these operations a list that is to be changed is opened with 1 and a list that is
    // only read with 0.
    ListScope list;
    if (lc::ErrCode err = OpenStoreList(CurrentPub().store, id, 1, list.Out()); err != lc::kNoErr)
        return err;
    // A print record list without elements is treated like no print record, since there is no
    // first byte to set.
    if (FSGetListElementCount(list.get()) == 0)
        return lc::kNoErr;
    std::uint8_t* record = nullptr;
    if (lc::ErrCode err = FSReadElement(list.get(), 0, &record, nullptr); err != lc::kNoErr)
        return err;
    // The bit is added to what the byte holds, so 0x01 becomes 0x03 and a second pass over the
    // same publication leaves it unchanged.
    record[0] = static_cast<std::uint8_t>(record[0] | kPrintRecordBookPass);
    FSSetListChanged(list.get());
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list.get()));
    // The element is released even when marking its block failed, otherwise it would stay held.
    // The earlier error is the one reported.
    if (lc::ErrCode released = FSReleaseElement(list.get()); err == lc::kNoErr)
        err = released;
    return err;
}

// The walk of ForEachBookPub; the verification walks without touching the not-found flags.
lc::ErrCode WalkBook(HSTORE store, std::int16_t listId, std::int16_t toolState, BookWalkSave save,
                     bool clearNotFound, const BookPubVisitor& visit)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // The entries are copied into memory before anything is switched. The loop therefore holds no
    // handle on the list while publications come and go, and SetBookEntryNotFound can open the
    // same list by id in between.
    std::vector<BookEntry> entries;
    if (lc::ErrCode err = ReadBookList(store, listId, &entries); err != lc::kNoErr)
        return err;
    // Returning here, before the start publication is released, means an empty or absent list
    // causes no switch at all.
    if (entries.empty())
        return lc::kNoErr;

    const HSTORE start = CurrentPub().store;
    // The file spec is copied out while the start publication is still current, so the comparisons
    // in the loop do not lean on a pointer into a store that has been released.
    _FILESPEC startSpec{};
    if (const _FILESPEC* own = start ? FSGetFileSpec(start) : nullptr)
        startSpec = *own;
    // With no current publication there is nothing to release here and nothing to bring back at
    // the end.
    if (start) {
        if (lc::ErrCode err = PopCurrentPub(1, 0, 0, 0, nullptr, 0); err != lc::kNoErr)
            return err;
    }

    // Once the start publication is released, errors travel in `result` and the loop is left by
    // break or by its condition. A return from inside the loop would skip the push at the end and
    // leave the caller without its publication.
    lc::ErrCode result = lc::kNoErr;
    for (std::size_t i = 0; i < entries.size() && result == lc::kNoErr; ++i) {
        const BookEntry& entry = entries[i];
        const auto index = static_cast<std::int32_t>(i);
        // A flagged entry is passed over in this walk, and with clearNotFound its flag is taken
        // off for the next one. With entries A, B and C and B flagged, this walk visits A and C;
        // the next one tries all three unless a verification has flagged B again.
        if ((entry.flags & kBookEntryNotFound) != 0) {
            if (clearNotFound)
                result = SetBookEntryNotFound(store, listId, index, false);
            continue;
        }
        _FILESPEC spec = BookEntrySpec(entry);
        const bool isStart = start && SameBookFile(spec, startSpec);
        // The `save` choice plays no part on this branch: the publication is pushed and popped by
        // store, with no file opened or closed.
        if (isStart) {
            if (result = PushCurrentPub(1, 0, start, nullptr, 0, 0, nullptr, 0);
                result != lc::kNoErr)
                break;
            BookPubVisit v{index, &entry, true, start};
            // An empty visitor is allowed; each publication is then merely made current and
            // released again.
            result = visit ? visit(v) : lc::kNoErr;
            // The pop has to match the push even after a failed visit. Its own error counts only
            // when the visit succeeded, so the first cause reaches the caller.
            const lc::ErrCode released = PopCurrentPub(1, 0, 0, 0, nullptr, 0);
            if (result == lc::kNoErr)
                result = released;
            continue;
        }
        // The push by file takes a marked spec, as the type read in ProbeBookFile does; `spec` is
        // a copy, so the entry handed to the visitor is unaffected.
        spec.mark = kFileSpecMark;
        HGLOBAL saved = 0;
        if (lc::ErrCode err = PushCurrentPub(0, 0, 0, &spec, toolState, 1, &saved, 0);
            err != lc::kNoErr) {
            // Nothing was pushed, so both ways out skip the pop. A failure of the file itself
            // leaves `result` clean and the loop goes on with the next entry; any other failure
            // ends it.
            if (!IsFileFailure(err)) {
                result = err;
                break;
            }
            // The code of the failed push does not choose the text: a file that is on disk is
            // reported as damaged, one that is not as missing.
            TellAboutFile(*shell, FileExists(spec) ? kBookFileDamaged : kBookFileMissing, spec);
            continue;
        }
        // The store is known only after the push has opened the file, and the pop below needs it
        // to name what it closes.
        const HSTORE pubStore = CurrentPub().store;
        BookPubVisit v{index, &entry, false, pubStore};
        result = visit ? visit(v) : lc::kNoErr;
        // Changes are kept only after a visit that succeeded. A visitor that fails halfway gets
        // its publication closed with keep 0, even under IfChanged.
        const std::int16_t keep =
            save == BookWalkSave::IfChanged && result == lc::kNoErr ? 1 : 0;
        const lc::ErrCode popped = PopCurrentPub(0, pubStore, keep, 0, &saved, 0);
        if (result == lc::kNoErr)
            result = popped;
    }

    // This runs after success, failure and cancel alike. An error from the loop outranks one from
    // bringing the start publication back.
    if (start) {
        const lc::ErrCode back = PushCurrentPub(1, 1, start, nullptr, 0, 0, nullptr, 0);
        if (result == lc::kNoErr)
            result = back;
    }
    return result;
}

// ---- The one-level undo of an installed book list ------------------------------------------

struct BookListUndo {
    // True while the record describes a change that can still be undone or redone; the hook and
    // the finaliser both do nothing to the lists without it.
    bool pending = false;
    // Tells which of the two lists is in place: false for newId, true for oldId. The other one is
    // the list that goes when the record becomes final.
    bool undone = false;
    // Both list ids are valid in this store only, which is why the hook compares it with the
    // current publication.
    HSTORE store = 0;
    // -1 stands for no book list, both here and in newId.
    std::int16_t oldId = -1;
    std::int16_t newId = -1;
    std::uint16_t oldOptions = 0;
    std::uint16_t newOptions = 0;
};
BookListUndo& UndoRecord()
{
    // There is one record for the whole program, not one per publication, so a book change in a
    // second publication makes the change in the first one final.
    static BookListUndo record;
    return record;
}

void UndoBookListHook();

void FinaliseBookListUndo()
{
    BookListUndo& u = UndoRecord();
    if (!u.pending)
        return;
    // The list that is not in use is the one to delete. After a change from list 5 to list 9 that
    // is 5; if the change has been undone it is 9.
    std::int16_t unused = u.undone ? u.newId : u.oldId;
    lc::IgnoreCode(DeleteStoreList(u.store, &unused), "a list left over is only unused space");
    // Clearing `pending` with the rest turns a second call into a no-op, so the same id is not
    // deleted twice.
    u = BookListUndo{};
}

void SetBookListUndo()
{
    const ToolsServices* tools = nullptr;
    // Without the tools services no undo is offered. The record stays pending and its unused list
    // is deleted at the next book change.
    if (GetServices(&tools) != lc::kNoErr)
        return;
    const BookListUndo& u = UndoRecord();
    // The same hook serves both directions; only the menu text depends on the state, offering redo
    // after an undo. It is registered again after each use for that reason.
    tools->setUndo(kUndoKindBookList,
                   static_cast<std::int16_t>(u.undone ? kBookRedoString : kBookUndoString),
                   &UndoBookListHook, &FinaliseBookListUndo);
}

void UndoBookListHook()
{
    BookListUndo& u = UndoRecord();
    // The ids in the record would name unrelated lists in another publication's store, so the hook
    // refuses to act unless the right publication is current.
    if (!u.pending || CurrentPub().store != u.store) {
        lc::IgnoreCode(lc::Fail(lc::kErrRefused), "an undo hook has no caller to answer");
        return;
    }
    // Undo and redo are one toggle. Neither list is deleted here, because the next use of the hook
    // may need the other one.
    u.undone = !u.undone;
    {
        // The braces end the change object before the store is marked and the undo text is set
        // anew.
        CurrentPubChange change;
        change->settings.bookListId = u.undone ? u.oldId : u.newId;
        change->settings.bookIndexOptions = u.undone ? u.oldOptions : u.newOptions;
    }
    lc::IgnoreCode(FSMarkModified(u.store), "the state record is written with the publication");
    SetBookListUndo();
}

// Makes list `newId` (-1: none) the current publication's book list with `options`. With undo
// the old list stays until the undo record becomes final; without, it is deleted now.
void InstallBookList(std::int16_t newId, std::uint16_t options, bool undo)
{
    // The old id and options have to be read before the change below replaces them; they are what
    // undo puts back or what is deleted.
    const HSTORE store = CurrentPub().store;
    std::int16_t oldId = CurrentPub().settings.bookListId;
    const std::uint16_t oldOptions = CurrentPub().settings.bookIndexOptions;
    {
        CurrentPubChange change;
        change->settings.bookListId = newId;
        change->settings.bookIndexOptions = options;
    }
    lc::IgnoreCode(FSMarkModified(store), "the state record is written with the publication");
    if (undo) {
        // The record of an earlier book change becomes final first.
        FinaliseBookListUndo();
        // The finaliser works on this same record. Filled in any earlier, it would describe the
        // present change and the finaliser would delete the list that undo has to restore.
        BookListUndo& u = UndoRecord();
        u = BookListUndo{true, false, store, oldId, newId, oldOptions, options};
        SetBookListUndo();
        return;
    }
    // Installing the list that is already in place changes the options alone. Without this test
    // the list just installed would be deleted.
    if (oldId != newId)
        lc::IgnoreCode(DeleteStoreList(store, &oldId), "a list left over is only unused space");
}

}  // namespace

// ---- Options and names --------------------------------------------------------------------

std::uint16_t BookOptionsOf(const DEFAULTSREC* settings)
{
    // A stored value of 0 means that no options were set, so a publication cannot express "all
    // bits off"; it reads as the defaults.
    if (!settings || settings->bookIndexOptions == 0)
        return kBookDefaultOptions;
    return settings->bookIndexOptions;
}

std::uint16_t WithBookNumbering(std::uint16_t options, std::uint16_t choice)
{
    // Of the old options only bits 0x10 to 0x80 survive, and of the choice only the bits inside
    // the mask. Options of 0x0183 contribute just 0x80, to which the chosen numbering is added.
    return static_cast<std::uint16_t>((options & 0xF0) | (choice & kBookNumberingMask));
}

std::int16_t CurrentBookListId()
{
    // Without a current store the answer is -1, the same value that a publication without a book
    // gives.
    return CurrentPub().store ? CurrentPub().settings.bookListId : std::int16_t{-1};
}

std::uint16_t CurrentBookOptions()
{
    return BookOptionsOf(&CurrentPub().settings);
}

bool IsOfferedBookFileType(std::uint32_t fileType)
{
    // This is the narrower of the two sets: BookDialogInsert adds only these types, while
    // VerifyBookList accepts the wider set of IsBookFileType in a list that already exists.
    return fileType == VMMakeFileType("G65") || fileType == VMMakeFileType("T65");
}

bool IsBookFileType(std::uint32_t fileType)
{
    return IsOfferedBookFileType(fileType) || fileType == VMMakeFileType("LC6") ||
           fileType == VMMakeFileType("GT6");
}

std::uint32_t FileTypeOfSpec(const _FILESPEC& spec)
{
    // The type sits in the spec as four bytes with the lowest first, so it is loaded and stored
    // through the byte order helpers and not as a plain integer.
    return lc::LoadLE32(spec.fileType);
}

lc::ErrCode MakeBookFileSpec(const char* path, _FILESPEC* spec)
{
    // The caller's spec is cleared at once and filled only at the very end, so after a failure it
    // holds an empty spec and not a half-made one.
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    *spec = _FILESPEC{};
    _FILESPEC made{};
    if (lc::ErrCode err = VMMakeFileSpec(&made, path, 0); err != lc::kNoErr)
        return err;
    made.mark = kFileSpecMark;
    std::uint32_t type = 0;
    // Here a file in use is a failure like any other, unlike in ProbeBookFile: without its type no
    // complete spec can be made.
    if (lc::ErrCode err = FSReadFileType(&made, &type); err != lc::kNoErr)
        return err;
    lc::StoreLE32(made.fileType, type);
    *spec = made;
    return lc::kNoErr;
}

// The result points into `entry`, or to a constant empty text for the untitled publication, so it
// must not outlive the entry.
const char* BookEntryName(const BookEntry& entry)
{
    if ((entry.spec.flags & kSpecNoOwnFile) != 0)
        return "";
    const char* path = entry.spec.path;
    const std::size_t length = strnlen(path, kFileSpecPathSize - 1);
    const char* name = path;
    // The name starts after the last '/', so "C:/books/one" gives "one". A path without '/' is
    // returned whole, and one that ends in '/' gives an empty name.
    for (std::size_t i = 0; i < length; ++i)
        if (path[i] == '/')
            name = path + i + 1;
    return name;
}

// ---- Entries of an open list --------------------------------------------------------------

std::int32_t BookEntryCount(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// On every failure with a valid pointer the entry comes back cleared, so a caller does not go on
// with bytes of an earlier read.
lc::ErrCode ReadBookEntry(HSTORELIST list, std::int32_t index, BookEntry* entry)
{
    if (!entry)
        return lc::Fail(lc::kErrRefused);
    *entry = BookEntry{};
    if (index < 0 || index >= BookEntryCount(list))
        return lc::Fail(kErrStoreNoElement);
    lc::ErrCode err = FSReadBytes(list, index, 1, entry);
    if (err != lc::kNoErr)
        *entry = BookEntry{};
    return err;
}

lc::ErrCode WriteBookEntry(HSTORELIST list, std::int32_t index, const BookEntry& entry)
{
    if (index < 0 || index >= BookEntryCount(list))
        return lc::Fail(kErrStoreNoElement);
    std::uint8_t* record = nullptr;
    // The pointer refers to the element inside the list and is good until FSReleaseElement. The
    // copy and the marking of the current block therefore both happen before the release.
    if (lc::ErrCode err = FSReadElement(list, index, &record, nullptr); err != lc::kNoErr)
        return err;
    std::memcpy(record, &entry, sizeof entry);
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}

lc::ErrCode InsertBookEntry(HSTORELIST list, std::int32_t index, const _FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t count = BookEntryCount(list);
    // Any index outside the list means the end, which the store writes as -2. In a list of 3
    // entries, index 1 makes the new entry number 1, while 3 and -1 both append.
    const std::int32_t at = index < 0 || index >= count ? -2 : index;
    std::uint8_t* record = nullptr;
    if (lc::ErrCode err = FSInsertElements(list, at, 1, 1, &record); err != lc::kNoErr)
        return err;
    // Only the spec is filled in; the other fields of the entry stay as the insertion made them.
    std::memcpy(record + offsetof(BookEntry, spec), spec, sizeof(_FILESPEC));
    FSSetListChanged(list);
    lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(list));
    if (lc::ErrCode released = FSReleaseElement(list); err == lc::kNoErr)
        err = released;
    return err;
}

lc::ErrCode DeleteBookEntry(HSTORELIST list, std::int32_t index)
{
    if (index < 0 || index >= BookEntryCount(list))
        return lc::Fail(kErrStoreNoElement);
    // The second argument picks the operation: as used here, 1 removes elements, 2 copies them
    // into another list and 3 moves them within the list.
    if (lc::ErrCode err = FSChangeElements(list, 1, index, 1, 0, 0); err != lc::kNoErr)
        return err;
    FSSetListChanged(list);
    return lc::kNoErr;
}

lc::ErrCode MoveBookEntry(HSTORELIST list, std::int32_t index, std::int32_t newIndex)
{
    const std::int32_t count = BookEntryCount(list);
    // Moving in an empty list is no error, whatever the indexes. In a list with entries a negative
    // index is refused, while one past the end is cut back to the last entry.
    if (count == 0 || index < 0 || newIndex < 0)
        return count == 0 ? lc::kNoErr : lc::Fail(lc::kErrRefused);
    const std::int32_t from = std::min(index, count - 1);
    const std::int32_t to = std::min(newIndex, count - 1);
    if (from == to)
        return lc::kNoErr;
    // The store counts the target among the elements as they were before the move.
    const std::int32_t before = to > from ? (to + 1 >= count ? -2 : to + 1) : to;
    // In a list A B C D, moving 0 to 2 names element 3 as the target and gives B C A D. Moving 0
    // to 3 has no element after it and uses -2, the end. Moving 3 to 1 names element 1 itself and
    // gives A D B C.
    if (lc::ErrCode err = FSChangeElements(list, 3, from, 1, 0, before); err != lc::kNoErr)
        return err;
    FSSetListChanged(list);
    return lc::kNoErr;
}

// Not finding the file is a success with *index at -1, so callers must look at the index as well
// as at the code. If the file is listed twice the first entry is given.
lc::ErrCode FindBookEntry(HSTORELIST list, const _FILESPEC* spec, std::int32_t* index)
{
    if (!spec || !index)
        return lc::Fail(lc::kErrRefused);
    *index = -1;
    const std::int32_t count = BookEntryCount(list);
    for (std::int32_t i = 0; i < count; ++i) {
        BookEntry entry;
        if (lc::ErrCode err = ReadBookEntry(list, i, &entry); err != lc::kNoErr)
            return err;
        if (SameBookFile(BookEntrySpec(entry), *spec)) {
            *index = i;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

// ---- Whole lists --------------------------------------------------------------------------

lc::ErrCode ReadBookList(HSTORE store, std::int16_t listId, std::vector<BookEntry>* entries)
{
    if (!entries)
        return lc::Fail(lc::kErrRefused);
    entries->clear();
    // A publication without a book is an empty list here, not an error, and the walks rely on
    // that.
    if (listId <= 0)
        return lc::kNoErr;
    ListScope list;
    if (lc::ErrCode err = OpenStoreList(store, listId, 0, list.Out()); err != lc::kNoErr)
        return err;
    // The elements are read as raw bytes into BookEntry records, so a list of another type has to
    // be turned away before the read.
    if (FSGetListType(list.get()) != kBookListType)
        return lc::Fail(kErrStoreWrongType);
    const std::int32_t count = BookEntryCount(list.get());
    entries->resize(static_cast<std::size_t>(count));
    if (count > 0) {
        // All entries come in one read. If it fails the vector is emptied again, because resize
        // has already filled it with blank entries that would look like real ones.
        if (lc::ErrCode err = FSReadBytes(list.get(), 0, static_cast<std::uint32_t>(count),
                                          entries->data());
            err != lc::kNoErr) {
            entries->clear();
            return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode SetBookEntryNotFound(HSTORE store, std::int16_t listId, std::int32_t index,
                                 bool notFound)
{
    ListScope list;
    if (lc::ErrCode err = OpenStoreList(store, listId, 1, list.Out()); err != lc::kNoErr)
        return err;
    BookEntry entry;
    if (lc::ErrCode err = ReadBookEntry(list.get(), index, &entry); err != lc::kNoErr)
        return err;
    const std::uint16_t flags = notFound ? entry.flags | kBookEntryNotFound
                                         : entry.flags & ~kBookEntryNotFound;
    // An unchanged flag ends the call before anything is written, so the publication is not marked
    // modified for nothing.
    if (flags == entry.flags)
        return lc::kNoErr;
    entry.flags = flags;
    return WriteBookEntry(list.get(), index, entry);
}

lc::ErrCode ReplaceOwnBookEntry(HSTORE store, std::int16_t listId, const _FILESPEC* spec)
{
    if (!spec)
        return lc::Fail(lc::kErrRefused);
    if (listId <= 0)
        return lc::kNoErr;
    ListScope list;
    if (lc::ErrCode err = OpenStoreList(store, listId, 1, list.Out()); err != lc::kNoErr)
        return err;
    const std::int32_t count = BookEntryCount(list.get());
    for (std::int32_t i = 0; i < count; ++i) {
        BookEntry entry;
        if (lc::ErrCode err = ReadBookEntry(list.get(), i, &entry); err != lc::kNoErr)
            return err;
        // Only the first entry without a file of its own is replaced. Its place in the book and
        // its flags stay, and a list without such an entry is left alone.
        if ((entry.spec.flags & kSpecNoOwnFile) != 0) {
            entry.spec = *spec;
            return WriteBookEntry(list.get(), i, entry);
        }
    }
    return lc::kNoErr;
}

// ---- Verification -------------------------------------------------------------------------

lc::ErrCode VerifyBookList(HSTORE store, std::int16_t listId, std::int16_t* count,
                           std::int16_t openFlag)
{
    if (!count)
        return lc::Fail(lc::kErrRefused);
    *count = 0;
    if (listId <= 0)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    const LinkServices* links = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &links); err != lc::kNoErr)
        return err;

    // Indexes of the entries that will count. They come from the search for the files first and
    // are replaced by the result of the walk when openFlag asks for one.
    std::vector<std::int32_t> present;
    {
        // The handle closes with this block, before the walk further down opens the same list by
        // id.
        ListScope list;
        if (lc::ErrCode err = OpenStoreList(store, listId, 1, list.Out()); err != lc::kNoErr)
            return err;
        const std::int32_t entries = BookEntryCount(list.get());
        // Every file must be of a kind a book holds before any entry changes.
        for (std::int32_t i = 0; i < entries; ++i) {
            BookEntry entry;
            if (lc::ErrCode err = ReadBookEntry(list.get(), i, &entry); err != lc::kNoErr)
                return err;
            if (!IsBookFileType(FileTypeOfSpec(BookEntrySpec(entry)))) {
                shell->errorAlertWithReason(kAlertBookFileType, kErrBookNotPublication);
                // The user has already seen the alert, so the caller gets the cancel code, for
                // which CopyBookListToBook shows no second one.
                return kErrBookCancelled;
            }
        }
        // Once set it holds for all later entries: their files are still probed, but a missing one
        // is flagged without a question.
        bool skipAll = false;
        for (std::int32_t i = 0; i < entries; ++i) {
            BookEntry entry;
            if (lc::ErrCode err = ReadBookEntry(list.get(), i, &entry); err != lc::kNoErr)
                return err;
            const BookEntry original = entry;
            _FILESPEC spec = BookEntrySpec(entry);
            bool found = false;
            // The loop goes round until the file is found, is given up, or the user cancels. Each
            // new round probes `spec` afresh, which is how a retry or a newly chosen file is
            // examined.
            for (bool asking = true; asking;) {
                const FileState state = ProbeBookFile(spec, store, *shell);
                if (state == FileState::Present) {
                    found = true;
                    break;
                }
                // The locate dialog is not offered for a file that is there but unreadable; the
                // entry ends up flagged as not found.
                if (state == FileState::Unreadable) {
                    TellAboutFile(*shell, kBookFileDamaged, spec);
                    break;
                }
                // This test comes after the probe, so skipping all still finds the files that are
                // in place.
                if (skipAll)
                    break;
                _FILESPEC chosen{};
                const std::int16_t answer = shell->runBookLocateDialog(&spec, &chosen);
                // A break inside the switch leaves only the switch and leads to another probe. The
                // skip cases therefore clear `asking` to end the loop as well.
                switch (answer) {
                case kLocateChosen: {
                    std::int32_t listed = -1;
                    if (lc::ErrCode err = FindBookEntry(list.get(), &chosen, &listed);
                        err != lc::kNoErr)
                        return err;
                    // The entry itself may match, since the list still holds its old spec until
                    // the loop is over. A match at another position is a duplicate: `spec` stays
                    // as it was, and the dialog comes up again if the file is still missing.
                    if (listed >= 0 && listed != i) {
                        shell->errorAlertWithReason(kAlertBookDuplicate, kErrBookAlreadyListed);
                        break;
                    }
                    spec = chosen;
                    break;   // the chosen file is looked at like any other
                }
                case kLocateRetry:
                    break;
                case kLocateSkip:
                    asking = false;
                    break;
                case kLocateSkipAll:
                    skipAll = true;
                    asking = false;
                    break;
                case kLocateCancel:
                    // Entries before this one keep what was written for them; the present entry
                    // has not been touched yet.
                    return kErrBookCancelled;
                default:
                    // The dialog could not be run: asking again would only fail again.
                    TellAboutFile(*shell, kBookFileNoDialog, spec);
                    return kErrBookCancelled;
                }
            }
            // A newly chosen path is stored even if that file then proved unreadable and the entry
            // is flagged.
            entry.spec = spec;
            entry.flags = found ? entry.flags & ~kBookEntryNotFound
                                : entry.flags | kBookEntryNotFound;
            // Writing only entries that differ keeps a check that finds everything in place from
            // marking the publication modified.
            if (std::memcmp(&original, &entry, sizeof entry) != 0) {
                if (lc::ErrCode err = WriteBookEntry(list.get(), i, entry); err != lc::kNoErr)
                    return err;
            }
            if (found)
                present.push_back(i);
        }
    }

    if (openFlag && !present.empty()) {
        // Each publication found is made current and its links checked.
        std::vector<std::int32_t> missing;
        // This can be shorter than `present`: the walk reports and skips a publication that was
        // there for the probe but cannot be opened.
        std::vector<std::int32_t> visited;
        // The walk must leave the not-found flags alone, because they were set just above and
        // clearing them would undo the verification. Discard is used since the visit only checks.
        const lc::ErrCode err = WalkBook(
            store, listId, 0, BookWalkSave::Discard, false,
            [&](const BookPubVisit& visit) -> lc::ErrCode {
                visited.push_back(visit.index);
                const std::int16_t check = links->checkBookPubLinks();
                // The code stops the walk, which still brings the start publication back before it
                // returns.
                if (check == kBookLinksStop)
                    return kErrBookCancelled;
                if (check == kBookLinksMissing)
                    missing.push_back(visit.index);
                return lc::kNoErr;
            });
        // After a stop or a failure none of the entries collected in `missing` is flagged.
        if (err != lc::kNoErr)
            return err;
        for (std::int32_t index : missing)
            if (lc::ErrCode e = SetBookEntryNotFound(store, listId, index, true); e != lc::kNoErr)
                return e;
        // A publication the walk could not reach does not count either.
        present.clear();
        // With publications 0, 1 and 3 visited and links missing in 1, `present` becomes 0 and 3
        // and the count is 2.
        for (std::int32_t index : visited)
            if (std::find(missing.begin(), missing.end(), index) == missing.end())
                present.push_back(index);
    }
    *count = static_cast<std::int16_t>(std::min<std::size_t>(present.size(), INT16_MAX));
    // More than 32767 present entries are reported as 32767, the most that *count can hold.
    return lc::kNoErr;
}

// ---- Walks --------------------------------------------------------------------------------

lc::ErrCode ForEachBookPub(HSTORE store, std::int16_t listId, std::int16_t toolState,
                           BookWalkSave save, const BookPubVisitor& visit)
{
    // Passing true makes a not-found flag last for one such walk: the entry is skipped now and
    // tried again next time.
    return WalkBook(store, listId, toolState, save, true, visit);
}

lc::ErrCode RenumberBookPages(std::uint16_t options, std::int16_t listId, HSTORE store,
                              std::int16_t toolState, std::int16_t progress)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // The lambda holds this by reference and NextBookStartPage gets its address at every visit, so
    // the number is carried from one publication to the next. The order of the entries in the list
    // is therefore the order of the pages.
    std::int16_t start = 0;   // the first publication keeps its own first page number
    std::int32_t done = 0;
    return WalkBook(store, listId, toolState, BookWalkSave::IfChanged, true,
                    [&](const BookPubVisit&) -> lc::ErrCode {
                        if (lc::ErrCode err = NextBookStartPage(options, &start, 0, 1);
                            err != lc::kNoErr)
                            return err;
                        // The print record is marked in the same visit as the numbering, so that
                        // one opening and one save of the file cover both.
                        if (lc::ErrCode err = MarkPrintRecordForBook(); err != lc::kNoErr)
                            return err;
                        // Only publications that were visited and done count as steps; a file
                        // skipped by the walk does not move the progress.
                        if (progress)
                            static_cast<void>(shell->stepProgress(++done));
                        return lc::kNoErr;
                    });
}

lc::ErrCode CopyBookListToPub(HSTORELIST bookList)
{
    const HSTORE store = CurrentPub().store;
    // The target is whatever publication is current, normally the one a walk has just pushed,
    // while `bookList` is a handle on the list of another publication.
    if (!store || !bookList)
        return lc::Fail(lc::kErrRefused);
    std::int16_t newId = -1;
    if (lc::ErrCode err = NewStoreList(store, kBookListType, &newId); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    {
        ListScope copy;
        err = OpenStoreList(store, newId, 1, copy.Out());
        const std::int32_t count = BookEntryCount(bookList);
        // The entries are appended to the new list by the store; an empty source leaves the new
        // list empty and is no error.
        if (err == lc::kNoErr && count > 0)
            err = FSChangeElements(bookList, 2, 0, static_cast<std::uint32_t>(count), copy.get(),
                                   -2);
        // The flags describe what was found from the source publication. Left in the copy, they
        // would make the first walk from this publication skip those entries.
        for (std::int32_t i = 0; err == lc::kNoErr && i < count; ++i) {
            BookEntry entry;
            err = ReadBookEntry(copy.get(), i, &entry);
            if (err == lc::kNoErr && (entry.flags & kBookEntryNotFound) != 0) {
                entry.flags = static_cast<std::uint16_t>(entry.flags & ~kBookEntryNotFound);
                err = WriteBookEntry(copy.get(), i, entry);
            }
        }
    }
    // The copy's handle has been closed by the end of the block above, so the unfinished list can
    // be deleted by id.
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoreList(store, &newId), "the publication keeps its own list");
        return err;
    }
    // The old list goes only once the new one is complete.
    std::int16_t oldId = CurrentPub().settings.bookListId;
    // The change object is a temporary and ends with this statement, so the settings name the new
    // list before the old one is deleted.
    CurrentPubChange()->settings.bookListId = newId;
    lc::IgnoreCode(DeleteStoreList(store, &oldId), "a list left over is only unused space");
    return FSMarkModified(store);
}

lc::ErrCode CopyBookListToBook(HSTORE store, std::int16_t listId, std::int16_t toolState,
                               std::int16_t progress)
{
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &tools); err != lc::kNoErr)
        return err;
    std::int16_t count = 0;
    // With openFlag 0 the check looks for the files but does not open each one for its links;
    // `count` then sets the length of the progress display.
    lc::ErrCode err = VerifyBookList(store, listId, &count, 0);
    // Read before the walk, because during it CurrentPub() is the publication being visited and no
    // longer the source.
    const std::uint16_t options = BookOptionsOf(&CurrentPub().settings);
    bool progressShown = false;
    if (err == lc::kNoErr && progress) {
        // A progress display that cannot be shown does not stop the copy; it just leaves the later
        // progress calls out.
        progressShown = shell->beginProgress(0, 0, count) == lc::kNoErr;
        if (progressShown)
            static_cast<void>(shell->setProgressLine1(kBookCopyProgressString, nullptr, nullptr));
    }
    if (err == lc::kNoErr) {
        tools->exitToolMode(toolState);
        // One handle on the source list serves all visits. It is opened while the start
        // publication is still current and closed after the walk has brought it back.
        ListScope source;
        err = OpenStoreList(store, listId, 0, source.Out());
        std::int32_t done = 0;
        if (err == lc::kNoErr)
            err = WalkBook(store, listId, toolState, BookWalkSave::IfChanged, true,
                           [&](const BookPubVisit& visit) -> lc::ErrCode {
                               // The start publication is where the list comes from, so it needs
                               // no copy.
                               if (visit.isStartPub)
                                   return lc::kNoErr;
                               {
                                   // The braces end this change before CopyBookListToPub makes its
                                   // own change to the same settings.
                                   CurrentPubChange change;
                                   const std::uint16_t own = change->settings.bookIndexOptions;
                                   change->settings.bookIndexOptions = static_cast<std::uint16_t>(
                                       (own & kOwnOptionBits) | (options & kCopiedOptionBits));
                               }
                               if (lc::ErrCode e = CopyBookListToPub(source.get()); e != lc::kNoErr)
                                   return e;
                               if (progressShown)
                                   static_cast<void>(shell->stepProgress(++done));
                               return lc::kNoErr;
                           });
    }
    // The progress display is taken down on every outcome and before the alert below.
    if (progressShown)
        static_cast<void>(shell->endProgress());
    if (err != lc::kNoErr && err != kErrBookCancelled)
        shell->errorAlertWithReason(kAlertBookCopy, err);
    return err;
}

// ---- The Book command ---------------------------------------------------------------------

namespace {

// Whether the working list is the publication alone: empty, or just its own entry.
lc::ErrCode IsTrivialBook(HSTORELIST list, const _FILESPEC& own, bool* trivial)
{
    const std::int32_t count = BookEntryCount(list);
    *trivial = count == 0;
    // No entry is trivial and two or more are not, so only a single entry has to be read and
    // compared. A single entry that names another publication still makes a book.
    if (count != 1)
        return lc::kNoErr;
    BookEntry entry;
    if (lc::ErrCode err = ReadBookEntry(list, 0, &entry); err != lc::kNoErr)
        return err;
    *trivial = SameBookFile(BookEntrySpec(entry), own);
    return lc::kNoErr;
}

// What the command does with its working list once the dialog (or the caller) gave it.
lc::ErrCode FinishBookCommand(const ShellServices& shell, const ToolsServices& tools,
                              BookDialogRecord& record, std::int16_t workId,
                              std::int16_t interactive, std::int16_t toolState, bool* installed)
{
    HSTORE store = CurrentPub().store;
    bool trivial = false;
    // This has to come before the working list's handle is closed further down.
    if (lc::ErrCode err = IsTrivialBook(record.list, *record.ownSpec, &trivial); err != lc::kNoErr)
        return err;
    const bool keepNumbers = (record.options & kBookNumberingMask) == kBookKeepPageNumbers;
    if (keepNumbers || trivial) {
        // A trivial book is installed as no book at all, with id -1. *installed then stays false,
        // which tells BookCommand to delete the working list.
        InstallBookList(trivial ? std::int16_t{-1} : workId, record.options, true);
        *installed = !trivial;
        static_cast<void>(LCSetupAndDispatchEvent(kBookListChangedEvent, nullptr));
        return lc::kNoErr;
    }
    // Declining the question keeps the list and gives up only the renumbering, and the change can
    // be undone. A call that is not interactive renumbers without asking.
    if (interactive && shell.queryAlert(kBookRenumberQuery, nullptr) != kQueryYes) {
        InstallBookList(workId, record.options, true);
        *installed = true;
        return lc::kNoErr;
    }
    // The list is walked through its own handle-free reads: the dialog's handle is closed.
    lc::IgnoreCode(CloseStoreList(&record.list), "the list is read again by id");
    std::int16_t count = 0;
    // A cancel or failure here leaves *installed false: the old book list stays in place and the
    // working list is deleted by the caller.
    if (lc::ErrCode err = VerifyBookList(store, workId, &count, 0); err != lc::kNoErr)
        return err;
    const bool progressShown = shell.beginProgress(0, 0, count) == lc::kNoErr;
    if (progressShown)
        static_cast<void>(shell.setProgressLine1(kBookRenumberProgressString, nullptr, nullptr));
    // Failure ends the command without installing the list, although publications already visited
    // have been saved with their new numbers.
    lc::ErrCode err = RenumberBookPages(record.options, workId, store, toolState, 1);
    if (progressShown)
        static_cast<void>(shell.endProgress());
    if (err != lc::kNoErr)
        return err;
    // The renumbering has reached other publications, which the undo record does not cover, so
    // this path offers no undo. An earlier record must be settled before the old list is deleted:
    // with a change from 5 to 9 pending and new list 12, this call deletes 5 and the next one
    // deletes 9.
    FinaliseBookListUndo();
    InstallBookList(workId, record.options, false);
    tools.clearUndo();
    *installed = true;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode BookCommand(std::uint16_t commandFlags, std::int16_t interactive,
                        std::uint16_t options, std::int16_t count, const _FILESPEC* specs,
                        std::int16_t toolState)
{
    const ShellServices* shell = nullptr;
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &tools); err != lc::kNoErr)
        return err;
    const HSTORE store = CurrentPub().store;
    const _FILESPEC* ownSpecInStore = store ? FSGetFileSpec(store) : nullptr;
    if (!ownSpecInStore || (!interactive && count > 0 && !specs) || count < 0)
        return lc::Fail(lc::kErrRefused);
    // A copy, because the walks release the store while the record still points to this spec.
    const _FILESPEC own = *ownSpecInStore;
    const std::int16_t bookId = CurrentPub().settings.bookListId;

    // An untitled publication has no path under which the others could find it, so for it, as for
    // one without a book, the flag is passed over and the ordinary command runs.
    if ((commandFlags & kBookCommandCopyToBook) != 0 && bookId > 0 && !IsUntitled(own))
        return CopyBookListToBook(store, bookId, toolState, 1);

    // All editing happens on a working list, so a cancelled dialog leaves the publication's own
    // book list untouched.
    std::int16_t workId = -1;
    if (lc::ErrCode err = NewStoreList(store, kBookListType, &workId); err != lc::kNoErr)
        return err;
    BookDialogRecord record{0, 0, BookOptionsOf(&CurrentPub().settings), &own};
    bool installed = false;
    lc::ErrCode err = OpenStoreList(store, workId, 1, &record.list);
    if (err == lc::kNoErr) {
        if (bookId > 0) {
            ListScope book;
            err = OpenStoreList(store, bookId, 0, book.Out());
            const std::int32_t entries = BookEntryCount(book.get());
            if (err == lc::kNoErr && entries > 0)
                err = FSChangeElements(book.get(), 2, 0, static_cast<std::uint32_t>(entries),
                                       record.list, -2);
        } else {
            // A publication without a book starts out with itself as the only entry, which
            // IsTrivialBook recognises if nothing is added.
            err = InsertBookEntry(record.list, -2, &own);
        }
    }
    if (err == lc::kNoErr) {
        bool ok = false;
        if (interactive) {
            ok = shell->runBookDialog(&record) == 1;
        } else {
            // A list given by the caller counts as changed even if it equals the old one, so
            // FinishBookCommand runs for it.
            record.changed = 1;
            record.options = WithBookNumbering(record.options, options);
            // The working list was filled as for the dialog and has to be emptied before the
            // caller's files go in. Entry 0 is deleted until none is left, as the others move up
            // each time.
            while (err == lc::kNoErr && BookEntryCount(record.list) > 0)
                err = DeleteBookEntry(record.list, 0);
            for (std::int16_t i = 0; err == lc::kNoErr && i < count; ++i)
                err = InsertBookEntry(record.list, -2, &specs[i]);
            ok = err == lc::kNoErr;
        }
        if (err == lc::kNoErr && !ok)
            err = kErrBookCancelled;
        // OK without a change succeeds but installs nothing, so the working list is deleted below
        // and the book stays as it was.
        if (err == lc::kNoErr && record.changed)
            err = FinishBookCommand(*shell, *tools, record, workId, interactive, toolState,
                                    &installed);
    }
    lc::IgnoreCode(CloseStoreList(&record.list), "the working list is kept or deleted next");
    // Once installed, the list belongs to the publication's settings and must not be deleted here.
    // The handle is closed first in either case.
    if (!installed)
        lc::IgnoreCode(DeleteStoreList(store, &workId), "an unused list is only unused space");
    return err;
}

// ---- Dialog 33's commands -----------------------------------------------------------------

lc::ErrCode BookDialogInsert(BookDialogRecord* record, const _FILESPEC* spec,
                             std::int32_t* selected)
{
    if (!record || !spec || !selected)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    // The type is taken from the spec and not read from the file, so the caller has to pass a spec
    // with its type filled in, such as one from MakeBookFileSpec.
    if (!IsOfferedBookFileType(FileTypeOfSpec(*spec)))
        return lc::Fail(lc::kErrRefused);
    std::int32_t listed = -1;
    if (lc::ErrCode err = FindBookEntry(record->list, spec, &listed); err != lc::kNoErr)
        return err;
    if (listed >= 0) {
        shell->errorAlertWithReason(kAlertBookDuplicate, kErrBookAlreadyListed);
        return kErrBookAlreadyListed;
    }
    const std::int32_t count = BookEntryCount(record->list);
    // The new entry goes right after the selected one and becomes the selection. With 3 entries,
    // selection 0 gives position 1; with no selection it is 3, which InsertBookEntry takes as the
    // end.
    const std::int32_t at = *selected >= 0 && *selected < count ? *selected + 1 : count;
    if (lc::ErrCode err = InsertBookEntry(record->list, at, spec); err != lc::kNoErr)
        return err;
    *selected = at;
    record->changed = 1;
    return lc::kNoErr;
}

lc::ErrCode BookDialogRemove(BookDialogRecord* record, std::int32_t* selected)
{
    if (!record || !selected)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t count = BookEntryCount(record->list);
    if (*selected < 0 || *selected >= count)
        return lc::Fail(lc::kErrRefused);
    // The selection stays at its position and so falls on the entry that followed. `count` is from
    // before the deletion: with 3 entries, removing number 2 selects 1, and removing the only
    // entry leaves -1.
    if (lc::ErrCode err = DeleteBookEntry(record->list, *selected); err != lc::kNoErr)
        return err;
    *selected = std::min(*selected, count - 2);
    record->changed = 1;
    return lc::kNoErr;
}

lc::ErrCode BookDialogMove(BookDialogRecord* record, std::int32_t delta, std::int32_t* selected)
{
    if (!record || !selected)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t count = BookEntryCount(record->list);
    if (*selected < 0 || *selected >= count)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t target = *selected + delta;
    if (delta == 0 || target < 0 || target >= count)
        return lc::kNoErr;   // the first entry up, the last down: nothing changes
    // The target has been checked against the list, so MoveBookEntry does not cut it back and the
    // selection set below matches the entry's real place.
    if (lc::ErrCode err = MoveBookEntry(record->list, *selected, target); err != lc::kNoErr)
        return err;
    *selected = target;
    record->changed = 1;
    return lc::kNoErr;
}

void BookDialogSetNumbering(BookDialogRecord* record, std::uint16_t choice)
{
    if (!record)
        return;
    const std::uint16_t options = WithBookNumbering(record->options, choice);
    // Choosing the numbering already in force does not set `changed`; BookCommand would otherwise
    // install a list and offer an undo for nothing.
    if (options != record->options) {
        record->options = options;
        record->changed = 1;
    }
}
