/*
 * Registers a factory for the pane under its class name during static initialisation and keeps the
 * ink records as a packed array in a movable global block. The row accessors go through LockRow,
 * which checks the row and locks the block, and end with Unlock. A record's address holds only
 * between the two, since an unlocked block may move.
 */
#include "dialogs/InkListPane.h"

#include "platform/toolbox/ClassRegistry.h"


namespace {

const lc::toolbox::ClassRegistration kInkListPaneClass(
    "InkListPane", "ListPane", []() -> lc::toolbox::Pane* { return new InkListPane; });

}  // namespace

InkListPane::InkListPane()
{
    static_cast<void>(ResetInkRows());
}

InkListPane::~InkListPane()
{
    if (m_block)
        GlobalFree(m_block);
}

int InkListPane::ResetInkRows()
{
    if (m_block)
        GlobalFree(m_block);
    m_rows = 0;
    m_block = GlobalAlloc(GMEM_MOVEABLE, 0);
    return m_block ? 0 : -1;
}

int InkListPane::EnsureInkRow(int row)
{
    if (!m_block || row < 0)
        return -1;
    if (row >= m_rows) {
        // Row 4 asks for 5 records of 10 bytes, so 50 bytes. The result is held apart from m_block
        // because a failed GlobalReAlloc leaves the old block valid; block and count then stay as
        // they were.
        const HGLOBAL grown = GlobalReAlloc(m_block, sizeof(INKROW) * static_cast<std::size_t>(row + 1),
                                            GMEM_MOVEABLE);
        if (!grown)
            return -1;
        m_block = grown;
        m_rows = row + 1;
    }
    INKROW* record = LockRow(row);
    if (!record)
        return -1;
    record->inkExtra = -1;
    Unlock();
    return 0;
}

INKROW* InkListPane::LockRow(int row) const
{
    if (!m_block || row < 0 || row >= m_rows)
        return nullptr;
    auto* rows = static_cast<INKROW*>(GlobalLock(m_block));
    // Null here means that nothing was locked, so callers return without Unlock.
    return rows ? rows + row : nullptr;
}

void InkListPane::Unlock() const
{
    GlobalUnlock(m_block);
}

int InkListPane::GetInkRow(int row, std::int16_t* id, std::int32_t* value) const
{
    const INKROW* record = LockRow(row);
    if (!record)
        return -1;
    *id = record->inkId;
    *value = record->inkValue;
    Unlock();
    return 0;
}

int InkListPane::SetInkRow(int row, std::int16_t id, std::int32_t value)
{
    INKROW* record = LockRow(row);
    if (!record)
        return -1;
    record->inkId = id;
    record->inkValue = value;
    Unlock();
    return 0;
}

int InkListPane::GetInkRowExtra(int row, std::int32_t* extra) const
{
    const INKROW* record = LockRow(row);
    if (!record)
        return -1;
    *extra = record->inkExtra;
    Unlock();
    return 0;
}

int InkListPane::SetInkRowExtra(int row, std::int32_t extra)
{
    INKROW* record = LockRow(row);
    if (!record)
        return -1;
    record->inkExtra = extra;
    Unlock();
    return 0;
}
