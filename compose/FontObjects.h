// Font descriptors and font objects: which font is wanted on which device, and the font made
// for it with the metrics composition reads (256 widths, ascent, descent, the full-width
// double-byte width and the kerning pairs, read on first demand).
//
//   FontDescriptor want("Nimbus Sans", 12 << 16, 12 << 16, 0, ANSI_CHARSET, VARIABLE_PITCH,
//                       target, target);
//   if (!IsObjectConstructed(&want)) ...
//   FontObject* font = want.CreateFontObject();        // one reference, use count 0
//   if (!IsObjectConstructed(font)) { ReleaseShared(font); ... }
//   const std::int32_t* widths = font->Widths()->Lock();
//   ... widths[c] for every code c ...
//   font->Widths()->Unlock();
//   ReleaseShared(font);
//
// Fonts normally come from the caches (FontCache.h), which call CreateFontObject on a miss.
// All-caps and small-caps type are descriptor subclasses: their font objects carry widths and
// kerning pairs rewritten from the plain fonts.
//
// Sizes are 16.16 fixed-point points. Widths and kerning amounts are in the logical units of
// the device the font was measured on (twips on a printer target, pixels on the display).
// A descriptor always names two devices: the one the font is made for and the reference whose
// metrics it must match; both are counted references.
#pragma once

#include "compose/FontDevice.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/Object.h"
#include "platform/toolbox/String.h"

#include <cstddef>
#include <cstdint>

namespace lc {
struct TypeSpec;
}

class FontObject;

using Fixed = std::int32_t;
inline constexpr Fixed kFixedOne = 65536;

// Style bits the font machinery reads (the TypeSpec's style word; other bits are carried).
inline constexpr std::uint16_t kFontStyleBold = 0x0001;
inline constexpr std::uint16_t kFontStyleItalic = 0x0002;
inline constexpr std::uint16_t kFontStyleUnderline = 0x0004;
inline constexpr std::uint16_t kFontStyleStrikeout = 0x0100;
inline constexpr std::uint16_t kFontStyleSuperior = 0x0200;
inline constexpr std::uint16_t kFontStyleInferior = 0x0400;
inline constexpr std::uint16_t kFontStyleAllCaps = 0x0800;
inline constexpr std::uint16_t kFontStyleSmallCaps = 0x1000;

// Codes of the width table. Entry 20 holds the width of every double-byte character.
inline constexpr int kDbcsWidthEntry = 20;

// 16.16 rounded to the nearest integer (halves up).
[[nodiscard]] constexpr std::int32_t FixRound(Fixed value)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16);
}

// a * b / c rounded to the nearest integer, halves away from zero; 0 for c = 0.
[[nodiscard]] constexpr std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0)
        return 0;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = c / 2;
    return static_cast<std::int32_t>((product >= 0 ? product + half : product - half) / c);
}

// A movable block of the memory library with a lock count of its own: the first Lock locks
// the block, later ones only answer its address; the last Unlock unlocks it. Freed (unlocked
// first) with the object.
class CountedBlock {
public:
    CountedBlock() = default;
    ~CountedBlock() { Free(); }
    CountedBlock(const CountedBlock&) = delete;
    CountedBlock& operator=(const CountedBlock&) = delete;

    // A new zero-filled block of `size` bytes in place of the old one; false when memory fails
    // (no block then).
    bool Allocate(std::uint32_t size);
    void Free();
    [[nodiscard]] void* Lock();
    void Unlock();
    [[nodiscard]] std::int16_t LockCount() const { return m_lockCount; }
    [[nodiscard]] bool HasBlock() const { return m_block != 0; }

private:
    HGLOBAL m_block = 0;
    void* m_data = nullptr;
    std::int16_t m_lockCount = 0;
};

// Reasons of the alert of a device that answers more kerning pairs than asked for.
inline constexpr std::int16_t kAlertKerningPairs = 8204;
inline constexpr std::int16_t kReasonTooManyPairs = 5401;

