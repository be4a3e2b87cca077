// The font caches, the publication's devices and the composition's run font (FontCache.h).
//
// How a run gets its font, and who owns what:
//
//   TypeSpec --(font number)--> font list record (FontList.cpp): face, character set, pitch,
//       |                        following a substitute or a composite's main component
//       v
//   spec cache (per publication, 24 entries): {spec, scale, device, reference} -> descriptor
//       |                        (sizes, set width, superior/inferior, caps classes)
//       v
//   font-object cache (program-wide, 24 fonts): descriptor -> FontObject (HFONT, widths,
//                                 ascent/descent, double-byte width; pairs on first demand)
//
// Devices are counted OutputDevice records, one per information context; descriptors and spec
// entries hold references to theirs, the publication's record holds its view and target
// devices. What invalidates: a change of the font list (check, compaction, rebuild) or of the
// target device flushes both caches (FlushFontCaches), so no font outlives the face names or
// the device it was made for; setting the publication's devices empties its spec cache.
//
// Every Lookup is paired with one ReleaseUse; entries in use are never evicted, so a pointer
// from Lookup stays valid until its use is released. An entry is inserted only once it is
// complete, so a failed creation leaves the cache as it was. The font-object cache is called
// again while it creates an entry (a caps font asks for its plain fonts): Lookup holds no
// position across Create.
#include "compose/FontCache.h"

#include "compose/LineImageCache.h"
#include "compose/FontList.h"
#include "compose/RuleSets.h"

#include "foundation/DoubleByte.h"
#include "platform/image/ImageLib.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/ViewServices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

FontObjectCache*& FontObjectCacheSlot()
{
    static FontObjectCache* cache = nullptr;
    return cache;
}

FontObjectCache* TheFontObjectCache()
{
    FontObjectCache*& cache = FontObjectCacheSlot();
    if (!cache) {
        cache = new FontObjectCache;
        if (!lc::toolbox::IsObjectConstructed(cache)) {
            delete cache;
            cache = nullptr;
        }
    }
    return cache;
}

// The fonts a publication record holds: its spec cache, its two devices and whether its
// faces were mapped. The application's record serves while no publication is current.
struct PubFonts {
    const PubDocument* document = nullptr;
    std::uint32_t handle = 0;
    SpecFontCache* specCache = nullptr;
    OutputDevice* view = nullptr;
    OutputDevice* target = nullptr;
    std::uint32_t fontsMapped = 0;

    void Release()
    {
        delete specCache;
        specCache = nullptr;
        ReleaseShared(view);
        view = nullptr;
        ReleaseShared(target);
        target = nullptr;
        fontsMapped = 0;
    }
};

struct PubFontsTable {
    PubFonts app;
    std::vector<std::unique_ptr<PubFonts>> pubs;
    std::uint32_t nextHandle = 1;
};

PubFontsTable& ThePubFonts()
{
    static PubFontsTable table;
    return table;
}

// The record of the current publication, made for it when `make` (null when memory fails or,
// without make, when it has none yet).
PubFonts* CurrentPubFonts(bool make)
{
    PubFontsTable& t = ThePubFonts();
    PubDocument* doc = CurrentPubDocument();
    if (!doc)
        return &t.app;
    for (const std::unique_ptr<PubFonts>& p : t.pubs)
        if (p->document == doc)
            return p.get();
    if (!make)
        return nullptr;
    auto record = std::make_unique<PubFonts>();
    record->document = doc;
    record->handle = t.nextHandle++;
    if (t.nextHandle == 0)
        t.nextHandle = 1;
    // The publication object releases the record with itself (releaseFont).
    doc->SetFonts(record->handle, 0);
    t.pubs.push_back(std::move(record));
    return t.pubs.back().get();
}

RunFontState& TheRunFont()
{
    static RunFontState state;
    return state;
}

}  // namespace

// ---- the cache base ------------------------------------------------------------------------

FontCache::FontCache(std::int32_t budget) : m_entries(32), m_budget(budget)
{
    if (!m_entries.IsConstructed())
        FailConstruction(m_entries.ConstructionError());
}

FontCache::~FontCache()
{
    while (m_entries.Count() > 0)
        RemoveAt(m_entries.Count() - 1);
}

FontCacheEntry* FontCache::EntryAt(std::int32_t index) const
{
    return static_cast<FontCacheEntry*>(m_entries.At(index));
}

