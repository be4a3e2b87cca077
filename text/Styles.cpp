/*
 * Keeps a publication's style records consistent while styles are created, edited, merged and
 * deleted. An edit sets the former formatting aside in a scratch list, writes the record, puts its
 * based-on chain in parent-first order and then passes the difference between old and new
 * formatting down to dependent styles. Styles refer to each other by key, because indexes shift
 * when records are moved, and deleting only flags a record, so its key still resolves. The code
 * also checks typed style names, binds the styles palette to its name list and tells whether
 * selected text departs from its style.
 */
#include "text/Styles.h"

#include "text/AttrRuns.h"
#include "text/Restyle.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::int32_t CountOf(HSTORELIST list)
{
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// Reads through a buffer of exactly one record, so the element size is checked first: a larger
// element would not fit. The caller's record is filled only on kNoErr.
lc::ErrCode ReadAt(HSTORELIST styles, std::int32_t index, StyleRecord* record)
{
    if (FSGetListElementSize(styles) != kStyleRecordSize)
        return lc::Fail(kErrStoreWrongType);
    std::uint8_t bytes[kStyleRecordSize];
    if (lc::ErrCode err = FSReadBytes(styles, index, 1, bytes); err != lc::kNoErr)
        return err;
    ReadStyleRecord(bytes, record);
    return lc::kNoErr;
}

// The index of the record with that key, -1 when none has it.
std::int32_t IndexOfKey(HSTORELIST styles, std::int32_t key)
{
    // This key stands for a missing link, so it is answered before either lookup and cannot match
    // a record.
    if (key == kNoStyleKey)
        return -1;
    const std::int32_t index = FSIndexOfId(styles, key);
    if (index >= 0)
        return index;
    // Keys of records not yet indexed by the store are found by reading them.
    const std::int32_t count = CountOf(styles);
    for (std::int32_t i = 0; i < count; ++i) {
        StyleRecord record;
        // A record that cannot be read is passed over, so a damaged list shows up as a key not
        // found rather than as an error.
        if (ReadAt(styles, i, &record) == lc::kNoErr && record.key == key)
            return i;
    }
    return -1;
}

// The based-on key of the record with that key; false when no record has it.
bool ParentOf(HSTORELIST styles, std::int32_t key, std::int32_t* parent, StyleRecord* out)
{
    const std::int32_t index = IndexOfKey(styles, key);
    StyleRecord record;
    // An unreadable record counts like a missing one. *parent and *out are then left untouched,
    // and the caller decides whether that is an error or just the end of a chain.
    if (index < 0 || ReadAt(styles, index, &record) != lc::kNoErr)
        return false;
    *parent = record.basedOn;
    if (out)
        *out = record;
    return true;
}

void TripleBytes(const lc::SpecTriple& triple, std::uint8_t* out)
{
    std::memcpy(out, &triple, kStyleTripleSize);
}

bool SameTriple(const lc::SpecTriple& a, const lc::SpecTriple& b)
{
    return lc::SameSpecBody(a.tab, b.tab) && lc::SameSpecBody(a.para, b.para) &&
           lc::SameSpecBody(a.type, b.type);
}

// A stored style names itself in its para part. Triples that come from an edit or from a merge
// with the parent's formatting may carry another key, so they pass through here before they are
// stored.
void SetParaKey(lc::SpecTriple* triple, std::int32_t key)
{
    triple->para.styleKey = key;
}

// The string, or "" when the resources lack it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

lc::ErrCode FindBackup(HSTORELIST scratch, std::int32_t key, std::int32_t* index,
                       StyleBackupRecord* backup)
{
    if (FSGetListElementSize(scratch) != kStyleBackupSize)
        return lc::Fail(kErrStoreWrongType);
    *index = FSIndexOfId(scratch, key);
    if (*index < 0)
        return lc::Fail(kErrStyleNotFound);
    return FSReadBytes(scratch, *index, 1, backup);
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------

void ReadStyleRecord(const std::uint8_t* record, StyleRecord* out)
{
    // The struct is a byte image of the stored record: moving or resizing a field changes how
    // existing lists are read, and the struct must not grow beyond the kStyleRecordSize bytes that
    // ReadAt supplies.
    std::memcpy(out, record, sizeof *out);
}

void WriteStyleRecord(const StyleRecord& in, std::uint8_t* record)
{
    std::memcpy(record, &in, sizeof in);
}

void GetStyleTriple(const StyleRecord& record, lc::SpecTriple* triple)
{
    // The copy starts at tabSpec and runs for the whole triple, so the specs must lie in the
    // record in the same order and spacing as in lc::SpecTriple.
    std::memcpy(triple, record.tabSpec, kStyleTripleSize);
}

void SetStyleTriple(StyleRecord& record, const lc::SpecTriple& triple)
{
    TripleBytes(triple, record.tabSpec);
}

// Works on the raw record, whose first two bytes hold the flags in little-endian order. A null
// record counts as not removed.
int SSRemoved(void* record)
{
    return record && (lc::LoadLE16(record) & kStyleRemoved) != 0;
}

// Only the key is compared, so removed styles are found too, and a caller that needs a live one
// must test kStyleRemoved itself. *index is -1 when no record has the key. `record` may be null
// and is written only on success.
lc::ErrCode ReadStyleByKey(HSTORELIST styles, std::int32_t key, std::int32_t* index,
                           StyleRecord* record)
{
    if (!index)
        return lc::Fail(lc::kErrRefused);
    *index = IndexOfKey(styles, key);
    if (*index < 0)
        return lc::Fail(kErrStyleNotFound);
    StyleRecord copy;
    if (lc::ErrCode err = ReadAt(styles, *index, &copy); err != lc::kNoErr)
        return err;
    if (record)
        *record = copy;
    return lc::kNoErr;
}

// A stored next key of kNoStyleKey has two meanings, told apart by kStyleNextNone: with the flag
// set no style follows, without it the style follows itself, as it does when it names its own key.
// *next is filled only when the kind is Other.
lc::ErrCode LookUpNextStyle(HSTORELIST styles, std::int32_t key, NextStyleKind* kind,
                            StyleRecord* next)
{
    if (!kind)
        return lc::Fail(lc::kErrRefused);
    *kind = NextStyleKind::Same;
    std::int32_t index = -1;
    StyleRecord own{};
    if (lc::ErrCode err = ReadStyleByKey(styles, key, &index, &own); err != lc::kNoErr)
        return err;
    if (own.next == own.key)
        return lc::kNoErr;
    if (own.next == kNoStyleKey) {
        if ((own.flags & kStyleNextNone) != 0)
            *kind = NextStyleKind::None;
        return lc::kNoErr;
    }
    // The kind stays Same until the following style has been read, so a key that leads nowhere
    // gives an error and never Other with an unfilled record.
    if (lc::ErrCode err = ReadStyleByKey(styles, own.next, &index, next); err != lc::kNoErr)
        return err;
    *kind = NextStyleKind::Other;
    return lc::kNoErr;
}

lc::ErrCode WriteStyleAt(HSTORELIST styles, std::int32_t index, const StyleRecord& record)
{
    if (FSGetListElementSize(styles) != kStyleRecordSize)
        return lc::Fail(kErrStoreWrongType);
    std::uint8_t* element = FSLockElement(styles, index, 0);
    if (!element)
        return lc::Fail(FSIterStatus(styles) != lc::kNoErr ? FSIterStatus(styles)
                                                            : lc::kErrBadHandle);
    WriteStyleRecord(record, element);
    FSSetListChanged(styles);
    // The mark goes to the list's current block, which is that of the element locked above, so it
    // must come before the release. A failure here is returned although the bytes are already
    // written.
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(styles));
    lc::IgnoreCode(FSReleaseElement(styles), "the record is written");
    return err;
}

lc::ErrCode AddStyleBackup(HSTORELIST scratch, const StyleRecord& record, std::int32_t* key)
{
    if (!key)
        return lc::Fail(lc::kErrRefused);
    *key = kNoStyleKey;
    if (FSGetListElementSize(scratch) != kStyleBackupSize)
        return lc::Fail(kErrStoreWrongType);
    std::uint8_t* element = nullptr;
    if (lc::ErrCode err = FSInsertElements(scratch, -2, 1, 1, &element); err != lc::kNoErr)
        return err;
    // The insertion has already put the backup's key right behind the triple, where it is read
    // back next. Copying more than kStyleTripleSize bytes would overwrite it.
    std::memcpy(element, record.tabSpec, kStyleTripleSize);
    *key = static_cast<std::int32_t>(lc::LoadLE32(element + kStyleTripleSize));
    FSSetListChanged(scratch);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(scratch));
    lc::IgnoreCode(FSReleaseElement(scratch), "the backup is written");
    return err;
}

