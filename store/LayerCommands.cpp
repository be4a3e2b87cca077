/*
 * Carries out the layer commands of the current publication: making, editing, deleting, merging
 * and reordering layers, and moving or copying the selection between them. A command gets its
 * service tables first, reads copies of the layer records, puts its question through a shell
 * dialog and then writes the result to the layer list of CurrentPub(). Keys identify a layer for
 * good, while an index is only its present place in the list, so indexes are looked up shortly
 * before use. Commands that remove layers from an open publication commit first and end in
 * FinishCommitted, which either sets an undo that reopens the store at that commit or, after a
 * failure, reopens it at once. Objects are moved off a layer or restacked before its record is
 * deleted or moved.
 */
#include "store/LayerCommands.h"

#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Size of the whole name field with its terminator, so a usable name has at most kNameSize - 1
// bytes.
constexpr std::size_t kNameSize = sizeof(LAYERREC{}.name);

// Asked anew at each use instead of being kept in a variable, so that code running after a commit
// or a reopen works on the store that is current then.
HSTORE PubStore()
{
    return CurrentPub().store;
}

std::int16_t LayerList()
{
    return CurrentPub().settings.layerListId;
}

// Tool state 1 alone counts as not open. The commands then skip the commit, the undo and the
// restacking of objects, and work on the layer list only.
bool IsOpen(const ToolsServices& tools)
{
    return tools.toolState() != 1;
}

// When this holds, the callers here work on pageObjects alone and pass over masterObjects.
bool OnMasterPage()
{
    return (CurrentPub().settings.options916 & kDefaultsOnMasterPage) != 0;
}

// Key lists come as arrays ended by 0, so 0 can't be passed as a key: {5, 9, 0} gives 5 and 9.
// Null gives an empty list, and duplicates are kept.
std::vector<std::int32_t> KeysOf(const std::int32_t* keys)
{
    std::vector<std::int32_t> out;
    for (; keys && *keys != 0; ++keys)
        out.push_back(*keys);
    return out;
}

bool Contains(const std::vector<std::int32_t>& keys, std::int32_t key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Every layer record of the current publication, in order.
lc::ErrCode ReadAllLayers(std::vector<LAYERREC>* out)
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(PubStore(), LayerList(), 0, &list); err != lc::kNoErr)
        return err;
    // Closes the list on each way out, including a read that fails halfway through the loop.
    ListCloser closer(list);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // Cleared only once the list is open: a failed open leaves *out as it was, a failed read
    // leaves the records read so far.
    out->clear();
    for (std::int32_t i = 0; i < count; ++i) {
        LAYERREC rec;
        if (lc::ErrCode err = FSReadBytes(list, i, 1, &rec); err != lc::kNoErr)
            return err;
        out->push_back(rec);
    }
    return lc::kNoErr;
}

// Goes from key to index to record. The index is handed back for a later WriteLayerRecord and
// holds only until a record is added, deleted or moved; pass null when only the contents matter.
lc::ErrCode ReadLayer(std::int32_t key, LAYERREC* out, std::int32_t* index)
{
    std::int32_t at = -1;
    if (lc::ErrCode err = FindLayerIndex(PubStore(), LayerList(), key, &at); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ReadLayerRecord(PubStore(), LayerList(), at, out); err != lc::kNoErr)
        return err;
    if (index)
        *index = at;
    return lc::kNoErr;
}

// Our own text with one conversion (%d or %s) replaced by `arg`; every other byte is copied
// as it stands ("%%" gives "%"), and the result is cut to fit.
void FormatOne(const char* format, const char* arg, char* out, std::size_t size)
{
    // Only the first conversion is replaced: "%d%% of %d" with "7" gives "7% of %d".
    std::size_t n = 0;
    bool used = false;
    // Holds back one byte for the terminator, so size must be at least 1. Characters past the end
    // are dropped while the scan runs on.
    auto put = [&](char c) {
        if (n + 1 < size)
            out[n++] = c;
    };
    for (const char* p = format; *p; ++p) {
        // Tested before the conversions, so "%%d" gives the text "%d" and does not use up the
        // argument.
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else if (!used && p[0] == '%' && (p[1] == 'd' || p[1] == 's')) {
            // The argument is copied without being scanned, so a percent sign in a layer name
            // comes out unchanged.
            for (const char* a = arg; *a; ++a)
                put(*a);
            used = true;
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
}

// Shifts the text down within its own buffer. The ranges overlap, hence memmove, and the extra
// byte carries the terminator: "  Ab" has two leading spaces and moves three bytes. Only the space
// character counts, not tabs.
void TrimSpaces(char* name)
{
    std::size_t lead = 0;
    while (name[lead] == ' ')
        ++lead;
    if (lead)
        std::memmove(name, name + lead, std::strlen(name + lead) + 1);
}

// Works back from the end, and the length test stops it on a name made of spaces alone, which
// becomes empty.
void TrimTrailingSpaces(char* name)
{
    std::size_t len = std::strlen(name);
    while (len > 0 && name[len - 1] == ' ')
        name[--len] = '\0';
}

// Answers whether a layer may lose its record, so doubt counts as use. Objects marked deleted do
// not keep a layer in use, and the first live object with the key ends the scan.
bool ListUsesLayer(HSTORELIST list, std::int32_t key)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT seg;
        if (FSReadBytes(list, i, 1, &seg) != lc::kNoErr)
            return true;   // what cannot be read counts as used
        if (seg.layerKey == key && (seg.flags & kSegDeleted) == 0)
            return true;
    }
    return false;
}

