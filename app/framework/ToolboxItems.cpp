/*
 * Builds the value items of toolbox dialogs and the pane classes they use. A DialogItem starts as
 * a mere description; CreateViews turns it into panes that the dialog then owns, with m_field
 * pointing at the measurement field inside the main pane. Values travel from the target memory to
 * the panes in Redisplay, and back through ReadBack to Commit, which hands the old and new value
 * to the change handler instead of writing the target itself. Companion ids and list entries are
 * read in CreateViews, so they have to be set before it.
 */
#include "app/framework/ToolboxItems.h"

#include "app/framework/DialogRunner.h"
#include "platform/toolbox/ClassRegistry.h"
#include "platform/win/Controls.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Version.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lc {
namespace {

// Instantiated once per class below, so that the registry gets a plain function pointer with which
// it can create a pane by name.
template <typename T>
toolbox::Pane* Make()
{
    return new T;
}

const toolbox::ClassRegistration kNumPaneClass("NumPane", "TextPane", &Make<NumPane>);
const toolbox::ClassRegistration kFixNumPnClass("FixNumPn", "FixTxtPn", &Make<FixNumPn>);
const toolbox::ClassRegistration kDisTxtPnClass("DisTxtPn", "FixTxtPn", &Make<DisTxtPn>);
const toolbox::ClassRegistration kFramePaneClass("FramePn", "Pane", &Make<FramePane>);

// The three-dimensional look of the controls (as the custom controls have it).
bool ThreeDimensionalLook()
{
    // The low byte of GetVersion is the major version: on platform kind 2, a 3.51 system gives 3
    // and has the flat look, while 4.0 gives 4 and has the three-dimensional one.
    return g_platformKind == 1 || (g_platformKind == 2 && (GetVersion() & 0xFFu) > 3);
}

// Shows `value` through the field in the field's own value type.
ErrCode ShowFieldValue(MeasureField* field, double value)
{
    // The integer casts drop the fraction toward zero, so 12.9 is shown as 12. They do not clamp,
    // so the caller has to pass a value that fits the field's type.
    switch (field->m_valueType) {
    case kMeasureValueShort: return SetMeasureFieldShort(field, static_cast<std::int16_t>(value));
    case kMeasureValueUShort:
        return SetMeasureFieldUShort(field, static_cast<std::uint16_t>(value));
    case kMeasureValueLong: return SetMeasureFieldLong(field, static_cast<std::int32_t>(value));
    default: return SetMeasureFieldFloat(field, static_cast<float>(value));
    }
}

MeasureField* FieldOf(toolbox::Pane* pane)
{
    // The three classes have no common base that offers Field(), so the pane is tried against one
    // after the other. Null tells CreateViews that the pane has no measurement field.
    if (auto* num = dynamic_cast<NumPane*>(pane))
        return num->Field();
    if (auto* combo = dynamic_cast<NumComboBox*>(pane))
        return combo->Field();
    if (auto* fixed = dynamic_cast<FixNumPn*>(pane))
        return fixed->Field();
    return nullptr;
}

}  // namespace

bool ProgramPaneClassesRegistered()
{
    for (const char* name : {"NumPane", "FixNumPn", "DisTxtPn", "FramePn"})
        if (!toolbox::IsClassRegistered(name))
            return false;
    return true;
}

// ---- fields attached to panes ----

void PaneFieldView::GetText(char* text, std::size_t size) const
{
    if (!text || size == 0)
        return;
    const std::string shown = m_pane->Text();
    // One byte is kept for the terminator: with a size of 8, a text of 10 characters is cut to 7
    // plus the zero.
    const std::size_t length = std::min(shown.size(), size - 1);
    std::memcpy(text, shown.data(), length);
    text[length] = '\0';
}

AttachedField::~AttachedField() { delete m_field; }

