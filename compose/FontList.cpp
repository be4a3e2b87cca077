// The publication's font list (FontList.h).
//
// Records keep their numbers for as long as anything names them: text runs, range records,
// styles and the defaults store font numbers, so a record is never deleted or moved except by
// the compaction, which rewrites every reference in the same pass. A rebuild only adds records
// and changes flags; installed faces not in use go again at the next check (they carry no
// "used" flag), missing faces in use are pointed at a substitute.
#include "compose/FontList.h"

#include "compose/CompositeFonts.h"
#include "compose/FontCache.h"
#include "compose/Rasteriser.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/fontmap/FontMap.h"
#include "platform/memory/Memory.h"
#include "platform/win/Fonts.h"
#include "platform/win/Input.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/StyleRecord.h"
#include "store/services/ShellServices.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fm = lc::fontmap;

namespace {

// One open list handle is shared by the whole program, with the store and list id it was opened
// for, so OpenFontList can tell a handle of another publication from the current one. The zeros
// and the -1 mean that no list is open.
struct FontListState {
    HSTORELIST list = 0;
    HSTORE store = 0;
    std::int16_t listId = -1;
    bool substitutionBusy = false;
    bool oemFacesAllowed = false;
    std::string mapDataPath;
};

// A function-local static is built at the first call, so code running during static initialisation
// elsewhere can already use it.
FontListState& State()
{
    static FontListState state;
    return state;
}

// The record at index i of an open list, locked for the caller (FSReleaseElement); null when
// there is none.
FontRecord* LockRecord(HSTORELIST list, std::int32_t index)
{
    // The sign is tested before the cast: as an unsigned number -1 would be a huge index, and font
    // numbers of -1 do reach this function through ReadFontRecord. A null answer holds no lock, so
    // there is nothing to release after it.
    if (index < 0 || static_cast<std::uint32_t>(index) >= FSGetListElementCount(list))
        return nullptr;
    return reinterpret_cast<FontRecord*>(FSLockElement(list, index, 0));
}

// After writing into the locked record: the list and its block marked changed.
lc::ErrCode MarkWritten(HSTORELIST list)
{
    FSSetListChanged(list);
    return FSMarkModified(FSGetListCurrentBlock(list));
}

// The answers are bits, so a visit that writes its element and is then finished answers kWalkWrote
// | kWalkStop.
constexpr int kWalkOn = 0;
constexpr int kWalkWrote = 1;
constexpr int kWalkStop = 2;

// Calls visit(element) for every element of at least `minSize` bytes, block by block; visit
// answers kWalkOn, or kWalkWrote when it wrote the element (its block is then marked), with
// kWalkStop to end the walk.
template <typename Visit>
lc::ErrCode WalkElements(HSTORELIST list, std::size_t minSize, Visit&& visit)
{
    // The step is the element size stored with the list, not sizeof a struct, so elements longer
    // than minSize are still walked correctly. An element size below minSize is refused before
    // anything is read.
    const std::uint16_t size = FSGetListElementSize(list);
    if (size < minSize)
        return lc::Fail(kErrStoreWrongType);
    for (std::uint8_t* p = FSFirstElement(list, 0); p; p = FSNextElement(list)) {
        bool written = false;
        // Elements lie back to back within a block, so the inner loop only adds the size;
        // FSNextElement is called once a block is used up.
        for (std::uint8_t* end = FSGetListBlockEnd(list); p + size <= end; p += size) {
            const int answer = visit(p);
            if (answer & kWalkWrote)
                written = true;
            // A stopped walk has to mark its block and give up the lock itself, because it leaves
            // before the code after the loop. It answers success, so callers learn what was found
            // through their own captured variables.
            if (answer & kWalkStop) {
                if (written)
                    lc::IgnoreCode(MarkWritten(list), "the walk's own write; saved later");
                lc::IgnoreCode(FSReleaseElement(list), "walked");
                return lc::kNoErr;
            }
        }
        // The block is marked once, after its last element and before FSNextElement makes another
        // block the current one.
        if (written)
            if (lc::ErrCode err = MarkWritten(list); err != lc::kNoErr)
                return err;
    }
    // A null element ends the loop both at the end of the list and on a failed read; the
    // iterator's status tells the two apart. It is taken before the release.
    const lc::ErrCode status = FSIterStatus(list);
    lc::IgnoreCode(FSReleaseElement(list), "walked");
    return status;
}

// WalkElements over font records: visit(index, record).
template <typename Visit>
lc::ErrCode WalkRecords(HSTORELIST list, Visit&& visit)
{
    // The index is counted here, one per element visited, and equals the font number because the
    // walk begins at element 0 and skips nothing.
    std::int32_t index = 0;
    return WalkElements(list, sizeof(FontRecord), [&](std::uint8_t* p) {
        return visit(index++, reinterpret_cast<FontRecord*>(p));
    });
}

// Copies at most size - 1 bytes of `from` (null: empty) and a NUL.
void CopyName(char* to, const char* from, std::size_t size)
{
    const std::size_t length = from ? strnlen(from, size - 1) : 0;
    if (length > 0)
        std::memcpy(to, from, length);
    to[length] = '\0';
}

// The offset of the first '[' that starts a character (double-byte aware), -1 when none.
std::int32_t FindOpenBracket(const char* text)
{
    // In some double-byte code pages the second byte of a character can have the value of '['.
    // Skipping the byte after a lead byte keeps such a character from being taken for the bracket.
    const std::int16_t script = lc::GetCurCodePage();
    for (std::int32_t i = 0; text[i]; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (lc::IsLeadByteOfScript(script, byte)) {
            // A lead byte with nothing after it ends the search; stepping over it would carry the
            // loop past the NUL.
            if (text[i + 1] == '\0')
                return -1;
            ++i;
            continue;
        }
        if (byte == '[')
            return i;
    }
    return -1;
}

fm::AvailableFace AvailableOf(const FontRecord& record, const fm::MapData& data)
{
    fm::AvailableFace face;
    face.name = record.faceName;
    face.charSet = record.charSet;
    face.mapData = data;
    return face;
}

// The index is handed over with the face and comes back in MapResult::recordIndex, which is how
// SubstituteFonts finds the record that a result belongs to.
fm::MissingFace MissingOf(const FontRecord& record, std::uint16_t index, const fm::MapData& data)
{
    fm::MissingFace face;
    face.name = record.faceName;
    face.recordIndex = index;
    face.charSet = record.charSet;
    face.pitchAndFamily = record.pitchAndFamily;
    face.mapData = data;
    return face;
}

// An owner for the mapping's dialogs: the active window.
HWND MapOwner()
{
    return GetActiveWindow();
}

}  // namespace

// ---- the handle ----------------------------------------------------------------------------

lc::ErrCode OpenFontList(HSTORELIST* out)
{
    // The handle is opened at the first use and kept across calls. Callers therefore end their use
    // with CloseFontList, which also clears the remembered state, or leave it open for the next
    // caller; closing it with FSCloseList would leave a dead handle in the state.
    FontListState& s = State();
    const DocumentState& pub = CurrentPub();
    // Both the store and the list id are compared, so a switch of publication, or a new font list
    // within the same store, drops the old handle before the new one is opened.
    if (s.list != 0 && (s.store != pub.store || s.listId != pub.settings.fontListId))
        lc::IgnoreCode(CloseFontList(), "the list of another publication");
    if (s.list == 0) {
        HSTORELIST list = 0;
        if (lc::ErrCode err = FSOpenList(pub.store, pub.settings.fontListId, 1, &list);
            err != lc::kNoErr) {
            if (out)
                *out = 0;
            return err;
        }
        s.list = list;
        s.store = pub.store;
        s.listId = pub.settings.fontListId;
    }
    if (out)
        *out = s.list;
    return lc::kNoErr;
}

