#include "platform/plugmgr/XvtMgr.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Manager {
    lc::ErrCode lastErr = lc::kNoErr;
    std::int16_t lastErrArgument = 0;
    int depth = 0;
    bool showAlerts = false;
    void* styleDef = nullptr;
    CIInterfaceManager* interfaces = nullptr;
    std::unordered_map<std::string, XCMDRECORD> commands;
    std::vector<std::string> messages;
};

Manager& TheManager()
{
    static Manager manager;
    return manager;
}

}  // namespace

void LCXvtMgr_setErr(lc::ErrCode code, std::int16_t argument)
{
    TheManager().lastErr = code;
    TheManager().lastErrArgument = argument;
}

lc::ErrCode LCXvtMgr_lastErr() { return TheManager().lastErr; }
std::int16_t LCXvtMgr_lastErrArgument() { return TheManager().lastErrArgument; }

void LCXvtMgr_clearErr()
{
    TheManager().lastErr = lc::kNoErr;
    TheManager().lastErrArgument = 0;
    TheManager().messages.clear();
}

void LCXvtMgr_setErrMessage(const char* text)
{
    TheManager().messages.clear();
    LCXvtMgr_appendErrMessage(text);
}

void LCXvtMgr_appendErrMessage(const char* text)
{
    if (text && *text)
        TheManager().messages.emplace_back(text);
}

std::string LCXvtMgr_getErrMessage()
{
    std::string block;
    for (const std::string& text : TheManager().messages) {
        block += text;
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

void LCXvtMgr_EnterXContext() { ++TheManager().depth; }

void LCXvtMgr_LeaveXContext()
{
    if (TheManager().depth > 0)
        --TheManager().depth;
}

bool LCXvtMgr_InXContext() { return TheManager().depth > 0; }
bool LCXvtMgr_getShowErrorAlert() { return TheManager().showAlerts; }
void LCXvtMgr_showErrorAlert(bool show) { TheManager().showAlerts = show; }

void* LCXvtMgr_curStyleDef() { return TheManager().styleDef; }
void LCXvtMgr_startStyleDef(void* definition) { TheManager().styleDef = definition; }
void LCXvtMgr_clearStyleDef() { TheManager().styleDef = nullptr; }

bool LCXvtMgr_InitManagers(CIInterfaceManager* manager)
{
    if (!manager)
        return false;
    TheManager().interfaces = manager;
    return true;
}

CIInterfaceManager* LCXvtMgr_Manager() { return TheManager().interfaces; }

lc::ErrCode LCXvtMgr_AddCommand(const char* name, std::int16_t id, std::int16_t row,
                                std::uint8_t kind, const char* letters)
{
    if (!name || !*name || std::strlen(name) > 46)
        return lc::Fail(lc::kErrRefused);
    const char* given = letters ? letters : "";
    XCMDRECORD record{};
    if (std::strlen(given) >= sizeof record.letters)
        return lc::Fail(lc::kErrRefused);
    record.id = id;
    record.row = row;
    record.kind = kind;
    std::memcpy(record.letters, given, std::strlen(given) + 1);
    std::string key = name;
    if (kind & kKindQuery)
        key += '?';
    TheManager().commands.emplace(std::move(key), record);
    return lc::kNoErr;
}

std::int16_t LCXvtMgr_LookupCommand(const char* name, XCMDRECORD* record)
{
    if (!name || !record)
        return -1;
    const auto found = TheManager().commands.find(name);
    if (found == TheManager().commands.end())
        return -1;
    *record = found->second;
    return 0;
}

void LCXvtMgr_ClearCommands() { TheManager().commands.clear(); }
std::size_t LCXvtMgr_CommandCount() { return TheManager().commands.size(); }