ErrCode AttachedField::Attach(std::int16_t valueType, std::int16_t converterKind)
{
    delete m_field;
    m_field = new MeasureField(valueType, converterKind);
    // After a failed construction m_field goes back to null, so Field() never hands out a deleted
    // object.
    if (!toolbox::IsObjectConstructed(m_field)) {
        delete m_field;
        m_field = nullptr;
        return Fail(kErrNoMemory);
    }
    // The field writes to and reads from the pane through m_view, a member of this same object, so
    // the view outlives every use the field makes of it.
    m_field->SetView(&m_view);
    return kNoErr;
}

void FixNumPn::ReadTemplate(const std::uint32_t* words, std::size_t count)
{
    if (!words || count < 2)
        return;
    // For example, words 0x00020001 and 0x00030005 give value type 2 with the unit shown, display
    // kind 5 and parse kind 3.
    const auto valueType = static_cast<std::int16_t>(words[0] >> 16);
    const auto displayKind = static_cast<std::int16_t>(words[1] & 0xFFFFu);
    m_parseKind = static_cast<std::int16_t>(words[1] >> 16);
    // The parse kind is stored even when attaching fails, but the unit flag needs a field to go
    // to.
    if (m_field.Attach(valueType, displayKind) == kNoErr)
        m_field.Field()->SetShowUnit((words[0] & 1u) != 0);
}

// ---- painting ----

LRESULT DisTxtPn::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A non-zero answer tells Windows that the background needs no erasing, which avoids flicker;
    // the WM_PAINT branch below does the filling for the three-dimensional look.
    if (message == WM_ERASEBKGND && window == Handle())
        return 1;
    if (message != WM_PAINT || window != Handle())
        return FixTxtPn::OnMessage(window, message, wParam, lParam);
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even for a pane that is not shown, because they validate the
    // update region; without them Windows would keep sending WM_PAINT.
    const HDC dc = BeginPaint(window, &ps);
    if (IsShown()) {
        RECT rect{};
        GetClientRect(window, &rect);
        if (ThreeDimensionalLook()) {
            const HBRUSH face =
                CreateSolidBrush(GetSysColor(Color() == COLOR_WINDOW ? COLOR_WINDOW : COLOR_BTNFACE));
            FillRect(dc, &rect, face);
            DeleteObject(face);
        }
        const std::string text = Text();
        UINT format = DT_NOPREFIX;
        // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so a text
        // with line breaks starts at the top whatever its alignment code.
        if (text.find_first_of("\r\n") == std::string::npos)
            format |= DT_SINGLELINE;
        // The code packs row and column: 0-2 are the middle row, 6-8 the bottom, all others the
        // top, and the remainder by 3 gives left, centre or right. Code 7 is thus bottom centre
        // and code 4 top centre; a negative code means top left.
        const std::int16_t code = Alignment();
        if (code >= 0 && code <= 2)
            format |= DT_VCENTER;
        else if (code >= 6 && code <= 8)
            format |= DT_BOTTOM;
        const int column = code >= 0 ? code % 3 : 0;
        // Half the frame width moves centred text to the right as a whole and insets right-aligned
        // text from its edge; a frame width of 5 gives 2 pixels. Left-aligned text is not shifted.
        const int shift = FrameWidth() / 2;
        if (column == 1) {
            format |= DT_CENTER;
            rect.left += shift;
            rect.right += shift;
        } else if (column == 2) {
            format |= DT_RIGHT;
            rect.right -= shift;
        }
        // WM_GETFONT answers null when the window uses the system font; the device context then
        // keeps the font it has, and there is nothing to restore afterwards.
        const auto font = static_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
        const HGDIOBJ oldFont = font ? SelectObject(dc, font) : 0;
        SetBkMode(dc, TRANSPARENT);
        if (!IsEnabled()) {
            // The highlight copy has to be drawn first, so that the grey text drawn afterwards at
            // the true position covers it and leaves just the lower right edge visible.
            RECT raised = rect;
            raised.left += 1;
            raised.top += 1;
            raised.right += 1;
            raised.bottom += 1;
            ::SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &raised, format);
            ::SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        } else {
            ::SetTextColor(dc, GetSysColor(TextColor()));
        }
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
        if (oldFont)
            SelectObject(dc, oldFont);
    }
    EndPaint(window, &ps);
    return 0;
}

