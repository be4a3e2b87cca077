// The stand-in effect of a filter library whose effect is not written yet. The library loads,
// lists itself and carries its real parameter table (lc::effects in EffectTables.h, chosen by
// LC_EFFECT_DEFINITION), but every run stops at prepare with the shell's "resource not found"
// message and result 1, so a host gets a clean refusal instead of an image left untouched.
#include "filters/effects/EffectTables.h"
#include "filters/shell/EffectHooks.h"
#include "filters/shell/Shell.h"

namespace lc::shell {

const ParameterTable kParameterTable = LC_EFFECT_DEFINITION.table;
const BuildKind kBuildKind = LC_EFFECT_DEFINITION.build;
const ParameterSlots kParameterSlots = LC_EFFECT_DEFINITION.slots;

namespace {

// Message code 4 of ShowErrorMessage: "the operation was not completed (resource not found)".
constexpr int16_t kMessageNotAvailable = 4;

void Refuse()
{
    static_cast<void>(ShowErrorMessage(kMessageNotAvailable));
    SetResult(lc::filter::kFilterResultReported);
}

}  // namespace

void InitFilter() {}

void PrepareFilter()
{
    Refuse();
}

void ComputeFilterSettings() {}

// Never reached after the refusal at prepare; a host that starts anyway is refused again, and
// asked for no rows.
void StartFilter()
{
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (record) {
        record->inRect = {};
        record->outRect = {};
    }
    SetResult(lc::filter::kFilterResultReported);
}

void ContinueFilter()
{
    StartFilter();
}

void FinishFilter() {}

bool ReadDescriptorKeys(ScriptReader&)
{
    return false;
}

bool WriteDescriptorKeys(ScriptWriter&)
{
    return false;
}

}  // namespace lc::shell
