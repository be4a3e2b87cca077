/*
 * Runs the old-style common file dialogs from resource records and gives each a hook.
 * RunCommonFileDialog turns a dialog id into a kind, builds an OPENFILENAMEA from that kind's
 * record, publishes the run in g_run and calls the system's open or save dialog. Meanwhile the
 * hooks read g_run for the kind, the filters and the caller's data, check the typed extension at
 * OK and, for the place dialog, filter the file list and gather the choices. A chosen file is
 * copied into the caller's record before g_run is put back and the record's blocks are freed.
 */
#include "dialogs/OldFileDialogs.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/win/CharCase.h"
#include "platform/win/Dialog.h"
#include "platform/win/Files.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/OldFileDialog.h"
#include "platform/win/Window.h"
#include "store/NewOpen.h"
#include "store/services/StoryEditorServices.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using lc::win::kOldFileList;
using lc::win::kOldFolderText;
using lc::win::kOldNameField;
using lc::win::kOldTypeBox;

// The error alerts of a publication dialog given a name of another type.
constexpr std::int16_t kAlertOpenOtherType = 8037;
constexpr std::int16_t kAlertFindPubType = 8038;
// Go on with a name whose extension is not the dialog's type?
constexpr int kQueryOtherExtension = 13;

// The place dialog's items and texts.
constexpr int kPlaceText1 = 109;
constexpr int kPlaceText2 = 110;
constexpr int kPlaceText3 = 124;
// The mode buttons must keep consecutive ids: SetModeTexts adds 0 to 2 to the first one and
// ModeButton walks the range from 114 to 116.
constexpr int kPlaceModeFirst = 114;
constexpr int kPlaceModeLast = 116;
constexpr int kPlaceStoryLabel = 126;
constexpr int kPlaceReplaceBox = 130;
constexpr int kPlaceColourButton = 132;
constexpr int kPlaceShowOptions = 133;
constexpr int kPlaceUrlButton = 134;
constexpr std::uint32_t kStringPlaceNew = 10070;
constexpr std::uint32_t kStringPlaceReplace = 10071;
constexpr std::uint32_t kStringStoryEditor = 10095;
// The mode buttons' texts by the category of the chosen file.
constexpr std::uint32_t kModeTexts[3][3] = {
    {10076, 10077, 10078},  // text
    {10079, 10080, 10093},  // graphic
    {10200, 10077, 10078},  // a folder, or nothing known
};

// The save-as dialog's type buttons, and the types they stand for.
struct TypeButton {
    int item;
    const char* type;
};
constexpr TypeButton kSaveAsTypes[] = {{118, "T65"}, {119, "LC6"}, {135, "G65"}};

constexpr const char* kExportDefaultName = "X.TXT";

struct KindRow {
    int dialogId;
    int kind;
    CommonDialogHook hook;
};
// Two dialogs may share a kind, as 1 and 17 do, but an id should stand here once, because
// OldFileKindOfDialog stops at the first match. InstallOldFileDialogHooks registers the hook of
// each row.
const KindRow kKinds[] = {
    {1, kOldKindOpen, &CommDlgOpen},
    {17, kOldKindOpen, &CommDlgOpen},
    {2, kOldKindSaveAs, &CommDlgSaveAs},
    {3, kOldKindPlace, &CommDlgPlace},
    {20, kOldKindExport, &CommDlgExport},
    {31, kOldKindOpenOther, &CommDlgOpenOther},
    {44, kOldKindUpdateLink, &CommDlgUpdateLink},
    {48, kOldKindLostLink, &CommDlgLostLink},
    {56, kOldKindFindPub, &CommDlgFindPub},
    {75, kOldKindChooseEditor, &CommDlgChooseEditor},
    {77, kOldKindPSFile, &CommDlgPSFile},
    {86, kOldKindImageSave, &CommDlgImageSaveas},
};

// The place dialog's choices, taken over into the caller's record only when a file was chosen.
struct PlaceChoices {
    std::int32_t showOptions = 0;
    std::int32_t textOptions[3] = {};
    std::int16_t mode = kPlaceModeFirst;
    // Bit 0 says that Shift was down at OK, bit 1 that the show-options box was checked.
    std::uint16_t options = 0;
    bool replace = false;
};

// The dialog running now (one at a time; a dialog opened from a hook stacks on it).
struct OldRun {
    int dialogId = 0;
    int kind = 0;
    // Points into the OldFileRecord that is local to RunCommonFileDialog, so it is good only while
    // that call runs.
    OPENFILENAMEA* ofn = nullptr;
    // The caller's record. Its type depends on kind; TakeOverChosenFile makes the cast.
    void* data = nullptr;
    bool helpShown = false;
    PlaceTypeList placeTypes;
    PlaceChoices place;
};
// Null while no dialog runs. It points at a local variable of RunCommonFileDialog, which therefore
// has to put the outer run back before it returns.
OldRun* g_run = nullptr;

// The previous procedures of the subclassed file lists.
std::vector<std::pair<HWND, WNDPROC>>& Subclassed()
{
    // One entry for each live subclassed list. ListSubClass removes it at WM_NCDESTROY, so a
    // window handle that the system uses again does not find an old procedure here.
    static std::vector<std::pair<HWND, WNDPROC>> lists;
    return lists;
}

// ---- The type-301 record -------------------------------------------------------------------

