// The program's pane classes and the items of toolbox dialogs (the palettes' panels).
//
// Pane classes, registered with the toolbox by name at static initialisation:
//   "NumPane"  (base "TextPane")  an edit pane whose text a measurement field formats and parses
//   "FixNumPn" (base "FixTxtPn")  a fixed text showing a number through a measurement field
//   "DisTxtPn" (base "FixTxtPn")  a fixed text drawn by the program, embossed when disabled
//   "FramePn"  (base "Pane")      a pane that draws a frame around itself while visible
//
// A dialog item describes one value of a toolbox dialog and makes its panes:
//
//   lc::DialogItem width(&dialog, 12, 2, &record, offsetof(Record, width), 0, 32767,
//                        lc::kUnitPicas, lc::kItemShowUnit);
//   if (lc::ErrCode err = width.CreateViews(); err != lc::kNoErr) return err;
//   width.SetChangeHandler(&WidthChanged, context);
//   ...
//   lc::ErrCode err = width.Commit();   // a measurement error (98-110), the handler's answer
//
// Item types: 0 a plain pane; 1 and 5 floats; 2 signed 16-bit lengths; 3 unsigned 16-bit
// lengths; 4 32-bit lengths; 6-9 button-like panes; 10, 11 texts; 12 a pop-up list; 13-15
// texts typed ahead from a list; 16 a type-ahead combo box of sizes in tenths (unsigned
// 16-bit); 17 tenths (kept as signed 16-bit); 18 signed 16-bit thousandths.
#pragma once

#include "app/framework/MeasureField.h"
#include "platform/base/ErrCode.h"
#include "platform/toolbox/Panes.h"
#include "platform/toolbox/ToolboxDialog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lc {

// Whether the program's four pane classes are registered with the toolbox. Start-up calls it
// when it registers the window classes, which also keeps the registrations in the program.
[[nodiscard]] bool ProgramPaneClassesRegistered();

// A pane as the view of a measurement field.
class PaneFieldView : public MeasureFieldView {
public:
    explicit PaneFieldView(toolbox::Pane* pane) : m_pane(pane) {}
    void SetText(const char* text) override { m_pane->SetText(text); }
    void GetText(char* text, std::size_t size) const override;

private:
    toolbox::Pane* m_pane;
};

// The measurement field a pane owns; null until attached (or when memory was short).
class AttachedField {
public:
    explicit AttachedField(toolbox::Pane* pane) : m_view(pane) {}
    ~AttachedField();
    AttachedField(const AttachedField&) = delete;
    AttachedField& operator=(const AttachedField&) = delete;
    // Replaces the field by one of `valueType` (kMeasureValue*) and `converterKind`;
    // kErrNoMemory when it cannot be made (the pane then has none).
    [[nodiscard]] ErrCode Attach(std::int16_t valueType, std::int16_t converterKind);
    [[nodiscard]] MeasureField* Field() const { return m_field; }

private:
    MeasureField* m_field = nullptr;
    PaneFieldView m_view;
};

class NumPane : public toolbox::TextPane {
public:
    NumPane() : m_field(this) {}
    [[nodiscard]] const char* ClassName() const override { return "NumPane"; }
    [[nodiscard]] ErrCode AttachField(std::int16_t valueType, std::int16_t converterKind)
    {
        return m_field.Attach(valueType, converterKind);
    }
    [[nodiscard]] MeasureField* Field() const { return m_field.Field(); }

private:
    AttachedField m_field;
};

class FixNumPn : public toolbox::FixTxtPn {
public:
    FixNumPn() : m_field(this) {}
    [[nodiscard]] const char* ClassName() const override { return "FixNumPn"; }
    // Word 0: bit 0 shows the unit, the high word is the value type; word 1: the low half is
    // the converter kind the number is shown with, the high half the kind a text would be
    // parsed with. Fewer than two words leave the pane without a field.
    void ReadTemplate(const std::uint32_t* words, std::size_t count) override;
    [[nodiscard]] ErrCode AttachField(std::int16_t valueType, std::int16_t converterKind)
    {
        m_parseKind = converterKind;
        return m_field.Attach(valueType, converterKind);
    }
    [[nodiscard]] MeasureField* Field() const { return m_field.Field(); }
    [[nodiscard]] std::int16_t ParseKind() const { return m_parseKind; }

private:
    AttachedField m_field;
    std::int16_t m_parseKind = kMeasureFloat;
};

