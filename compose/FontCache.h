// The two font caches every font request goes through, the publication's devices, and the
// composition's cached run font.
//
//   FontObject* font = GetMeasuringFont(spec);      // one use; its pairs the measuring kerns
//   if (!font) ... no font for the run ...
//   const std::int32_t* widths = font->Widths()->Lock();   // locked while in use anyway
//   ...
//   font->Widths()->Unlock();
//   font->ReleaseUse();
//
// The type-spec cache turns {TypeSpec, scale, device, reference device} into a descriptor (point
// size, set width, superior and inferior sizes, the caps variants); the font-object cache turns
// a descriptor into a FontObject, making it on a miss. Both keep the most recently used entry
// first and, when a new entry takes them over their budget, evict from the back every entry
// nobody uses (entries in use are passed over, so a cache may stay over budget for a while).
//
// Per publication: a spec cache (made on first use) and the view and target devices set by the
// page display when the window and target device open. They live in a record of this folder
// that the publication object names (PubDocument::SetFonts) and releases with itself; while no
// publication is current the application's record serves.
#pragma once

#include "compose/FontObjects.h"

#include "platform/base/ErrCode.h"
#include "platform/toolbox/ObjList.h"
#include "text/TextSpecs.h"

#include <cstdint>

class PubDocument;

class FontCache : public lc::toolbox::Object {
public:
    explicit FontCache(std::int32_t budget);
    // Releases every entry (entries still held elsewhere live on).
    ~FontCache() override;

    // The entry answering `key` with one more use (moved to the front), or made by Create and
    // inserted; null when it cannot be made.
    [[nodiscard]] FontCacheEntry* Lookup(const void* key);
    // 1 when an entry answers the key (no use counted, no reordering).
    [[nodiscard]] int Contains(const void* key) const;
    // Takes the entry's creation reference: adds its cost, trims, puts it at the front.
    [[nodiscard]] lc::ErrCode Insert(FontCacheEntry* entry);
    // Removes every entry nobody uses.
    void PurgeUnused();

    [[nodiscard]] std::int32_t Budget() const { return m_budget; }
    [[nodiscard]] std::int32_t Total() const { return m_total; }
    [[nodiscard]] std::int32_t Count() const { return m_entries.Count(); }
    [[nodiscard]] FontCacheEntry* EntryAt(std::int32_t index) const;

protected:
    // Makes and inserts the entry for `key`; the base makes nothing.
    [[nodiscard]] virtual FontCacheEntry* Create(const void* key);
    // Inserts `made`, an entry Create has just made, and answers it; null (the entry
    // released) when it was not made, not constructed or cannot be inserted.
    [[nodiscard]] FontCacheEntry* InsertMade(FontCacheEntry* made);

private:
    void Trim();
    void RemoveAt(std::int32_t index);

    lc::toolbox::ObjList m_entries;
    std::int32_t m_budget;
    std::int32_t m_total = 0;
};

inline constexpr std::int32_t kFontObjectCacheBudget = 0x6000;   // 24 fonts
inline constexpr std::int32_t kSpecFontCacheBudget = 1536;       // 24 entries
inline constexpr std::int32_t kSpecFontEntryCost = 64;

// Key: a FontDescriptor.
class FontObjectCache : public FontCache {
public:
    FontObjectCache() : FontCache(kFontObjectCacheBudget) {}

protected:
    [[nodiscard]] FontCacheEntry* Create(const void* key) override;
};

// The key of the type-spec cache.
struct SpecFontKey {
    const lc::TypeSpec* spec;
    Fixed scale;
    OutputDevice* device;
    OutputDevice* referenceDevice;
};

class SpecFontEntry : public FontCacheEntry {
public:
    // Works out the descriptor (see FontCache.cpp); construction fails when it cannot.
    explicit SpecFontEntry(const SpecFontKey& key);
    ~SpecFontEntry() override;

    // Equal scale, spec from byte 2 on, device and reference device.
    [[nodiscard]] int Matches(const void* key) const override;
    [[nodiscard]] std::int32_t Cost() const override { return kSpecFontEntryCost; }
    [[nodiscard]] const FontDescriptor* Descriptor() const { return m_descriptor; }
    [[nodiscard]] const lc::TypeSpec& Spec() const { return m_spec; }

private:
    Fixed m_scale;
    lc::TypeSpec m_spec{};
    FontDescriptor* m_descriptor = nullptr;
    OutputDevice* m_device = nullptr;
    OutputDevice* m_referenceDevice = nullptr;
};

class SpecFontCache : public FontCache {
public:
    SpecFontCache() : FontCache(kSpecFontCacheBudget) {}

protected:
    [[nodiscard]] FontCacheEntry* Create(const void* key) override;
};

// The descriptor a spec asks for on the two devices at `scale` (16.16): the caps classes
// included. Null when the font list has no face for the type spec's font or memory fails.
[[nodiscard]] FontDescriptor* MakeSpecDescriptor(const lc::TypeSpec& spec, Fixed scale,
                                                 OutputDevice* device,
                                                 OutputDevice* referenceDevice);

// ---- entry points ----

// The font object for a spec on two devices (one use: the caller calls ReleaseUse). Null when
// either device is missing or the font cannot be made.
[[nodiscard]] FontObject* GetSpecFont(const lc::TypeSpec& spec, Fixed scale,
                                      OutputDevice* device, OutputDevice* referenceDevice);