LRESULT FramePane::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT || window != Handle())
        return Pane::OnMessage(window, message, wParam, lParam);
    PAINTSTRUCT ps{};
    const HDC dc = BeginPaint(window, &ps);
    // A hidden pane draws no frame but still passes through BeginPaint and EndPaint, for the same
    // reason as in DisTxtPn.
    if (IsShown()) {
        RECT rect{};
        GetClientRect(window, &rect);
        const HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        FrameRect(dc, &rect, frame);
        DeleteObject(frame);
    }
    EndPaint(window, &ps);
    return 0;
}

// ---- type-ahead of the edit items ----

LRESULT TypeAheadEditPane::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_CHAR the low byte is the character. Control characters below 0x20, such as backspace,
    // go straight to the base class; otherwise deleting a character would at once bring the
    // completion back.
    const auto key = static_cast<unsigned char>(wParam & 0xFF);
    if (message != WM_CHAR || window != Handle() || key < 0x20 || IsReadOnly())
        return TextPane::OnMessage(window, message, wParam, lParam);
    std::string text = Text();
    std::int32_t start = 0;
    std::int32_t end = 0;
    GetSelection(&start, &end);
    const auto caret = static_cast<std::size_t>(std::max(start, 0));
    // With "Narrow" shown and the caret at 2, typing "r" selects from 6 back to 3, so "row" stays
    // selected as the completion. The base class never sees the key, as it would insert a second
    // "r".
    if (caret < text.size() && static_cast<unsigned char>(text[caret]) == key) {
        // Typing the character that follows moves over it, keeping the completion.
        SetSelection(static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(caret + 1));
        return 0;
    }
    // The base class inserts the character first; text and selection are then read again, because
    // the lookup needs the text as it stands after the insertion.
    const LRESULT result = TextPane::OnMessage(window, message, wParam, lParam);
    text = Text();
    GetSelection(&start, &end);
    // The end of the selection marks how much has been typed, clamped to the text. With nothing
    // before the caret, or more than kTypeAheadMaxTyped characters, the text stays as typed.
    const auto typed = std::min(static_cast<std::size_t>(std::max(end, 0)), text.size());
    if (typed == 0 || typed > kTypeAheadMaxTyped)
        return result;
    const std::int32_t index = toolbox::FindTypeAheadEntry(m_entries, text.c_str(), typed);
    if (index < 0)
        return result;
    std::string shown = m_entries[static_cast<std::size_t>(index)];
    if (!shown.empty() && shown.back() == '+')
        shown.pop_back();
    SetText(shown.c_str());
    // The selection runs from the end back to the typed part, so the next key replaces the
    // completed tail. The minimum matters when the dropped "+" was itself typed: for the entry
    // "ab+" with 3 characters typed, the caret goes to 2.
    SetSelection(static_cast<std::int32_t>(shown.size()),
                 static_cast<std::int32_t>(std::min(typed, shown.size())));
    return result;
}

// ---- dialog items ----

bool ItemFieldKinds(std::int16_t itemType, std::int16_t* valueType, std::int16_t* converterKind)
{
    // These defaults serve types 1 and 5, and also any number the switch does not list. For a type
    // without a field the function returns before it touches the outputs.
    std::int16_t value = kMeasureValueFloat;
    std::int16_t kind = kMeasureFloat;
    switch (itemType) {
    case 0: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
    case 15:
        return false;
    case 2: value = kMeasureValueShort; kind = kMeasureShortLength; break;
    case 3: value = kMeasureValueUShort; kind = kMeasureUShortLength; break;
    case 4: value = kMeasureValueLong; kind = kMeasureLongLength; break;
    case 16:
    case 17: value = kMeasureValueUShort; kind = kMeasureTenths; break;
    case 18: value = kMeasureValueShort; kind = kMeasureThousandths; break;
    default: break;
    }
    // Either output may be null when the caller does not need it.
    if (valueType)
        *valueType = value;
    if (converterKind)
        *converterKind = kind;
    return true;
}

