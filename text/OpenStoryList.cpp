/*
 * Keeps the table of stories open in the story editor and of the windows that show them, and
 * carries out the story editor's commands on the current window. One slot list holds both: the
 * first m_storyCount slots pair a story with its number of windows, the slots after them pair a
 * window with its story, and the current window stands first among those. A story is entered with
 * AddOpenStory before its window with EnterStoryWindow, and leaves through RemoveOpenStory, which
 * deletes it, once its last window has gone. The free functions reach the list through
 * TheOpenStoryList, the windows through the story editor's service table, and cope with either
 * being absent.
 */
#include "text/OpenStoryList.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "store/OpenPubList.h"
#include "store/PubContext.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/StoryServices.h"
#include "text/EditStory.h"
#include "text/Story.h"
#include "text/StoryTextBuffer.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The list that TheOpenStoryList hands out, not owned through this pointer. The first list to be
// constructed successfully sets it and only that list's destructor clears it, so a second list
// never replaces it.
OpenStoryList* g_storyList = nullptr;

// The story editor defaults record of the resource library.
constexpr std::uint16_t kStoryEdDefaultsType = 301;
constexpr std::uint16_t kStoryEdDefaultsId = 123;
// The smallest record LoadStoryEdDefaults accepts: its last field is the 16-bit value at bytes 22
// and 23, so a shorter record would be read past its end.
constexpr DWORD kStoryEdDefaultsSize = 24;

// The title of a story window whose story has no words to name it by.
constexpr std::uint32_t kUntitledId = 640;
// The limit given to GetStoryTitle. The buffer in SetStoryWindowTitle is larger, since it may
// receive the resource string instead.
constexpr std::uint32_t kStoryTitleSize = 20;

// Looks the table up anew on each call. The result is null when the service is not there, so a
// caller tests it before using an entry.
const StoryEditorServices* Editor()
{
    const StoryEditorServices* editor = nullptr;
    lc::IgnoreCode(GetServices(&editor), "callers check for null");
    return editor;
}

// Compares store and story id rather than pointers, because separate StoryRef objects can name the
// same story. The id alone would not do, as it is compared together with the publication it
// belongs to.
bool SameStory(const StoryRef* a, const StoryRef* b)
{
    return a->Publication().store == b->Publication().store && a->StoryId() == b->StoryId();
}

// A story id of -1 matches every story of the publication, a store of 0 every publication.
bool Matches(const Story* story, HSTORE store, std::int32_t storyId)
{
    const StoryRef* ref = story->Ref();
    return (store == 0 || ref->Publication().store == store) &&
           (storyId == -1 || ref->StoryId() == storyId);
}

// The context of an open publication; false when the store names none.
bool PubContextOf(HSTORE store, PUBCONTEXT* ctx)
{
    // A store of 0 is turned away before the lookup, so callers may pass a store they have not
    // tested. On this path and when the publication cannot be opened, *ctx is left as it was.
    PubStoreFile* entry = store != 0 ? FindOpenPub(store) : nullptr;
    if (!entry)
        return false;
    PUBREF ref{};
    if (OpenPubRef(&ref, entry, nullptr) != lc::kNoErr)
        return false;
    *ctx = PUBCONTEXT{};
    // The code is kept so that the reference is closed whether or not the context could be read.
    const lc::ErrCode err = GetPubRefContext(&ref, ctx);
    ClosePubRef(&ref);
    return err == lc::kNoErr;
}

}  // namespace

OpenStoryList* TheOpenStoryList() { return g_storyList; }

OpenStoryList::OpenStoryList()
    : m_slots(sizeof(Slot)), m_placements(sizeof(Placement)), m_fontName("Helv")
{
    // A list that could not build its members reports the failure and never becomes the global
    // one, so TheOpenStoryList does not hand out a half-made object.
    if (!m_slots.IsConstructed() || !m_placements.IsConstructed() || !m_fontName.IsConstructed()) {
        FailConstruction(kErrStoryListNotMade);
        return;
    }
    if (!g_storyList)
        g_storyList = this;
}

OpenStoryList::~OpenStoryList()
{
    // Cleared before the stories are deleted, so whatever runs during their destruction and asks
    // TheOpenStoryList gets null instead of a list that is being taken apart.
    if (g_storyList == this)
        g_storyList = nullptr;
    // The list owns its stories and RemoveOpenStory deletes them. Going from the last story slot
    // down needs no index adjustment: with three stories it removes slots 2, 1 and 0.
    while (m_storyCount > 0) {
        const std::int16_t before = m_storyCount;
        RemoveOpenStory(static_cast<std::int16_t>(m_storyCount - 1));
        if (m_storyCount == before)
            break;   // the slots cannot be locked: leave the rest rather than loop
    }
    // Each placement owns the StoryRef copy that RememberStoryPlacement made for it. The element
    // memory goes with m_placements, but the copies have to be deleted one by one.
    if (m_placements.Lock() == lc::kNoErr) {
        for (std::int16_t i = 0; i < m_placements.Count(); ++i)
            delete PlacementAt(i)->ref;
        lc::IgnoreCode(m_placements.Unlock(), "locked above");
    }
}

// Reads the record into a copy of the defaults and stores that copy only after the last step that
// can fail. A false result therefore leaves m_defaults unchanged.
bool OpenStoryList::LoadStoryEdDefaults()
{
    if (lc::GetResDataSize(kStoryEdDefaultsType, kStoryEdDefaultsId) < kStoryEdDefaultsSize)
        return false;
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::LoadResData(kStoryEdDefaultsType, kStoryEdDefaultsId, &handle, &data) != lc::kNoErr)
        return false;
    const auto* record = static_cast<const std::uint8_t*>(data);
    StoryEdDefaults loaded = m_defaults;
    // The option is a single byte; the sizes after it are 16-bit little-endian and are taken as
    // signed. The bytes 0C 00 at offset 18, for example, give a font size of 12.
    loaded.option = record[16];
    loaded.fontSize = static_cast<std::int16_t>(lc::LoadLE16(record + 18));
    loaded.styleColumn = static_cast<std::int16_t>(lc::LoadLE16(record + 22));
    loaded.tabWidth = static_cast<std::int16_t>(lc::LoadLE16(record + 20));
    // All values have been copied by now, so the resource can be freed before the font name is
    // assigned, and the early return below does not have to do it.
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    if (m_fontName.Assign("System") != lc::kNoErr)
        return false;
    m_defaults = loaded;
    return true;
}

OpenStoryList::Slot* OpenStoryList::SlotAt(std::int16_t index)
{
    return static_cast<Slot*>(m_slots.ElementAt(index));
}

OpenStoryList::Placement* OpenStoryList::PlacementAt(std::int16_t index)
{
    return static_cast<Placement*>(m_placements.ElementAt(index));
}

// ---- Story slots -----------------------------------------------------------------------