lc::ErrCode CloseFontList()
{
    // Closing when nothing is open succeeds, so error paths can call it freely. The state is
    // cleared even when FSCloseList fails, and the next OpenFontList then starts afresh. Handles
    // given out earlier must not be used after this.
    FontListState& s = State();
    if (s.list == 0)
        return lc::kNoErr;
    const lc::ErrCode err = FSCloseList(s.list);
    s.list = 0;
    s.store = 0;
    s.listId = -1;
    return err;
}

// Hands out a copy, so the caller holds no lock and can read a second record, such as a
// substitute, straight afterwards. On failure *out is left as it was, which is why callers here
// start from an empty record.
bool ReadFontRecord(std::int32_t index, FontRecord* out)
{
    HSTORELIST list = 0;
    if (OpenFontList(&list) != lc::kNoErr)
        return false;
    const FontRecord* record = LockRecord(list, index);
    if (!record)
        return false;
    std::memcpy(out, record, sizeof *out);
    // The stored name may fill its field without a NUL; ending the copy here lets the callers
    // treat it as an ordinary string.
    out->faceName[kFontNameSize - 1] = '\0';
    lc::IgnoreCode(FSReleaseElement(list), "read");
    return true;
}

std::int32_t CountFontRecords()
{
    HSTORELIST list = 0;
    if (OpenFontList(&list) != lc::kNoErr)
        return 0;
    return static_cast<std::int32_t>(FSGetListElementCount(list));
}

// An index of -1 or one past the end answers false and leaves *charSet unchanged.
bool FontCharsetOf(std::int16_t index, std::uint8_t* charSet)
{
    FontRecord record{};
    if (!ReadFontRecord(index, &record))
        return false;
    *charSet = record.charSet;
    return true;
}

bool IsSubstitutionBusy()
{
    return State().substitutionBusy;
}

// The path is remembered until SubstituteFonts opens a mapping; null and the empty string both
// mean that no path is passed on.
void SetFontMapDataPath(const char* path)
{
    State().mapDataPath = path ? path : "";
}

void SetOemFacesAllowed(bool allowed)
{
    State().oemFacesAllowed = allowed;
}

// ---- names ---------------------------------------------------------------------------------

char* GetFontName(std::int16_t index, char* buffer)
{
    FontRecord record{};
    if (!ReadFontRecord(index, &record)) {
        buffer[0] = '\0';
        return nullptr;
    }
    CopyName(buffer, record.faceName, kFontNameSize);
    return buffer;
}

// Answers 1 when the buffer holds the name of the other face, and 0 when it holds the record's own
// name. When the flags call for another face that cannot be read, the answer is 0 and the buffer
// stays empty, so 0 alone does not promise a name.
int GetFontSubstName(std::int16_t index, char* buffer)
{
    FontRecord record{};
    buffer[0] = '\0';
    if (!ReadFontRecord(index, &record))
        return 0;
    if (record.fontFlags & (kFontHasOther | kFontComposite)) {
        FontRecord other{};
        if (record.otherIndex == kNoOtherFont || !ReadFontRecord(record.otherIndex, &other))
            return 0;
        CopyName(buffer, other.faceName, kFontNameSize);
        return 1;
    }
    CopyName(buffer, record.faceName, kFontNameSize);
    return 0;
}

// Builds "Foo [Bar]" for a face Foo shown with Bar, or plain "Foo" without a substitute. Two names
// of kFontNameSize - 1 bytes, the blank, both brackets and the NUL need 2 * kFontNameSize + 2
// bytes in the buffer. ParseMenuFontName and FindFontByName take this form apart again.
bool GetFontMenuName(std::int16_t index, char* buffer)
{
    FontRecord record{};
    buffer[0] = '\0';
    if (!ReadFontRecord(index, &record))
        return false;
    CopyName(buffer, record.faceName, kFontNameSize);
    FontRecord other{};
    if ((record.fontFlags & kFontHasOther) && record.otherIndex != kNoOtherFont &&
        ReadFontRecord(record.otherIndex, &other)) {
        const std::size_t at = std::strlen(buffer);
        std::memcpy(buffer + at, " [", 2);
        CopyName(buffer + at + 2, other.faceName, kFontNameSize);
        std::strcat(buffer, "]");
    }
    return true;
}

// The counterpart of GetFontMenuName for the name in brackets: "Foo [Bar]" gives "Bar" and answers
// 1, while "Foo" is copied whole and answers 0. FindFontByName takes the other half, the face
// before the bracket.
int ParseMenuFontName(const char* menuText, char* out)
{
    const std::int32_t open = FindOpenBracket(menuText);
    if (open < 0) {
        CopyName(out, menuText, kFontNameSize);
        return 0;
    }
    const char* start = menuText + open + 1;
    const char* close = std::strchr(start, ']');
    // Without a closing bracket the rest of the text counts as the name. The length is then cut to
    // leave room for the NUL in kFontNameSize bytes.
    const std::size_t length = close ? static_cast<std::size_t>(close - start) : std::strlen(start);
    const std::size_t kept = std::min(length, kFontNameSize - 1);
    std::memcpy(out, start, kept);
    out[kept] = '\0';
    return 1;
}

// Looks up the face before the bracket, so "Foo [Bar]" finds the record of Foo. The lookup also
// marks the record as used, which keeps it through the next CheckFontList.
std::int16_t FindFontByName(const char* name, int absentFlag)
{
    HSTORELIST list = 0;
    if (OpenFontList(&list) != lc::kNoErr)
        return absentFlag ? std::int16_t{-1} : std::int16_t{0};
    char face[kFontMenuNameSize];
    CopyName(face, name, sizeof face);
    const std::int32_t open = FindOpenBracket(face);
    // A bracket at position 0 has no face before it, so such a text is searched for as it stands;
    // the test also keeps face[open - 1] inside the buffer.
    if (open > 0) {
        face[open] = '\0';
        // A menu name is "face [other]": the blank before the bracket is not the face's.
        if (face[open - 1] == ' ')
            face[open - 1] = '\0';
    }
    return FindFontIndex(list, face, absentFlag, 1);
}

// With absentFlag 0 a missing face answers 0, the first record, so the caller always has a number
// to store but cannot tell a miss from a hit on record 0. Callers that need to know pass a nonzero
// flag and get -1. The comparison is case-sensitive and the first match wins.
std::int16_t FindFontIndex(HSTORELIST list, const char* name, int absentFlag, int markUsed)
{
    const std::int16_t absent = absentFlag ? std::int16_t{-1} : std::int16_t{0};
    if (!name)
        return absent;
    // A leading '?' is not part of the name looked for: "?Foo" finds the record of "Foo".
    if (name[0] == '?')
        ++name;
    std::int16_t found = absent;
    lc::IgnoreCode(WalkRecords(list, [&](std::int32_t index, FontRecord* record) {
                       if (std::strncmp(record->faceName, name, kFontNameSize) != 0)
                           return kWalkOn;
                       found = static_cast<std::int16_t>(index);
                       // The record is written only when the flag was still clear, so repeated
                       // lookups of a used face do not mark the block as changed each time.
                       if (markUsed && !(record->fontFlags & kFontUsed)) {
                           record->fontFlags |= kFontUsed;
                           return kWalkWrote | kWalkStop;
                       }
                       return kWalkStop;
                   }),
                   "a list that cannot be walked has no such face");
    return found;
}

