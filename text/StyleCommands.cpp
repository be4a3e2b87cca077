/*
 * Applies, edits, defines, deletes and imports text styles, for the layout and for the story
 * editor. Applying starts in ApplyStyleCommand, which turns a menu or palette item into a style
 * key, and ends in a restyle of the selected paragraphs or, at an insertion point, of the typing
 * attributes. A definition has a fixed order: PrepareForDefinition, the edit committed to the
 * style list with backups in a scratch list, FinishStyleDefinition to carry the changes into the
 * text, and DiscardStyleDefinition when something failed. The lists are closed before a discard,
 * because that reopens the store or reloads the defaults. The steps share StyleEditRecord and
 * DefineStylesRecord, which carry list handles that belong to the functions that opened them.
 */
#include "text/StyleCommands.h"

#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/Restyle.h"
#include "text/Story.h"
#include "text/StyleDescription.h"
#include "text/StyleList.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/AppDefaults.h"
#include "store/ListTransfer.h"
#include "store/NewOpen.h"
#include "store/PageNumberMarkers.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ViewServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

using Byte = std::uint8_t;

// Stays silent for success and for a cancel by the user, so callers can pass whatever code they
// ended with. The error is narrowed to 16 bits for the shell's alert; without shell services
// nothing is shown and the caller's return value is the sole report.
void Alert(std::int16_t context, lc::ErrCode err)
{
    const ShellServices* shell = nullptr;
    if (err != lc::kNoErr && err != kErrUserCancelled && GetServices(&shell) == lc::kNoErr)
        shell->errorAlertWithReason(context, static_cast<std::int16_t>(err));
}

// The dispatch result is dropped on purpose: by the time an event is sent the command has
// succeeded, and a failing listener must not turn that into an error.
void TellPlugins(std::int32_t event)
{
    static_cast<void>(LCSetupAndDispatchEvent(event, nullptr));
}

// Missing editor services count as "not active", which sends the callers down the layout path.
bool StoryEditorActive()
{
    const StoryEditorServices* editor = nullptr;
    return GetServices(&editor) == lc::kNoErr && editor->isStoryEditorActive();
}

// In a mask a set bit means the value holds for the whole range, so all ones says that no
// attribute is mixed. This is the starting point when there is no range to compare.
void SetAllOnes(lc::SpecTriple* mask)
{
    std::memset(mask, 0xFF, sizeof *mask);
}

// Script recording suspended while a dialog or a reopen runs, so that the command is recorded
// once.
class ScriptSuspension {
public:
    // Sets the pointer back to null when the service is missing, so the destructor resumes
    // recording exactly when this constructor suspended it.
    ScriptSuspension()
    {
        if (GetServices(&m_plugins) == lc::kNoErr)
            m_plugins->suspendScriptRecording();
        else
            m_plugins = nullptr;
    }
    ~ScriptSuspension()
    {
        if (m_plugins)
            m_plugins->resumeScriptRecording();
    }
    // A copy would resume recording a second time for one suspension.
    ScriptSuspension(const ScriptSuspension&) = delete;
    ScriptSuspension& operator=(const ScriptSuspension&) = delete;

private:
    const PluginServices* m_plugins = nullptr;
};

// A list handle closed on every path.
class OpenList {
public:
    OpenList() = default;
    // This also runs after an explicit Close, so it relies on CloseStoreList accepting the handle
    // it has already closed. Callers use Close when they need its result, or need the list closed
    // before the store is committed or reopened.
    ~OpenList() { lc::IgnoreCode(CloseStoreList(&m_list), "closing on the way out"); }
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;
    [[nodiscard]] lc::ErrCode Open(HSTORE store, std::int16_t id, std::int16_t mode)
    {
        return OpenStoreList(store, id, mode, &m_list);
    }
    [[nodiscard]] lc::ErrCode Close() { return CloseStoreList(&m_list); }
    [[nodiscard]] HSTORELIST get() const { return m_list; }

private:
    HSTORELIST m_list = 0;
};

// A scratch list of style backups in the defaults store, deleted at the end.
class ScratchList {
public:
    ScratchList() = default;
    ~ScratchList() { Drop(); }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    // The id is stored before the list is opened, so when the open fails Drop still deletes the
    // new list from the store. The store is remembered as well, because the current publication's
    // context may be different by the time of the Drop.
    [[nodiscard]] lc::ErrCode Make()
    {
        m_store = CurrentPub().defaultsStore;
        if (lc::ErrCode err = FSNewList(m_store, kStyleBackupType, &m_id); err != lc::kNoErr)
            return err;
        return OpenStoreList(m_store, m_id, 1, &m_list);
    }
    // The list is closed before it is deleted. Resetting the id to -1 makes a second call skip the
    // deletion, which matters because callers drop the list explicitly and the destructor then
    // calls this again.
    void Drop()
    {
        lc::IgnoreCode(CloseStoreList(&m_list), "a scratch list");
        if (m_id > 0)
            lc::IgnoreCode(DeleteStoreList(m_store, &m_id), "a scratch list");
        m_id = -1;
    }
    [[nodiscard]] HSTORELIST get() const { return m_list; }

private:
    HSTORE m_store = 0;
    std::int16_t m_id = -1;
    HSTORELIST m_list = 0;
};

// The handle comes from the publication's table of temporary lists and is borrowed: the code here
// uses it without closing it. It is fetched again after PrepareForDefinition instead of being
// kept, since that step re-enters the page or the defaults.
HSTORELIST CurrentStyleNameList()
{
    return CurrentPub().tempListHandles[kTempStyleNames];
}

// Puts the store into the state a definition starts from: the story editor's page entered
// again, the application defaults installed, or the publication committed and entered again.
lc::ErrCode PrepareForDefinition(std::int16_t* toolState, bool storyEditor)
{
    if (storyEditor)
        return ReloadCurPage();
    // Below 2 the styles being defined are those of the application defaults, so there is no
    // publication to commit and no page to enter again.
    if (*toolState < 2) {
        CurrentPubChange change;
        static_cast<void>(SetAppDefaults(&change->settings));
        return ReadAppDefaults(&change->settings);
    }
    // The settings are a reference to live data, so the page number and the master flag are copied
    // out before CommitPub runs. They are what brings the user back to the same page afterwards.
    const DEFAULTSREC& s = CurrentPub().settings;
    const std::int16_t page = s.currentPage;
    const std::int16_t master = IsOnMasterPage(s) ? 1 : 0;
    if (lc::ErrCode err = CommitPub(toolState); err != lc::kNoErr)
        return err;
    return OpenPageLists(page, 0, 0, master, 1);
}

void ReadTriple(const StyleRecord& record, lc::SpecTriple* triple)
{
    GetStyleTriple(record, triple);
}

// A style body and a SpecTriple are used as the same bytes here, for instance when
// UpdateSpecsAfterStyleChange reads a body's parts by offset. A size mismatch would make those
// copies run past a buffer.
static_assert(sizeof(lc::SpecTriple) == kStyleTripleSize);

// The style's body (key -1: none) changing a set of typing attributes.
lc::ErrCode RestyleTyping(HSTORELIST styles, std::int32_t key, bool replace, Byte* type,
                          Byte* para, Byte* tab)
{
    if (key == kNoStyleKey) {
        lc::StoreLE32(para + kParaStyleKeyAt, static_cast<std::uint32_t>(kNoStyleKey));
        return lc::kNoErr;
    }
    Byte body[kStyleTripleSize] = {};
    if (lc::ErrCode err = ReadStyleBody(styles, key, body); err != lc::kNoErr)
        return err;
    // The old key must be read now, because both branches below rewrite the paragraph spec that
    // holds it.
    const auto oldKey = static_cast<std::int32_t>(lc::LoadLE32(para + kParaStyleKeyAt));
    Byte oldBody[kStyleTripleSize] = {};
    // Merging needs the old style's body to compare with. With replace set, no old style, or an
    // old style that cannot be read, the code falls back to the plain copy. For example, key 12
    // over key 7 with replace false passes both bodies to the restyle calls; key 12 over key -1
    // copies body 12.
    const bool merge = !replace && oldKey != kNoStyleKey &&
                       ReadStyleBody(styles, oldKey, oldBody) == lc::kNoErr;
    if (merge) {
        RestyleTypeRun(type, sizeof(lc::TypeSpec), oldBody + kStyleBodyTypeAt,
                       body + kStyleBodyTypeAt, nullptr);
        RestyleParaRun(para, sizeof(lc::ParaSpec), oldBody + kStyleBodyParaAt,
                       body + kStyleBodyParaAt, nullptr);
        RestyleTabRun(tab, sizeof(lc::TabSpec), oldBody + kStyleBodyTabAt, body + kStyleBodyTabAt,
                      nullptr);
    } else {
        std::memcpy(type, body + kStyleBodyTypeAt, sizeof(lc::TypeSpec));
        std::memcpy(para, body + kStyleBodyParaAt, sizeof(lc::ParaSpec));
        std::memcpy(tab, body + kStyleBodyTabAt, sizeof(lc::TabSpec));
    }
    // Written last in both branches, so that the key names the applied style whatever the restyle
    // or the copied body put into that field.
    lc::StoreLE32(para + kParaStyleKeyAt, static_cast<std::uint32_t>(key));
    return lc::kNoErr;
}

