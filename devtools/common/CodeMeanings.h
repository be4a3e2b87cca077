// What an error code means, for the messages of the developer tools. One table holds the
// codes the tools meet (the platform floor's, the graphics engine's, the store's and the
// publication life cycle's), each named by its constant, so that a tool says the cause and
// not a bare number:
//
//   err << "lcpub: line 3: render: failed: " << lc::devtools::DescribeCode(err) << "\n";
//       // "... failed: the resource file could not be opened or read (code -201)"
//   err << lc::devtools::DescribeEngineFailure(err);
//       // "the graphics engine library could not be loaded (libTresvik32.so not found in
//       //  /x/build/lib; code 1)"
//
// Codes are only unique within their folder's range; where two folders share a number the
// table's text says both meanings.
#pragma once

#include "platform/base/ErrCode.h"

#include <span>
#include <string>
#include <string_view>

namespace lc::devtools {

// The short meaning of `code`; null for 0 and for a code the table does not hold.
[[nodiscard]] const char* CodeMeaning(ErrCode code);

// "<meaning> (code N)", with `detail` (a file, a folder) "<meaning> (<detail>; code N)";
// a code the table does not hold gives "error code N, which the tools' table does not name".
[[nodiscard]] std::string DescribeCode(ErrCode code, std::string_view detail = {});

// A failure of the graphics engine's start (foundation/EngineLoader.h, view/EngineSession.h)
// with the file that was looked for: for a library that could not be loaded, the file name and
// the library folders searched when no folder holds it, else the file and the dynamic loader's
// reason; for a version or an entry the engine lacks, the file that was loaded. Other codes are
// described as DescribeCode describes them.
[[nodiscard]] std::string DescribeEngineFailure(ErrCode code);

// The table itself, in its order.
struct CodeEntry {
    ErrCode code;
    const char* meaning;
};
[[nodiscard]] std::span<const CodeEntry> CodeTable();

}  // namespace lc::devtools