lc::ErrCode OpenStoryList::AddOpenStory(Story* story)
{
    // A story has at most one story slot, which holds its window count. Entering a listed story
    // again is a success that changes nothing, so CreateStoryWindow can call this for every
    // further window.
    if (OpenStoryIndex(story) >= 0)
        return lc::kNoErr;
    lc::toolbox::ListLock lock(m_slots);
    // Inserting at m_storyCount puts the new slot behind the last story and before the first
    // window, which keeps the two groups apart. Every window slot moves up by one.
    Slot* slot = lock.IsLocked() ? static_cast<Slot*>(m_slots.Insert(1, m_storyCount)) : nullptr;
    if (!slot)
        return lc::Fail(kErrStoryListFull);
    *slot = Slot{story, 0};
    ++m_storyCount;
    // The current window is the first window slot, so its index follows m_storyCount. With two
    // stories and current index 2, adding a story makes both 3. An index of 0 means no current
    // window and stays 0.
    if (m_currentIndex != 0)
        ++m_currentIndex;
    return lc::kNoErr;
}

void OpenStoryList::RemoveOpenStory(std::int16_t slot)
{
    // Deletes the story but leaves window slots alone. A caller that goes on using the list first
    // makes sure that no window slot still points to the story, usually by testing
    // StoryWindowCount for 0.
    if (slot < 0 || slot >= m_storyCount)
        return;
    Story* story = nullptr;
    {
        lc::toolbox::ListLock lock(m_slots);
        if (!lock.IsLocked())
            return;
        story = SlotAt(slot)->story;
    }
    // The slot goes before the story is deleted, so the list does not hold a pointer to a deleted
    // story. If the slot cannot be removed the story stays alive, and the destructor sees this by
    // the unchanged count.
    if (m_slots.Remove(slot, slot, lc::toolbox::Shrink::Keep) != lc::kNoErr)
        return;
    --m_storyCount;
    // The window slots have moved down by one, so the current index moves with them to stay equal
    // to m_storyCount.
    if (m_currentIndex != 0)
        --m_currentIndex;
    delete story;
}

Story* OpenStoryList::FirstOpenStory()
{
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() && m_storyCount > 0 ? SlotAt(0)->story : nullptr;
}

Story* OpenStoryList::NextOpenStory(const Story* story)
{
    // The walk finds its place again from the story itself, so the story passed in must still be
    // listed. Once it has been removed the index is -1 and the walk ends early.
    const std::int16_t index = OpenStoryIndex(story);
    if (index < 0 || index + 1 >= m_storyCount)
        return nullptr;
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() ? SlotAt(static_cast<std::int16_t>(index + 1))->story : nullptr;
}

std::int16_t OpenStoryList::OpenStoryIndex(const Story* story)
{
    lc::toolbox::ListLock lock(m_slots);
    if (!lock.IsLocked() || !story)
        return -1;
    // Only the first m_storyCount slots are searched. Window slots carry story pointers too, and a
    // match there would give an index whose value is a window, not a count.
    for (std::int16_t i = 0; i < m_storyCount; ++i)
        if (SlotAt(i)->story == story)
            return i;
    return -1;
}

std::int16_t OpenStoryList::FindStoryForRef(const StoryRef* ref, std::int16_t n)
{
    // A reference whose story is no longer in its publication's story list matches nothing, even
    // if a story with the same store and id is still open here.
    if (!ref || ref->GetStoryListIndex(nullptr) < 0)
        return -1;
    lc::toolbox::ListLock lock(m_slots);
    if (!lock.IsLocked())
        return -1;
    for (std::int16_t i = 0; i < m_storyCount; ++i)
        if (SameStory(SlotAt(i)->story->Ref(), ref) && n-- == 0)
            return i;
    return -1;
}

Story* OpenStoryList::StoryOfRef(const StoryRef* ref)
{
    const std::int16_t index = FindStoryForRef(ref, 0);
    if (index < 0)
        return nullptr;
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() ? SlotAt(index)->story : nullptr;
}

bool OpenStoryList::StoryIsOpen(const StoryRef* ref) { return FindStoryForRef(ref, 0) >= 0; }

// ---- Window slots ----------------------------------------------------------------------

void OpenStoryList::ChangeWindowCount(const Story* story, std::int32_t delta)
{
    // In a story slot the value field is the number of windows on that story; in a window slot the
    // same field is the window handle. The index must therefore come from OpenStoryIndex. A story
    // that is not listed is passed over.
    const std::int16_t index = OpenStoryIndex(story);
    lc::toolbox::ListLock lock(m_slots);
    if (index < 0 || !lock.IsLocked())
        return;
    Slot* slot = SlotAt(index);
    slot->value = static_cast<std::uint32_t>(static_cast<std::int32_t>(slot->value) + delta);
}

lc::ErrCode OpenStoryList::EnterStoryWindow(HWND window, Story* story)
{
    // A listed window gets its story exchanged, an unlisted one a new slot at the end. The story
    // should already have its own slot, since otherwise its window count is not recorded.
    const std::int16_t index = StoryWindowIndex(window);
    Story* old = nullptr;
    {
        lc::toolbox::ListLock lock(m_slots);
        if (!lock.IsLocked())
            return lc::Fail(kErrStoryListFull);
        if (index < 0) {
            auto* slot = static_cast<Slot*>(m_slots.Append(1));
            if (!slot)
                return lc::Fail(kErrStoryListFull);
            *slot = Slot{story, window};
        } else {
            old = SlotAt(index)->story;
            SlotAt(index)->story = story;
        }
    }
    // One window moves from the old story's count to the new one's. If both are the same story the
    // two changes cancel out. An old story left at 0 windows stays listed.
    if (old)
        ChangeWindowCount(old, -1);
    ChangeWindowCount(story, 1);
    return lc::kNoErr;
}

Story* OpenStoryList::LeaveStoryWindow(HWND window)
{
    // Takes the window out and lowers its story's count, but never deletes the story. The caller
    // gets the story back to decide that by StoryWindowCount. Null means the window was not listed
    // or could not be taken out.
    const std::int16_t index = StoryWindowIndex(window);
    if (index < 0)
        return nullptr;
    Story* story = nullptr;
    {
        lc::toolbox::ListLock lock(m_slots);
        if (!lock.IsLocked())
            return nullptr;
        story = SlotAt(index)->story;
    }
    if (m_slots.Remove(index, index, lc::toolbox::Shrink::Keep) != lc::kNoErr)
        return nullptr;
    // Only the loss of the front window slot ends the current window. Removing a later one leaves
    // the front slot where it is, so the index still holds.
    if (m_currentIndex == index)
        m_currentIndex = 0;
    ChangeWindowCount(story, -1);
    if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
        shell->removeWindowMenuItem(window);
    return story;
}

