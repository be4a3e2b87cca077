/*
 * Offers plug-ins general services: zeroed memory, a value and events for the running Addition,
 * access to parameter blocks, and the view's origin, zero point and coordinate conversions. The
 * memory calls share one process-wide map, and a pointer it does not hold is neither freed nor
 * grown. The running Addition is asked for once, at construction, so the object must be made while
 * that Addition runs for its value and event calls to work. The origin and zero-point calls need
 * an open view; the conversions make no such check.
 */
#include "plugins/interfaces/UtilityInterface.h"

#include "plugins/commands/HandlerFrame.h"

#include "platform/plugmgr/AdditionSet.h"
#include "store/OpenPubList.h"
#include "tools/ToolState.h"
#include "view/ViewTransform.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace {

// The blocks handed out, with their sizes: only these are freed or grown.
std::map<const void*, std::uint32_t>& Blocks()
{
    // Kept outside the class, so blocks outlive the object that made them and can be freed or
    // grown through another.
    static std::map<const void*, std::uint32_t> blocks;
    return blocks;
}

// The public parameter types of GetParmValue (0-5) as block types.
constexpr std::int16_t kPublicTypes[] = {kXShort, kXHandle, kXLong, 1, kXString, kXBool};

bool ViewOpen() { return CurrentToolState() != 1 && CountOpenPubs() > 0; }

// These two translate between the plug-ins' x, y and the program's h, v points. Neither tests its
// pointer, so callers do that first.
ShortPoint In(const LCSHORTPOINT* p) { return ShortPoint{p->x, p->y}; }
void Out(const ShortPoint& p, LCSHORTPOINT* out) { *out = LCSHORTPOINT{p.h, p.v}; }

class Utility final : public UtilityIface {
public:
    Utility() : m_addition(LCRunningAddition()) {}

