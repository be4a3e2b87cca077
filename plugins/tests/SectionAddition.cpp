// LCPSOut.add, an Addition of the tests: its item registers the PostScript job's section events
// 103-118; in each it writes through the PostScript output interface (104) and then notes, as a
// comment line of the job, what each write answered:
//   %LCPSOut <event> write <code of Write> [<what> <code>]
// so the job's output shows where each section falls and what was refused there. Event 104
// sends a resource too large for the printer's memory and one that fits, 106 a line that is
// not a comment, 107 and 118 a bracketed write, and event 109 sends a file when $LCPSOUT_FILE
// names one.
#include "plugins/interfaces/ProgramInterfaces.h"

#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr lc::ErrCode kWrong = 7212;
constexpr std::int32_t kFirstSection = 103;
constexpr std::int32_t kLastSection = 118;

lc::ErrCode RegisterSections(CIInterfaceManager* manager)
{
    void* object = nullptr;
    if (manager->GetInterface(kIfaceUtility, &object) != lc::kNoErr || !object)
        return kWrong;
    auto* utility = static_cast<UtilityIface*>(object);
    lc::ErrCode err = lc::kNoErr;
    for (std::int32_t event = kFirstSection; event <= kLastSection && err == lc::kNoErr; ++event)
        err = utility->RegisterEvent(event);
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
    return err;
}

void Note(std::string* line, const char* what, lc::ErrCode code)
{
    *line += ' ';
    *line += what;
    *line += ' ';
    *line += std::to_string(code);
}

lc::ErrCode WriteStr(PostScriptOutputIface* ps, const char* text)
{
    return ps->Write(text, static_cast<std::int32_t>(std::strlen(text)));
}

void Section(CIInterfaceManager* manager, std::int32_t event)
{
    void* object = nullptr;
    if (manager->GetInterface(kIfacePostScriptOutput, &object) != lc::kNoErr || !object)
        return;
    auto* ps = static_cast<PostScriptOutputIface*>(object);
    std::string line = "%LCPSOut " + std::to_string(event);
    Note(&line, "write", WriteStr(ps, "% LCPSOut wrote this\n"));
    if (event == 104) {
        static const char big[] = "% LCPSOut big resource\n";
        Note(&line, "big", ps->WriteResource(-1, big, sizeof big - 1, "procset LCPSOutBig 1.0 0"));
        static const char small[] = "/LCPSOutDict 1 dict def\n";
        Note(&line, "resource",
             ps->WriteResource(200, small, sizeof small - 1, "procset LCPSOut 1.0 0"));
    } else if (event == 106) {
        static const char code[] = "% a comment\nshowpage\n";
        Note(&line, "code", ps->WriteComments(code, sizeof code - 1));
    } else if (event == 107 || event == 118) {
        static const char bracketed[] = "/LCPSOutFlag true def\n";
        Note(&line, "bracketed", ps->WriteBracketed(bracketed, sizeof bracketed - 1));
    } else if (event == 109) {
        if (const char* file = std::getenv("LCPSOUT_FILE"))
            Note(&line, "file", ps->SendFile(file));
    }
    line += '\n';
    lc::IgnoreCode(ps->WriteComments(line.data(), static_cast<std::int32_t>(line.size())),
                   "refused only outside the sections, which the line then shows by its absence");
    lc::IgnoreCode(manager->ReleaseInterface(kIfacePostScriptOutput, object), "made here");
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const LCADDITIONDESC LCAdditionDescriptor;
const LCADDITIONDESC LCAdditionDescriptor = {kAdditionMagic, kAdditionAbi, 1, "LCPSOut",
                                             {"Write into print jobs"}};

__attribute__((visibility("default"))) std::int32_t LCAdditionMessage(
    std::int32_t message, void* param, CIInterfaceManager* manager)
{
    if (!manager)
        return kWrong;
    if (message == kAddMsgRun)
        return RegisterSections(manager);
    if (message == kAddMsgEvent && param) {
        const auto* event = static_cast<const LCADDITIONEVENT*>(param);
        if (event->event >= kFirstSection && event->event <= kLastSection)
            Section(manager, event->event);
    }
    return 0;
}

}  // extern "C"
