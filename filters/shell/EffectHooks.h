// The contract between the filter shell and the one effect linked with it: the effect's constant
// parameter table, its build, and the eight hooks the shell calls.
//
// Every filter library is one copy of the shell plus one effect source. The effect defines, in
// namespace lc::shell, the two constants and the eight hooks declared here; the shell defines
// everything in Shell.h and RowCache.h. Hooks take no arguments, return nothing and report
// failure by setting the shell's result (SetResult in Shell.h).
#pragma once

#include <cstdint>

namespace lc::shell {

struct ScriptReader;  // Scripting.h
struct ScriptWriter;

// A (min, max, default) range. Parameter slots use only the low 16 bits of each value, so a
// stored 65512 reads as -24 (see GetParameterMin / GetParameterMax / GetParameterDefault in
// Shell.h).
struct ParameterRange {
    int32_t min;
    int32_t max;
    int32_t def;
};

inline constexpr int kMaxComboEntries = 16;

// Constant data of one effect, initialised statically and never written.
struct ParameterTable {
    // Texture ranges; all filters carry (1,5,3) (50,200,100) (0,50,4) (0,1,0) (1,8,5). Only the
    // texture build reads them.
    ParameterRange textureType;
    ParameterRange scaling;
    ParameterRange relief;
    ParameterRange invert;
    ParameterRange lightDirection;
    // Slots A, B and C; which slot serves which parameter is the effect's kParameterSlots.
    ParameterRange slotA;
    ParameterRange slotB;
    ParameterRange slotC;
    int32_t scriptedCount;       // scripting keys written and expected on reading (2 or 3)
    int32_t sliderCount;         // slider rows of the dialog (2 or 3; combo build 2)
    int32_t textureSliderCount;  // texture build: 2 = scaling and relief rows, 1 = scaling only
    int32_t rowTwoFlag;          // nonzero: the second slider row shows parameter 3
    int32_t effectNumber;        // 1-16; 19 would refuse grey images
    uint32_t keys[3];            // scripting keys of parameters 1-3 (four-character codes; 0 = none)
    // Combo build: enumeration value keys, index 0 first, and the enumeration type key.
    uint32_t comboKeys[kMaxComboEntries];
    int32_t comboCount;
    uint32_t comboTypeKey;
};

// Which build of the shell the effect uses; it picks the dialog and how the table is read.
enum class BuildKind : int32_t {
    Texture = 0,      // DoParameters2, dialog 103
    SlidersOnly = 1,  // DoParameters, dialog 101
    Combo = 2,        // DoParameters1, dialog 102
};

// Slot index per parameter: 0 = A, 1 = B, 2 = C.
struct ParameterSlots {
    int32_t slot[3];
};

inline constexpr ParameterSlots kSlotsABC{{0, 1, 2}};
inline constexpr ParameterSlots kSlotsBAC{{1, 0, 2}};

// The default slot order of each build (texture B, A, C; the others A, B, C). Effects that
// differ state their own order in kParameterSlots.
constexpr ParameterSlots DefaultSlots(BuildKind build) {
    return build == BuildKind::Texture ? kSlotsBAC : kSlotsABC;
}

// Defined by the effect.
extern const ParameterTable kParameterTable;
extern const BuildKind kBuildKind;
extern const ParameterSlots kParameterSlots;

// The eight hooks, defined by the effect.
//   InitFilter: once per loaded library, before anything else of the effect; sets the settings
//     flags and defaults (SetMinimumSelection, SetUses..., SetColorDefault). Allocates nothing.
//   PrepareFilter: at prepare, again at start after the dialog's OK, and before each preview run;
//     resets run state, sets progress, loads and reads scripting (outside preview), clamps,
//     calls ComputeFilterSettings and writes bufferSpace.
//   ComputeFilterSettings: derives working values from the current values. No allocation.
//   StartFilter: allocates (failure: FinishFilter, result -108) and requests the first rows.
//   ContinueFilter: consumes inData, writes outData, requests the next rectangles; reports progress.
//   FinishFilter: frees everything (safe twice); outside preview writes scripting parameters.
//   ReadDescriptorKeys / WriteDescriptorKeys: the scripting callbacks of ReadScriptingParameters
//     and WriteScriptingParameters (Scripting.h): they get the open descriptor and answer
//     success. Most effects answer with ReadStandardKeys / WriteStandardKeys.
void InitFilter();
void PrepareFilter();
void ComputeFilterSettings();
void StartFilter();
void ContinueFilter();
void FinishFilter();
bool ReadDescriptorKeys(ScriptReader& reader);
bool WriteDescriptorKeys(ScriptWriter& writer);

}  // namespace lc::shell