// Commits the publication and enters its current page again: the state undo returns to.
lc::ErrCode CommitAndReenter(const ToolsServices& tools)
{
    // The call takes the tool state by address, so it gets a local copy; whatever it may leave
    // there is dropped.
    std::int16_t toolState = tools.toolState();
    return CommitPubCheckpoint(&toolState);
}

// The undo of the commands that committed first: back to that commit.
void UndoByReopening()
{
    // Runs later as a plain callback without arguments, so it has to fetch the service table
    // itself. It goes back to the last commit, which is why it may be set only by commands that
    // committed just before their changes.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    std::int16_t toolState = tools->toolState();
    lc::IgnoreCode(ReopenPubStore(&toolState), "a failed reopen has shown its alert");
    // The layer count cached for the store left behind does not hold for the one reopened.
    InvalidateLayerCache();
}

// After the layer commands that committed: the undo, or, when a step failed, the store
// reopened at the commit at once so that nothing half done stays.
void FinishCommitted(const ToolsServices& tools, bool failed, std::int16_t undoString)
{
    // The failure path returns before setUndo: the changes are already gone, so there is nothing
    // to take back.
    if (failed) {
        std::int16_t toolState = tools.toolState();
        lc::IgnoreCode(ReopenPubStore(&toolState), "a failed reopen has shown its alert");
        InvalidateLayerCache();
        return;
    }
    tools.setUndo(kUndoKindLayers, undoString, &UndoByReopening, nullptr);
}

// Uses the lists held open for the current page and its master. Either may be null, as when no
// page is entered, and is then passed over.
void InvalLayerEverywhere(const ToolsServices& tools, std::int32_t key)
{
    const DocumentState& g = CurrentPub();
    if (g.pageObjects)
        tools.invalLayerSegs(g.pageObjects, key);
    if (!OnMasterPage() && g.masterObjects)
        tools.invalLayerSegs(g.masterObjects, key);
}

// Palette rows follow the order of the layer list, so the record's index serves as the row number.
// A key that names no layer leaves the row selection as it is.
void SelectRowOf(const PaletteServices& palettes, std::int32_t key)
{
    std::int32_t index = -1;
    if (FindLayerIndex(PubStore(), LayerList(), key, &index) == lc::kNoErr)
        palettes.selectLayerRow(index);
}

}  // namespace

// ---- Names -----------------------------------------------------------------------------------

lc::ErrCode ValidateEditedLayerName(char* name, const char* presentName)
{
    if (!name)
        return lc::Fail(lc::kErrRefused);
    // Trims the caller's buffer in place, so the name may come back changed even when it is
    // refused. Leading spaces must go before the dash test, or "  -x" would pass it.
    TrimSpaces(name);
    if (name[0] == '-')
        return kErrLayerNameDash;
    TrimTrailingSpaces(name);
    // Measured after both trims: a name of spaces alone counts as empty, and the longest name
    // accepted leaves room for the terminator in the record.
    const std::size_t len = std::strlen(name);
    if (len == 0 || len >= kNameSize)
        return kErrLayerNameLength;
    char defaultName[kNameSize * 2] = {};
    // The default layer's name is reserved even when no record bears it. If the string can't be
    // loaded, this test is passed over.
    if (lc::GetResString(0, kDefaultLayerNameString, defaultName, sizeof defaultName) > 0 &&
        std::strcmp(name, defaultName) == 0)
        return kErrLayerNameDefault;
    // A name already in the list is refused unless it is exactly the name the edited layer has
    // now, so confirming a dialog with the name untouched succeeds.
    std::int32_t index = -1;
    if (FindLayerIndexByName(PubStore(), LayerList(), name, &index) == lc::kNoErr &&
        !(presentName && std::strcmp(name, presentName) == 0))
        return kErrLayerNameInUse;
    return lc::kNoErr;
}

// For a layer that has no name yet: without a present name, any layer found under this name is a
// clash.
lc::ErrCode ValidateLayerName(char* name)
{
    return ValidateEditedLayerName(name, nullptr);
}

// Finds a free name by trial, passing each candidate through ValidateLayerName. The buffer must
// hold kNameSize bytes; it is left empty if none of 10000 numbers gives an acceptable name.
void MakeDefaultLayerName(char* name)
{
    if (!name)
        return;
    // Without the resource string the bare number serves as the name.
    char format[64] = {};
    if (lc::GetResString(0, kNewLayerNameString, format, sizeof format) == 0)
        std::strcpy(format, "%d");
    std::memset(name, 0, kNameSize);
    // Counting starts just past the number of layers: with three layers the first try is 4, and if
    // that name is taken, 5 follows.
    const std::int32_t first = CountLayers() + 1;
    for (std::int32_t n = first; n < first + 10000; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(n));
        // Twice the size of the name field, so that an overlong name reaches the length check
        // whole enough to be refused instead of being cut to a shorter one. What passes the check
        // fits the caller's buffer with its terminator.
        char candidate[kNameSize * 2];
        FormatOne(format, number, candidate, sizeof candidate);
        if (ValidateLayerName(candidate) == lc::kNoErr) {
            std::memcpy(name, candidate, std::strlen(candidate) + 1);
            return;
        }
    }
}