// The marker characters 21-23 leave [from, *to) when the style gives the range another
// language or marker setting, as with any paragraph format written over it; *to moves back
// by their number. Without the layout's marker service the characters stay.
lc::ErrCode DropMarkersForStyle(StoryStorage* storage, std::int32_t from, std::int32_t* to,
                                const Byte* body)
{
    if (*to <= from)
        return lc::kNoErr;
    // The spec is copied out of the byte buffer instead of being read through a cast pointer,
    // since the body is a plain byte array with no alignment promise.
    lc::ParaSpec para{};
    std::memcpy(&para, body + kStyleBodyParaAt, sizeof para);
    std::int16_t language = 0;
    std::int16_t markerBits = 0;
    if (lc::ErrCode err = CommonParaLanguage(storage, from, *to - from, &language);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CommonParaBits30(storage, from, *to - from, &markerBits);
        err != lc::kNoErr)
        return err;
    // When the range's common language and marker bits are already those of the style, the marker
    // characters still fit and the text keeps its length.
    if (language == para.language && markerBits == (para.flags & lc::kParaFlagsMarkerSetting))
        return lc::kNoErr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // The count removed shortens the range from its end, and the result is held at or above from.
    // With from 100, *to 180 and 3 characters removed, *to becomes 177. A caller that kept the old
    // end would format 3 characters beyond its range.
    std::int32_t removed = 0;
    const lc::ErrCode err = edit->removeMarkerChars(storage, from, *to - from, &removed);
    if (err == kErrServiceMissing)
        return lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    *to = std::max(from, *to - removed);
    return lc::kNoErr;
}

// The style over [start, end) of a story (widened to paragraphs); *from and *to the range
// changed.
lc::ErrCode ApplyToStory(HSTORELIST styles, StoryStorage* storage, std::int32_t key, bool replace,
                         std::int32_t* from, std::int32_t* to)
{
    // A reversed range is treated as empty at *from, and ExpandToParagraphs may still widen it to
    // the paragraph there. It may move *from as well, so *to is computed afresh from both results.
    std::int32_t length = std::max(*to - *from, 0);
    if (lc::ErrCode err = ExpandToParagraphs(storage, from, &length); err != lc::kNoErr)
        return err;
    *to = *from + length;
    // Taking the style off sets just the key over the range. The text keeps its attributes, and
    // because language and marker settings do not change, the marker characters stay too.
    if (key == kNoStyleKey)
        return SetParaStyleOverRange(storage, *from, *to - *from, kNoStyleKey);
    Byte body[kStyleTripleSize] = {};
    if (lc::ErrCode err = ReadStyleBody(styles, key, body); err != lc::kNoErr)
        return err;
    // Must come before RestyleRange, since removing characters changes the offsets that call works
    // with.
    if (lc::ErrCode err = DropMarkersForStyle(storage, *from, to, body); err != lc::kNoErr)
        return err;
    return RestyleRange(styles, storage, *from, *to - *from, body, replace);
}

// A null list or a failed lookup counts as "not taken".
bool NameTaken(HSTORELIST names, const char* name)
{
    bool found = false;
    std::int32_t value = -1;
    return names && FindNameValue(names, name, &found, &value) == lc::kNoErr && found;
}

// Program string `id` (group 0) into out[0 .. size); "" when there is none.
void ResString(std::uint16_t id, char* out, std::size_t size)
{
    // Cleared first so that a missing string leaves an empty one. The buffer must have room for at
    // least one byte.
    out[0] = '\0';
    lc::GetResString(0, id, out, static_cast<std::int32_t>(size));
}

}  // namespace

// ---- Applying a style ----------------------------------------------------------------------

lc::ErrCode FindStyleOfMenuText(HSTORELIST names, const char* text, std::int32_t* key)
{
    if (!text || !key)
        return lc::Fail(lc::kErrRefused);
    *key = kNoStyleKey;
    // The item's whole text first: a style may carry the marks in its own name.
    char name[kMenuStyleTextSize] = {};
    // The buffer starts zeroed and one byte less than its size is copied, so a longer text is cut
    // but still terminated.
    std::strncpy(name, text, kMenuStyleTextSize - 1);
    bool found = false;
    std::int32_t value = kNoStyleKey;
    if (lc::ErrCode err = FindNameValue(names, name, &found, &value); err != lc::kNoErr)
        return err;
    if (!found) {
        // Strips any run of * and + from the end. "Body*+" becomes "Body" for the second lookup,
        // while a style really named "C++" was already found by the first one and does not lose
        // its signs.
        std::size_t n = std::strlen(name);
        while (n > 0 && (name[n - 1] == '*' || name[n - 1] == '+'))
            name[--n] = '\0';
        if (lc::ErrCode err = FindNameValue(names, name, &found, &value); err != lc::kNoErr)
            return err;
    }
    if (!found)
        return lc::Fail(kErrStyleNotFound);
    *key = value;
    return lc::kNoErr;
}

// Runs in two stages: resolve the item to a key, then edit or apply that style. Failures of either
// stage are alerted here, so EditOneStyle and ApplyStyleToRange just return their codes.
lc::ErrCode ApplyStyleCommand(const StyleCommandRecord& command, std::int16_t toolState)
{
    // Item -1 applies nothing; it marks the cached palette value as unknown so that it no longer
    // stands for a real selection.
    if (command.item == -1) {
        CachedStylesPaletteValue() = kPaletteValueUnknown;
        return lc::kNoErr;
    }
    // Both flags are needed for editing. With one of them alone the command applies the style.
    const bool edit = (command.flags & kCmdFlagEditChosen) != 0 &&
                      (command.flags & kCmdFlagEditWith) != 0;
    const std::int16_t context = edit ? kAlertEditStyle : kAlertApplyStyle;
    const bool storyEditor = StoryEditorActive();
    // Starts as "no style", which is also the final answer when the command's item is kCmdNoStyle:
    // neither branch below touches it then.
    std::int32_t key = kNoStyleKey;
    {
        // The inner block closes this list before the second stage, where the style functions open
        // it themselves and an edit may commit the publication.
        OpenList styles;
        lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 0);
        if (err == lc::kNoErr) {
            HSTORELIST names = CurrentStyleNameList();
            if (command.sourceKind == kSourceStylesPalette) {
                const NameList& list = CurrentStyleNames();
                // Palette rows are the fixed entries followed by the list's elements. With 1 fixed
                // entry and 4 styles there are 5 rows, so items 0 to 4 are valid. The sum is 64
                // bits wide so that a large unsigned element count cannot turn negative in the
                // comparison.
                const std::int64_t rows = static_cast<std::int64_t>(list.fixedCount) +
                                          (list.list ? FSGetListElementCount(list.list) : 0);
                // A row that no longer exists is ignored without an error or an alert, and no
                // formatting changes.
                if (command.item < 0 || command.item >= rows)
                    return lc::kNoErr;
                err = GetNameListValue(&list, command.item, &key);
                if (err == lc::kNoErr)
                    CachedStylesPaletteValue() = key;
            } else if (static_cast<std::uint16_t>(command.item) != kCmdNoStyle) {
                // An item that names no style (the menu out of step with the list) changes
                // nothing: it must not take the paragraphs' style off.
                const ShellServices* shell = nullptr;
                err = GetServices(&shell);
                char text[kMenuStyleTextSize] = {};
                if (err == lc::kNoErr)
                    err = shell->getMenuItemText(static_cast<std::uint16_t>(command.item), text,
                                                 sizeof text)
                              ? FindStyleOfMenuText(names, text, &key)
                              : lc::Fail(kErrStyleNotFound);
            }
        }
        if (err != lc::kNoErr) {
            Alert(context, err);
            return err;
        }
    }
    lc::ErrCode err = lc::kNoErr;
    if (edit) {
        err = EditOneStyle(toolState, key, storyEditor);
    } else {
        // The flag asks to keep local formatting, so it is inverted into replace: set, the old and
        // new styles are merged; clear, the new body overwrites the attributes.
        err = ApplyStyleToRange(toolState, key, (command.flags & kCmdFlagKeepLocal) == 0,
                                storyEditor);
        // EditOneStyle sends its own event when it succeeds, so just the applying branch reports
        // one here.
        if (err == lc::kNoErr)
            TellPlugins(kEventStyleApplied);
    }
    Alert(context, err);
    return err;
}

// Opens the style list for reading and holds it for the whole restyle, then picks the text
// surface. The tool state plays no part in the choice.
lc::ErrCode ApplyStyleToRange(std::int16_t /*toolState*/, std::int32_t key, bool replace,
                              bool storyEditor)
{
    OpenList styles;
    if (lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 0);
        err != lc::kNoErr)
        return err;
    return storyEditor ? ApplyStyleInStoryEditor(styles.get(), key, replace)
                       : ApplyStyleInLayout(styles.get(), key, replace);
}