class FontDescriptor : public lc::toolbox::Object {
public:
    // Copies the name (cut to 63 bytes), raises both devices' counts, computes the checksum.
    // Construction fails with kErrNoMemory when the name cannot be copied, kErrRefused for a
    // null device (a null reference device means the device itself).
    FontDescriptor(const char* faceName, Fixed size, Fixed width, std::uint16_t style,
                   std::uint8_t charSet, std::uint8_t pitchAndFamily, OutputDevice* device,
                   OutputDevice* referenceDevice);
    // Field-for-field copy with its own name string and both counts raised.
    FontDescriptor(const FontDescriptor& other);
    FontDescriptor& operator=(const FontDescriptor&) = delete;
    ~FontDescriptor() override;

    // 0 when equal, 1 otherwise (null is unequal). Tested in this order: checksum, device,
    // width, size, style, face name, pitch and family, character set, reference device.
    [[nodiscard]] virtual int Compare(const FontDescriptor* other) const;
    // A new font object (one reference, use count 0); null or unconstructed on failure.
    [[nodiscard]] virtual FontObject* CreateFontObject() const;
    // A copy of the same class; null when memory is short.
    [[nodiscard]] virtual FontDescriptor* Clone() const;

    [[nodiscard]] const char* FaceName() const { return m_faceName.Text(); }
    [[nodiscard]] OutputDevice* Device() const { return m_device; }
    [[nodiscard]] OutputDevice* ReferenceDevice() const { return m_referenceDevice; }
    [[nodiscard]] std::uint8_t CharSet() const { return m_charSet; }
    [[nodiscard]] std::uint8_t PitchAndFamily() const { return m_pitchAndFamily; }
    [[nodiscard]] Fixed Width() const { return m_width; }
    [[nodiscard]] Fixed Size() const { return m_size; }
    [[nodiscard]] std::uint16_t Style() const { return m_style; }
    [[nodiscard]] std::int32_t Checksum() const { return m_checksum; }

    // A plain descriptor (class FontDescriptor) of the same font with another style: the
    // plain fonts behind the caps variants. Null when memory fails.
    [[nodiscard]] FontDescriptor* PlainCopy(std::uint16_t style) const;
    // A clone (same class) made for `device` instead, with the same reference device: the
    // reference font of a display font. Null when memory fails.
    [[nodiscard]] FontDescriptor* CloneOnDevice(OutputDevice* device) const;
    // Moves this descriptor (and a small-caps one's reduced descriptor) to `device`; only for
    // descriptors that no cache holds yet.
    virtual void MoveToDevice(OutputDevice* device);

private:
    void ComputeChecksum();

    lc::toolbox::String m_faceName;
    OutputDevice* m_referenceDevice = nullptr;
    std::uint8_t m_charSet;
    std::uint8_t m_pitchAndFamily;
    OutputDevice* m_device = nullptr;
    Fixed m_width;
    Fixed m_size;
    std::uint16_t m_style;
    std::int32_t m_checksum = 0;
};

class AllCapsFontDescriptor : public FontDescriptor {
public:
    using FontDescriptor::FontDescriptor;
    [[nodiscard]] FontObject* CreateFontObject() const override;
    [[nodiscard]] FontDescriptor* Clone() const override;
};

class SmallCapsFontDescriptor : public FontDescriptor {
public:
    // Takes `reduced` (the plain descriptor of the small capitals; may be null only when
    // memory failed, which fails construction with kErrNoMemory).
    SmallCapsFontDescriptor(const char* faceName, Fixed size, Fixed width, std::uint16_t style,
                            std::uint8_t charSet, std::uint8_t pitchAndFamily,
                            OutputDevice* device, OutputDevice* referenceDevice,
                            FontDescriptor* reduced);
    SmallCapsFontDescriptor(const SmallCapsFontDescriptor& other);
    ~SmallCapsFontDescriptor() override;

    // 0 only when the other is a small-caps descriptor (style bit 0x1000), the plain fields
    // compare equal and the reduced descriptors compare equal.
    [[nodiscard]] int Compare(const FontDescriptor* other) const override;
    [[nodiscard]] FontObject* CreateFontObject() const override;
    [[nodiscard]] FontDescriptor* Clone() const override;
    [[nodiscard]] const FontDescriptor* Reduced() const { return m_reduced; }
    void MoveToDevice(OutputDevice* device) override;

private:
    FontDescriptor* m_reduced = nullptr;
};