std::int16_t OpenStoryList::CloseStoryWindowSlot(HWND window)
{
    Story* story = LeaveStoryWindow(window);
    if (!story)
        return 0;
    // The undo state is dropped before the story may be deleted below, so that it does not outlast
    // the story.
    ForgetStoryUndo();
    // The last window takes the story with it. While other windows still show the story, its slot
    // and the object stay.
    if (StoryWindowCount(story) == 0)
        RemoveOpenStory(OpenStoryIndex(story));
    return 1;
}

std::int16_t OpenStoryList::WindowSlotCount() const
{
    return static_cast<std::int16_t>(m_slots.Count() - m_storyCount);
}

HWND OpenStoryList::FirstStoryWindow()
{
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() && WindowSlotCount() > 0 ? SlotAt(m_storyCount)->value : 0;
}

HWND OpenStoryList::NextStoryWindow(HWND window)
{
    // Needs the window to be listed still. A loop that takes windows out must fetch the next one
    // first, as ResyncPubStories does.
    const std::int16_t index = StoryWindowIndex(window);
    if (index < 0 || index + 1 >= m_slots.Count())
        return 0;
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() ? SlotAt(static_cast<std::int16_t>(index + 1))->value : 0;
}

HWND OpenStoryList::LastStoryWindow()
{
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() && WindowSlotCount() > 0
               ? SlotAt(static_cast<std::int16_t>(m_slots.Count() - 1))->value
               : 0;
}

std::int16_t OpenStoryList::StoryWindowIndex(HWND window)
{
    lc::toolbox::ListLock lock(m_slots);
    // Handle 0 stands for no window throughout, so it is refused here and the functions built on
    // this search treat it as not listed.
    if (!lock.IsLocked() || window == 0)
        return -1;
    for (std::int16_t i = m_storyCount; i < m_slots.Count(); ++i)
        if (SlotAt(i)->value == window)
            return i;
    return -1;
}

Story* OpenStoryList::StoryOfWindow(HWND window)
{
    const std::int16_t index = StoryWindowIndex(window);
    lc::toolbox::ListLock lock(m_slots);
    return index >= 0 && lock.IsLocked() ? SlotAt(index)->story : nullptr;
}

std::int16_t OpenStoryList::StoryWindowCount(const Story* story)
{
    const std::int16_t index = OpenStoryIndex(story);
    lc::toolbox::ListLock lock(m_slots);
    return index >= 0 && lock.IsLocked() ? static_cast<std::int16_t>(SlotAt(index)->value) : 0;
}

HWND OpenStoryList::NthWindowOfStory(const Story* story, std::int16_t n)
{
    lc::toolbox::ListLock lock(m_slots);
    if (!lock.IsLocked() || !story)
        return 0;
    // Counts in slot order, so n = 0 gives the story's window nearest the front. The count n goes
    // down only at windows of this story.
    for (std::int16_t i = m_storyCount; i < m_slots.Count(); ++i)
        if (SlotAt(i)->story == story && n-- == 0)
            return SlotAt(i)->value;
    return 0;
}

HWND OpenStoryList::NthWindowOfRef(const StoryRef* ref, std::int16_t n)
{
    if (!ref || ref->GetStoryListIndex(nullptr) < 0)
        return 0;
    lc::toolbox::ListLock lock(m_slots);
    if (!lock.IsLocked())
        return 0;
    for (std::int16_t i = m_storyCount; i < m_slots.Count(); ++i)
        if (SameStory(SlotAt(i)->story->Ref(), ref) && n-- == 0)
            return SlotAt(i)->value;
    return 0;
}

lc::ErrCode OpenStoryList::MoveOpenStoryToFront(HWND window)
{
    const std::int16_t index = StoryWindowIndex(window);
    if (index < 0)
        return lc::Fail(kErrStoryWindowNotListed);
    // The first window slot is the front, so there is nothing to move. Otherwise the windows
    // before the moved one keep their order: A, B, C with C moved becomes C, A, B.
    if (index == m_storyCount)
        return lc::kNoErr;
    lc::toolbox::ListLock lock(m_slots);
    if (!lock.IsLocked())
        return lc::Fail(kErrStoryListFull);
    // Copied by value, since the removal shifts the slots and a pointer into the list would then
    // refer to another one. m_currentIndex is not touched here: whichever window is in front
    // counts as current while it is nonzero, so SetCurrentStoryWindow should follow.
    const Slot moved = *SlotAt(index);
    // Removing first leaves the room the insertion needs.
    if (m_slots.Remove(index, index, lc::toolbox::Shrink::Keep) != lc::kNoErr)
        return lc::Fail(kErrStoryListFull);
    auto* front = static_cast<Slot*>(m_slots.Insert(1, m_storyCount));
    if (!front)
        return lc::Fail(kErrStoryListFull);
    *front = moved;
    return lc::kNoErr;
}

// ---- The current window ----------------------------------------------------------------

void OpenStoryList::SetCurrentStoryWindow(HWND window, bool tellApplication)
{
    // The window has to be at the front already, because the index is set to the first window slot
    // without looking where this window stands. MoveOpenStoryToFront comes first. A window of 0 or
    // one not listed leaves no window current.
    if (window != 0 && IsStoryWindowListed(window)) {
        // Remembered apart from the index, so that GetCurrentStoryWindow can return to this window
        // after the current state has been cleared.
        m_lastCurrent = window;
        m_currentIndex = m_storyCount;
    } else {
        m_currentIndex = 0;
    }
    const ShellServices* shell = nullptr;
    if (tellApplication && GetServices(&shell) == lc::kNoErr)
        shell->storyWindowMadeCurrent(m_currentIndex != 0 ? window : 0);
}

HWND OpenStoryList::GetCurrentStoryWindow(bool create)
{
    // A nonzero index means that the front window is the current one, so the first window slot is
    // the answer.
    if (m_currentIndex != 0)
        return FirstStoryWindow();
    if (!create)
        return 0;
    // The remembered window may have left the list since, so it is looked up before use. If it has
    // gone the front window takes its place, and with no windows at all the result is 0.
    const HWND window = IsStoryWindowListed(m_lastCurrent) ? m_lastCurrent : FirstStoryWindow();
    if (window == 0 || MoveOpenStoryToFront(window) != lc::kNoErr)
        return 0;
    SetCurrentStoryWindow(window);
    return window;
}

Story* OpenStoryList::GetCurrentStory()
{
    if (m_currentIndex == 0)
        return nullptr;
    lc::toolbox::ListLock lock(m_slots);
    return lock.IsLocked() && WindowSlotCount() > 0 ? SlotAt(m_storyCount)->story : nullptr;
}

// ---- Placements ------------------------------------------------------------------------