// Works on a storage the caller already holds, and takes the style list from that storage's own
// context instead of the current publication, so the key has to belong to the story's publication.
// *from and *to come back as the range really changed, after widening and marker removal.
lc::ErrCode ApplyStyleToStoryRange(StoryStorage* storage, std::int32_t key, bool replace,
                                   std::int32_t* from, std::int32_t* to)
{
    if (!storage || !from || !to)
        return lc::Fail(lc::kErrRefused);
    OpenList styles;
    if (lc::ErrCode err = styles.Open(storage->context.store, storage->context.styleListId, 0);
        err != lc::kNoErr)
        return err;
    return ApplyToStory(styles.get(), storage, key, replace, from, to);
}

// With a selection the paragraphs in the story change and are recomposed; without one the next
// typed text takes the style. The typing specs are written back after the restyle has succeeded,
// so an unreadable style leaves them unchanged.
lc::ErrCode ApplyStyleInLayout(HSTORELIST styles, std::int32_t key, bool replace)
{
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    std::int32_t start = 0, length = 0, storyId = -1;
    const bool selection = edit->getTextSelRange(&start, &length, &storyId);
    // A selection of length 0 is a caret and goes the same way as no text selection at all.
    if (!selection || length == 0) {
        // An insertion point (or no text selection): the typing attributes take the style.
        Byte type[sizeof(lc::TypeSpec)], para[sizeof(lc::ParaSpec)], tab[sizeof(lc::TabSpec)];
        edit->getTypingSpecs(type, para, tab);
        if (lc::ErrCode err = RestyleTyping(styles, key, replace, type, para, tab);
            err != lc::kNoErr)
            return err;
        edit->setTypingSpecs(type, para, tab);
        edit->refreshTypingSpecs();
        return lc::kNoErr;
    }
    StoryStorage* storage = nullptr;
    if (lc::ErrCode err = edit->openSelectionStory(&storage); err != lc::kNoErr)
        return err;
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    // The range goes in as selected and comes back widened, possibly shorter by removed markers.
    // Recomposition needs that final range, whereas the specs are loaded again at the original
    // start, where the user's selection begins.
    std::int32_t from = start, to = start + length;
    if (lc::ErrCode err = ApplyToStory(styles, storage, key, replace, &from, &to);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = edit->recomposeSpecRange(from, to - from, 1); err != lc::kNoErr)
        return err;
    edit->loadTypeSpecsAt(storyId, start);
    return lc::kNoErr;
}

// The counterpart of ApplyStyleInLayout for the story editor's own selection. It needs an open
// current story and fails with kErrNoTextSelection otherwise.
lc::ErrCode ApplyStyleInStoryEditor(HSTORELIST styles, std::int32_t key, bool replace)
{
    StoryStorage* storage = GetCurrentStoryStorage();
    if (!storage)
        return lc::Fail(kErrNoTextSelection);
    std::int32_t start = 0, end = 0;
    if (lc::ErrCode err = GetStoryEdSelection(&start, &end); err != lc::kNoErr)
        return err;
    // At a caret the three current specs are gathered into one triple, restyled there, and then
    // handed back through the editor's setters.
    if (start == end) {
        lc::SpecTriple triple{};
        if (lc::ErrCode err = GetStoryEdTypeSpec(reinterpret_cast<Byte*>(&triple.type));
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = GetStoryEdParaSpec(reinterpret_cast<Byte*>(&triple.para));
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = GetStoryEdTabSpec(reinterpret_cast<Byte*>(&triple.tab));
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = RestyleTyping(styles, key, replace,
                                            reinterpret_cast<Byte*>(&triple.type),
                                            reinterpret_cast<Byte*>(&triple.para),
                                            reinterpret_cast<Byte*>(&triple.tab));
            err != lc::kNoErr)
            return err;
        // The mask of all ones makes the whole type spec count, not just some of its fields.
        lc::TypeSpec ones;
        std::memset(&ones, 0xFF, sizeof ones);
        if (lc::ErrCode err = SetStoryEdTypingSpec(reinterpret_cast<const Byte*>(&triple.type),
                                                   reinterpret_cast<const Byte*>(&ones));
            err != lc::kNoErr)
            return err;
        // An empty story has no characters to take formatting from, so the full triple also
        // becomes its end format, which is what text typed there will get.
        if (IsCurrentStoryEmpty())
            return SetCurrentEndFormat(reinterpret_cast<const Byte*>(&triple.type),
                                       reinterpret_cast<const Byte*>(&triple.para),
                                       reinterpret_cast<const Byte*>(&triple.tab));
        return lc::kNoErr;
    }
    // The editor's selection may run backwards, with the anchor after the caret, so its ends are
    // ordered before the range is used. Start 90 and end 60 become 60 to 90.
    std::int32_t from = std::min(start, end), to = std::max(start, end);
    if (lc::ErrCode err = ApplyToStory(styles, storage, key, replace, &from, &to);
        err != lc::kNoErr)
        return err;
    // Open views are told about the widened range, since paragraphs partly outside the selection
    // have changed too.
    return NotifyStoryRangeFormat(storage->context.store, storage->storyId, from, to);
}

// ---- The current formatting ----------------------------------------------------------------

lc::ErrCode GetCurrentSpecTriple(std::int16_t toolState, lc::SpecTriple* triple,
                                 lc::SpecTriple* mask, bool storyEditor)
{
    if (!triple || !mask)
        return lc::Fail(lc::kErrRefused);
    SetAllOnes(mask);
    if (storyEditor) {
        std::int32_t start = 0, end = 0;
        if (lc::ErrCode err = GetStoryEdSelection(&start, &end); err != lc::kNoErr)
            return err;
        // The masks are collected separately and used just for a real range. At a caret nothing
        // can be mixed, so the all-ones mask stands whatever the getters report.
        lc::SpecTriple m{};
        if (lc::ErrCode err = GetSelTypeSpec(kSpecSourceTextRange, &triple->type, &m.type);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = GetSelParaSpec(kSpecSourceTextRange, &triple->para, &m.para);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = GetSelTabSpec(kSpecSourceTextRange, &triple->tab, &m.tab);
            err != lc::kNoErr)
            return err;
        // The no-merge bit is a state of the text, not a look, so it is kept out of a triple that
        // may become a style.
        triple->type.flags = static_cast<std::uint8_t>(triple->type.flags & ~lc::kTypeFlagNoMerge);
        if (start != end)
            *mask = m;
        return lc::kNoErr;
    }
    if (toolState >= kSpecSourceTextSelection && toolState <= kSpecSourceTextRange) {
        const EditServices* edit = nullptr;
        if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
            return err;
        edit->getTypingSpecs(reinterpret_cast<Byte*>(&triple->type),
                             reinterpret_cast<Byte*>(&triple->para),
                             reinterpret_cast<Byte*>(&triple->tab));
        // For a range the values still come from the typing specs; this second query is made for
        // its masks, and the values it returns in spec are dropped.
        if (toolState == kSpecSourceTextRange) {
            lc::SpecTriple spec{};
            if (lc::ErrCode err = GetLayoutTypeSpec(kSpecSourceTextRange, &spec.type, &mask->type);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = GetLayoutParaSpec(kSpecSourceTextRange, &spec.para, &mask->para);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = GetLayoutTabSpec(kSpecSourceTextRange, &spec.tab, &mask->tab);
                err != lc::kNoErr)
                return err;
        }
        return lc::kNoErr;
    }
    const DEFAULTSREC& s = CurrentPub().settings;
    // The settings keep the specs as raw bytes, so they are copied out instead of being accessed
    // through a cast.
    std::memcpy(&triple->type, s.typeSpec, sizeof triple->type);
    std::memcpy(&triple->para, s.paraSpec, sizeof triple->para);
    std::memcpy(&triple->tab, s.tabSpec, sizeof triple->tab);
    return lc::kNoErr;
}

// ---- Edit records --------------------------------------------------------------------------

void InitStyleEditFromSpecs(const lc::SpecTriple& triple, const lc::SpecTriple& mask,
                            StyleEditRecord* edit)
{
    edit->key = kNoStyleKey;
    edit->triple = triple;
    edit->mask = mask;
    edit->name[0] = '\0';
    edit->nextMode = 0;
    edit->error = lc::kNoErr;
    edit->mergeTarget = kNoStyleKey;
    edit->word1 = 1;
    edit->word2 = 1;
    // An all-ones mask on the key means the whole range has one style, which becomes both parent
    // and follower of the new one. If all paragraphs have key 5, basedOn and next are 5; with keys
    // 5 and 8 mixed, both are kNoStyleKey.
    if (mask.para.styleKey == static_cast<std::int32_t>(0xFFFFFFFF)) {
        edit->basedOn = triple.para.styleKey;
        edit->next = triple.para.styleKey;
    } else {
        edit->basedOn = kNoStyleKey;
        edit->next = kNoStyleKey;
        // The mixed key has just been settled as "none", so its mask is filled to keep the record
        // from showing it as undecided.
        edit->mask.para.styleKey = static_cast<std::int32_t>(0xFFFFFFFF);
    }
    // Keeps the parent as it was when the record was made, so that a later change of basedOn can
    // be noticed.
    edit->savedBasedOn = edit->basedOn;
}

