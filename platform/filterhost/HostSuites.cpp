#include "platform/filterhost/HostSuites.h"

#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lc::filterhost {

using namespace lc::filter;

namespace {

struct HostHandle {
    std::vector<std::uint8_t> bytes;
    std::int32_t lockCount = 0;
    bool holdsDescriptor = false;
    Descriptor descriptor;
};

struct ReadState {
    Descriptor descriptor;
    std::size_t next = 0;
    const DescItem* current = nullptr;
    std::int16_t firstError = kFilterResultOk;
};

struct WriteState {
    Descriptor descriptor;
    std::int16_t firstError = kFilterResultOk;
};

// Handles larger than this are refused: a filter asking for more has a broken size.
constexpr std::int32_t kMaxHandleSize = 1 << 30;

struct Services {
    HandleTable<HostHandle> handles{lc::kFilterHostHandleSeed};
    HandleTable<ReadState> reads{lc::kFilterHostReadSeed};
    HandleTable<WriteState> writes{lc::kFilterHostWriteSeed};
    FaultInjector handleFaults;
    FaultInjector putFaults;
    HostScript script;
    HostRecord record;
    AdvanceStateHandler advanceHandler = nullptr;
    void* advanceContext = nullptr;
};

Services& TheServices()
{
    static Services services;
    return services;
}

// ---- display pixels ----
//
// The pixel map comes from a filter, so nothing in it is trusted: the rectangle must lie in the
// bounds, the rows must hold a row of pixels, and the planes must either sit inside one pixel's
// bytes (interleaved) or each hold a whole image (planar). Masks are not composited; the
// preview shows the colour planes.

// The most pixels a pixel map has each way, as the images filters run over.
constexpr std::int64_t kMaxDisplaySide = 32767;
// Rows converted and drawn per band, so that a large rectangle needs little memory.
constexpr std::int64_t kDisplayBandRows = 64;

struct DisplayLayout {
    const std::uint8_t* first = nullptr;  // plane 0 of the rectangle's top-left pixel
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t rowBytes = 0;
    std::int64_t colBytes = 0;
    std::int64_t planeBytes = 0;
    std::int32_t mode = 0;
};

int PlanesOfDisplayMode(std::int32_t mode)
{
    switch (mode) {
    case kFilterModeGrey: return 1;
    case kFilterModeRgb: return 3;
    case kFilterModeCmyk: return 4;
    default: return 0;
    }
}

bool ReadDisplayLayout(const FilterPixelMap& map, const FilterRect32& rect, std::int32_t dstRow,
                       std::int32_t dstCol, DisplayLayout* out)
{
    const int planes = PlanesOfDisplayMode(map.imageMode);
    const std::int64_t mapWidth = std::int64_t{map.bounds.right} - map.bounds.left;
    const std::int64_t mapHeight = std::int64_t{map.bounds.bottom} - map.bounds.top;
    const std::int64_t width = std::int64_t{rect.right} - rect.left;
    const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
    if (!map.baseAddr || planes == 0 || mapWidth < 0 || mapHeight < 0 ||
        mapWidth > kMaxDisplaySide || mapHeight > kMaxDisplaySide || width < 0 || height < 0 ||
        rect.left < map.bounds.left || rect.top < map.bounds.top ||
        rect.right > map.bounds.right || rect.bottom > map.bounds.bottom)
        return false;
    const std::int64_t rowBytes = map.rowBytes, colBytes = map.colBytes;
    const std::int64_t planeBytes = planes > 1 ? map.planeBytes : 0;
    if (colBytes < 1 || rowBytes < 1 || mapWidth * colBytes > rowBytes)
        return false;
    if (planes > 1) {
        const bool interleaved = planeBytes >= 1 && (planes - 1) * planeBytes < colBytes;
        const bool planar = planeBytes >= rowBytes * mapHeight && planeBytes >= 1;
        if (!interleaved && !planar)
            return false;
    }
    // The drawn rectangle stays in the device's coordinates.
    if (dstCol + width > INT32_MAX || dstRow + height > INT32_MAX)
        return false;
    out->first = static_cast<const std::uint8_t*>(map.baseAddr) +
                 (rect.top - std::int64_t{map.bounds.top}) * rowBytes +
                 (rect.left - std::int64_t{map.bounds.left}) * colBytes;
    out->width = width;
    out->height = height;
    out->rowBytes = rowBytes;
    out->colBytes = colBytes;
    out->planeBytes = planeBytes;
    out->mode = map.imageMode;
    return true;
}

// One pixel as the bytes of a 32-bit DIB: blue, green, red, unused. CMYK holds ink values.
void DisplayPixel(const DisplayLayout& l, const std::uint8_t* pixel, std::uint8_t* bgrx)
{
    auto plane = [&](int p) -> int { return pixel[p * l.planeBytes]; };
    int r = 0, g = 0, b = 0;
    switch (l.mode) {
    case kFilterModeGrey: r = g = b = plane(0); break;
    case kFilterModeRgb:
        r = plane(0);
        g = plane(1);
        b = plane(2);
        break;
    default: {
        const int white = 255 - plane(3);
        r = ((255 - plane(0)) * white + 127) / 255;
        g = ((255 - plane(1)) * white + 127) / 255;
        b = ((255 - plane(2)) * white + 127) / 255;
        break;
    }
    }
    bgrx[0] = static_cast<std::uint8_t>(b);
    bgrx[1] = static_cast<std::uint8_t>(g);
    bgrx[2] = static_cast<std::uint8_t>(r);
    bgrx[3] = 0;
}

bool DrawDisplayBands(const DisplayLayout& l, std::int32_t dstRow, std::int32_t dstCol, HDC dc)
{
    if (l.width == 0 || l.height == 0)
        return true;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(l.width * 4 * kDisplayBandRows));
    for (std::int64_t top = 0; top < l.height; top += kDisplayBandRows) {
        const std::int64_t rows = std::min(kDisplayBandRows, l.height - top);
        for (std::int64_t y = 0; y < rows; ++y) {
            const std::uint8_t* row = l.first + (top + y) * l.rowBytes;
            std::uint8_t* to = bits.data() + y * l.width * 4;
            for (std::int64_t x = 0; x < l.width; ++x)
                DisplayPixel(l, row + x * l.colBytes, to + x * 4);
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = static_cast<LONG>(l.width);
        info.bmiHeader.biHeight = -static_cast<LONG>(rows);  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const int w = static_cast<int>(l.width), h = static_cast<int>(rows);
        if (StretchDIBits(dc, dstCol, static_cast<int>(dstRow + top), w, h, 0, 0, w, h,
                          bits.data(), &info, DIB_RGB_COLORS, SRCCOPY) == 0)
            return false;  // a stale or unknown DC
    }
    return true;
}

// ---- handle suite ----

FilterHandle NewHandleProc(std::int32_t size)
{
    Services& s = TheServices();
    if (size < 0 || size > kMaxHandleSize || s.handleFaults.ShouldFail()) {
        IgnoreCode(Fail(kFilterErrMemory), "the suite answers 0 for a failed new handle");
        return 0;
    }
    auto handle = std::make_unique<HostHandle>();
    handle->bytes.assign(static_cast<std::size_t>(size), 0);
    return s.handles.Add(std::move(handle));
}

void DisposeHandleProc(FilterHandle handle)
{
    if (handle != 0)
        IgnoreCode(TheServices().handles.Remove(handle), "disposing an unknown handle is a no-op");
}

std::int32_t GetSizeProc(FilterHandle handle)
{
    HostHandle* entry = TheServices().handles.Lookup(handle);
    return entry ? static_cast<std::int32_t>(entry->bytes.size()) : 0;
}

std::int16_t SetSizeProc(FilterHandle handle, std::int32_t newSize)
{
    HostHandle* entry = TheServices().handles.Lookup(handle);
    if (!entry || newSize < 0)
        return Fail(kFilterErrParam);
    // A locked handle's bytes must stay where the filter's pointer is.
    if (entry->lockCount > 0)
        return Fail(kFilterErrParam);
    if (newSize > kMaxHandleSize)
        return Fail(kFilterErrMemory);
    entry->bytes.resize(static_cast<std::size_t>(newSize), 0);
    return kFilterResultOk;
}

void* LockHandleProc(FilterHandle handle, std::uint8_t /*moveHigh*/)
{
    HostHandle* entry = TheServices().handles.Lookup(handle);
    if (!entry)
        return nullptr;
    ++entry->lockCount;
    // An empty handle still locks to a valid address.
    if (entry->bytes.empty())
        entry->bytes.reserve(1);
    return entry->bytes.data();
}

void UnlockHandleProc(FilterHandle handle)
{
    HostHandle* entry = TheServices().handles.Lookup(handle);
    if (entry && entry->lockCount > 0)
        --entry->lockCount;
}

// ---- read suite ----

FilterReadDescriptor OpenReadProc(FilterHandle descriptor, const std::uint32_t* /*keyArray*/)
{
    Services& s = TheServices();
    HostHandle* entry = s.handles.Lookup(descriptor);
    if (!entry || !entry->holdsDescriptor)
        return 0;
    auto state = std::make_unique<ReadState>();
    state->descriptor = entry->descriptor;
    return s.reads.Add(std::move(state));
}

std::int16_t CloseReadProc(FilterReadDescriptor descriptor)
{
    std::unique_ptr<ReadState> state = TheServices().reads.Take(descriptor);
    if (!state)
        return Fail(kFilterErrParam);
    return state->firstError;
}

std::uint8_t GetKeyProc(FilterReadDescriptor descriptor, std::uint32_t* key, std::uint32_t* type,
                        std::int32_t* flags)
{
    ReadState* state = TheServices().reads.Lookup(descriptor);
    if (!state || state->next >= state->descriptor.items.size())
        return 0;
    state->current = &state->descriptor.items[state->next++];
    const DescItem& item = *state->current;
    if (key)
        *key = item.key;
    if (type) {
        switch (item.kind) {
        case DescKind::Integer: *type = kDescTypeInteger; break;
        case DescKind::Float: *type = kDescTypeFloat; break;
        case DescKind::Boolean: *type = kDescTypeBoolean; break;
        case DescKind::Alias: *type = kDescTypeAlias; break;
        case DescKind::Enumerated: *type = item.enumType; break;
        case DescKind::Object: *type = kDescTypeObject; break;
        }
    }
    if (flags)
        *flags = 0;
    return 1;
}

// The item the last getKey delivered when it has `kind`; else records the error and answers null.
const DescItem* CurrentItem(FilterReadDescriptor descriptor, DescKind kind, std::int16_t* error,
                            const void* out)
{
    ReadState* state = TheServices().reads.Lookup(descriptor);
    *error = kFilterResultOk;
    if (!state) {
        *error = Fail(kFilterErrParam);
        return nullptr;
    }
    if (!out || !state->current || state->current->kind != kind) {
        *error = Fail(kFilterErrParam);
        if (state->firstError == kFilterResultOk)
            state->firstError = *error;
        return nullptr;
    }
    return state->current;
}

void NoteReadError(FilterReadDescriptor descriptor, std::int16_t error)
{
    ReadState* state = TheServices().reads.Lookup(descriptor);
    if (state && state->firstError == kFilterResultOk)
        state->firstError = error;
}

std::int16_t GetIntegerProc(FilterReadDescriptor descriptor, std::int32_t* value)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Integer, &error, value);
    if (item)
        *value = item->integer;
    return error;
}