// ---- Names ------------------------------------------------------------------------------

lc::ErrCode ValidateStyleName(char* name)
{
    if (!name)
        return lc::Fail(lc::kErrRefused);
    // Blanks are trimmed in place, so the caller's text changes even if the name is then refused.
    // For two blanks, "Body" and one blank, length is 7 and first is 2; the end trim makes length
    // 6, and 4 bytes move to the front. A name of blanks only ends with length 0.
    std::size_t length = std::strlen(name);
    std::size_t first = 0;
    while (first < length && IsBlank(name[first]))
        ++first;
    while (length > first && IsBlank(name[length - 1]))
        --length;
    std::memmove(name, name + first, length - first);
    length -= first;
    name[length] = '\0';
    // The dash is looked for after trimming, so leading blanks do not hide it. An empty name has
    // its closing zero here and goes on to the next test.
    if (name[0] == '-')
        return lc::Fail(kErrStyleNameDash);
    if (length == 0)
        return lc::Fail(kErrStyleNameEmpty);
    if (length > kStyleNameMaxLength)
        return lc::Fail(kErrStyleNameTooLong);
    const std::string none = lc::ResText(kStyleNameNoStyleString);
    const std::string selection = lc::ResText(kStyleNameSelectionString);
    const std::string same = lc::ResText(kStyleNameSameString);
    // These two texts are refused both bare and in square brackets, while the third is refused
    // only bare. An empty resource text reserves nothing.
    for (const std::string& fixed : {none, selection})
        if (!fixed.empty() && (fixed == name || "[" + fixed + "]" == name))
            return lc::Fail(kErrStyleNameReserved);
    if (!same.empty() && same == name)
        return lc::Fail(kErrStyleNameReserved);
    return lc::kNoErr;
}