void OpenStoryList::RememberStoryPlacement(HWND window, std::int32_t value1, std::int32_t value2)
{
    // Called while the window is still listed, as its story is found through the window slot. An
    // existing entry for the same story is overwritten, so a story has one placement however many
    // windows it had.
    const StoryEditorServices* editor = Editor();
    Story* story = StoryOfWindow(window);
    if (!editor || !story)
        return;
    lc::toolbox::ListLock lock(m_placements);
    if (!lock.IsLocked())
        return;
    const std::int16_t count = m_placements.Count();
    Placement* entry = nullptr;
    for (std::int16_t i = 0; i < count && !entry; ++i) {
        Placement* p = PlacementAt(i);
        // An entry whose story is no longer in its publication's story list is not reused, even
        // though store and id agree.
        if (p->ref && SameStory(p->ref, story->Ref()) && p->ref->GetStoryListIndex(nullptr) >= 0)
            entry = p;
    }
    if (!entry) {
        // The index of the entry that will be filled: the appended one, or the one whose place is
        // taken. It is needed to remove that entry again if the StoryRef copy fails.
        std::int16_t index = count;
        if (count < kMaxStoryPlacements) {
            entry = static_cast<Placement*>(m_placements.Append(1));
            if (!entry)
                return;
        } else {
            // An entry whose story is open again will be remembered anew when its window
            // closes; without one the last entry goes.
            index = static_cast<std::int16_t>(count - 1);
            for (std::int16_t i = 0; i < count; ++i)
                if (StoryIsOpen(PlacementAt(i)->ref)) {
                    index = i;
                    break;
                }
            entry = PlacementAt(index);
            // The entry owns its reference, so it is deleted before the place is reused. The
            // pointer is cleared so that nothing stale stays in the list until the copy is stored.
            delete entry->ref;
            entry->ref = nullptr;
        }
        // A copy of its own is needed because the story, and the reference it holds, may be
        // deleted when its window closes, while the placement is kept for the next opening.
        auto* copy = new StoryRef(story->Ref());
        if (!lc::toolbox::IsObjectConstructed(copy)) {
            delete copy;
            // An entry without its story would never be found again.
            lc::IgnoreCode(m_placements.Remove(index, index, lc::toolbox::Shrink::Keep),
                           "index is inside the list");
            return;
        }
        entry->ref = copy;
    }
    entry->value1 = value1;
    entry->value2 = value2;
    // The editor supplies the rectangle only. The two values stored are the caller's, so what the
    // editor reports for them is thrown away.
    std::int32_t ignored1 = 0;
    std::int32_t ignored2 = 0;
    editor->getStoryWindowPlacement(window, entry->rect, &ignored1, &ignored2);
}

void OpenStoryList::RestoreStoryPlacement(const Story* story, HWND window)
{
    const StoryEditorServices* editor = Editor();
    if (!editor || !story)
        return;
    {
        lc::toolbox::ListLock lock(m_placements);
        if (!lock.IsLocked())
            return;
        for (std::int16_t i = 0; i < m_placements.Count(); ++i) {
            const Placement* p = PlacementAt(i);
            if (p->ref && SameStory(p->ref, story->Ref()) &&
                p->ref->GetStoryListIndex(nullptr) >= 0) {
                editor->setStoryWindowPlacement(window, p->rect, p->value1, p->value2);
                return;
            }
        }
    }
    // A story seen for the first time: where the story editor put the window, with the
    // publication's default font and size.
    std::int32_t rect[4] = {0, 0, 0, 0};
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    editor->getStoryWindowPlacement(window, rect, &value1, &value2);
    PUBREF ref{};
    // If the publication cannot be opened, the two values stay as the story editor reported them,
    // and the window is still placed.
    if (OpenPubRef(&ref, FindOpenPub(story->Ref()->Publication().store), nullptr) == lc::kNoErr) {
        GetPubRefDocFlags(&ref, &value1, &value2, nullptr, nullptr, nullptr);
        ClosePubRef(&ref);
    }
    editor->setStoryWindowPlacement(window, rect, value1, value2);
}

void OpenStoryList::ForgetPubPlacements(HSTORE store)
{
    lc::toolbox::ListLock lock(m_placements);
    if (!lock.IsLocked())
        return;
    // Runs from the end because a removal moves the later entries down. Going upwards, removing
    // entry 2 would bring entry 3 to index 2 and the loop would step over it.
    for (std::int16_t i = static_cast<std::int16_t>(m_placements.Count() - 1); i >= 0; --i) {
        Placement* p = PlacementAt(i);
        // Entries of other publications stay. An entry without a reference can never be matched to
        // a story, so it is removed along with those of this store.
        if (p->ref && p->ref->Publication().store != store)
            continue;
        delete p->ref;
        lc::IgnoreCode(m_placements.Remove(i, i, lc::toolbox::Shrink::Keep), "inside the list");
    }
}

lc::ErrCode OpenStoryList::SetStoryWindowTitle(Story* story, HWND window)
{
    const StoryEditorServices* editor = Editor();
    char title[64] = {};
    if (!editor || !GetStoryTitle(story, title, kStoryTitleSize))
        return lc::Fail(kErrStoryTitleUnread);
    // An empty title is a valid result and means there are no words to use, so the resource string
    // stands in. If that cannot be read either, the title is empty, not an error.
    if (title[0] == '\0' &&
        lc::GetResString(0, kUntitledId, title, sizeof title) == 0)
        title[0] = '\0';
    editor->setStoryWindowTitle(window, title);
    return lc::kNoErr;
}

lc::ErrCode OpenStoryList::CreateStoryWindow(TextSelection* selection, HWND* window)
{
    *window = 0;
    const StoryEditorServices* editor = Editor();
    Story* story = selection ? selection->RangeStory() : nullptr;
    // The story slot must exist before EnterStoryWindow below, which raises the count kept in it.
    // On failure the story may remain listed without windows; OpenStoryEditorAt removes it if it
    // built it.
    if (!editor || !story || AddOpenStory(story) != lc::kNoErr)
        return lc::Fail(kErrStoryWindowNotMade);
    // From here the window holds the selection. *window is filled only on failure, and tells the
    // caller that destroying the window also disposes of the selection; with 0 the caller still
    // has to delete the selection.
    const HWND made = editor->makeStoryWindow(selection);
    if (made == 0)
        return lc::Fail(kErrStoryWindowNotMade);
    lc::IgnoreCode(SetStoryWindowTitle(story, made), "the window keeps the editor's title");
    RestoreStoryPlacement(story, made);
    if (EnterStoryWindow(made, story) != lc::kNoErr) {
        *window = made;
        return lc::Fail(kErrStoryWindowNotMade);
    }
    if (editor->adoptStoryWindow(made)) {
        // A new window takes the focus.
        lc::IgnoreCode(MoveOpenStoryToFront(made), "listed above");
        // Must follow the move to the front, since the current index always points to the first
        // window slot.
        SetCurrentStoryWindow(made, true);
        return lc::kNoErr;
    }
    // The caller destroys the window (and with its last window the story); one of several
    // windows on the story leaves the list now.
    if (StoryWindowCount(story) >= 2)
        LeaveStoryWindow(made);
    *window = made;
    return lc::Fail(kErrStoryWindowNotMade);
}