DialogItem::DialogItem(toolbox::ToolboxDialog* dialog, std::uint16_t id, std::int16_t type,
                       void* base, std::uint32_t offset, double minimum, double maximum,
                       std::int16_t unit, std::uint16_t flags)
    : m_dialog(dialog), m_id(id), m_type(type), m_base(base), m_offset(offset),
      m_minimum(minimum), m_maximum(maximum), m_unit(unit), m_flags(flags)
{
}

// A pop-up item has no base, so Target() is null, and type 12 has no value to commit or redisplay.
DialogItem::DialogItem(toolbox::ToolboxDialog* dialog, std::uint16_t id,
                       const std::vector<std::string>& popupEntries, std::int16_t first,
                       std::int16_t second)
    : m_dialog(dialog), m_id(id), m_type(12), m_popupFirst(first), m_popupSecond(second),
      m_entries(popupEntries)
{
}

void DialogItem::SetChangeHandler(ItemChangeHandler handler, void* context)
{
    m_handler = handler;
    m_handlerContext = context;
}

void DialogItem::SetCompanions(std::uint16_t labelId, std::uint16_t unitId)
{
    m_labelId = labelId;
    m_unitId = unitId;
}

// The offset counts bytes from the base. A null base gives a null target rather than a bare
// offset, and TargetValue then answers with 0 and an empty text.
void* DialogItem::Target() const
{
    return m_base ? static_cast<char*>(m_base) + m_offset : nullptr;
}

bool DialogItem::HasValue() const
{
    return (m_type >= 1 && m_type <= 5) || (m_type >= 13 && m_type <= 18);
}

ItemValue DialogItem::TargetValue() const
{
    ItemValue value;
    const void* target = Target();
    if (!target)
        return value;
    // The widths read here have to match what lies at the target, and the grouping of types
    // matches ReadBack, so that Commit passes the handler two comparable values. Numbers are
    // copied bytewise and need no alignment; types 13-15 need a live std::string at that place.
    switch (m_type) {
    case 1: case 5: {
        float v = 0;
        std::memcpy(&v, target, sizeof v);
        value.number = v;
        break;
    }
    case 2: case 17: case 18: {
        std::int16_t v = 0;
        std::memcpy(&v, target, sizeof v);
        value.number = v;
        break;
    }
    case 3: case 16: {
        std::uint16_t v = 0;
        std::memcpy(&v, target, sizeof v);
        value.number = v;
        break;
    }
    case 4: {
        std::int32_t v = 0;
        std::memcpy(&v, target, sizeof v);
        value.number = v;
        break;
    }
    case 13: case 14: case 15:
        value.text = *static_cast<const std::string*>(target);
        break;
    default: break;
    }
    return value;
}

ErrCode DialogItem::Adopt(toolbox::Pane* pane, const RECT& rect, const char* text,
                          std::uint16_t id)
{
    // Adopt takes over the pane: it deletes it when construction or window creation fails, and
    // otherwise leaves it to the dialog. CreateViews passes null for a pane whose field could not
    // be attached and counts on this check to report kErrNoMemory.
    if (!toolbox::IsObjectConstructed(pane)) {
        delete pane;
        return Fail(kErrNoMemory);
    }
    if (ErrCode err = pane->Create(m_dialog->Handle(), id, rect, text); err != kNoErr) {
        delete pane;
        return err;
    }
    return m_dialog->AdoptPane(pane);
}

