// The control palette (palette 2): a floating palette of 36 fields that shows and edits the
// selection. In the object modes its fields show the position of the proxy's reference point,
// the size, scale, rotation and skew of the selected object and take typed values, which the
// tools apply (palettes/ControlPaletteApply.h); in the text modes they show the type and
// paragraph fields. The rules without a window (modes, field states, Tab, units, limits,
// alerts) are palettes/ControlPaletteModel.h; the proxy is palettes/RefPointProxy.h.
//
// The palette holds the keyboard while one of its edit fields has the focus: Enter applies the
// field and gives the keyboard back to the publication window, Tab applies it and moves to the
// next enabled field, Esc shows the selection's value again. A value that cannot be taken
// shows its alert and keeps the field current with its text selected; nothing is applied.
//
//   ControlPaletteWindow* cp = ...;          // made by the palette manager
//   cp->RebuildControlPalette();             // after a change of tool or selection
//   cp->SetFieldText(5, "2i");  cp->CommitCurrentField(5);   // what Enter in field 5 does
#pragma once

#include "palettes/ControlPaletteApply.h"
#include "palettes/ControlPaletteModel.h"
#include "palettes/PaletteWindows.h"
#include "palettes/RefPointProxy.h"

#include "app/framework/MeasureField.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The looks of a strip's toggle button.
inline constexpr std::int8_t kButtonOff = 0;
inline constexpr std::int8_t kButtonOn = 1;
inline constexpr std::int8_t kButtonMixed = 2;

// The palette's frame (caption and border included).
inline constexpr LONG kControlPaletteWidth = 540;
inline constexpr LONG kControlPaletteHeight = 74;

class ControlPaletteWindow : public FloatingPaletteWindow {
public:
    explicit ControlPaletteWindow(PaletteManager* manager);
    ~ControlPaletteWindow() override;

    // The window and its field views; false when any cannot be made.
    bool SetUp(HWND owner, const RECT& frame);

    [[nodiscard]] int Mode() const { return m_mode; }
    [[nodiscard]] std::int32_t FieldState(int field) const;
    [[nodiscard]] int CurrentField() const { return m_current; }
    [[nodiscard]] RefPointProxy& Proxy() { return m_proxy; }
    // The apply button's icon character.
    [[nodiscard]] char ApplyIcon() const { return m_icon; }
    [[nodiscard]] const CpSnapshot& Snapshot() const { return m_snap; }
    [[nodiscard]] bool TrackingDrag() const { return m_trackingDelta || m_trackingRotation; }
    // The text-view choice of the text modes: 1 character, 2 paragraph.
    void SetTextViewChoice(int choice) { m_textView = choice; }

    // The mode chosen again from the tool and the selection, the field states, the values.
    void RebuildControlPalette();
    // The palette hidden or shown by the manager: hidden it is mode 1 and does nothing.
    void ShowControlPalette(bool show);
    // The field states applied to the field views.
    void ApplyFieldStates();
    // A requested state stored by the rule of the modes (nothing while tracking).
    void SetFieldState(int field, std::int32_t state);

    // A field's text, and its edit view (0 for a field without one).
    void SetFieldText(int field, const char* text);
    [[nodiscard]] std::string FieldText(int field) const;
    [[nodiscard]] HWND FieldView(int field) const;
    // Where a field sits in the client area.
    [[nodiscard]] RECT FieldRect(int field) const;

    // Makes the field current (false, no field current, when it is not enabled).
    bool SetCurrentField(int field);
    bool TabToNextField(bool backwards);
    // The current field's text applied: true when taken (or unchanged), false after its alert.
    bool CommitCurrentField();
    // The field's value shown again from the selection (Esc).
    bool RevertCurrentField();
    // The key codes of the palette: 1-8 nudges and steps, 19 next unit, 20 revert.
    bool HandleControlPaletteCode(int code, bool shift);
    // A key the layout view's tools did not use (the key routing's virtual key, bit 8 for
    // Shift): the arrows are the nudge codes 1-4, which move the selected objects. True when
    // taken.
    bool HandleLayoutViewKey(std::uint16_t key);
    // A key the key routing offers while the palette holds the keyboard: with `typed` a
    // character of the remap table (the codes 1-8, 19 next unit, 20 revert, as they are; any
    // other character is typed into the current field), else a virtual key (bit 8 Shift),
    // whose arrows are the codes 1-4 and Esc code 20. True when taken.
    bool OfferKey(std::uint16_t key, bool typed);
    // The window commands of the shortcut tables: 1313 takes or gives back the keyboard, 1314
    // switches the character and paragraph views, 1315 and 1316 move to the next or previous
    // field (in the object modes without tracking, else only while the palette holds the
    // keyboard). True when taken.
    bool HandleControlPaletteCommand(int command);
    // Whether a field of the palette has the keyboard.
    [[nodiscard]] bool HoldsKeyboard() const;
    // The keyboard taken into the field last current (or the mode's first), its text
    // selected; given back to the publication window.
    bool TakeControlPaletteFocus();
    void ReleaseControlPaletteFocus();

