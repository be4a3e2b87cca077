/*
 * Keeps one clipboard for the process as a map from format to memory block, and answers it either
 * from that map or, while presenting, from the display's selection when none of our windows holds
 * it. Opening records the opener, emptying turns the opener into the owner, and storing data is
 * then accepted from that owner. A format stored with block 0 is a promise, which is filled by
 * sending the owner a message and letting it store the block while the rendering flag is set. The
 * presenter enters at the end of the code, where targets are listed, blocks become bytes for other
 * programs, and the loss of the selection clears the map.
 */
#include "platform/win/Clipboard.h"

#include "platform/base/CodePage.h"
#include "platform/win/ClipboardInternal.h"
#include "platform/win/DibBlock.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Messages.h"
#include "platform/win/Presenter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lc::win {

namespace {

constexpr UINT kRenderFormat = 0x0305;       // WM_RENDERFORMAT
constexpr UINT kRenderAllFormats = 0x0306;   // WM_RENDERALLFORMATS
constexpr UINT kDestroyClipboard = 0x0307;   // WM_DESTROYCLIPBOARD
// How long the end of the program waits for the display's clipboard manager to take a copy.
constexpr int kSaveTargetsWaitMs = 2000;

// The owner outlives CloseClipboard, while the opener is reset there. The rendering flag lets the
// owner store data without opening the clipboard.
struct ClipboardState {
    bool open = false;
    HWND opener = 0;
    HWND owner = 0;
    bool rendering = false;
    // Our formats: a block, or 0 while only promised.
    std::map<UINT, HGLOBAL> formats;
    // Blocks read from another client of the display, freed at the next open.
    std::vector<HGLOBAL> foreign;
    // Entries are not removed, since an entry's index is its format number: index 2 is format
    // 0xC002.
    std::vector<std::string> names;   // registered format names by format - 0xC000
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

std::string Lower(std::string s)
{
    // The characters pass through unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void FreeForeign(ClipboardState& s)
{
    for (HGLOBAL block : s.foreign)
        GlobalFree(block);
    s.foreign.clear();
}

void FreeFormats(ClipboardState& s)
{
    for (auto& [format, block] : s.formats)
        if (block)
            GlobalFree(block);
    s.formats.clear();
}

// The display's target name for a format, empty when the display cannot see it, as with CF_BITMAP.
std::string TargetOf(UINT format)
{
    if (format == CF_TEXT)
        return kUtf8Target;
    if (format == CF_DIB)
        return kBmpTarget;
    const ClipboardState& s = State();
    if (format >= kFirstRegisteredFormat && format - kFirstRegisteredFormat < s.names.size())
        return s.names[format - kFirstRegisteredFormat];
    return {};
}

// The reverse of TargetOf, but the name must match exactly here, whereas registration ignores
// case.
UINT FormatOfTarget(const std::string& target)
{
    if (target == kUtf8Target)
        return CF_TEXT;
    if (target == kBmpTarget)
        return CF_DIB;
    const ClipboardState& s = State();
    for (std::size_t i = 0; i < s.names.size(); ++i)
        if (s.names[i] == target)
            return static_cast<UINT>(kFirstRegisteredFormat + i);
    return 0;
}

// Our block of `format`, rendered by the owner first when only promised.
HGLOBAL OwnBlock(UINT format)
{
    ClipboardState& s = State();
    auto it = s.formats.find(format);
    if (it == s.formats.end())
        return 0;
    // The rendering flag stops a nested request: an owner that asks for another promised format
    // while it renders gets 0 instead of a second message.
    if (it->second == 0 && s.owner && !s.rendering) {
        s.rendering = true;
        SendMessageA(s.owner, kRenderFormat, format, 0);
        s.rendering = false;
        // The owner's window procedure has run in between and may have changed the map, so the
        // format is looked up afresh. A block of 0 here means the owner stored nothing.
        it = s.formats.find(format);
        if (it == s.formats.end())
            return 0;
    }
    return it->second;
}

bool IsStandardFormat(UINT format)
{
    return format == CF_TEXT || format == CF_BITMAP || format == CF_METAFILEPICT ||
           format == CF_TIFF || format == CF_DIB || format == CF_PALETTE || format == CF_ENHMETAFILE;
}

// Text of the display (lines ended by LF, or by CR LF already) with CR LF line ends, and back.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

std::string WithoutCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Drops a CR only when an LF follows it directly, so a lone CR survives.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

bool ForeignHolds()
{
    // Also true when nobody holds the display's selection, in which case our own formats are not
    // consulted.
    return IsPresenting() && !PresenterOwnsClipboard();
}

HGLOBAL BlockOfBytes(const std::string& bytes, bool terminate)
{
    // Empty input without a terminator still gets a block of one byte, so that 0 can only mean
    // failure.
    const std::size_t size = bytes.size() + (terminate ? 1 : 0);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (!block)
        return 0;
    auto* at = static_cast<char*>(GlobalLock(block));
    if (!at) {
        GlobalFree(block);
        return 0;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    if (terminate)
        at[bytes.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

}  // namespace

UINT RegisterClipboardFormatA(const char* name)
{
    if (!name || !*name)
        return 0;
    ClipboardState& s = State();
    const std::string wanted = Lower(name);
    for (std::size_t i = 0; i < s.names.size(); ++i)
        if (Lower(s.names[i]) == wanted)
            return static_cast<UINT>(kFirstRegisteredFormat + i);
    // The last number given is 0xC000 + 0x3FFE = 0xFFFE, which keeps registered formats within 16
    // bits.
    if (s.names.size() >= 0x3FFF)
        return 0;
    s.names.emplace_back(name);
    return static_cast<UINT>(kFirstRegisteredFormat + s.names.size() - 1);
}

int GetClipboardFormatNameA(UINT format, char* buffer, int size)
{
    const std::string name = format == CF_TEXT ? std::string{} : TargetOf(format);
    if (name.empty() || !buffer || size <= 0)
        return 0;
    // A long name is cut to leave room for the NUL: with size 5, "Sample" gives "Samp" and the
    // answer 4.
    const int n = std::min<int>(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

BOOL OpenClipboard(HWND owner)
{
    ClipboardState& s = State();
    if (s.open)
        return FALSE;
    s.open = true;
    s.opener = owner;
    // Blocks read from other programs stay valid after CloseClipboard and end here, so a caller
    // must not keep such a handle past the next open.
    FreeForeign(s);
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    if (!s.open)
        return FALSE;
    s.open = false;
    s.opener = 0;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    if (!s.open)
        return FALSE;
    const HWND previous = s.owner;
    // The old owner is told while its formats still exist. An opener that already owns the
    // clipboard gets no message.
    if (previous && previous != s.opener)
        SendMessageA(previous, kDestroyClipboard, 0, 0);
    FreeFormats(s);
    s.owner = s.opener;
    if (IsPresenting())
        static_cast<void>(PresenterClaimClipboard());
    return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data)
{
    ClipboardState& s = State();
    // Opening alone is not enough: EmptyClipboard must have made the opener the owner, unless the
    // owner is rendering at this moment.
    if (format == 0 || !(s.rendering || (s.open && s.owner == s.opener)))
        return 0;
    if (!IsStandardFormat(format) && TargetOf(format).empty())
        return 0;
    auto it = s.formats.find(format);
    // Storing the same handle again must not free it, or the map would keep a dead block. Storing
    // 0 over a block frees it and turns the format back into a promise.
    if (it != s.formats.end() && it->second && it->second != data)
        GlobalFree(it->second);
    s.formats[format] = data;
    return data;
}

HGLOBAL GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    if (!s.open)
        return 0;
    if (!ForeignHolds())
        return OwnBlock(format);
    const std::string target = TargetOf(format);
    std::string bytes;
    if (target.empty() || !PresenterReadClipboard(target, &bytes))
        return 0;
    if (format == CF_TEXT) {
        std::string text;
        // Line ends are changed while the text is still UTF-8, where an LF byte is never part of a
        // longer character.
        if (Utf8ToCodePage(WithCrLf(bytes), GetSystemCodePage(), &text) != kNoErr)
            return 0;
        bytes.swap(text);
    } else if (format == CF_DIB) {
        std::vector<std::uint8_t> dib;
        if (BmpFileToDib(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &dib) !=
            kNoErr)
            return 0;
        bytes.assign(dib.begin(), dib.end());
    }
    const HGLOBAL block = BlockOfBytes(bytes, format == CF_TEXT);
    // The block is remembered so that the clipboard, not the caller, frees it.
    if (block)
        s.foreign.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    // A promised format counts as available, and asking does not render it.
    if (!ForeignHolds())
        return State().formats.count(format) != 0 ? TRUE : FALSE;
    std::vector<std::string> targets;
    if (!PresenterClipboardTargets(&targets))
        return FALSE;
    const std::string target = TargetOf(format);
    return !target.empty() && std::find(targets.begin(), targets.end(), target) != targets.end()
               ? TRUE
               : FALSE;
}

HWND GetClipboardOwner()
{
    return ForeignHolds() ? 0 : State().owner;
}

void RenderClipboardBeforeExit(HWND owner)
{
    ClipboardState& s = State();
    if (!owner || s.owner != owner)
        return;
    const bool promised = std::any_of(s.formats.begin(), s.formats.end(),
                                      [](const auto& f) { return f.second == 0; });
    if (promised) {
        // The flag lets the owner store its blocks without opening the clipboard, and it is set
        // before the hand-over so that the manager's requests find them ready.
        s.rendering = true;
        SendMessageA(owner, kRenderAllFormats, 0, 0);
        s.rendering = false;
    }
    if (IsPresenting())
        PresenterHandClipboardToManager(kSaveTargetsWaitMs);
}

std::vector<std::string> ClipboardTargetsForDisplay()
{
    std::vector<std::string> targets;
    // Promised formats are listed too; their bytes are made when a client asks for them.
    for (const auto& [format, block] : State().formats) {
        const std::string target = TargetOf(format);
        if (!target.empty())
            targets.push_back(target);
    }
    return targets;
}

bool ClipboardBytesForDisplay(const std::string& target, std::string* bytes)
{
    const UINT format = FormatOfTarget(target);
    if (format == 0 || !bytes)
        return false;
    const HGLOBAL block = OwnBlock(format);
    if (!block)
        return false;
    const auto* at = static_cast<const char*>(GlobalLock(block));
    if (!at)
        return false;
    std::string raw(at, GlobalSize(block));
    GlobalUnlock(block);
    if (format == CF_DIB) {
        std::vector<std::uint8_t> bmp;
        if (DibToBmpFile(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), &bmp) !=
            kNoErr)
            return false;
        bytes->assign(bmp.begin(), bmp.end());
        return true;
    }
    if (format != CF_TEXT) {
        bytes->swap(raw);
        return true;
    }
    // The text ends at its first NUL. A block without one ends at its size, because c_str supplies
    // a terminator.
    raw.resize(std::strlen(raw.c_str()));
    return CodePageToUtf8(WithoutCrLf(raw), GetSystemCodePage(), bytes) == kNoErr;
}

void ResetClipboardInternal()
{
    // Registered names are kept, so format numbers handed out earlier stay valid. No owner is
    // notified.
    ClipboardState& s = State();
    FreeFormats(s);
    FreeForeign(s);
    s.open = false;
    s.opener = 0;
    s.owner = 0;
    s.rendering = false;
}

void ClipboardTakenByDisplay()
{
    ClipboardState& s = State();
    const HWND previous = s.owner;
    // Unlike EmptyClipboard, this clears the state before sending the message, so the old owner's
    // handler already finds no formats and no owner.
    FreeFormats(s);
    s.owner = 0;
    if (previous)
        SendMessageA(previous, kDestroyClipboard, 0, 0);
}

}  // namespace lc::win