// Without this flag CheckFontList may delete the record, so a caller that stores a font number
// should mark it first. An index without a record is ignored.
void MarkFontUsed(HSTORELIST list, std::int16_t index)
{
    if (FontRecord* record = LockRecord(list, index)) {
        record->fontFlags |= kFontUsed;
        lc::IgnoreCode(MarkWritten(list), "saved with the list");
        lc::IgnoreCode(FSReleaseElement(list), "written");
    }
}

int IsMMInstance(std::int16_t index)
{
    FontRecord record{};
    return ReadFontRecord(index, &record) && record.fontKind == kFontKindMMInstance ? 1 : 0;
}

// True for an underscore followed directly by a digit, as in "Foo_400_600", but not for "Foo_Bar".
// Second bytes of double-byte characters are skipped so that they are not read as an underscore. A
// null name answers 0.
int HasInstanceSuffix(const char* name)
{
    const std::int16_t script = lc::GetCurCodePage();
    for (std::int32_t i = 0; name && name[i]; ++i) {
        const auto byte = static_cast<std::uint8_t>(name[i]);
        if (lc::IsLeadByteOfScript(script, byte)) {
            if (name[i + 1] == '\0')
                return 0;
            ++i;
        } else if (byte == '_' && std::isdigit(static_cast<unsigned char>(name[i + 1]))) {
            return 1;
        }
    }
    return 0;
}

// Shortens the caller's string in place, "Foo_400_600" to "Foo"; a name without an underscore
// stays as it is. SubstituteFonts trims its own copy, because the record must keep the full name.
void TrimFontNameSuffix(char* name)
{
    if (char* underscore = std::strchr(name, '_'))
        *underscore = '\0';
}

// ---- adding --------------------------------------------------------------------------------

std::int16_t AddOrUpdateFontRecord(HSTORELIST list, const FontRecord& incoming, lc::ErrCode* err)
{
    FontRecord add = incoming;
    add.faceName[kFontNameSize - 1] = '\0';
    add.verticalScript = 0;
    // Windows lists the vertical form of a face under its name with '@' in front. Both forms share
    // one record: the '@' is taken off, and a nonzero verticalScript remembers that the vertical
    // form exists. GetSpecFontFace puts the '@' back.
    const bool vertical = add.faceName[0] == '@';
    if (vertical) {
        std::memmove(add.faceName, add.faceName + 1, kFontNameSize - 1);
        add.verticalScript = static_cast<std::uint16_t>(lc::ScriptOfCharset(add.charSet));
    }
    std::int16_t index = -1;
    // A record without a name is not looked up, so it goes straight to the append below.
    if (add.faceName[0] != '\0') {
        const lc::ErrCode walked = WalkRecords(list, [&](std::int32_t i, FontRecord* record) {
            if (std::strncmp(record->faceName, add.faceName, kFontNameSize) != 0)
                return kWalkOn;
            index = static_cast<std::int16_t>(i);
            // The kind of an existing record changes here only towards the multiple-master
            // instance; another incoming kind does not overwrite it for an installed face.
            if (add.fontKind == kFontKindMMInstance)
                record->fontKind = kFontKindMMInstance;
            const std::uint16_t used = add.fontFlags & kFontUsed;
            // An installed face needs no substitute, so the link to the other face is dropped
            // together with its flag. The remaining fields, among them mapData and the permanent
            // flag, keep what the record had.
            if (add.fontFlags & kFontInstalled) {
                record->fontFlags = static_cast<std::uint16_t>(
                    (record->fontFlags | kFontInstalled) & ~kFontHasOther);
                record->otherIndex = kNoOtherFont;
                record->charSet = add.charSet;
                record->pitchAndFamily = add.pitchAndFamily;
                // The plain and the '@' listing of a face arrive one after the other in either
                // order. Writing the field only for the '@' one keeps the plain listing, which
                // carries 0, from erasing it.
                if (vertical)
                    record->verticalScript = add.verticalScript;
            } else if (add.fontFlags & kFontComposite) {
                *record = add;
            }
            // The used flag is only ever added here, so registering a face again cannot make a
            // record in use look removable.
            record->fontFlags |= used;
            return kWalkWrote | kWalkStop;
        });
        if (walked != lc::kNoErr) {
            if (err)
                *err = walked;
            return -1;
        }
    }
    if (index >= 0)
        return index;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // Position -2 appends, so the new record's index is the count taken just before the insertion.
    if (lc::ErrCode inserted = FSInsertBytes(list, -2, 1, 0, &add); inserted != lc::kNoErr) {
        if (err)
            *err = inserted;
        return -1;
    }
    return static_cast<std::int16_t>(count);
}

// Gives a font number for a face that may not be installed. If the mapping proposes another face,
// that name replaces the requested one, and the number returned belongs to the proposed face. It
// answers -1 when the list cannot be opened or the record cannot be added.
std::int16_t AddFontByMapping(const char* name, std::uint8_t charSet, std::uint8_t pitch)
{
    HSTORELIST list = 0;
    if (OpenFontList(&list) != lc::kNoErr)
        return -1;
    FontRecord record{};
    CopyName(record.faceName, name, kFontNameSize);
    if (record.faceName[0] == '@') {
        std::memmove(record.faceName, record.faceName + 1, kFontNameSize - 1);
        record.verticalScript = static_cast<std::uint16_t>(lc::ScriptOfCharset(charSet));
    }
    record.charSet = charSet;
    record.pitchAndFamily = pitch;
    record.fontFlags = kFontUsed;
    record.otherIndex = kNoOtherFont;
    // A face the list does not know as installed is mapped to one it does.
    FontRecord known{};
    // This first lookup must not mark the record as used, since the mapping may settle on a
    // different face. The second lookup, by the final name, sets the flag.
    const std::int16_t existing = FindFontIndex(list, record.faceName, 1, 0);
    const bool installed = existing >= 0 && ReadFontRecord(existing, &known) &&
                           (known.fontFlags & kFontInstalled);
    if (!installed)
        static_cast<void>(MapToInstalledFace(list, &record));
    std::int16_t index = FindFontIndex(list, record.faceName, 1, 1);
    if (index < 0)
        index = AddOrUpdateFontRecord(list, record);
    return index;
}

