// Toolbox panes: the views of toolbox dialogs, each a toolbox object behind one child window.
//
//   auto* pane = new TextPane;
//   if (!IsObjectConstructed(pane) || pane->Create(dialog, 12, rect, "3p6") != kNoErr) ...
//   pane->SetReadOnly(true);
//   pane->DeliverEvent(kEventViewNotify);
//
// A pane's window runs through the pane first (OnMessage), which hands what it does not take
// to the window class's own procedure. Destroying a pane destroys its window.
//
// The window classes of the toolbox's views are registered over the standard controls'
// procedures: kComboBoxClass over "COMBOBOX", kTextBoxClass over "EDIT", kRadioClass over
// "BUTTON" and kListBoxClass over "LISTBOX" (EnsureToolboxClasses).
#pragma once

#include "platform/toolbox/EventChain.h"
#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lc::toolbox {

inline constexpr const char* kComboBoxClass = "kivaComboBox";
inline constexpr const char* kTextBoxClass = "kivaTextBox";
inline constexpr const char* kRadioClass = "kivaRadio";
inline constexpr const char* kListBoxClass = "kivaListBox";

// The event a dialog item sends its companion panes when the item's value view is left.
inline constexpr std::uint16_t kEventViewNotify = 4118;

// Registers the standard controls and the four classes above when they are not registered yet
// (a reset window manager forgets them). FALSE when one could not be registered.
BOOL EnsureToolboxClasses();

// The pane base: a child window with its rectangle, visibility, enable state and background
// colour (a system colour index, or kNoColor for the window class's own).
class Pane : public EventChainObject {
public:
    static constexpr int kNoColor = -1;

    Pane();
    ~Pane() override;

    // The registered name of the pane's class.
    [[nodiscard]] virtual const char* ClassName() const { return "Pane"; }
    // Template words of a pane named in a resource template; the base reads none.
    virtual void ReadTemplate(const std::uint32_t* words, std::size_t count);

    // Creates the window as a child of `parent` with control id `id`, `rect` in the parent's
    // client coordinates and `text`; visible unless hidden before. kErrRefused when the pane
    // has a window already or the parent is stale, kErrNoMemory when the window cannot be made.
    [[nodiscard]] ErrCode Create(HWND parent, std::uint16_t id, const RECT& rect,
                                 const char* text);

    [[nodiscard]] HWND Handle() const { return m_hwnd; }
    [[nodiscard]] std::uint16_t Id() const { return m_id; }
    void Show(bool show);
    [[nodiscard]] bool IsShown() const { return m_shown; }
    void Enable(bool enable);
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }
    [[nodiscard]] RECT Rect() const { return m_rect; }
    void SetRect(const RECT& rect);
    void SetColor(int sysColor);
    [[nodiscard]] int Color() const { return m_color; }
    // The brush of the background colour (made when first asked, kept by the pane); 0 for
    // kNoColor.
    [[nodiscard]] HBRUSH ColorBrush();
    void SetText(const char* text);
    [[nodiscard]] std::string Text() const;

    // Offers the pane a toolbox event of `code` (made for its window); answers whether it
    // took it. The base takes none but keeps the code of the last one (LastEventCode).
    bool DeliverEvent(std::uint16_t code);
    bool HandleEvent(const ChainEvent& event) override;
    [[nodiscard]] std::uint16_t LastEventCode() const { return m_lastEvent; }

    // The pane behind a window made by Create (the field of a combo box included), or null.
    [[nodiscard]] static Pane* FromHandle(HWND window);

protected:
    // The window class and the style bits beside WS_CHILD (and WS_VISIBLE, WS_DISABLED).
    [[nodiscard]] virtual const char* WindowClass() const { return "STATIC"; }
    [[nodiscard]] virtual DWORD WindowStyle() const { return 0; }
    // Called once the window exists; the base does nothing.
    virtual ErrCode OnCreated() { return kNoErr; }
    // A message of `window` (the pane's, or another that SubclassWindow gave it); the base
    // hands it on to the window's class procedure.
    virtual LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CallClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs the messages of another window (a child of the pane's) through OnMessage.
    void SubclassWindow(HWND window);

private:
    friend LRESULT PaneWindowProc(HWND, UINT, WPARAM, LPARAM);
    // The window's messages no longer reach the pane.
    static void Unbind(HWND window);

    HWND m_hwnd = 0;
    std::uint16_t m_id = 0;
    RECT m_rect{};
    bool m_shown = true;
    bool m_enabled = true;
    int m_color = kNoColor;
    HBRUSH m_brush = 0;
    std::uint16_t m_lastEvent = 0;
};

// An edit pane. Read-only panes show their text without taking typing. In direct-edit mode a
// pane selects its whole text when it gets the focus, so that typing replaces it at once.
class TextPane : public Pane {
public:
    [[nodiscard]] const char* ClassName() const override { return "TextPane"; }
    void SetReadOnly(bool readOnly);
    [[nodiscard]] bool IsReadOnly() const { return m_readOnly; }
    void SetDirectEdit(bool on) { m_directEdit = on; }
    [[nodiscard]] bool IsDirectEdit() const { return m_directEdit; }
    // The caret (the end of the selection) and the selection's start, as the edit has them.
    void GetSelection(std::int32_t* start, std::int32_t* end) const;
    void SetSelection(std::int32_t anchor, std::int32_t caret);

protected:
    [[nodiscard]] const char* WindowClass() const override { return kTextBoxClass; }
    [[nodiscard]] DWORD WindowStyle() const override;
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool m_readOnly = false;
    bool m_directEdit = false;
};