    // The alert of an error code (while `field` is current), answered by `showAlert`.
    std::int16_t ShowControlPaletteError(lc::ErrCode code);
    std::function<int(int alert)> showAlert;
    [[nodiscard]] int LastAlert() const { return m_lastAlert; }

    // The facades' workers.
    void SetControlPaletteFieldUnits(std::int16_t horizontal, std::int16_t vertical);
    [[nodiscard]] std::int16_t FieldUnit(int field) const;
    // A keyboard nudge moves by the preferences' nudge distances (the first horizontally, the
    // second vertically); Shift nudges kNudgeFastSteps times as far.
    static constexpr std::int32_t kNudgeFastSteps = 10;
    // The alignment the strip shows pressed (-1 for a mixed one).
    [[nodiscard]] int ShownAlignment() const { return m_shownAlignment; }
    // The look of the type style strip's button 0-9 (kButtonOff, kButtonOn, kButtonMixed) and
    // the grid strip's button pressed (-1 for a mixed setting).
    [[nodiscard]] int StyleButton(int button) const
    {
        return button >= 0 && button < 10 ? m_styleButtons[static_cast<std::size_t>(button)] : kButtonOff;
    }
    [[nodiscard]] int ShownGrid() const { return m_shownGrid; }
    [[nodiscard]] bool MarkedRange() const { return m_marker; }
    [[nodiscard]] bool Cropping() const { return m_cropping; }
    // The palette's fields took the keyboard from another window (true) or gave it to one:
    // the layout view's caret is held steady meanwhile, or the caret of the story window in
    // front held hidden (that same window's caret comes back when the keyboard goes).
    void SetFocusLinkActive(bool active);
    [[nodiscard]] bool CaretHeld() const { return m_caretHeld; }
    [[nodiscard]] bool Proportional() const { return m_proportional; }
    void SetControlPaletteFieldOrigin(std::int32_t x, std::int32_t y);
    void TrackPointerPosition(ShortPoint point);
    void TrackDragDelta(std::int32_t dx, std::int32_t dy);
    // The rotation field follows a rotating drag: the selection's rotation at the press plus
    // `angle`, brought back into -359.999..359.999 degrees (a line's into -90..90).
    void TrackRotation(std::int32_t angle);
    void ShowHandleRefPoint(std::int16_t handle);

    void OnMode(int mode) override;
    void OnPaint(HDC dc, const RECT& client) override;
    void OnClick(POINT at) override;
    void OnShown(bool shown) override;

    // The edit views hand their keys here: true when the palette took the key.
    bool FieldKey(HWND view, WPARAM key);
    // A character typed while `view` has the keyboard: taken when it is a control field's.
    bool ControlCharKey(HWND view, WPARAM key);
    // The list fields' pop-up lists (18 fonts, 20 sizes, 21 leading, 22 tracks, 23 set widths,
    // 26 styles): their entries, and what picking entry `index` does (false when the field or
    // the entry cannot be chosen).
    [[nodiscard]] std::vector<std::string> FieldEntries(int field) const;
    bool ChooseFieldEntry(int field, int index);
    bool OnControlNotify(WORD id, WORD code, HWND control) override;

private:
    struct Field;
    void ShowGeometryValues();
    // The one selected object is a line (mode 7, or an in-line line in mode 5).
    [[nodiscard]] bool SnapshotIsLine() const;
    void ShowFieldValue(int field, double value);
    void ShowPositionValues();
    // The text fields from the selection's TypeSpec and ParaSpec; a typed text value written
    // to the selection (events 51 or 52).
    void ShowTextValues();
    [[nodiscard]] lc::ErrCode ApplyTextValue(int field, std::int32_t value);
    // One member written as stored (automatic leading, normal set width included).
    [[nodiscard]] lc::ErrCode WriteTextMember(int field, std::uint16_t stored);
    // The pop-up lists filled from the font list, the style names and the host's size,
    // leading, track and set width menus; a name field's text applied when it is an entry of
    // its list (event 51 for a font or a track, 56 for a style).
    void FillFieldLists();
    // The entry chosen in a list field's pop-up (CB_ERR: none), its text left as it is.
    void SelectEntry(int field, LRESULT entry);
    [[nodiscard]] lc::ErrCode ValidateNameField(int field);
    // A style of `name` made from the selection's formatting and applied: 341 when a value of
    // the selection is mixed, 343 when the style cannot be made.
    [[nodiscard]] lc::ErrCode DefineStyleFromSelection(const std::string& name);
    // The style of `key` applied to the selection's paragraphs (event 56); with `replace`
    // their own formatting gives way to the style's.
    [[nodiscard]] lc::ErrCode ApplyStyleKey(std::int32_t key, bool replace);
    void FinishTextApply();
    // The alignment strip's button 0-4 written as the paragraphs' alignment (event 55).
    [[nodiscard]] lc::ErrCode ApplyAlignment(int alignment);
    // The selection kerned by the text layer (event 51, even when nothing changed).
    [[nodiscard]] lc::ErrCode ApplyKerning(std::int32_t value);
    // The type style strip's button 0-9 sent as its type style command (event 51).
    [[nodiscard]] lc::ErrCode ApplyTypeStyle(int button);
    // The paragraphs aligned to the grid or not (event 52); turned on without a grid size,
    // the leading shown becomes the grid size.
    [[nodiscard]] lc::ErrCode ApplyGridAlignment(bool on);
    [[nodiscard]] lc::ErrCode ApplyTypedValue(int field, double value);
    [[nodiscard]] bool ParseField(int field, double* value, lc::ErrCode* err);
    void DrawButton(HDC dc, int field, const RECT& r, const char* label, bool on, bool mixed = false) const;
    [[nodiscard]] std::int16_t ToolState() const;
    [[nodiscard]] bool LayoutViewFront() const;
    // Whether the text selection (the layout view's or the story editor's) holds characters.
    [[nodiscard]] bool TextSelectionIsRange() const;
    // ComputeAlternateLeading at the start of the text selection (layout view or story window).
    [[nodiscard]] std::int32_t AlternateLeadingAtSelection() const;
    // Field 10: the image's frame cropped (true) or resized by the sizes typed; cropping
    // hides the scale fields 8, 9, 11 and 12.
    void SetCropping(bool crop);
    void ShowScaleFields();
    // A key while the proxy, a button or a strip is current (the keyboard in m_controlKeys):
    // the proxy takes its keys and the arrows move its point; Space presses a button or the
    // strip's selected button; the arrows select a strip's next or previous button, the
    // resize, view and grid strips pressing it at once. True when taken.
    bool ControlFieldKey(WPARAM key, bool typed);
    // The button of a strip (or the toggle or flip itself, button 0) pressed as by a click.
    void PressFieldButton(int field, int button);
    // Codes 1-4 on the current strip: its previous or next button chosen.
    bool StepStripButton(int code);
    [[nodiscard]] int StripButtonCount(int field) const;
    // The character view's fields a marked range disables, disabled or given back.
    void ShowMarkerStates();