// Replaces only the face name in *record, and only when the mapping gives a result; the character
// set, pitch and flags stay those of the request. A false answer leaves the record unchanged.
bool MapToInstalledFace(HSTORELIST list, FontRecord* record)
{
    std::unique_ptr<fm::MapContext> map;
    bool mapped = false;
    if (fm::MapContext::Open(MapOwner(), &map) == lc::kNoErr) {
        lc::IgnoreCode(WalkRecords(list, [&](std::int32_t, FontRecord* r) {
                           if (r->fontFlags & kFontInstalled) {
                               fm::MapData data{};
                               std::memcpy(data.data(), r->mapData, fm::kMapDataSize);
                               map->AddAvailable(AvailableOf(*r, data));
                           }
                           return kWalkOn;
                       }),
                       "without the installed faces the mapping proposes the default");
        // The index 0 is a mere filler: a single face is asked about, so the first result must be
        // the one for it.
        map->AddMissing(MissingOf(*record, 0, fm::MapData{}));
        std::vector<fm::MapResult> results;
        // Silent mode is used because one face is being looked up on a caller's behalf; the
        // question to the user belongs to SubstituteFonts.
        if (map->Run(fm::kModeSilent, &results) == lc::kNoErr && !results.empty()) {
            CopyName(record->faceName, results.front().faceName.c_str(), kFontNameSize);
            mapped = true;
        }
        map->Close(fm::kCloseSingle);
    }
    return mapped;
}

// Returns an unlocked memory block of 32-bit font numbers in menu order, with their number in
// *count. On failure the answer is 0 and *count stays 0.
HGLOBAL GetSortedFontIndexes(std::int32_t* count)
{
    *count = 0;
    HSTORELIST list = 0;
    if (OpenFontList(&list) != lc::kNoErr)
        return 0;
    struct Keyed {
        std::string key;
        std::int32_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(FSGetListElementCount(list));
    if (WalkRecords(list, [&](std::int32_t index, FontRecord* record) {
            const char first = record->faceName[0];
            // Names starting with '.' or '%' are left out of the sorted order, though their
            // records remain in the list.
            if (first == '.' || first == '%')
                return kWalkOn;
            // The first key character puts character sets from 128 up ahead of the rest, and upper
            // case makes the order ignore case. A face "foo" with set 128 gets "0FOO" and a face
            // "Bar" with set 0 gets "1BAR", so foo comes first.
            std::string key(1, record->charSet >= 128 ? '0' : '1');
            for (std::size_t i = 0; i + 1 < kFontNameSize && record->faceName[i]; ++i)
                key += static_cast<char>(
                    std::toupper(static_cast<unsigned char>(record->faceName[i])));
            keyed.push_back({std::move(key), index});
            return kWalkOn;
        }) != lc::kNoErr)
        return 0;
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key < b.key;   // bytewise: std::string compares as unsigned char
    });
    // The menus take the first kMaxSortedFonts faces in this order.
    const std::int32_t kept = std::min<std::int32_t>(static_cast<std::int32_t>(keyed.size()),
                                                     kMaxSortedFonts);
    HGLOBAL block = 0;
    // At least one entry is allocated even for an empty result, so a zero-sized request never
    // reaches VMNewHandle, and a nonzero handle with *count 0 means success without faces.
    if (VMNewHandle(static_cast<std::uint32_t>(std::max(kept, 1)) * 4, &block) != lc::kNoErr)
        return 0;
    void* data = nullptr;
    if (VMLockHandle(block, &data) != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "never locked");
        return 0;
    }
    auto* indexes = static_cast<std::int32_t*>(data);
    for (std::int32_t i = 0; i < kept; ++i)
        indexes[i] = keyed[static_cast<std::size_t>(i)].index;
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    *count = kept;
    return block;
}

// ---- the references to fonts ---------------------------------------------------------------

namespace {

// Byte offsets into stored elements, which are read as raw little-endian bytes. A style holds a
// whole type spec, so its font word lies at the spec's own position plus the offset within a spec.
constexpr std::size_t kSpecFontAt = 2;
constexpr std::size_t kRangeKindAt = 2;
constexpr std::size_t kRangeFontAt = 52;
constexpr std::size_t kRangeFlagsAt = 50;
constexpr std::uint8_t kRangeHasFont = 0x01;
constexpr std::size_t kStyleFontAt = kStyleTypeSpecAt + kSpecFontAt;

std::int16_t LoadFont(const std::uint8_t* at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(at));
}
void StoreFont(std::uint8_t* at, std::int16_t font)
{
    lc::StoreLE16(at, static_cast<std::uint16_t>(font));
}

// Calls fix(&font) for a font word of every element of an open list; fix answers true when it
// changed the font. `offsetOf` answers the word's offset in an element, or a negative value
// for an element without one.
template <typename OffsetOf, typename Fix>
lc::ErrCode FixListFonts(HSTORELIST list, OffsetOf&& offsetOf, Fix&& fix)
{
    const std::uint16_t size = FSGetListElementSize(list);
    return WalkElements(list, 0, [&](std::uint8_t* p) {
        const std::ptrdiff_t at = offsetOf(p);
        // Elements too short to hold the whole word are passed over, so the two-byte read and
        // write stay inside the element.
        if (at < 0 || static_cast<std::size_t>(at) + 2 > size)
            return kWalkOn;
        std::int16_t font = LoadFont(p + at);
        if (!fix(&font))
            return kWalkOn;
        StoreFont(p + at, font);
        return kWalkWrote;
    });
}

// A negative id stands for a list that does not exist and counts as success. The list is closed
// whether or not the walk succeeded, and the walk's error takes precedence over that of closing.
template <typename OffsetOf, typename Fix>
lc::ErrCode FixStoredListFonts(HSTORE store, std::int16_t listId, OffsetOf&& offsetOf, Fix&& fix)
{
    if (listId < 0)
        return lc::kNoErr;
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 1, &list); err != lc::kNoErr)
        return err;
    const lc::ErrCode walked = FixListFonts(list, offsetOf, fix);
    const lc::ErrCode closed = FSCloseList(list);
    return walked != lc::kNoErr ? walked : closed;
}

// Every stored reference to a font of the current publication through fix(&font): the text
// runs and font-carrying range records of every story (unless the store is the scratch
// store), the styles, the default type spec and the second default font.
template <typename Fix>
lc::ErrCode ForEachFontReference(Fix&& fix)
{
    const DocumentState& pub = CurrentPub();
    const HSTORE store = pub.store;
    if (store != pub.defaultsStore && pub.settings.storyListId >= 0) {
        HSTORELIST stories = 0;
        if (lc::ErrCode err = FSOpenList(store, pub.settings.storyListId, 0, &stories);
            err != lc::kNoErr)
            return err;
        // The story records are copied and their list closed before the lists they name are
        // opened, so the story list is not held open during the rewriting.
        std::vector<StoryRecord> records(FSGetListElementCount(stories));
        lc::ErrCode err = records.empty()
                              ? lc::kNoErr
                              : FSReadBytes(stories, 0, static_cast<std::uint32_t>(records.size()),
                                            records.data());
        lc::IgnoreCode(FSCloseList(stories), "read only");
        if (err != lc::kNoErr)
            return err;
        for (const StoryRecord& story : records) {
            err = FixStoredListFonts(
                store, story.listIds[kSlotTypeSpecs],
                [](const std::uint8_t*) { return std::ptrdiff_t{kSpecFontAt}; }, fix);
            if (err == lc::kNoErr)
                err = FixStoredListFonts(
                    store, story.listIds[kSlotRangeAttrs],
                    [](const std::uint8_t* range) {
                        const std::uint16_t kind = lc::LoadLE16(range + kRangeKindAt);
                        // Only range records of kind 1 or 3 with the font bit set hold a font at
                        // this offset; in the others the same bytes must not be rewritten as a
                        // font number.
                        const bool carries = (kind == 1 || kind == 3) &&
                                             (range[kRangeFlagsAt] & kRangeHasFont) != 0;
                        return carries ? std::ptrdiff_t{kRangeFontAt} : std::ptrdiff_t{-1};
                    },
                    fix);
            if (err != lc::kNoErr)
                return err;
        }
    }
    if (lc::ErrCode err = FixStoredListFonts(
            store, pub.settings.styleListId,
            [](const std::uint8_t*) { return std::ptrdiff_t{kStyleFontAt}; }, fix);
        err != lc::kNoErr)
        return err;
    // The default type spec and the second default lie in the settings and not in a list, so they
    // are passed to fix one at a time and stored back only when it reports a change.
    CurrentPubChange change;
    std::int16_t font = LoadFont(change->settings.typeSpec + kSpecFontAt);
    if (fix(&font))
        StoreFont(change->settings.typeSpec + kSpecFontAt, font);
    font = change->settings.prefFontNumber;
    if (fix(&font))
        change->settings.prefFontNumber = font;
    return lc::kNoErr;
}

}  // namespace

