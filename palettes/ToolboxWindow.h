// The toolbox: the floating palette of the layout view's tool buttons (palette 1). Buttons 1-14
// select tools and show pictures 849 + i (off) and 869 + i (on) of the resource library;
// button 15 is the title strip.
#pragma once

#include "palettes/PaletteWindows.h"

#include <cstdint>

// The client area of the toolbox window.
inline constexpr LONG kToolboxWidth = 57;
inline constexpr LONG kToolboxHeight = 207;

class ToolboxWindow : public FloatingPaletteWindow {
public:
    explicit ToolboxWindow(PaletteManager* manager);
    ~ToolboxWindow() override;

    // The button's cell in client coordinates (index 1-15).
    [[nodiscard]] static RECT ButtonRect(int index);
    // The button under a client point, 0 for none.
    [[nodiscard]] static int ButtonAt(POINT at);

    [[nodiscard]] int SelectedButton() const { return m_selected; }
    // Indices above 14 (and below 1) are ignored.
    void SelectButtonState(int index);
    // Nothing when the button is selected already; else selected and redrawn.
    void SelectButtonAndRedraw(int index);
    [[nodiscard]] int PictureVariant() const { return m_variant; }
    void SetPictureVariant(int variant);
    // The picture resource id button `index` shows now.
    [[nodiscard]] int PictureOf(int index) const;

    void OnMode(int mode) override;
    void OnPaint(HDC dc, const RECT& client) override;
    void OnClick(POINT at) override;

private:
    int m_selected = 0;
    int m_variant = 0;
};