// Offers the layers in list order, leaving out the excluded keys. A null or empty exclusion list
// offers all of them, and *out stays untouched if the layer list can't be read.
lc::ErrCode FillLayerPopup(const std::int32_t* excluded, std::vector<LayerChoice>* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    std::vector<LAYERREC> layers;
    if (lc::ErrCode err = ReadAllLayers(&layers); err != lc::kNoErr)
        return err;
    const std::vector<std::int32_t> skip = KeysOf(excluded);
    out->clear();
    for (const LAYERREC& rec : layers) {
        if (Contains(skip, rec.key))
            continue;
        LayerChoice choice{};
        choice.key = rec.key;
        std::memcpy(choice.name, rec.name, kNameSize);
        // The stored field may be filled to its last byte, so the copy is ended here before anyone
        // treats it as a string.
        choice.name[kNameSize - 1] = '\0';
        out->push_back(choice);
    }
    return lc::kNoErr;
}

// ---- New layer and options -----------------------------------------------------------------

lc::ErrCode NewLayer(std::int16_t noDialog)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &shell); err != lc::kNoErr)
        return err;
    LAYERREC rec;
    // Fields not set below are stored as zero.
    std::memset(&rec, 0, sizeof rec);
    MakeDefaultLayerName(rec.name);
    rec.flags = kLayerShown;
    // The running colour number may exceed the table; the remainder brings it back, so a value
    // equal to kLayerColorCount gives colour 0.
    rec.colorIndex = static_cast<std::uint16_t>(CurrentPub().settings.nextLayerColor %
                                                kLayerColorCount);
    LayerRGB rgb{};
    GetLayerColor(static_cast<std::int16_t>(rec.colorIndex), &rgb);
    rec.rgb[0] = rgb.red;
    rec.rgb[1] = rgb.green;
    rec.rgb[2] = rgb.blue;
    // Without the dialog the default name and colour are stored as they are. Cancelling the dialog
    // is no error and adds nothing.
    if (!noDialog) {
        if (shell->runLayerDialog(kLayerOptionsDialog, &rec) != kLayerButtonOk)
            return lc::kNoErr;
        // The dialog checked the name; what it hands back is checked again before it is kept.
        rec.name[kNameSize - 1] = '\0';
        if (lc::ErrCode err = ValidateLayerName(rec.name); err != lc::kNoErr) {
            shell->errorAlertWithReason(kAlertBadLayerName, err);
            return err;
        }
        // Anything above the custom index is taken as custom.
        if (rec.colorIndex > kLayerCustomColor)
            rec.colorIndex = kLayerCustomColor;
        // For a table colour the RGB values are read again, so index and values always agree
        // whatever the dialog returned. A custom colour keeps the values from the dialog.
        if (rec.colorIndex < kLayerColorCount) {
            GetLayerColor(static_cast<std::int16_t>(rec.colorIndex), &rgb);
            rec.rgb[0] = rgb.red;
            rec.rgb[1] = rgb.green;
            rec.rgb[2] = rgb.blue;
        }
    }
    if (lc::ErrCode err = AddLayerRecord(PubStore(), LayerList(), 0, &rec, 1);
        err != lc::kNoErr) {
        shell->errorAlert(kAlertNewLayerFailed);
        return err;
    }
    // Reached only when the record has been added, so a cancelled dialog or a failed add does not
    // use up a colour. The scratch record itself is thrown away.
    LAYERREC scratch{};
    TakeNextLayerColor(&scratch);   // the next new layer takes the next colour
    return lc::kNoErr;
}