// Returns an unlocked block of count 32-bit flags, 1 for each font number that is referenced. It
// is not a pure query: references at or above count are reset to font 0 on the way. With count 3,
// a run naming font 5 is rewritten to 0 and sets flag 0.
HGLOBAL CollectUsedFonts(std::int32_t count)
{
    if (count < 0)
        return 0;
    HGLOBAL block = 0;
    if (VMNewHandle(static_cast<std::uint32_t>(std::max(count, 1)) * 4, &block) != lc::kNoErr)
        return 0;
    std::vector<std::int32_t> flags(static_cast<std::size_t>(count), 0);
    const lc::ErrCode err = ForEachFontReference([&](std::int16_t* font) {
        bool changed = false;
        if (*font >= count) {
            *font = 0;
            changed = true;
        }
        // Negative numbers, such as the -1 of a style that has no font yet, are neither changed
        // nor counted.
        if (*font >= 0 && *font < count)
            flags[static_cast<std::size_t>(*font)] = 1;
        return changed;
    });
    void* data = nullptr;
    // The flags are gathered in a vector and copied only after the whole walk has succeeded, so no
    // half-filled block is handed out.
    if (err != lc::kNoErr || VMLockHandle(block, &data) != lc::kNoErr) {
        lc::IgnoreCode(VMDisposeHandle(block), "not handed out");
        return 0;
    }
    if (count > 0)
        std::memcpy(data, flags.data(), flags.size() * 4);
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    return block;
}

// Removes the records without the used flag in the cheapest way that keeps font numbers right.
// Kind 1 goes straight to the compaction; for other kinds the position of the unused records
// decides.
lc::ErrCode CheckFontList(std::int16_t kind)
{
    FlushFontCaches();
    if (kind == 1)
        return CompactFontList();
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenFontList(&list); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    std::int32_t firstUnused = -1;
    bool usedAfter = false;
    if (lc::ErrCode err = WalkRecords(list, [&](std::int32_t index, FontRecord* record) {
            const bool used = (record->fontFlags & kFontUsed) != 0;
            if (!used && firstUnused < 0)
                firstUnused = index;
            // One used record behind an unused one is enough to rule out cutting off the tail, so
            // the walk can stop here.
            if (used && firstUnused >= 0) {
                usedAfter = true;
                return kWalkStop;
            }
            return kWalkOn;
        });
        err != lc::kNoErr) {
        lc::IgnoreCode(CloseFontList(), "the walk's error is answered");
        return err;
    }
    if (count == 0 || firstUnused < 0)
        return CloseFontList();
    // Flags used, used, unused, unused allow the last two records to be deleted, and numbers 0 and
    // 1 stay valid. With used, unused, used, the third record would have to move, which only the
    // compaction may do since it renumbers the references. A list with its first record unused
    // goes there too.
    if (firstUnused == 0 || usedAfter) {
        lc::IgnoreCode(CloseFontList(), "the compaction opens it again");
        return CompactFontList();
    }
    const lc::ErrCode deleted = FSChangeElements(list, 1, firstUnused,
                                                 static_cast<std::uint32_t>(count - firstUnused),
                                                 0, 0);
    const lc::ErrCode closed = CloseFontList();
    return deleted != lc::kNoErr ? deleted : closed;
}

// Builds the list anew from what the publication refers to; the used flags of the old records are
// not consulted. Records get new numbers in the order in which references to them are met, so font
// numbers held by a caller from before are no longer valid.
lc::ErrCode CompactFontList()
{
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenFontList(&list); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    if (count == 0)
        return CloseFontList();
    std::vector<FontRecord> old(static_cast<std::size_t>(count));
    if (lc::ErrCode err = FSReadBytes(list, 0, static_cast<std::uint32_t>(count), old.data());
        err != lc::kNoErr) {
        lc::IgnoreCode(CloseFontList(), "the read's error is answered");
        return err;
    }
    // The kept records in their new order, and each old number's new one.
    std::vector<FontRecord> kept;
    std::vector<std::uint16_t> map(static_cast<std::size_t>(count), 0xFFFF);
    // Gives the new number of an old font and keeps its record at the first request. If the
    // references come as 2, 0, 2, record 2 becomes 0, record 0 becomes 1, and the third one finds
    // 0 already entered. Numbers outside the list, negative ones included, are treated as 0.
    auto keep = [&](std::int32_t n) {
        if (n < 0 || n >= count)
            n = 0;
        std::uint16_t& to = map[static_cast<std::size_t>(n)];
        if (to == 0xFFFF) {
            to = static_cast<std::uint16_t>(kept.size());
            kept.push_back(old[static_cast<std::size_t>(n)]);
        }
        return static_cast<std::int16_t>(to);
    };
    lc::ErrCode err = ForEachFontReference([&](std::int16_t* font) {
        const std::int16_t renumbered = keep(*font);
        if (renumbered == *font)
            return false;
        *font = renumbered;
        return true;
    });
    if (err != lc::kNoErr) {
        lc::IgnoreCode(CloseFontList(), "the walk's error is answered");
        return err;
    }
    // Substitutes come along with the faces they stand in for.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        FontRecord& record = kept[i];
        if (record.otherIndex == kNoOtherFont || (record.fontFlags & kFontComposite))
            continue;
        const std::int16_t other = keep(record.otherIndex);
        // The record is reached through its index again: keep may have grown the vector and moved
        // its records, which would leave the reference taken above dangling.
        kept[i].otherIndex = static_cast<std::uint16_t>(other);
        kept[i].fontFlags = static_cast<std::uint16_t>(
            (kept[i].fontFlags | kFontHasOther) & ~kFontSubstChanged);
    }
    // All the kept records are referred to, directly or as a substitute, so the next CheckFontList
    // must find them marked.
    for (FontRecord& record : kept)
        record.fontFlags |= kFontUsed;
    // The old records are deleted and the new ones inserted as a whole, since a record may move to
    // a place that still holds one not yet copied.
    err = FSChangeElements(list, 1, 0, static_cast<std::uint32_t>(count), 0, 0);
    if (err == lc::kNoErr && !kept.empty())
        err = FSInsertBytes(list, 0, static_cast<std::uint32_t>(kept.size()), 0, kept.data());
    if (err == lc::kNoErr)
        FSSetListChanged(list);
    const lc::ErrCode closed = CloseFontList();
    // Font numbers changed: spec entries keyed by the old ones go.
    lc::ForgetFontCodePage();
    FlushFontCaches();
    return err != lc::kNoErr ? err : closed;
}