lc::ErrCode ParseStyleRefName(const char* name, StyleEditRecord* edit, bool basedOn)
{
    if (!name || !edit)
        return lc::Fail(lc::kErrRefused);
    // Both fixed texts leave the key at kNoStyleKey, and the mode tells them apart:
    // CommitStyleEdit turns mode 1 into kStyleNextNone. For a based-on reference the mode is
    // dropped, so either text means no parent.
    std::int32_t key = kNoStyleKey;
    std::int16_t mode = 0;
    const std::string none = lc::ResText(kStyleNameNoStyleString);
    const std::string same = lc::ResText(kStyleNameSameString);
    if (!none.empty() && none == name) {
        mode = 1;
    } else if (!same.empty() && same == name) {
        mode = 0;
    } else {
        // The length is checked before the copy into the fixed buffer and with blanks included, so
        // a name that would fit only after trimming is refused too. The copy is needed because
        // ValidateStyleName changes its argument.
        if (std::strlen(name) > kStyleNameMaxLength)
            return lc::Fail(kErrStyleNameTooLong);
        char typed[kStyleNameSize] = {};
        std::memcpy(typed, name, std::strlen(name));
        if (lc::ErrCode err = ValidateStyleName(typed); err != lc::kNoErr)
            return err;
        bool found = false;
        if (lc::ErrCode err = FindNameValue(edit->names, typed, &found, &key); err != lc::kNoErr)
            return err;
        if (!found)
            return lc::Fail(kErrStyleNotFound);
    }
    // The edit record is touched only from here on, so a refused name leaves the earlier reference
    // in place.
    if (basedOn) {
        edit->basedOn = key;
        edit->savedBasedOn = key;
    } else {
        edit->next = key;
        edit->nextMode = key == kNoStyleKey ? mode : std::int16_t{0};
    }
    return lc::kNoErr;
}

// ---- Based-on chains --------------------------------------------------------------------

lc::ErrCode OrderStyleChain(HSTORELIST styles, std::int32_t index, bool* cut)
{
    if (!cut)
        return lc::Fail(lc::kErrRefused);
    *cut = false;
    const std::int32_t count = CountOf(styles);
    if (index < 0 || index >= count)
        return lc::Fail(kErrStoreNoElement);
    // Each ancestor found behind the style is moved to this position, which pushes the style back
    // by one. With A at 0 based on B at 1, and B based on C at 2, moving B gives B, A, C and
    // moving C gives C, B, A: parents first.
    const std::int32_t start = index;
    std::int32_t current = index;   // where the style stands now
    std::int32_t at = index;        // the record whose parent is looked for
    // Each step either moves a record from behind the style (at most count of them) or ends.
    for (std::int32_t steps = 0; steps <= count; ++steps) {
        StyleRecord record;
        if (lc::ErrCode err = ReadAt(styles, at, &record); err != lc::kNoErr)
            return err;
        const std::int32_t parent = IndexOfKey(styles, record.basedOn);
        // A missing parent ends the chain, and one that already stands ahead of the start needs no
        // move. Its own ancestors are not looked at.
        if (parent < 0 || parent < start)
            return lc::kNoErr;
        if (parent <= current) {
            // Back at the style or at an ancestor moved already: the link closes a cycle.
            StyleRecord reached;
            if (lc::ErrCode err = ReadAt(styles, parent, &reached); err != lc::kNoErr)
                return err;
            // The link removed is that of the record reached, not of the one just read. With A at
            // 0 and B at 1 based on each other, B moves to the front and its parent A is found at
            // 1, so A loses its link while B stays based on A and stands before it.
            reached.basedOn = kNoStyleKey;
            *cut = true;
            return WriteStyleAt(styles, parent, reached);
        }
        if (lc::ErrCode err = FSChangeElements(styles, 3, parent, 1, 0, start); err != lc::kNoErr)
            return err;
        // The style now stands one place further back, and the parent just moved is at the start,
        // so its own parent is the next to look up.
        ++current;
        at = start;
    }
    return lc::kNoErr;
}