// Gathers the options of all listed layers into one dialog record and afterwards applies only what
// the user changed, layer by layer. An empty list does nothing.
lc::ErrCode EditLayersOptions(const std::int32_t* keyList)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &shell); err != lc::kNoErr)
        return err;
    const std::vector<std::int32_t> keys = KeysOf(keyList);
    if (keys.empty())
        return lc::kNoErr;
    std::vector<LAYERREC> records;
    std::vector<std::int32_t> indexes;
    // All records are read before the dialog opens, so a key that names no layer ends the command
    // before anything is asked or written.
    for (const std::int32_t key : keys) {
        LAYERREC rec;
        std::int32_t index = -1;
        if (lc::ErrCode err = ReadLayer(key, &rec, &index); err != lc::kNoErr)
            return err;
        records.push_back(rec);
        indexes.push_back(index);
    }
    LayersOptionsRecord common;
    // The first record gives the starting values; the loop below turns a value into "mixed" where
    // another layer differs from it.
    common.layer = records[0];
    common.shown = (records[0].flags & kLayerShown) ? 1 : 0;
    common.locked = (records[0].flags & kLayerLocked) ? 1 : 0;
    common.single = records.size() == 1;
    std::memcpy(common.presentName, records[0].name, kNameSize);
    common.presentName[kNameSize - 1] = '\0';
    for (const LAYERREC& rec : records) {
        // The exclusive or leaves a bit set only where the two flag words differ, and the mask
        // picks the one of interest: shown against hidden gives a non-zero result, so the check
        // box becomes mixed.
        if (((rec.flags ^ records[0].flags) & kLayerShown) != 0)
            common.shown = kCheckMixed;
        if (((rec.flags ^ records[0].flags) & kLayerLocked) != 0)
            common.locked = kCheckMixed;
        // Two layers with the custom index can still have different RGB values, so a custom colour
        // always counts as mixed, even for a single layer.
        if (rec.colorIndex != records[0].colorIndex || rec.colorIndex == kLayerCustomColor)
            common.colorMixed = true;
    }
    if (shell->runLayerDialog(kLayersOptionsDialog, &common) != kLayerButtonOk)
        return lc::kNoErr;

    // A name can go to one layer only, and the default layer keeps its own.
    const bool rename = common.single && (common.changed & kChangedName) != 0 &&
                        records[0].key != kDefaultLayerKey;
    if (rename) {
        common.layer.name[kNameSize - 1] = '\0';
        if (lc::ErrCode err = ValidateEditedLayerName(common.layer.name, common.presentName);
            err != lc::kNoErr) {
            shell->errorAlertWithReason(kAlertBadLayerName, err);
            return err;
        }
    }
    // Each layer starts from its own record, not from the common one, so options the user left
    // alone keep their separate values.
    for (std::size_t i = 0; i < records.size(); ++i) {
        LAYERREC rec = records[i];
        // A check box still in the mixed state leaves each layer's own flag alone, even when it is
        // marked as changed.
        if ((common.changed & kChangedShown) != 0 && common.shown != kCheckMixed)
            rec.flags = static_cast<std::uint16_t>(common.shown ? rec.flags | kLayerShown
                                                                : rec.flags & ~kLayerShown);
        if ((common.changed & kChangedLocked) != 0 && common.locked != kCheckMixed)
            rec.flags = static_cast<std::uint16_t>(common.locked ? rec.flags | kLayerLocked
                                                                 : rec.flags & ~kLayerLocked);
        if ((common.changed & kChangedColor) != 0) {
            rec.colorIndex = std::min<std::uint16_t>(common.layer.colorIndex, kLayerCustomColor);
            std::memcpy(rec.rgb, common.layer.rgb, sizeof rec.rgb);
            // The table has the last word for its own colours; only a custom colour uses the RGB
            // values copied from the dialog.
            if (rec.colorIndex < kLayerColorCount) {
                LayerRGB rgb{};
                GetLayerColor(static_cast<std::int16_t>(rec.colorIndex), &rgb);
                rec.rgb[0] = rgb.red;
                rec.rgb[1] = rgb.green;
                rec.rgb[2] = rgb.blue;
            }
        }
        if (rename)
            std::memcpy(rec.name, common.layer.name, kNameSize);
        // Records that come out the same are not written. The comparison covers the whole record,
        // which works because rec began as a copy of records[i].
        if (std::memcmp(&rec, &records[i], sizeof rec) == 0)
            continue;
        if (lc::ErrCode err = WriteLayerRecord(PubStore(), LayerList(), indexes[i], rec);
            err != lc::kNoErr) {
            shell->errorAlert(kAlertLayerOpFailed);
            return err;
        }
    }
    return lc::kNoErr;
}

// ---- Deleting and merging --------------------------------------------------------------------

lc::ErrCode DeleteLayer(std::int32_t key, std::int32_t target)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &hyperlinks); err != lc::kNoErr)
        return err;
    // Refused before anything changes: the default layer must remain as the fallback for the
    // current layer, and a layer can't receive its own objects.
    if (key == kDefaultLayerKey || key == target)
        return lc::Fail(lc::kErrRefused);
    std::int32_t index = -1;
    if (lc::ErrCode err = FindLayerIndex(PubStore(), LayerList(), key, &index); err != lc::kNoErr)
        return err;
    // Held while the objects are moved or removed. There is no return between here and the
    // matching call below, so the suppression is lifted after a failure too.
    hyperlinks->setHyperlinkRefreshSuppressed(1);
    // The objects go first: a record is never deleted while objects still name it.
    lc::ErrCode err = ApplyToAllPages(key, target);
    if (err == lc::kNoErr)
        err = DeleteLayerRecord(PubStore(), LayerList(), index);
    // Palette and current layer follow only once the record is gone; a failure in either step
    // leaves both as they were.
    if (err == lc::kNoErr) {
        palettes->layerRowRemoved(index);
        // The current layer key must name an existing layer, so deleting the current layer makes
        // the default layer current.
        if (CurrentPub().settings.currentLayerKey == key) {
            CurrentPubChange()->settings.currentLayerKey = kDefaultLayerKey;
            SelectRowOf(*palettes, kDefaultLayerKey);
        }
    }
    hyperlinks->setHyperlinkRefreshSuppressed(0);
    // The refresh has to wait until the suppression is lifted. It is asked for in these tool
    // states only, and its failure does not change the answer.
    const std::int16_t state = tools->toolState();
    if (state == 28 || state == 36 || state == 37)
        lc::IgnoreCode(hyperlinks->refreshHyperlinkState(), "read again on the next page");
    return err;
}

