// Stands in for the streams OLE itself keeps in an object's storage, in the published OLE data
// structures' layout: the cached presentation "\2OlePres000" that a container draws and sizes
// an object from without its server, and the packaged file "\1Ole10Native" of the package
// server's objects. Only what the program's objects read and write. Sits on the compound files
// of Storage.h.
//
//   OlePresentation pres;
//   if (ReadOlePresentation(objectStorage, &pres) == S_OK && pres.format == CF_DIB) ...
//
// Readers trust nothing in a stream: every length is checked against the bytes left, and a
// stream that does not hold what it says gives STG_E_DOCFILECORRUPT with *out cleared.
#pragma once

#include "platform/ole/Storage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kOlePresStreamName = "\x02OlePres000";
inline constexpr const char* kOle10NativeStreamName = "\x01Ole10Native";
inline constexpr const char* kOleCompObjStreamName = "\x01" "CompObj";

// Standard clipboard formats a presentation holds, and the aspects.
inline constexpr std::uint32_t kOleFormatMetafilePict = 3;
inline constexpr std::uint32_t kOleFormatDib = 8;
inline constexpr std::uint32_t kOleFormatEnhMetafile = 14;
inline constexpr std::uint32_t DVASPECT_CONTENT = 1;
inline constexpr std::uint32_t DVASPECT_ICON = 4;

// A presentation stream's fields: the format, the aspect, the extent in HIMETRIC (0.01 mm) and
// the picture's bytes (for CF_DIB a BITMAPINFOHEADER, its colour table and the rows).
struct OlePresentation {
    std::uint32_t format = 0;
    std::uint32_t aspect = DVASPECT_CONTENT;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> data;
};

// The stream image of a presentation, and back. ParseOlePresentation refuses a named
// (non-standard) format, a target device block or data that runs past the end.
[[nodiscard]] std::vector<std::uint8_t> EncodeOlePresentation(const OlePresentation& pres);
[[nodiscard]] HRESULT ParseOlePresentation(const std::uint8_t* bytes, std::size_t size,
                                           OlePresentation* out);
[[nodiscard]] HRESULT WriteOlePresentation(HSTORAGE object, const OlePresentation& pres);
[[nodiscard]] HRESULT ReadOlePresentation(HSTORAGE object, OlePresentation* out);

// A packaged file: its label (the file's name), the path it came from, and for an embedded
// file its bytes. A linked package keeps the path alone.
struct OlePackage {
    std::string label;
    std::string path;
    std::vector<std::uint8_t> bytes;
};
[[nodiscard]] std::vector<std::uint8_t> EncodeOlePackage(const OlePackage& package);
[[nodiscard]] HRESULT ParseOlePackage(const std::uint8_t* bytes, std::size_t size,
                                      OlePackage* out);
[[nodiscard]] HRESULT WriteOlePackage(HSTORAGE object, const OlePackage& package);
[[nodiscard]] HRESULT ReadOlePackage(HSTORAGE object, OlePackage* out);

// A DIB's header checked against its bytes: 1, 8, 24 or 32 bits, uncompressed, at most 4096
// pixels a side, and rows and colour table within `size`. True when it can be drawn.
[[nodiscard]] bool IsDrawableDib(const std::uint8_t* dib, std::size_t size);

// The whole of a stream of `storage` / a new stream written whole (replacing one of that name).
[[nodiscard]] HRESULT ReadWholeStream(HSTORAGE storage, const char* name,
                                      std::vector<std::uint8_t>* out);
[[nodiscard]] HRESULT WriteWholeStream(HSTORAGE storage, const char* name,
                                       const std::vector<std::uint8_t>& bytes);
