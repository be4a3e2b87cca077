// Output devices of the font machinery: the counted object base that devices and cache entries
// share, one OutputDevice per device context (a display or a printer information context),
// the program-wide device list, and the metrics read from a device's current font.
//
//   OutputDevice* device = FindOrAddDevice("DISPLAY", "DISPLAY", nullptr);   // one reference
//   if (!device) return kErrNoMemory;
//   ... descriptors and fonts made for device ...
//   ReleaseShared(device);
//
// A device's DC comes from the page display's pool of information contexts (ViewServices
// getDeviceIC) and goes back there when the last reference goes. Resolutions are the DC's
// LOGPIXELS until the target-device code sets them (a printer target measures in twips, 1440 to
// the inch). All calls are made from the user-interface thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

class FontDescriptor;

// A toolbox object with a reference count: made with one reference, destroyed when the last
// one is released.
class FontSharedObject : public lc::toolbox::Object {
public:
    void AddReference() { ++m_references; }
    // Drops one reference; the last one destroys the object (the pointer is then dead).
    void Release();
    [[nodiscard]] std::int32_t References() const { return m_references; }

protected:
    FontSharedObject() = default;
    ~FontSharedObject() override = default;

private:
    std::int32_t m_references = 1;
};

// Releases one reference of `object`; nothing for null.
void ReleaseShared(FontSharedObject* object);

inline constexpr std::size_t kDeviceNameSize = 256;

class OutputDevice : public FontSharedObject {
public:
    // A device over `dc` with the three names (null: empty; cut to 255 bytes), its
    // resolutions read from the DC. With ownsDC the DC goes back to the information-context
    // pool when the device is destroyed; without it the DC stays the caller's.
    OutputDevice(HDC dc, const char* driver, const char* device, const char* port, bool ownsDC);
    // The device default font selected back into the DC, the held descriptor destroyed, the
    // DC given back to the pool when it came from there.
    ~OutputDevice() override;

    [[nodiscard]] HDC Dc() const { return m_hdc; }
    [[nodiscard]] const char* DriverName() const { return m_driverName; }
    [[nodiscard]] const char* DeviceName() const { return m_deviceName; }
    [[nodiscard]] const char* PortName() const { return m_portName; }
    [[nodiscard]] std::int16_t DpiX() const { return m_dpiX; }
    [[nodiscard]] std::int16_t DpiY() const { return m_dpiY; }
    // The resolutions the device measures in (values below 1 are taken as 1).
    void SetResolution(std::int16_t dpiX, std::int16_t dpiY);

    // Selects `font` into the DC (through the rasteriser when it runs) and keeps a clone of
    // `descriptor` (may be null) as the font last selected; answers the font that was
    // selected before, 0 when the DC refused.
    HFONT SelectFont(HFONT font, const FontDescriptor* descriptor);
    // The descriptor of the font last selected through SelectFont; null when none.
    [[nodiscard]] const FontDescriptor* SelectedDescriptor() const { return m_selected; }

private:
    HDC m_hdc;
    FontDescriptor* m_selected = nullptr;
    char m_driverName[kDeviceNameSize] = {};
    char m_deviceName[kDeviceNameSize] = {};
    char m_portName[kDeviceNameSize] = {};
    std::int16_t m_dpiY = 1;
    std::int16_t m_dpiX = 1;
    bool m_ownsDC;
};

// The device with these names, its reference count raised; made and listed when missing. A
// listed device matches when its device name equals `device` exactly (null matches only an
// empty name), its driver name equals `driver` and its port name equals `port`. Null when the
// page display gives no information context for the names or memory is short.
[[nodiscard]] OutputDevice* FindOrAddDevice(const char* driver, const char* device,
                                            const char* port);
// The number of devices listed (tests).
[[nodiscard]] std::int32_t CountListedDevices();
// Drops the list's references (shutdown); devices still held elsewhere live on unlisted.
void ReleaseDeviceList();

// Selects `font` into `dc`: through the rasteriser when it runs, else SelectObject. Answers the
// previous font (0 on failure).
HFONT SelectFontInto(HDC dc, HFONT font);

// ---- metrics of a DC's current font (in its logical units) ----

// The widths of codes 0-255 of the DC's font into widths[256]: the font's own widths, or code
// by code from text extents when the device's table cannot be trusted. False when even the
// extents cannot be read (the widths are then those of the fallback, possibly 0).
bool MeasureWidths(HDC dc, std::int32_t widths[256]);
// Ascent and descent of the DC's font: without the internal leading above the baseline, or
// below it for a vertical ('@') face. 0 when the metrics cannot be read.
[[nodiscard]] std::int32_t GetAscent(HDC dc);
[[nodiscard]] std::int32_t GetDescent(HDC dc);