lc::ErrCode DeleteLayers(std::int16_t toolState, const std::int32_t* keyList, std::int16_t noDialog)
{
    const ToolsServices* tools = nullptr;
    const EditServices* edit = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &edit, &palettes, &shell, &hyperlinks);
        err != lc::kNoErr)
        return err;
    // Works from the caller's tool state for its own choices, while DeleteLayer asks the service
    // for the state at that moment.
    const std::vector<std::int32_t> keys = KeysOf(keyList);
    const bool open = toolState != 1;
    // True for an empty list as well, so the alert is shown only when the default layer was really
    // named. Both cases end without error and without a commit.
    if (std::all_of(keys.begin(), keys.end(),
                    [](std::int32_t key) { return key == kDefaultLayerKey; })) {
        if (!keys.empty())
            shell->errorAlertWithReason(kAlertDefaultLayerKept, kErrDefaultLayerUndeletable);
        return lc::kNoErr;
    }

    // Stays kNoLayerKey when the dialog is skipped or the user chooses to delete the objects;
    // otherwise it becomes the layer that receives them.
    std::int32_t target = kNoLayerKey;
    if (!noDialog && open) {
        DeleteLayersRecord record;
        // The layers about to be deleted are left out of the choices, so none of them can be
        // picked as the target.
        if (lc::ErrCode err = FillLayerPopup(keyList, &record.choices); err != lc::kNoErr)
            return err;
        char format[128] = {};
        if (keys.size() <= 2) {
            LAYERREC first;
            if (lc::ErrCode err = ReadLayer(keys[0], &first, nullptr); err != lc::kNoErr)
                return err;
            first.name[kNameSize - 1] = '\0';
            // Without the string the title stays empty.
            static_cast<void>(lc::GetResString(0, kDeleteLayerTitleString, format, sizeof format));
            FormatOne(format, first.name, record.title, sizeof record.title);
        } else {
            static_cast<void>(
                lc::GetResString(0, kDeleteLayersTitleString, record.title, sizeof record.title));
        }
        // With no layer left to receive the objects, deleting them is set as the action before the
        // dialog opens.
        if (record.choices.empty())
            record.action = kDeleteItemDelete;
        if (shell->runLayerDialog(kDeleteLayersDialog, &record) != kLayerButtonOk)
            return lc::kNoErr;
        if (record.action != kDeleteItemDelete) {
            // The dialog's choice is an index into choices and is checked at both ends before use;
            // -1, for example, is refused.
            if (record.chosen < 0 ||
                static_cast<std::size_t>(record.chosen) >= record.choices.size())
                return lc::Fail(lc::kErrRefused);
            target = record.choices[static_cast<std::size_t>(record.chosen)].key;
        }
    }

    // The commit comes after the dialog, so cancelling leaves the publication untouched. In tool
    // states 2 to 5 text editing is left first, so that the commit is not made in the middle of
    // it.
    if (open) {
        if (toolState >= 2 && toolState <= 5)
            edit->leaveTextEdit();
        if (lc::ErrCode err = CommitAndReenter(*tools); err != lc::kNoErr)
            return err;
    }
    lc::ErrCode first = lc::kNoErr;
    // A failed layer does not stop the others, and the first error is the one returned. In an open
    // publication FinishCommitted then takes back the layers that did succeed, so the command
    // works as a whole or not at all.
    for (const std::int32_t key : keys) {
        if (key == kDefaultLayerKey)
            continue;
        if (lc::ErrCode err = DeleteLayer(key, target); err != lc::kNoErr) {
            shell->errorAlert(kAlertLayerOpFailed);
            if (first == lc::kNoErr)
                first = err;
        }
    }
    if (open)
        FinishCommitted(*tools, first != lc::kNoErr, kUndoStringDeleteLayers);
    return first;
}

lc::ErrCode MergeLayers(const std::int32_t* keyList)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &shell, &hyperlinks); err != lc::kNoErr)
        return err;
    const bool open = IsOpen(*tools);
    if (open)
        if (lc::ErrCode err = CommitAndReenter(*tools); err != lc::kNoErr)
            return err;
    // The current layer receives everything and need not be in the list itself. It is read after
    // the commit has entered the page again.
    const std::int32_t current = GetCurLayer();
    lc::ErrCode first = lc::kNoErr;
    // The current layer is skipped because DeleteLayer refuses a layer that is its own target.
    for (const std::int32_t key : KeysOf(keyList)) {
        if (key == current)
            continue;
        // The default layer gives up its objects and stays.
        const lc::ErrCode err = key == kDefaultLayerKey ? ApplyToAllPages(key, current)
                                                        : DeleteLayer(key, current);
        // The remaining layers are still tried; in an open publication one failure makes
        // FinishCommitted return to the commit for all of them.
        if (err != lc::kNoErr) {
            shell->errorAlert(kAlertLayerOpFailed);
            if (first == lc::kNoErr)
                first = err;
        }
    }
    if (open)
        FinishCommitted(*tools, first != lc::kNoErr, kUndoStringMergeLayers);
    return first;
}

// ---- Order and flags -------------------------------------------------------------------------

