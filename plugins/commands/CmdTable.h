// The command table (program interface 100): the 538 entries of resource 301/400, found by id
// or by name through hash chains kept inside the entries, and run through one protocol.
//
//   std::unique_ptr<CmdTable> table = std::make_unique<CmdTable>();
//   if (table->LoadCmdTable() != 0) ... interface 100 answers 7212 ...
//   XLCData params, reply;
//   lc::ErrCode result = table->RunById(2900, &params, &reply);
//
// RunCmd around every handler: recording suspended, the undo step committed, page cycling
// stopped, plug-in event 127 (ids below 2000), hyperlink auto-update off, the handler, auto-
// update on, recording resumed, the undo step committed again, the palettes refreshed while a tool acts, event 128.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <vector>

inline constexpr std::int16_t kCmdTableRows = 538;
inline constexpr std::uint16_t kCmdTableResType = 301;
inline constexpr std::uint16_t kCmdTableResId = 400;
inline constexpr std::int16_t kNameBuckets = 251;
inline constexpr std::int16_t kIdBuckets = 256;

// Codes of the command table.
inline constexpr lc::ErrCode kErrNoHandler = 7206;
inline constexpr lc::ErrCode kErrUnknownCommand = 7226;

// The handler of a row: its run context in, its 16-bit code out.
using CmdHandler = lc::ErrCode (*)(CMDCONTEXT* context);

// What RunCmd does around a handler beside recording and the plug-in events; the program's
// own operations unless a test puts its probes in.
struct CmdRunnerHooks {
    bool (*isLayoutViewActive)();
    void (*commitUndo)();
    void (*stopPageCycling)();
    void (*setHyperlinkAutoUpdate)(bool on);
    std::int16_t (*toolState)();
    void (*refreshPalettes)();
};
[[nodiscard]] CmdRunnerHooks& CmdRunnerHooksNow();
void ResetCmdRunnerHooks();

// The bucket of a name: sum over i of (((c_i - 1) AND 31) x i) in 8 bits, modulo 251.
[[nodiscard]] std::int16_t NameHash(const char* name);
// The bucket of an id: ((id x id) >> 8) AND 255, the id sign-extended.
[[nodiscard]] std::int16_t IdHash(std::int16_t id);

class CmdTable final : public CmdTableIface {
public:
    CmdTable() = default;
    CmdTable(const CmdTable&) = delete;
    CmdTable& operator=(const CmdTable&) = delete;
    ~CmdTable() = default;

    // 0, or -1 when resource 301/400 is missing or shorter than 538 entries.
    [[nodiscard]] std::int32_t LoadCmdTable();
    // The same from given bytes (tests); the handlers are still the rows' own unless
    // `handlers` (538 entries, null = none) is given.
    [[nodiscard]] std::int32_t LoadFromBytes(const void* bytes, std::size_t size,
                                             const CmdHandler* handlers = nullptr);

    void Release(std::int32_t flags) override;
    lc::ErrCode AddCommand(const CMDROW* row) override;
    lc::ErrCode Reserved2(std::int32_t) override { return kErrNoHandler; }
    lc::ErrCode Reserved3() override { return kErrNoHandler; }
    lc::ErrCode Reserved4(std::int32_t) override { return kErrNoHandler; }
    lc::ErrCode Reserved5(std::int32_t) override { return kErrNoHandler; }
    lc::ErrCode Reserved6() override { return kErrNoHandler; }
    std::int16_t FindById(std::int16_t id, CMDROW* out) override;
    std::int16_t FindByName(const char* name, CMDROW* out) override;
    std::int16_t FindNextByName(std::int16_t after, const char* name, std::int16_t mask,
                                CMDROW* out) override;
    std::int16_t NextEntry(std::int16_t index, std::uint8_t* bucket, std::int32_t byName,
                           CMDROW* out) override;
    lc::ErrCode CopyEntry(std::int16_t index, CMDROW* out) override;
    lc::ErrCode RunCmd(CMDCONTEXT* context) override;
    lc::ErrCode RunById(std::int16_t id, XLCData* params, XLCData* reply) override;
    std::int16_t GetCount() override { return m_count; }

private:
    void BuildCmdTable();
    void BuildNameIndex();
    void BuildIdIndex();

    std::int16_t m_count = 0;
    std::vector<CMDROW> m_rows;
    std::vector<CmdHandler> m_handlers;
    std::int16_t m_nameHeads[kNameBuckets] = {};
    std::int16_t m_idHeads[kIdBuckets] = {};
    CMDCONTEXT m_runContext{};
};
