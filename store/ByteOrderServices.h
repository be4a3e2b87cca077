// Hooks through which the byte-order translation of stored records (TranslateRecord) reaches
// the subsystems above store/ that own parts of some records -- colours, print settings,
// placed images and links -- and the font-mapping library that repairs font names. store/
// may not link those subsystems, so each registers its operations here when it starts.
//
//   lc::IgnoreCode(RegisterExchangeByteOrderHooks(&hooks), "no null entry");  // copied
//   ...
//   lc::IgnoreCode(RegisterExchangeByteOrderHooks(nullptr), "always succeeds");  // none
//
// With a hook missing, the translation still converts every field it owns and leaves the
// fields of the missing owner as they were read, so nothing is lost that a later conversion
// could not still do:
//   - no colour hook: a layer's custom colour keeps its three converted 16-bit components
//     instead of one byte each;
//   - no print-fields hook: the print and page settings of the publication state record
//     stay as read;
//   - no exchange hooks: the image fields of type-7 records and the link code's fields of
//     link records stay as read;
//   - no font-mapping hooks: font names stay as they are, the identity mapping. The
//     font-mapping library is not built yet, so this is what every font record gets today.
//
// Registration is process-wide and meant for start-up, shutdown and tests, not for
// concurrent use.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

// ---- Colours ---------------------------------------------------------------------------

// Reduces 16-bit colour components to bytes with rounding: out[0..2] red, green, blue,
// out[3] = 0.
using RgbTo8BitProc = void (*)(std::uint8_t* out, std::uint16_t red, std::uint16_t green,
                               std::uint16_t blue);

// Null clears the hook.
void RegisterRgbTo8BitHook(RgbTo8BitProc reduce);
// The registered hook, or null.
RgbTo8BitProc GetRgbTo8BitHook();

// ---- Print and page settings -------------------------------------------------------------

// Converts, in place, the fields a subsystem owns inside one record that has already had the
// fields owned by store/ converted.
using RecordFieldsProc = void (*)(std::uint8_t* record);

// The converter of the print and page settings inside the publication state record (record
// type 24); it receives the record's first byte. Null clears the hook.
void RegisterPrintFieldsHook(RecordFieldsProc convert);
// The registered hook, or null.
RecordFieldsProc GetPrintFieldsHook();

// ---- Placed images and links -------------------------------------------------------------

struct ExchangeByteOrderHooks {
    // Converts the image fields of one type-7 record (it receives the record's first byte).
    RecordFieldsProc convertImageFields;
    // Puts the link code into a conversion mode before a run of link records is converted.
    void (*setLinkConvertMode)(std::uint16_t mode);
    // Converts the link code's own fields of one link record (type 16, 332 bytes).
    RecordFieldsProc convertLinkFields;
};

// Copies the table; null removes it. A table with a null entry is refused with kErrRefused
// and the registration stays as it was.
[[nodiscard]] lc::ErrCode RegisterExchangeByteOrderHooks(const ExchangeByteOrderHooks* hooks);
// The registered table, or null.
const ExchangeByteOrderHooks* GetExchangeByteOrderHooks();

// ---- Font mapping --------------------------------------------------------------------------

// A font name as the mapping sees it: at most 63 bytes and a NUL, as a font record holds it.
inline constexpr std::size_t kFontMapNameSize = 64;

// One mapping pass over the names of a run of font records: open a context, add every name
// in record order, map, read each mapped name back by the index it was added at, close.
// Every operation but the close answers 0 or a failure's code.
struct FontMapHooks {
    lc::ErrCode (*openContext)(std::uint32_t* context);
    // `attributes` are the four bytes of the record after its name: character set, pitch
    // and family, and the 16-bit script of a vertical variant.
    lc::ErrCode (*addFont)(std::uint32_t context, const char* name,
                           const std::uint8_t* attributes);
    lc::ErrCode (*mapFonts)(std::uint32_t context);
    // Writes the mapped name of font `index` into name[0..kFontMapNameSize).
    lc::ErrCode (*getMappedName)(std::uint32_t context, std::uint16_t index, char* name);
    void (*closeContext)(std::uint32_t context);
};

// Copies the table; null goes back to the identity mapping. A table with a null entry is
// refused with kErrRefused and the registration stays as it was.
[[nodiscard]] lc::ErrCode RegisterFontMapHooks(const FontMapHooks* hooks);
// The registered table, or null while the identity mapping stands.
const FontMapHooks* GetFontMapHooks();