FontCacheEntry* FontCache::Lookup(const void* key)
{
    FontCacheEntry* found = nullptr;
    for (std::int32_t i = 0; i < m_entries.Count(); ++i) {
        FontCacheEntry* entry = EntryAt(i);
        if (entry->Matches(key)) {
            found = entry;
            if (i >= 1) {
                m_entries.Remove(entry);
                lc::IgnoreCode(m_entries.InsertFirst(entry), "the list just gave the room back");
            }
            break;
        }
    }
    if (!found)
        found = Create(key);
    if (found)
        found->AddUse();
    return found;
}

int FontCache::Contains(const void* key) const
{
    for (std::int32_t i = 0; i < m_entries.Count(); ++i)
        if (EntryAt(i)->Matches(key))
            return 1;
    return 0;
}

lc::ErrCode FontCache::Insert(FontCacheEntry* entry)
{
    if (!entry)
        return lc::Fail(lc::kErrRefused);
    m_total += entry->Cost();
    Trim();
    if (const lc::ErrCode err = m_entries.InsertFirst(entry); err != lc::kNoErr) {
        m_total -= entry->Cost();
        return err;
    }
    return lc::kNoErr;
}

void FontCache::Trim()
{
    // From the back: the least recently used go first; entries in use stay.
    for (std::int32_t i = m_entries.Count() - 1; i >= 0 && m_budget < m_total; --i)
        if (EntryAt(i)->UseCount() == 0)
            RemoveAt(i);
}

void FontCache::RemoveAt(std::int32_t index)
{
    FontCacheEntry* entry = EntryAt(index);
    if (!entry)
        return;
    m_total -= entry->Cost();
    m_entries.Remove(entry);
    entry->Release();
}

void FontCache::PurgeUnused()
{
    for (std::int32_t i = m_entries.Count() - 1; i >= 0; --i)
        if (EntryAt(i)->UseCount() == 0)
            RemoveAt(i);
}

FontCacheEntry* FontCache::Create(const void*)
{
    return nullptr;
}

FontCacheEntry* FontCache::InsertMade(FontCacheEntry* made)
{
    if (!lc::toolbox::IsObjectConstructed(made) || Insert(made) != lc::kNoErr) {
        ReleaseShared(made);
        return nullptr;
    }
    return made;
}

FontCacheEntry* FontObjectCache::Create(const void* key)
{
    const auto* descriptor = static_cast<const FontDescriptor*>(key);
    if (!descriptor)
        return nullptr;
    return InsertMade(descriptor->CreateFontObject());
}

FontCacheEntry* SpecFontCache::Create(const void* key)
{
    const auto* specKey = static_cast<const SpecFontKey*>(key);
    if (!specKey || !specKey->spec)
        return nullptr;
    return InsertMade(new SpecFontEntry(*specKey));
}

// ---- spec entries --------------------------------------------------------------------------