// Needs edit->styles set beforehand, and edit->names too for a duplicate. The style is read before
// any field is written, so an unknown key leaves the record unchanged. The mode decides identity:
// the first two modes give a new style with key kNoStyleKey, while plain editing keeps the key and
// so changes the existing one.
lc::ErrCode InitStyleEditFromStyle(std::int32_t key, std::int16_t mode, StyleEditRecord* edit)
{
    if (!edit)
        return lc::Fail(lc::kErrRefused);
    std::int32_t index = -1;
    StyleRecord record;
    if (lc::ErrCode err = ReadStyleByKey(edit->styles, key, &index, &record); err != lc::kNoErr)
        return err;
    ReadTriple(record, &edit->triple);
    SetAllOnes(&edit->mask);
    edit->error = lc::kNoErr;
    edit->mergeTarget = kNoStyleKey;
    edit->word1 = 1;
    edit->word2 = 1;
    edit->nextMode = 0;
    switch (mode) {
    // The new style starts with its parent's full formatting and no name, and names no next style.
    case kStyleEditModeBasedOn:
        edit->key = kNoStyleKey;
        edit->basedOn = key;
        edit->next = kNoStyleKey;
        edit->name[0] = '\0';
        break;
    // A duplicate inherits the source's parent and follower instead of being based on the source.
    // If no free name can be formed, the name is left empty for the user to fill in.
    case kStyleEditModeDuplicate:
        edit->key = kNoStyleKey;
        edit->basedOn = record.basedOn;
        edit->next = record.next;
        edit->nextMode = (record.flags & kStyleNextNone) ? 1 : 0;
        if (!MakeUniqueStyleName(edit->names, record.name, edit->name))
            edit->name[0] = '\0';
        break;
    default:
        edit->key = key;
        edit->basedOn = record.basedOn;
        edit->next = record.next;
        edit->nextMode = (record.flags & kStyleNextNone) ? 1 : 0;
        std::memcpy(edit->name, record.name, kStyleNameSize);
        edit->name[kStyleNameSize - 1] = '\0';
        break;
    }
    edit->savedBasedOn = edit->basedOn;
    return lc::kNoErr;
}

// Free means valid, short enough to fit with its terminator, and not in the list. The check works
// on a private copy because ValidateStyleName takes a writable buffer and the caller's name is
// const.
bool StyleNameIsFree(HSTORELIST names, const char* name)
{
    if (!name)
        return false;
    char copy[kStyleNameSize] = {};
    if (std::strlen(name) >= sizeof copy)
        return false;
    std::strcpy(copy, name);
    return ValidateStyleName(copy) == lc::kNoErr && !NameTaken(names, copy);
}

// Tries the base name itself, then the base with " 2" up to " 999". A long base is shortened so
// that the suffix fits. out must hold kStyleNameSize bytes and is written on success alone.
bool MakeUniqueStyleName(HSTORELIST names, const char* base, char* out)
{
    if (!base || !out)
        return false;
    char stem[kStyleNameSize] = {};
    std::strncpy(stem, base, kStyleNameSize - 1);
    if (StyleNameIsFree(names, stem)) {
        std::strcpy(out, stem);
        return true;
    }
    for (int n = 2; n < 1000; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, " %d", n);
        // The space left for the stem after the suffix and the terminator. " 2" takes two bytes
        // and " 10" three, so the cut is worked out anew for each number.
        const std::size_t room = kStyleNameSize - 1 - std::strlen(suffix);
        std::size_t keep = std::min(std::strlen(stem), room);
        // Never cut a double-byte character in two.
        std::size_t at = 0;
        // Walks whole characters from the start, since a trail byte cannot be recognised by
        // looking backwards. Bytes from 0x81 up count as the first of a pair. For a single byte
        // followed by two pairs and a limit of 4, the walk stops at 3, because the next pair would
        // end at 5.
        while (at < keep) {
            const std::size_t step = static_cast<unsigned char>(stem[at]) >= 0x81 ? 2 : 1;
            if (at + step > keep)
                break;
            at += step;
        }
        keep = at;
        char candidate[kStyleNameSize] = {};
        std::memcpy(candidate, stem, keep);
        std::strcat(candidate, suffix);
        if (StyleNameIsFree(names, candidate)) {
            std::strcpy(out, candidate);
            return true;
        }
    }
    return false;
}

// The current formatting is gathered in local triples first, so a failure leaves the caller's
// record as it was.
lc::ErrCode GetStyleEditFromCurrent(StyleEditRecord* edit, std::int16_t toolState, bool storyEditor)
{
    if (!edit)
        return lc::Fail(lc::kErrRefused);
    lc::SpecTriple triple{}, mask{};
    if (lc::ErrCode err = GetCurrentSpecTriple(toolState, &triple, &mask, storyEditor);
        err != lc::kNoErr)
        return err;
    InitStyleEditFromSpecs(triple, mask, edit);
    return lc::kNoErr;
}

// Checks whether a record can be committed: the name is valid and belongs to no other style, and
// the parent and next style exist. Nothing is written; callers with a null name list skip the
// duplicate check, but a null style list fails as soon as a parent or next key is set.
bool EditStyleRecordComplete(const StyleEditRecord& edit)
{
    char name[kStyleNameSize] = {};
    std::memcpy(name, edit.name, kStyleNameSize - 1);
    if (ValidateStyleName(name) != lc::kNoErr)
        return false;
    // Two styles of one name could not be told apart by name (menu, plug-ins).
    bool found = false;
    std::int32_t owner = kNoStyleKey;
    // An edited style may keep its own name, as the owner is then the record's key. For a new
    // style the key is kNoStyleKey, so an owner with a real key refuses the name.
    if (edit.names && FindNameValue(edit.names, name, &found, &owner) == lc::kNoErr && found &&
        owner != edit.key)
        return false;
    for (const std::int32_t key : {edit.basedOn, edit.next}) {
        if (key == kNoStyleKey)
            continue;
        std::int32_t index = -1;
        if (!edit.styles || ReadStyleByKey(edit.styles, key, &index, nullptr) != lc::kNoErr)
            return false;
    }
    return true;
}

// ---- Finishing a definition ----------------------------------------------------------------

lc::ErrCode UpdateSpecsAfterStyleChange(HSTORELIST styles, HSTORELIST scratch, lc::TypeSpec* type,
                                        lc::ParaSpec* para, lc::TabSpec* tab)
{
    if (!type || !para || !tab)
        return lc::Fail(lc::kErrRefused);
    if (para->styleKey == kNoStyleKey)
        return lc::kNoErr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    Byte oldBody[kStyleTripleSize] = {}, newBody[kStyleTripleSize] = {};
    bool removed = false, changed = false;
    // A key that names no style (left by damage or an older file) is the repair's to mend;
    // it must not stop the definition.
    if (lc::ErrCode err = edit->getStyleChange(styles, scratch, para->styleKey, oldBody, newBody,
                                               &removed, &changed);
        err != lc::kNoErr)
        return err == kErrStyleNotFound ? lc::kNoErr : err;
    // The restyle exchanges old style values for new ones, so attributes set locally can survive
    // the change.
    if (changed) {
        RestyleTypeRun(reinterpret_cast<Byte*>(type), sizeof *type, oldBody + kStyleBodyTypeAt,
                       newBody + kStyleBodyTypeAt, nullptr);
        RestyleParaRun(reinterpret_cast<Byte*>(para), sizeof *para, oldBody + kStyleBodyParaAt,
                       newBody + kStyleBodyParaAt, nullptr);
        RestyleTabRun(reinterpret_cast<Byte*>(tab), sizeof *tab, oldBody + kStyleBodyTabAt,
                      newBody + kStyleBodyTabAt, nullptr);
    }
    // The specs may not keep the key of a removed style, so they take the one recorded in the
    // replacement body. This comes after the restyle, which works on the same paragraph spec.
    if (removed)
        para->styleKey =
            static_cast<std::int32_t>(lc::LoadLE32(newBody + kStyleBodyParaAt + kParaStyleKeyAt));
    return lc::kNoErr;
}

