#include "plugins/commands/CmdTable.h"

#include "plugins/commands/CmdRows.h"
#include "plugins/recorder/Recorder.h"

#include "foundation/ResourceStrings.h"
#include "palettes/PaletteRefresh.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/AutoPageTurner.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"

#include <cstring>

namespace {

CmdRunnerHooks ProgramRunnerHooks()
{
    CmdRunnerHooks h{};
    h.isLayoutViewActive = [] { return CurrentToolState() != 1 && !IsStoryEditorActive(); };
    h.commitUndo = [] { lc::IgnoreCode(CommitUndo(nullptr), "an undo step that cannot be kept is dropped"); };
    h.stopPageCycling = [] { StopAutoPageTurnIfActive(); };
    // FIXME(hyperlink auto-update): the hyper-content manager's auto-update switch.
    h.setHyperlinkAutoUpdate = [](bool) {};
    h.toolState = [] { return CurrentToolState(); };
    h.refreshPalettes = [] { RefreshPalettes(); };
    return h;
}

int CompareSigned(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const auto ca = static_cast<signed char>(*a);
        const auto cb = static_cast<signed char>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

bool NameIs(const CMDROW& row, const char* name)
{
    return std::strncmp(row.name, name, sizeof row.name) == 0 &&
           std::strlen(name) < sizeof row.name;
}

}  // namespace

CmdRunnerHooks& CmdRunnerHooksNow()
{
    static CmdRunnerHooks hooks = ProgramRunnerHooks();
    return hooks;
}

void ResetCmdRunnerHooks() { CmdRunnerHooksNow() = ProgramRunnerHooks(); }

std::int16_t NameHash(const char* name)
{
    std::uint8_t h = 0;
    std::uint8_t i = 1;
    for (const char* p = name; *p; ++p, ++i)
        h = static_cast<std::uint8_t>(h + ((static_cast<std::uint8_t>(*p) - 1) & 31) * i);
    return static_cast<std::int16_t>(h % kNameBuckets);
}

std::int16_t IdHash(std::int16_t id)
{
    const std::int32_t wide = id;
    return static_cast<std::int16_t>(((static_cast<std::uint32_t>(wide * wide)) >> 8) & 255);
}

std::int32_t CmdTable::LoadCmdTable()
{
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::LoadResData(kCmdTableResType, kCmdTableResId, &handle, &data) != lc::kNoErr)
        return -1;
    const std::size_t size = lc::GetResDataSize(kCmdTableResType, kCmdTableResId);
    const std::int32_t result = LoadFromBytes(data, size);
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return result;
}

std::int32_t CmdTable::LoadFromBytes(const void* bytes, std::size_t size, const CmdHandler* handlers)
{
    constexpr std::size_t kNeeded = sizeof(CMDROW) * kCmdTableRows;
    if (!bytes || size < kNeeded)
        return -1;
    m_rows.assign(kCmdTableRows, CMDROW{});
    std::memcpy(m_rows.data(), bytes, kNeeded);
    for (CMDROW& row : m_rows)
        row.name[sizeof row.name - 1] = 0;   // a name always ends inside its field
    BuildCmdTable();
    if (handlers)
        m_handlers.assign(handlers, handlers + kCmdTableRows);
    BuildNameIndex();
    BuildIdIndex();
    return 0;
}

void CmdTable::BuildCmdTable()
{
    m_handlers.assign(kCmdTableRows, nullptr);
    for (std::int16_t k = 0; k < kCmdTableRows; ++k) {
        m_handlers[static_cast<std::size_t>(k)] = HandlerOfRow(k);
        m_rows[static_cast<std::size_t>(k)].handler = static_cast<std::uint32_t>(k);
    }
    m_count = kCmdTableRows;
}

void CmdTable::BuildNameIndex()
{
    for (std::int16_t& head : m_nameHeads)
        head = -1;
    for (std::int16_t k = 0; k < m_count; ++k) {
        CMDROW& row = m_rows[static_cast<std::size_t>(k)];
        std::int16_t* link = &m_nameHeads[NameHash(row.name)];
        while (*link >= 0 && CompareSigned(m_rows[static_cast<std::size_t>(*link)].name, row.name) <= 0)
            link = &m_rows[static_cast<std::size_t>(*link)].nextByName;
        row.nextByName = *link;
        *link = k;
    }
}

void CmdTable::BuildIdIndex()
{
    for (std::int16_t& head : m_idHeads)
        head = -1;
    for (std::int16_t k = 0; k < m_count; ++k) {
        CMDROW& row = m_rows[static_cast<std::size_t>(k)];
        std::int16_t* link = &m_idHeads[IdHash(row.id)];
        while (*link >= 0 && m_rows[static_cast<std::size_t>(*link)].id < row.id)
            link = &m_rows[static_cast<std::size_t>(*link)].nextById;
        row.nextById = *link;
        *link = k;
    }
}