std::int16_t GetFloatProc(FilterReadDescriptor descriptor, double* value)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Float, &error, value);
    if (item)
        *value = item->number;
    return error;
}

std::int16_t GetBooleanProc(FilterReadDescriptor descriptor, std::uint8_t* value)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Boolean, &error, value);
    if (item)
        *value = item->boolean ? 1 : 0;
    return error;
}

// A new handle holding `path` and its terminator.
FilterHandle NewPathHandle(const std::string& path)
{
    const FilterHandle handle = NewHandleProc(static_cast<std::int32_t>(path.size() + 1));
    if (HostHandle* entry = TheServices().handles.Lookup(handle))
        std::memcpy(entry->bytes.data(), path.c_str(), path.size() + 1);
    return handle;
}

std::int16_t GetAliasProc(FilterReadDescriptor descriptor, FilterHandle* alias)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Alias, &error, alias);
    if (!item)
        return error;
    *alias = NewPathHandle(item->path);
    if (*alias == 0) {
        NoteReadError(descriptor, kFilterErrMemory);
        return kFilterErrMemory;
    }
    return kFilterResultOk;
}

std::int16_t GetEnumeratedProc(FilterReadDescriptor descriptor, std::uint32_t* value)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Enumerated, &error, value);
    if (item)
        *value = item->enumValue;
    return error;
}