    std::array<std::unique_ptr<Field>, kCpFieldCount> m_fields;
    std::array<std::int32_t, kCpFieldCount> m_states{};
    int m_mode = kCpModeUnbuilt;
    int m_appliedMode = kCpModeUnbuilt;
    int m_current = kCpNoField;
    int m_returnField = kCpNoField;
    int m_textView = 1;
    bool m_locked = false;
    bool m_trackingDelta = false;
    bool m_trackingRotation = false;
    // Toggles 11 and 12: sizes kept in proportion, an image's in whole printer dots.
    bool m_proportional = false;
    bool m_printerFit = false;
    std::int32_t m_rotationAtPress = 0;
    bool m_hidden = false;
    bool m_userLineUnit = false;
    int m_lastAlert = 0;
    std::int16_t m_toolStateSeen = 1;
    char m_icon = 'A';
    bool m_textSpecsRead = false;
    // The text selection is a range of type carrying the marker bit: its leading may go up
    // to 1638 points.
    bool m_marker = false;
    bool m_cropping = false;
    bool m_linkActive = false;
    bool m_caretHeld = false;
    // The story window whose caret is held (0: the layout view's, or none).
    HWND m_caretHeldWindow = 0;
    std::int32_t m_shownLeftIndent = 0;
    std::int32_t m_shownFirstIndent = 0;
    std::int32_t m_shownSize = 0;
    // What automatic leading is a percentage of: the size, or a marked range's alternate base.
    std::int32_t m_autoLeadingBase = 0;
    std::int32_t m_shownPercent = 100;
    std::string m_shownFont;
    std::string m_shownStyle;
    std::string m_shownTrack;
    bool m_fontMixed = true;
    bool m_trackMixed = true;
    bool m_styleMixed = true;
    int m_shownAlignment = -1;   // -1 mixed
    int m_shownGrid = -1;        // align to grid: 0 off, 1 on, -1 mixed
    std::int32_t m_shownGridSize = 0;
    std::int32_t m_shownLeading = 0;
    std::array<std::int8_t, 10> m_styleButtons{};
    // The button of each strip the arrow keys have chosen (Space presses it).
    std::array<std::int8_t, kCpFieldCount> m_selectedButton{};
    // The keyboard while a field without a text view is current: an edit out of sight.
    HWND m_controlKeys = 0;
    ShortPoint m_lastPointer{-32768, -32768};
    ShortPoint m_shownPosition{0, 0};
    ShortRect m_dragStart{};
    RefPointProxy m_proxy;
    CpSnapshot m_snap;
};

// The control palette of the palette manager, null without one.
[[nodiscard]] ControlPaletteWindow* TheControlPalette();