FontDescriptor* MakeSpecDescriptor(const lc::TypeSpec& spec, Fixed scale, OutputDevice* device,
                                   OutputDevice* referenceDevice)
{
    if (!device || !referenceDevice)
        return nullptr;
    char face[kFontNameSize] = {};
    std::uint8_t charSet = 0;
    std::uint8_t pitch = 0;
    if (!GetSpecFontFace(spec, face, &charSet, &pitch))
        return nullptr;
    std::int32_t tenths = spec.size;
    const std::uint16_t style = spec.styleBits;
    if (style & (kFontStyleSuperior | kFontStyleInferior))
        tenths = MulDivRound(tenths, spec.scriptSize, 1000);
    Fixed size = SlowFixDiv(tenths * kFixedOne, 10 * kFixedOne);
    if (scale != kFixedOne)
        size = SlowFixMult(size, scale);
    const Fixed width = spec.setWidth == lc::kSetWidthNormal
                            ? size
                            : MulDivRound(size, spec.setWidth, 1000);
    FontDescriptor* made = nullptr;
    if (style & kFontStyleSmallCaps) {
        const std::uint16_t factor = spec.smallCapsSize;
        auto* reduced = new FontDescriptor(face, MulDivRound(size, factor, 1000),
                                           MulDivRound(width, factor, 1000),
                                           style & ~kFontStyleSmallCaps, charSet, pitch, device,
                                           referenceDevice);
        if (!lc::toolbox::IsObjectConstructed(reduced)) {
            delete reduced;
            return nullptr;
        }
        made = new SmallCapsFontDescriptor(face, size, width, style, charSet, pitch, device,
                                           referenceDevice, reduced);
    } else if (style & kFontStyleAllCaps) {
        made = new AllCapsFontDescriptor(face, size, width, style, charSet, pitch, device,
                                         referenceDevice);
    } else {
        made = new FontDescriptor(face, size, width, style, charSet, pitch, device,
                                  referenceDevice);
    }
    if (!lc::toolbox::IsObjectConstructed(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

SpecFontEntry::SpecFontEntry(const SpecFontKey& key)
    : m_scale(key.scale),
      m_spec(*key.spec),
      m_descriptor(MakeSpecDescriptor(*key.spec, key.scale, key.device, key.referenceDevice)),
      m_device(key.device),
      m_referenceDevice(key.referenceDevice)
{
    if (m_device)
        m_device->AddReference();
    if (m_referenceDevice)
        m_referenceDevice->AddReference();
    if (!m_descriptor)
        FailConstruction(lc::kErrRefused);
}

SpecFontEntry::~SpecFontEntry()
{
    delete m_descriptor;
    ReleaseShared(m_device);
    ReleaseShared(m_referenceDevice);
}

int SpecFontEntry::Matches(const void* key) const
{
    const auto* k = static_cast<const SpecFontKey*>(key);
    return k && k->spec && k->scale == m_scale && k->device == m_device &&
           k->referenceDevice == m_referenceDevice && lc::SameSpecBody(*k->spec, m_spec);
}

// ---- entry points --------------------------------------------------------------------------

FontObject* FindFontObject(const FontDescriptor& descriptor)
{
    FontObjectCache* cache = TheFontObjectCache();
    return cache ? static_cast<FontObject*>(cache->Lookup(&descriptor)) : nullptr;
}

int HasFontObject(const FontDescriptor& descriptor)
{
    const FontObjectCache* cache = FontObjectCacheSlot();
    return cache ? cache->Contains(&descriptor) : 0;
}

FontObjectCache* GetFontObjectCache()
{
    return FontObjectCacheSlot();
}

namespace {

SpecFontEntry* LookupSpecEntry(const lc::TypeSpec& spec, Fixed scale, OutputDevice* device,
                               OutputDevice* referenceDevice)
{
    if (!device || !referenceDevice)
        return nullptr;
    SpecFontCache* cache = GetPubSpecCache();
    if (!cache)
        return nullptr;
    const SpecFontKey key{&spec, scale, device, referenceDevice};
    return static_cast<SpecFontEntry*>(cache->Lookup(&key));
}

}  // namespace

FontObject* GetSpecFont(const lc::TypeSpec& spec, Fixed scale, OutputDevice* device,
                        OutputDevice* referenceDevice)
{
    SpecFontEntry* entry = LookupSpecEntry(spec, scale, device, referenceDevice);
    if (!entry)
        return nullptr;
    FontObject* font = FindFontObject(*entry->Descriptor());
    entry->ReleaseUse();
    return font;
}

FontObject* GetMeasuringFont(const lc::TypeSpec& spec)
{
    OutputDevice* target = GetTargetDevice();
    FontObject* font = GetSpecFont(spec, kFixedOne, target, target);
    SetMeasuringKerns(font ? font->GetKernTable() : nullptr);
    return font;
}

FontObject* GetDisplayFont(const lc::TypeSpec& spec)
{
    FontObject* font = GetSpecFont(spec, DisplayScale(), GetViewDevice(), GetTargetDevice());
    SetDisplayKerns(font ? font->GetKernTable() : nullptr);
    return font;
}

SpecFontEntry* GetDisplaySpecEntry(const lc::TypeSpec& spec)
{
    return LookupSpecEntry(spec, DisplayScale(), GetViewDevice(), GetTargetDevice());
}

SpecFontEntry* GetMeasuringSpecEntry(const lc::TypeSpec& spec)
{
    OutputDevice* target = GetTargetDevice();
    return LookupSpecEntry(spec, kFixedOne, target, target);
}

Fixed DisplayScale()
{
    const ViewServices* view = nullptr;
    std::int16_t zoom = 256;
    std::int16_t numY = 1;
    std::int16_t denY = 1;
    if (GetServices(&view) != lc::kNoErr)
        return kFixedOne;
    view->getViewScale(&zoom, &numY, &denY);
    if (!view->isPrinting())
        return zoom > 0 ? SlowFixDiv(256 * kFixedOne, std::int32_t{zoom} * kFixedOne)
                        : kFixedOne;
    const OutputDevice* device = GetViewDevice();
    if (!device || denY == 0)
        return kFixedOne;
    return SlowFixMult(SlowFixDiv(std::int32_t{numY} * kFixedOne,
                                  std::int32_t{device->DpiY()} * kFixedOne),
                       SlowFixDiv(1440 * kFixedOne, std::int32_t{denY} * kFixedOne));
}

void FlushFontCaches()
{
    DiscardLineImages();
    if (FontObjectCache* cache = FontObjectCacheSlot())
        cache->PurgeUnused();
    if (PubFonts* fonts = CurrentPubFonts(false); fonts && fonts->specCache)
        fonts->specCache->PurgeUnused();
}

void DestroyFontCaches()
{
    ClearRunFont();
    ClearKernSlots();
    delete FontObjectCacheSlot();
    FontObjectCacheSlot() = nullptr;
    ReleaseDeviceList();
}

// ---- the publication's record --------------------------------------------------------------

namespace {

// The devices of the current publication; one whose record holds none yet (its devices were
// set while it was being made, before it became current) uses the application's.
const PubFonts* DevicesRecord()
{
    const PubFonts* fonts = CurrentPubFonts(false);
    if (!fonts || (!fonts->view && !fonts->target))
        return &ThePubFonts().app;
    return fonts;
}

}  // namespace

OutputDevice* GetViewDevice()
{
    return DevicesRecord()->view;
}

OutputDevice* GetTargetDevice()
{
    return DevicesRecord()->target;
}

lc::ErrCode SetPubDevices(OutputDevice* view, OutputDevice* target)
{
    DiscardLineImages();
    PubFonts* fonts = CurrentPubFonts(true);
    if (!fonts)
        return lc::Fail(lc::kErrNoMemory);
    if (view)
        view->AddReference();
    if (target)
        target->AddReference();
    ReleaseShared(fonts->view);
    ReleaseShared(fonts->target);
    fonts->view = view;
    fonts->target = target;
    if (fonts->specCache)
        fonts->specCache->PurgeUnused();
    return lc::kNoErr;
}

SpecFontCache* GetPubSpecCache()
{
    PubFonts* fonts = CurrentPubFonts(true);
    if (!fonts)
        return nullptr;
    if (!fonts->specCache) {
        fonts->specCache = new SpecFontCache;
        if (!lc::toolbox::IsObjectConstructed(fonts->specCache)) {
            delete fonts->specCache;
            fonts->specCache = nullptr;
        }
    }
    return fonts->specCache;
}

std::uint32_t GetPubFontsMapped()
{
    const PubFonts* fonts = CurrentPubFonts(false);
    return fonts ? fonts->fontsMapped : 0;
}

void SetPubFontsMapped(std::uint32_t mapped)
{
    if (PubFonts* fonts = CurrentPubFonts(true))
        fonts->fontsMapped = mapped;
}

void ReleasePubFonts(std::uint32_t handle)
{
    std::vector<std::unique_ptr<PubFonts>>& pubs = ThePubFonts().pubs;
    for (auto it = pubs.begin(); it != pubs.end(); ++it)
        if ((*it)->handle == handle) {
            (*it)->Release();
            pubs.erase(it);
            return;
        }
}

void HandPubFontsTo(PubDocument* from, PubDocument* to)
{
    if (!from || !to || from == to)
        return;
    std::vector<std::unique_ptr<PubFonts>>& pubs = ThePubFonts().pubs;
    const auto of = [&](const PubDocument* doc) {
        return std::find_if(pubs.begin(), pubs.end(),
                            [doc](const std::unique_ptr<PubFonts>& p) { return p->document == doc; });
    };
    if (of(from) == pubs.end())
        return;
    if (auto own = of(to); own != pubs.end()) {
        (*own)->Release();
        pubs.erase(own);
    }
    PubFonts& record = **of(from);
    record.document = to;
    to->SetFonts(record.handle, 0);
    from->SetFonts(0, 0);
}

void ReleaseAppFonts()
{
    ThePubFonts().app.Release();
}

// ---- the run font --------------------------------------------------------------------------

const RunFontState& GetRunFont()
{
    return TheRunFont();
}

void ClearRunFont()
{
    RunFontState& run = TheRunFont();
    if (run.font)
        run.font->ReleaseUse();
    run = RunFontState{};
}

namespace {

// Byte 15 bit 0x10: the run is set vertically; byte 37 bit 0x02 turns that round.
constexpr std::uint8_t kSpecVertical = 0x10;
constexpr std::uint8_t kSpecForce = 0x01;
constexpr std::uint8_t kSpecNoBreak = 0x08;
constexpr std::uint8_t kOptionTurnVertical = 0x02;
constexpr std::int32_t kMaxLineTwips = 30240;   // 21 inches

std::int16_t TargetResolution()
{
    const std::uint16_t word = CurrentPub().settings.targetDeviceWord914;
    if (word != 0)
        return static_cast<std::int16_t>(word);
    const OutputDevice* target = GetTargetDevice();
    return target ? target->DpiY() : std::int16_t{1440};
}

}  // namespace

int SetRunFont(RunFontContext* context, std::int32_t position, bool replace)
{
    if (!context || !context->readRunSpec)
        return 0;
    lc::TypeSpec read{};
    if (!context->readRunSpec(context->data, position, &read))
        return 0;
    RunFontState& run = TheRunFont();
    context->runChanged = false;
    const bool force = (read.flags & kSpecForce) != 0;
    lc::TypeSpec copy = read;
    copy.flags = static_cast<std::uint8_t>(context->verticalText ? copy.flags | kSpecVertical
                                                                 : copy.flags & ~kSpecVertical);
    if (copy.optionFlags & kOptionTurnVertical)
        copy.flags ^= kSpecVertical;
    run.fontId = copy.font;
    run.script = lc::GetFontCodePage(copy.font);
    bool replaced = false;
    if (replace && run.script != 0 && context->replacementFont) {
        std::int16_t font = copy.font;
        std::uint16_t size = copy.size;
        if (context->replacementFont(context->data, copy.font, &font, &size)) {
            replaced = font != copy.font || size != copy.size;
            copy.font = font;
            copy.size = size;
        }
    }
    const bool same = run.font && lc::SameSpecBody(copy, run.spec);
    if (!same) {
        if (run.font)
            run.font->ReleaseUse();
        run.font = GetMeasuringFont(copy);
        run.spec = copy;
        run.widths = nullptr;
        run.kerns = nullptr;
        if (!run.font)
            return 0;
        // The font is in use, so its table stays locked: the address holds until release.
        run.widths = run.font->Widths()->Lock();
        run.font->Widths()->Unlock();
        run.size = read.size;
        run.kerns = run.font->GetKernTable();
        run.resolution = TargetResolution();
        std::int32_t ascent = run.font->Ascent();
        if (replaced) {
            if (FontObject* own = GetMeasuringFont(read)) {
                ascent = own->Ascent();
                own->ReleaseUse();
            }
            // The measuring kerns are the run font's again.
            SetMeasuringKerns(run.kerns);
        }
        run.script = lc::GetFontCodePage(run.spec.font);
        run.ascent = MulDivRound(ascent, 1440, run.resolution);
        context->trackAmount = 0;
        context->kernAmount = 0;
        if ((copy.kerning != 0 || copy.track != lc::kTrackNone) && context->computeTrack) {
            const std::int32_t horizontal = copy.setWidth == lc::kSetWidthNormal
                                                ? copy.size
                                                : MulDivRound(copy.size, copy.setWidth, 1000);
            context->computeTrack(context->data, copy, horizontal, &context->trackAmount,
                                  &context->kernAmount);
        }
        if (copy.baselineShift < 0) {
            if (copy.baselineShift < context->minWord13)
                context->minWord13 = copy.baselineShift;
        } else {
            if (run.size > context->maxSize)
                context->maxSize = run.size;
            if (copy.baselineShift > context->maxWord13)
                context->maxWord13 = copy.baselineShift;
        }
    }
    if (!same || force) {
        if (force)
            context->runChanged = true;
        context->maxLineWidth = MulDivRound(kMaxLineTwips, run.resolution, 1440);
        if (context->setupLine)
            context->setupLine(context->data, context->runChanged);
        context->breaksAllowed = (read.flags & kSpecNoBreak) == 0;
    }
    lc::ForgetFontCodePage();
    SelectRuleSet(&run.spec, run.font && run.font->ProportionalDbcs() != 0);
    return 1;
}
