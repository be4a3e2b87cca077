// The format codes. The table is in code order, which is the order of preference; a code
// whose format is not registered (a private name the resource library lacks, the OLE codes
// while OLE objects are not built) is stepped over as if it had none.
#include "exchange/clipboard/ClipFormats.h"

#include "edit/clipboard/SystemClipboard.h"
#include "foundation/ResourceStrings.h"
#include "platform/win/Clipboard.h"

#include <cstring>

namespace {

// How a code gets its system format.
enum class FormatSource : std::uint8_t { None, Standard, Named, ResourceName, Objects };

// Registration reads just the field that source selects, so a row with source None keeps no format
// even when it carries a name, as the rows of codes 16 and 64 do. displayName does not depend on
// source.
struct CodeEntry {
    std::uint16_t code;
    FormatSource source;
    UINT standard;              // Standard: the format
    const char* name;           // Named: the registered name
    std::uint32_t nameString;   // ResourceName: the string naming the format
    std::uint32_t displayName;  // the Paste Special name, 0 for none
};

constexpr std::uint32_t kEpsFormatString = 10250;
constexpr std::uint32_t kTaggedTextFormatString = 10096;
constexpr std::int32_t kFormatNameMax = 64;
// Counts characters without the terminator, so PasteSpecialEntries gives its buffer one byte more.
constexpr std::int32_t kDisplayNameMax = 32;

// Row i holds code 1 << i, and Registrations::formats is indexed by the same i. Rows must not be
// left out, even for codes without a format. CodeOfFormat answers with the first matching row, so
// the order also decides between two rows that share a format.
constexpr CodeEntry kCodes[] = {
    {kClipObjects, FormatSource::Objects, 0, nullptr, 0, 50051},
    {2, FormatSource::None, 0, nullptr, 0, 0},
    {kClipTaggedText, FormatSource::ResourceName, 0, nullptr, kTaggedTextFormatString, 50052},
    {kClipEps, FormatSource::ResourceName, 0, nullptr, kEpsFormatString, 50005},
    // FIXME(ole objects): "Embedded Object" and "Link Source" get their formats (and codes 16
    // and 64 their converters) with the OLE objects; until then they are never offered.
    {kClipEmbedded, FormatSource::None, 0, "Embedded Object", 0, 50078},
    {32, FormatSource::None, 0, nullptr, 0, 50078},
    {kClipLinkSource, FormatSource::None, 0, "Link Source", 0, 50079},
    {128, FormatSource::None, 0, nullptr, 0, 50094},
    {256, FormatSource::None, 0, nullptr, 0, 50002},
    {kClipBookmark, FormatSource::Named, 0, "Netscape Bookmark", 0, 0},
    {kClipText, FormatSource::Standard, lc::win::CF_TEXT, nullptr, 0, 50001},
    {kClipEnhMetafile, FormatSource::Standard, lc::win::CF_ENHMETAFILE, nullptr, 0, 50091},
    {kClipMetafilePict, FormatSource::Standard, lc::win::CF_METAFILEPICT, nullptr, 0, 50003},
    {kClipDib, FormatSource::Standard, lc::win::CF_DIB, nullptr, 0, 50056},
    {kClipBitmap, FormatSource::Standard, lc::win::CF_BITMAP, nullptr, 0, 50054},
    {kClipPalette, FormatSource::Standard, lc::win::CF_PALETTE, nullptr, 0, 0},
};
constexpr std::size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];

// A 0 in formats means the row has no format. Such zeros are normal after registration, which is
// why done is a flag of its own rather than a test on the array.
struct Registrations {
    bool done = false;
    UINT formats[kCodeCount] = {};
};

Registrations& Registered()
{
    static Registrations r;
    return r;
}

// Matches whole codes only: 0 or a combination such as 3 gives kCodeCount, which callers must test
// before indexing.
std::size_t IndexOfCode(std::uint16_t code)
{
    for (std::size_t i = 0; i < kCodeCount; ++i)
        if (kCodes[i].code == code)
            return i;
    return kCodeCount;
}

}  // namespace

void RegisterClipboardFormats()
{
    Registrations& r = Registered();
    if (r.done)
        return;
    // These three results are dropped because no row of the table takes its format from them. The
    // calls only make the names known to the system, which gives the same number to a later
    // registration of the same name.
    static_cast<void>(lc::win::RegisterClipboardFormatA("Object Descriptor"));
    static_cast<void>(lc::win::RegisterClipboardFormatA("Embedded Object"));
    static_cast<void>(lc::win::RegisterClipboardFormatA("Link Source"));
    for (std::size_t i = 0; i < kCodeCount; ++i) {
        const CodeEntry& e = kCodes[i];
        switch (e.source) {
        case FormatSource::None: break;
        case FormatSource::Standard: r.formats[i] = e.standard; break;
        case FormatSource::Named: r.formats[i] = lc::win::RegisterClipboardFormatA(e.name); break;
        case FormatSource::Objects: r.formats[i] = ObjectClipboardFormat(); break;
        case FormatSource::ResourceName: {
            char name[kFormatNameMax] = {};
            // If the string cannot be read, the slot stays 0 and the code is passed over by
            // NextFormatCode.
            if (lc::GetResString(0, e.nameString, name, sizeof name) > 0)
                r.formats[i] = lc::win::RegisterClipboardFormatA(name);
            break;
        }
        }
    }
    // Set even when some rows got no format, so a name that failed is not tried again until
    // ResetClipboardFormatsForTests.
    r.done = true;
}

