// The control-state engine of the Print dialog's pages: a table of rows, one a control (or a
// state variable of pane 110), and rules saying what a row's value does to other rows (enable,
// disable, show, hide, set a value, cascade). Both tables are resources (data 10 110 and
// 10 111) in their stored little-endian layout; the engine works on its own copy.
//
//   ControlStates states;
//   if (states.Load() != lc::kNoErr) ... the page runs without enabling rules ...
//   states.SetValue(32, 1);                 // thumbnails turned on by the user
//   states.Push([&](int row, const ControlRow& r) { EnableItem(r.item, r.flags & kRowEnabled); });
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr std::uint16_t kControlStateTable = 110;   // data type 10
inline constexpr std::uint16_t kControlRuleTable = 111;
inline constexpr std::int16_t kStatePane = 110;            // a row with no control

#pragma pack(push, 1)
struct ControlRow {
    std::int16_t pane;     // -1 ends the table
    std::int16_t item;
    std::int16_t kind;     // 0-9: what pushing the row does to its control
    std::int16_t value;
    std::uint16_t flags;
    std::uint32_t callback;   // filled at run time; the engine keeps its callbacks apart
    std::int32_t adjustment;
};
static_assert(sizeof(ControlRow) == 18);
struct ControlRule {
    std::int16_t sourcePane;  // -1 ends the table
    std::int16_t sourceItem;
    std::int16_t sourceValue;
    std::int16_t targetPane;
    std::int16_t targetItem;
    std::int16_t targetKind;
    std::uint16_t action;
    std::int16_t conditionRow;
};
static_assert(sizeof(ControlRule) == 16);
#pragma pack(pop)

inline constexpr std::uint16_t kRowVisible = 0x01;
inline constexpr std::uint16_t kRowEnabled = 0x02;
inline constexpr std::uint16_t kRowPending = 0x04;
inline constexpr std::uint16_t kRowSettled = 0x08;
inline constexpr std::uint16_t kRowCallOnChange = 0x10;   // the user's change calls it and stops
inline constexpr std::uint16_t kRowCallOnRule = 0x20;     // a rule reaching the row calls it
inline constexpr std::uint16_t kRowListFollows = 0x40;    // kind 2: items 1..n-1 follow enabled

inline constexpr std::uint16_t kRuleEnable = 0x01;
inline constexpr std::uint16_t kRuleDisable = 0x02;
inline constexpr std::uint16_t kRuleShow = 0x04;
inline constexpr std::uint16_t kRuleHide = 0x08;
inline constexpr std::uint16_t kRuleSetValue = 0x10;      // kind 2: action >> 9, else 1
inline constexpr std::uint16_t kRuleClearValue = 0x20;
inline constexpr std::uint16_t kRuleCascade = 0x40;
inline constexpr std::uint16_t kRuleUnlessRowOn = 0x080;  // skipped while the row is enabled and nonzero
inline constexpr std::uint16_t kRuleWhenRowOn = 0x100;    // applied only while its value is nonzero

class ControlStates {
public:
    using Callback = std::function<void(int row)>;
    using Pusher = std::function<void(int row, const ControlRow& state)>;

    // The tables of the resource library; kErrRefused when either is missing or unended.
    [[nodiscard]] lc::ErrCode Load();
    // Copies of the given tables, each ended by its -1 entry; kErrRefused without an end.
    [[nodiscard]] lc::ErrCode Load(std::span<const std::uint8_t> rows, std::span<const std::uint8_t> rules);

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // The row of `item` in `pane`; -1 for none.
    int RowOf(std::int16_t pane, std::int16_t item) const;
    // Row n; rows outside the table read as a zero row and take no change.
    ControlRow Row(int row) const;
    std::int16_t Value(int row) const { return Row(row).value; }
    bool Enabled(int row) const { return (Row(row).flags & kRowEnabled) != 0; }
    // Sets a row's value and marks it pending, as loading a page does (no rules run).
    void Load(int row, std::int16_t value);
    void SetFlag(int row, std::uint16_t flag, bool on);
    void SetCallback(int row, Callback callback, std::uint16_t timing);

    // The user changed the row's control to `value`: its callback, then its rules and the
    // cascade they start (HandleControlChange without the control). Nothing for a bad row.
    void SetValue(int row, std::int16_t value);
    // The row's rules for its current value, the settled bit cleared around them.
    void ApplyRowRules(int row);
    // Hands every pending row to `push` (controls of pane 110 are skipped) and settles it.
    void Push(const Pusher& push);

private:
    void ApplyRules(int row);
    void Apply(const ControlRule& rule);
    void RunCascade();

    std::vector<ControlRow> m_rows;
    std::vector<ControlRule> m_rules;
    std::vector<Callback> m_callbacks;
};
