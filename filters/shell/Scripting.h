// Scripting of the parameters: reading a played-back descriptor into the current values at
// prepare and writing the values used into a new descriptor at finish, through the host's
// descriptor and handle suites. Also the key maps of the enumerated values.
#pragma once

#include <cstdint>

#include "platform/filterhost/FilterInterface.h"

namespace lc::shell {

// What a read callback gets: the open descriptor, the suites, and the error word it sets (the
// error left when the callback returns is the one reported).
struct ScriptReader {
    intptr_t value;  // passed through from ReadScriptingParameters
    lc::filter::HandleProcs* handleProcs;
    lc::filter::PIDescriptorParameters* parameters;
    lc::filter::ReadDescriptorProcs* procs;
    lc::filter::FilterReadDescriptor descriptor;
    int16_t* error;
};

struct ScriptWriter {
    intptr_t value;
    lc::filter::HandleProcs* handleProcs;
    lc::filter::PIDescriptorParameters* parameters;
    lc::filter::WriteDescriptorProcs* procs;
    lc::filter::FilterWriteDescriptor descriptor;
    int16_t* error;
};

using ReadKeysCallback = bool (*)(ScriptReader& reader);
using WriteKeysCallback = bool (*)(ScriptWriter& writer);

// Sets *error to 0. Answers false at once without a parameters record, descriptor handle or read
// procedures; false with *error -108 when the descriptor cannot be opened. Otherwise runs the
// callback, closes and disposes the descriptor, clears the handle field and answers the
// callback's answer (its error is the one reported).
bool ReadScriptingParameters(intptr_t value, lc::filter::HandleProcs* handleProcs,
                             lc::filter::PIDescriptorParameters* parameters,
                             ReadKeysCallback callback, int16_t* error);

// Sets *error to 0. Answers false without a parameters record or write procedures; false with
// *error -108 when no descriptor can be opened. Runs the callback, disposes any old descriptor
// handle, closes the new one into the handle field; a close failure becomes the error unless
// the callback already left one. True when the error is 0 and the callback succeeded.
bool WriteScriptingParameters(intptr_t value, lc::filter::HandleProcs* handleProcs,
                              lc::filter::PIDescriptorParameters* parameters,
                              WriteKeysCallback callback, int16_t* error);

// Reads the alias of the current key into path (at most 255 characters, always NUL-terminated;
// empty when nothing came). True when no error.
bool ReadPathParameter(lc::filter::PIDescriptorParameters* parameters,
                       lc::filter::HandleProcs* handleProcs,
                       lc::filter::FilterReadDescriptor descriptor, char* path, int16_t* error);

// Puts path (NUL-terminated) as an alias under key through a host handle. True when no error.
bool WritePathParameter(lc::filter::PIDescriptorParameters* parameters,
                        lc::filter::HandleProcs* handleProcs,
                        lc::filter::FilterWriteDescriptor descriptor, uint32_t key,
                        const char* path, int16_t* error);

// Key maps. Unknown keys give the default (light direction 5 "LDTp", texture type 3 "TxCa";
// furnelo's refraction textures map "TxBl" "TxCa" "TxFr" "TxTL"), out-of-range values the
// default's key.
int16_t LightDirectionFromKey(uint32_t key);
uint32_t KeyFromLightDirection(int16_t direction);
int16_t TextureTypeFromKey(uint32_t key);
uint32_t KeyFromTextureType(int16_t type);
// The combo parameter: index of the value key in the table's combo keys (unknown: the combo
// parameter's default) and the key of an index (out of range: the default's key).
int16_t ComboIndexFromKey(uint32_t key, int16_t defaultIndex);
uint32_t KeyFromComboIndex(int16_t index, int16_t defaultIndex);

// Which parameter each scripting key of the table serves, and which parameter (0-2) is the combo
// (-1 none). Sliders-only: key k is parameter k.
struct ScriptKeyMap {
    int32_t parameterOfKey[3];
    int32_t comboParameter;
};
inline constexpr ScriptKeyMap kSliderKeyMap{{0, 1, 2}, -1};

// The reading of the build: the table's slider keys as pinned integers with the parameter's
// current range, the combo key as an enumeration, the texture keys with texture controls, "Clr "
// with a colour parameter; unknown keys skipped; stops at the first error. Then, without an
// error, the texture build saves the current values and succeeds; the other builds do so only
// when all scripted keys were found (the values read stay in effect either way).
bool ReadStandardKeys(ScriptReader& reader, const ScriptKeyMap& map);

// The writing of the build, in the table's order. The first failing put is the error reported
// (a later success does not hide it). Then SaveParameters(0); true when no error.
bool WriteStandardKeys(ScriptWriter& writer, const ScriptKeyMap& map);

// Shell-side callers of the hooks, for PrepareFilter and FinishFilter outside preview runs: run
// Read/WriteScriptingParameters on the current record with the effect's hook and answer the
// error (0 when nothing was there to read or write).
int16_t ReadEffectScripting();
int16_t WriteEffectScripting();

}  // namespace lc::shell