std::int16_t GetObjectProc(FilterReadDescriptor descriptor, std::uint32_t* classId,
                           FilterHandle* object)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Object, &error, object);
    if (!item)
        return error;
    if (classId)
        *classId = item->classId;
    *object = NewDescriptorHandle(item->object);
    if (*object == 0) {
        NoteReadError(descriptor, kFilterErrMemory);
        return kFilterErrMemory;
    }
    return kFilterResultOk;
}

std::int16_t GetPinnedIntegerProc(FilterReadDescriptor descriptor, std::int32_t min,
                                  std::int32_t max, std::int32_t* value)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Integer, &error, value);
    if (!item)
        return error;
    if (min > max) {
        NoteReadError(descriptor, kFilterErrParam);
        return Fail(kFilterErrParam);
    }
    *value = std::clamp(item->integer, min, max);
    return kFilterResultOk;
}

std::int16_t GetPinnedFloatProc(FilterReadDescriptor descriptor, const double* min,
                                const double* max, double* value)
{
    std::int16_t error;
    const DescItem* item = CurrentItem(descriptor, DescKind::Float, &error, value);
    if (!item)
        return error;
    if (!min || !max || *min > *max) {
        NoteReadError(descriptor, kFilterErrParam);
        return Fail(kFilterErrParam);
    }
    *value = std::clamp(item->number, *min, *max);
    return kFilterResultOk;
}