lc::ErrCode MoveLayerInOrder(std::int32_t from, std::int32_t to)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &shell); err != lc::kNoErr)
        return err;
    std::vector<LAYERREC> layers;
    if (lc::ErrCode err = ReadAllLayers(&layers); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(layers.size());
    // Equal or out-of-range positions are taken as nothing to do, not as an error.
    if (from == to || from < 0 || from >= count || to < 0 || to >= count)
        return lc::kNoErr;
    const std::int32_t key = layers[static_cast<std::size_t>(from)].key;
    // The layer that will stand just below the moved one.
    const std::int32_t belowAt = to > from ? to + 1 : to;
    // With layers A B C D, moving 0 to 2 gives B C A D, so D at index 3 is below; moving 3 to 1
    // gives A D B C, so B at index 1 is. Moving to the last place has no such layer and gives
    // kNoLayerKey.
    const std::int32_t below =
        belowAt < count ? std::int32_t{layers[static_cast<std::size_t>(belowAt)].key} : kNoLayerKey;
    const bool open = IsOpen(*tools);
    const DocumentState& g = CurrentPub();
    // Only the lists of the current page and its master are restacked here, and before the record
    // moves; the key and its lower neighbour were taken from the old order above.
    if (open && g.pageObjects) {
        if (lc::ErrCode err = MoveLayerObjects(g.pageObjects, key, below, 0); err != lc::kNoErr)
            return err;
        // On a master page this is skipped, and so is a master whose record names no object list.
        if (!OnMasterPage() && g.masterObjects && g.master.page.objectListId > 0)
            if (lc::ErrCode err = MoveLayerObjects(g.masterObjects, key, below, 1);
                err != lc::kNoErr)
                return err;
    }
    if (lc::ErrCode err = MoveLayerRecord(PubStore(), LayerList(), from, to); err != lc::kNoErr)
        return err;
    if (open) {
        // Pages not restacked here are left to be put in order later. The marking must come before
        // the flag is cleared below, or the current page could be marked again.
        if (lc::ErrCode err = MarkPagesForRestack(); err != lc::kNoErr)
            return err;
        // The current page was re-stacked above.
        CurrentPubChange change;
        change->page.flags = static_cast<std::uint16_t>(change->page.flags & ~kPageResortByLayer);
    }
    return lc::kNoErr;
}

// Applies one change, to all layers or to all but the listed ones. kLayersFlagAll wins when both
// scopes are given, and with neither nothing is written.
lc::ErrCode SetLayersFlags(const std::int32_t* keyList, std::uint16_t flags)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes); err != lc::kNoErr)
        return err;
    const std::vector<std::int32_t> keys = KeysOf(keyList);
    std::vector<LAYERREC> layers;
    if (lc::ErrCode err = ReadAllLayers(&layers); err != lc::kNoErr)
        return err;
    const bool all = (flags & kLayersFlagAll) != 0;
    if (!all && (flags & kLayersFlagOthers) == 0)
        return lc::kNoErr;
    // One call changes one property: the shown bit when kLayersFlagShown is given, otherwise the
    // lock bit.
    const std::uint16_t bit = (flags & kLayersFlagShown) != 0 ? kLayerShown : kLayerLocked;
    // Show all and unlock all; hide and lock the others.
    const bool set = bit == kLayerShown ? all : !all;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        LAYERREC rec = layers[i];
        // Listed layers are passed over, not given the opposite setting; with an empty list
        // "others" means each layer.
        if (!all && Contains(keys, rec.key))
            continue;
        // For "lock the others" the lock bit is added to flags; for "unlock all" it is masked out.
        // The other bits stay as they were.
        const auto wanted =
            static_cast<std::uint16_t>(set ? rec.flags | bit : rec.flags & ~bit);
        // Layers already in the wanted state cause no write.
        if (wanted == rec.flags)
            continue;
        rec.flags = wanted;
        if (lc::ErrCode err =
                WriteLayerRecord(PubStore(), LayerList(), static_cast<std::int32_t>(i), rec);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// ---- Unused layers ---------------------------------------------------------------------------

bool IsLayerEmpty(std::int32_t key)
{
    // Without an open publication no objects are searched, and each layer counts as empty.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr || !IsOpen(*tools))
        return true;
    const DocumentState& g = CurrentPub();
    // The open lists are tried first, which can settle the answer without opening any stored list.
    for (const HSTORELIST open : {g.pageObjects, g.masterObjects})
        if (open && ListUsesLayer(open, key))
            return false;
    // From here on an error answers "not empty": DeleteUnusedLayers deletes on a true answer, so a
    // list that can't be read must protect the layer.
    std::vector<std::int16_t> ids;
    if (CollectObjectListIds(&ids) != lc::kNoErr)
        return false;
    for (const std::int16_t id : ids) {
        HSTORELIST list = 0;
        if (FSOpenList(g.store, id, 0, &list) != lc::kNoErr)
            return false;
        const bool used = ListUsesLayer(list, key);
        // Closed before the result is looked at, so the early return leaves no list open.
        lc::IgnoreCode(FSCloseList(list), "read-only");
        if (used)
            return false;
    }
    return true;
}

lc::ErrCode DeleteUnusedLayers(std::int16_t noAsk)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &shell, &color); err != lc::kNoErr)
        return err;
    const bool open = IsOpen(*tools);
    if (open)
        if (lc::ErrCode err = CommitAndReenter(*tools); err != lc::kNoErr)
            return err;
    // The loop runs over this copy, so deleting records does not disturb it.
    std::vector<LAYERREC> layers;
    if (lc::ErrCode err = ReadAllLayers(&layers); err != lc::kNoErr)
        return err;
    // ask can be turned off midway by "delete all"; asked remembers that a question was shown and
    // so decides on the closing report.
    bool ask = noAsk == 0;
    bool asked = false;
    bool currentGone = false;
    std::int32_t deleted = 0;
    lc::ErrCode first = lc::kNoErr;
    for (const LAYERREC& layer : layers) {
        if (layer.key == kDefaultLayerKey || !IsLayerEmpty(layer.key))
            continue;
        if (ask) {
            UnusedLayerRecord record;
            std::memcpy(record.name, layer.name, kNameSize);
            record.name[kNameSize - 1] = '\0';
            asked = true;
            // "Stop" ends the search but keeps the deletions made so far; "delete all" deletes
            // this layer and the later ones without asking; any answer but "delete" passes over
            // this layer only.
            const std::int16_t answer = shell->runLayerDialog(kUnusedLayerDialog, &record);
            if (answer == kUnusedAnswerStop)
                break;
            if (answer == kUnusedAnswerDeleteAll)
                ask = false;
            else if (answer != kUnusedAnswerDelete)
                continue;
        }
        // Looked up again for each layer, since a deletion moves the later records up: if the
        // layers at 2 and 4 are unused, the second stands at 3 once the first is gone.
        std::int32_t index = -1;
        lc::ErrCode err = FindLayerIndex(PubStore(), LayerList(), layer.key, &index);
        if (err == lc::kNoErr)
            err = DeleteLayerRecord(PubStore(), LayerList(), index);
        if (err != lc::kNoErr) {
            if (first == lc::kNoErr)
                first = err;
            continue;
        }
        ++deleted;
        // Moves the current layer to the default at once, so the key does not go on naming a
        // deleted record. The palette row follows after the loop, when the palette has been bound
        // to the shortened list.
        if (layer.key == GetCurLayer()) {
            CurrentPubChange()->settings.currentLayerKey = kDefaultLayerKey;
            currentGone = true;
        }
    }
    // When nothing was deleted, neither the palette nor the undo is touched.
    if (deleted > 0) {
        color->bindLayersPalette(PubStore(), LayerList());
        if (open)
            FinishCommitted(*tools, first != lc::kNoErr, kUndoStringDeleteUnused);
        if (currentGone)
            SelectRowOf(*palettes, kDefaultLayerKey);
    }
    // The report follows only a run that showed at least one question; a silent run, or one that
    // found no unused layer, shows nothing.
    if (asked) {
        UnusedLayerRecord report;
        report.mode = kUnusedModeReport;
        report.count = deleted;
        shell->runLayerDialog(kUnusedLayerDialog, &report);
    }
    return first;
}

