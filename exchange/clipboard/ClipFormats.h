// The clipboard's format codes: one bit each, in the order of preference, each with its
// system clipboard format, its display name (for Paste Special) and whether it can be asked
// for now; the first available one, and the entries Paste Special lists.
//
//   RegisterClipboardFormats();                       // at start-up, once
//   const std::uint16_t code = FindFirstAvailableFormat(SystemClipboardOffers);
//   if (code == 0) return lc::Fail(kErrNothingToPaste);
//
// Codes 16 and 64 (embedded object, link source) have no format until OLE objects are built.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr std::uint16_t kClipObjects = 1;          // the object transfer block
inline constexpr std::uint16_t kClipTaggedText = 4;       // text through the tagged-text filter
inline constexpr std::uint16_t kClipEps = 8;              // an EPS file
inline constexpr std::uint16_t kClipEmbedded = 16;
inline constexpr std::uint16_t kClipLinkSource = 64;
inline constexpr std::uint16_t kClipBookmark = 512;       // a browser bookmark record
inline constexpr std::uint16_t kClipText = 1024;          // CF_TEXT
inline constexpr std::uint16_t kClipEnhMetafile = 2048;
inline constexpr std::uint16_t kClipMetafilePict = 4096;
inline constexpr std::uint16_t kClipDib = 8192;
inline constexpr std::uint16_t kClipBitmap = 0x4000;
inline constexpr std::uint16_t kClipPalette = 0x8000;
inline constexpr std::uint16_t kClipLastCode = 0x8000;

// FormatOfCode's answer for a code without a format.
inline constexpr UINT kNoClipboardFormat = 0xFFFF;

// The paste codes of the clipboard: it cannot be opened; nothing on it can be pasted; a
// format's data cannot be read or converted; cancelled quietly (no alert, answered as 0).
inline constexpr lc::ErrCode kErrClipboardNotOpened = 6001;
inline constexpr lc::ErrCode kErrNothingToPaste = 6002;
inline constexpr lc::ErrCode kErrFormatUnreadable = 6003;
inline constexpr lc::ErrCode kErrPasteCancelledQuietly = 6603;

// Registers the named formats: "Object Descriptor", "Embedded Object", "Link Source",
// "Netscape Bookmark", the private formats whose names are resource strings 10250 (EPS) and
// 10096 (tagged text), each only when its string can be read, and the object format. Again
// after the first call: nothing.
void RegisterClipboardFormats();
// Forgets the registrations (tests; the clipboard's own table is reset with the window
// manager).
void ResetClipboardFormatsForTests();

// The system format of `code` (kNoClipboardFormat when it has none or is not a single code).
[[nodiscard]] UINT FormatOfCode(std::uint16_t code);
// The code of a system format, 0 for none. Format 1 (CF_TEXT) is code 1024.
[[nodiscard]] std::uint16_t CodeOfFormat(UINT format);
// The code after `code` that has a format (1 after 0), 0 after the last.
[[nodiscard]] std::uint16_t NextFormatCode(std::uint16_t code);

// The registered format of the display's image/png. It has no code of its own: a PNG of
// another program is pasted as the DIB code is, and offered beside CF_DIB on a copy.
inline constexpr const char* kPngFormatName = "image/png";
[[nodiscard]] UINT PngClipboardFormat();

// Whether a source offers a system format.
using ClipboardFormatOffered = std::function<bool(UINT format)>;
// The system clipboard's answer (IsClipboardFormatAvailable); CF_DIB also when only a PNG is
// there.
[[nodiscard]] bool SystemClipboardOffers(UINT format);
// The first code in order of preference that `offered` answers for, 0 for none.
[[nodiscard]] std::uint16_t FindFirstAvailableFormat(const ClipboardFormatOffered& offered);

// The display name of a code (its resource string) into buffer; its length, 0 for a code
// without a name (the bookmark and palette codes, and unknown ones).
std::int32_t GetClipboardFormatName(std::uint16_t code, char* buffer, std::int32_t size);

// One entry of Paste Special: its code, its name (at most 32 characters) and its option:
// 512 paste (the embedded object), 1 link (the link source), 0 paste only.
inline constexpr std::uint32_t kPasteOptionPasteOnly = 0;
inline constexpr std::uint32_t kPasteOptionLink = 1;
inline constexpr std::uint32_t kPasteOptionPaste = 512;
struct PasteSpecialEntry {
    std::uint16_t code = 0;
    std::uint32_t option = kPasteOptionPasteOnly;
    std::string name;
};
// One entry per offered code, in code order, that has a display name.
[[nodiscard]] std::vector<PasteSpecialEntry> PasteSpecialEntries(
    const ClipboardFormatOffered& offered);
