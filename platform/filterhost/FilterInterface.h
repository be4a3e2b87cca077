// The filter plug-in interface between a host and a filter library, in our 64-bit form: the
// records, the selectors and result codes, the call tables the host hands over, and the names
// every filter library exports. Host and filters are both our own libraries on 64-bit Linux, so
// the records keep the field order the filters expect with fixed-width types and natural
// alignment; pointers are real pointers. Handles given out by the host's suites are 32-bit ids.
//
// This header is shared by the host (platform/filterhost) and the filter shell: fields and
// names are only ever added, never renamed or reordered.
#pragma once

#include "platform/base/ByteOrder.h"

#include <cstddef>
#include <cstdint>

#include "platform/base/PlatformTypes.h"

namespace lc::filter {

// Four-character codes, most significant character first: FourCc("TxtT").
constexpr std::uint32_t FourCc(const char (&code)[5])
{
    return lc::CharCodeBE(code);
}

// ---- selectors and result codes ----------------------------------------------------------

inline constexpr std::int16_t kFilterSelectorAbout = 0;
inline constexpr std::int16_t kFilterSelectorParameters = 1;
inline constexpr std::int16_t kFilterSelectorPrepare = 2;
inline constexpr std::int16_t kFilterSelectorStart = 3;
inline constexpr std::int16_t kFilterSelectorContinue = 4;
inline constexpr std::int16_t kFilterSelectorFinish = 5;

inline constexpr std::int16_t kFilterResultOk = 0;
// The failure was already shown to the user (or the user cancelled the dialog).
inline constexpr std::int16_t kFilterResultReported = 1;
inline constexpr std::int16_t kFilterErrMemory = -108;
inline constexpr std::int16_t kFilterErrUserCancel = -128;
inline constexpr std::int16_t kFilterErrBadSelector = -30100;
inline constexpr std::int16_t kFilterErrBadMode = -30101;
// Host answers of the suites: a bad argument or a value of another type than asked for, and
// a property the host does not have.
inline constexpr std::int16_t kFilterErrParam = -50;
inline constexpr std::int16_t kFilterErrPropertyUndefined = -30901;

// imageMode values.
inline constexpr std::int16_t kFilterModeGrey = 1;
inline constexpr std::int16_t kFilterModeRgb = 3;
inline constexpr std::int16_t kFilterModeCmyk = 4;

// ---- small records ---------------------------------------------------------------------------

// Rectangles: four signed 16-bit values; empty when top >= bottom or left >= right.
struct FilterRect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};
static_assert(sizeof(FilterRect) == 8);

// 32-bit rectangle of the pixel map passed to displayPixels.
struct FilterRect32 {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
};
static_assert(sizeof(FilterRect32) == 16);

// v = rows (height), h = columns (width).
struct FilterPoint {
    std::int16_t v = 0;
    std::int16_t h = 0;
};
static_assert(sizeof(FilterPoint) == 4);

// 16-bit colour components 0..65535.
struct FilterRgbColor {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};
static_assert(sizeof(FilterRgbColor) == 6);

// The block FilterRecord::platformData and AboutRecord::platformData point to.
struct PlatformData {
    HWND hwnd = 0;  // the host's main window; 0 when the host runs without windows
};

// Passed instead of the FilterRecord with the about selector.
struct AboutRecord {
    PlatformData* platformData = nullptr;
    std::uint8_t reserved[244] = {};
};

// ---- handles and descriptors -----------------------------------------------------------------

// A host handle (handle suite) and the open descriptors of the read and write suites: ids into
// the host's tables, 0 = none.
using FilterHandle = std::uint32_t;
using FilterReadDescriptor = std::uint32_t;
using FilterWriteDescriptor = std::uint32_t;

// Value types reported by the read suite's getKey. An enumerated value reports its
// enumeration type instead (e.g. "TxtT").
inline constexpr std::uint32_t kDescTypeInteger = FourCc("long");
inline constexpr std::uint32_t kDescTypeFloat = FourCc("doub");
inline constexpr std::uint32_t kDescTypeBoolean = FourCc("bool");
inline constexpr std::uint32_t kDescTypeAlias = FourCc("Pth ");  // a plain path
inline constexpr std::uint32_t kDescTypeObject = FourCc("Objc");

// Handle suite, slot order.
struct HandleProcs {
    std::int16_t handleProcsVersion = 0;
    std::int16_t numHandleProcs = 0;
    FilterHandle (*newProc)(std::int32_t size) = nullptr;  // 0 when memory is short
    void (*disposeProc)(FilterHandle handle) = nullptr;
    std::int32_t (*getSizeProc)(FilterHandle handle) = nullptr;
    std::int16_t (*setSizeProc)(FilterHandle handle, std::int32_t newSize) = nullptr;
    void* (*lockProc)(FilterHandle handle, std::uint8_t moveHigh) = nullptr;  // null on failure
    void (*unlockProc)(FilterHandle handle) = nullptr;
};
inline constexpr std::int16_t kHandleProcsVersion = 1;
inline constexpr std::int16_t kHandleProcsCount = 6;