ErrCode DialogItem::CreateViews()
{
    // Panes are made once; as soon as m_main is set, a further call is refused.
    if (!m_dialog || m_main)
        return Fail(kErrRefused);
    const toolbox::ToolboxDialogItem* item = m_dialog->FindItem(m_id);
    if (!item)
        return Fail(kErrRefused);
    // Types 6 to 12 start with the text of their dialog item. The others start empty, since
    // Redisplay fills in the value at the end.
    const bool takesText = (m_type >= 6 && m_type <= 9) || m_type == 11 || m_type == 12;
    const char* text = takesText || m_type == 10 ? item->itemText.c_str() : "";

    std::int16_t valueType = 0;
    std::int16_t kind = 0;
    const bool hasField = ItemFieldKinds(m_type, &valueType, &kind);
    toolbox::Pane* main = nullptr;
    if (m_type == 0 || (m_type >= 6 && m_type <= 11)) {
        main = toolbox::CreatePaneForItemType(m_type);
    } else if (m_type == 12) {
        auto* popup = new toolbox::PopupListView;
        if (popup) {
            popup->SetEntries(m_entries);
            popup->SetDefaultPair(m_popupFirst, m_popupSecond);
        }
        main = popup;
    } else if (IsText()) {
        auto* edit = new TypeAheadEditPane;
        if (edit)
            edit->SetEntries(m_entries);
        main = edit;
    } else if (m_type == 16) {
        auto* combo = new NumComboBox;
        if (combo) {
            combo->SetEntries(m_entries);
            // The field is attached before the pane has a window or an owner, so a failure can
            // still be settled by deleting the pane here.
            if (combo->AttachField(valueType, kind) != kNoErr) {
                delete combo;
                combo = nullptr;
            }
        }
        main = combo;
    } else {
        auto* num = new NumPane;
        if (num && num->AttachField(valueType, kind) != kNoErr) {
            delete num;
            num = nullptr;
        }
        main = num;
    }
    // m_main is set after the pane has been adopted, so a failure here leaves no pointer to a
    // deleted pane. Errors further down return with m_main already set.
    if (ErrCode err = Adopt(main, item->rect, text, m_id); err != kNoErr)
        return err;
    m_main = main;
    m_field = FieldOf(main);

    // The twin takes the same rectangle and id as the main pane and is hidden before its window
    // exists, so the two never show on top of each other.
    if ((m_flags & kItemFixedTwin) && hasField && m_type >= 1 && m_type <= 5) {
        auto* twin = new FixNumPn;
        if (twin && twin->AttachField(valueType, kind) != kNoErr) {
            delete twin;
            twin = nullptr;
        }
        if (twin)
            twin->Show(false);
        if (ErrCode err = Adopt(twin, item->rect, "", m_id); err != kNoErr)
            return err;
        m_twin = twin;
    }
    // Both fields get the same settings, so that a number looks alike in the main pane and in the
    // twin.
    for (MeasureField* field : {m_field, m_twin ? m_twin->Field() : nullptr}) {
        if (!field)
            continue;
        field->SetUnit(m_unit);
        field->SetShowUnit((m_flags & kItemShowUnit) != 0);
        // The last argument is true just when the minimum lies below the maximum; an item built
        // with 0 and 0 passes false.
        field->SetRange(m_minimum, m_maximum, m_minimum < m_maximum);
        field->SetDoubleByteSystem(g_platformKind == kPlatformDoubleByte);
    }
    if (auto* pane = dynamic_cast<toolbox::TextPane*>(m_main); pane && (m_flags & kItemReadOnly))
        pane->SetReadOnly(true);

    // Wider than HasValue(): type 0 counts here too, so a plain pane also gets its label, unit and
    // colours, although Redisplay then answers kErrItemNoValue.
    const bool valued = m_type <= 5 || m_type >= 13;
    if (valued) {
        const toolbox::ToolboxDialogItem* label = m_labelId ? m_dialog->FindItem(m_labelId) : nullptr;
        if (label) {
            auto* pane = new toolbox::FixTxtPn;
            if (ErrCode err = Adopt(pane, label->rect, label->itemText.c_str(), m_labelId);
                err != kNoErr)
                return err;
            m_label = pane;
        }
        const toolbox::ToolboxDialogItem* unit = m_unitId ? m_dialog->FindItem(m_unitId) : nullptr;
        if (unit) {
            char name[32] = {};
            // When the unit yields no name, the dialog item's own text stands in, cut to the 31
            // characters that fit.
            if (GetUnitName(m_unit, name, sizeof name) == 0)
                std::snprintf(name, sizeof name, "%s", unit->itemText.c_str());
            auto* pane = new toolbox::FixTxtPn;
            if (ErrCode err = Adopt(pane, unit->rect, name, m_unitId); err != kNoErr)
                return err;
            m_unitView = pane;
        }
        SetColors();
        // This has to follow the field settings above, as the number is formatted with them. A
        // failure to show the value does not undo the panes, so CreateViews still succeeds.
        IgnoreCode(Redisplay(), "the value shows as soon as it can");
    }
    return kNoErr;
}