// Completes a definition in this order: reformat stories, update the default and typing specs,
// drop removed styles, clear the backup marks, recompose and redraw. *changed is set to true when
// something changed but is not reset, so the caller must start it at false. With no change, just
// the filtering and the clearing of marks run.
lc::ErrCode FinishStyleDefinition(HSTORELIST styles, HSTORELIST scratch, std::int16_t toolState,
                                  bool* changed, bool storyEditor)
{
    if (!changed)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &edit); err != lc::kNoErr)
        return err;
    // From here on there is no early return: each step is guarded by err instead, so that the wait
    // cursor is taken away again at the end even after a failure.
    shell->setWaitCursor(1);
    bool any = false;
    lc::ErrCode err = edit->anyStyleChanged(styles, &any);
    if (err == lc::kNoErr && any) {
        *changed = true;
        // With the application defaults there are no stories to reformat, so this step is left out
        // unless the story editor is active.
        if (toolState > 1 || storyEditor) {
            PUBCONTEXT ctx{};
            GetPubContext(&ctx);
            err = edit->reformatAfterStyleChange(&ctx, styles, scratch,
                                                 static_cast<std::int16_t>(storyEditor));
        }
        if (err == lc::kNoErr) {
            CurrentPubChange change;
            // The defaults are updated in a local copy and written back after success, so a failed
            // update leaves the settings as they were.
            lc::SpecTriple d{};
            std::memcpy(&d.type, change->settings.typeSpec, sizeof d.type);
            std::memcpy(&d.para, change->settings.paraSpec, sizeof d.para);
            std::memcpy(&d.tab, change->settings.tabSpec, sizeof d.tab);
            err = UpdateSpecsAfterStyleChange(styles, scratch, &d.type, &d.para, &d.tab);
            if (err == lc::kNoErr) {
                std::memcpy(change->settings.typeSpec, &d.type, sizeof d.type);
                std::memcpy(change->settings.paraSpec, &d.para, sizeof d.para);
                std::memcpy(change->settings.tabSpec, &d.tab, sizeof d.tab);
            }
        }
        // In these tool states the layout holds typing attributes of its own, which need the same
        // treatment as the defaults. The story editor keeps its own and is excluded.
        if (err == lc::kNoErr && toolState >= 3 && toolState <= 5 && !storyEditor) {
            lc::SpecTriple t{};
            edit->getTypingSpecs(reinterpret_cast<Byte*>(&t.type),
                                 reinterpret_cast<Byte*>(&t.para),
                                 reinterpret_cast<Byte*>(&t.tab));
            err = UpdateSpecsAfterStyleChange(styles, scratch, &t.type, &t.para, &t.tab);
            if (err == lc::kNoErr)
                edit->setTypingSpecs(reinterpret_cast<const Byte*>(&t.type),
                                     reinterpret_cast<const Byte*>(&t.para),
                                     reinterpret_cast<const Byte*>(&t.tab));
        }
    }
    // Removed styles stay in the list until now because the reformat and the spec updates above
    // still look them up by key to find what replaces them.
    if (err == lc::kNoErr)
        err = FSFilterList(styles, nullptr, &SSRemoved, nullptr);
    if (err == lc::kNoErr) {
        // Counted after the filtering, since the list may have become shorter.
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(styles));
        for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
            StyleRecord record;
            err = FSReadBytes(styles, i, 1, &record);
            if (err != lc::kNoErr)
                break;
            // Backup keys point into the scratch list, which the callers delete right after this
            // function. They are cleared here so that no record is left naming a backup that is
            // gone; records without marks are not rewritten.
            if ((record.flags & kStyleNew) == 0 && record.firstBackup == kNoStyleKey &&
                record.pendingBackup == kNoStyleKey)
                continue;
            record.flags = static_cast<std::uint16_t>(record.flags & ~kStyleNew);
            record.firstBackup = kNoStyleKey;
            record.pendingBackup = kNoStyleKey;
            err = WriteStyleAt(styles, i, record);
        }
    }
    if (err == lc::kNoErr && any) {
        const ComposeServices* compose = nullptr;
        const ViewServices* view = nullptr;
        // Without the compose or view services the recomposition is skipped and err stays as it
        // was. The push and pop of the window's device context enclose the recomposition on
        // success and failure alike.
        if (GetServices(&compose, &view) == lc::kNoErr) {
            view->pushWindowDC();
            err = compose->recomposeStories(0);
            view->popWindowDC();
        }
        lc::IgnoreCode(RefreshOpenStories(0, -1), "the windows are drawn again later");
        if (err == lc::kNoErr && !storyEditor && (toolState == 3 || toolState == 5))
            err = edit->locateTextSelection();
    }
    shell->setWaitCursor(0);
    return err;
}

// Returns to the last saved state: the publication's store is reopened, or the application
// defaults are dropped and loaded again. The style and scratch lists must be closed first, as
// handles into the store do not outlive this. Recording is suspended so the reopening does not
// enter the script as a command of its own.
lc::ErrCode DiscardStyleDefinition(std::int16_t* toolState)
{
    ScriptSuspension suspended;
    if (*toolState > 1)
        return ReopenPubStore(toolState);
    DiscardAppDefaults();
    CurrentPubChange change;
    return LoadAppDefaults(&change->settings);
}

// ---- Edit one style ------------------------------------------------------------------------

lc::ErrCode EditOneStyle(std::int16_t toolState, std::int32_t key, bool storyEditor)
{
    const ShellServices* shell = nullptr;
    const PluginServices* plugins = nullptr;
    if (lc::ErrCode err = GetServices(&shell, &plugins); err != lc::kNoErr)
        return err;
    StyleEditRecord edit;
    // The record keeps a pointer to this local, so it must live as long as edit, through both
    // phases.
    std::int16_t labels = 0;
    edit.labelsLoaded = &labels;
    {
        OpenList styles;
        if (lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 1);
            err != lc::kNoErr)
            return err;
        edit.styles = styles.get();
        edit.names = CurrentStyleNameList();
        lc::ErrCode err = key == kNoStyleKey
                              ? GetStyleEditFromCurrent(&edit, toolState, storyEditor)
                              : InitStyleEditFromStyle(key, kStyleEditModeEdit, &edit);
        if (err != lc::kNoErr)
            return err;
        // Recorded before the suspension below begins, as what happens inside the dialog is not to
        // be recorded separately.
        plugins->recordPendingCommand(kCmdEditStyleScript);
        std::int16_t button = 2;
        {
            ScriptSuspension suspended;
            button = shell->runStyleDialog(kEditStyleDialog, &edit);
        }
        // Any button but 1 is a cancel, answered as success. The list closes by its destructor and
        // the publication has not been committed.
        if (button != 1)
            return lc::kNoErr;
        // Closed explicitly so that a failure stops the command before the commit. edit.styles
        // holds the dead handle until it is replaced after the reopening, and nothing reads it in
        // between.
        if (lc::ErrCode closeErr = styles.Close(); closeErr != lc::kNoErr)
            return closeErr;
    }
    if (lc::ErrCode err = PrepareForDefinition(&toolState, storyEditor); err != lc::kNoErr)
        return err;
    OpenList styles;
    if (lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 1);
        err != lc::kNoErr)
        return err;
    ScratchList scratch;
    lc::ErrCode err = scratch.Make();
    // Tells whether there is anything to undo. It is set after CommitStyleEdit whatever that
    // returned, because a commit that failed halfway may have altered the list, while a failure to
    // make the scratch list needs no discard.
    bool changed = false;
    if (err == lc::kNoErr) {
        edit.styles = styles.get();
        edit.scratch = scratch.get();
        edit.names = CurrentStyleNameList();
        err = CommitStyleEdit(styles.get(), scratch.get(), &CurrentStyleNames(), &edit, nullptr);
        changed = true;
    }
    if (err == lc::kNoErr)
        err = FinishStyleDefinition(styles.get(), scratch.get(), toolState, &changed, storyEditor);
    if (err == lc::kNoErr && toolState == 4 && !storyEditor) {
        const EditServices* editing = nullptr;
        if (GetServices(&editing) == lc::kNoErr)
            editing->startCaret();
    }
    // Both lists are closed before a possible discard, which reopens the store they belong to.
    scratch.Drop();
    lc::IgnoreCode(styles.Close(), "read back below");
    if (err != lc::kNoErr) {
        if (changed)
            lc::IgnoreCode(DiscardStyleDefinition(&toolState), "the first failure is the answer");
        return err;
    }
    TellPlugins(kEventStyleEdited);
    return lc::kNoErr;
}

// ---- Define styles -------------------------------------------------------------------------

lc::ErrCode DefineStylesCommand(std::int16_t* toolState)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    const bool storyEditor = StoryEditorActive();
    if (lc::ErrCode err = PrepareForDefinition(toolState, storyEditor); err != lc::kNoErr) {
        // Preparation means different things in the two cases, so the alert does too: installing
        // the defaults belongs to defining styles, while otherwise it was the commit or the page
        // entry that failed.
        Alert(*toolState < 2 && !storyEditor ? kAlertDefineStyles : kAlertCommitForStyles, err);
        return err;
    }
    DefineStylesRecord define;
    define.toolState = *toolState;
    define.storyEditor = storyEditor;
    OpenList styles;
    ScratchList scratch;
    lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 1);
    if (err == lc::kNoErr)
        err = scratch.Make();
    // Starts as a cancel, so a failure before the dialog opens is not taken for a confirmation.
    std::int16_t button = 2;
    bool changed = false;
    if (err == lc::kNoErr) {
        define.styles = styles.get();
        define.scratch = scratch.get();
        define.names = CurrentStyleNameList();
        err = GetCurrentSpecTriple(*toolState, &define.triple, &define.mask, storyEditor);
    }
    if (err == lc::kNoErr) {
        button = shell->runStyleDialog(kDefineStylesDialog, &define);
        // Callbacks inside the dialog report through the record. An error there outweighs the
        // button, so that OK after a failure does not finish the definition.
        err = define.error;
    }
    if (err == lc::kNoErr && button == 1 && define.changed) {
        err = FinishStyleDefinition(styles.get(), scratch.get(), *toolState, &changed,
                                    storyEditor);
        // The name list is rebuilt after FinishStyleDefinition, when removed styles are really
        // gone from the style list.
        if (err == lc::kNoErr)
            err = RebindStyleNameList(CurrentStyleNameList());
        if (err == lc::kNoErr && *toolState == 4 && !storyEditor) {
            const EditServices* edit = nullptr;
            if (GetServices(&edit) == lc::kNoErr)
                edit->startCaret();
        }
    }
    scratch.Drop();
    lc::IgnoreCode(styles.Close(), "closed before the discard");
    if (err != lc::kNoErr)
        Alert(kAlertDefineStyles, err);
    // Covers both a failure and a cancel after changes. For a cancel err is still kNoErr, so the
    // command then answers success although the changes are discarded.
    if (define.changed && (err != lc::kNoErr || button != 1)) {
        lc::IgnoreCode(DiscardStyleDefinition(toolState), "the definition's failure is told");
        return err;
    }
    if (err == lc::kNoErr && button == 1 && define.changed) {
        lc::IgnoreCode(RefreshCurrentSpecs(), "the palettes catch up later");
        if (define.createdOrEdited)
            TellPlugins(kEventStyleEdited);
        if (define.removed)
            TellPlugins(kEventStyleRemoved);
        TellPlugins(kEventStylesDefined);
    }
    return err;
}

