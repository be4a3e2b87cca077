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

class FaultInjector;

// Writes `bytes` to a new, uniquely named file beside `path`, flushes it to disk and renames
// it over `path` (lc::DurableFile): a reader never sees a half-written file under that name,
// two runs writing one output each publish a whole file, and a failure leaves the old file
// as it was and no temporary file behind. On failure answers the step's code
// (kErrDurableCreate, kErrDurableWrite, kErrDurableRename) with *error saying what failed
// and why. `faults`, for tests, fails the steps on demand.
[[nodiscard]] ErrCode WriteFileBeside(const std::filesystem::path& path, std::string_view bytes,
                                      std::string* error, FaultInjector* faults = nullptr);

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