// ---- rebuilding ----------------------------------------------------------------------------

namespace {

// Carried through the enumeration: wanted is the publication's present default font, chosen the
// best candidate so far, and found says that chosen is no mere stopgap. Only the first error is
// kept, because the callback goes on after it.
struct FaceContext {
    HSTORELIST list;
    std::int16_t wanted;
    std::int16_t chosen = -1;
    bool found = false;
    lc::ErrCode error = lc::kNoErr;
    std::string defaultRoman = {};
    // The character set each face was listed under in this pass, by name.
    std::map<std::string, std::uint8_t> seen = {};
};

// How well a character set serves a face that the enumeration lists under several: the set
// of the system's script first, then a double-byte set, then the others (ANSI).
int CharSetRank(std::uint8_t charSet)
{
    if (charSet != ANSI_CHARSET && lc::ScriptOfCharset(charSet) == lc::GetCurCodePage())
        return 2;
    return charSet >= 128 && charSet != OEM_CHARSET ? 1 : 0;
}

// Called by Windows for each font family. Every path answers 1, because 0 would end the
// enumeration and the faces not yet listed would be missing from the list.
int LCFaceProc(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD fontType, LPARAM data)
{
    auto* ctx = reinterpret_cast<FaceContext*>(data);
    if (lf->lfCharSet == 32)
        return 1;
    if (lf->lfCharSet == OEM_CHARSET && !State().oemFacesAllowed)
        return 1;
    FontRecord record{};
    CopyName(record.faceName, lf->lfFaceName, LF_FACESIZE);
    // A face listed under several character sets keeps the one that serves it best; the
    // first listing wins among equals.
    if (const auto it = ctx->seen.find(record.faceName); it != ctx->seen.end()) {
        // A face first listed under a set of rank 0 and then under one of rank 1 is registered
        // again and takes the second set. In the opposite order the second listing is dropped
        // here. The '@' is still part of the name, so the vertical form is ranked apart from the
        // plain one.
        if (CharSetRank(lf->lfCharSet) <= CharSetRank(it->second))
            return 1;
        it->second = lf->lfCharSet;
    } else {
        ctx->seen.emplace(record.faceName, lf->lfCharSet);
    }
    record.charSet = lf->lfCharSet;
    record.pitchAndFamily = lf->lfPitchAndFamily;
    record.fontFlags = kFontInstalled;
    record.otherIndex = kNoOtherFont;
    record.emSize = static_cast<std::uint16_t>(static_cast<const NEWTEXTMETRICA*>(tm)->ntmSizeEM);
    if (fontType & TRUETYPE_FONTTYPE) {
        record.fontKind = kFontKindTrueType;
    } else if (fontType & DEVICE_FONTTYPE) {
        const bool suffix = HasInstanceSuffix(record.faceName) != 0;
        lc::fontraster::FontInfo info{};
        // The rasteriser is asked only while it is active. A name with an instance suffix counts
        // as a multiple-master instance whether or not the rasteriser has it.
        if (FrxIsActive() && FrxFontAvailable(record.faceName, 400, 0, 0, 0, &info) > 0)
            record.fontKind = suffix ? kFontKindMMInstance : kFontKindRasteriser;
        else
            record.fontKind = suffix ? kFontKindMMInstance : kFontKindOther;
    }
    lc::ErrCode err = lc::kNoErr;
    const std::int16_t index = AddOrUpdateFontRecord(ctx->list, record, &err);
    if (index < 0) {
        if (ctx->error == lc::kNoErr)
            ctx->error = err;
        return 1;
    }
    // The present default font, once found installed, wins over a candidate chosen earlier, even
    // one already marked as found.
    if (index == ctx->wanted) {
        ctx->chosen = index;
        ctx->found = true;
        return 1;
    }
    if (ctx->found)
        return 1;
    const std::int16_t script = lc::GetCurCodePage();
    // The stored record is read back because it may combine several listings: the vertical script
    // can come from the '@' listing while this one is the plain face.
    FontRecord stored{};
    if (!ReadFontRecord(index, &stored))
        return 1;
    // With a nonzero system script, the first scalable or device face that has a vertical form for
    // that script becomes the default.
    if (script != 0) {
        if (ctx->chosen == -1 && (fontType & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)) &&
            stored.verticalScript == static_cast<std::uint16_t>(script)) {
            ctx->chosen = index;
            // With script 0 an ANSI roman face is sought. The one named in the resources settles
            // the choice, and the first other one serves until then. The mask 0xF0 separates the
            // family from the pitch bits.
            ctx->found = true;
        }
    } else if (stored.charSet == ANSI_CHARSET && (stored.pitchAndFamily & 0xF0) == FF_ROMAN) {
        if (ctx->defaultRoman == stored.faceName) {
            ctx->chosen = index;
            ctx->found = true;
        } else if (ctx->chosen == -1) {
            ctx->chosen = index;
        }
    }
    return 1;
}

}  // namespace

// Brings the list in line with the installed faces. The order matters: flags are cleared, the
// enumeration sets them again, composite fonts follow, and only then can SubstituteFonts see which
// used faces are missing. The first parameter is unnamed and has no effect.
lc::ErrCode RebuildFontList(std::int16_t, HDC dc)
{
    ClearRunFont();
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenFontList(&list); err != lc::kNoErr)
        return err;
    const bool mapped = GetPubFontsMapped() != 0;
    lc::ErrCode err = WalkRecords(list, [&](std::int32_t, FontRecord* record) {
        // Every face counts as missing until the enumeration reports it; the records themselves
        // stay, because text may refer to their numbers.
        record->fontFlags &= static_cast<std::uint16_t>(~(kFontInstalled | kFontComposite));
        // Earlier substitutions are forgotten only while the publication has not been mapped yet,
        // and permanent ones survive even then.
        if (!mapped && !(record->fontFlags & kFontPermanent)) {
            record->fontFlags &= static_cast<std::uint16_t>(~(kFontSubstChanged | kFontHasOther));
            record->otherIndex = kNoOtherFont;
        }
        return kWalkWrote;
    });
    // The default font is read before the enumeration so that the callback can recognise it. A
    // stored 0xFFFF means that no default has been set, which becomes -1 and matches no index.
    FaceContext ctx{list, lc::LoadLE16(CurrentPub().settings.typeSpec + kSpecFontAt) == 0xFFFF
                              ? std::int16_t{-1}
                              : static_cast<std::int16_t>(
                                    lc::LoadLE16(CurrentPub().settings.typeSpec + kSpecFontAt))};
    char roman[kFontNameSize] = {};
    lc::GetResString(0, kStringDefaultRomanFace, roman, sizeof roman);
    ctx.defaultRoman = roman;
    if (err == lc::kNoErr) {
        EnumFontFamiliesA(dc, nullptr, &LCFaceProc, reinterpret_cast<LPARAM>(&ctx));
        err = ctx.error;
    }
    if (err == lc::kNoErr)
        lc::IgnoreCode(RegisterCompositeFonts(list), "no composite fonts defined");
    // When no face qualified, record 0 becomes the default, so the settings never receive -1 from
    // here.
    const std::int16_t chosen = ctx.chosen < 0 ? std::int16_t{0} : ctx.chosen;
    {
        CurrentPubChange change;
        StoreFont(change->settings.typeSpec + kSpecFontAt, chosen);
        if (change->settings.prefFontNumber == -1)
            change->settings.prefFontNumber = chosen;
    }
    // Substitution runs once for a publication: the mapped flag is set even when it fails, so a
    // later rebuild does not ask again.
    if (err == lc::kNoErr && !mapped) {
        const lc::ErrCode substituted = SubstituteFonts(list, 1);
        SetPubFontsMapped(1);
        if (substituted != lc::kNoErr)
            err = substituted;
    }
    // Styles without a font, marked by -1, get the default just chosen; those that already name a
    // font stay as they are.
    if (err == lc::kNoErr)
        err = FixStoredListFonts(
            CurrentPub().store, CurrentPub().settings.styleListId,
            [](const std::uint8_t*) { return std::ptrdiff_t{kStyleFontAt}; },
            [&](std::int16_t* font) {
                if (*font != -1)
                    return false;
                *font = chosen;
                return true;
            });
    // Set after a failed rebuild as well. RefreshFontList then answers this state instead of
    // rebuilding, until the state goes back to 0.
    SetPubFontMapState(1);
    // Spec entries made before name faces the substitutions may have changed.
    lc::ForgetFontCodePage();
    FlushFontCaches();
    const lc::ErrCode closed = CloseFontList();
    return err != lc::kNoErr ? err : closed;
}