// Value types this host does not store: every get of them is a get of the wrong type.
std::int16_t NotStored(FilterReadDescriptor descriptor)
{
    NoteReadError(descriptor, kFilterErrParam);
    return Fail(kFilterErrParam);
}
std::int16_t GetUnitFloatProc(FilterReadDescriptor d, std::uint32_t*, double*) { return NotStored(d); }
std::int16_t GetTextProc(FilterReadDescriptor d, FilterHandle*) { return NotStored(d); }
std::int16_t GetClassProc(FilterReadDescriptor d, std::uint32_t*) { return NotStored(d); }
std::int16_t GetSimpleReferenceProc(FilterReadDescriptor d, void*) { return NotStored(d); }
std::int16_t GetCountProc(FilterReadDescriptor d, std::uint32_t*) { return NotStored(d); }
std::int16_t GetStringProc(FilterReadDescriptor d, std::uint8_t*) { return NotStored(d); }
std::int16_t GetPinnedUnitFloatProc(FilterReadDescriptor d, const double*, const double*,
                                    std::uint32_t*, double*)
{
    return NotStored(d);
}

// ---- write suite ----

FilterWriteDescriptor OpenWriteProc()
{
    return TheServices().writes.Add(std::make_unique<WriteState>());
}

// Every put's outcome passes here. The first failure stays the descriptor's error, so a later
// successful put cannot hide it when the descriptor is closed.
std::int16_t NotePut(WriteState* state, std::int16_t error)
{
    if (state && error != kFilterResultOk && state->firstError == kFilterResultOk)
        state->firstError = error;
    return error;
}

// The open descriptor, or null with *error set; an armed put fault fails the put here.
WriteState* PutTarget(FilterWriteDescriptor descriptor, std::int16_t* error)
{
    Services& s = TheServices();
    WriteState* state = s.writes.Lookup(descriptor);
    *error = kFilterResultOk;
    if (!state)
        *error = Fail(kFilterErrParam);
    else if (s.putFaults.ShouldFail())
        *error = NotePut(state, Fail(kFilterErrMemory));
    return *error == kFilterResultOk ? state : nullptr;
}

std::int16_t CloseWriteProc(FilterWriteDescriptor descriptor, FilterHandle* result)
{
    std::unique_ptr<WriteState> state = TheServices().writes.Take(descriptor);
    if (!state)
        return Fail(kFilterErrParam);
    if (!result)
        return Fail(kFilterErrParam);
    *result = NewDescriptorHandle(state->descriptor);
    if (*result == 0)
        return state->firstError != kFilterResultOk ? state->firstError : Fail(kFilterErrMemory);
    return state->firstError;
}

std::int16_t PutIntegerProc(FilterWriteDescriptor descriptor, std::uint32_t key, std::int32_t value)
{
    std::int16_t error;
    if (WriteState* state = PutTarget(descriptor, &error))
        state->descriptor.Put(DescItem::MakeInteger(key, value));
    return error;
}

