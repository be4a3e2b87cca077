// Output devices and the metrics of a device's current font (FontDevice.h).
#include "compose/FontDevice.h"

#include "compose/FontObjects.h"
#include "compose/Rasteriser.h"

#include "foundation/DoubleByte.h"
#include "platform/toolbox/ObjList.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/services/ViewServices.h"

#include <cstring>

namespace {

// Keeps one counted device object for each set of driver, device and port names and reads widths
// and vertical metrics from whatever font a DC has selected. A lookup walks the shared list first
// and asks the page display for an information context only on a miss. The list holds a reference
// of its own, so a listed device outlives its callers until the list is released. Font selection
// goes through one function that chooses between the rasteriser and GDI, and the metric functions
// read the DC as it then stands, so the font must be selected before they are called.
void CopyName(char* field, const char* name)
{
    if (!name)
        return;
    const std::size_t length = strnlen(name, kDeviceNameSize - 1);
    std::memcpy(field, name, length);
    field[length] = '\0';
}

// The result can be null, so callers test it before using the pool.
const ViewServices* View()
{
    const ViewServices* view = nullptr;
    lc::IgnoreCode(GetServices(&view), "no page display: no information contexts");
    return view;
}

// Answers a reference to the pointer itself, so that callers can create the list on first use and
// set it back to null; a lookup after the release then starts a new list.
lc::toolbox::ObjList*& DeviceListSlot()
{
    static lc::toolbox::ObjList* list = nullptr;
    return list;
}

// Null and the empty string count as equal, which lets a null port match the empty name stored for
// it. Case matters.
bool SameText(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

}  // namespace

void FontSharedObject::Release()
{
    if (--m_references <= 0)
        delete this;
}

void ReleaseShared(FontSharedObject* object)
{
    if (object)
        object->Release();
}

OutputDevice::OutputDevice(HDC dc, const char* driver, const char* device, const char* port,
                           bool ownsDC)
    : m_hdc(dc), m_ownsDC(ownsDC)
{
    CopyName(m_driverName, driver);
    CopyName(m_deviceName, device);
    CopyName(m_portName, port);
    SetResolution(static_cast<std::int16_t>(GetDeviceCaps(dc, LOGPIXELSX)),
                  static_cast<std::int16_t>(GetDeviceCaps(dc, LOGPIXELSY)));
}

OutputDevice::~OutputDevice()
{
    delete m_selected;
    if (m_hdc != 0) {
        // The stock font replaces the device's last font before the DC goes back, because GDI must
        // not delete a font that is still selected into a DC. This happens for a DC the caller
        // owns as well.
        SelectObject(m_hdc, GetStockObject(DEVICE_DEFAULT_FONT));
        if (m_ownsDC)
            if (const ViewServices* view = View())
                view->releaseDeviceIC(m_hdc);
    }
}

void OutputDevice::SetResolution(std::int16_t dpiX, std::int16_t dpiY)
{
    // The stored value is at least 1: 0 or -5 becomes 1, 1440 stays as it is.
    m_dpiX = dpiX < 1 ? std::int16_t{1} : dpiX;
    m_dpiY = dpiY < 1 ? std::int16_t{1} : dpiY;
}

HFONT OutputDevice::SelectFont(HFONT font, const FontDescriptor* descriptor)
{
    const HFONT previous = SelectFontInto(m_hdc, font);
    delete m_selected;
    m_selected = descriptor ? descriptor->Clone() : nullptr;
    return previous;
}

OutputDevice* FindOrAddDevice(const char* driver, const char* device, const char* port)
{
    lc::toolbox::ObjList*& list = DeviceListSlot();
    if (!list) {
        list = new lc::toolbox::ObjList(4);
        if (!lc::toolbox::IsObjectConstructed(list)) {
            delete list;
            list = nullptr;
            return nullptr;
        }
    }
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        auto* listed = static_cast<OutputDevice*>(list->At(i));
        // The driver name is compared as the memory library compares texts; exactly here.
        if (SameText(listed->DeviceName(), device) && SameText(listed->DriverName(), driver) &&
            SameText(listed->PortName(), port)) {
            listed->AddReference();
            return listed;
        }
    }
    const ViewServices* view = View();
    const HDC dc = view ? view->getDeviceIC(device, driver, port) : 0;
    if (dc == 0)
        return nullptr;
    auto* made = new OutputDevice(dc, driver, device, port, true);
    // Once the object exists it owns the DC, so releasing it also gives the DC back. Only when no
    // object was made does the DC have to be returned directly.
    if (!lc::toolbox::IsObjectConstructed(made)) {
        if (made)
            made->Release();
        else
            view->releaseDeviceIC(dc);
        return nullptr;
    }
    // The list keeps the creation reference; the caller gets one of its own.
    if (list->InsertFirst(made) != lc::kNoErr) {
        // This drops the only reference, which destroys the device and returns its DC.
        made->Release();
        return nullptr;
    }
    made->AddReference();
    return made;
}

