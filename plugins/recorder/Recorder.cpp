/*
 * Appends lines of script to a text file while recording is on and not suspended. One shared state
 * holds the switch, the suspension depth, the option and the path; StartStopRecording and the
 * suspend and resume calls change it, and Append checks it before each write. RecordTypeAttrs
 * writes a comment and then the lines TypeAttrLines builds, which can also be had without
 * recording. The two command handlers start or stop the recorder and report its state.
 */
#include "plugins/recorder/Recorder.h"

#include "plugins/commands/HandlerFrame.h"

#include "color/ColorList.h"
#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "text/TextSpecs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using lc::TypeSpec;
using lc::kColorPaper, lc::kLeadingAuto, lc::kSetWidthNormal, lc::kStyleBold, lc::kStyleItalic,
    lc::kStyleOutline, lc::kStyleShadow, lc::kStyleStrikethru, lc::kStyleSubscript,
    lc::kStyleSuperscript, lc::kStyleUnderline, lc::kTypeFlagNoBreak;

namespace {

struct RecorderState {
    bool on = false;
    // Suspensions not yet resumed. Starting and stopping leave it alone, so recording switched on
    // while suspended writes nothing until it is back at 0.
    int depth = 0;
    std::int16_t option = 0;
    std::string path;
};

// Made on first use and shared by all callers.
RecorderState& State()
{
    static RecorderState state;
    return state;
}

// The last gate for every write, whatever the caller tested. `lines` must bring its own line ends.
void Append(const std::string& lines)
{
    if (!IsScriptRecording() || lines.empty())
        return;
    // A file that cannot be opened now loses the line: recording goes on.
    if (std::FILE* file = std::fopen(State().path.c_str(), "a")) {
        // Closing after each call hands the text to the system, so lines already recorded do not
        // wait in a buffer.
        std::fwrite(lines.data(), 1, lines.size(), file);
        std::fclose(file);
    }
}

// `format` must hold exactly one conversion for a double. The result is cut at 63 characters.
std::string Format(const char* format, double value)
{
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    return line;
}

}  // namespace

std::int32_t StartStopRecording(const char* path, std::int16_t option)
{
    RecorderState& s = State();
    if (option != 0 && path && *path) {
        // A path of 255 bytes passes and one of 256 is refused.
        if (std::strlen(path) > kRecorderPathMax)
            return -1;
        // A trial open in append mode creates a missing file and keeps an existing one's text. The
        // state changes only after it succeeds, so a failed start leaves a running recording as it
        // was.
        std::FILE* file = std::fopen(path, "a");
        if (!file)
            return -1;
        std::fclose(file);
        s.path = path;
        s.option = option;
        s.on = true;
        return 0;
    }
    // Reached by an empty path as well as by option 0, so a nonzero option without a path also
    // stops recording.
    s.on = false;
    s.option = 0;
    s.path.clear();
    return 0;
}

void SuspendScriptRecording() { ++State().depth; }

void ResumeScriptRecording()
{
    // A surplus resume stays at 0; a negative depth would keep IsScriptRecording false.
    if (State().depth > 0)
        --State().depth;
}

bool IsScriptRecording() { return State().on && State().depth == 0; }
int ScriptRecordingDepth() { return State().depth; }
const char* GetRecorderPath() { return State().path.c_str(); }
std::int16_t GetRecorderOption() { return State().path.empty() ? 0 : State().option; }
// Clears the depth too, which stopping does not.
void ResetScriptRecorder() { State() = RecorderState{}; }

void RecordComment(std::uint16_t stringId)
{
    if (stringId == 0 || !IsScriptRecording())
        return;
    char text[64] = {};
    lc::GetResString(0, stringId, text, sizeof text);
    std::string line = "-- ";
    // Line ends are dropped because the rest of a broken comment would stand in the script as a
    // line of its own.
    for (const char* p = text; *p; ++p)
        if (*p != '\n' && *p != '\r')
            line += *p;
    Append(line + "\n");
}

// A null name gives an empty pair of quotes, and a"b becomes "a\"b".
std::string QuotedScriptName(const char* name)
{
    std::string quoted = "\"";
    for (const char* p = name ? name : ""; *p; ++p) {
        if (*p == '\n' || *p == '\r')
            continue;
        if (*p == '"' || *p == '\\')
            quoted += '\\';
        quoted += *p;
    }
    return quoted + "\"";
}

