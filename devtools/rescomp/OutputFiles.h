// What rescomp writes: whole files put in place by rename, the C++ form of a compiled
// module, and the dependency file the build reads.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lc {

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames it over
// `path`: a reader never sees a half-written file under that name, and a failure leaves
// the old file as it was. On failure answers kErrRefused with *error set.
[[nodiscard]] ErrCode WriteFileBeside(const std::filesystem::path& path, std::string_view bytes,
                                      std::string* error);

// True for a C++ identifier that can name the generated function.
[[nodiscard]] bool IsCppIdentifier(std::string_view name);

// C++ source defining `ResBlob <symbol>()` over the compiled bytes; it includes the
// generated header by `headerName`, which sits in the same folder.
[[nodiscard]] std::string MakeBlobSource(std::span<const std::uint8_t> image, std::string_view symbol,
                                         std::string_view headerName);
// The header declaring `ResBlob <symbol>()`.
[[nodiscard]] std::string MakeBlobHeader(std::string_view symbol);

// A make-style dependency line: `target` depends on every path in `dependencies`.
[[nodiscard]] std::string MakeDepfile(std::string_view target,
                                      const std::vector<std::string>& dependencies);

}  // namespace lc