// Descriptor read suite, slot order. Each get reads the value of the key getKey delivered last.
// A get of the wrong type answers kFilterErrParam; the first error of an open descriptor is
// also kept and answered by closeReadDescriptorProc.
struct ReadDescriptorProcs {
    std::int16_t readDescriptorProcsVersion = 0;
    std::int16_t numReadDescriptorProcs = 0;
    // keyArray: the keys the filter expects, 0-terminated, or null; this host delivers every
    // key whatever it holds. Answers 0 when the handle holds no descriptor.
    FilterReadDescriptor (*openReadDescriptorProc)(FilterHandle descriptor,
                                                   const std::uint32_t* keyArray) = nullptr;
    std::int16_t (*closeReadDescriptorProc)(FilterReadDescriptor descriptor) = nullptr;
    std::uint8_t (*getKeyProc)(FilterReadDescriptor descriptor, std::uint32_t* key,
                               std::uint32_t* type, std::int32_t* flags) = nullptr;
    std::int16_t (*getIntegerProc)(FilterReadDescriptor descriptor, std::int32_t* value) = nullptr;
    std::int16_t (*getFloatProc)(FilterReadDescriptor descriptor, double* value) = nullptr;
    std::int16_t (*getUnitFloatProc)(FilterReadDescriptor descriptor, std::uint32_t* unit,
                                     double* value) = nullptr;
    std::int16_t (*getBooleanProc)(FilterReadDescriptor descriptor, std::uint8_t* value) = nullptr;
    std::int16_t (*getTextProc)(FilterReadDescriptor descriptor, FilterHandle* text) = nullptr;
    // A new handle holding the path bytes and a terminating NUL; the caller disposes it.
    std::int16_t (*getAliasProc)(FilterReadDescriptor descriptor, FilterHandle* alias) = nullptr;
    std::int16_t (*getEnumeratedProc)(FilterReadDescriptor descriptor,
                                      std::uint32_t* value) = nullptr;
    std::int16_t (*getClassProc)(FilterReadDescriptor descriptor, std::uint32_t* classId) = nullptr;
    std::int16_t (*getSimpleReferenceProc)(FilterReadDescriptor descriptor,
                                           void* reference) = nullptr;
    // A new handle holding the nested descriptor; open it with openReadDescriptorProc and
    // dispose it through the handle suite.
    std::int16_t (*getObjectProc)(FilterReadDescriptor descriptor, std::uint32_t* classId,
                                  FilterHandle* object) = nullptr;
    std::int16_t (*getCountProc)(FilterReadDescriptor descriptor, std::uint32_t* count) = nullptr;
    std::int16_t (*getStringProc)(FilterReadDescriptor descriptor, std::uint8_t* text255) = nullptr;
    // The value clamped to min..max.
    std::int16_t (*getPinnedIntegerProc)(FilterReadDescriptor descriptor, std::int32_t min,
                                         std::int32_t max, std::int32_t* value) = nullptr;
    std::int16_t (*getPinnedFloatProc)(FilterReadDescriptor descriptor, const double* min,
                                       const double* max, double* value) = nullptr;
    std::int16_t (*getPinnedUnitFloatProc)(FilterReadDescriptor descriptor, const double* min,
                                           const double* max, std::uint32_t* unit,
                                           double* value) = nullptr;
};
inline constexpr std::int16_t kReadDescriptorProcsVersion = 0;
inline constexpr std::int16_t kReadDescriptorProcsCount = 18;