// ---- Definition by name --------------------------------------------------------------------

lc::ErrCode BeginNamedStyleDefinition(const char* name, DefineStylesRecord* define,
                                      StyleEditRecord* edit)
{
    if (!name || !define || !edit)
        return lc::Fail(lc::kErrRefused);
    // Checked before the copy below, which has no length limit of its own.
    if (std::strlen(name) > kStyleNameMaxLength)
        return lc::Fail(kErrStyleNameTooLong);
    char copy[kStyleNameSize] = {};
    std::strcpy(copy, name);
    if (lc::ErrCode err = ValidateStyleName(copy); err != lc::kNoErr)
        return err;
    define->error = lc::kNoErr;
    define->storyEditor = StoryEditorActive();
    OpenList styles;
    if (lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 0);
        err != lc::kNoErr)
        return err;
    edit->styles = styles.get();
    edit->scratch = 0;
    edit->names = CurrentStyleNameList();
    // Points into define, so define has to stay alive and in place as long as edit is used.
    edit->labelsLoaded = &define->labelsLoaded;
    std::int32_t index = -1;
    if (lc::ErrCode err = FindStyleByName(styles.get(), copy, &index); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    // Index 0 is a valid style, and a negative index means that the name is unknown. The store is
    // changed in neither case.
    if (index >= 0) {
        StyleRecord record;
        err = FSReadBytes(styles.get(), index, 1, &record);
        if (err == lc::kNoErr)
            err = InitStyleEditFromStyle(record.key, kStyleEditModeEdit, edit);
    } else {
        err = GetCurrentSpecTriple(define->toolState, &define->triple, &define->mask,
                                   define->storyEditor);
        if (err == lc::kNoErr) {
            InitStyleEditFromSpecs(define->triple, define->mask, edit);
            std::memcpy(edit->name, copy, kStyleNameSize);
        }
    }
    // The records keep no open lists.
    edit->styles = 0;
    edit->names = 0;
    return err;
}

// Second half of the definition. All refusals come before PrepareForDefinition, so a faulty or
// incomplete record does not cause a commit. With deleteFlag set on an existing style, the edit is
// committed first and the style is then deleted in the same definition. Alerts and plug-in events
// are left to the caller.
lc::ErrCode CommitNamedStyleDefinition(DefineStylesRecord* define, StyleEditRecord* edit,
                                       std::int16_t deleteFlag)
{
    if (!define || !edit)
        return lc::Fail(lc::kErrRefused);
    if (define->error != lc::kNoErr)
        return define->error;
    if (edit->error != lc::kNoErr)
        return edit->error;
    std::int16_t toolState = define->toolState;
    {
        // The completeness check needs live lists, so they are opened just for it and the handles
        // are cleared again before the store is prepared.
        OpenList styles;
        if (lc::ErrCode err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 0);
            err != lc::kNoErr)
            return err;
        edit->styles = styles.get();
        edit->names = CurrentStyleNameList();
        const bool complete = EditStyleRecordComplete(*edit);
        edit->styles = 0;
        edit->names = 0;
        if (!complete)
            return lc::Fail(kErrStyleEditIncomplete);
    }
    // Deleting a name that no style had when the definition began: nothing to commit first,
    // and no style is made of it only to be deleted.
    if (deleteFlag != 0 && edit->key == kNoStyleKey)
        return lc::Fail(kErrStyleNotFound);
    if (lc::ErrCode err = PrepareForDefinition(&toolState, define->storyEditor); err != lc::kNoErr)
        return err;
    ScratchList scratch;
    OpenList styles;
    lc::ErrCode err = scratch.Make();
    if (err == lc::kNoErr)
        err = styles.Open(CurrentPub().store, CurrentPub().settings.styleListId, 1);
    bool started = false;
    bool changed = false;
    if (err == lc::kNoErr) {
        edit->styles = styles.get();
        edit->scratch = scratch.get();
        edit->names = CurrentStyleNameList();
        // Set before the commit call, so that even a commit that failed partway leads to the
        // discard below.
        started = true;
        err = CommitStyleEdit(styles.get(), scratch.get(), &CurrentStyleNames(), edit, nullptr);
    }
    if (err == lc::kNoErr && deleteFlag != 0) {
        std::int32_t index = -1;
        // Looked up by the name in the record, which is the name the style has after the commit,
        // even if the edit renamed it.
        err = FindStyleByName(styles.get(), edit->name, &index);
        if (err == lc::kNoErr && index < 0)
            err = lc::Fail(kErrStyleNotFound);
        StyleRecord record;
        if (err == lc::kNoErr)
            err = FSReadBytes(styles.get(), index, 1, &record);
        if (err == lc::kNoErr)
            err = DeleteStyle(styles.get(), &CurrentStyleNames(), record.key, nullptr);
    }
    if (err == lc::kNoErr)
        err = FinishStyleDefinition(styles.get(), scratch.get(), toolState, &changed,
                                    define->storyEditor);
    if (err == lc::kNoErr)
        err = RebindStyleNameList(CurrentStyleNameList());
    // The record belongs to the caller and outlives these lists, so the handles are taken out
    // before the lists are closed.
    edit->styles = 0;
    edit->scratch = 0;
    edit->names = 0;
    scratch.Drop();
    lc::IgnoreCode(styles.Close(), "closed before the discard");
    if (err != lc::kNoErr) {
        if (started)
            lc::IgnoreCode(DiscardStyleDefinition(&toolState), "the first failure is the answer");
        return err;
    }
    if (changed)
        lc::IgnoreCode(RefreshCurrentSpecs(), "the palettes catch up later");
    return lc::kNoErr;
}

// ---- The Define styles dialog --------------------------------------------------------------

lc::ErrCode OpenDefineStylesList(DialogContext* dialog, DefineStylesRecord* define)
{
    if (!define)
        return lc::Fail(lc::kErrRefused);
    define->changed = 0;
    define->error = lc::kNoErr;
    NameEntry fixed{};
    fixed.flags = kNameEntryFixed;
    fixed.value = kNoStyleKey;
    ResString(kStyleNameSelectionString, fixed.name, sizeof fixed.name);
    if (lc::ErrCode err =
            InitNameList(&define->list, dialog, kDefineItemList, define->names, &fixed, 1);
        err != lc::kNoErr)
        return err;
    return SelectNoneInNameList(&define->list);
}

// Runs the edit dialog on top of the define dialog and commits to the same list and scratch
// backups, so the work can still be discarded as a whole. With nothing selected the mode is not
// used. A cancel returns success with *resultKey left at kNoStyleKey, which is how the caller
// tells it from a commit.
lc::ErrCode EditStyleFromDefineDialog(DefineStylesRecord* define, std::int16_t mode,
                                      std::int32_t selected, std::int32_t* resultKey)
{
    if (!define || !resultKey)
        return lc::Fail(lc::kErrRefused);
    *resultKey = kNoStyleKey;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    StyleEditRecord edit;
    edit.styles = define->styles;
    edit.scratch = define->scratch;
    edit.names = define->names;
    edit.labelsLoaded = &define->labelsLoaded;
    if (selected == kNoStyleKey) {
        InitStyleEditFromSpecs(define->triple, define->mask, &edit);
    } else if (lc::ErrCode err = InitStyleEditFromStyle(selected, mode, &edit); err != lc::kNoErr) {
        return err;
    }
    if (shell->runStyleDialog(kEditStyleDialog, &edit) != 1)
        return lc::kNoErr;
    if (edit.error != lc::kNoErr)
        return edit.error;
    if (lc::ErrCode err =
            CommitStyleEdit(define->styles, define->scratch, &define->list, &edit, nullptr);
        err != lc::kNoErr)
        return err;
    define->changed = 1;
    define->createdOrEdited = true;
    *resultKey = edit.key;   // a new style's key since the commit
    return lc::kNoErr;
}