// The walk begins with startKey itself, so a style counts as part of its own chain. The step limit
// ends a walk that runs in a cycle, and a missing ancestor ends it as not found, without an error.
lc::ErrCode IsInBasedOnChain(HSTORELIST styles, std::int32_t key, std::int32_t startKey,
                             bool* found)
{
    if (!found)
        return lc::Fail(lc::kErrRefused);
    *found = false;
    const std::int32_t count = CountOf(styles);
    std::int32_t at = startKey;
    for (std::int32_t steps = 0; steps <= count && at != kNoStyleKey; ++steps) {
        if (at == key) {
            *found = true;
            return lc::kNoErr;
        }
        if (!ParentOf(styles, at, &at, nullptr))
            break;
    }
    return lc::kNoErr;
}

// Takes the nearest ancestor that is not removed. A removed record keeps its based-on key, so the
// walk can pass through it: with X based on Y, Y on Z, and X and Y removed, X is replaced by Z.
// kNoStyleKey with kNoErr means that no live ancestor was reached, be it that the chain ended,
// broke off or led back to the key.
lc::ErrCode FindReplacementKey(HSTORELIST styles, std::int32_t key, std::int32_t* replacement)
{
    if (!replacement)
        return lc::Fail(lc::kErrRefused);
    *replacement = kNoStyleKey;
    std::int32_t at = kNoStyleKey;
    if (!ParentOf(styles, key, &at, nullptr))
        return lc::Fail(kErrStyleNotFound);
    const std::int32_t count = CountOf(styles);
    for (std::int32_t steps = 0; steps < count && at != kNoStyleKey && at != key; ++steps) {
        StyleRecord ancestor;
        std::int32_t parent = kNoStyleKey;
        if (!ParentOf(styles, at, &parent, &ancestor))
            return lc::kNoErr;
        if ((ancestor.flags & kStyleRemoved) == 0) {
            *replacement = at;
            return lc::kNoErr;
        }
        at = parent;
    }
    return lc::kNoErr;
}

lc::ErrCode SetReplacementKeys(HSTORELIST styles, bool* anyRemoved)
{
    if (anyRemoved)
        *anyRemoved = false;
    const std::int32_t count = CountOf(styles);
    for (std::int32_t i = 0; i < count; ++i) {
        StyleRecord record;
        if (lc::ErrCode err = ReadAt(styles, i, &record); err != lc::kNoErr)
            return err;
        if ((record.flags & kStyleRemoved) == 0)
            continue;
        if (anyRemoved)
            *anyRemoved = true;
        std::int32_t replacement = kNoStyleKey;
        if (lc::ErrCode err = FindReplacementKey(styles, record.key, &replacement);
            err != lc::kNoErr)
            return err;
        // Records that already hold the right key are not written, so running this again over an
        // unchanged list marks nothing as modified.
        if (record.replacement != replacement) {
            record.replacement = replacement;
            if (lc::ErrCode err = WriteStyleAt(styles, i, record); err != lc::kNoErr)
                return err;
        }
    }
    return lc::kNoErr;
}

// ---- Deleting and editing ---------------------------------------------------------------