// At scale 1.0 on the target device (both devices); its pairs become the measuring kerns.
[[nodiscard]] FontObject* GetMeasuringFont(const lc::TypeSpec& spec);
// At the display scale on the view device matched to the target; its pairs become the
// display kerns.
[[nodiscard]] FontObject* GetDisplayFont(const lc::TypeSpec& spec);
// The type-spec entries (one use) of the display and of measuring.
[[nodiscard]] SpecFontEntry* GetDisplaySpecEntry(const lc::TypeSpec& spec);
[[nodiscard]] SpecFontEntry* GetMeasuringSpecEntry(const lc::TypeSpec& spec);
// The display scale: 256 / zoom of the view on the screen; while printing the view device's
// resolution against the target's twips. 16.16.
[[nodiscard]] Fixed DisplayScale();

// Lookup and Contains on the font-object cache (made on first use).
[[nodiscard]] FontObject* FindFontObject(const FontDescriptor& descriptor);
[[nodiscard]] int HasFontObject(const FontDescriptor& descriptor);
// The font-object cache, null before its first use (tests and benchmarks).
[[nodiscard]] FontObjectCache* GetFontObjectCache();

// Purges unused entries of the font-object cache and of the current publication's spec cache.
void FlushFontCaches();
// Shutdown: the run font cleared, the kerning slots emptied, the font-object cache destroyed,
// the device list released.
void DestroyFontCaches();

// ---- the publication's devices ----

// The current publication's view and target devices (null when not set).
[[nodiscard]] OutputDevice* GetViewDevice();
[[nodiscard]] OutputDevice* GetTargetDevice();
// Sets them (each reference raised; the previous ones released; null clears). The current
// publication's spec cache is emptied, since its entries name the old devices. kErrNoMemory
// when the publication's record cannot be made.
[[nodiscard]] lc::ErrCode SetPubDevices(OutputDevice* view, OutputDevice* target);
// The type-spec cache of the current publication (made on first use; null when memory fails).
[[nodiscard]] SpecFontCache* GetPubSpecCache();
// The current publication's font-mapping words kept here: set once substitution ran.
[[nodiscard]] std::uint32_t GetPubFontsMapped();
void SetPubFontsMapped(std::uint32_t mapped);
// Releases a publication's font record by the handle PubDocument keeps (ComposeServices
// releaseFont).
void ReleasePubFonts(std::uint32_t handle);
// Releases the application's record (shutdown, tests).
void ReleaseAppFonts();
// A publication prepared while `from` was the current publication object (its devices set, its
// caches filled) and then given an object of its own, `to`: the font record goes with it, so
// that `to` has its devices; `to`'s own record, if it had one, is released. Nothing when `from`
// has no record or the two are the same.
void HandPubFontsTo(PubDocument* from, PubDocument* to);

// ---- the composition's run font ----

struct RunFontState {
    lc::TypeSpec spec{};              // the last spec measured (RunSpec)
    FontObject* font = nullptr;       // its measuring font, one use held (RunFont)
    const std::int32_t* widths = nullptr;   // its width table, locked while in use
    KernTable* kerns = nullptr;       // its kerning pairs (may be null)
    std::int16_t resolution = 0;      // the target resolution (RunResolution)
    std::int32_t ascent = 0;          // ascent in twips (RunAscent)
    std::int16_t fontId = 0;          // RunFontId
    std::int16_t script = 0;          // RunScript
    std::uint16_t size = 0;           // the size before a double-byte replacement (RunSize)
};
[[nodiscard]] const RunFontState& GetRunFont();

// What the run-font step reads of the composition's state and updates in it. The composition
// driver owns the full state; these are the fields it hands in.
struct RunFontContext {
    bool verticalText = false;        // the context composes vertical text
    bool runChanged = false;          // the run-changed bit of the composition flags
    bool breaksAllowed = false;       // bit 0x08 of spec byte 15 (keep on one line) clear
    std::int32_t maxLineWidth = 0;    // 21 inches in target units
    std::uint16_t maxSize = 0;        // line extremes from the run sizes and word 13
    std::int16_t maxWord13 = 0;
    std::int16_t minWord13 = 0;
    std::int32_t trackAmount = 0;     // the run's track and kerning values, cleared per run
    std::int32_t kernAmount = 0;
    // Reads the TypeSpec of the run at `position` into *spec; false when there is none.
    bool (*readRunSpec)(void* data, std::int32_t position, lc::TypeSpec* spec) = nullptr;
    // The composition's track routine: from the type spec's track fields and the horizontal size.
    void (*computeTrack)(void* data, const lc::TypeSpec& spec, std::int32_t horizontalSize,
                         std::int32_t* track, std::int32_t* kern) = nullptr;
    // The line set-up of composition (full when the run changed, else the update).
    void (*setupLine)(void* data, bool full) = nullptr;
    // A registered replacement of a double-byte font: its font and size.
    bool (*replacementFont)(void* data, std::int16_t font, std::int16_t* replacement,
                            std::uint16_t* size) = nullptr;
    void* data = nullptr;
};

// Makes the run's font current (see FontCache.cpp) and selects the run's line-breaking rule
// set: 1, or 0 when the run has no TypeSpec or no font can be had for it.
[[nodiscard]] int SetRunFont(RunFontContext* context, std::int32_t position, bool replace);
// Releases the run font and clears RunSpec.
void ClearRunFont();