// Deletes a style and picks the one to select next, as the row that moves up into the gap or,
// after the last row, the new last one. The fixed row has no style to remove, so kNoStyleKey is
// refused.
lc::ErrCode RemoveStyleFromDefineDialog(DefineStylesRecord* define, std::int32_t key,
                                        std::int32_t* nextKey)
{
    if (!define || !nextKey || key == kNoStyleKey)
        return lc::Fail(lc::kErrRefused);
    *nextKey = kNoStyleKey;
    // The row has to be found before the deletion, because afterwards the key is no longer in the
    // name list.
    std::int32_t position = -1;
    if (lc::ErrCode err = FindNameListPos(&define->list, nullptr, key, &position, nullptr);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = DeleteStyle(define->styles, &define->list, key,
                                      reinterpret_cast<Byte*>(&define->triple.para));
        err != lc::kNoErr)
        return err;
    define->changed = 1;
    define->removed = true;
    // Counted after the deletion. With 1 fixed row and styles in rows 1 to 3, removing row 3
    // leaves 3 rows and selects row 2, while removing row 1 keeps position 1, now held by the next
    // style. With a single style the position falls to 0, a fixed row.
    const std::int32_t rows = define->list.fixedCount +
                              static_cast<std::int32_t>(FSGetListElementCount(define->list.list));
    if (position >= rows)
        position = rows - 1;
    if (position < define->list.fixedCount)
        return lc::kNoErr;   // the only style went: nothing is selected
    return GetNameListValue(&define->list, position, nextKey);
}

// Builds the descriptive text for the dialog, either of a style compared with its parent or, for
// kNoStyleKey, of the current formatting compared with its style. out is emptied first, so a
// failure shows nothing instead of the previous text.
lc::ErrCode DescribeDefineStyle(DefineStylesRecord* define, std::int32_t key, char* out)
{
    if (!define || !out)
        return lc::Fail(lc::kErrRefused);
    out[0] = '\0';
    define->describedKey = key;
    if (key != kNoStyleKey) {
        std::int32_t index = -1;
        StyleRecord record;
        if (lc::ErrCode err = ReadStyleByKey(define->styles, key, &index, &record);
            err != lc::kNoErr)
            return err;
        lc::SpecTriple triple;
        GetStyleTriple(record, &triple);
        lc::SpecTriple parent{};
        char parentName[kStyleNameSize] = {};
        bool hasParent = false;
        if (record.basedOn != kNoStyleKey) {
            StyleRecord base;
            // A parent that cannot be read is not an error: the style is then described in full,
            // as if it were based on nothing.
            if (ReadStyleByKey(define->styles, record.basedOn, &index, &base) == lc::kNoErr) {
                GetStyleTriple(base, &parent);
                std::memcpy(parentName, base.name, kStyleNameSize - 1);
                hasParent = true;
            }
        }
        char nextName[kStyleNameSize] = {};
        lc::IgnoreCode(GetNextStyleName(record.next, (record.flags & kStyleNextNone) != 0,
                                        define->styles, nextName, sizeof nextName),
                       "an unknown next style is shown without a name");
        return BuildStyleDescription(&triple, nullptr, hasParent ? &parent : nullptr,
                                     hasParent ? parentName : nullptr, nextName, out);
    }
    // The current formatting.
    char prefix[kStyleNameSize] = {};
    lc::SpecTriple base{};
    bool hasBase = false;
    // A mask that is not all ones means that the paragraphs have different styles, so there is no
    // single style to compare with and a general prefix is used. If there is one key but its style
    // cannot be read, the prefix stays empty.
    if (define->mask.para.styleKey != static_cast<std::int32_t>(0xFFFFFFFF)) {
        ResString(kStyleMixedPrefixString, prefix, sizeof prefix);
    } else if (define->triple.para.styleKey == kNoStyleKey) {
        ResString(kStyleNameNoStyleString, prefix, sizeof prefix);
    } else {
        std::int32_t index = -1;
        StyleRecord record;
        if (ReadStyleByKey(define->styles, define->triple.para.styleKey, &index, &record) ==
            lc::kNoErr) {
            std::memcpy(prefix, record.name, kStyleNameSize - 1);
            GetStyleTriple(record, &base);
            hasBase = true;
        }
    }
    return BuildStyleDescription(&define->triple, &define->mask, hasBase ? &base : nullptr,
                                 prefix, nullptr, out);
}

// Builds a context for a store that is not the current publication, from 16-bit little-endian list
// ids. Word n lies at byte 2n, so the style list id, word 7, is at bytes 14 and 15. The highest
// word read is 9, so stateRecord needs at least 20 bytes. Fields not set here stay zero.
void MakeStoreContext(HSTORE store, const std::uint8_t* stateRecord, PUBCONTEXT* out)
{
    *out = PUBCONTEXT{};
    out->store = store;
    out->pageListId = -1;
    const auto word = [stateRecord](int n) {
        return static_cast<std::int16_t>(lc::LoadLE16(stateRecord + 2 * n));
    };
    out->storyListId = word(3);
    out->fontListId = word(4);
    out->linkListId = word(5);
    out->styleListId = word(7);
    out->colorListId = word(8);
    out->inkListId = word(9);
    out->ruleSetListId = -1;
}

namespace {

// The based-on and next keys of the copy of `source` through the transfer's map: a style not
// copied (yet) is -1, and a based-on key that would close a cycle is cut to -1.
lc::ErrCode LinkCopiedStyle(ListTransfer* transfer, HSTORELIST styles, const StyleRecord& source)
{
    std::int32_t key = kNoStyleKey;
    if (lc::ErrCode err = transfer->LookupStyleMap(source.key, &key); err != lc::kNoErr)
        return err;
    std::int32_t index = -1;
    StyleRecord record;
    if (lc::ErrCode err = ReadStyleByKey(styles, key, &index, &record); err != lc::kNoErr)
        return err;
    std::int32_t basedOn = kNoStyleKey, next = kNoStyleKey;
    if (source.basedOn != kNoStyleKey)
        if (lc::ErrCode err = transfer->LookupStyleMap(source.basedOn, &basedOn);
            err != lc::kNoErr)
            return err;
    if (source.next != kNoStyleKey)
        if (lc::ErrCode err = transfer->LookupStyleMap(source.next, &next); err != lc::kNoErr)
            return err;
    // A copied style may replace one that existing styles here are based on, so a link that was
    // sound in the source can close a loop in this list. Following such a chain would not end.
    if (basedOn != kNoStyleKey) {
        bool cycle = false;
        if (lc::ErrCode err = IsInBasedOnChain(styles, record.key, basedOn, &cycle);
            err != lc::kNoErr)
            return err;
        if (cycle)
            basedOn = kNoStyleKey;
    }
    // The second run often finds nothing new, and the record is then not written again.
    if (basedOn == record.basedOn && next == record.next)
        return lc::kNoErr;
    record.basedOn = basedOn;
    record.next = next;
    return WriteStyleAt(styles, index, record);
}

}  // namespace

