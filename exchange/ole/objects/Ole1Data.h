// Objects kept in the OLE 1 form by older publications: the object's OLE 1 stream lies in a
// byte list of the store (link record word 312) instead of a sub-storage of the object pool.
// The stream is read by the published OLE 1.0 layout (an embedded object: version, format 2,
// class, topic and item names, the native data, then a presentation object) and converted
// into the object's sub-storage: the native data as "\1Ole10Native" and a DIB presentation
// as "\2OlePres000". Linked and static OLE 1 objects, and presentations in other formats,
// are not converted: such an object keeps its OLE 1 data and draws as the placeholder.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/ole/Storage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An OLE 1 embedded object as its stream holds it.
struct Ole1Object {
    std::string className;
    std::vector<std::uint8_t> native;
    // A DIB presentation, and its extent in HIMETRIC (empty when the object has none or one in
    // another format).
    std::vector<std::uint8_t> dib;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads an OLE 1 stream. kErrRefused, *out cleared, for a stream that is not an embedded
// object's, or whose lengths run past its end.
[[nodiscard]] lc::ErrCode ParseOle1Stream(const std::uint8_t* bytes, std::size_t size,
                                          Ole1Object* out);

// Writes the object's streams into `storage`. 0, or the storage's failure code.
[[nodiscard]] lc::ErrCode WriteOle1Object(HSTORAGE storage, const Ole1Object& object);
