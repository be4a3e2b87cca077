#include "hyperlinks/ui/HyperlinksPane.h"

#include "hyperlinks/HyperlinkController.h"
#include "hyperlinks/ui/HyperlinksRows.h"

#include "color/ListPane.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <vector>

namespace {

// The name of a destination starts 20 pixels from the left, a hyperlink's 31.
constexpr int kDestinationIndent = 20;
constexpr int kLinkIndent = 31;

class HyperlinksPane;
std::vector<HyperlinksPane*> g_panes;

class HyperlinksPane : public ListPane {
public:
    HyperlinksPane(std::int16_t id, std::string title, std::uint16_t modeFlags)
        : ListPane(id, std::move(title), modeFlags, {})
    {
        g_panes.push_back(this);
    }
    ~HyperlinksPane() override { std::erase(g_panes, this); }

    void Reload()
    {
        const HcmContext* context = CurrentContext();
        const std::uint32_t selected = SelectedId();
        m_rows = context ? BuildHyperlinksRows(*context) : std::vector<HyperlinksRow>();
        m_selected = -1;
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (selected != 0 && m_rows[i].id == selected)
                m_selected = static_cast<int>(i);
        Refresh();
    }
    bool SetUpPane() override
    {
        if (!ListPane::SetUpPane())
            return false;
        Reload();
        return true;
    }
    void Activate() override { Reload(); }
    void Show() override { Reload(); }

protected:
    [[nodiscard]] int RowCount() const override { return static_cast<int>(m_rows.size()); }
    void DrawRow(HDC dc, int row, const RECT& r) override
    {
        const HcmContext* context = CurrentContext();
        HcmItem* item = nullptr;
        if (!context || row < 0 || static_cast<std::size_t>(row) >= m_rows.size() ||
            context->FindById(m_rows[static_cast<std::size_t>(row)].id, &item) != lc::kNoErr)
            return;
        const bool selected = row == m_selected;
        if (selected)
            Fill(dc, RECT{0, r.top, r.right, r.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        const bool link = m_rows[static_cast<std::size_t>(row)].isLink;
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        RECT text{link ? kLinkIndent : kDestinationIndent, r.top, r.right - 13, r.bottom};
        DrawTextA(dc, item->name.c_str(), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    void ListMouse(UINT message, int row, POINT, WPARAM) override
    {
        if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
            return;
        if (message == WM_LBUTTONDOWN) {
            m_selected = row;
            Refresh();
        } else if (message == WM_LBUTTONDBLCLK) {
            // FIXME(hyperlinks palette): the double click edits the item's name (dialog 112);
            // until that dialog is built it goes to the item, as the palette menu's Go does.
            if (const HcmContext* context = CurrentContext())
                lc::IgnoreCode(GoToHyperlinksRow(*context, m_rows[static_cast<std::size_t>(row)]),
                               "the jump shows its failure");
        }
    }

private:
    [[nodiscard]] std::uint32_t SelectedId() const
    {
        return m_selected >= 0 && static_cast<std::size_t>(m_selected) < m_rows.size()
                   ? m_rows[static_cast<std::size_t>(m_selected)].id
                   : 0;
    }

    std::vector<HyperlinksRow> m_rows;
    int m_selected = -1;
};

}  // namespace

std::unique_ptr<PalettePane> MakeHyperlinksPane(std::int16_t id, std::string title,
                                                std::uint16_t modeFlags)
{
    return std::make_unique<HyperlinksPane>(id, std::move(title), modeFlags);
}

lc::ErrCode RegisterHyperlinksPane()
{
    if (const lc::ErrCode err = RegisterPaneFactory(kHyperlinksPane, &MakeHyperlinksPane);
        err != lc::kNoErr)
        return err;
    return RegisterPaletteRefresh(PaletteRefreshStep::Hyperlinks, [] {
        for (HyperlinksPane* pane : g_panes)
            pane->Reload();
    });
}
