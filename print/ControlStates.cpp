/*
 * Runs a small rule engine over a table of control rows. A user's change enters through SetValue,
 * which stores it, calls the row's callback and applies the matching rules; RunCascade then works
 * through the rows those rules have touched. Two flag bits steer this: pending marks a row that
 * still has to be handed to its control, settled one whose own rules have run. Push finally
 * delivers the pending rows and clears the mark. Rows are addressed by their index, which the
 * callback list shares, so tables must be loaded before callbacks are set.
 */
#include "print/ControlStates.h"

#include "foundation/ResourceStrings.h"

#include <cstring>

namespace {

// Copies records of `Record` up to and including the one whose first field is -1; false
// when the bytes end first.
template <typename Record>
bool CopyEnded(std::span<const std::uint8_t> bytes, std::vector<Record>* out)
{
    out->clear();
    // Only whole records are read: with 18-byte rows, a 40-byte span gives records at 0 and 18,
    // and the last 4 bytes are ignored. The copy through memcpy allows for unaligned table bytes.
    for (std::size_t at = 0; at + sizeof(Record) <= bytes.size(); at += sizeof(Record)) {
        Record record{};
        std::memcpy(&record, bytes.data() + at, sizeof record);
        std::int16_t first = 0;
        std::memcpy(&first, &record, sizeof first);
        if (first == -1)
            return true;
        out->push_back(record);
    }
    return false;
}

std::uint16_t With(std::uint16_t flags, std::uint16_t flag, bool on)
{
    return static_cast<std::uint16_t>(on ? flags | flag : flags & ~flag);
}

}  // namespace

lc::ErrCode ControlStates::Load()
{
    std::uint32_t rowHandle = 0;
    std::uint32_t ruleHandle = 0;
    const void* rows = nullptr;
    const void* rules = nullptr;
    lc::ErrCode err = lc::LoadResData(10, kControlStateTable, &rowHandle, &rows);
    if (err == lc::kNoErr)
        err = lc::LoadResData(10, kControlRuleTable, &ruleHandle, &rules);
    if (err == lc::kNoErr)
        err = Load({static_cast<const std::uint8_t*>(rows), lc::GetResDataSize(10, kControlStateTable)},
                   {static_cast<const std::uint8_t*>(rules), lc::GetResDataSize(10, kControlRuleTable)});
    // The tables can be released here because the other Load has already copied them into the
    // vectors.
    lc::IgnoreCode(lc::FreeResData(rowHandle), "freeing always answers kNoErr");
    lc::IgnoreCode(lc::FreeResData(ruleHandle), "freeing always answers kNoErr");
    return err;
}

lc::ErrCode ControlStates::Load(std::span<const std::uint8_t> rows, std::span<const std::uint8_t> rules)
{
    if (!CopyEnded(rows, &m_rows) || !CopyEnded(rules, &m_rules)) {
        // A failure empties everything, so no half-loaded table remains and later calls find each
        // row out of range.
        m_rows.clear();
        m_rules.clear();
        m_callbacks.clear();
        return lc::kErrRefused;
    }
    // One empty callback for each row keeps both vectors the same length; callbacks set earlier
    // are lost.
    m_callbacks.assign(m_rows.size(), {});
    return lc::kNoErr;
}

int ControlStates::RowOf(std::int16_t pane, std::int16_t item) const
{
    // The first match wins if a pane and item pair occurs twice.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].pane == pane && m_rows[i].item == item)
            return static_cast<int>(i);
    return -1;
}

ControlRow ControlStates::Row(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<std::size_t>(row)] : ControlRow{};
}

void ControlStates::Load(int row, std::int16_t value)
{
    if (row < 0 || row >= RowCount())
        return;
    ControlRow& r = m_rows[static_cast<std::size_t>(row)];
    r.value = value;
    // The settled bit is left as it was: an unsettled row is picked up by the next cascade, while
    // a settled one merely waits for Push.
    r.flags |= kRowPending;
}

void ControlStates::SetFlag(int row, std::uint16_t flag, bool on)
{
    if (row >= 0 && row < RowCount())
        m_rows[static_cast<std::size_t>(row)].flags =
            With(m_rows[static_cast<std::size_t>(row)].flags, flag, on);
}

void ControlStates::SetCallback(int row, Callback callback, std::uint16_t timing)
{
    if (row < 0 || row >= RowCount())
        return;
    ControlRow& r = m_rows[static_cast<std::size_t>(row)];
    // Only the two timing bits are replaced; other bits in timing are ignored and the row's
    // remaining flags survive.
    r.flags = static_cast<std::uint16_t>((r.flags & ~(kRowCallOnChange | kRowCallOnRule)) |
                                         (timing & (kRowCallOnChange | kRowCallOnRule)));
    m_callbacks[static_cast<std::size_t>(row)] = std::move(callback);
}