// Rebuilds only when it is due. The answer has several meanings: 1 while a substitution is
// running, the map state when it is nonzero, the count of open publications when none is current,
// and otherwise the result of the rebuild.
std::int32_t RefreshFontList()
{
    // SubstituteFonts sets this flag around the mapping run, which may show a dialog. A refresh
    // arriving in the meantime must not start a second rebuild on the list being worked on.
    if (State().substitutionBusy)
        return 1;
    if (const std::uint32_t state = GetPubFontMapState(); state != 0)
        return static_cast<std::int32_t>(state);
    if (!CurrentPubDocument()) {
        const ShellServices* shell = nullptr;
        if (GetServices(&shell) == lc::kNoErr)
            if (const std::int16_t open = shell->countOpenPubs(); open != 0)
                return open;
    }
    const OutputDevice* target = GetTargetDevice();
    const lc::ErrCode err = RebuildFontList(0, target ? target->Dc() : 0);
    FlushFontCaches();
    return err;
}

// Points the missing faces in use at others. It first counts them, then has the mapping propose
// faces, and last writes the results into the records. Nonzero interactive permits questions to
// the user and the filling of empty map data.
lc::ErrCode SubstituteFonts(HSTORELIST list, int interactive)
{
    // Composite fonts still defined, and multiple-master instances the rasteriser has, count
    // as installed; then the used faces that are not installed decide whether to map at all.
    std::int32_t missingCount = 0;
    lc::ErrCode err = WalkRecords(list, [&](std::int32_t, FontRecord* record) {
        int answer = kWalkOn;
        if ((record->fontFlags & kFontComposite) && IsDefinedCompositeFont(record->faceName)) {
            record->fontFlags = static_cast<std::uint16_t>(
                (record->fontFlags | kFontInstalled) & ~kFontHasOther);
            answer = kWalkWrote;
        } else if (HasInstanceSuffix(record->faceName)) {
            // The rasteriser is asked for the base face, so the suffix is cut from a copy: for
            // "Foo_400_600" it looks for "Foo".
            char trimmed[kFontNameSize];
            CopyName(trimmed, record->faceName, sizeof trimmed);
            TrimFontNameSuffix(trimmed);
            lc::fontraster::FontInfo info{};
            if (FrxIsActive() && FrxFontAvailable(trimmed, 400, 0, 0, 0, &info) > 0) {
                record->fontFlags = static_cast<std::uint16_t>(
                    (record->fontFlags | kFontInstalled) & ~kFontHasOther);
                record->otherIndex = kNoOtherFont;
                answer = kWalkWrote;
            }
        }
        // Counted after the flags above have been corrected, so a face just recognised as
        // installed is not missing. With a count of 0 no mapping is opened at all.
        if ((record->fontFlags & kFontUsed) && !(record->fontFlags & kFontInstalled))
            ++missingCount;
        return answer;
    });
    if (err != lc::kNoErr || missingCount == 0)
        return err;

    std::unique_ptr<fm::MapContext> map;
    if (lc::ErrCode opened = fm::MapContext::Open(MapOwner(), &map); opened != lc::kNoErr)
        return opened;
    // A path that cannot be set is reported at the end, but the mapping still goes ahead without
    // it.
    if (!State().mapDataPath.empty())
        if (lc::ErrCode set = map->SetDataPath(State().mapDataPath); set != lc::kNoErr)
            err = set;
    const std::string defaultSubstitute = map->DefaultSubstitute();
    const bool automatic = map->AutomaticMapping();
    std::vector<fm::MapResult> results;
    if (automatic) {
        // Decided on a copy of the records: a permanent substitution looks at its target's
        // record, which a walk of the list could not read while it holds another.
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        std::vector<FontRecord> records(static_cast<std::size_t>(count));
        if (count > 0)
            if (lc::ErrCode read = FSReadBytes(list, 0, static_cast<std::uint32_t>(count),
                                               records.data());
                read != lc::kNoErr) {
                map->Close(fm::kCloseDone);
                return read;
            }
        std::vector<bool> changed(records.size(), false);
        bool anyMissing = false;
        for (std::size_t i = 0; i < records.size(); ++i) {
            FontRecord& record = records[i];
            record.faceName[kFontNameSize - 1] = '\0';
            const bool composite = (record.fontFlags & kFontComposite) != 0;
            fm::MapData data{};
            std::memcpy(data.data(), record.mapData, fm::kMapDataSize);
            // Map data is worked out once and stored in the record, so later runs find it filled.
            // Composite fonts are passed over.
            if (interactive && !composite && fm::IsMapDataEmpty(data) &&
                map->FillMapData(record.faceName, record.charSet, &data) == lc::kNoErr) {
                std::memcpy(record.mapData, data.data(), fm::kMapDataSize);
                changed[i] = true;
            }
            if (record.fontFlags & kFontInstalled) {
                map->AddAvailable(AvailableOf(record, data));
                continue;
            }
            if (!(record.fontFlags & kFontUsed) || composite)
                continue;
            lc::fontraster::FontInfo info{};
            if (FrxIsActive() && FrxFontAvailable(record.faceName, 400, 0, 0, 0, &info) > 0) {
                record.fontFlags |= kFontInstalled;
                changed[i] = true;
                map->AddAvailable(AvailableOf(record, data));
                continue;
            }
            // A permanent substitution whose target is installed is kept without asking again. The
            // comparison with the record count comes first, so an index outside the list is never
            // used to reach into the vector.
            const bool permanentTargetInstalled =
                (record.fontFlags & kFontPermanent) && record.otherIndex < records.size() &&
                (records[record.otherIndex].fontFlags & kFontInstalled);
            if (permanentTargetInstalled)
                continue;
            map->AddMissing(MissingOf(record, static_cast<std::uint16_t>(i), data));
            anyMissing = true;
        }
        // The walk of the copies is over, so only the records that were changed are locked and
        // written back, one at a time.
        for (std::size_t i = 0; i < records.size(); ++i)
            if (changed[i])
                if (FontRecord* stored = LockRecord(list, static_cast<std::int32_t>(i))) {
                    *stored = records[i];
                    lc::IgnoreCode(MarkWritten(list), "saved with the list");
                    lc::IgnoreCode(FSReleaseElement(list), "written");
                }
        if (anyMissing) {
            // A question needs a window to belong to; without an active one the mapping decides
            // silently even in an interactive call.
            const int mode = interactive && GetActiveWindow() != 0 ? fm::kModeAsk
                                                                   : fm::kModeSilent;
            const ShellServices* shell = nullptr;
            lc::IgnoreCode(GetServices(&shell), "no shell: no wait cursor");
            State().substitutionBusy = true;
            if (shell)
                shell->setWaitCursor(1);
            const lc::ErrCode ran = map->Run(mode, &results);
            if (shell)
                shell->setWaitCursor(0);
            State().substitutionBusy = false;
            if (ran != lc::kNoErr && err == lc::kNoErr)
                err = ran;
        }
    }
    // Each result is applied to a copy of its record. The lock is given up first because
    // FindFontIndex walks the same list, and the record is locked again for writing.
    for (const fm::MapResult& result : results) {
        FontRecord* record = LockRecord(list, result.recordIndex);
        if (!record)
            continue;
        FontRecord changed = *record;
        lc::IgnoreCode(FSReleaseElement(list), "copied");
        // An equivalent face serves under the record's own name, so the record counts as installed
        // and needs no other index.
        if (result.kind == fm::kKindEquivalent) {
            changed.fontFlags = static_cast<std::uint16_t>(
                (changed.fontFlags | kFontInstalled) & ~kFontHasOther);
            changed.otherIndex = kNoOtherFont;
            changed.fontKind = kFontKindEquivalent;
        } else {
            // The substitute is marked as used here, or the next CheckFontList could remove it. If
            // its name is not in the list the answer is 0, so the record points at the first font.
            const std::int16_t other = FindFontIndex(list, result.faceName.c_str(), 0, 1);
            changed.fontFlags = static_cast<std::uint16_t>(
                (changed.fontFlags & ~kFontSubstChanged) | kFontHasOther);
            changed.otherIndex = static_cast<std::uint16_t>(other);
            if (result.permanent)
                changed.fontFlags |= kFontPermanent;
            else
                changed.fontFlags &= static_cast<std::uint16_t>(~kFontPermanent);
        }
        if (FontRecord* again = LockRecord(list, result.recordIndex)) {
            *again = changed;
            lc::IgnoreCode(MarkWritten(list), "saved with the list");
            lc::IgnoreCode(FSReleaseElement(list), "written");
        }
    }
    // Without automatic mapping no results exist, and all the faces that are neither installed nor
    // already substituted get the same default substitute, whether or not they are marked as used.
    if (!automatic) {
        const std::int16_t substitute = FindFontIndex(list, defaultSubstitute.c_str(), 0, 1);
        const lc::ErrCode walked = WalkRecords(list, [&](std::int32_t, FontRecord* record) {
            if (record->fontFlags & (kFontInstalled | kFontHasOther))
                return kWalkOn;
            record->fontFlags = static_cast<std::uint16_t>(
                (record->fontFlags & ~kFontSubstChanged) | kFontHasOther);
            record->otherIndex = static_cast<std::uint16_t>(substitute);
            return kWalkWrote;
        });
        if (walked != lc::kNoErr && err == lc::kNoErr)
            err = walked;
    }
    map->Close(fm::kCloseDone);
    return err;
}