    void Release(std::int32_t flags) override
    {
        // Only bit 0 destroys the object: 1 and 3 do, 0 and 2 leave it alive. The story-text
        // interface differs, as its Release ignores the flags.
        if (flags & 1)
            delete this;
    }
    void* AllocMemory(std::uint32_t size) override
    {
        // Zero is refused, so no entry in the map has size 0.
        if (size == 0)
            return nullptr;
        void* block = std::calloc(1, size);
        if (block)
            Blocks()[block] = size;
        return block;
    }
    void FreeMemory(void* block) override
    {
        // A pointer not handed out here is not ours to free.
        const auto at = Blocks().find(block);
        // Null ends here as well, since it is never entered in the map.
        if (at == Blocks().end())
            return;
        Blocks().erase(at);
        std::free(block);
    }
    void* ReallocMemory(void* block, std::uint32_t size) override
    {
        const auto at = Blocks().find(block);
        // Null does not act as a fresh allocation, nor size 0 as a free; in both cases an existing
        // block stays valid.
        if (!block || at == Blocks().end() || size == 0)
            return nullptr;
        // Read now, because the erase below ends the iterator's life.
        const std::uint32_t old = at->second;
        void* grown = std::realloc(block, size);
        // A failed realloc leaves the old block alive, and its entry is still in the map, so the
        // caller can go on using and freeing it.
        if (!grown)
            return nullptr;
        // Erased before the new entry is written: a block grown in place keeps its address, and
        // erasing afterwards would remove the new entry.
        Blocks().erase(at);
        // Keeps the promise of zeroed memory for the added part: growing from 16 to 24 clears
        // bytes 16 to 23. Shrinking clears nothing.
        if (size > old)
            std::memset(static_cast<char*>(grown) + old, 0, size - old);
        Blocks()[grown] = size;
        return grown;
    }
    // One process holds the program and its resources: there are no instance handles.
    void* GetProgramInstance() override { return nullptr; }
    void* GetResourceInstance() override { return nullptr; }
    lc::ErrCode SetAdditionValue(std::uint32_t value) override
    {
        return m_addition && LCSetAdditionValue(m_addition, value) ? lc::kNoErr : lc::kErrRefused;
    }
    std::uint32_t GetAdditionValue() override
    {
        std::uint32_t value = 0;
        // A result of 0 can mean a stored 0, no Addition or a failed read; the caller cannot tell
        // them apart.
        return m_addition && LCGetAdditionValue(m_addition, &value) ? value : 0;
    }
    std::uint16_t GetInterfaceVersion() override { return kUtilityVersion; }
    // Made outside any Addition, there is nobody to deliver the event to.
    lc::ErrCode RegisterEvent(std::int32_t event) override
    {
        return m_addition ? LCRegisterAdditionEvent(m_addition, event) : lc::kErrRefused;
    }
    lc::ErrCode UnregisterEvent(std::int32_t event) override
    {
        return m_addition ? LCUnregisterAdditionEvent(m_addition, event) : lc::kErrRefused;
    }
    lc::ErrCode LockParms(XLCData* block, void* buffer, std::uint32_t length) override
    {
        if (!block || !buffer)
            return kErrBadValue;
        return block->Lock(buffer, length);
    }
    const void* GetParmAddress(XLCData* block, std::int16_t index) override
    {
        return block ? block->DataAt(index) : nullptr;
    }
    void ReleaseParmData(XLCData* block) override
    {
        if (block)
            block->Release();
    }
    lc::ErrCode GetParmValue(XLCData* block, std::int16_t index, std::int16_t type,
                             void* out) override
    {
        // The type indexes a table of six entries, so the range must be checked before the lookup.
        if (!block || !out || type < 0 || type > 5)
            return kErrBadValue;
        const std::int16_t blockType = kPublicTypes[type];
        // The caller's buffer needs 2 bytes for a short or a bool and 4 for the other types,
        // except type 4, which stores a pointer and needs room for a whole one.
        const std::size_t capacity = blockType == kXShort || blockType == kXBool ? 2 : 4;
        if (blockType == kXString) {
            // The caller's buffer has no length: the text is read in place.
            const char* text = block->StringAt(index);
            if (!text)
                return kXErrNoValue;
            *static_cast<const char**>(out) = text;
            return lc::kNoErr;
        }
        return block->GetParm(index, blockType, out, capacity);
    }
    lc::ErrCode SetViewOrigin(const LCLONGPOINT* in, LCLONGPOINT* previous) override
    {
        if (!ViewOpen())
            return kErrNotAvailable;
        if (!in)
            return kErrBadValue;
        // The old origin comes back packed, x in the low word and y in the high one; the casts
        // restore the signs, so 0xFFFE0005 means x 5, y -2. The input is read before previous is
        // written, so both may name the same point.
        const std::uint32_t was = ::SetViewOrigin(static_cast<std::int16_t>(in->x),
                                                  static_cast<std::int16_t>(in->y));
        if (previous)
            *previous = LCLONGPOINT{static_cast<std::int16_t>(was & 0xFFFF),
                                    static_cast<std::int16_t>(was >> 16)};
        return lc::kNoErr;
    }
    lc::ErrCode GetViewOrigin(LCLONGPOINT* origin, LCLONGPOINT* screen) override
    {
        if (!ViewOpen())
            return kErrNotAvailable;
        if (!origin && !screen)
            return kErrBadValue;
        // FIXME(plug-in views): the origin in screen coordinates needs the view window's
        // place on the screen; only the client origin is given.
        if (screen)
            return kErrNotAvailable;
        // Origin cannot be null here: one of the two pointers was given, and screen was not.
        const ViewTransform& view = CurrentViewTransform();
        *origin = LCLONGPOINT{view.originX, view.originY};
        return lc::kNoErr;
    }
    lc::ErrCode GetZeroPoint(LCLONGPOINT* zero) override
    {
        if (!ViewOpen())
            return kErrNotAvailable;
        // A null pointer is accepted, which makes the call a plain test for an open view.
        if (zero) {
            const ShortPoint at = ScriptZeroPoint();
            *zero = LCLONGPOINT{at.h, at.v};
        }
        return lc::kNoErr;
    }
    // The leading :: picks the free function in these forwards; without it the method's own name
    // would be found first and the call would recurse without end.
    std::int16_t PageToDeviceX(std::int16_t v) override { return ::PageToDeviceX(v); }
    std::int16_t PageToDeviceY(std::int16_t v) override { return ::PageToDeviceY(v); }
    std::int16_t DeviceToPageX(std::int16_t v) override { return ::DeviceToPageX(v); }
    std::int16_t DeviceToPageY(std::int16_t v) override { return ::DeviceToPageY(v); }
    std::int16_t LongPageToDeviceX(std::int32_t v) override { return ::LongPageToDeviceX(v); }
    std::int16_t LongPageToDeviceY(std::int32_t v) override { return ::LongPageToDeviceY(v); }
    std::int32_t DeviceToPageXLong(std::int16_t v) override { return ::DeviceToPageXLong(v); }
    std::int32_t DeviceToPageYLong(std::int16_t v) override { return ::DeviceToPageYLong(v); }
    std::int32_t PageToDeviceDistX(std::int16_t v) override { return ::PageToDeviceDistX(v); }
    std::int32_t PageToDeviceDistY(std::int16_t v) override { return ::PageToDeviceDistY(v); }
    std::int32_t DeviceToPageDistX(std::int16_t v) override { return ::DeviceToPageDistX(v); }
    std::int32_t DeviceToPageDistY(std::int16_t v) override { return ::DeviceToPageDistY(v); }
    std::int32_t ScaleToPageX(std::int32_t v) override { return ::ScaleToPageX(v); }
    std::int32_t ScaleToPageY(std::int32_t v) override { return ::ScaleToPageY(v); }
    void PagePointToDevice(const LCSHORTPOINT* in, LCSHORTPOINT* out) override
    {
        // A null on either side leaves the output as it was. The input is copied before the output
        // is written, so one point may serve as both, here and in the next two methods.
        if (!in || !out)
            return;
        const ShortPoint p = In(in);
        ShortPoint d{};
        ::PagePointToDevice(&p, &d);
        Out(d, out);
    }
    void DevicePointToPage(const LCSHORTPOINT* in, LCSHORTPOINT* out) override
    {
        if (!in || !out)
            return;
        const ShortPoint p = In(in);
        ShortPoint d{};
        ::DevicePointToPage(&p, &d);
        Out(d, out);
    }
    void PageVectorToDevice(const LCSHORTPOINT* in, LCSHORTPOINT* out) override
    {
        if (!in || !out)
            return;
        const ShortPoint p = In(in);
        ShortPoint d{};
        ::PageVectorToDevice(&p, &d);
        Out(d, out);
    }
    std::int16_t ScaleToDeviceX(std::int32_t v) override { return ::ScaleToDeviceX(v); }
    std::int16_t ScaleToDeviceY(std::int32_t v) override { return ::ScaleToDeviceY(v); }
    std::int32_t ScaleByViewX(std::int32_t v) override
    {
        const ViewTransform& t = CurrentViewTransform();
        // Half the denominator is added to round: with a ratio of 3/2, 5 gives (15 + 1) / 2 = 8.
        // The 64-bit product keeps large values from overflowing before the division, and a zero
        // denominator returns the value unscaled.
        return t.denX ? static_cast<std::int32_t>((static_cast<std::int64_t>(v) * t.numX + t.denX / 2) / t.denX)
                      : v;
    }
    std::int32_t ScaleByViewY(std::int32_t v) override
    {
        // The vertical ratio is kept apart from the horizontal one, so a change to the rounding
        // has to be made in both methods.
        const ViewTransform& t = CurrentViewTransform();
        return t.denY ? static_cast<std::int32_t>((static_cast<std::int64_t>(v) * t.numY + t.denY / 2) / t.denY)
                      : v;
    }

private:
    // Zero means no Addition was running; the value and event calls test for that before using it.
    std::uint32_t m_addition;
};

}  // namespace

UtilityIface* MakeUtilityInterface() { return new (std::nothrow) Utility; }

// Matches only the exact address handed out; a pointer into the middle of a block is not found.
bool IsUtilityBlock(const void* block) { return block && Blocks().count(block) != 0; }