// A locked-on-demand table of 256 signed 32-bit widths, indexed by character code, in a
// movable block of the memory library. Lock nests; the first lock fixes the block, the last
// unlock frees it to move. A table whose block could not be had reads as missing (Lock null).
class WidthTable : public lc::toolbox::Object {
public:
    // An empty table (every width 0); the block is absent when memory is short.
    WidthTable();
    // A copy of `source`'s widths (absent block when memory or the source fails).
    explicit WidthTable(WidthTable& source);

    [[nodiscard]] std::int32_t* Lock() { return static_cast<std::int32_t*>(m_block.Lock()); }
    void Unlock() { m_block.Unlock(); }
    [[nodiscard]] std::int16_t LockCount() const { return m_block.LockCount(); }
    [[nodiscard]] bool HasBlock() const { return m_block.HasBlock(); }

    // Measures the DC's current font into the table (MeasureWidths) and writes the special
    // codes of the text with `em` the em in device units. False when the block is absent.
    bool MeasureFrom(HDC dc, std::int32_t em);

private:
    CountedBlock m_block;
};
class AllCapsWidthTable : public WidthTable {
public:
    explicit AllCapsWidthTable(WidthTable& source) : WidthTable(source) {}
};
class SmallCapsWidthTable : public WidthTable {
public:
    explicit SmallCapsWidthTable(WidthTable& source) : WidthTable(source) {}
};

// One kerning pair: 6 bytes, the key second * 256 + first read as a little-endian word.
#pragma pack(push, 1)
struct KernEntry {
    std::uint8_t first;
    std::uint8_t second;
    std::int32_t amount;
};
#pragma pack(pop)
static_assert(sizeof(KernEntry) == 6);

[[nodiscard]] constexpr std::uint16_t KernKey(std::uint8_t first, std::uint8_t second)
{
    return static_cast<std::uint16_t>(second * 256 + first);
}

// Kerning pairs sorted by KernKey (equal keys in the order read), in a movable block.
class KernTable : public lc::toolbox::Object {
public:
    // An empty table.
    KernTable() = default;
    ~KernTable() override;

    // Reads the pairs of the DC's current font, amounts scaled by `scale` (16.16). False, and
    // the table empty, when the device has none, answers nonsense or memory is short.
    bool ReadFrom(HDC dc, Fixed scale);
    // Replaces the entries by a copy of entries[0, count) and sorts them (count 0 empties).
    bool Assign(const KernEntry* entries, std::int32_t count);

    [[nodiscard]] std::int16_t Count() const { return m_count; }
    [[nodiscard]] const KernEntry* Lock() { return static_cast<KernEntry*>(m_block.Lock()); }
    void Unlock() { m_block.Unlock(); }
    [[nodiscard]] std::int16_t LockCount() const { return m_block.LockCount(); }

private:
    void Free();

    CountedBlock m_block;
    std::int16_t m_count = 0;
};
class AllCapsKernTable : public KernTable {};
class SmallCapsKernTable : public KernTable {};

// Sorts entries[0, count) by key; equal keys keep their order.
void SortKernEntries(KernEntry* entries, std::int32_t count);
// Search by halving in entries[0, count): 1 with *amount when the pair is there, else 0.
int FindKern(const KernEntry* entries, std::int32_t count, std::uint8_t first,
             std::uint8_t second, std::int32_t* amount);

class FontCacheEntry : public FontSharedObject {
public:
    // 1 when the entry answers the key (the default answers every key).
    [[nodiscard]] virtual int Matches(const void* key) const;
    [[nodiscard]] virtual std::int32_t Cost() const = 0;
    virtual void OnFirstUse() {}
    virtual void OnLastRelease() {}

    // The cache's use count: OnFirstUse when it goes from 0 to 1, OnLastRelease from 1 to 0.
    void AddUse();
    void ReleaseUse();
    [[nodiscard]] std::int16_t UseCount() const { return m_useCount; }

private:
    std::int16_t m_useCount = 0;
};

inline constexpr std::int32_t kFontObjectCost = 1024;

class FontObject : public FontCacheEntry {
public:
    // Makes the font for `descriptor` on its device and measures it. Construction fails (and
    // the object is unusable) when the descriptor cannot be cloned or the font not made.
    explicit FontObject(const FontDescriptor& descriptor);
    // The caps variants: takes `widths` and `kerns` (either may be null; no kern table means
    // the font has no pairs) and measures only ascent, descent and the double-byte width.
    FontObject(const FontDescriptor& descriptor, WidthTable* widths, KernTable* kerns);
    ~FontObject() override;

