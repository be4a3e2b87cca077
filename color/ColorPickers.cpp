/*
 * Turns what picker Additions answer into colour records. FindColorLibraries loads each Addition
 * of a folder in path order, copies out the libraries it offers and unloads it. PickFromLibrary
 * later loads one of them again by its stored path, invokes it with CPCallback and hands its raw
 * answer to ReadPickerEntries, which converts entry by entry through PickerEntryToRecord. Memory
 * an Addition answers with is read only while that Addition is loaded, so every result is a copy
 * made before the unload.
 */
#include "color/ColorPickers.h"

#include "color/ColorList.h"

#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/Additions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

constexpr std::uint16_t kSpaceRgb = 1;
constexpr std::uint16_t kSpaceCmyk = 2;
constexpr std::uint16_t kSpaceLab = 4;
constexpr std::uint16_t kSpaceInkMix = 8;
constexpr std::size_t kMaxPickerInks = sizeof(PickerEntry::inks) / kPickerInkEntrySize;

// Scales 0-65535 to 0-255, rounding to nearest: 128 gives 0, 129 gives 1, 65535 gives 255. The
// product stays below 2^32, so the unsigned arithmetic cannot wrap.
std::uint8_t Byte(std::uint16_t v) { return static_cast<std::uint8_t>((v * 255u + 32767u) / 65535u); }

void SetOrigin(ColorRecord* r, std::uint16_t origin)
{
    r->flags2 = static_cast<std::uint16_t>((r->flags2 & ~kColorOriginMask) |
                                           ((origin << kColorOriginShift) & kColorOriginMask));
}

}  // namespace

// Builds the record in a zeroed local and copies it to *out only at the end, so a refused entry
// leaves *out as it was. engineId stays 0, which makes ReadColorRecord derive the screen colour of
// RGB, CMYK and Lab records when they are read back.
lc::ErrCode PickerEntryToRecord(const PickerEntry& e, ColorRecord* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    const std::uint16_t usable = e.flags & 0x0007;
    if (usable == 0)
        return lc::Fail(kErrPickerEntry);
    ColorRecord r{};
    std::uint16_t kind = 0;
    switch (e.kind) {
    case 1: kind = kColorKindSpot; break;
    case 2:
    case 4: kind = kColorKindProcess; break;
    case 16: kind = kColorKindTint; break;   // bits 8-9 value 2: an ink-mix colour
    default: return lc::Fail(kErrPickerEntry);
    }
    r.flags = WithColorKind(0, kind);
    switch (e.space) {
    case kSpaceRgb:
        r.model = kColorModelRgb;
        for (int i = 0; i < 3; ++i)
            r.components[i] = Byte(e.rgb[i]);
        SetOrigin(&r, kColorOriginRgb);
        break;
    case kSpaceCmyk:
        r.model = kColorModelCmyk;
        std::memcpy(r.components, e.cmyk, sizeof e.cmyk);
        std::memcpy(r.definitionCmyk, e.cmyk, sizeof e.cmyk);
        SetOrigin(&r, kColorOriginCmyk);
        break;
    case kSpaceLab:
        r.model = kColorModelLab;
        // L goes from 0-100 to 0-255 with truncation, so 50 becomes 127; values above 100 are held
        // at 100 so the byte cannot wrap.
        r.components[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(e.lab[0], 100) * 255 / 100);
        r.components[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(e.lab[1], 255));
        r.components[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(e.lab[2], 255));
        SetOrigin(&r, kColorOriginRgb);
        break;
    case kSpaceInkMix: {
        // An ink mix needs bits 0 and 1 both set, where the test above accepts any one of bits
        // 0-2. The count is held to the room in the entry and in the record before the copies
        // below use it as a length.
        if ((e.flags & 0x0003) != 0x0003 || e.inkCount == 0 || e.inkCount > kMaxPickerInks ||
            e.inkCount > kMaxColorInks)
            return lc::Fail(kErrPickerEntry);
        r.model = kColorModelInkMix;
        r.inkCount = e.inkCount;
        std::memcpy(r.inkEntries, e.inks, e.inkCount * kPickerInkEntrySize);
        // The inks are stored twice: in inkEntries, and in components behind a two-byte count.
        // Eight six-byte entries and the count fill the 50 component bytes exactly.
        lc::StoreLE16(r.components, e.inkCount);
        std::memcpy(r.components + 2, e.inks, e.inkCount * kPickerInkEntrySize);
        std::memcpy(r.definitionCmyk, e.cmyk, sizeof e.cmyk);
        // ReadColorRecord derives no screen colour for an ink mix, so the one given here is the
        // one drawn.
        for (int i = 0; i < 3; ++i)
            r.screenRgb[i] = Byte(e.rgb[i]);
        SetOrigin(&r, kColorOriginInkMix);
        break;
    }
    default: return lc::Fail(kErrPickerEntry);
    }
    r.reserved174 = e.extra;
    r.flags2 |= kColorPickerWord;
    // The name, read no further than its field, kept to 31 characters.
    std::size_t length = 0;
    // A name that fills its whole field has no NUL, so the field's size ends the scan too.
    while (length < sizeof e.name && e.name[length] != '\0')
        ++length;
    // The record was zeroed, so the last byte stays NUL and the strstr below has an end to stop
    // at.
    std::memcpy(r.name, e.name, std::min(length, sizeof r.name - 1));
    if (std::strstr(r.name, "PANTONE"))
        r.flags |= kColorBookName;
    *out = r;
    return lc::kNoErr;
}