lc::ErrCode DeleteStyle(HSTORELIST styles, NameList* names, std::int32_t key,
                        std::uint8_t* editBlock)
{
    std::int32_t index = -1;
    StyleRecord style;
    if (lc::ErrCode err = ReadStyleByKey(styles, key, &index, &style); err != lc::kNoErr)
        return err;
    // The record stays where it is with only its flag set, so no index shifts during the loop
    // below, and its based-on key remains for FindReplacementKey to follow.
    style.flags = static_cast<std::uint16_t>(style.flags | kStyleRemoved);
    if (lc::ErrCode err = WriteStyleAt(styles, index, style); err != lc::kNoErr)
        return err;

    // Without a list from the caller, the name is taken out of the publication's temporary name
    // list through a NameList that has no view. If that list does not exist either, the step is
    // skipped.
    NameList quiet;
    if (!names) {
        quiet.view = kNameViewNone;
        quiet.list = CurrentPub().tempListHandles[kTempStyleNames];
        names = &quiet;
    }
    if (names->list) {
        const lc::ErrCode err = DeleteNameListItem(names, key);
        // A missing entry is no failure, since the aim is that no name is left for this key.
        if (err != lc::kNoErr && err != kErrNameValueMissing)
            return err;
    }

    // The parent the dependents take: never one of themselves.
    const std::int32_t parent = style.basedOn == key ? kNoStyleKey : style.basedOn;
    const std::int32_t count = CountOf(styles);
    for (std::int32_t i = 0; i < count; ++i) {
        if (i == index)
            continue;
        StyleRecord record;
        if (lc::ErrCode err = ReadAt(styles, i, &record); err != lc::kNoErr)
            return err;
        bool changed = false;
        if (record.basedOn == key) {
            // Dependents move up one level: when style 7, based on 3, is deleted, a style based on
            // 7 becomes based on 3. If 3 is itself based on 7, it gets no parent instead of
            // pointing at itself. Only the link changes here, not the dependent's formatting.
            record.basedOn = parent == record.key ? kNoStyleKey : parent;
            changed = true;
        }
        if (record.next == key) {
            record.next = kNoStyleKey;
            // With the flag cleared, LookUpNextStyle reads the empty key as Same, so the style is
            // followed by itself and not by none.
            record.flags = static_cast<std::uint16_t>(record.flags & ~kStyleNextNone);
            changed = true;
        }
        if (changed)
            if (lc::ErrCode err = WriteStyleAt(styles, i, record); err != lc::kNoErr)
                return err;
    }
    // The block being edited may name the deleted style too and then takes the same parent as the
    // dependents.
    if (editBlock && static_cast<std::int32_t>(lc::LoadLE32(editBlock + kParaStyleKeyAt)) == key)
        lc::StoreLE32(editBlock + kParaStyleKeyAt, static_cast<std::uint32_t>(parent));
    return lc::kNoErr;
}