// Finds the face to draw with for a type spec. The outputs are cleared first, so a false answer
// leaves an empty name and zeros. The name buffer needs kFontNameSize bytes.
bool GetSpecFontFace(const lc::TypeSpec& spec, char* faceName, std::uint8_t* charSet,
                     std::uint8_t* pitchAndFamily)
{
    faceName[0] = '\0';
    *charSet = 0;
    *pitchAndFamily = 0;
    FontRecord record{};
    if (spec.font < 0 || !ReadFontRecord(spec.font, &record))
        return false;
    // The substitute replaces the whole record, so the character set, the pitch and the vertical
    // form all come from the face really used. If it cannot be read, the record's own face is
    // kept.
    if (record.fontFlags & (kFontHasOther | kFontComposite)) {
        FontRecord other{};
        if (record.otherIndex != kNoOtherFont && ReadFontRecord(record.otherIndex, &other))
            record = other;
    }
    // The flag in the spec is not enough: the face needs a character set from 128 up and a known
    // vertical form, since otherwise the '@' name would not denote a listed face.
    const bool vertical = (spec.flags & 0x10) != 0 && record.charSet >= 128 &&
                          record.verticalScript != 0;
    if (vertical) {
        faceName[0] = '@';
        // The '@' takes one byte, so one byte less of the name fits into the same buffer.
        CopyName(faceName + 1, record.faceName, kFontNameSize - 1);
    } else {
        CopyName(faceName, record.faceName, kFontNameSize);
    }
    *charSet = record.charSet;
    *pitchAndFamily = record.pitchAndFamily;
    return true;
}

// Inserts a new style and hands back a value read from the stored element, or -1 in *value if that
// fails. A negative index appends, and an index past the end is brought back to the count: with 4
// styles, 9 becomes 4.
lc::ErrCode InsertStyleRecord(HSTORELIST styles, std::int32_t index, const std::uint8_t* specs,
                              const char* name, std::int32_t* value)
{
    *value = -1;
    std::uint8_t record[kStyleRecordSize] = {};
    lc::StoreLE16(record, kStyleNew);
    std::memcpy(record + kStyleTripleAt, specs, kStyleTripleSize);
    // The copy stops one byte short of the field, and the record was zeroed, so the name ends in a
    // NUL even when it is cut.
    std::strncpy(reinterpret_cast<char*>(record + kStyleNameAt), name ? name : "",
                 kStyleNameSize - 1);
    // The links to other styles begin as all ones, not as the zero left by the initialisation,
    // which could be read as a link to something numbered 0.
    for (std::size_t at : {kStyleBasedOnAt, kStyleNextAt, kStyleFirstBackupAt,
                           kStylePendingBackupAt, kStyleReplacementAt})
        lc::StoreLE32(record + at, 0xFFFFFFFFu);
    lc::StoreLE16(record + 336, 0xFFFF);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(styles));
    const std::int32_t at = index < 0 || index > count ? count : index;
    if (lc::ErrCode err = FSInsertBytes(styles, index < 0 ? -2 : at, 1, 0, record);
        err != lc::kNoErr)
        return err;
    // The value is taken from the element in the list, not from the local record, so it is what
    // the store holds after the insertion.
    std::uint8_t* inserted = FSLockElement(styles, at, 0);
    if (!inserted)
        return FSIterStatus(styles);
    *value = static_cast<std::int32_t>(lc::LoadLE32(inserted + kStyleRecordSize - 4));
    lc::IgnoreCode(FSReleaseElement(styles), "read");
    return lc::kNoErr;
}