// Descriptor write suite, slot order. A put under a key already present replaces its value.
// closeWriteDescriptorProc hands the finished descriptor over as a new handle and answers the
// first error of any put on that descriptor.
struct WriteDescriptorProcs {
    std::int16_t writeDescriptorProcsVersion = 0;
    std::int16_t numWriteDescriptorProcs = 0;
    FilterWriteDescriptor (*openWriteDescriptorProc)() = nullptr;  // 0 when memory is short
    std::int16_t (*closeWriteDescriptorProc)(FilterWriteDescriptor descriptor,
                                             FilterHandle* result) = nullptr;
    std::int16_t (*putIntegerProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                   std::int32_t value) = nullptr;
    std::int16_t (*putFloatProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                 const double* value) = nullptr;
    std::int16_t (*putUnitFloatProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                     std::uint32_t unit, const double* value) = nullptr;
    std::int16_t (*putBooleanProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                   std::uint8_t value) = nullptr;
    std::int16_t (*putTextProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                FilterHandle text) = nullptr;
    // The handle holds a NUL-terminated path; the caller keeps and disposes it.
    std::int16_t (*putAliasProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                 FilterHandle alias) = nullptr;
    std::int16_t (*putEnumeratedProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                      std::uint32_t type, std::uint32_t value) = nullptr;
    std::int16_t (*putClassProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                 std::uint32_t classId) = nullptr;
    std::int16_t (*putSimpleReferenceProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                           const void* reference) = nullptr;
    // `object` is a handle from closeWriteDescriptorProc; it is copied, the caller disposes it.
    std::int16_t (*putObjectProc)(FilterWriteDescriptor descriptor, std::uint32_t key,
                                  std::uint32_t classId, FilterHandle object) = nullptr;
};
inline constexpr std::int16_t kWriteDescriptorProcsVersion = 0;
inline constexpr std::int16_t kWriteDescriptorProcsCount = 12;

// FilterRecord::descriptorParameters.
struct PIDescriptorParameters {
    std::int16_t descriptorParametersVersion = 0;
    std::int16_t playInfo = 0;
    std::int16_t recordInfo = 0;
    FilterHandle descriptor = 0;  // played-back values; 0 when there is nothing to read
    WriteDescriptorProcs* writeDescriptorProcs = nullptr;
    ReadDescriptorProcs* readDescriptorProcs = nullptr;
};

// Property suite, slot order.
struct PropertyProcs {
    std::int16_t propertyProcsVersion = 0;
    std::int16_t numPropertyProcs = 0;
    std::int16_t (*getPropertyProc)(std::uint32_t signature, std::uint32_t key,
                                    std::int32_t index, std::intptr_t* simpleProperty,
                                    FilterHandle* complexProperty) = nullptr;
    std::int16_t (*setPropertyProc)(std::uint32_t signature, std::uint32_t key,
                                    std::int32_t index, std::intptr_t simpleProperty,
                                    FilterHandle complexProperty) = nullptr;
};
inline constexpr std::int16_t kPropertyProcsVersion = 1;
inline constexpr std::int16_t kPropertyProcsCount = 2;

// ---- colour services -------------------------------------------------------------------------

inline constexpr std::int16_t kColorServicesChooseColor = 0;
inline constexpr std::int16_t kColorSpaceRgb = 0;

// The request of the colour-services call. For a choose-colour request in RGB the components
// are bytes 0..255 on the way in; the answer is written back into them.
struct ColorServicesInfo {
    std::int32_t infoSize = 0;  // sizeof(ColorServicesInfo)
    std::int16_t selector = 0;
    std::int16_t sourceSpace = 0;
    std::int16_t resultSpace = 0;
    std::uint8_t resultGamutInfoValid = 0;
    std::uint8_t resultInGamut = 0;
    void* reservedSourceSpaceInfo = nullptr;
    void* reservedResultSpaceInfo = nullptr;
    std::uint16_t colorComponents[4] = {};
    void* reserved = nullptr;
    const std::uint8_t* pickerPrompt = nullptr;  // length-prefixed text; null = no prompt
};

// ---- pixel map of displayPixels ----------------------------------------------------------------

struct FilterPixelMask {
    FilterPixelMask* next = nullptr;
    void* maskData = nullptr;
    std::int32_t rowBytes = 0;
    std::int32_t colBytes = 0;
    std::int32_t maskDescription = 0;  // 0 transparency or layer mask, 4 inverted layer mask
};

struct FilterPixelMap {
    std::int32_t version = 1;
    FilterRect32 bounds;
    std::int32_t imageMode = 0;
    std::int32_t rowBytes = 0;
    std::int32_t colBytes = 0;
    std::int32_t planeBytes = 0;
    void* baseAddr = nullptr;
    void* mat = nullptr;
    FilterPixelMask* masks = nullptr;
    std::int32_t maskPhaseRow = 0;
    std::int32_t maskPhaseCol = 0;
};

// ---- callbacks -------------------------------------------------------------------------------

// Nonzero = the user asked to stop.
using FilterTestAbortProc = std::uint8_t (*)();
using FilterProgressProc = void (*)(std::int32_t done, std::int32_t total);
// Delivers inData/outData/maskData for the current rectangles at once.
using FilterAdvanceStateProc = std::int16_t (*)();
using FilterDisplayPixelsProc = std::int16_t (*)(const FilterPixelMap* source,
                                                 const FilterRect32* srcRect, std::int32_t dstRow,
                                                 std::int32_t dstCol, HDC deviceContext);