void OpenStoryList::ActivateStoryPubs(bool recompose)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return;
    // The stores are collected first, each one once, so a publication with several open stories is
    // activated a single time.
    std::vector<HSTORE> pubs;
    for (Story* story = FirstOpenStory(); story; story = NextOpenStory(story)) {
        const HSTORE store = story->Ref()->Publication().store;
        if (std::find(pubs.begin(), pubs.end(), store) == pubs.end())
            pubs.push_back(store);
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const HSTORE current = ctx.store;
    const HWND storyWindow = GetCurrentStoryWindow(false);
    const bool several = CountOpenPubs() > 1;
    bool switched = false;
    for (const HSTORE store : pubs) {
        if (store != current) {
            // Another publication's stories are refreshed only if its window can be activated.
            // With a single publication open there is nothing to switch to.
            if (!several || !shell->activatePubWindow(store))
                continue;   // its stories' blocks are not on show
            switched = true;
        }
        for (Story* story = FirstOpenStory(); story; story = NextOpenStory(story))
            if (story->Ref()->Publication().store == store)
                RefreshStoryBlocks(story->Ref(), recompose);
    }
    // Puts the publication that was current back in front. The story window is then brought
    // forward again, but only if a switch took place; without one the window order was not
    // touched.
    if (switched && current != 0)
        static_cast<void>(shell->activatePubWindow(current));
    const StoryEditorServices* editor = Editor();
    if (switched && storyWindow != 0 && editor)
        editor->bringStoryWindowForward(storyWindow);
}

void OpenStoryList::RestackStoryWindows(const std::function<bool(HWND)>& answersYes)
{
    const ShellServices* shell = nullptr;
    if (!answersYes || GetServices(&shell) != lc::kNoErr)
        return;
    // Each window that answers yes is placed behind its predecessor in the slot list, so the list
    // order becomes the order on screen. The front window has no predecessor and is never moved.
    HWND before = 0;
    for (HWND window = FirstStoryWindow(); window != 0; window = NextStoryWindow(window)) {
        if (before != 0 && answersYes(window))
            shell->placeWindowBehind(window, before);
        before = window;
    }
}

lc::ErrCode OpenStoryList::ResyncPubStories(HSTORE store)
{
    const StoryEditorServices* editor = Editor();
    PUBCONTEXT ctx{};
    if (!editor || !PubContextOf(store, &ctx))
        return lc::kNoErr;
    // Windows whose story went with the old store close.
    for (HWND w = FirstStoryWindow(); w != 0;) {
        // Fetched before the window may leave the list, because NextStoryWindow finds its place by
        // the window and would return 0 for one that has gone, ending the loop early.
        const HWND next = NextStoryWindow(w);
        Story* story = StoryOfWindow(w);
        // A negative list index means the publication no longer has this story. Its window is
        // destroyed, and the last such window takes the Story object with it.
        if (story && story->Ref()->Publication().store == store &&
            story->Ref()->GetStoryListIndex(nullptr) < 0) {
            Story* left = LeaveStoryWindow(w);
            editor->destroyStoryWindow(w);
            if (left && StoryWindowCount(left) == 0)
                RemoveOpenStory(OpenStoryIndex(left));
        }
        w = next;
    }
    std::int32_t count = 0;
    {
        PUBREF ref{};
        if (OpenPubRef(&ref, FindOpenPub(store), nullptr) == lc::kNoErr) {
            lc::IgnoreCode(CountPubRefRootList(&ref, &count), "no stories to walk");
            ClosePubRef(&ref);
        }
    }
    lc::ErrCode err = lc::kNoErr;
    // The loop below handles a story before it steps to the next, so it is entered only when the
    // publication has at least one.
    if (count > 0) {
        StoryRef walker(ctx);
        if (!walker.IsConstructed())
            return walker.ConstructionError();
        do {
            const std::uint16_t flags = walker.GetStoryFlags();
            if (Story* open = StoryOfRef(&walker)) {
                // The record is rewritten unless kStoryKeptForEditor is set and kStoryInTextEdit
                // is clear. A record with both flags set, or with neither, is therefore rewritten
                // too.
                if ((flags & (kStoryKeptForEditor | kStoryInTextEdit)) != kStoryKeptForEditor)
                    err = walker.SetStoryRecordFlags(true, false, true, true);
                if (err == lc::kNoErr) {
                    if (StoryTextBuffer* buffer = open->TextBuffer())
                        buffer->SetPlacedFlag((flags & kStoryPlaced) != 0);
                    NotifyStoryRedraw(open, 0);
                    err = RefreshStory(open);
                }
            } else {
                if ((flags & (kStoryKeptForEditor | kStoryInTextEdit)) != 0)
                    err = walker.SetStoryRecordFlags(true, false, true, false);
                // A story that is neither open nor placed gets a story window, at offset 0. Placed
                // stories without a window are left closed.
                if (err == lc::kNoErr && (flags & kStoryPlaced) == 0)
                    err = OpenStoryEditorAt(store, walker.StoryId(), 0, 0);
            }
        } while (err == lc::kNoErr && walker.StepStoryRef(1) == lc::kNoErr);
    }
    ForgetStoryUndo();
    return err;
}

void OpenStoryList::RedrawAllStoryWindows()
{
    const StoryEditorServices* editor = Editor();
    if (!editor)
        return;
    for (HWND w = FirstStoryWindow(); w != 0; w = NextStoryWindow(w))
        editor->redrawStoryWindow(w);
}

lc::ErrCode OpenStoryList::NotifyPubStoriesRedraw(HSTORE store)
{
    for (Story* s = FirstOpenStory(); s; s = NextOpenStory(s))
        if (Matches(s, store, -1))
            NotifyStoryRedraw(s, 0);
    const StoryEditorServices* editor = Editor();
    // The selection is redrawn only while the story editor is active, and only in the current
    // window. The redraw notices above go to every matching story.
    if (editor && editor->isStoryEditorActive())
        if (const HWND current = GetCurrentStoryWindow(false))
            editor->redrawStoryWindowSelection(current);
    return lc::kNoErr;
}

// ---- Current-story operations ----------------------------------------------------------

