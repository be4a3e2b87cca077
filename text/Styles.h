// Named styles: the style records of a publication's style list (store/StyleRecord.h), their
// names in the style name list, based-on chains and the propagation of a style's changes to the
// styles based on it.
//
// A style is a SpecTriple under a name. A style based on another follows its parent's changes in
// every field it did not change itself; the next-style key names the style of the paragraph
// typed after one of this style. Paragraphs refer to their style by key (ParaSpec bytes 6-9).
// Editing a style while the styles are being defined:
//
//   StyleEditRecord edit = ...;                 // filled by the edit-style dialog
//   err = CommitStyleEdit(styles, scratch, &names, &edit, nullptr);
//   // the style got a backup of its old triple in `scratch`, its chain is ordered parent
//   // first, and its dependents were merged with the change (PropagateStyleChanges).
//
// Every walk along based-on keys stops after as many steps as the list has records, so a cycle
// left in stored records cannot hold a walk.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/StyleRecord.h"
#include "text/NameList.h"
#include "text/TextSpecs.h"

#include <cstddef>
#include <cstdint>

inline constexpr lc::ErrCode kErrStyleNameTooLong = 5411;
inline constexpr lc::ErrCode kErrStyleNameEmpty = 5412;
inline constexpr lc::ErrCode kErrStyleNotFound = 5416;
inline constexpr lc::ErrCode kErrStyleNameDash = 5419;
inline constexpr lc::ErrCode kErrStyleNameReserved = 5420;

// The names the style list keeps for itself: the current selection, no style, the same style.
inline constexpr std::uint16_t kStyleNameSelectionString = 10502;
inline constexpr std::uint16_t kStyleNameNoStyleString = 10503;
inline constexpr std::uint16_t kStyleNameSameString = 10511;
inline constexpr std::size_t kStyleNameMaxLength = kStyleNameSize - 1;

// The styles palette's id for hiding and showing it.
inline constexpr std::int16_t kStylesPaletteId = -2;

// The data of the edit-style dialog and of a style defined by name.
struct StyleEditRecord {
    HSTORELIST styles = 0;             // the style list
    HSTORELIST scratch = 0;            // the backups (type 22)
    HSTORELIST names = 0;              // the style name list (type 23)
    std::int32_t key = kNoStyleKey;    // the style edited; -1: a new style
    lc::SpecTriple triple{};
    lc::SpecTriple mask{};             // all 0xFF for an existing style
    char name[kStyleNameSize]{};
    std::int32_t basedOn = kNoStyleKey;
    std::int32_t next = kNoStyleKey;
    std::int16_t nextMode = 0;         // 1: the next paragraph gets no style
    lc::ErrCode error = lc::kNoErr;
    std::int32_t mergeTarget = kNoStyleKey;   // a style that is to take this one's place
    std::int32_t word1 = 1;
    std::int32_t word2 = 1;
    std::int32_t savedBasedOn = kNoStyleKey;
    std::int16_t* labelsLoaded = nullptr;     // of the calling Define-styles record
};

// Copies between a locked record and the struct (the store's pointers carry no alignment).
void ReadStyleRecord(const std::uint8_t* record, StyleRecord* out);
void WriteStyleRecord(const StyleRecord& in, std::uint8_t* record);
// The record's three specs as one triple, and back.
void GetStyleTriple(const StyleRecord& record, lc::SpecTriple* triple);
void SetStyleTriple(StyleRecord& record, const lc::SpecTriple& triple);

// The store predicate of removed styles (kStyleRemoved), for FSFilterList.
int SSRemoved(void* record);


// The record with that key: *index its index and *record (may be null) a copy; kErrStyleNotFound
// when no record has the key.
[[nodiscard]] lc::ErrCode ReadStyleByKey(HSTORELIST styles, std::int32_t key, std::int32_t* index,
                                         StyleRecord* record);
// What a Return at the end of a paragraph of style `key` gives the new paragraph: the same
// style (a style whose next is itself, or none without kStyleNextNone), no style (none with
// kStyleNextNone), or another style, whose record *next (may be null) receives. Errors of
// reading either record are answered (kErrStyleNotFound for a key no record has).
enum class NextStyleKind : std::uint8_t { Same, None, Other };
[[nodiscard]] lc::ErrCode LookUpNextStyle(HSTORELIST styles, std::int32_t key,
                                          NextStyleKind* kind, StyleRecord* next);
// Writes `record` over the record at `index` and marks it changed.
[[nodiscard]] lc::ErrCode WriteStyleAt(HSTORELIST styles, std::int32_t index,
                                       const StyleRecord& record);

