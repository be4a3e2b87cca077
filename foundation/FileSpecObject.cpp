/*
 * Fills a file record once, at construction, and from then on hands out copies.
 */
#include "foundation/FileSpecObject.h"

#include "platform/memory/FileSpecOps.h"

#include <cstring>

namespace lc {

FileSpecObject::FileSpecObject(const char* path, std::uint32_t fileType)
{
    // A constructor cannot return a code, so the failure is kept on the object, where CopySpec
    // checks for it.
    if (const ErrCode err = VMMakeFileSpec(&m_spec, path, fileType); err != kNoErr)
        FailConstruction(err);
}

FileSpecObject::~FileSpecObject() = default;

ErrCode FileSpecObject::CopySpec(_FILESPEC* out) const
{
    if (!out || !IsConstructed())
        return Fail(kErrRefused);
    std::memcpy(out, &m_spec, sizeof m_spec);
    return kNoErr;
}

}  // namespace lc