void CmdTable::Release(std::int32_t flags)
{
    if (flags & 1)
        delete this;
}

lc::ErrCode CmdTable::AddCommand(const CMDROW*) { return kErrNoHandler; }

lc::ErrCode CmdTable::CopyEntry(std::int16_t index, CMDROW* out)
{
    if (!out || index < 0 || index >= m_count)
        return lc::Fail(kErrUnknownCommand);
    *out = m_rows[static_cast<std::size_t>(index)];
    return lc::kNoErr;
}

std::int16_t CmdTable::FindById(std::int16_t id, CMDROW* out)
{
    if (m_count == 0)
        return -1;
    for (std::int16_t k = m_idHeads[IdHash(id)]; k >= 0; k = m_rows[static_cast<std::size_t>(k)].nextById)
        if (m_rows[static_cast<std::size_t>(k)].id == id) {
            if (out)
                lc::IgnoreCode(CopyEntry(k, out), "k is an entry");
            return k;
        }
    return -1;
}

std::int16_t CmdTable::FindByName(const char* name, CMDROW* out)
{
    return FindNextByName(-1, name, -1, out);
}

std::int16_t CmdTable::FindNextByName(std::int16_t after, const char* name, std::int16_t mask,
                                      CMDROW* out)
{
    if (!name || m_count == 0)
        return -1;
    std::int16_t k = after < 0 ? m_nameHeads[NameHash(name)]
                     : after < m_count ? m_rows[static_cast<std::size_t>(after)].nextByName
                                       : std::int16_t{-1};
    for (; k >= 0; k = m_rows[static_cast<std::size_t>(k)].nextByName) {
        const CMDROW& row = m_rows[static_cast<std::size_t>(k)];
        const auto kind = static_cast<std::int16_t>(static_cast<std::int8_t>(row.kind));
        if (NameIs(row, name) && (kind & mask) != 0) {
            if (out)
                *out = row;
            return k;
        }
    }
    return -1;
}

std::int16_t CmdTable::NextEntry(std::int16_t index, std::uint8_t* bucket, std::int32_t byName,
                                 CMDROW* out)
{
    if (!bucket || m_count == 0)
        return -1;
    const std::int16_t* heads = byName ? m_nameHeads : m_idHeads;
    const std::uint8_t last = byName ? kNameBuckets - 1 : kIdBuckets - 1;
    std::int16_t k = -1;
    if (index < 0) {
        *bucket = 0;
        k = heads[0];
    } else if (index < m_count) {
        const CMDROW& row = m_rows[static_cast<std::size_t>(index)];
        k = byName ? row.nextByName : row.nextById;
    }
    while (k < 0 && *bucket < last) {
        ++*bucket;
        k = heads[*bucket];
    }
    if (k >= 0 && out)
        *out = m_rows[static_cast<std::size_t>(k)];
    return k;
}

lc::ErrCode CmdTable::RunCmd(CMDCONTEXT* c)
{
    if (!c)
        return kErrNoHandler;
    const std::uint32_t row = c->row.handler;
    const CmdHandler handler = row < m_handlers.size() ? m_handlers[row] : nullptr;
    if (!handler)
        return kErrNoHandler;
    const CmdRunnerHooks& hooks = CmdRunnerHooksNow();
    SuspendScriptRecording();
    if (hooks.isLayoutViewActive())
        hooks.commitUndo();
    hooks.stopPageCycling();
    const std::int16_t id = c->row.id;
    if (id < 2000) {
        CMDEVENTREC before{id, 0, c->params};
        static_cast<void>(LCSetupAndDispatchEvent(kEventBeforeCommand, &before));
    }
    hooks.setHyperlinkAutoUpdate(false);
    const lc::ErrCode result = handler(c);
    hooks.setHyperlinkAutoUpdate(true);
    // The recorder keeps its nesting depth apart from whether it records, so the entry named
    // "recorder" is resumed like any other: starting to record inside another command neither
    // records the inner steps nor loses the outer command's resumption.
    ResumeScriptRecording();
    if (hooks.isLayoutViewActive())
        hooks.commitUndo();
    if (hooks.toolState() & 1)
        hooks.refreshPalettes();
    if (id < 2000) {
        CMDEVENTREC after{id, result, c->params};
        static_cast<void>(LCSetupAndDispatchEvent(kEventAfterCommand, &after));
    }
    return result;
}

lc::ErrCode CmdTable::RunById(std::int16_t id, XLCData* params, XLCData* reply)
{
    if (FindById(id, &m_runContext.row) < 0)
        return kErrUnknownCommand;
    m_runContext.params = params;
    m_runContext.reply = reply;
    return RunCmd(&m_runContext);
}
