// The frame every command handler follows, and its shared helpers: context tests, argument
// reading, range checks that report the argument's number, the conversions several handlers
// share, and the result codes of the command interface.
//
//   lc::ErrCode CmdExample(CMDCONTEXT* c)
//   {
//       if (CurrentToolState() == 1) return kErrNotAvailable;      // needs a publication
//       if (!c->params) return kErrNoParamBlock;
//       std::int16_t count = 0;
//       if (lc::ErrCode err = c->params->GetParm(0, kXShort, &count, sizeof count); err) return err;
//       if (lc::ErrCode err = CheckShortRange(count, 0, 10, 1); err) return err;
//       ... the work, through the program's own operations ...
//   }
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <string>

// Result codes of the command interface (their texts are messages of the resource library).
inline constexpr lc::ErrCode kErrNoReplyBlock = 7203;
inline constexpr lc::ErrCode kErrNotSupported = 7206;
inline constexpr lc::ErrCode kErrValueForm = 7207;
inline constexpr lc::ErrCode kErrCmdNoMemory = 7208;
inline constexpr lc::ErrCode kErrBadValue = 7209;
inline constexpr lc::ErrCode kErrCmdFailed = 7212;
inline constexpr lc::ErrCode kErrSelectionFailed = 7213;
inline constexpr lc::ErrCode kErrNoSuchObject = 7214;
inline constexpr lc::ErrCode kErrNotAvailable = 7215;
inline constexpr lc::ErrCode kErrNoParamBlock = 7222;
inline constexpr lc::ErrCode kErrOutOfRange = 7223;
inline constexpr lc::ErrCode kErrScriptUnknown = 7226;
inline constexpr lc::ErrCode kErrScriptArgument = 7227;
inline constexpr lc::ErrCode kErrNotInVersion = 7228;
inline constexpr lc::ErrCode kErrNeedsStoryEditor = 7230;
inline constexpr lc::ErrCode kErrNotInStoryEditor = 7231;
inline constexpr lc::ErrCode kErrLayerNotEditable = 7258;
inline constexpr lc::ErrCode kErrNoObjectOfKey = 7261;
inline constexpr lc::ErrCode kErrNoSuchPosition = 7229;

// The alerts' context message of a refused argument or command.
inline constexpr std::int16_t kMsgScriptCommand = 9008;
inline constexpr std::int16_t kMsgScriptLine = 9005;

// Alert 9008/7223 naming `argument` (1-based), the plug-in error set to 7223 with it; 7223.
lc::ErrCode ReportBadArg(std::int16_t argument);
// 0 when min <= value <= max (compared as the type says), else ReportBadArg(argument).
lc::ErrCode CheckShortRange(std::int16_t value, std::int16_t min, std::int16_t max,
                            std::int16_t argument);
lc::ErrCode CheckUShortRange(std::uint16_t value, std::uint16_t min, std::uint16_t max,
                             std::int16_t argument);
lc::ErrCode CheckULongRange(std::uint32_t value, std::uint32_t min, std::uint32_t max,
                            std::int16_t argument);

// A colour model's name: a non-empty `text` names the model ("Gray" 0, "RGB" 1, "CMY" 2,
// "CMYK" 3, exactly), an empty one receives the name of *model; 7212 for anything else.
lc::ErrCode ColorModelName(std::string* text, std::int16_t* model);
// A page number for a script: with `master` the left (even) or right (odd) master page, then
// 32752..32756 become -3..-7.
[[nodiscard]] std::int16_t PageCodeForScript(std::int16_t page, bool master);
// Size codes 3-8 become 2 with percent 10, 20, 30, 40, 60, 80; 9-16 become 3-10.
void ScriptTextSize(std::int16_t* code, std::int16_t* percent);

// The argument at `index` as a string read in place; null when there is none.
[[nodiscard]] const char* StringArg(const CMDCONTEXT* c, std::int16_t index);
// The argument at `index` as a short: the block's code when it cannot be read.
[[nodiscard]] lc::ErrCode ShortArg(const CMDCONTEXT* c, std::int16_t index, std::int16_t* out);
// The argument at `index` as a long: the block's code when it cannot be read.
[[nodiscard]] lc::ErrCode LongArg(const CMDCONTEXT* c, std::int16_t index, std::int32_t* out);

// The ruler zero point of the current publication in page units; before its rulers first
// paint, where they will place it.
[[nodiscard]] ShortPoint ScriptZeroPoint();
// A ruler coordinate of a script (twips from the zero point) as a page coordinate: 0 with *out
// when it lies within the pasteboard, else ReportBadArg(argument).
[[nodiscard]] lc::ErrCode CheckPasteboardX(std::int32_t x, std::int16_t argument, std::int16_t* out);
[[nodiscard]] lc::ErrCode CheckPasteboardY(std::int32_t y, std::int16_t argument, std::int16_t* out);
// Arguments `first` and first + 1 (longs) as a page point through CheckPasteboardX and
// CheckPasteboardY, reporting them as arguments first + 1 and first + 2.
[[nodiscard]] lc::ErrCode PagePointArgs(const CMDCONTEXT* c, std::int16_t first, ShortPoint* out);