std::int32_t CountListedDevices()
{
    const lc::toolbox::ObjList* list = DeviceListSlot();
    return list ? list->Count() : 0;
}

void ReleaseDeviceList()
{
    lc::toolbox::ObjList*& list = DeviceListSlot();
    if (!list)
        return;
    while (list->Count() > 0) {
        auto* device = static_cast<OutputDevice*>(list->At(list->Count() - 1));
        // Taken off the list before the release, since the release may destroy the device.
        list->Remove(device);
        device->Release();
    }
    delete list;
    list = nullptr;
}

HFONT SelectFontInto(HDC dc, HFONT font)
{
    if (FrxIsActive()) {
        HFONT previous = 0;
        // A negative result means failure and is answered as 0, like a refused SelectObject.
        if (FrxSelectFont(dc, font, &previous) < 0)
            return 0;
        return previous;
    }
    return static_cast<HFONT>(SelectObject(dc, font));
}

bool MeasureWidths(HDC dc, std::int32_t widths[256])
{
    TEXTMETRICA tm{};
    const bool haveMetrics = GetTextMetricsA(dc, &tm) != FALSE;
    int measured[256] = {};
    bool ok = GetCharWidthA(dc, 0, 255, measured) != FALSE;
    // A variable-pitch ANSI font whose upper half comes back all alike did not really answer
    // (a device that reports one width for codes it cannot measure); Japanese systems are
    // exempt, their upper half is half-width kana of one width.
    if (ok && haveMetrics && tm.tmCharSet == ANSI_CHARSET &&
        (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0 && lc::GetCurCodePage() != 1) {
        bool allAlike = true;
        for (int c = 130; c <= 254 && allAlike; ++c)
            allAlike = measured[c] == measured[129];
        if (allAlike)
            ok = false;
    }
    if (!ok) {
        if (!haveMetrics)
            return false;
        for (int c = 0; c < 256; ++c) {
            const char one = static_cast<char>(c);
            SIZE extent{};
            // The overhang is taken off single-byte codes only: an extent of 9 with an overhang of
            // 1 gives 8, while a lead byte keeps 9. A failed or zero extent falls back to the
            // average width less the overhang.
            if (GetTextExtentPointA(dc, &one, 1, &extent) && extent.cx != 0)
                widths[c] = IsDBCSLeadByte(static_cast<BYTE>(c)) ? extent.cx
                                                                 : extent.cx - tm.tmOverhang;
            else
                widths[c] = tm.tmAveCharWidth - tm.tmOverhang;
        }
        return true;
    }
    for (int c = 0; c < 256; ++c) {
        widths[c] = measured[c];
        // A zero width is left alone, so subtracting the overhang cannot turn it negative.
        if (haveMetrics && tm.tmOverhang != 0 && widths[c] != 0 &&
            !IsDBCSLeadByte(static_cast<BYTE>(c)))
            widths[c] -= tm.tmOverhang;
    }
    return true;
}

namespace {

// Whether the DC's selected font is a vertical face: its LOGFONT read by selecting the stock
// system font for a moment.
bool SelectedFontIsVertical(HDC dc)
{
    // Selecting another font is what yields the handle of the current one; it must be selected
    // back before returning, or later metrics would describe the system font.
    const HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (previous == 0)
        return false;
    LOGFONTA lf{};
    const bool read = GetObjectA(previous, sizeof lf, &lf) > 0;
    SelectObject(dc, previous);
    return read && lf.lfFaceName[0] == '@';
}

}  // namespace

std::int32_t GetAscent(HDC dc)
{
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm))
        return 0;
    // With ascent 14, descent 4 and internal leading 3, a horizontal face gives 11 here and 4 in
    // GetDescent, a vertical one 14 and 1. Both total 15, so the leading is removed exactly once;
    // the two functions must keep opposite choices.
    return SelectedFontIsVertical(dc) ? tm.tmAscent : tm.tmAscent - tm.tmInternalLeading;
}

std::int32_t GetDescent(HDC dc)
{
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm))
        return 0;
    return SelectedFontIsVertical(dc) ? tm.tmDescent - tm.tmInternalLeading : tm.tmDescent;
}
