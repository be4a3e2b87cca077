// FileSpecObject: a toolbox object that holds one file spec (_FILESPEC, 292 bytes) made from a
// path, for code that keeps a file's name as an object and hands copies of that record to the
// store and the storage callbacks.
//
//   FileSpecObject* file = new FileSpecObject("/home/me/spring.g65", VMMakeFileType("G65"));
//   if (!lc::toolbox::IsObjectConstructed(file)) {   // null when memory is short
//       const lc::ErrCode err = file ? file->ConstructionError() : lc::kErrNoMemory;
//       delete file;
//       return err;
//   }
//   _FILESPEC spec;
//   if (lc::ErrCode err = file->CopySpec(&spec); err != lc::kNoErr) ...;
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/memory/FileSpec.h"
#include "platform/toolbox/Object.h"

#include <cstdint>

namespace lc {

class FileSpecObject : public toolbox::Object {
public:
    // Makes the file record from `path` and the file-type code `fileType`
    // (VMMakeFileType("G65")) as the memory library makes every one (VMMakeFileSpec): the path
    // kept byte for byte, no mark, no flags, no open storage. An empty path makes the record of
    // a file not named yet.
    // Construction fails with the memory library's code (kErrSpecBadPath for a null path or
    // one of 260 bytes or more); the record is then all zero.
    FileSpecObject(const char* path, std::uint32_t fileType);
    ~FileSpecObject() override;

    // Copies the whole spec into *out. kErrRefused, *out untouched, for a null out or an
    // object whose construction failed.
    [[nodiscard]] ErrCode CopySpec(_FILESPEC* out) const;

private:
    _FILESPEC m_spec{};
};

}  // namespace lc