std::int16_t PutFloatProc(FilterWriteDescriptor descriptor, std::uint32_t key, const double* value)
{
    std::int16_t error;
    WriteState* state = PutTarget(descriptor, &error);
    if (!state)
        return error;
    if (!value)
        return NotePut(state, Fail(kFilterErrParam));
    state->descriptor.Put(DescItem::MakeFloat(key, *value));
    return kFilterResultOk;
}

std::int16_t PutBooleanProc(FilterWriteDescriptor descriptor, std::uint32_t key, std::uint8_t value)
{
    std::int16_t error;
    if (WriteState* state = PutTarget(descriptor, &error))
        state->descriptor.Put(DescItem::MakeBoolean(key, value != 0));
    return error;
}

std::int16_t PutAliasProc(FilterWriteDescriptor descriptor, std::uint32_t key, FilterHandle alias)
{
    std::int16_t error;
    WriteState* state = PutTarget(descriptor, &error);
    if (!state)
        return error;
    const HostHandle* entry = TheServices().handles.Lookup(alias);
    if (!entry)
        return NotePut(state, Fail(kFilterErrParam));
    // The path ends at its terminator or at the end of the handle, whichever comes first.
    const auto end = std::find(entry->bytes.begin(), entry->bytes.end(), std::uint8_t{0});
    state->descriptor.Put(DescItem::MakeAlias(key, std::string(entry->bytes.begin(), end)));
    return kFilterResultOk;
}

std::int16_t PutEnumeratedProc(FilterWriteDescriptor descriptor, std::uint32_t key,
                               std::uint32_t type, std::uint32_t value)
{
    std::int16_t error;
    if (WriteState* state = PutTarget(descriptor, &error))
        state->descriptor.Put(DescItem::MakeEnumerated(key, type, value));
    return error;
}

std::int16_t PutObjectProc(FilterWriteDescriptor descriptor, std::uint32_t key,
                           std::uint32_t classId, FilterHandle object)
{
    std::int16_t error;
    WriteState* state = PutTarget(descriptor, &error);
    if (!state)
        return error;
    const HostHandle* entry = TheServices().handles.Lookup(object);
    if (!entry || !entry->holdsDescriptor)
        return NotePut(state, Fail(kFilterErrParam));
    state->descriptor.Put(DescItem::MakeObject(key, classId, entry->descriptor));
    return kFilterResultOk;
}

// Value types this host does not store.
std::int16_t PutNotStored(FilterWriteDescriptor descriptor)
{
    return NotePut(TheServices().writes.Lookup(descriptor), Fail(kFilterErrParam));
}
std::int16_t PutUnitFloatProc(FilterWriteDescriptor d, std::uint32_t, std::uint32_t, const double*)
{
    return PutNotStored(d);
}
std::int16_t PutTextProc(FilterWriteDescriptor d, std::uint32_t, FilterHandle) { return PutNotStored(d); }
std::int16_t PutClassProc(FilterWriteDescriptor d, std::uint32_t, std::uint32_t) { return PutNotStored(d); }
std::int16_t PutSimpleReferenceProc(FilterWriteDescriptor d, std::uint32_t, const void*)
{
    return PutNotStored(d);
}

// ---- property suite ----

std::int16_t GetPropertyProc(std::uint32_t, std::uint32_t, std::int32_t, std::intptr_t*, FilterHandle*)
{
    return Fail(kFilterErrPropertyUndefined);
}

std::int16_t SetPropertyProc(std::uint32_t, std::uint32_t, std::int32_t, std::intptr_t, FilterHandle)
{
    ++TheServices().record.propertySets;
    return kFilterResultOk;
}

}  // namespace

HandleProcs* HostHandleProcs()
{
    static HandleProcs procs{kHandleProcsVersion, kHandleProcsCount, NewHandleProc,
                             DisposeHandleProc,   GetSizeProc,       SetSizeProc,
                             LockHandleProc,      UnlockHandleProc};
    return &procs;
}

ReadDescriptorProcs* HostReadDescriptorProcs()
{
    static ReadDescriptorProcs procs{
        kReadDescriptorProcsVersion, kReadDescriptorProcsCount,
        OpenReadProc,      CloseReadProc,     GetKeyProc,         GetIntegerProc,
        GetFloatProc,      GetUnitFloatProc,  GetBooleanProc,     GetTextProc,
        GetAliasProc,      GetEnumeratedProc, GetClassProc,       GetSimpleReferenceProc,
        GetObjectProc,     GetCountProc,      GetStringProc,      GetPinnedIntegerProc,
        GetPinnedFloatProc, GetPinnedUnitFloatProc};
    return &procs;
}