enum class FieldKind : std::uint8_t { Number, Text, Buffer, Template };
struct Field {
    std::uint16_t offset;  // in the 76-byte record
    FieldKind kind;
};
// Offsets in the 32-bit layout of OPENFILENAMEA. The owner, instance, custom data and hook, at 4,
// 8, 64 and 68, are not listed, so a record that gives one of them is refused; RunCommonFileDialog
// fills them in. A new Number needs a case in NumberField, a new pointer one in SetPointerField.
constexpr Field kFields[] = {
    {0, FieldKind::Number},  {12, FieldKind::Text},   {16, FieldKind::Buffer},
    {20, FieldKind::Number}, {24, FieldKind::Number}, {28, FieldKind::Buffer},
    {32, FieldKind::Number}, {36, FieldKind::Buffer}, {40, FieldKind::Number},
    {44, FieldKind::Text},   {48, FieldKind::Text},   {52, FieldKind::Number},
    {60, FieldKind::Text},   {72, FieldKind::Template},
};
constexpr std::size_t kFieldCount = std::size(kFields);

int FieldIndex(std::uint16_t offset)
{
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (kFields[i].offset == offset)
            return static_cast<int>(i);
    return -1;
}

// Null means that the offset is not a number field. BuildOldFileRecordFrom relies on this to tell
// a template id from a number.
DWORD* NumberField(OPENFILENAMEA& ofn, std::uint16_t offset)
{
    switch (offset) {
    case 0: return &ofn.lStructSize;
    case 20: return &ofn.nMaxCustFilter;
    case 24: return &ofn.nFilterIndex;
    case 32: return &ofn.nMaxFile;
    case 40: return &ofn.nMaxFileTitle;
    case 52: return &ofn.Flags;
    default: return nullptr;
    }
}

// Offsets are matched to members one by one, not added to the structure's address, because
// pointers in the native structure may be wider than the record's four bytes, which moves the
// members behind them.
void SetPointerField(OPENFILENAMEA& ofn, std::uint16_t offset, char* block)
{
    switch (offset) {
    case 12: ofn.lpstrFilter = block; break;
    case 16: ofn.lpstrCustomFilter = block; break;
    case 28: ofn.lpstrFile = block; break;
    case 36: ofn.lpstrFileTitle = block; break;
    case 44: ofn.lpstrInitialDir = block; break;
    case 48: ofn.lpstrTitle = block; break;
    case 60: ofn.lpstrDefExt = block; break;
    case 72: ofn.lpTemplateName = block; break;
    default: break;
    }
}