// Copies one style into the dialog's list: find or make the target record, take over formatting
// and name, map colours and font, write it, then link it. A style of the same name is overwritten
// but keeps its key, so text that uses it here follows the new definition. A negative targetIndex
// means the end of the list.
lc::ErrCode CopyStyleFromPub(ListTransfer* transfer, HSTORELIST sourceStyles,
                             HSTORELIST sourceColors, std::int32_t sourceIndex,
                             std::int32_t targetIndex, DefineStylesRecord* define)
{
    if (!transfer || !sourceStyles || !define)
        return lc::Fail(lc::kErrRefused);
    if (sourceIndex < 0 || static_cast<std::uint32_t>(sourceIndex) >= FSGetListElementCount(sourceStyles))
        return lc::Fail(kErrStoreBadArgument);
    StyleRecord source;
    if (lc::ErrCode err = FSReadBytes(sourceStyles, sourceIndex, 1, &source); err != lc::kNoErr)
        return err;
    source.name[kStyleNameSize - 1] = '\0';
    HSTORELIST styles = define->styles;

    StyleRecord record;
    std::int32_t found = -1;
    if (lc::ErrCode err = FindStyleByName(styles, source.name, &found); err != lc::kNoErr)
        return err;
    if (found >= 0) {
        // A style of that name here moves to the target index, so that the copied styles
        // stand in the source's order (parents first), and is backed up.
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(styles));
        const std::int32_t to = targetIndex < 0 || targetIndex > count ? count : targetIndex;
        // to is counted as an insertion place before the element is taken out, so both found and
        // found + 1 mean it already stands there.
        if (to != found && to != found + 1) {
            if (lc::ErrCode err = FSChangeElements(styles, 3, found, 1, 0, to);
                err != lc::kNoErr)
                return err;
            // Moving forward closes the gap behind, which lowers the final index by one. With 6
            // styles, moving index 2 to 6 ends at 5; moving index 4 to 1 ends at 1.
            found = to > found ? to - 1 : to;
        }
        if (lc::ErrCode err = FSReadBytes(styles, found, 1, &record); err != lc::kNoErr)
            return err;
        // One backup is enough: a style changed earlier in this definition already has its older
        // state saved, and a second backup would store the altered one.
        if (record.pendingBackup == kNoStyleKey) {
            std::int32_t backup = kNoStyleKey;
            if (lc::ErrCode err = AddStyleBackup(define->scratch, record, &backup);
                err != lc::kNoErr)
                return err;
            record.pendingBackup = backup;
        }
    } else {
        Byte* element = nullptr;
        if (lc::ErrCode err = FSInsertElements(styles, targetIndex, 1, 1, &element);
            err != lc::kNoErr)
            return err;
        InitStyleRecord(&record);
        // The list gives the new element its key, so it is read out while the element is held. The
        // pointer is not to be used after the release below.
        record.key = static_cast<std::int32_t>(lc::LoadLE32(element + kStyleKeyAt));
        if (lc::ErrCode err = FSReleaseElement(styles); err != lc::kNoErr)
            return err;
        // The name list gets a row just in this branch, as a style found by name has one already.
        // For an append the index is the last one after insertion: 7 elements give 6.
        found = targetIndex < 0 ? static_cast<std::int32_t>(FSGetListElementCount(styles)) - 1
                                : targetIndex;
        if (lc::ErrCode err = AddNameListItem(&define->list, source.name, record.key, 0);
            err != lc::kNoErr)
            return err;
    }
    std::memcpy(reinterpret_cast<Byte*>(&record) + kStyleTripleAt,
                reinterpret_cast<const Byte*>(&source) + kStyleTripleAt, kStyleTripleSize);
    std::memcpy(record.name, source.name, kStyleNameSize);
    // These two bits describe the style itself and come from the source; the other bits belong to
    // this list's record and are kept. kStyleCopied marks the record until the whole copy is done.
    const std::uint16_t copied = kStyleImported | kStyleNextNone;
    record.flags = static_cast<std::uint16_t>((record.flags & ~copied) | (source.flags & copied) |
                                              kStyleCopied);
    // The source's keys mean nothing in this list. They are cleared here and LinkCopiedStyle fills
    // in the mapped ones.
    record.basedOn = kNoStyleKey;
    record.next = kNoStyleKey;

    lc::SpecTriple triple;
    GetStyleTriple(record, &triple);
    // The inks of the colours first, then the colours, the font and the based-on key.
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // The inks of the text's colour and of each rule that is on come over first; then the three
    // colours are mapped once each. The fields are copied out: the specs are packed.
    std::int16_t colors[3] = {triple.type.color, triple.para.ruleAbove.color,
                              triple.para.ruleBelow.color};
    const bool withInks[3] = {true, (triple.para.ruleAbove.flags & lc::kRuleOn) != 0,
                              (triple.para.ruleBelow.flags & lc::kRuleOn) != 0};
    // Inks are brought over for colours that are in use, with a source colour list and an index of
    // 0 or more. The mapping after this loop covers all three colours, also those of rules that
    // are off, since they too must not keep the source's numbering.
    for (std::size_t i = 0; i < std::size(colors); ++i)
        if (withInks[i] && sourceColors && colors[i] >= 0)
            if (lc::ErrCode err = edit->mapColourInks(transfer, sourceColors, colors[i]);
                err != lc::kNoErr)
                return err;
    for (std::int16_t& color : colors)
        if (lc::ErrCode err = transfer->MapTransferredColor(&color); err != lc::kNoErr)
            return err;
    triple.type.color = colors[0];
    triple.para.ruleAbove.color = colors[1];
    triple.para.ruleBelow.color = colors[2];
    std::int16_t font = triple.type.font;
    if (lc::ErrCode err = transfer->MapTransferredFont(&font); err != lc::kNoErr)
        return err;
    triple.type.font = font;
    // The paragraph spec inside a style carries a style key as well, which has to name this record
    // instead of the source's.
    triple.para.styleKey = record.key;
    SetStyleTriple(record, triple);

    // The record is written before the key pair is recorded and linked, because LinkCopiedStyle
    // reads it back from the list by its mapped key.
    if (lc::ErrCode err = WriteStyleAt(styles, found, record); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = transfer->RecordStyleKeyPair(source.key, record.key); err != lc::kNoErr)
        return err;
    return LinkCopiedStyle(transfer, styles, source);
}

// Copies all styles of another open store that are not marked removed into the dialog's list. It
// asks once if any name is already taken, copies, links a second time, closes the transfer and
// then propagates the changes to dependent styles. *copied stays false when the user declines,
// which is not an error.
lc::ErrCode CopyStylesFromStore(DefineStylesRecord* define, HSTORE store,
                                const std::uint8_t* stateRecord, bool* copied)
{
    if (!define || !store || !stateRecord || !copied)
        return lc::Fail(lc::kErrRefused);
    *copied = false;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    PUBCONTEXT source{};
    MakeStoreContext(store, stateRecord, &source);
    OpenList sourceStyles;
    if (lc::ErrCode err = sourceStyles.Open(store, source.styleListId, 0); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(sourceStyles.get()));

    // Names that exist here already: ask first.
    bool clash = false;
    // Stops at the first clash, as one is enough to ask. Styles marked removed are left out here
    // and in both loops below, so they cannot cause the question.
    for (std::int32_t i = 0; i < count && !clash; ++i) {
        StyleRecord record;
        if (lc::ErrCode err = FSReadBytes(sourceStyles.get(), i, 1, &record); err != lc::kNoErr)
            return err;
        if (record.flags & kStyleRemoved)
            continue;
        record.name[kStyleNameSize - 1] = '\0';
        std::int32_t index = -1;
        if (lc::ErrCode err = FindStyleByName(define->styles, record.name, &index);
            err != lc::kNoErr)
            return err;
        clash = index >= 0;
    }
    if (clash && shell->queryAlert(kCopyStylesQuery, nullptr) != kAnswerYes)
        return lc::kNoErr;

    PUBCONTEXT target{};
    GetPubContext(&target);
    target.nullSlot44 = define->styles;   // the transfer works on the dialog's handle
    ListTransfer transfer;
    if (lc::ErrCode err = transfer.Begin(&source, &target); err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        StyleRecord record;
        err = FSReadBytes(sourceStyles.get(), i, 1, &record);
        if (err != lc::kNoErr || (record.flags & kStyleRemoved))
            continue;
        // MakeStoreContext leaves source.colors at zero, so what is passed here is what Begin put
        // into the context; zero makes the copy skip the inks. The negative target index sends
        // each style to the end, which puts the copied ones in the source's order.
        err = CopyStyleFromPub(&transfer, sourceStyles.get(), source.colors, i, -2, define);
    }
    // Once all are copied, the based-on and next keys of styles copied before the styles they
    // name follow the map too.
    for (std::int32_t i = 0; i < count && err == lc::kNoErr; ++i) {
        StyleRecord record;
        err = FSReadBytes(sourceStyles.get(), i, 1, &record);
        if (err == lc::kNoErr && (record.flags & kStyleRemoved) == 0)
            err = LinkCopiedStyle(&transfer, define->styles, record);
    }
    if (err == lc::kNoErr)
        err = transfer.End(0, 0);
    else
        lc::IgnoreCode(transfer.Abort(), "the first failure is the answer");
    if (err != lc::kNoErr)
        return err;
    // Comes before the loop that clears kStyleCopied, so the propagation still sees which styles
    // were just copied.
    if (lc::ErrCode e = PropagateStyleChanges(define->styles, define->scratch); e != lc::kNoErr)
        return e;
    const auto total = static_cast<std::int32_t>(FSGetListElementCount(define->styles));
    for (std::int32_t i = 0; i < total; ++i) {
        StyleRecord record;
        if (lc::ErrCode e = FSReadBytes(define->styles, i, 1, &record); e != lc::kNoErr)
            return e;
        if ((record.flags & (kStyleCopied | kStyleNew)) == 0)
            continue;
        record.flags = static_cast<std::uint16_t>(record.flags & ~(kStyleCopied | kStyleNew));
        if (lc::ErrCode e = WriteStyleAt(define->styles, i, record); e != lc::kNoErr)
            return e;
    }
    define->changed = 1;
    *copied = true;
    return lc::kNoErr;
}

// Lets the user pick a publication and copies its styles. A cancelled dialog is a success with
// nothing copied. An error of the copy itself is returned without an alert; whether something was
// copied shows in define->changed.
lc::ErrCode CopyStylesFromFile(DefineStylesRecord* define)
{
    if (!define)
        return lc::Fail(lc::kErrRefused);
    HSTORE store = 0;
    HSTORELIST root = 0;
    std::uint8_t* rootRecord = nullptr;
    // A local copy of the root record's state, from which CopyStylesFromStore reads the list ids.
    std::uint8_t state[kPubRootRecordCopySize] = {};
    // FIXME: the open dialog record has no title yet; kCopyStylesTitleString is its title once
    // it has. The dialog is owned by the active window (owner 0).
    if (lc::ErrCode err = OpenPubOrTemplate(0, &store, &root, &rootRecord, state);
        err != lc::kNoErr) {
        if (err != kErrUserCancelled)
            Alert(kAlertCopyStyles, err);
        return err == kErrUserCancelled ? lc::kNoErr : err;
    }
    bool copied = false;
    const lc::ErrCode err = CopyStylesFromStore(define, store, state, &copied);
    // The list is closed before the store that contains it, and both are closed whether or not the
    // copy succeeded. Failures here do not matter, and the copy's own result is returned.
    lc::IgnoreCode(CloseStoreList(&root), "read only");
    lc::IgnoreCode(FSCloseStore(store, 1), "read only");
    return err;
}
