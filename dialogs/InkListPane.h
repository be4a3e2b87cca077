// The list of inks on the colour page of the Print dialog: a toolbox list pane with a record
// beside each row's text, kept in one movable memory block that the pane owns. The colour page
// gives the values their meaning.
//
//   InkListPane* inks = static_cast<InkListPane*>(lc::toolbox::CreatePaneByName("InkListPane"));
//   if (inks->EnsureInkRow(row) == 0) inks->SetInkRow(row, id, value);
#pragma once

#include "platform/toolbox/Panes.h"
#include "platform/win/GlobalMemory.h"

#include <cstdint>

#pragma pack(push, 1)
struct INKROW {
    std::int16_t inkId;
    std::int32_t inkValue;
    std::int32_t inkExtra;   // -1 until set
};
static_assert(sizeof(INKROW) == 10);
#pragma pack(pop)

class InkListPane : public lc::toolbox::ListPane {
public:
    InkListPane();
    ~InkListPane() override;
    InkListPane(const InkListPane&) = delete;
    InkListPane& operator=(const InkListPane&) = delete;
    [[nodiscard]] const char* ClassName() const override { return "InkListPane"; }

    // Frees the rows and starts an empty block; -1 when it cannot be had.
    int ResetInkRows();
    // The block holds at least row + 1 records (it grows, never shrinks) and the row's extra
    // value is -1 again; -1 without a block, for a negative row or when it cannot grow.
    int EnsureInkRow(int row);
    // Rows below the highest one ensured plus one; -1 for another row or without a block.
    int GetInkRow(int row, std::int16_t* id, std::int32_t* value) const;
    int SetInkRow(int row, std::int16_t id, std::int32_t value);
    int GetInkRowExtra(int row, std::int32_t* extra) const;
    int SetInkRowExtra(int row, std::int32_t extra);
    // How many records the block holds.
    [[nodiscard]] int InkRowCount() const { return m_rows; }

private:
    // The row's record locked, or null outside the block; Unlock after use.
    INKROW* LockRow(int row) const;
    void Unlock() const;

    HGLOBAL m_block = 0;
    int m_rows = 0;
};
