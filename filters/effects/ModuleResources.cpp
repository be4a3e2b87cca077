// The accessor a host calls to read a filter library's resources without running the filter:
// the library's compiled resource module, built into it by its resource blob. Compiled into
// every filter library with LC_FILTER_RESOURCES_SYMBOL naming that library's blob.
#include "platform/filterhost/FilterInterface.h"
#include "platform/resources/Resources.h"

#include LC_FILTER_RESOURCES_HEADER

extern "C" void LcModuleResources(const void** bytes, std::size_t* size)
{
    const ResBlob blob = LC_FILTER_RESOURCES_SYMBOL();
    if (bytes)
        *bytes = blob.bytes;
    if (size)
        *size = blob.size;
}