// Reads the record's bytes within their size.
class Reader {
public:
    Reader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
    bool U16(std::uint16_t* out)
    {
        // Compares with what is left. Since m_at never passes m_size, the subtraction cannot wrap.
        // A failed read moves nothing and leaves the output untouched.
        if (m_size - m_at < 2)
            return false;
        *out = lc::LoadLE16(m_bytes + m_at);
        m_at += 2;
        return true;
    }
    bool U32(std::uint32_t* out)
    {
        if (m_size - m_at < 4)
            return false;
        *out = lc::LoadLE32(m_bytes + m_at);
        m_at += 4;
        return true;
    }
    const std::uint8_t* Bytes(std::size_t length)
    {
        // A length of 0 succeeds and gives the current position, so an empty block differs from a
        // truncated one, which gives null.
        if (m_size - m_at < length)
            return nullptr;
        const std::uint8_t* at = m_bytes + m_at;
        m_at += length;
        return at;
    }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// A buffer size must not be larger than the block it sizes.
bool SizesFitBlocks(const OPENFILENAMEA& ofn, const std::array<std::size_t, kFieldCount>& lengths)
{
    // A block that was not given has length 0, so its size must then be 0 as well. With 260 bytes
    // at offset 28, nMaxFile may be 260 but not 261: the two NULs added behind each block are not
    // counted.
    auto fits = [&](DWORD size, std::uint16_t offset) {
        return size <= lengths[static_cast<std::size_t>(FieldIndex(offset))];
    };
    return fits(ofn.nMaxFile, 28) && fits(ofn.nMaxFileTitle, 36) && fits(ofn.nMaxCustFilter, 16);
}

std::string ToUpper(std::string text)
{
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Cuts the text to size - 1 characters and ends it with a NUL: HTML into 4 bytes gives HTM. Many
// callers first copy an empty text, so that their output is already cleared when a later check
// returns early.
void CopyOut(const std::string& text, char* out, std::size_t size)
{
    if (out == nullptr || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string DialogItemText(HWND dialog, int item)
{
    char text[1024] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    std::string value = text;
    // Only spaces are trimmed. If the field holds nothing else, the first erase empties the
    // string; the search for the last character then gives npos, npos + 1 wraps to 0, and the
    // second erase has nothing left to remove.
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

// The name field's text as a path: relative to the folder the dialog shows.
std::string TypedPath(HWND dialog)
{
    const std::string typed = DialogItemText(dialog, kOldNameField);
    if (typed.empty() || typed.front() == '/')
        return typed;
    const std::string folder = DialogItemText(dialog, kOldFolderText);
    if (folder.empty())
        return typed;
    // The root is a case of its own, so that A.TXT in / becomes /A.TXT and not //A.TXT. In /home
    // it becomes /home/A.TXT.
    return folder == "/" ? "/" + typed : folder + "/" + typed;
}

bool IsFolderPath(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// FIXME(filter manager): the filter manager classifies a file by the import filter its
// extension names; until it comes, a short table of the usual text and graphic extensions.
int CategoryOfExtension(const std::string& upper)
{
    static const char* const kText[] = {"TXT", "RTF", "DOC", "WRI", "HTM", "HTML", "CSV", "TAG"};
    static const char* const kGraphic[] = {"TIF", "TIFF", "PNG", "JPG", "JPEG", "GIF", "BMP",
                                           "PCX", "EPS", "WMF", "EMF", "PCD", "PCT"};
    for (const char* ext : kText)
        if (upper == ext)
            return kFileCategoryText;
    for (const char* ext : kGraphic)
        if (upper == ext)
            return kFileCategoryGraphic;
    return kFileCategoryUnknown;
}

// FIXME(filter manager): the extension of the filter named "Kodak Photo CD", from the filter
// manager's list once it exists.
constexpr const char* kPhotoCDExtension = "PCD";

std::int16_t ModeButton(HWND dialog)
{
    for (int item = kPlaceModeFirst; item <= kPlaceModeLast; ++item)
        if (IsDlgButtonChecked(dialog, item) == BST_CHECKED)
            return static_cast<std::int16_t>(item);
    // With no button checked the first mode stands in, so the caller's record still gets a valid
    // button id.
    return kPlaceModeFirst;
}

bool StoryEditorActive()
{
    // A failed call, a null table or a null entry all count as an inactive editor, so the place
    // dialog opens without the service too.
    const StoryEditorServices* services = nullptr;
    return GetServices(&services) == lc::kNoErr && services != nullptr &&
           services->isStoryEditorActive != nullptr && services->isStoryEditorActive();
}

PlaceDialogRecord* PlaceRecordOf(const OPENFILENAMEA* ofn)
{
    return ofn != nullptr ? reinterpret_cast<PlaceDialogRecord*>(ofn->lCustData) : nullptr;
}

void SetModeTexts(HWND dialog, int category)
{
    const std::size_t row = category == kFileCategoryText      ? 0
                            : category == kFileCategoryGraphic ? 1
                                                               : 2;
    for (int i = 0; i < 3; ++i)
        SetControlText(dialog, kPlaceModeFirst + i, kModeTexts[row][i]);
}

// The chosen file into the caller's file spec, with its extension as the type code.
void TakeOverChosenFile(const OldRun& run)
{
    if (run.data == nullptr || run.ofn == nullptr || run.ofn->lpstrFile == nullptr)
        return;
    // The open dialog's record has its spec as a member; for the other kinds the data is written
    // as a _FILESPEC from its first byte. For the place dialog the same pointer is used below as a
    // PlaceDialogRecord, so the spec has to stay at the start of that record.
    _FILESPEC* spec = run.kind == kOldKindOpen ? &static_cast<OpenDialogRecord*>(run.data)->spec
                                               : static_cast<_FILESPEC*>(run.data);
    _FILESPEC made{};
    // The spec is made in a local first. If that fails, neither the caller's spec nor its place
    // choices have been touched.
    if (VMMakeFileSpec(&made, run.ofn->lpstrFile, FileTypeCodeOfName(run.ofn->lpstrFile)) !=
        lc::kNoErr)
        return;
    std::memcpy(spec, &made, sizeof made);
    if (run.kind == kOldKindPlace) {
        auto* record = static_cast<PlaceDialogRecord*>(run.data);
        record->showOptions = run.place.showOptions;
        std::memcpy(record->textOptions, run.place.textOptions, sizeof record->textOptions);
        record->mode = run.place.mode;
        record->options = run.place.options;
        // The bit is cleared as well as set, because the record may come in with it on. The other
        // flags keep their values.
        if (run.place.replace)
            record->flags |= kPlaceReplaceChosen;
        else
            record->flags &= static_cast<std::uint16_t>(~kPlaceReplaceChosen);
    }
}

int RunKind()
{
    return g_run != nullptr ? g_run->kind : 0;
}

}  // namespace

// ---- Kinds and records ---------------------------------------------------------------------------

std::uint16_t OldFileRecordId(int kind)
{
    // Kinds 3 and 6 share record 204, and 4 and 5 share 205. Kind 7 has no record and falls
    // through to 0, which BuildOldFileRecord refuses.
    switch (kind) {
    case 1: return 200;
    case 2: return 201;
    case 3:
    case 6: return 204;
    case 4:
    case 5: return 205;
    case 8: return 206;
    case 9: return 202;
    case 10: return 203;
    case 11: return 207;
    case 12: return 208;
    default: return 0;
    }
}

int OldFileKindOfDialog(int dialogId)
{
    for (const KindRow& row : kKinds)
        if (row.dialogId == dialogId)
            return row.kind;
    return 0;
}

// Chooses the system call in RunCommonFileDialog: these kinds get GetSaveFileNameA, the others
// GetOpenFileNameA.
bool OldFileKindSaves(int kind)
{
    return kind == kOldKindSaveAs || kind == kOldKindExport || kind == kOldKindPSFile ||
           kind == kOldKindImageSave;
}

// The bytes are little-endian: two sets of numbers, each a 16-bit count and then pairs of a 16-bit
// offset and a 32-bit value; after them a 16-bit count of blocks, each with a 16-bit offset, a
// 16-bit length and its content. An offset may appear only once across all three parts. The work
// is done on a local record, so after a failure a non-null out holds an empty record. After
// success the caller owns the blocks and gives them back with FreeOldFileRecord.
lc::ErrCode BuildOldFileRecordFrom(const void* bytes, std::size_t size, OldFileRecord* out)
{
    if (out == nullptr)
        return lc::kErrRefused;
    *out = OldFileRecord{};
    if (bytes == nullptr)
        return lc::kErrRefused;
    Reader reader(static_cast<const std::uint8_t*>(bytes), size);
    OldFileRecord record;
    std::array<bool, kFieldCount> given{};
    std::array<std::size_t, kFieldCount> lengths{};
    lc::ErrCode result = lc::kNoErr;
    // Frees the blocks made so far and records the code. A break after it leaves only the nearest
    // loop; the outer ones stop because they test result.
    auto refuse = [&](lc::ErrCode code) {
        FreeOldFileRecord(&record);
        result = code;
    };
    for (int set = 0; set < 2 && result == lc::kNoErr; ++set) {
        std::uint16_t count = 0;
        if (!reader.U16(&count)) {
            refuse(lc::kErrRefused);
            break;
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t offset = 0;
            std::uint32_t value = 0;
            // A short read ends the chain and gives -1, the same as an unknown offset, so the test
            // below covers both.
            const int field = reader.U16(&offset) && reader.U32(&value) ? FieldIndex(offset) : -1;
            // Numbers go to number fields only, with one exception: the template may be given as a
            // value from 1 to 65535, the range of a resource id that stands in for a name. A
            // template with a real name comes as a block further down, and given stops a record
            // from having both.
            if (field < 0 || given[static_cast<std::size_t>(field)] ||
                (kFields[field].kind != FieldKind::Number &&
                 !(kFields[field].kind == FieldKind::Template && value != 0 && value <= 0xFFFF))) {
                refuse(lc::kErrRefused);
                break;
            }
            given[static_cast<std::size_t>(field)] = true;
            // Only a template id gets here without a number field. It is stored as a pointer
            // value, in the manner of MAKEINTRESOURCE, and must not be read as text.
            if (DWORD* number = NumberField(record.ofn, offset))
                *number = value;
            else
                record.ofn.lpTemplateName = reinterpret_cast<const char*>(std::uintptr_t{value});
        }
    }
    std::uint16_t blocks = 0;
    if (result == lc::kNoErr && !reader.U16(&blocks))
        refuse(lc::kErrRefused);
    for (std::uint16_t i = 0; result == lc::kNoErr && i < blocks; ++i) {
        std::uint16_t offset = 0;
        std::uint16_t length = 0;
        const std::uint8_t* content = nullptr;
        const int field = reader.U16(&offset) && reader.U16(&length) &&
                                  (content = reader.Bytes(length)) != nullptr
                              ? FieldIndex(offset)
                              : -1;
        if (field < 0 || given[static_cast<std::size_t>(field)] ||
            kFields[field].kind == FieldKind::Number || record.blockCount >= kOldFileMaxBlocks) {
            refuse(lc::kErrRefused);
            break;
        }
        given[static_cast<std::size_t>(field)] = true;
        // Two NULs more: a text, a filter list and a buffer are always ended.
        const HGLOBAL block = GlobalAlloc(GHND, std::size_t{length} + 2);
        // The lock is kept until FreeOldFileRecord, because the record stores the block's address
        // and a movable block may move once it is unlocked.
        char* at = block != 0 ? static_cast<char*>(GlobalLock(block)) : nullptr;
        if (at == nullptr) {
            if (block != 0)
                GlobalFree(block);
            refuse(lc::kErrNoMemory);
            break;
        }
        // Listed in the record before the next block is read, so that a later refusal frees this
        // one too.
        record.blocks[record.blockCount++] = block;
        std::memcpy(at, content, length);
        lengths[static_cast<std::size_t>(field)] = length;
        SetPointerField(record.ofn, offset, at);
    }
    // The sizes come before the blocks they measure, so they can be compared only after the last
    // block has been read.
    if (result == lc::kNoErr && !SizesFitBlocks(record.ofn, lengths))
        refuse(lc::kErrRefused);
    if (result != lc::kNoErr)
        return result;
    *out = record;
    return lc::kNoErr;
}

lc::ErrCode BuildOldFileRecord(int kind, OldFileRecord* out)
{
    if (out == nullptr)
        return lc::kErrRefused;
    *out = OldFileRecord{};
    const std::uint16_t id = OldFileRecordId(kind);
    if (id == 0)
        return lc::kErrRefused;
    std::uint32_t handle = 0;
    const void* bytes = nullptr;
    if (lc::LoadResData(kOldFileRecordType, id, &handle, &bytes) != lc::kNoErr)
        return lc::kErrRefused;
    // Numbers and blocks are copied out of the resource, so it can be freed before the record is
    // used.
    const lc::ErrCode result =
        BuildOldFileRecordFrom(bytes, lc::GetResDataSize(kOldFileRecordType, id), out);
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return result;
}

void FreeOldFileRecord(OldFileRecord* record)
{
    if (record == nullptr)
        return;
    // One unlock answers the one lock taken when the block was made. The reset afterwards also
    // clears the count and the pointers in ofn, so a second call on the same record frees nothing.
    for (std::size_t i = 0; i < record->blockCount; ++i) {
        GlobalUnlock(record->blocks[i]);
        GlobalFree(record->blocks[i]);
    }
    *record = OldFileRecord{};
}

// ---- The shared routines -------------------------------------------------------------------------

void OldFileHelpOpen()
{
    if (g_run == nullptr)
        return;
    ShowDialogHelp(g_run->dialogId);
    g_run->helpShown = true;
}

void OldFileHelpClose()
{
    // The flag lets help be closed once only: CommonDlgFunc calls this at WM_DESTROY, and the
    // runner closes help afterwards only if the flag is still set.
    if (g_run == nullptr || !g_run->helpShown)
        return;
    CloseDialogHelp();
    g_run->helpShown = false;
}

std::size_t OldFileFullPath(HWND dialog, int control, char* out, std::size_t size)
{
    CopyOut("", out, size);
    char text[1024] = {};
    if (out == nullptr || size == 0 || GetDlgItemTextA(dialog, control, text, sizeof text) == 0)
        return 0;
    std::string full(4096, '\0');
    const DWORD length = GetFullPathNameA(text, static_cast<DWORD>(full.size()), full.data(), nullptr);
    // GetFullPathNameA gives 0 on failure and the needed size when the buffer is too small, hence
    // the second test. The length leaves out the NUL, so a path as long as size does not fit
    // either. The caller gets a whole path or an empty one, never a cut one.
    if (length == 0 || length >= full.size() || length >= size)
        return 0;
    CopyOut(full.substr(0, length), out, size);
    return length;
}

// The filters are pairs of a label and a pattern, each ended by a NUL, with an empty label at the
// end; index counts pairs from 0. Only the first pattern of a pair counts: *.txt;*.asc gives TXT.
// A pattern without a fixed extension, such as *.*, gives false and an empty text, as does an
// index past the end.
bool FilterPairExtension(const char* filters, int index, char* out, std::size_t size)
{
    CopyOut("", out, size);
    if (filters == nullptr || index < 0)
        return false;
    const char* at = filters;
    for (int i = 0; *at != '\0'; ++i) {
        const char* pattern = at + std::strlen(at) + 1;
        if (i == index) {
            const std::string first(pattern, std::strcspn(pattern, ";"));
            const std::size_t dot = first.find('.');
            if (dot == std::string::npos || dot + 1 >= first.size())
                return false;
            const std::string extension = ToUpper(first.substr(dot + 1));
            if (extension.find_first_of("*?") != std::string::npos)
                return false;
            CopyOut(extension, out, size);
            return true;
        }
        at = pattern + std::strlen(pattern) + 1;
    }
    return false;
}

bool SelectedFilterExtension(HWND dialog, char* out, std::size_t size)
{
    CopyOut("", out, size);
    if (g_run == nullptr || g_run->ofn == nullptr)
        return false;
    // With nothing selected this is -1, which FilterPairExtension turns down as a negative index.
    const LRESULT index = SendDlgItemMessageA(dialog, kOldTypeBox, CB_GETCURSEL, 0, 0);
    return FilterPairExtension(g_run->ofn->lpstrFilter, static_cast<int>(index), out, size);
}

const char* NamePart(const char* path)
{
    if (path == nullptr)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void UpperNamePart(const char* path, char* out, std::size_t size)
{
    CopyOut(ToUpper(NamePart(path)), out, size);
}

bool HasWildcard(const char* path)
{
    return std::strpbrk(NamePart(path), "*?") != nullptr;
}

const char* NameExtension(const char* path)
{
    const char* name = NamePart(path);
    const char* dot = std::strrchr(name, '.');
    // The last dot decides, so A.B.TXT gives TXT. A dot that starts the name does not count: .TXT
    // alone has no extension. The result points into path, or at a constant empty text, and is not
    // to be freed.
    return dot != nullptr && dot != name ? dot + 1 : "";
}

// True means that the field was changed and a second OK is on its way, so the caller must not let
// the present OK through. False leaves the name to be taken as it stands.
bool AppendExtension(HWND dialog, const char* extension)
{
    if (extension == nullptr || *extension == '\0')
        return false;
    char name[260] = {};
    GetDlgItemTextA(dialog, kOldNameField, name, sizeof name);
    const std::size_t length = std::strlen(name);
    // Room is needed for the dot and the NUL too: a name of 255 characters with T65 makes 259 and
    // fits in 260, one of 256 does not.
    if (length + 1 + std::strlen(extension) >= sizeof name)
        return false;
    std::string named = std::string(name) + "." + extension;
    if (!SetDlgItemTextA(dialog, kOldNameField, named.c_str()))
        return false;
    // Posted, not sent, so that the present OK is finished before the name is judged again, now
    // with its extension.
    PostMessageA(dialog, lc::win::kOldOkAgain, 0, 0);
    return true;
}

// Both sides are compared in upper case. A name without an extension gets G65 in the two
// publication kinds, and the dialog's type in save-as, export and image save: LETTER with type T65
// asks for T65 to be appended. A name with another extension is refused by the publication kinds,
// which take G65 and T65, and put to the user elsewhere: LETTER.DOC against T65 gives Ask. Where
// the dialog has no type, an extension is not questioned.
ExtensionVerdict JudgeExtensionAtOK(int kind, const char* name, const char* dialogType)
{
    ExtensionVerdict verdict;
    const std::string extension = ToUpper(NameExtension(name));
    const std::string type = ToUpper(dialogType != nullptr ? dialogType : "");
    const bool publication = kind == kOldKindOpenOther || kind == kOldKindFindPub;
    if (extension.empty()) {
        const std::string add = publication ? std::string("G65") : type;
        // An extension too long for the verdict is not appended at all, since a cut one would name
        // another type.
        if (!add.empty() && add.size() < sizeof verdict.extension &&
            (publication || kind == kOldKindSaveAs || kind == kOldKindExport ||
             kind == kOldKindImageSave)) {
            verdict.action = ExtensionVerdict::Action::Append;
            CopyOut(add, verdict.extension, sizeof verdict.extension);
        }
        return verdict;
    }
    if (publication) {
        if (extension != "G65" && extension != "T65") {
            verdict.action = ExtensionVerdict::Action::Refuse;
            verdict.alert = kind == kOldKindOpenOther ? kAlertOpenOtherType : kAlertFindPubType;
        }
        return verdict;
    }
    if (!type.empty() && extension != type) {
        verdict.action = ExtensionVerdict::Action::Ask;
        verdict.alert = kQueryOtherExtension;
    }
    return verdict;
}

// The output must have room for 8 bytes. Kinds without a type of their own leave it empty, and
// JudgeExtensionAtOK then has nothing to compare the name with.
void OldDialogType(HWND dialog, int kind, char* out)
{
    constexpr std::size_t kSize = 8;
    CopyOut("", out, kSize);
    switch (kind) {
    case kOldKindSaveAs:
        for (const TypeButton& button : kSaveAsTypes)
            if (IsDlgButtonChecked(dialog, button.item) == BST_CHECKED) {
                CopyOut(button.type, out, kSize);
                return;
            }
        return;
    case kOldKindExport:
        SelectedFilterExtension(dialog, out, kSize);
        return;
    case kOldKindImageSave:
        CopyOut("TIF", out, kSize);
        return;
    case kOldKindOpenOther:
    case kOldKindFindPub:
        CopyOut("G65", out, kSize);
        return;
    default:
        return;
    }
}

// True lets the system dialog go on with OK, false keeps it open. The order matters: patterns and
// folders are let through before the extension is judged, or a typed *.TXT or a folder name could
// be given an extension.
bool CheckExtensionAtOK(HWND dialog, int kind)
{
    const std::string typed = DialogItemText(dialog, kOldNameField);
    // An empty field, a pattern or a folder is the dialog's to handle.
    if (typed.empty() || HasWildcard(typed.c_str()) || IsFolderPath(TypedPath(dialog)))
        return true;
    char type[8] = {};
    OldDialogType(dialog, kind, type);
    const ExtensionVerdict verdict = JudgeExtensionAtOK(kind, typed.c_str(), type);
    switch (verdict.action) {
    case ExtensionVerdict::Action::Accept:
        return true;
    case ExtensionVerdict::Action::Refuse:
        ErrorAlert(dialog, verdict.alert, 0);
        return false;
    case ExtensionVerdict::Action::Ask:
        return QueryAlert(dialog, verdict.alert) == IDYES;
    case ExtensionVerdict::Action::Append:
        // After a successful append this OK is swallowed and the posted one judges the longer
        // name, which then matches. If nothing could be appended, the name goes through unchanged.
        return !AppendExtension(dialog, verdict.extension);
    }
    return true;
}

void CentreWindow(HWND window, int xPercent, int yPercent)
{
    RECT rect{};
    if (!GetWindowRect(window, &rect))
        return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // The percentages divide the free space, not the screen: with 1024 across and a window of 624,
    // 50 gives 400 * 50 / 100 = 200 and 100 gives 400. A window larger than the screen is put at
    // 0, and percentages outside 0 to 100 are clamped.
    const int x = std::max(0, GetSystemMetrics(SM_CXSCREEN) - width) * std::clamp(xPercent, 0, 100) / 100;
    const int y = std::max(0, GetSystemMetrics(SM_CYSCREEN) - height) * std::clamp(yPercent, 0, 100) / 100;
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetControlText(HWND dialog, int control, std::uint32_t stringId)
{
    char text[256] = {};
    lc::GetResString(0, stringId, text, sizeof text);
    SetDlgItemTextA(dialog, control, text);
    // Setting a text also enables the control, so a caller that wants it disabled has to do that
    // afterwards.
    EnableWindow(GetDlgItem(dialog, control), TRUE);
}

void MoveControl(HWND dialog)
{
    const HWND moved = GetDlgItem(dialog, kOldMovedButton);
    const HWND target = GetDlgItem(dialog, kOldMoveTarget);
    RECT place{};
    if (moved == 0 || target == 0 || !GetWindowRect(target, &place))
        return;
    // GetWindowRect gives screen coordinates, but a child window is placed in those of its parent.
    // The rectangle is converted as two points.
    MapWindowPoints(0, dialog, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(moved, 0, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A path that cannot be examined, for instance a name half typed, is unknown whatever its
// extension. A folder is recognised before extensions are looked at, so a folder named A.TIF is
// not a graphic.
int FileCategory(const char* path)
{
    struct stat info {};
    if (path == nullptr || *path == '\0' || stat(path, &info) != 0)
        return kFileCategoryUnknown;
    if (S_ISDIR(info.st_mode))
        return kFileCategoryFolder;
    return CategoryOfExtension(ToUpper(NameExtension(path)));
}

bool IsPhotoCDFile(const char* path)
{
    const char* extension = NameExtension(path);
    return *extension != '\0' && ToUpper(extension) == kPhotoCDExtension;
}

std::uint32_t FileTypeCodeOfName(const char* name)
{
    // Up to four letters are packed with the first in the lowest byte and zeros behind: txt
    // becomes TXT and then 0x00545854. 0 stands for no extension or one of more than four letters.
    const std::string extension = ToUpper(NameExtension(name));
    if (extension.empty() || extension.size() > 4)
        return 0;
    std::uint8_t code[4] = {};
    std::memcpy(code, extension.data(), extension.size());
    return lc::LoadLE32(code);
}

// ---- The place dialog --------------------------------------------------------------------------

void BuildPlaceTypeList(const PlaceDialogRecord& record, PlaceTypeList* out)
{
    *out = PlaceTypeList{};
    // The count is capped at kPlaceMaxTypes before the types are read. The codes are then sorted,
    // because std::unique drops only neighbouring duplicates and PlaceTypeAccepted searches by
    // halves. Codes behind out->count are leftovers and must not be read.
    const std::size_t count = std::min<std::size_t>(record.typeCount, kPlaceMaxTypes);
    for (std::size_t i = 0; i < count; ++i)
        out->codes[i] = lc::LoadLE32(record.types[i]);
    std::sort(out->codes.begin(), out->codes.begin() + static_cast<std::ptrdiff_t>(count));
    out->count = static_cast<std::size_t>(
        std::unique(out->codes.begin(), out->codes.begin() + static_cast<std::ptrdiff_t>(count)) -
        out->codes.begin());
}

bool PlaceTypeAccepted(const PlaceTypeList& list, const char* name)
{
    const std::uint32_t code = FileTypeCodeOfName(name);
    // 0 is turned down before the search, so a name without a usable extension stays out even if
    // the record's list has an empty type in it.
    return code != 0 && std::binary_search(list.codes.begin(),
                                           list.codes.begin() + static_cast<std::ptrdiff_t>(list.count),
                                           code);
}

void FilterPlaceList(HWND dialog, int listId, const PlaceTypeList& list)
{
    const HWND box = GetDlgItem(dialog, listId);
    if (box == 0)
        return;
    // Runs from the last row to the first, since deleting a row moves up those behind it; going
    // forward would skip the row after each deletion.
    for (LRESULT row = SendMessageA(box, LB_GETCOUNT, 0, 0) - 1; row >= 0; --row) {
        char name[1024] = {};
        const LRESULT length = SendMessageA(box, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
        // LB_GETTEXT takes no buffer size, so the length is asked first. A row that would not fit
        // with its NUL, or whose length cannot be had, is removed unread.
        if (length < 0 || length >= static_cast<LRESULT>(sizeof name)) {
            SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
            continue;
        }
        SendMessageA(box, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name));
        if (!PlaceTypeAccepted(list, name))
            SendMessageA(box, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
    }
}

// ---- The exported procedures -------------------------------------------------------------------

LRESULT ListSubClass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& lists = Subclassed();
    const auto found = std::find_if(lists.begin(), lists.end(),
                                    [&](const auto& entry) { return entry.first == hwnd; });
    if (found == lists.end())
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // Copied out before the entry may be erased below, which ends the iterator; the last message
    // still has to reach the previous procedure.
    const WNDPROC previous = found->second;
    // Posted, so that the dialog filters the list after this reset is done and after whatever the
    // resetting code adds before it returns to the message loop. A filter run now would work on
    // rows that are about to go.
    if (msg == LB_RESETCONTENT)
        PostMessageA(GetParent(hwnd), lc::win::kOldListReset, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), 0);
    if (msg == WM_NCDESTROY) {
        lists.erase(found);
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    }
    return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
}

bool SubclassFileList(HWND dialog, int listId)
{
    const HWND list = GetDlgItem(dialog, listId);
    if (list == 0)
        return false;
    auto& lists = Subclassed();
    // A second subclassing would store ListSubClass as its own previous procedure, and each
    // message would then call it without end.
    if (std::any_of(lists.begin(), lists.end(), [&](const auto& entry) { return entry.first == list; }))
        return true;
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListSubClass)));
    if (previous == nullptr)
        return false;
    lists.emplace_back(list, previous);
    return true;
}

// A nonzero result tells the system dialog that the message is dealt with; 0 lets it do its own
// work. Thus TRUE at IDOK is what keeps the dialog open.
INT_PTR CommonDlgFunc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kOldHelpButton) {
            OldFileHelpOpen();
            return TRUE;
        }
        // A name refused at OK keeps the dialog open.
        if (LOWORD(wParam) == IDOK && !CheckExtensionAtOK(dialog, RunKind()))
            return TRUE;
        return FALSE;
    case WM_DESTROY:
        OldFileHelpClose();
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CommDlgPlace(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Without a run or a caller's record there is nothing to fill in or read, and the dialog
    // behaves like the plain ones.
    PlaceDialogRecord* record = g_run != nullptr ? PlaceRecordOf(g_run->ofn) : nullptr;
    if (record == nullptr)
        return CommonDlgFunc(dialog, msg, wParam, lParam);
    switch (msg) {
    case WM_INITDIALOG: {
        // The list is subclassed first and then filtered once for the rows it already has. Later
        // refills announce themselves through kOldListReset.
        SubclassFileList(dialog, kOldFileList);
        BuildPlaceTypeList(*record, &g_run->placeTypes);
        FilterPlaceList(dialog, kOldFileList, g_run->placeTypes);
        CheckDlgButton(dialog, kPlaceText1, record->textOptions[0] ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPlaceText2, record->textOptions[1] ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPlaceText3, record->textOptions[2] ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPlaceShowOptions, record->showOptions ? BST_CHECKED : BST_UNCHECKED);
        // A mode outside 114 to 116, such as 0 in a fresh record, selects the first button.
        const int mode = record->mode >= kPlaceModeFirst && record->mode <= kPlaceModeLast
                             ? record->mode
                             : kPlaceModeFirst;
        CheckRadioButton(dialog, kPlaceModeFirst, kPlaceModeLast, mode);
        // Stays disabled until a selection change, and is enabled then only if the caller offered
        // a replacement.
        EnableWindow(GetDlgItem(dialog, kPlaceReplaceBox), FALSE);
        SetControlText(dialog, kPlaceModeLast,
                       (record->flags & kPlaceReplaceOffered) ? kStringPlaceReplace : kStringPlaceNew);
        if (StoryEditorActive())
            SetControlText(dialog, kPlaceStoryLabel, kStringStoryEditor);
        EnableWindow(GetDlgItem(dialog, kPlaceColourButton), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kPlaceUrlButton) {
            // This way out writes straight into the caller's record; the choices gathered at OK
            // are not involved.
            record->flags |= kPlaceUrl;
            EndDialog(dialog, kPlaceUrlButton);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            // The common check comes first: if it refuses the name or has appended an extension,
            // the dialog stays open and no choices are taken yet.
            if (CommonDlgFunc(dialog, msg, wParam, lParam) != 0)
                return TRUE;
            // Read here because the controls are gone once the dialog has closed. They wait in the
            // run, and TakeOverChosenFile copies them only if the dialog reports a file, so a
            // cancel leaves the caller's record alone.
            PlaceChoices& choices = g_run->place;
            choices.showOptions = IsDlgButtonChecked(dialog, kPlaceShowOptions) == BST_CHECKED;
            choices.textOptions[0] = IsDlgButtonChecked(dialog, kPlaceText1) == BST_CHECKED;
            choices.textOptions[1] = IsDlgButtonChecked(dialog, kPlaceText2) == BST_CHECKED;
            choices.textOptions[2] = IsDlgButtonChecked(dialog, kPlaceText3) == BST_CHECKED;
            choices.mode = ModeButton(dialog);
            // Shift gives 1 and the show-options box 2, so both together give 3. GetKeyState is
            // negative while the key is down.
            choices.options = static_cast<std::uint16_t>((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) |
                                                         (choices.showOptions ? 2 : 0));
            choices.replace = IsDlgButtonChecked(dialog, kPlaceReplaceBox) == BST_CHECKED;
            return FALSE;
        }
        return CommonDlgFunc(dialog, msg, wParam, lParam);
    default:
        if (msg == lc::win::kOldSelChanged) {
            char path[1024] = {};
            const std::string typed = TypedPath(dialog);
            CopyOut(typed, path, sizeof path);
            const int category = FileCategory(path);
            SetModeTexts(dialog, category);
            const bool offered = (record->flags & kPlaceReplaceOffered) != 0;
            EnableWindow(GetDlgItem(dialog, kPlaceReplaceBox), offered ? TRUE : FALSE);
            // Colour is for graphics other than Photo CD files; for text, folders and names not on
            // disk the button is disabled.
            EnableWindow(GetDlgItem(dialog, kPlaceColourButton),
                         category == kFileCategoryGraphic && !IsPhotoCDFile(path) ? TRUE : FALSE);
            return TRUE;
        }
        if (msg == lc::win::kOldListReset) {
            FilterPlaceList(dialog, kOldFileList, g_run->placeTypes);
            return TRUE;
        }
        return CommonDlgFunc(dialog, msg, wParam, lParam);
    }
}

// Like the other hooks that only forward, this one needs no code of its own: CommonDlgFunc takes
// the kind from g_run.
INT_PTR CommDlgOpen(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgOpenOther(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgLostLink(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgUpdateLink(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgChooseEditor(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgFindPub(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgSaveAs(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgPSFile(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgExport(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // A name already in the field, for instance from the record's file buffer, is kept; the
        // default fills an empty field only.
        if (DialogItemText(dialog, kOldNameField).empty())
            SetDlgItemTextA(dialog, kOldNameField, kExportDefaultName);
        return TRUE;
    }
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}
INT_PTR CommDlgImageSaveas(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CommonDlgFunc(dialog, msg, wParam, lParam);
}

// ---- The runner ------------------------------------------------------------------------------

INT_PTR RunCommonFileDialog(HMODULE library, HWND owner, CommonDialogHook hook, int id, void* data)
{
    const int kind = OldFileKindOfDialog(id);
    OldFileRecord record;
    if (kind == 0 || BuildOldFileRecord(kind, &record) != lc::kNoErr)
        return 0;
    OPENFILENAMEA& ofn = record.ofn;
    // Replaces any size from the record, which describes the 76-byte layout; the system call needs
    // the size of the structure as it is built here.
    ofn.lStructSize = sizeof(OPENFILENAMEA);
    ofn.hwndOwner = owner;
    ofn.hInstance = library;
    ofn.lCustData = reinterpret_cast<LPARAM>(data);
    ofn.lpfnHook = reinterpret_cast<void*>(hook);
    // With the explorer flag set the system would show its newer dialog, which treats hooks and
    // templates differently and lacks the controls that the procedures above address by id.
    ofn.Flags &= ~OFN_EXPLORER;
    ofn.Flags = hook != nullptr ? ofn.Flags | OFN_ENABLEHOOK : ofn.Flags & ~OFN_ENABLEHOOK;
    // A template flag without a template, or without a module to load it from, would make the
    // system call fail, so the standard layout is used instead.
    if (ofn.lpTemplateName == nullptr || library == 0)
        ofn.Flags &= ~OFN_ENABLETEMPLATE;
    // The chosen path comes back in this buffer, so a record without one is of no use. The blocks
    // already built still have to be freed.
    if (ofn.lpstrFile == nullptr) {
        FreeOldFileRecord(&record);
        return 0;
    }
    OldRun run;
    run.dialogId = id;
    run.kind = kind;
    run.ofn = &ofn;
    run.data = data;
    // A dialog opened from within a hook finds the outer run here and puts it back at the end, so
    // the outer hooks then see their own kind and data again.
    OldRun* outer = std::exchange(g_run, &run);
    const BOOL chosen = OldFileKindSaves(kind) ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // Must come before the record is freed, because the path lies in one of its blocks.
    if (chosen)
        TakeOverChosenFile(run);
    // Covers a dialog whose hook did not see WM_DESTROY, for example one run without a hook.
    if (run.helpShown)
        CloseDialogHelp();
    g_run = outer;
    FreeOldFileRecord(&record);
    return chosen ? 1 : 0;
}

// Makes the hooks known by dialog id. RunCommonFileDialog does not look them up here; it uses the
// hook its caller passes in.
void InstallOldFileDialogHooks()
{
    for (const KindRow& row : kKinds)
        SetCommonDialogHook(row.dialogId, row.hook);
}