// Trims leading and trailing blanks of `name` (NUL-terminated, at most kStyleNameSize bytes
// used) in place, then: kErrStyleNameDash for a name beginning with "-", kErrStyleNameEmpty for
// an empty one, kErrStyleNameTooLong past kStyleNameMaxLength, kErrStyleNameReserved for a name
// the list keeps for itself (no style or the selection, with or without brackets; the same
// style).
[[nodiscard]] lc::ErrCode ValidateStyleName(char* name);
// Turns the name typed for the based-on (basedOn true) or the next style into a key of the
// edit record: the no-style name gives -1 (for the next style with the no-style mode), the
// same-style name -1 (the same-style mode); any other name must be valid and in the record's
// style name list (kErrStyleNotFound when not).
[[nodiscard]] lc::ErrCode ParseStyleRefName(const char* name, StyleEditRecord* edit, bool basedOn);

// Puts every ancestor of the style at `index` before it in the list: each ancestor found after
// the style's starting index is moved to that index. A record met again on the way closes a
// cycle: its based-on key becomes -1 and *cut is set. The walk ends at the first ancestor that
// already stands before the starting index.
[[nodiscard]] lc::ErrCode OrderStyleChain(HSTORELIST styles, std::int32_t index, bool* cut);
// Whether `key` is met walking based-on keys from `startKey` (the start key itself counts).
[[nodiscard]] lc::ErrCode IsInBasedOnChain(HSTORELIST styles, std::int32_t key,
                                           std::int32_t startKey, bool* found);
// The replacement key of a removed style: its nearest ancestor that is not removed, -1 when
// none is left (or when a cycle of removed styles closes first).
[[nodiscard]] lc::ErrCode FindReplacementKey(HSTORELIST styles, std::int32_t key,
                                             std::int32_t* replacement);
// Gives every removed style its replacement key (byte 346); *anyRemoved whether there was one.
[[nodiscard]] lc::ErrCode SetReplacementKeys(HSTORELIST styles, bool* anyRemoved);

// Removes the style of `key`: flags it removed, takes its name out of `names` (null: a NameList
// bound to no view over the current style name list), re-bases the styles based on it on its
// own parent, and clears the next link (next -1, kStyleNextNone clear) of the styles whose next
// style it was. When `editBlock` (a ParaSpec; may be null) has the key as its style key (bytes
// 6-9), it takes the parent's key.
[[nodiscard]] lc::ErrCode DeleteStyle(HSTORELIST styles, NameList* names, std::int32_t key,
                                      std::uint8_t* editBlock);
// Writes the edit record back (a new style is appended and named; an existing one is backed up
// into `scratch` when its triple changed, renamed when its name changed), orders its chain and
// propagates the change. A merge target is re-based on the edited style and deleted, so that its
// dependents move to it. `baseBlock` is handed to DeleteStyle.
[[nodiscard]] lc::ErrCode CommitStyleEdit(HSTORELIST styles, HSTORELIST scratch, NameList* names,
                                          StyleEditRecord* edit, std::uint8_t* baseBlock);

// Applies the change from `oldBase` to `newBase` to a dependent's triple field by field: a
// field equal to the old parent's takes the new parent's value, a field set locally stays.
void MergeSpecTripleChange(lc::SpecTriple* triple, const lc::SpecTriple& oldBase,
                           const lc::SpecTriple& newBase);
// Merges the change into every style based on `parentKey` that a copy from another publication
// did not set (kStyleCopied), giving each a pending backup of its triple first.
[[nodiscard]] lc::ErrCode PropagateToDependents(HSTORELIST styles, HSTORELIST scratch,
                                                std::int32_t parentKey,
                                                const lc::SpecTriple& oldTriple,
                                                const lc::SpecTriple& newTriple);
// Walks the list in order; each style with a pending backup passes the change from the backup
// to its present triple to its dependents; the first backup of a style stays (byte 338), later
// ones leave the scratch list, and the pending key is cleared. Further walks take the
// dependents that stood before their parent; each style passes its change on at most once.
[[nodiscard]] lc::ErrCode PropagateStyleChanges(HSTORELIST styles, HSTORELIST scratch);

// A backup of `record`'s triple appended to `scratch`; *key its key.
[[nodiscard]] lc::ErrCode AddStyleBackup(HSTORELIST scratch, const StyleRecord& record,
                                         std::int32_t* key);

// ---- The current publication's style name list ------------------------------------------------

// The NameList of the current publication's style names, bound to the styles palette and the
// style menu.
NameList& CurrentStyleNames();
// Binds it to the styles palette and the style menu over `names` (0: none) with the fixed entry
// for no style, filled while the palette is hidden; the cached palette value is reset.
[[nodiscard]] lc::ErrCode RebindStyleNameList(HSTORELIST names);

// Whether the selection's formatting differs from style `key` (the palette then marks the style
// "+"): the specs and masks are the selection's; storyEditor picks the story editor's selection
// over the layout's for the tab spec. Mixed fields count as differing.
[[nodiscard]] bool SelectionDiffersFromStyle(std::int32_t key, const std::uint8_t* typeSpec,
                                             const std::uint8_t* typeMask,
                                             const std::uint8_t* paraSpec,
                                             const std::uint8_t* paraMask, bool storyEditor);