// ---- The selection and other layers -----------------------------------------------------------

lc::ErrCode CheckSelectionMovable(std::int32_t key, HSTORELIST list)
{
    // No list means no selection, which is no obstacle to moving.
    if (!list)
        return lc::kNoErr;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    for (std::int32_t i = 0; i < count; ++i) {
        SEGMENT seg;
        if (lc::ErrCode err = FSReadBytes(list, i, 1, &seg); err != lc::kNoErr)
            return err;
        // Records that are deleted or not selected never block the move; the first selected object
        // that does decides the error.
        if ((seg.flags & kSegDeleted) != 0 || !IsSegmentSelected(seg))
            continue;
        // Refuses a member selected on its own inside a group on the source layer, since moving it
        // alone would part it from its group. The group object itself passes.
        if (seg.layerKey == key && (seg.flags2 & kSeg2GroupMember) != 0 &&
            (seg.flags & kSegSelected) != 0 && GetSegKind(seg) != kSegKindGroup)
            return kErrGroupMemberSelected;
        // Frame content is refused whatever its layer.
        if ((seg.frameFlags & kFrameIsContent) != 0)
            return kErrFrameContentSelected;
    }
    return lc::kNoErr;
}

lc::ErrCode MakeLayersEditable(const std::vector<SEGMENT>* objects, HSTORE source,
                               std::int16_t sourceLayers, std::int32_t key)
{
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &palettes, &shell, &edit); err != lc::kNoErr)
        return err;
    std::vector<std::int32_t> targets;
    // An explicit key settles the target, and the objects are then ignored. Without a key, the
    // targets are the layers on which the objects would land when pasted.
    if (key != kNoLayerKey) {
        targets.push_back(key);
    } else if (objects) {
        // Three cases: when pasting does not remember layers, everything lands on the current
        // layer; within the same store an object keeps its layer key; from another store the layer
        // is matched by name, because keys of one store mean nothing in another. A source of 0
        // counts as this store.
        const bool remembers = PasteRemembersLayers() != 0;
        const bool foreign = source != 0 && source != PubStore();
        for (const SEGMENT& seg : *objects) {
            std::int32_t lands = GetCurLayer();
            if (remembers && !foreign) {
                lands = seg.layerKey;
            } else if (remembers) {
                // The layer of the same name here, when the source layer has one.
                std::int32_t at = -1;
                LAYERREC theirs;
                std::int32_t ours = -1;
                // Each step needs the one before it. The comma expression ends the name read from
                // the other store before it is searched for here; if any step fails, the object
                // lands on the current layer.
                if (FindLayerIndex(source, sourceLayers, seg.layerKey, &at) == lc::kNoErr &&
                    ReadLayerRecord(source, sourceLayers, at, &theirs) == lc::kNoErr &&
                    (theirs.name[kNameSize - 1] = '\0',
                     FindLayerKeyByName(PubStore(), LayerList(), theirs.name, &ours) ==
                         lc::kNoErr))
                    lands = ours;
            }
            // Each layer is listed once, so the user is asked about it once however many objects
            // land there.
            if (!Contains(targets, lands))
                targets.push_back(lands);
        }
    }
    bool all = false;
    for (const std::int32_t target : targets) {
        if (IsLayerEditable(target))
            continue;
        LAYERREC rec;
        if (ReadLayer(target, &rec, nullptr) != lc::kNoErr)
            return lc::Fail(kErrLayerNotMadeEditable);
        rec.name[kNameSize - 1] = '\0';
        // After "make all editable" the remaining layers are changed without a question. "Keep"
        // ends the command with an error, which stops the move or paste that asked.
        if (!all) {
            const std::int16_t answer = shell->queryAlert(kQuestionMakeLayerEditable, rec.name);
            if (answer == kAnswerKeepLayer)
                return kErrLayerNotMadeEditable;
            all = answer == kAnswerMakeAllEditable;
        }
        // An editable layer has to be both shown and unlocked, so both are set whichever was
        // missing.
        if (SetLayerShown(target, 1) != lc::kNoErr || SetLayerLocked(target, 0) != lc::kNoErr)
            return lc::Fail(kErrLayerNotMadeEditable);
        // Objects of a layer that was hidden until now have to be drawn.
        InvalLayerEverywhere(*tools, target);
    }
    return lc::kNoErr;
}