Story* FindOpenStory(HSTORE store, std::int32_t storyId, bool create, bool* created)
{
    if (created)
        *created = false;
    OpenStoryList* list = TheOpenStoryList();
    PUBCONTEXT ctx{};
    // A story id of -1 asks for a new story, which makes sense only with create. Otherwise an open
    // story is returned if there is one, and a Story is built only on request.
    if (!list || !PubContextOf(store, &ctx) || (storyId == -1 && !create))
        return nullptr;
    if (storyId != -1) {
        StoryRef probe(ctx, storyId);
        if (!probe.IsConstructed())
            return nullptr;
        if (Story* open = list->StoryOfRef(&probe))
            return open;
        if (!create)
            return nullptr;
    }
    auto* ref = new StoryRef(ctx, storyId);
    if (!lc::toolbox::IsObjectConstructed(ref)) {
        delete ref;
        return nullptr;
    }
    // Read now because the story takes the reference. If its construction fails the reference goes
    // with it, and the id is still needed to delete a story that was newly made in the
    // publication.
    const std::int32_t builtId = ref->StoryId();
    auto* story = new Story(ref);   // takes ref
    if (lc::toolbox::IsObjectConstructed(story)) {
        // The new Story is not in the list yet. While *created is true the caller owns it and must
        // either enter it with AddOpenStory or delete it.
        if (created)
            *created = true;
        return story;
    }
    delete story;
    if (storyId == -1) {
        StoryRef made(ctx, builtId);
        if (made.IsConstructed())
            lc::IgnoreCode(made.DeleteRefStory(), "the story was never shown");
    }
    return nullptr;
}

lc::ErrCode OpenStoryEditorAt(HSTORE store, std::int32_t storyId, std::int32_t start,
                              std::int32_t end)
{
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = Editor();
    bool created = false;
    Story* story = list && editor ? FindOpenStory(store, storyId, true, &created) : nullptr;
    if (!story)
        return lc::Fail(kErrNoStoryToOpen);
    // Context and id are copied because the cleanup at the end needs them after the Story, and the
    // reference inside it, may have been deleted.
    const PUBCONTEXT ctx = story->Ref()->Publication();
    const std::int32_t builtId = story->Ref()->StoryId();

    auto* selection = new TextSelection(story);
    lc::ErrCode err = kErrStoryWindowNotMade;
    HWND window = 0;
    if (lc::toolbox::IsObjectConstructed(selection)) {
        TextPos at{};
        InitTextPos(&at, story, 1);
        const std::uint32_t length = story->Length();
        // The start is limited to 0 .. length. In a story of 100 characters a start of -5 becomes
        // 0 and one of 250 becomes 100.
        const std::uint32_t from = start <= 0 ? 0u
                                   : static_cast<std::uint32_t>(start) > length
                                       ? length
                                       : static_cast<std::uint32_t>(start);
        SetTextPosOffset(&at, from);
        selection->CollapseTo(&at);
        ReleaseTextPos(&at);
        // The extension is measured from the limited start: start 10 and end 25 extend by 15,
        // while start -5 and end 10 begin at 0 and extend by 10. Equal values leave a caret.
        selection->ExtendBy(end - static_cast<std::int32_t>(from));
        selection->SetRangeAnchor(0);
        err = list->CreateStoryWindow(selection, &window);
        if (err == lc::kNoErr)
            return lc::kNoErr;
    }
    // Nothing stays: the window (which holds the selection) first, then a Story built here.
    if (window != 0) {
        // Does nothing if CreateStoryWindow has already taken the window out or never entered it,
        // so one cleanup serves all its failures.
        list->LeaveStoryWindow(window);
        editor->destroyStoryWindow(window);
    } else {
        // No window was made, so the selection still belongs to this function.
        delete selection;
    }
    if (created) {
        // CreateStoryWindow may have entered the story before it failed. A listed story has to go
        // through RemoveOpenStory, since deleting it directly would leave its slot pointing to
        // freed memory. A story that was open before stays.
        const std::int16_t slot = list->OpenStoryIndex(story);
        if (slot >= 0)
            list->RemoveOpenStory(slot);
        else
            delete story;
        if (storyId == -1) {
            StoryRef made(ctx, builtId);
            if (made.IsConstructed())
                lc::IgnoreCode(made.DeleteRefStory(), "the story was never shown");
        }
    }
    return err == lc::kNoErr ? lc::Fail(kErrStoryWindowNotMade) : err;
}

lc::ErrCode ShowStoryInEditor(HSTORE store, std::int32_t storyId)
{
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = Editor();
    // An id of -1 finds nothing here, so it falls through to OpenStoryEditorAt, which makes a new
    // story and opens a window on it.
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    const HWND window = list && story ? list->NthWindowOfStory(story, 0) : 0;
    if (window != 0 && editor) {
        editor->bringStoryWindowForward(window);
        return lc::kNoErr;
    }
    return OpenStoryEditorAt(store, storyId, 0, 0);
}

std::int16_t CountStoryWindows()
{
    OpenStoryList* list = TheOpenStoryList();
    return list ? list->WindowSlotCount() : 0;
}

bool IsStoryInStoryEditor(HSTORE store, std::int32_t storyId)
{
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    // The list needs no test of its own, because FindOpenStory returns null when there is none. A
    // story can be listed with a count of 0, so being open is not enough.
    return story && TheOpenStoryList()->StoryWindowCount(story) > 0;
}

void ForgetStoryUndo()
{
    if (const StoryEditorServices* editor = Editor())
        editor->forgetStoryEdUndo();
}

HWND GetCurrentStoryWindowIfAny()
{
    OpenStoryList* list = TheOpenStoryList();
    return list ? list->GetCurrentStoryWindow(false) : 0;
}

namespace {

// The current window and the story editor's table; false when either is missing.
bool CurrentWindow(HWND* window, const StoryEditorServices** editor)
{
    *window = GetCurrentStoryWindowIfAny();
    *editor = Editor();
    return *window != 0 && *editor != nullptr;
}

Story* CurrentStory()
{
    OpenStoryList* list = TheOpenStoryList();
    return list ? list->GetCurrentStory() : nullptr;
}

}  // namespace

std::int32_t GetCurrentStoryId()
{
    // -1 stands for no current story, the same value FindOpenStory takes as no existing story.
    Story* story = CurrentStory();
    return story ? story->Ref()->StoryId() : -1;
}

bool StoryEdHasTypingSpec() { return GetStoryEdTypingSpec() != nullptr; }

std::uint8_t* GetStoryEdTypingSpec()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    return CurrentWindow(&w, &e) ? e->storyWindowTypingSpec(w) : nullptr;
}

void UnlockStoryEdTypingSpec()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (CurrentWindow(&w, &e))
        e->unlockStoryWindowTypingSpec(w);
}

void DropStoryEdTypingSpec()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (CurrentWindow(&w, &e))
        e->dropStoryWindowTypingSpec(w);
}

lc::ErrCode SetStoryEdTypingSpec(const std::uint8_t* spec, const std::uint8_t* mask)
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (!CurrentWindow(&w, &e))
        return lc::Fail(kErrNoStoryWindowForSpec);
    return e->setStoryWindowTypingSpec(w, spec, mask);
}

lc::ErrCode SetStoryEdSelection(std::int32_t start, std::int32_t end, std::int16_t flag)
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (!CurrentWindow(&w, &e))
        return lc::Fail(kErrNoStoryWindowForSelection);
    return e->setStoryWindowSelection(w, start, end, flag);
}

