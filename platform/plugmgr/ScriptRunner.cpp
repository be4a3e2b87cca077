#include "platform/plugmgr/ScriptRunner.h"

#include "platform/plugmgr/XvtMgr.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Classes: 0 other, 1 blank, 2 letter (and every byte of 0x80 and above, '_' and '?'),
// 3 digit or '.', 5 sign, 6 comma, 8 quote or backslash, 9 end of the line; 4 and 7 unused.
constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> c{};
    c[' '] = c['\t'] = c['\r'] = 1;
    for (int ch = 'a'; ch <= 'z'; ++ch)
        c[static_cast<std::size_t>(ch)] = 2;
    for (int ch = 'A'; ch <= 'Z'; ++ch)
        c[static_cast<std::size_t>(ch)] = 2;
    for (int ch = 0x80; ch <= 0xFF; ++ch)
        c[static_cast<std::size_t>(ch)] = 2;
    c['_'] = c['?'] = 2;
    for (int ch = '0'; ch <= '9'; ++ch)
        c[static_cast<std::size_t>(ch)] = 3;
    c['.'] = 3;
    c['+'] = c['-'] = 5;
    c[','] = 6;
    c['"'] = c['\\'] = 8;
    c[0] = c['\n'] = 9;
    return c;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

// States: 0 line start, 1 blank after an argument, 2 empty argument, 3 word, 4 number, 5 sign,
// 6 after the command word or a comma (a comma here makes an empty argument), 7 quoted
// string, 8 the command word, 9 error, 10 end of the line.
// clang-format off
constexpr std::int16_t kTransitions[11 * 10] = {
//  other blank letter digit  4   sign comma  7   quote  end
     9,    0,    8,    9,    9,    9,    9,    9,    9,   10,   // 0 line start
     9,    1,    3,    4,    9,    5,    6,    9,    7,   10,   // 1 blank after an argument
    -9,    2,   -3,   -4,   -9,   -5,   -2,   -9,   -7,  -10,   // 2 empty argument
    -9,   -1,    3,    3,   -9,    3,   -6,   -9,   -7,  -10,   // 3 word
    -9,   -1,    4,    4,   -9,   -5,   -6,   -9,   -7,  -10,   // 4 number
    -9,   -1,   -3,   -4,   -9,   -5,   -6,   -9,   -7,  -10,   // 5 sign
     9,    6,    3,    4,    9,    5,    2,    9,    7,   10,   // 6 after a comma
     7,    7,    7,    7,    7,    7,    7,    7,   -1,  -10,   // 7 string
    -9,   -6,    8,    8,   -9,    8,   -6,   -9,   -7,  -10,   // 8 command word
     9,    9,    9,    9,    9,    9,    9,    9,    9,  -10,   // 9 error
    10,   10,   10,   10,   10,   10,   10,   10,   10,   10,   // 10 end
};
// clang-format on

bool IsBlankOrComment(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
        ++i;
    return i == line.size() || line.compare(i, 2, "--") == 0;
}

// The interfaces of one run, given back at its end.
class Interfaces {
public:
    Interfaces() = default;
    Interfaces(const Interfaces&) = delete;
    Interfaces& operator=(const Interfaces&) = delete;
    ~Interfaces()
    {
        if (CIInterfaceManager* manager = LCXvtMgr_Manager()) {
            if (m_table)
                lc::IgnoreCode(manager->ReleaseInterface(kIfaceCommandTable, m_table),
                               "the manager made it");
            if (m_services)
                lc::IgnoreCode(manager->ReleaseInterface(kIfaceAppServices, m_services),
                               "the manager made it");
        }
    }

    lc::ErrCode Get()
    {
        CIInterfaceManager* manager = LCXvtMgr_Manager();
        if (!manager)
            return lc::Fail(kErrNoProgramInterface);
        void* table = nullptr;
        if (lc::ErrCode err = manager->GetInterface(kIfaceCommandTable, &table); err != lc::kNoErr)
            return err;
        m_table = static_cast<CmdTableIface*>(table);
        void* services = nullptr;
        if (lc::ErrCode err = manager->GetInterface(kIfaceAppServices, &services);
            err != lc::kNoErr)
            return err;
        m_services = static_cast<AppServicesIface*>(services);
        return lc::kNoErr;
    }

    CmdTableIface* Table() const { return m_table; }
    AppServicesIface* Services() const { return m_services; }

private:
    CmdTableIface* m_table = nullptr;
    AppServicesIface* m_services = nullptr;
};

lc::ErrCode RunLine(const Interfaces& ifaces, std::string line, LCScriptReply reply, void* context)
{
    auto list = std::make_unique<TOKENLIST>();
    list->classes = kClasses.data();
    list->transitions = kTransitions;
    char* cursor = line.data();
    if (lc::ErrCode err = ifaces.Services()->TokenizeScriptLine(list.get(), &cursor);
        err != lc::kNoErr)
        return err;
    XLCData params;
    XCMDRECORD record{};
    if (lc::ErrCode err = ifaces.Services()->ParseScriptArgs(list.get(), &params, &record);
        err != lc::kNoErr)
        return err;
    CMDCONTEXT run{};
    if (lc::ErrCode err = ifaces.Table()->CopyEntry(record.row, &run.row); err != lc::kNoErr)
        return err;
    XLCData replies;
    run.params = &params;
    run.reply = (record.kind & kKindQuery) ? &replies : nullptr;
    LCXvtMgr_clearErr();
    LCXvtMgr_EnterXContext();
    const lc::ErrCode result = ifaces.Table()->RunCmd(&run);
    LCXvtMgr_LeaveXContext();
    if (result == lc::kNoErr && run.reply && reply)
        reply(replies.Describe().c_str(), context);
    return result;
}

}  // namespace

const std::uint8_t* LCScriptClasses() { return kClasses.data(); }
const std::int16_t* LCScriptTransitions() { return kTransitions; }

lc::ErrCode LCRunScriptText(const std::string& text, LCScriptReply reply, void* context,
                            ScriptRun* run)
{
    ScriptRun local;
    ScriptRun& r = run ? *run : local;
    r = ScriptRun{};
    Interfaces ifaces;
    if (lc::ErrCode err = ifaces.Get(); err != lc::kNoErr) {
        r.code = err;
        r.failedLine = 1;
        return err;
    }
    std::size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (IsBlankOrComment(line))
            continue;
        ++r.lines;
        if (lc::ErrCode err = RunLine(ifaces, std::move(line), reply, context); err != lc::kNoErr) {
            r.failedLine = number;
            r.code = err;
            return err;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode LCRunScriptFile(const char* path, LCScriptReply reply, void* context, ScriptRun* run)
{
    if (run)
        *run = ScriptRun{};
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!path || !in) {
        if (run)
            run->code = lc::kErrRefused;
        return lc::Fail(lc::kErrRefused);
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return LCRunScriptText(text, reply, context, run);
}