// The order of steps matters: the record is written first, its chain is ordered so that
// propagation meets parents before children, and a merge comes last because it needs edit->key,
// which a new style receives only here. An error returns at once and leaves the steps already done
// in place.
lc::ErrCode CommitStyleEdit(HSTORELIST styles, HSTORELIST scratch, NameList* names,
                            StyleEditRecord* edit, std::uint8_t* baseBlock)
{
    if (!edit || !names)
        return lc::Fail(lc::kErrRefused);
    if (FSGetListElementSize(styles) != kStyleRecordSize)
        return lc::Fail(kErrStoreWrongType);
    // The strlen calls below depend on this closing zero when the name fills its whole field.
    edit->name[kStyleNameSize - 1] = '\0';
    std::int32_t index = -1;
    StyleRecord record;
    if (edit->key == kNoStyleKey) {
        std::uint8_t* element = nullptr;
        if (lc::ErrCode err = FSInsertElements(styles, -2, 1, 1, &element); err != lc::kNoErr)
            return err;
        // The key is already in the inserted element and has to be read before the release. It is
        // carried into the fresh record, which otherwise would overwrite it.
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(element + kStyleKeyAt));
        lc::IgnoreCode(FSReleaseElement(styles), "written below");
        // The new record stands at the end of the list: if there were 5 before, it is at index 5
        // of now 6.
        index = CountOf(styles) - 1;
        InitStyleRecord(&record);
        record.key = key;
        lc::SpecTriple triple = edit->triple;
        SetParaKey(&triple, key);
        SetStyleTriple(record, triple);
        std::memcpy(record.name, edit->name, std::strlen(edit->name));
        record.basedOn = edit->basedOn == key ? kNoStyleKey : edit->basedOn;
        record.next = edit->next;
        if (edit->nextMode)
            record.flags = static_cast<std::uint16_t>(record.flags | kStyleNextNone);
        if (lc::ErrCode err = WriteStyleAt(styles, index, record); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = AddNameListItem(names, record.name, key, 0); err != lc::kNoErr)
            return err;
        edit->key = key;
    } else {
        if (lc::ErrCode err = ReadStyleByKey(styles, edit->key, &index, &record);
            err != lc::kNoErr)
            return err;
        lc::SpecTriple old;
        GetStyleTriple(record, &old);
        lc::SpecTriple triple = edit->triple;
        // The key is set before the comparison so that a foreign key in the edited triple cannot
        // pass for a change of formatting.
        SetParaKey(&triple, record.key);
        if (!SameTriple(old, triple)) {
            // The pending backup holds the formatting before the first of the edits not yet
            // passed on; a later edit keeps it.
            if (record.pendingBackup == kNoStyleKey) {
                std::int32_t backup = kNoStyleKey;   // the record is packed: no pointer into it
                if (lc::ErrCode err = AddStyleBackup(scratch, record, &backup); err != lc::kNoErr)
                    return err;
                record.pendingBackup = backup;
            }
            SetStyleTriple(record, triple);
        }
        // An imported style takes this path even when its name is unchanged, so that its entry in
        // the name list is made anew and the imported flag is dropped.
        if (std::strncmp(record.name, edit->name, kStyleNameSize) != 0 ||
            (record.flags & kStyleImported)) {
            const lc::ErrCode err = DeleteNameListItem(names, record.key);
            if (err != lc::kNoErr && err != kErrNameValueMissing)
                return err;
            if (lc::ErrCode added = AddNameListItem(names, edit->name, record.key, 0);
                added != lc::kNoErr)
                return added;
            // The field is cleared first because the copy leaves out the closing zero: writing
            // "Body" over "Heading" would otherwise give "Bodying".
            std::memset(record.name, 0, sizeof record.name);
            std::memcpy(record.name, edit->name, std::strlen(edit->name));
            record.flags = static_cast<std::uint16_t>(record.flags & ~kStyleImported);
        }
        record.basedOn = edit->basedOn == record.key ? kNoStyleKey : edit->basedOn;
        record.next = edit->next;
        record.flags = static_cast<std::uint16_t>(
            edit->nextMode ? record.flags | kStyleNextNone : record.flags & ~kStyleNextNone);
        if (lc::ErrCode err = WriteStyleAt(styles, index, record); err != lc::kNoErr)
            return err;
    }

    bool cut = false;
    if (lc::ErrCode err = OrderStyleChain(styles, index, &cut); err != lc::kNoErr)
        return err;
    if (cut) {
        // The edit record shows the link as it was left.
        std::int32_t at = -1;
        if (ReadStyleByKey(styles, edit->key, &at, &record) == lc::kNoErr)
            edit->basedOn = record.basedOn;
    }
    if (lc::ErrCode err = PropagateStyleChanges(styles, scratch); err != lc::kNoErr)
        return err;

    if (edit->mergeTarget != kNoStyleKey && edit->mergeTarget != edit->key) {
        std::int32_t target = -1;
        StyleRecord merged;
        if (lc::ErrCode err = ReadStyleByKey(styles, edit->mergeTarget, &target, &merged);
            err != lc::kNoErr)
            return err;
        // The target is made a child of the edited style before it is deleted, so that DeleteStyle
        // hands the target's dependents, and a matching key in baseBlock, to the edited style.
        merged.basedOn = edit->key;
        merged.next = kNoStyleKey;
        if (lc::ErrCode err = WriteStyleAt(styles, target, merged); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = OrderStyleChain(styles, target, &cut); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = DeleteStyle(styles, names, edit->mergeTarget, baseBlock);
            err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// ---- Propagation ------------------------------------------------------------------------

void MergeSpecTripleChange(lc::SpecTriple* triple, const lc::SpecTriple& oldBase,
                           const lc::SpecTriple& newBase)
{
    if (!triple)
        return;
    // Each part of the triple is handed over as a run of a single spec, together with the old and
    // new base of the same kind, and is changed in place.
    RestyleTypeRun(reinterpret_cast<std::uint8_t*>(&triple->type), sizeof triple->type,
                   &oldBase.type, &newBase.type, nullptr);
    RestyleParaRun(reinterpret_cast<std::uint8_t*>(&triple->para), sizeof triple->para,
                   &oldBase.para, &newBase.para, nullptr);
    RestyleTabRun(reinterpret_cast<std::uint8_t*>(&triple->tab), sizeof triple->tab,
                  &oldBase.tab, &newBase.tab, nullptr);
}

// Reaches direct dependents only. Each one it changes is left with a pending backup, which makes
// PropagateStyleChanges take it up in turn and carry the change one level further. Styles flagged
// kStyleCopied keep their formatting.
lc::ErrCode PropagateToDependents(HSTORELIST styles, HSTORELIST scratch, std::int32_t parentKey,
                                  const lc::SpecTriple& oldTriple,
                                  const lc::SpecTriple& newTriple)
{
    if (parentKey == kNoStyleKey)
        return lc::kNoErr;
    const std::int32_t count = CountOf(styles);
    for (std::int32_t i = 0; i < count; ++i) {
        StyleRecord record;
        if (lc::ErrCode err = ReadAt(styles, i, &record); err != lc::kNoErr)
            return err;
        if (record.basedOn != parentKey || record.key == parentKey ||
            (record.flags & kStyleCopied))
            continue;
        // A dependent that is already waiting keeps its older backup, so that its own dependents
        // later receive all its changes as one step from old to new.
        if (record.pendingBackup == kNoStyleKey) {
            std::int32_t backup = kNoStyleKey;   // the record is packed: no pointer into it
            if (lc::ErrCode err = AddStyleBackup(scratch, record, &backup); err != lc::kNoErr)
                return err;
            record.pendingBackup = backup;
        }
        lc::SpecTriple triple;
        GetStyleTriple(record, &triple);
        MergeSpecTripleChange(&triple, oldTriple, newTriple);
        // The new base carries the parent's key in its para part, so the dependent's own key is
        // put back whatever the merge did to it.
        SetParaKey(&triple, record.key);
        SetStyleTriple(record, triple);
        if (lc::ErrCode err = WriteStyleAt(styles, i, record); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

lc::ErrCode PropagateStyleChanges(HSTORELIST styles, HSTORELIST scratch)
{
    // A walk in list order passes a change down a chain ordered parent first. A dependent that
    // stands before its parent (a chain whose cycle was cut) is reached by a further walk; a
    // style passes its change on once per call, so that a cycle still in the records ends.
    const std::int32_t count = CountOf(styles);
    std::vector<std::int32_t> passedOn;
    // With P, C and G in list order, each based on the one before, and only P pending, the first
    // walk passes the change to C, then to G, and clears all three. The second walk meets nothing
    // pending, leaves `settled` false and ends the loop.
    for (std::int32_t walk = 0; walk <= count; ++walk) {
        bool settled = false;
        for (std::int32_t i = 0; i < count; ++i) {
            StyleRecord record;
            if (lc::ErrCode err = ReadAt(styles, i, &record); err != lc::kNoErr)
                return err;
            if (record.pendingBackup == kNoStyleKey)
                continue;
            settled = true;
            const std::int32_t key = record.key;   // by value: the record is packed
            // A style met again in a later walk skips the passing on but still has its pending
            // backup cleared below. Without that, a cycle would hand the change round again and
            // again.
            if (std::find(passedOn.begin(), passedOn.end(), key) == passedOn.end()) {
                passedOn.push_back(key);
                std::int32_t backupIndex = -1;
                StyleBackupRecord backup;
                if (lc::ErrCode err =
                        FindBackup(scratch, record.pendingBackup, &backupIndex, &backup);
                    err != lc::kNoErr)
                    return err;
                lc::SpecTriple oldTriple;
                lc::SpecTriple newTriple;
                std::memcpy(&oldTriple, backup.triple, kStyleTripleSize);
                GetStyleTriple(record, &newTriple);
                if (lc::ErrCode err =
                        PropagateToDependents(styles, scratch, record.key, oldTriple, newTriple);
                    err != lc::kNoErr)
                    return err;
            }
            // firstBackup keeps the formatting from before the earliest change, so it is set once,
            // and later backups do not replace it.
            if (record.firstBackup == kNoStyleKey) {
                record.firstBackup = record.pendingBackup;
            } else {
                // The index is looked up afresh because the scratch list may have grown while the
                // change was passed on. A backup that is no longer there is not an error.
                const std::int32_t backupIndex = FSIndexOfId(scratch, record.pendingBackup);
                if (backupIndex >= 0)
                    if (lc::ErrCode err = FSChangeElements(scratch, 1, backupIndex, 1, 0, 0);
                        err != lc::kNoErr)
                        return err;
            }
            record.pendingBackup = kNoStyleKey;
            // The copy read before PropagateToDependents can be written back without losing
            // changes, because that call leaves out the record that has the parent's own key.
            if (lc::ErrCode err = WriteStyleAt(styles, i, record); err != lc::kNoErr)
                return err;
        }
        if (!settled)
            break;
    }
    return lc::kNoErr;
}

// ---- The current publication's style names ----------------------------------------------

NameList& CurrentStyleNames()
{
    // One instance serves all callers. It is built on the first call and keeps its address until
    // the program ends.
    static NameList names;
    return names;
}

lc::ErrCode RebindStyleNameList(HSTORELIST names)
{
    const PaletteServices* palettes = nullptr;
    if (lc::ErrCode err = GetServices(&palettes); err != lc::kNoErr)
        return err;
    NameEntry none{};
    none.flags = kNameEntryFixed;
    none.value = kNoStyleKey;
    lc::GetResString(0, kStyleNameNoStyleString, none.name, sizeof none.name);
    // A list of another kind is not read as names: the palette then shows the fixed entry only.
    const bool nameList = !names || FSGetListElementSize(names) == kNameEntrySize;
    // The palette is hidden while its list is exchanged and shown again even if that fails. A
    // failure to get the services returns earlier, before the palette is touched.
    palettes->hidePalette(kStylesPaletteId);
    lc::ErrCode err = InitNameList(&CurrentStyleNames(), nullptr, kNameViewStylesPalette,
                                   nameList ? names : 0, &none, 1);
    if (err == lc::kNoErr && !nameList)
        err = lc::Fail(kErrStoreWrongType);
    palettes->showPalette(kStylesPaletteId);
    // The cached value was worked out against the former list, so it is dropped on failure as
    // well.
    CachedStylesPaletteValue() = kPaletteValueUnknown;
    return err;
}

// ---- The selection against a style ------------------------------------------------------

namespace {

// The end of the range is not included, and an empty range counts as all ones.
bool AllOnes(const std::uint8_t* bytes, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != 0xFF)
            return false;
    return true;
}

// Whether every compared field of the masks is uniform; byte 15 of the TypeSpec mask may lack
// its lowest bit (the carried-over mark is not compared).
bool UniformMasks(const std::uint8_t* typeMask, const std::uint8_t* paraMask,
                  const lc::TabSpec* tabMask)
{
    // The first two bytes of each mask are left out. Byte 15 is tested with its lowest bit forced
    // on: 0xFE becomes 0xFF and passes, while 0xFD stays 0xFD and fails.
    const bool type = AllOnes(typeMask, 2, 15) && (typeMask[15] | 0x01) == 0xFF &&
                      AllOnes(typeMask, 16, sizeof(lc::TypeSpec));
    const bool para = AllOnes(paraMask, 2, sizeof(lc::ParaSpec));
    const bool tab = !tabMask || AllOnes(reinterpret_cast<const std::uint8_t*>(tabMask), 2,
                                         sizeof(lc::TabSpec));
    return type && para && tab;
}

}  // namespace

// False also covers the cases without an answer: a null argument, no style key, a style list that
// does not open or a style that cannot be read. Mixed formatting gives true before the style is
// even looked up.
bool SelectionDiffersFromStyle(std::int32_t key, const std::uint8_t* typeSpec,
                               const std::uint8_t* typeMask, const std::uint8_t* paraSpec,
                               const std::uint8_t* paraMask, bool storyEditor)
{
    if (!typeSpec || !typeMask || !paraSpec || !paraMask || key == kNoStyleKey)
        return false;
    lc::TypeSpec type;
    lc::TypeSpec typeBits;
    lc::ParaSpec para;
    // The specs are copied into locals because the byte pointers need not be aligned for them, and
    // some fields are overwritten further down.
    std::memcpy(&type, typeSpec, sizeof type);
    std::memcpy(&typeBits, typeMask, sizeof typeBits);
    std::memcpy(&para, paraSpec, sizeof para);
    lc::TabSpec tab{};
    lc::TabSpec tabMask{};
    // Tabs are fetched here and not passed in. If that fails they drop out of the answer: no tab
    // mask is tested, and the style's own tabs stand in for the selection's in the final
    // comparison.
    const lc::ErrCode tabErr = storyEditor ? GetSelTabSpec(kSpecSourceTextRange, &tab, &tabMask)
                                           : GetLayoutTabSpec(kSpecSourceTextRange, &tab,
                                                              &tabMask);
    if (!UniformMasks(typeMask, paraMask, tabErr == lc::kNoErr ? &tabMask : nullptr))
        return true;

    const DocumentState& pub = CurrentPub();
    HSTORELIST styles = 0;
    if (FSOpenList(pub.store, pub.settings.styleListId, 0, &styles) != lc::kNoErr)
        return false;
    std::int32_t index = -1;
    StyleRecord style;
    const lc::ErrCode err = ReadStyleByKey(styles, key, &index, &style);
    // The list is closed before the result is tested, so a style that is not found does not leave
    // it open.
    lc::IgnoreCode(FSCloseList(styles), "read only");
    if (err != lc::kNoErr)
        return false;
    lc::SpecTriple triple;
    GetStyleTriple(style, &triple);

    // Only style bits set in the mask count: selection 0b11 against style 0b01 leaves 0b10, which
    // differs if the mask has that bit. Of the flags, just the no-break one is compared.
    if (((type.styleBits ^ triple.type.styleBits) & typeBits.styleBits) != 0 ||
        ((type.flags ^ triple.type.flags) & lc::kTypeFlagNoBreak) != 0)
        return true;
    // The fields the style does not decide alone are taken from it before the comparison.
    type.styleBits = triple.type.styleBits;
    // Taking over the style's flags keeps the remaining ones out of the body comparison, as is
    // done for kerning and the paragraph's mode bits.
    type.flags = triple.type.flags;
    type.kerning = triple.type.kerning;
    para.modeBits = triple.para.modeBits;
    if (tabErr != lc::kNoErr)
        tab = triple.tab;
    return !lc::SameSpecBody(type, triple.type) || !lc::SameSpecBody(para, triple.para) ||
           !lc::SameSpecBody(tab, triple.tab);
}