lc::ErrCode ClearStoryEdSelection()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (!CurrentWindow(&w, &e))
        return lc::Fail(kErrNoStoryWindowForClear);
    return e->clearStoryWindowSelection(w) == lc::kNoErr ? lc::kNoErr
                                                          : lc::Fail(kErrClearCommandNotMade);
}

lc::ErrCode ApplyStoryEdColor(std::int16_t color)
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (!CurrentWindow(&w, &e))
        return lc::Fail(kErrNoStoryWindowForColor);
    return e->applyStoryWindowColor(w, color);
}

lc::ErrCode SetStoryEdSelTint(std::int16_t tint, bool* changed)
{
    *changed = false;
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (!CurrentWindow(&w, &e))
        return lc::Fail(kErrNoStoryWindowForTint);
    return e->applyStoryWindowTint(w, tint, changed);
}

lc::ErrCode DeleteStoryChars(HSTORE store, std::int32_t storyId, std::int32_t from,
                             std::int32_t to)
{
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    // The signs are tested before the casts, since a negative number would turn into a huge
    // unsigned one. The end is exclusive: 5 and 8 delete three characters, equal values none, and
    // to may equal the length.
    if (!story || from < 0 || to < from || static_cast<std::uint32_t>(to) > story->Length())
        return lc::Fail(kErrStoryCharsOutside);
    const lc::ErrCode err = DeleteStoryRange(story, static_cast<std::uint32_t>(from),
                                             static_cast<std::uint32_t>(to - from), false, 0);
    // Done even when the deletion failed. Undo state and a pending typing spec refer to the text
    // as it was before the attempt.
    ForgetStoryUndo();
    DropStoryEdTypingSpec();
    return err;
}

lc::ErrCode InsertStoryChars(HSTORE store, std::int32_t storyId, std::int32_t offset,
                             std::int32_t count)
{
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    // An offset equal to the length is allowed and inserts at the end; anything beyond it is
    // refused before the story is touched.
    if (!story || offset < 0 || count < 0 || static_cast<std::uint32_t>(offset) > story->Length())
        return lc::Fail(kErrStoryCharsOutside);
    const lc::ErrCode err = InsertIntoStory(story, static_cast<std::uint32_t>(offset), nullptr,
                                            static_cast<std::uint32_t>(count), 0);
    ForgetStoryUndo();
    DropStoryEdTypingSpec();
    return err;
}

lc::ErrCode RefreshOpenStories(HSTORE store, std::int32_t storyId)
{
    OpenStoryList* list = TheOpenStoryList();
    if (!list)
        return lc::kNoErr;
    // Stops at the first story that fails, so later matches stay unrefreshed. Store 0 with id -1
    // takes in every open story.
    for (Story* s = list->FirstOpenStory(); s; s = list->NextOpenStory(s))
        if (Matches(s, store, storyId))
            if (lc::ErrCode err = RefreshStory(s); err != lc::kNoErr)
                return err;
    return lc::kNoErr;
}

lc::ErrCode NotifyStoryRangeFormat(HSTORE store, std::int32_t storyId, std::int32_t from,
                                   std::int32_t to)
{
    OpenStoryList* list = TheOpenStoryList();
    if (!list)
        return lc::kNoErr;
    for (Story* s = list->FirstOpenStory(); s; s = list->NextOpenStory(s)) {
        if (!Matches(s, store, storyId))
            continue;
        const std::uint32_t length = s->Length();
        // -1 at either end means the whole story, whatever the other end is. This comes before the
        // range check, which would refuse a negative start.
        if (from == -1 || to == -1) {
            NotifyRangeFormat(s, 0, length, 0);
            continue;
        }
        // The range is checked against each matching story in turn. When the ids match several
        // stories, those before the one that is too short have been notified already.
        if (from < 0 || to < from || static_cast<std::uint32_t>(to) > length)
            return lc::Fail(kErrFormatRangeOutside);
        NotifyRangeFormat(s, static_cast<std::uint32_t>(from),
                          static_cast<std::uint32_t>(to - from), 0);
    }
    return lc::kNoErr;
}

lc::ErrCode NotifyPubRedraw(HSTORE store)
{
    OpenStoryList* list = TheOpenStoryList();
    if (!list || !FindOpenPub(store))
        return lc::kNoErr;
    return list->NotifyPubStoriesRedraw(store);
}

void SetStoryDetached(HSTORE store, std::int32_t storyId, bool detach)
{
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    if (!story)
        return;
    lc::IgnoreCode(SetStoryAttachment(story, detach ? kStoryDetach : kStoryReattach),
                   "the story keeps its error state");
    ForgetStoryUndo();
    DropStoryEdTypingSpec();
}

void StoryEdCommand(std::uint16_t command)
{
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = Editor();
    if (!list || !editor)
        return;
    // Asks for a window with create set, unlike the other commands here. If no window is current,
    // the last current or the front one is made current and receives the command.
    if (const HWND window = list->GetCurrentStoryWindow(true))
        editor->runStoryWindowCommand(window, command);
}

void TypeInStoryEditor(std::uint16_t character)
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (CurrentWindow(&w, &e))
        e->typeInStoryWindow(w, character);
}

void StoryEdCopy()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (CurrentWindow(&w, &e))
        e->copyStoryWindowSelection(w);
}

void StoryEdCut()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (CurrentWindow(&w, &e))
        e->cutStoryWindowSelection(w);
}

void StoryEdPaste()
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    if (CurrentWindow(&w, &e))
        e->pasteIntoStoryWindow(w);
}

void SetStoryEdDisplayValue(std::int32_t value)
{
    OpenStoryList* list = TheOpenStoryList();
    if (!list)
        return;
    // Stored first, then every window is redrawn, because the value belongs to the list and not to
    // a single window.
    list->SetDisplayValue(value);
    list->RedrawAllStoryWindows();
}

// Also true when there is no current story, since the length is then reported as 0.
bool IsCurrentStoryEmpty() { return GetCurrentStoryLength() == 0; }

std::uint32_t GetCurrentStoryLength()
{
    Story* story = CurrentStory();
    return story ? story->Length() : 0;
}

namespace {

// Looks among the open stories only and never builds one. Null covers a publication that is not
// open, a story that is not open and a story without a buffer.
StoryTextBuffer* BufferOf(HSTORE store, std::int32_t storyId)
{
    Story* story = FindOpenStory(store, storyId, false, nullptr);
    return story ? story->TextBuffer() : nullptr;
}

}  // namespace

bool IsStoryStorageOpen(HSTORE store, std::int32_t storyId)
{
    StoryTextBuffer* buffer = BufferOf(store, storyId);
    return buffer && buffer->ErrorState() == lc::kNoErr && buffer->IsStorageOpen();
}

void ReleaseStoryStorage(HSTORE store, std::int32_t storyId)
{
    if (StoryTextBuffer* buffer = BufferOf(store, storyId))
        buffer->CloseBufferStorage(false);
}