namespace {

// What moving and copying the selection to a layer share: the tables, the selection's check
// (alert 7378) and the target layer made editable. *page the current page's object list;
// *run false (and kNoErr) when no object is selected.
struct SelectionMove {
    const ToolsServices* tools = nullptr;
    const PaletteServices* palettes = nullptr;
    const ShellServices* shell = nullptr;
    const EditServices* edit = nullptr;
    // Borrowed from the current publication and not closed by the commands that use it.
    HSTORELIST page = 0;
};
lc::ErrCode PrepareSelectionMove(std::int32_t from, std::int32_t to, SelectionMove* move,
                                 bool* run)
{
    *run = false;
    if (lc::ErrCode err = GetServices(&move->tools, &move->palettes, &move->shell, &move->edit);
        err != lc::kNoErr)
        return err;
    // Below tool state 6 there is no object selection to move; *run stays false and the callers
    // return without error.
    if (move->tools->toolState() < 6)
        return lc::kNoErr;
    move->page = CurrentPub().pageObjects;
    // The selection is checked before the target layer, so the user is not asked to unlock a layer
    // for a move that is refused anyway.
    if (lc::ErrCode err = CheckSelectionMovable(from, move->page); err != lc::kNoErr) {
        move->shell->errorAlertWithReason(kAlertSelectionNotMovable, err);
        return err;
    }
    if (lc::ErrCode err = MakeLayersEditable(nullptr, 0, 0, to); err != lc::kNoErr)
        return err;
    *run = true;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode MoveSelectionToLayer(std::int32_t from, std::int32_t to)
{
    SelectionMove move;
    bool run = false;
    // Covers both ways of ending early: err holds the error, or kNoErr when there is nothing to
    // do.
    if (lc::ErrCode err = PrepareSelectionMove(from, to, &move, &run); err != lc::kNoErr || !run)
        return err;
    if (lc::ErrCode err = MoveObjectsToLayer(move.page, from, to, 1); err != lc::kNoErr)
        return err;
    SelectRowOf(*move.palettes, to);
    // The moved objects carry the target's key by now, so they are found under `to`, not `from`.
    // The text wrap is worked out again after that.
    move.tools->invalLayerSegs(move.page, to);
    move.tools->recomputePageTextWrap();
    return lc::kNoErr;
}

// Copies by way of the clipboard, so the clipboard's former contents are replaced. Here `from`
// serves only the check of the selection.
lc::ErrCode CopySelectionToLayer(std::int32_t from, std::int32_t to)
{
    SelectionMove move;
    bool run = false;
    if (lc::ErrCode err = PrepareSelectionMove(from, to, &move, &run); err != lc::kNoErr || !run)
        return err;
    // Looked up before the current layer or the clipboard changes, so a target that does not exist
    // leaves both alone.
    std::int32_t index = -1;
    if (lc::ErrCode err = FindLayerIndex(PubStore(), LayerList(), to, &index); err != lc::kNoErr)
        return err;
    // The target row selected: the paste lands on it as the current layer.
    move.palettes->selectLayerRow(index);
    CurrentPubChange()->settings.currentLayerKey = to;
    if (lc::ErrCode err = move.edit->copySelectionToClipboard(); err != lc::kNoErr)
        return err;
    // Pasting must ignore the layers the objects came from, or the copies would land on their old
    // layer again. The user's setting is put back before the result is returned, so a failed paste
    // does not lose it.
    const std::int16_t remembers = PasteRemembersLayers();
    SetPasteRemembersLayers(0);
    const lc::ErrCode err = move.edit->pasteClipboard();
    SetPasteRemembersLayers(remembers);
    return err;
}

void NotifyLayersChanged() {}