// A fixed-text pane. Alignment codes 0-8: the code modulo 3 places the text left, centred or
// right; 0-2 centre it vertically, 3-5 keep it at the top, 6-8 at the bottom. The text colour
// is a system colour index; a framed pane draws a frame of FrameWidth pixels.
class FixTxtPn : public Pane {
public:
    [[nodiscard]] const char* ClassName() const override { return "FixTxtPn"; }
    void SetAlignment(std::int16_t code);
    [[nodiscard]] std::int16_t Alignment() const { return m_alignment; }
    void SetTextColor(int sysColor);
    [[nodiscard]] int TextColor() const { return m_textColor; }
    void SetFramed(bool framed);
    [[nodiscard]] bool IsFramed() const { return m_framed; }
    [[nodiscard]] int FrameWidth() const { return m_framed ? 1 : 0; }

protected:
    [[nodiscard]] DWORD WindowStyle() const override;

private:
    std::int16_t m_alignment = 3;
    int m_textColor = 8;   // COLOR_WINDOWTEXT
    bool m_framed = false;
};

// The first of `entries` whose text begins with the `count` bytes of `typed` (compared
// case-sensitively); -1 when none does or count is 0.
[[nodiscard]] std::int32_t FindTypeAheadEntry(const std::vector<std::string>& entries,
                                              const char* typed, std::size_t count);

// A pop-up list: a drop-down list of entries, with a pair of 16-bit values given when it is
// made: the entry selected first and a value the owner keeps with it.
class PopupListView : public Pane {
public:
    [[nodiscard]] const char* ClassName() const override { return "PopupList"; }
    void SetEntries(const std::vector<std::string>& entries);
    void SetDefaultPair(std::int16_t first, std::int16_t second);
    [[nodiscard]] std::int16_t DefaultFirst() const { return m_defaultFirst; }
    [[nodiscard]] std::int16_t DefaultSecond() const { return m_defaultSecond; }
    [[nodiscard]] std::int32_t Selection() const;
    void Select(std::int32_t index);
    // Closes the list when it is dropped.
    void Deselect();

protected:
    [[nodiscard]] const char* WindowClass() const override { return kComboBoxClass; }
    [[nodiscard]] DWORD WindowStyle() const override;
    ErrCode OnCreated() override;

private:
    std::vector<std::string> m_entries;
    std::int16_t m_defaultFirst = 0;
    std::int16_t m_defaultSecond = 0;
};

// A combo box whose field completes what is typed from its entries: after each typed
// character the text before the caret is looked up (FindTypeAheadEntry); the entry found is
// selected and shown with the caret after the typed part and the rest selected. Text that
// matches nothing stays as typed.
class TypeAheadComboBox : public Pane {
public:
    [[nodiscard]] const char* ClassName() const override { return "ComboBox"; }
    void SetEntries(const std::vector<std::string>& entries);
    [[nodiscard]] const std::vector<std::string>& Entries() const { return m_entries; }
    [[nodiscard]] std::int32_t Selection() const;
    // The edit field of the combo box.
    [[nodiscard]] HWND Field() const;

protected:
    [[nodiscard]] const char* WindowClass() const override { return kComboBoxClass; }
    [[nodiscard]] DWORD WindowStyle() const override;
    ErrCode OnCreated() override;
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<std::string> m_entries;
};

// Button-like panes; Checked reads the check state of the check and radio kinds.
class ButtonPane : public Pane {
public:
    [[nodiscard]] bool Checked() const;
    void SetChecked(bool checked);
};
class PushButtonPane : public ButtonPane {
public:
    [[nodiscard]] const char* ClassName() const override { return "PushButton"; }

protected:
    [[nodiscard]] const char* WindowClass() const override { return "BUTTON"; }
    [[nodiscard]] DWORD WindowStyle() const override;
};
class CheckBoxPane : public ButtonPane {
public:
    [[nodiscard]] const char* ClassName() const override { return "CheckBox"; }

protected:
    [[nodiscard]] const char* WindowClass() const override { return "BUTTON"; }
    [[nodiscard]] DWORD WindowStyle() const override;
};
class RadioButtonPane : public ButtonPane {
public:
    [[nodiscard]] const char* ClassName() const override { return "RadioButton"; }

protected:
    [[nodiscard]] const char* WindowClass() const override { return kRadioClass; }
    [[nodiscard]] DWORD WindowStyle() const override;
};
class GroupBoxPane : public ButtonPane {
public:
    [[nodiscard]] const char* ClassName() const override { return "GroupBox"; }

protected:
    [[nodiscard]] const char* WindowClass() const override { return "BUTTON"; }
    [[nodiscard]] DWORD WindowStyle() const override;
};

// A list of texts.
class ListPane : public Pane {
public:
    [[nodiscard]] const char* ClassName() const override { return "ListPane"; }

protected:
    [[nodiscard]] const char* WindowClass() const override { return kListBoxClass; }
    [[nodiscard]] DWORD WindowStyle() const override;
};

// The toolbox's pane for a dialog item type without a pane class of the program's own: 0 a
// plain pane, 6 a push button, 7 a check box, 8 a radio button, 9 a group box, 10 a fixed
// text, 11 a framed fixed text; null for other types or memory short.
[[nodiscard]] Pane* CreatePaneForItemType(std::int16_t itemType);

}  // namespace lc::toolbox
