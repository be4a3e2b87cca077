// The script recorder: the user's actions written as lines of the script language into a text
// file, so that a script can replay them.
//
//   if (StartStopRecording("/tmp/r.txt", 1) != 0) ... cannot be opened ...
//   RecordTypeAttrs(11862, &spec, 0x3FFF);    // a comment, then the attribute lines
//   StartStopRecording("", 0);                // stops
//
// Lines are written only while recording at the outermost level. Nested work (the command
// runner around every handler, and operations that run other operations) suspends recording
// one level deeper and resumes it; the depth is kept apart from whether recording is on, so
// recording started inside a command neither doubles nor loses a level. Every line opens the
// file, appends and closes it again. Names are written in quotes with '"' and '\' escaped as
// the script's strings read them back, and with no line end of their own.
#pragma once

#include "platform/base/ErrCode.h"
#include "plugins/commands/CmdTable.h"

#include <cstdint>
#include <string>

namespace lc {
struct TypeSpec;
}

// The version the recorder query reports.
inline constexpr const char* kRecorderVersion = "6.52";
inline constexpr std::size_t kRecorderPathMax = 255;

// A non-empty path and a nonzero option start recording (the file is created when missing and
// kept otherwise): 0, or -1 (nothing changed) when the path is 256 bytes or more or the file
// cannot be opened. Anything else stops recording: 0.
std::int32_t StartStopRecording(const char* path, std::int16_t option);
void SuspendScriptRecording();
void ResumeScriptRecording();
// True while lines are written: recording and not suspended.
[[nodiscard]] bool IsScriptRecording();
[[nodiscard]] int ScriptRecordingDepth();
[[nodiscard]] const char* GetRecorderPath();
[[nodiscard]] std::int16_t GetRecorderOption();
// Forgets everything (tests).
void ResetScriptRecorder();

// "-- <string>" with resource string `stringId` (at most 63 bytes); nothing for 0.
void RecordComment(std::uint16_t stringId);
// The comment (unless 0), then the lines of the attributes that `mask` selects: 0x1 size,
// 0x2 colour, 0x4 position, 0x8 case, 0x10 leading, 0x20 set width, 0x40 track, 0x80 type
// options, 0x100 type style, 0x200 font; exactly 0x3FFF adds the no-break line.
void RecordTypeAttrs(std::uint16_t stringId, const lc::TypeSpec& spec, std::uint16_t mask);
// The lines RecordTypeAttrs writes, without writing them (colour and font names given).
[[nodiscard]] std::string TypeAttrLines(const lc::TypeSpec& spec, std::uint16_t mask,
                                        const char* colorName, const char* fontName);
// `name` in quotes as the script's S letter reads it back.
[[nodiscard]] std::string QuotedScriptName(const char* name);
// The colour name of `index` in the current publication, empty when it has none.
[[nodiscard]] std::string ColorNameById(std::int32_t index);

// The entries named "recorder".
lc::ErrCode CmdRecorder(CMDCONTEXT* context);
lc::ErrCode QueryRecorder(CMDCONTEXT* context);