ErrCode DialogItem::ReadBack(ItemValue* out)
{
    if (!out)
        return Fail(kErrRefused);
    if (!HasValue() || !m_main)
        return kErrItemNoValue;
    // Texts are taken from the pane as they are, while numbers go through the measurement field,
    // whose error is passed on with `out` left unchanged.
    if (IsText()) {
        out->text = m_main->Text();
        return kNoErr;
    }
    if (!m_field)
        return kErrItemNoValue;
    switch (m_type) {
    case 1: case 5: {
        float v = 0;
        if (ErrCode err = GetMeasureFieldFloat(m_field, &v); err != kNoErr)
            return err;
        out->number = v;
        return kNoErr;
    }
    case 2: case 17: case 18: {
        std::int16_t v = 0;
        if (ErrCode err = GetMeasureFieldInt16(m_field, &v); err != kNoErr)
            return err;
        out->number = v;
        return kNoErr;
    }
    case 3: case 16: {
        std::uint16_t v = 0;
        if (ErrCode err = GetMeasureFieldShort(m_field, &v); err != kNoErr)
            return err;
        out->number = v;
        return kNoErr;
    }
    case 4: {
        std::int32_t v = 0;
        if (ErrCode err = GetMeasureFieldLong(m_field, &v); err != kNoErr)
            return err;
        out->number = v;
        return kNoErr;
    }
    default: return kErrItemNoValue;
    }
}

ErrCode DialogItem::Commit()
{
    if (!HasValue())
        return kErrItemNoValue;
    ItemValue newValue;
    if (ErrCode err = ReadBack(&newValue); err != kNoErr)
        return err;
    // Without a handler Commit merely checks that the panes hold a readable value. With one, the
    // handler is called even if the value has not changed, and storing it is left to the handler.
    if (!m_handler)
        return kNoErr;
    return m_handler(Target(), TargetValue(), newValue, m_handlerContext);
}

ErrCode DialogItem::Nudge(bool up)
{
    if (!HasValue() || IsText() || !m_field)
        return kErrItemNoValue;
    // The step starts from what the pane shows, not from the stored value, so an entry not yet
    // committed is stepped too, and an unreadable one ends here with its error.
    ItemValue current;
    if (ErrCode err = ReadBack(&current); err != kNoErr)
        return err;
    const bool isFloat = m_type == 1 || m_type == 5;
    // For the integer types the step loses its fraction: a step of 2.5 takes 100 down to 98, and a
    // step of 0.5 changes nothing.
    const double step = isFloat ? static_cast<float>(m_step) : static_cast<double>(
                                                                   static_cast<std::int32_t>(m_step));
    const double next = up ? current.number + step : current.number - step;
    // The new number must be in the field before Commit, which reads it back from there.
    if (ErrCode err = ShowFieldValue(m_field, next); err != kNoErr)
        return err;
    return Commit();
}