lc::ErrCode ReadPickerEntries(const std::uint8_t* entries, std::size_t bytes, std::uint32_t count,
                              std::vector<ColorRecord>* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    out->clear();
    // Dividing the byte count, rather than multiplying the entry count, keeps a huge count from
    // overflowing past the check.
    if (!entries || count == 0 || count > bytes / sizeof(PickerEntry))
        return lc::Fail(kErrPickerEntry);
    // Filled apart from *out, so one bad entry leaves the caller with an empty list and not the
    // first few colours.
    std::vector<ColorRecord> records(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        PickerEntry e;
        // Copied out because the answer's bytes need not be aligned for a PickerEntry.
        std::memcpy(&e, entries + i * sizeof(PickerEntry), sizeof e);
        if (lc::ErrCode err = PickerEntryToRecord(e, &records[i]); err != lc::kNoErr)
            return err;
    }
    *out = std::move(records);
    return lc::kNoErr;
}

lc::ErrCode FindColorLibraries(const std::string& folder, ColorLibraries* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    out->clear();
    std::error_code ec;
    std::vector<std::filesystem::path> additions;
    // A folder that cannot be opened gives no items, and the result is then an empty list with
    // kNoErr. Subfolders are not entered.
    for (const auto& item : std::filesystem::directory_iterator(folder, ec))
        if (item.path().extension() == ".add" && item.is_regular_file(ec))
            additions.push_back(std::filesystem::absolute(item.path(), ec));
    // Directory order is unspecified; sorting fixes which Addition counts as the later one when
    // two offer the same name.
    std::sort(additions.begin(), additions.end());
    std::map<std::string, ColorLibrary> byName;
    std::map<std::string, std::string> fromFile;
    for (const auto& path : additions) {
        std::uint32_t addition = 0;
        if (!LCAdditionFileRefusal(path.c_str()).empty() ||
            LCLoadAddition(path.c_str(), &addition) != lc::kNoErr)
            continue;
        auto* info = reinterpret_cast<GetLibraryInfo2Proc>(LCAdditionEntry(addition, "GetLibraryInfo2"));
        PickerLibraries answer{nullptr, 0};
        if (info && info(&answer) == 0 && answer.records) {
            // At most 4096 records are taken from one Addition, whatever count it answers.
            for (std::uint32_t i = 0; i < answer.count && i < 4096; ++i) {
                const PickerLibraryRecord& rec = answer.records[i];
                ColorLibrary lib;
                lib.name.assign(rec.name, strnlen(rec.name, sizeof rec.name));
                lib.libraryFile.assign(rec.file, strnlen(rec.file, sizeof rec.file));
                lib.additionPath = path.string();
                lib.data = rec.data;
                // A name already taken from "Huebox.add" is kept; any other holder is replaced. If
                // a.add, Huebox.add and z.add in one folder all offer the same name, Huebox.add
                // replaces a.add and z.add is then passed over.
                const auto had = fromFile.find(lib.name);
                if (had != fromFile.end() &&
                    std::filesystem::path(had->second).filename() == "Huebox.add")
                    continue;
                fromFile[lib.name] = lib.additionPath;
                byName[lib.name] = lib;
            }
        }
        LCUnloadAddition(addition);
    }
    for (auto& [name, lib] : byName)
        out->push_back(lib);
    return lc::kNoErr;
}

lc::ErrCode PickFromLibrary(const std::string& folder, const ColorLibrary& library,
                            const char* name, const std::uint16_t cmyk[4],
                            std::vector<ColorRecord>* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    out->clear();
    std::uint32_t addition = 0;
    if (!LCAdditionFileRefusal(library.additionPath.c_str()).empty())
        return lc::Fail(kErrAdditionLoad);
    if (lc::ErrCode err = LCLoadAddition(library.additionPath.c_str(), &addition); err != lc::kNoErr)
        return err;
    auto* invoke = reinterpret_cast<InvokePicker2Proc>(LCAdditionEntry(addition, "InvokePicker2"));
    lc::ErrCode err = lc::kNoErr;
    if (!invoke) {
        err = lc::Fail(kErrAdditionLoad);
    } else {
        // The request holds a bare pointer into this string, so it must live until invoke returns.
        const std::string path = folder + "/" + library.libraryFile;
        PickerRequest request{};
        request.path = path.c_str();
        request.mode = 1;
        if (name)
            std::strncpy(request.name, name, sizeof request.name - 1);
        if (cmyk)
            std::memcpy(request.cmyk, cmyk, sizeof request.cmyk);
        request.callback = &CPCallback;
        PickerAnswer answer{nullptr, 0, 0};
        const std::int16_t status = invoke(&request, &answer);
        // A nonzero status becomes the error code and the answer is not looked at.
        err = status != 0 ? lc::Fail(status)
                          : ReadPickerEntries(answer.entries, answer.bytes, answer.count, out);
    }
    // Reached with or without an entry point, and only after ReadPickerEntries has copied the
    // entries out.
    LCUnloadAddition(addition);
    return err;
}

// Returns 0 for a request it accepts and -1 for the rest. Selectors 1-4 are accepted without any
// effect; selector 7 writes four little-endian bytes to output, and only for query 2001; selector
// 40 accepts the input value 6 alone.
std::int16_t CPCallback(std::uint32_t selector, const void* input, void* output)
{
    switch (selector) {
    case 1:
    case 2:
    case 3:
    case 4: return 0;
    case 7:
        if (input && output && lc::LoadLE32(static_cast<const std::uint8_t*>(input)) == 2001) {
            lc::StoreLE32(static_cast<std::uint8_t*>(output), static_cast<std::uint32_t>(kPickerHostId));
            return 0;
        }
        return -1;
    case 40:
        return input && lc::LoadLE32(static_cast<const std::uint8_t*>(input)) == 6 ? 0 : -1;
    default: return -1;
    }
}