void SetStoryPlacedFlag(HSTORE store, std::int32_t storyId, bool placed)
{
    if (StoryTextBuffer* buffer = BufferOf(store, storyId))
        buffer->SetPlacedFlag(placed);
}

lc::ErrCode SetCurrentEndFormat(const std::uint8_t* typeSpec, const std::uint8_t* paraSpec,
                                const std::uint8_t* tabSpec)
{
    Story* story = CurrentStory();
    StoryTextBuffer* buffer = story ? story->TextBuffer() : nullptr;
    if (!buffer)
        return lc::Fail(kErrNoStoryWindowForSpec);
    return buffer->SetEndFormat(typeSpec, nullptr, paraSpec, nullptr, tabSpec, nullptr);
}

lc::ErrCode SetStoryEndStyle(HSTORE store, std::int32_t storyId, std::int32_t styleKey)
{
    // A story that is not open has no buffer to set, and this counts as success.
    // SetCurrentEndFormat, in contrast, fails without a buffer.
    StoryTextBuffer* buffer = BufferOf(store, storyId);
    if (!buffer)
        return lc::kNoErr;
    std::uint8_t spec[sizeof(lc::ParaSpec)] = {};
    std::uint8_t mask[sizeof(lc::ParaSpec)] = {};
    constexpr std::size_t kStyleKeyAt = 6;
    // The key is all four bytes: -1 (no style) must not become 0x0000FFFF.
    lc::StoreLE32(spec + kStyleKeyAt, static_cast<std::uint32_t>(styleKey));
    // Only bytes 6 to 9 of the mask are set, matching the key's place in the spec. The rest of
    // both arrays is zero, so the key is the one field marked.
    lc::StoreLE32(mask + kStyleKeyAt, 0xFFFFFFFFu);
    return buffer->SetEndFormat(nullptr, nullptr, spec, mask, nullptr, nullptr);
}

std::uint8_t* GetStoryEndFormat(HSTORE store, std::int32_t storyId)
{
    StoryTextBuffer* buffer = BufferOf(store, storyId);
    return buffer ? buffer->GetEndFormat() : nullptr;
}

void UnlockStoryEndFormat(HSTORE store, std::int32_t storyId)
{
    if (StoryTextBuffer* buffer = BufferOf(store, storyId))
        buffer->UnlockEndFormat();
}

lc::ErrCode RefreshStoryEdText(HSTORE store, std::int32_t storyId, StoryStorage* storage)
{
    StoryTextBuffer* buffer = BufferOf(store, storyId);
    // Refused while the buffer has a storage open, because the close below would otherwise end
    // that one's use and not the caller's.
    if (!buffer || !storage || buffer->IsStorageOpen())
        return lc::Fail(kErrStoryTextNotReloaded);
    const lc::ErrCode err = buffer->OpenBufferStorage(storage);
    // Runs after a failed opening as well, so the buffer does not keep the caller's storage. The
    // result returned is that of the opening.
    buffer->CloseBufferStorage(true);   // the storage stays the caller's, open
    return err;
}

namespace {

lc::ErrCode SelectionSpec(std::int16_t kind, std::uint8_t* spec)
{
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    TextSelection* selection = CurrentWindow(&w, &e) ? e->storyWindowSelection(w) : nullptr;
    if (!selection)
        return lc::Fail(kErrNoStoryWindowForSpec);
    return selection->GetRangeSpec(kind, spec);
}

}  // namespace

lc::ErrCode GetStoryEdTypeSpec(std::uint8_t* spec)
{
    // A pending typing spec takes precedence over the text's own format, as it is what the next
    // typed character will get. It is copied out before the unlock, and without one the selection
    // is asked.
    if (const std::uint8_t* typing = GetStoryEdTypingSpec()) {
        std::memcpy(spec, typing, sizeof(lc::TypeSpec));
        UnlockStoryEdTypingSpec();
        return lc::kNoErr;
    }
    return SelectionSpec(kSpecType, spec);
}

lc::ErrCode GetStoryEdParaSpec(std::uint8_t* spec) { return SelectionSpec(kSpecPara, spec); }

lc::ErrCode GetStoryEdTabSpec(std::uint8_t* spec) { return SelectionSpec(kSpecTab, spec); }

lc::ErrCode GetStoryEdSelection(std::int32_t* start, std::int32_t* end)
{
    *start = 0;
    *end = 0;
    HWND w = 0;
    const StoryEditorServices* e = nullptr;
    TextSelection* selection = CurrentWindow(&w, &e) ? e->storyWindowSelection(w) : nullptr;
    if (!selection)
        return lc::Fail(kErrNoStoryWindowForSelection);
    // Brings the range up to date before its ends are read. The offsets returned are 0 and 0 when
    // there is no selection.
    selection->UpdateRange();
    *start = static_cast<std::int32_t>(TextPosOffset(selection->Start()));
    *end = static_cast<std::int32_t>(TextPosOffset(selection->End()));
    return lc::kNoErr;
}

StoryStorage* GetCurrentStoryStorage()
{
    Story* story = CurrentStory();
    StoryTextBuffer* buffer = story ? story->TextBuffer() : nullptr;
    return buffer ? buffer->Storage() : nullptr;
}

void SetOpenStoryListEntries(StoryServices* table)
{
    if (!table)
        return;
    table->getStoryEdSelection = &GetStoryEdSelection;
    // The story of the current story window, its storage closed (the buffer opens it again
    // on demand) and opened again writable.
    table->currentStoryId = &GetCurrentStoryId;
    table->closeCurrentStory = [] {
        Story* story = CurrentStory();
        StoryTextBuffer* buffer = story ? story->TextBuffer() : nullptr;
        if (!buffer)
            return lc::Fail(lc::kErrRefused);
        // The false argument closes the storage for good, in contrast to RefreshStoryEdText, which
        // passes true to leave it open for its owner.
        buffer->CloseBufferStorage(false);
        return lc::kNoErr;
    };
    table->reopenCurrentStory = [](std::int32_t storyId) {
        Story* story = CurrentStory();
        // The caller names the story it closed. If another story has become current in the
        // meantime the call is refused, so the wrong story's storage is not opened.
        StoryTextBuffer* buffer =
            story && story->Ref()->StoryId() == storyId ? story->TextBuffer() : nullptr;
        if (!buffer)
            return lc::Fail(lc::kErrRefused);
        // An open storage is left as it is, which makes a second call harmless.
        return buffer->IsStorageOpen() ? lc::kNoErr : buffer->OpenBufferStorage(nullptr);
    };
    table->getCurrentStoryStorage = [](std::uint32_t* storage) {
        const StoryStorage* open = GetCurrentStoryStorage();
        *storage = open ? open->handle : 0;
        return open ? lc::kNoErr : lc::Fail(lc::kErrRefused);
    };
}