void ControlStates::SetValue(int row, std::int16_t value)
{
    if (row < 0 || row >= RowCount())
        return;
    ControlRow& r = m_rows[static_cast<std::size_t>(row)];
    // A list reads back as pending only when its choice changed; other kinds always do.
    if (r.kind != 2 || r.value != value)
        r.flags |= kRowPending;
    r.value = value;
    // A callback runs whatever its timing bits say; kRowCallOnChange only decides whether the
    // rules are skipped afterwards. The callback must not load new tables or replace itself,
    // because r and call refer into the vectors.
    if (const Callback& call = m_callbacks[static_cast<std::size_t>(row)]) {
        call(row);
        if (r.flags & kRowCallOnChange)
            return;
    }
    if ((r.flags & kRowPending) == 0)
        return;
    ApplyRowRules(row);
    RunCascade();
}

void ControlStates::ApplyRowRules(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // ApplyRules returns at once for a settled row, so the bit must be cleared first. Setting it
    // again keeps the following cascade from taking up this row once more.
    SetFlag(row, kRowSettled, false);
    ApplyRules(row);
    SetFlag(row, kRowSettled, true);
}

void ControlStates::RunCascade()
{
    // Each pass settles one row, so the loop ends after at most one pass a row and a rule.
    for (std::size_t guard = 0; guard <= m_rows.size() * (m_rules.size() + 1); ++guard) {
        int next = -1;
        // The search restarts at row 0 on each pass, since the previous pass may have made an
        // earlier row pending.
        for (std::size_t i = 0; i < m_rows.size() && next < 0; ++i)
            if ((m_rows[i].flags & (kRowPending | kRowSettled)) == kRowPending)
                next = static_cast<int>(i);
        if (next < 0)
            return;
        const auto at = static_cast<std::size_t>(next);
        // The callback comes before the rules because it may change the row's value, and the rules
        // are matched against that value.
        if ((m_rows[at].flags & kRowCallOnRule) && m_callbacks[at])
            m_callbacks[at](next);
        ApplyRules(next);
        m_rows[at].flags |= kRowSettled;
    }
}

void ControlStates::ApplyRules(int row)
{
    // Works on a copy, so the rules are all matched against the value the row had at the start,
    // even if one of them changes this very row.
    const ControlRow source = m_rows[static_cast<std::size_t>(row)];
    if (source.flags & kRowSettled)
        return;
    for (const ControlRule& rule : m_rules)
        if (rule.sourcePane == source.pane && rule.sourceItem == source.item &&
            rule.sourceValue == source.value)
            Apply(rule);
}

void ControlStates::Apply(const ControlRule& rule)
{
    const int target = RowOf(rule.targetPane, rule.targetItem);
    if (target < 0)
        return;
    // The condition applies only when exactly one of the two bits is set; with both, the rule runs
    // unconditionally.
    const std::uint16_t condition = rule.action & (kRuleUnlessRowOn | kRuleWhenRowOn);
    const ControlRow gate = Row(rule.conditionRow);
    // A row that is on but disabled does not hold the rule back here, whereas the next test looks
    // at the value alone. A condition row outside the table reads as 0, which lets this kind of
    // rule through and stops the other.
    if (condition == kRuleUnlessRowOn && (gate.flags & kRowEnabled) && gate.value != 0)
        return;
    if (condition == kRuleWhenRowOn && gate.value == 0)
        return;
    ControlRow& r = m_rows[static_cast<std::size_t>(target)];
    r.flags |= kRowPending;
    // The order decides when bits conflict, with the later step winning: action 0x33 leaves a row
    // of a kind other than 2 disabled and with value 1.
    if (rule.action & kRuleEnable)
        r.flags |= kRowEnabled;
    if (rule.action & kRuleDisable)
        r.flags = With(r.flags, kRowEnabled, false);
    if (rule.action & kRuleShow)
        r.flags |= kRowVisible;
    if (rule.action & kRuleHide)
        r.flags = With(r.flags, kRowVisible, false);
    if (rule.action & kRuleClearValue)
        r.value = 0;
    if (rule.action & kRuleSetValue)
        r.value = static_cast<std::int16_t>(r.kind == 2 ? rule.action >> 9 : 1);
    // Without the cascade bit a settled target stays settled, so its own rules do not run again.
    if ((rule.action & kRuleCascade) == 0)
        return;
    r.flags = With(r.flags, kRowSettled, false);
    if (r.flags & kRowCallOnRule)
        return;   // left to the cascade, which calls it first
    ApplyRules(target);
    r.flags |= kRowSettled;
}

void ControlStates::Push(const Pusher& push)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        ControlRow& r = m_rows[i];
        if ((r.flags & kRowPending) == 0)
            continue;
        // An empty push is allowed: the rows are then settled without being delivered.
        if (r.pane != kStatePane && push)
            push(static_cast<int>(i), r);
        // The mark is cleared after the call, so marking this same row pending from within push
        // has no lasting effect.
        r.flags = static_cast<std::uint16_t>((r.flags & ~kRowPending) | kRowSettled);
    }
}