void ResetClipboardFormatsForTests()
{
    // Clears done together with the formats, so the next lookup registers everything again.
    Registered() = Registrations{};
}

UINT FormatOfCode(std::uint16_t code)
{
    // Lookups register on demand, so a caller that runs before the start-up call still gets real
    // formats.
    RegisterClipboardFormats();
    const std::size_t i = IndexOfCode(code);
    if (i == kCodeCount || Registered().formats[i] == 0)
        return kNoClipboardFormat;
    return Registered().formats[i];
}

std::uint16_t CodeOfFormat(UINT format)
{
    // 0 also marks empty slots, so without this test a format of 0 would match the first row that
    // has none, code 2 at the latest.
    if (format == 0 || format == kNoClipboardFormat)
        return 0;
    RegisterClipboardFormats();
    for (std::size_t i = 0; i < kCodeCount; ++i)
        if (Registered().formats[i] == format)
            return kCodes[i].code;
    return 0;
}

std::uint16_t NextFormatCode(std::uint16_t code)
{
    // The shift is done in 32 bits so that the loop can end: 0x8000 becomes 0x10000, which is
    // above kClipLastCode. In 16 bits it would become 0 and stay there. From 8 the loop steps over
    // 16, 32, 64, 128 and 256, whose rows have no format, and answers 512 if the bookmark format
    // was registered.
    std::uint32_t next = code == 0 ? 1 : static_cast<std::uint32_t>(code) << 1;
    for (; next <= kClipLastCode; next <<= 1)
        if (FormatOfCode(static_cast<std::uint16_t>(next)) != kNoClipboardFormat)
            return static_cast<std::uint16_t>(next);
    return 0;
}

UINT PngClipboardFormat()
{
    return lc::win::RegisterClipboardFormatA(kPngFormatName);
}

bool SystemClipboardOffers(UINT format)
{
    if (lc::win::IsClipboardFormatAvailable(format) != FALSE)
        return true;
    // A true answer for CF_DIB therefore does not prove that DIB data is there; whoever fetches it
    // must be ready to find only the PNG.
    return format == lc::win::CF_DIB &&
           lc::win::IsClipboardFormatAvailable(PngClipboardFormat()) != FALSE;
}

std::uint16_t FindFirstAvailableFormat(const ClipboardFormatOffered& offered)
{
    // Calling an empty std::function throws, so a missing source counts as one that offers
    // nothing.
    if (!offered)
        return 0;
    for (std::uint16_t code = NextFormatCode(0); code != 0; code = NextFormatCode(code))
        if (offered(FormatOfCode(code)))
            return code;
    return 0;
}

std::int32_t GetClipboardFormatName(std::uint16_t code, char* buffer, std::int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    // Emptied before the lookup, so a code without a name leaves a valid empty string behind.
    buffer[0] = '\0';
    // The name comes straight from the table and needs no registered format, so code 16 has a name
    // although FormatOfCode finds nothing for it.
    const std::size_t i = IndexOfCode(code);
    if (i == kCodeCount || kCodes[i].displayName == 0)
        return 0;
    return lc::GetResString(0, kCodes[i].displayName, buffer, size);
}

std::vector<PasteSpecialEntry> PasteSpecialEntries(const ClipboardFormatOffered& offered)
{
    std::vector<PasteSpecialEntry> entries;
    if (!offered)
        return entries;
    for (std::uint16_t code = NextFormatCode(0); code != 0; code = NextFormatCode(code)) {
        if (!offered(FormatOfCode(code)))
            continue;
        char name[kDisplayNameMax + 1] = {};
        // Drops codes that are offered but cannot be listed, such as bookmark and palette, and
        // also those whose name string cannot be read.
        if (GetClipboardFormatName(code, name, sizeof name) <= 0)
            continue;
        PasteSpecialEntry entry;
        entry.code = code;
        entry.name = name;
        entry.option = code == kClipEmbedded || code == 32 ? kPasteOptionPaste
                       : code == kClipLinkSource           ? kPasteOptionLink
                                                           : kPasteOptionPasteOnly;
        entries.push_back(std::move(entry));
    }
    return entries;
}