WriteDescriptorProcs* HostWriteDescriptorProcs()
{
    static WriteDescriptorProcs procs{
        kWriteDescriptorProcsVersion, kWriteDescriptorProcsCount,
        OpenWriteProc,    CloseWriteProc,    PutIntegerProc, PutFloatProc,
        PutUnitFloatProc, PutBooleanProc,    PutTextProc,    PutAliasProc,
        PutEnumeratedProc, PutClassProc,     PutSimpleReferenceProc, PutObjectProc};
    return &procs;
}

PropertyProcs* HostPropertyProcs()
{
    static PropertyProcs procs{kPropertyProcsVersion, kPropertyProcsCount, GetPropertyProc,
                               SetPropertyProc};
    return &procs;
}

std::uint8_t HostTestAbort()
{
    Services& s = TheServices();
    const std::int32_t call = s.record.abortCalls++;
    return s.script.abortAfter >= 0 && call >= s.script.abortAfter ? 1 : 0;
}

void HostUpdateProgress(std::int32_t done, std::int32_t total)
{
    TheServices().record.progress.push_back(ProgressCall{done, total});
}

std::int16_t HostColorServices(ColorServicesInfo* info)
{
    Services& s = TheServices();
    ++s.record.colourRequests;
    if (!info || info->infoSize < static_cast<std::int32_t>(sizeof(ColorServicesInfo)) ||
        info->selector != kColorServicesChooseColor || info->resultSpace != kColorSpaceRgb)
        return Fail(kFilterErrParam);
    if (!s.script.hasColourAnswer)
        return kFilterErrUserCancel;
    // The scripted answer may lie outside what a component holds: clamp, never wrap.
    for (int i = 0; i < 3; ++i)
        info->colorComponents[i] =
            static_cast<std::uint16_t>(std::clamp(s.script.colourAnswer[i], 0, 65535));
    info->colorComponents[3] = 0;
    return kFilterResultOk;
}

std::int16_t HostDisplayPixels(const FilterPixelMap* source, const FilterRect32* srcRect,
                               std::int32_t dstRow, std::int32_t dstCol, HDC deviceContext)
{
    ++TheServices().record.displayCalls;
    DisplayLayout layout;
    if (!deviceContext || !source || !srcRect ||
        !ReadDisplayLayout(*source, *srcRect, dstRow, dstCol, &layout))
        return Fail(kFilterErrParam);
    return DrawDisplayBands(layout, dstRow, dstCol, deviceContext) ? kFilterResultOk
                                                                   : Fail(kFilterErrParam);
}

FilterHandle NewDescriptorHandle(const Descriptor& descriptor)
{
    Services& s = TheServices();
    if (s.handleFaults.ShouldFail())
        return 0;
    auto handle = std::make_unique<HostHandle>();
    handle->holdsDescriptor = true;
    handle->descriptor = descriptor;
    return s.handles.Add(std::move(handle));
}

ErrCode ReadDescriptorHandle(FilterHandle handle, Descriptor* out)
{
    const HostHandle* entry = TheServices().handles.Lookup(handle);
    if (!entry || !entry->holdsDescriptor)
        return Fail(kFilterErrParam);
    *out = entry->descriptor;
    return kNoErr;
}

std::size_t LiveHandleCount()
{
    return TheServices().handles.Count();
}

FaultInjector& HostHandleFaults()
{
    return TheServices().handleFaults;
}

FaultInjector& HostPutFaults()
{
    return TheServices().putFaults;
}

HostScript& CurrentHostScript()
{
    return TheServices().script;
}

HostRecord& CurrentHostRecord()
{
    return TheServices().record;
}

void ResetHostScript()
{
    TheServices().script = HostScript{};
}

void ResetHostRecord()
{
    TheServices().record = HostRecord{};
}

void SetAdvanceStateHandler(AdvanceStateHandler handler, void* context)
{
    Services& s = TheServices();
    s.advanceHandler = handler;
    s.advanceContext = context;
}

std::int16_t HostAdvanceState()
{
    Services& s = TheServices();
    if (!s.advanceHandler)
        return Fail(kFilterErrParam);
    return s.advanceHandler(s.advanceContext);
}

}  // namespace lc::filterhost