    // The key is a FontDescriptor.
    [[nodiscard]] int Matches(const void* key) const override;
    [[nodiscard]] std::int32_t Cost() const override { return kFontObjectCost; }
    // The width table stays locked while the font is in use.
    void OnFirstUse() override;
    void OnLastRelease() override;

    [[nodiscard]] const FontDescriptor* Descriptor() const { return m_descriptor; }
    [[nodiscard]] WidthTable* Widths() const { return m_widths; }
    [[nodiscard]] HFONT Font() const { return m_hFont; }
    [[nodiscard]] std::int16_t EmPixels() const { return m_emPixels; }
    [[nodiscard]] std::int32_t Ascent() const { return m_ascent; }
    [[nodiscard]] std::int32_t Descent() const { return m_descent; }
    [[nodiscard]] std::int32_t DbcsWidth() const { return m_dbcsWidth; }
    [[nodiscard]] std::uint8_t CharSet() const { return m_charSet; }
    [[nodiscard]] std::int32_t ProportionalDbcs() const { return m_proportionalDbcs; }
    [[nodiscard]] std::int32_t NoKernPairs() const { return m_noKernPairs; }

    // The kerning pairs, read from the reference device on the first call; null when the
    // font has none.
    [[nodiscard]] KernTable* GetKernTable();

private:
    // Makes the font and selects it into the descriptor's device, answering the device and
    // the font it had; false (construction failed) when the descriptor was not cloned or the
    // font cannot be made.
    [[nodiscard]] bool MakeAndSelect(const FontDescriptor& d, HDC* dc, HFONT* previous);
    void MeasureMetrics(HDC dc);

    WidthTable* m_widths = nullptr;
    FontDescriptor* m_descriptor = nullptr;
    std::int16_t m_emPixels = 0;
    HFONT m_hFont = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    std::int32_t m_dbcsWidth = 0;
    std::uint8_t m_charSet = 0;
    std::int32_t m_proportionalDbcs = 0;
    std::int32_t m_noKernPairs = 0;
    KernTable* m_kerns = nullptr;
};

// A new font for the descriptor's device (same device: from its size; different devices:
// matched to the reference font's height and average width), the em in device units in *em
// (may be null). The caller owns the font; 0 when it cannot be made.
[[nodiscard]] HFONT MakeFont(const FontDescriptor& descriptor, std::int16_t* em);

// ---- the current kerning tables of composition (slot A) and display (slot B) ----
// Each slot holds a locked table until the next call for the same slot. An empty or null
// table leaves the slot empty.
void SetMeasuringKerns(KernTable* table);
void SetDisplayKerns(KernTable* table);
// Search in slot A: 1 with *amount when the pair is there, else 0.
int FindMeasuringKern(std::uint8_t first, std::uint8_t second, std::int32_t* amount);
int FindDisplayKern(std::uint8_t first, std::uint8_t second, std::int32_t* amount);
// Empties both slots (before their tables go).
void ClearKernSlots();

// The width of text[0, length) in the font the caches give for `spec` (measuring: on the
// target device; display: on the view device): each byte's width, a double-byte character
// (lead byte in the script of the type spec's font) entry 20 once. 0 when there is no font.
enum class FontUse { Measuring, Display };
[[nodiscard]] std::int32_t TextWidth(const char* text, std::int32_t length,
                                     const lc::TypeSpec& spec, FontUse use);

// A new 256-byte block (memory library) holding the codes 0-255 converted to upper / lower
// case in the system code page; null when memory fails. Freed with FreeCaseTable.
[[nodiscard]] std::uint8_t* NewUpperCaseTable();
[[nodiscard]] std::uint8_t* NewLowerCaseTable();
void FreeCaseTable(std::uint8_t* table);

// The user-interface language code the caps variants ask (4 and 5 are German: the sharp s
// widens to "SS"). The shell sets it from the resource library's language record; 0 before.
void SetFontLanguageCode(std::uint16_t code);
[[nodiscard]] std::uint16_t GetFontLanguageCode();