ErrCode DialogItem::Redisplay()
{
    if (!HasValue() || !m_main)
        return kErrItemNoValue;
    const ItemValue value = TargetValue();
    if (IsText()) {
        m_main->SetText(value.text.c_str());
        return kNoErr;
    }
    if (!m_field)
        return kErrItemNoValue;
    if (ErrCode err = ShowFieldValue(m_field, value.number); err != kNoErr)
        return err;
    // The twin is filled from the same target value, so it is up to date even while hidden.
    if (m_twin && m_twin->Field())
        return ShowFieldValue(m_twin->Field(), value.number);
    return kNoErr;
}

void DialogItem::SetDisplayState(std::int16_t state)
{
    // Before CreateViews there is nothing to show, and the state is not remembered, so it has to
    // be set after the panes exist.
    if (state == m_state || !m_main)
        return;
    const std::int16_t previous = m_state;
    m_state = state;
    const bool twinned = m_twin && m_twin->Field() && m_field;
    // When the display crosses into or out of state 4, the number moves from the pane being left
    // to the one about to show: 3 to 4 copies main to twin, 4 to 3 copies twin to main, and 3 to 2
    // copies nothing. A state of -1 means none was set yet; going from there straight to 4 takes
    // the second branch.
    if (twinned && (state == 4) != (previous == 4) && previous != -1) {
        MeasureField* from = state == 4 ? m_field : m_twin->Field();
        MeasureField* to = state == 4 ? m_twin->Field() : m_field;
        IgnoreCode(ShowFieldValue(to, from->m_value), "the panes show what they can");
    } else if (twinned && state == 4) {
        IgnoreCode(ShowFieldValue(m_twin->Field(), m_field->m_value), "as above");
    }
    const bool visible = state != 0;
    // Without a twin, state 4 falls back to the main pane, which is then read-only.
    const bool onTwin = state == 4 && m_twin;
    m_main->Show(visible && !onTwin);
    if (m_twin)
        m_twin->Show(onTwin);
    if (m_label)
        m_label->Show(visible);
    if (m_unitView)
        m_unitView->Show(visible);
    if (auto* pane = dynamic_cast<toolbox::TextPane*>(m_main)) {
        const bool editable = state == 3 && !(m_flags & kItemReadOnly);
        pane->SetReadOnly(!editable);
        // Direct editing needs an editable pane with a measurement field and is left off on the
        // double-byte platform.
        pane->SetDirectEdit(editable && m_field && g_platformKind != kPlatformDoubleByte);
    }
}

void DialogItem::SetColors()
{
    if (!(m_type <= 5 || m_type >= 13))
        return;
    if (m_main)
        m_main->SetColor(COLOR_WINDOW);
    if (m_twin)
        m_twin->SetColor(COLOR_WINDOW);
    // Label and unit take the window colour just for types 13 to 16; for the other types they keep
    // the colour they have.
    if (m_type >= 13 && m_type <= 16) {
        if (m_label)
            m_label->SetColor(COLOR_WINDOW);
        if (m_unitView)
            m_unitView->SetColor(COLOR_WINDOW);
    }
}

void DialogItem::SetEnabled(bool enabled, int labelState, int unitState)
{
    if (m_main)
        m_main->Enable(enabled);
    if (m_twin)
        m_twin->Enable(enabled);
    // A negative state follows the item, so a label can stay enabled beside a disabled value when
    // 1 is passed.
    if (m_label)
        m_label->Enable(labelState < 0 ? enabled : labelState != 0);
    if (m_unitView)
        m_unitView->Enable(unitState < 0 ? enabled : unitState != 0);
}

void DialogItem::SendNotify()
{
    if (m_type == 12) {
        if (auto* popup = dynamic_cast<toolbox::PopupListView*>(m_main))
            popup->Deselect();
    }
    // Label and unit are both null until CreateViews finds their dialog items, and either may stay
    // so.
    for (toolbox::Pane* companion : {m_label, m_unitView}) {
        if (companion)
            companion->DeliverEvent(toolbox::kEventViewNotify);
    }
}

}  // namespace lc
