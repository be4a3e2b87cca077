// The effect linked into the shell's test program, with a sliders-only table of three
// parameters, the third one of a range stored as 16-bit values (65512 = -24), and three combo
// entries for the combo reading.
#include "filters/shell/tests/FakeEffect.h"

#include "filters/shell/EffectHooks.h"
#include "filters/shell/Scripting.h"
#include "filters/shell/Shell.h"

#include "resblob/FilterShellTestResources.h"

namespace lc::shell {

using lc::filter::FourCc;

// The dialog test expects parameter 3 to range from -24 to 24, which the table gives as 65512
// (65512 - 65536 = -24) and 24, so changing either number changes what that test sees.
const ParameterTable kParameterTable = {
    {1, 5, 3},      {50, 200, 100}, {0, 50, 4},     {0, 1, 0}, {1, 8, 5},
    {0, 50, 25},    {0, 20, 10},    {65512, 24, 5},
    3,              3,              2,              0,         8,
    {FourCc("ImgB"), FourCc("Grns"), FourCc("Sz  ")},
    {FourCc("CbA0"), FourCc("CbA1"), FourCc("CbA2")}, 3, FourCc("CbTp"),
};
const BuildKind kBuildKind = BuildKind::SlidersOnly;
const ParameterSlots kParameterSlots = kSlotsABC;

// The settings come from the shared fake, so a test has to fill them in before this hook runs.
void InitFilter()
{
    testing::FakeEffect& fake = testing::Fake();
    ++fake.initCalls;
    SetMinimumSelection(fake.minimumSelection);
    SetUsesForeground(fake.usesForeground);
    SetUsesBackground(fake.usesBackground);
    SetUsesTexture(fake.usesTexture);
    if (fake.usesColor) {
        SetUsesColor(true);
        SetColorDefault(0, 0, 65535);
    }
}

void PrepareFilter()
{
    testing::FakeEffect& fake = testing::Fake();
    ++fake.prepareCalls;
    // In preview mode the current values are used as they stand. Otherwise a scripting error ends
    // the hook here, with prepareCalls already raised but valuesAtPrepare and bufferSpace
    // untouched.
    if (!IsPreviewMode()) {
        LoadParameters();
        if (int16_t error = ReadEffectScripting(); error != 0) {
            SetResult(error);
            return;
        }
    }
    ClampCurrentParameters();
    ComputeFilterSettings();
    // Copied after the clamp, so tests see the values the effect would work with, not the raw
    // loaded or scripted ones.
    for (int i = 0; i < 3; ++i)
        fake.valuesAtPrepare[i] = GetCurrentValues().parameter[i];
    GetFilterRecord()->bufferSpace = fake.bufferSpace;
    if (fake.prepareResult != 0)
        SetResult(fake.prepareResult);
}

void ComputeFilterSettings() {}

void StartFilter()
{
    testing::FakeEffect& fake = testing::Fake();
    ++fake.startCalls;
    if (fake.startFails) {
        // Called directly, so finishCalls goes up and scripting is written outside preview mode.
        // The memory error is set afterwards, to be the last result set.
        FinishFilter();
        SetResult(lc::filter::kFilterErrMemory);
        return;
    }
    if (fake.rowByRow) {
        lc::filter::FilterRecord* record = GetFilterRecord();
        record->inRect = GetWorkingRect();
        // One row at a time: a working rectangle with top 10 and bottom 13 gives rows 10-11, 11-12
        // and 12-13.
        record->inRect.bottom = static_cast<int16_t>(record->inRect.top + 1);
        record->outRect = record->inRect;
    }
}

void ContinueFilter()
{
    testing::FakeEffect& fake = testing::Fake();
    ++fake.continueCalls;
    if (fake.rowByRow) {
        lc::filter::FilterRecord* record = GetFilterRecord();
        const auto* in = static_cast<const uint8_t*>(record->inData);
        auto* out = static_cast<uint8_t*>(record->outData);
        // The rectangle is one row high, so width times planes covers it: 20 pixels of 3 planes
        // make 60 bytes.
        const int32_t bytes = (record->outRect.right - record->outRect.left) * record->planes;
        if (in && out)
            for (int32_t i = 0; i < bytes; ++i)
                out[i] = static_cast<uint8_t>(255 - in[i]);
        // After the last row both rectangles become empty, so no further row is asked for.
        if (record->outRect.bottom >= GetWorkingRect().bottom) {
            record->inRect = {};
            record->outRect = {};
        } else {
            ++record->inRect.top;
            ++record->inRect.bottom;
            record->outRect = record->inRect;
        }
    }
    // Runs once the rectangles have moved on, so the callback sees the next row, or empty ones at
    // the end.
    if (fake.onContinue)
        fake.onContinue();
}

void FinishFilter()
{
    ++testing::Fake().finishCalls;
    if (!IsPreviewMode())
        if (int16_t error = WriteEffectScripting(); error != 0)
            SetResult(error);
}

bool ReadDescriptorKeys(ScriptReader& reader)
{
    return ReadStandardKeys(reader, kSliderKeyMap);
}

bool WriteDescriptorKeys(ScriptWriter& writer)
{
    return WriteStandardKeys(writer, kSliderKeyMap);
}

namespace testing {

FakeEffect& Fake()
{
    static FakeEffect fake;
    return fake;
}

void ResetFake()
{
    // Assigns over the same object, so references from Fake() stay valid while settings, counts
    // and callback return to their defaults.
    Fake() = FakeEffect{};
}

}  // namespace testing

}  // namespace lc::shell

extern "C" void LcModuleResources(const void** bytes, std::size_t* size)
{
    const ResBlob blob = FilterShellTestResources();
    *bytes = blob.bytes;
    *size = blob.size;
}