using FilterColorServicesProc = std::int16_t (*)(ColorServicesInfo* info);

// ---- the filter record -----------------------------------------------------------------------

struct FilterRecord {
    FilterTestAbortProc abortProc = nullptr;
    FilterProgressProc progressProc = nullptr;
    // The filter's persistent parameter block; the filter creates it when null and the host
    // hands the same value back on every later run of the library.
    void* parameters = nullptr;
    FilterPoint imageSize;
    std::int16_t planes = 0;
    FilterRect filterRect;
    FilterRgbColor background;  // written by the filter from backColor
    FilterRgbColor foreground;  // written by the filter from foreColor
    std::int32_t maxSpace = 0;
    std::int32_t bufferSpace = 0;
    FilterRect inRect;
    std::int16_t inLoPlane = 0;
    std::int16_t inHiPlane = 0;
    FilterRect outRect;
    std::int16_t outLoPlane = 0;
    std::int16_t outHiPlane = 0;
    // (top, left) of inRect, planes inLoPlane..inHiPlane interleaved; null for an empty rect.
    void* inData = nullptr;
    std::int32_t inRowBytes = 0;
    void* outData = nullptr;
    std::int32_t outRowBytes = 0;
    std::uint8_t isFloating = 0;
    std::uint8_t haveMask = 0;
    FilterRect maskRect;
    void* maskData = nullptr;
    std::int32_t maskRowBytes = 0;
    std::uint8_t backColor[4] = {};  // one byte per colour plane
    std::uint8_t foreColor[4] = {};
    std::int16_t imageMode = 0;
    PlatformData* platformData = nullptr;
    FilterDisplayPixelsProc displayPixels = nullptr;
    HandleProcs* handleProcs = nullptr;
    FilterAdvanceStateProc advanceState = nullptr;
    std::int16_t inputPadding = 0;
    std::int16_t outputPadding = 0;
    std::int16_t maskPadding = 0;
    FilterColorServicesProc colorServices = nullptr;
    std::int16_t inLayerPlanes = 0;
    std::int16_t inTransparencyMask = 0;
    std::int16_t inLayerMasks = 0;
    std::int16_t inInvertedLayerMasks = 0;
    std::int16_t outLayerPlanes = 0;
    std::int16_t outTransparencyMask = 0;
    std::int16_t outLayerMasks = 0;
    std::int16_t outInvertedLayerMasks = 0;
    PropertyProcs* propertyProcs = nullptr;
    PIDescriptorParameters* descriptorParameters = nullptr;
};

// ---- what every filter library exports --------------------------------------------------------

// ENTRYPOINT1(selector, record, data, result): `record` is the FilterRecord, or the
// AboutRecord for the about selector; `data` is a word the host keeps for the filter; the
// outcome is written to *result.
using FilterEntryProc = void (*)(std::int16_t selector, void* record, std::intptr_t* data,
                                 std::int16_t* result);
// DllEntry(instance, reason, reserved): called once with kDllProcessAttach after the library is
// loaded and once with kDllProcessDetach before it is unloaded. `instance` is the library's
// resource module (platform/resources), usable with the resource calls. Answers TRUE.
using FilterDllEntryProc = BOOL (*)(HINSTANCE instance, DWORD reason, void* reserved);
// LcModuleResources(bytes, size): the library's compiled resource module.
using FilterModuleResourcesProc = void (*)(const void** bytes, std::size_t* size);

inline constexpr DWORD kDllProcessDetach = 0;
inline constexpr DWORD kDllProcessAttach = 1;

// Resource types of a filter library's resource module (platform/resources keys types by
// number): the property list (id kFilterPiplId) and the terminology (id kFilterAeteId) the host
// reads, and the three records no code reads.
inline constexpr WORD kFilterResTypePipl = 2000;
inline constexpr WORD kFilterResTypeAete = 2001;
inline constexpr WORD kFilterResTypePimi = 2002;
inline constexpr WORD kFilterResType8bfm = 2003;
inline constexpr WORD kFilterResTypeFltd = 2004;
inline constexpr WORD kFilterPiplId = 16000;
inline constexpr WORD kFilterAeteId = 128;

inline constexpr const char* kFilterEntryName = "ENTRYPOINT1";
inline constexpr const char* kFilterDllEntryName = "DllEntry";
inline constexpr const char* kFilterModuleResourcesName = "LcModuleResources";

}  // namespace lc::filter

extern "C" {
void ENTRYPOINT1(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result);
BOOL DllEntry(HINSTANCE instance, DWORD reason, void* reserved);
void LcModuleResources(const void** bytes, std::size_t* size);
}