// Writes the chosen attributes in the order of their mask bits without touching the recorder.
// Sizes are kept in tenths: a size of 125 is written as 12.5, padded to five characters.
std::string TypeAttrLines(const TypeSpec& spec, std::uint16_t mask, const char* colorName,
                          const char* fontName)
{
    std::string out;
    if (mask & 0x1)
        out += Format("    size %5.1f\n", spec.size / 10.0);
    if (mask & 0x2)
        out += "    color " + QuotedScriptName(colorName) + Format(",%5.1f\n", spec.tint);
    // Subscript wins when both position bits are set, as small caps does over all caps below.
    if (mask & 0x4)
        out += (spec.styleBits & kStyleSubscript)     ? "    position subscript\n"
               : (spec.styleBits & kStyleSuperscript) ? "    position superscript\n"
                                                      : "    position normal\n";
    if (mask & 0x8)
        out += (spec.styleBits & 0x1000)  ? "    case smallcaps\n"
               : (spec.styleBits & 0x800) ? "    case allcaps\n"
                                          : "    case normal\n";
    // The auto value is a marker, not a measure, so it is tested before dividing.
    if (mask & 0x10)
        out += spec.leading == kLeadingAuto ? std::string("    leading auto\n")
                                            : Format("    leading %5.1f\n", spec.leading / 10.0);
    if (mask & 0x20)
        out += spec.setWidth == kSetWidthNormal ? std::string("    setwidth 100\n")
                                                : Format("    setwidth %5.1f\n", spec.setWidth / 10.0);
    if (mask & 0x40) {
        // Stays for any track value outside -2 to 2.
        const char* track = "notrack";
        switch (spec.track) {
        case 0: track = "normaltrack"; break;
        case 1: track = "loose"; break;
        case 2: track = "veryloose"; break;
        case -1: track = "tight"; break;
        case -2: track = "verytight"; break;
        default: break;
        }
        out += std::string("    track ") + track + "\n";
    }
    if (mask & 0x80) {
        char line[128];
        // The baseline shift counts steps of 0.05 and its sign becomes a word: -40 is written as
        // 2.0,down.
        std::snprintf(line, sizeof line, "    typeoptions %5.1f,%5.1f,%5.1f,%5.1f,%5.1f,%s\n",
                      spec.smallCapsSize / 10.0, spec.scriptSize / 10.0,
                      spec.subscriptPosition / 10.0, spec.superscriptPosition / 10.0,
                      std::abs(static_cast<int>(spec.baselineShift)) * 0.05,
                      spec.baselineShift < 0 ? "down" : "up");
        out += line;
    }
    if (mask & 0x100) {
        // Normal comes first and each style that is set follows on its own line, so several can be
        // listed together.
        out += "    typestyle normal\n";
        const std::pair<std::uint16_t, const char*> styles[] = {
            {kStyleBold, "bold"},           {kStyleItalic, "italic"},
            {kStyleUnderline, "underline"}, {kStyleStrikethru, "strikethru"},
            {kStyleOutline, "outline"},     {kStyleShadow, "shadow"}};
        for (const auto& [bit, word] : styles)
            if (spec.styleBits & bit)
                out += std::string("    typestyle ") + word + "\n";
        // Reverse has no style bit here; it is told from the paper colour.
        if (spec.color == kColorPaper)
            out += "    typestyle reverse\n";
    }
    if (mask & 0x200)
        out += "    font " + QuotedScriptName(fontName) + "\n";
    if (mask == 0x3FFF)
        out += (spec.flags & kTypeFlagNoBreak) ? "    nobreak on\n" : "    nobreak off\n";
    return out;
}

std::string ColorNameById(std::int32_t index)
{
    if (index < 0)
        return {};
    char name[64] = {};
    return GetColorName(index, name) ? std::string(name) : std::string();
}

// Returns before any name lookup when nothing would be written. Names are fetched only for the
// mask bits that print them.
void RecordTypeAttrs(std::uint16_t stringId, const TypeSpec& spec, std::uint16_t mask)
{
    if (!IsScriptRecording())
        return;
    RecordComment(stringId);
    std::string color;
    if (mask & 0x2)
        color = ColorNameById(spec.color);
    char font[64] = {};
    if (mask & 0x200)
        static_cast<void>(GetFontName(spec.font, font));
    Append(TypeAttrLines(spec, mask, color.c_str(), font));
}

lc::ErrCode CmdRecorder(CMDCONTEXT* c)
{
    if (!c->params)
        return kErrNoParamBlock;
    const char* path = c->params->StringAt(0);
    std::int16_t option = 0;
    if (lc::ErrCode err = c->params->GetParm(1, kXShort, &option, sizeof option); err != lc::kNoErr)
        return err;
    // A missing path is passed as empty and so stops recording. The option is required: without it
    // the handler has already returned and the recorder is unchanged.
    if (StartStopRecording(path ? path : "", option) != 0)
        return ReportBadArg(1);
    return lc::kNoErr;
}

lc::ErrCode QueryRecorder(CMDCONTEXT* c)
{
    if (!c->reply)
        return kErrNoReplyBlock;
    // After a stop the reply carries an empty path and option 0, followed by the version.
    const std::int16_t option = GetRecorderOption();
    if (lc::ErrCode err = c->reply->PutParm(0, kXString, GetRecorderPath(), 0); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = c->reply->PutParm(1, kXShort, &option, 0); err != lc::kNoErr)
        return err;
    return c->reply->PutParm(2, kXString, kRecorderVersion, 0);
}