// Painted by the program: one line when the text holds no CR or LF, placed by the alignment
// code, in the pane's text colour; with the three-dimensional look on a background of the
// button face or the window colour, as the pane's colour is. Disabled, the text is embossed:
// COLOR_3DHILIGHT one pixel right and down, then COLOR_GRAYTEXT over it.
class DisTxtPn : public toolbox::FixTxtPn {
public:
    [[nodiscard]] const char* ClassName() const override { return "DisTxtPn"; }

protected:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

class FramePane : public toolbox::Pane {
public:
    [[nodiscard]] const char* ClassName() const override { return "FramePn"; }

protected:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The most typed characters the edit items complete from their list.
inline constexpr std::size_t kTypeAheadMaxTyped = 25;

// The edit pane of types 13-15: after each typed character the text before the caret (at
// most kTypeAheadMaxTyped characters) is completed from the entries as the type-ahead combo
// box does, without a trailing "+" of the entry; a character equal to the next one of the
// text moves over it instead.
class TypeAheadEditPane : public toolbox::TextPane {
public:
    [[nodiscard]] const char* ClassName() const override { return "TypeAheadEdit"; }
    void SetEntries(const std::vector<std::string>& entries) { m_entries = entries; }

protected:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<std::string> m_entries;
};

// The type-ahead combo box of type 16, with its measurement field.
class NumComboBox : public toolbox::TypeAheadComboBox {
public:
    NumComboBox() : m_field(this) {}
    [[nodiscard]] ErrCode AttachField(std::int16_t valueType, std::int16_t converterKind)
    {
        return m_field.Attach(valueType, converterKind);
    }
    [[nodiscard]] MeasureField* Field() const { return m_field.Field(); }

private:
    AttachedField m_field;
};

// Item flags.
inline constexpr std::uint16_t kItemShowUnit = 0x0001;
inline constexpr std::uint16_t kItemReadOnly = 0x0002;
inline constexpr std::uint16_t kItemFixedTwin = 0x0004;   // types 1-5: a FixNumPn for state 4

// Committing an item whose type holds no value.
inline constexpr ErrCode kErrItemNoValue = 200;

// An item's value: a number, or the text of types 13-15.
struct ItemValue {
    double number = 0;
    std::string text;
};

// Told of a committed value: `target` is the value's place (the item's base plus its
// offset); the answer is the commit's result.
using ItemChangeHandler = ErrCode (*)(void* target, const ItemValue& oldValue,
                                      const ItemValue& newValue, void* context);

// The measurement field's value type and converter kind of an item type; false for a type
// without a measurement field.
[[nodiscard]] bool ItemFieldKinds(std::int16_t itemType, std::int16_t* valueType,
                                  std::int16_t* converterKind);

class DialogItem : public toolbox::Object {
public:
    // An item of `type` whose value lies at base + offset, typed as the type reads it (float,
    // std::int16_t, std::uint16_t, std::int32_t, or std::string for 13-15).
    DialogItem(toolbox::ToolboxDialog* dialog, std::uint16_t id, std::int16_t type, void* base,
               std::uint32_t offset, double minimum, double maximum, std::int16_t unit,
               std::uint16_t flags);
    // A pop-up item (type 12) with the entries of its pop-up resource and its default pair.
    DialogItem(toolbox::ToolboxDialog* dialog, std::uint16_t id,
               const std::vector<std::string>& popupEntries, std::int16_t first,
               std::int16_t second);
    ~DialogItem() override = default;   // the dialog owns the panes

    void SetChangeHandler(ItemChangeHandler handler, void* context);
    // The arrows' step: stored units, or a float amount for types 1 and 5.
    void SetStep(double step) { m_step = step; }
    // The list types 13-16 complete from.
    void SetEntries(const std::vector<std::string>& entries) { m_entries = entries; }
    // The dialog items of the label and the unit beside the value (0: none).
    void SetCompanions(std::uint16_t labelId, std::uint16_t unitId);

    // Makes the item's panes in its dialog by type, colours them and shows the value.
    // kErrRefused when the dialog has no item of the id, kErrNoMemory when a pane cannot be
    // made.
    [[nodiscard]] ErrCode CreateViews();

    [[nodiscard]] ErrCode Commit();
    [[nodiscard]] ErrCode Nudge(bool up);
    [[nodiscard]] ErrCode ReadBack(ItemValue* out);
    [[nodiscard]] ErrCode Redisplay();
    // 0 hides everything, 3 edits, 4 shows the fixed twin, others show the value read-only.
    void SetDisplayState(std::int16_t state);
    void SetColors();
    // labelState / unitState: 0 disabled, 1 enabled, -1 as the item.
    void SetEnabled(bool enabled, int labelState = -1, int unitState = -1);
    void SendNotify();

    [[nodiscard]] std::int16_t Type() const { return m_type; }
    [[nodiscard]] std::int16_t DisplayState() const { return m_state; }
    [[nodiscard]] toolbox::Pane* MainView() const { return m_main; }
    [[nodiscard]] FixNumPn* FixedTwin() const { return m_twin; }
    [[nodiscard]] MeasureField* Field() const { return m_field; }
    [[nodiscard]] toolbox::Pane* Label() const { return m_label; }
    [[nodiscard]] toolbox::Pane* UnitView() const { return m_unitView; }

private:
    [[nodiscard]] void* Target() const;
    [[nodiscard]] bool HasValue() const;
    [[nodiscard]] bool IsText() const { return m_type >= 13 && m_type <= 15; }
    ItemValue TargetValue() const;
    [[nodiscard]] ErrCode Adopt(toolbox::Pane* pane, const RECT& rect, const char* text,
                                std::uint16_t id);

    toolbox::ToolboxDialog* m_dialog;
    std::uint16_t m_id;
    std::int16_t m_type;
    void* m_base = nullptr;
    std::uint32_t m_offset = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    std::int16_t m_unit = kUnitNone;
    std::uint16_t m_flags = 0;
    std::int16_t m_popupFirst = 0;
    std::int16_t m_popupSecond = 0;
    std::vector<std::string> m_entries;
    double m_step = 1;
    ItemChangeHandler m_handler = nullptr;
    void* m_handlerContext = nullptr;
    std::uint16_t m_labelId = 0;
    std::uint16_t m_unitId = 0;
    std::int16_t m_state = -1;

    toolbox::Pane* m_main = nullptr;
    FixNumPn* m_twin = nullptr;
    MeasureField* m_field = nullptr;
    toolbox::Pane* m_label = nullptr;
    toolbox::Pane* m_unitView = nullptr;
};

}  // namespace lc
