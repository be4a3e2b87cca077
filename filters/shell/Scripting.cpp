/*
 * Moves the filter's current values between the shell and the host's scripting descriptors.
 * ReadEffectScripting and WriteEffectScripting start from the filter record; the layer below them
 * opens a descriptor, runs a callback with a ScriptReader or ScriptWriter, and closes it again.
 * ReadStandardKeys and WriteStandardKeys do the key work for such a callback, following a
 * ScriptKeyMap that ties table keys to parameters. Values are read into and written from
 * GetCurrentValues, and an error pointer travels along: a nonzero answer ends reading, while
 * writing carries on and keeps the first one.
 */
#include "filters/shell/Scripting.h"

#include "filters/shell/EffectHooks.h"
#include "filters/shell/Shell.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lc::shell {

namespace {

using lc::filter::FourCc;

constexpr int kPathChars = kPathBytes - 1;
// One past the four named textures; it means that the texture comes from the file in texture.path.
constexpr int16_t kTextureFile = 5;

constexpr uint32_t kKeyTexture = FourCc("TxtT");
constexpr uint32_t kKeyScaling = FourCc("Scln");
constexpr uint32_t kKeyRelief = FourCc("Rlf ");
constexpr uint32_t kKeyInvert = FourCc("InvT");
constexpr uint32_t kKeyLight = FourCc("LghD");
constexpr uint32_t kKeyColor = FourCc("Clr ");
constexpr uint32_t kClassColor = FourCc("RGBC");
constexpr uint32_t kKeyRed = FourCc("Rd  ");
constexpr uint32_t kKeyGreen = FourCc("Grn ");
constexpr uint32_t kKeyBlue = FourCc("Bl  ");

// The position is the meaning: entry 0 is direction 1 and entry 7 is direction 8, so reordering
// would change what stored scripts select.
constexpr uint32_t kLightKeys[8] = {FourCc("LDBt"), FourCc("LDBL"), FourCc("LDLf"),
                                    FourCc("LDTL"), FourCc("LDTp"), FourCc("LDTR"),
                                    FourCc("LDRg"), FourCc("LDBR")};
constexpr uint32_t kTextureKeys[4] = {FourCc("TxBr"), FourCc("TxBu"), FourCc("TxCa"),
                                      FourCc("TxSt")};
// TxCa is texture 2 here but texture 3 in the table above, so a key has a number only together
// with its table.
constexpr uint32_t kRefractTextureKeys[4] = {FourCc("TxBl"), FourCc("TxCa"), FourCc("TxFr"),
                                             FourCc("TxTL")};

const uint32_t* TextureKeys()
{
    return UsesRefractTexture() ? kRefractTextureKeys : kTextureKeys;
}

int16_t DefaultIn(int32_t value, int16_t low, int16_t high, int16_t fallback)
{
    return value >= low && value <= high ? static_cast<int16_t>(value) : fallback;
}

// A table default outside 1 to 8 gives way to 5, so the result can serve as a key index after
// subtracting 1.
int16_t DefaultLight() { return DefaultIn(kParameterTable.lightDirection.def, 1, 8, 5); }
int16_t DefaultTexture() { return DefaultIn(kParameterTable.textureType.def, 1, 4, 3); }

// value x 256 to the nearest integer, halves away from zero, kept within 0..65535.
uint16_t ColorFromFloat(double value)
{
    // 127.5 becomes 32640; 256.0 would be 65536 and is held at 65535.
    const double scaled = std::round(value * 256.0);
    // Written as a negated test so that NaN also lands here and gives 0; converting it to an
    // integer would be undefined.
    if (!(scaled >= 0.0))
        return 0;
    if (scaled > 65535.0)
        return 65535;
    return static_cast<uint16_t>(scaled);
}

int16_t ToInt16(int32_t value)
{
    // A plain cast would wrap: 40000 would turn into -25536 instead of stopping at 32767.
    if (value < INT16_MIN)
        return INT16_MIN;
    if (value > INT16_MAX)
        return INT16_MAX;
    return static_cast<int16_t>(value);
}

// A host answer: the first nonzero one is kept.
void Keep(int16_t* error, int16_t result)
{
    if (*error == 0)
        *error = result;
}

// True only when *out was set. A missing host function leaves the error alone, so the caller's key
// loop goes on; a host error is left in the reader and ends the loop.
bool ReadPinned(ScriptReader& reader, int32_t min, int32_t max, int16_t* out)
{
    if (!reader.procs->getPinnedIntegerProc)
        return false;
    int32_t value = 0;
    *reader.error = reader.procs->getPinnedIntegerProc(reader.descriptor, min, max, &value);
    if (*reader.error != 0)
        return false;
    *out = ToInt16(value);
    return true;
}

bool ReadEnumerated(ScriptReader& reader, uint32_t* out)
{
    if (!reader.procs->getEnumeratedProc)
        return false;
    *reader.error = reader.procs->getEnumeratedProc(reader.descriptor, out);
    return *reader.error == 0;
}

bool ReadBoolean(ScriptReader& reader, int16_t* out)
{
    if (!reader.procs->getBooleanProc)
        return false;
    // The host fills one byte, while the setting is 16 bits wide, so a local takes the answer and
    // becomes 0 or 1.
    uint8_t value = 0;
    *reader.error = reader.procs->getBooleanProc(reader.descriptor, &value);
    if (*reader.error != 0)
        return false;
    *out = value != 0 ? 1 : 0;
    return true;
}

// The colour is a nested object: its handle is opened as a second descriptor, its keys are read in
// whatever order they come, and the descriptor is closed before the handle is disposed of.
// Components go straight into the current colour, so an error after the first leaves that one
// changed.
void ReadColorObject(ScriptReader& reader)
{
    const lc::filter::ReadDescriptorProcs* procs = reader.procs;
    if (!procs->getObjectProc)
        return;
    uint32_t classId = 0;
    lc::filter::FilterHandle object = 0;
    *reader.error = procs->getObjectProc(reader.descriptor, &classId, &object);
    if (*reader.error != 0 || object == 0)
        return;
    lc::filter::FilterReadDescriptor inner = procs->openReadDescriptorProc(object, nullptr);
    if (inner == 0) {
        *reader.error = lc::filter::kFilterErrMemory;
    } else {
        uint16_t* color = GetCurrentValues().color;
        uint32_t key = 0;
        uint32_t type = 0;
        int32_t flags = 0;
        while (*reader.error == 0 && procs->getKeyProc(inner, &key, &type, &flags)) {
            int index = key == kKeyRed ? 0 : key == kKeyGreen ? 1 : key == kKeyBlue ? 2 : -1;
            if (index < 0 || !procs->getFloatProc)
                continue;
            double value = 0.0;
            *reader.error = procs->getFloatProc(inner, &value);
            if (*reader.error == 0)
                color[index] = ColorFromFloat(value);
        }
        procs->closeReadDescriptorProc(inner);  // the get answers are the ones kept
    }
    // The handle is released also when the inner descriptor could not be opened.
    if (reader.handleProcs && reader.handleProcs->disposeProc)
        reader.handleProcs->disposeProc(object);
}

// A texture-control key; false when the key is none of them.
bool ReadTextureKey(ScriptReader& reader, uint32_t key, uint32_t type)
{
    // True means that the key was recognised, not that a value was read; a failed read shows only
    // in the reader's error.
    TextureSettings& texture = GetCurrentValues().texture;
    const bool full = UsesTexture();
    const ParameterTable& table = kParameterTable;
    if (key == kKeyTexture) {
        // One key carries two kinds of value: an alias is a path to a texture file, an enumeration
        // names one of the four textures. The type moves to file only after the path was read.
        if (type == lc::filter::kDescTypeAlias) {
            if (ReadPathParameter(reader.parameters, reader.handleProcs, reader.descriptor,
                                  texture.path, reader.error))
                texture.type = kTextureFile;
        } else if (type == kKeyTexture) {
            uint32_t value = 0;
            if (ReadEnumerated(reader, &value))
                texture.type = TextureTypeFromKey(value);
        }
        return true;
    }
    if (key == kKeyScaling) {
        ReadPinned(reader, table.scaling.min, table.scaling.max, &texture.scaling);
        return true;
    }
    if (key == kKeyInvert) {
        ReadBoolean(reader, &texture.invert);
        return true;
    }
    // Without the full texture set, relief and light keys are not claimed and fall through to
    // false.
    if (full && key == kKeyRelief) {
        ReadPinned(reader, table.relief.min, table.relief.max, &texture.relief);
        return true;
    }
    if (full && key == kKeyLight) {
        uint32_t value = 0;
        if (ReadEnumerated(reader, &value))
            texture.lightDirection = LightDirectionFromKey(value);
        return true;
    }
    return false;
}

bool ComboParameter(const ScriptKeyMap& map, int32_t parameter)
{
    return map.comboParameter >= 0 && parameter == map.comboParameter;
}

}  // namespace

bool ReadScriptingParameters(intptr_t value, lc::filter::HandleProcs* handleProcs,
                             lc::filter::PIDescriptorParameters* parameters,
                             ReadKeysCallback callback, int16_t* error)
{
    int16_t ignored = 0;
    if (!error)
        error = &ignored;
    *error = 0;
    // Nothing to read answers false with error 0, which sets it apart from a failure.
    if (!parameters || parameters->descriptor == 0 || !parameters->readDescriptorProcs)
        return false;
    lc::filter::ReadDescriptorProcs* procs = parameters->readDescriptorProcs;
    if (!procs->openReadDescriptorProc || !procs->closeReadDescriptorProc || !procs->getKeyProc)
        return false;
    lc::filter::FilterReadDescriptor descriptor =
        procs->openReadDescriptorProc(parameters->descriptor, nullptr);
    if (descriptor == 0) {
        *error = lc::filter::kFilterErrMemory;
        return false;
    }
    ScriptReader reader{value, handleProcs, parameters, procs, descriptor, error};
    const bool ok = callback ? callback(reader) : false;
    procs->closeReadDescriptorProc(descriptor);  // the callback's error is the one reported
    // The descriptor handle is consumed even if the callback failed: disposed of after its reader
    // is closed, then cleared so that it is neither read nor released a second time.
    if (handleProcs && handleProcs->disposeProc)
        handleProcs->disposeProc(parameters->descriptor);
    parameters->descriptor = 0;
    return ok;
}

bool WriteScriptingParameters(intptr_t value, lc::filter::HandleProcs* handleProcs,
                              lc::filter::PIDescriptorParameters* parameters,
                              WriteKeysCallback callback, int16_t* error)
{
    int16_t ignored = 0;
    if (!error)
        error = &ignored;
    *error = 0;
    if (!parameters || !parameters->writeDescriptorProcs)
        return false;
    lc::filter::WriteDescriptorProcs* procs = parameters->writeDescriptorProcs;
    if (!procs->openWriteDescriptorProc || !procs->closeWriteDescriptorProc)
        return false;
    lc::filter::FilterWriteDescriptor descriptor = procs->openWriteDescriptorProc();
    if (descriptor == 0) {
        *error = lc::filter::kFilterErrMemory;
        return false;
    }
    ScriptWriter writer{value, handleProcs, parameters, procs, descriptor, error};
    // With no callback the descriptor is still closed and handed over, but the answer is false.
    const bool ok = callback ? callback(writer) : false;
    // The old handle goes only after the callback has run, and the field is cleared before the new
    // handle is taken from the close call.
    if (parameters->descriptor != 0 && handleProcs && handleProcs->disposeProc)
        handleProcs->disposeProc(parameters->descriptor);
    parameters->descriptor = 0;
    lc::filter::FilterHandle result = 0;
    // Closing is what yields the finished handle, so it happens after a failed callback too. Keep
    // leaves an earlier error in place.
    Keep(error, procs->closeWriteDescriptorProc(descriptor, &result));
    parameters->descriptor = result;
    return *error == 0 && ok;
}

bool ReadPathParameter(lc::filter::PIDescriptorParameters* parameters,
                       lc::filter::HandleProcs* handleProcs,
                       lc::filter::FilterReadDescriptor descriptor, char* path, int16_t* error)
{
    int16_t ignored = 0;
    if (!error)
        error = &ignored;
    // Emptied first, so path is a valid empty string on the early returns and when the alias
    // cannot be locked.
    if (path)
        path[0] = '\0';
    if (!parameters || !parameters->readDescriptorProcs ||
        !parameters->readDescriptorProcs->getAliasProc || !path) {
        return *error == 0;
    }
    lc::filter::FilterHandle alias = 0;
    *error = parameters->readDescriptorProcs->getAliasProc(descriptor, &alias);
    if (alias == 0 || !handleProcs)
        return *error == 0;
    if (handleProcs->lockProc) {
        if (const auto* text = static_cast<const char*>(handleProcs->lockProc(alias, 0))) {
            std::size_t limit = kPathChars;
            // The text is bounded by the handle's size as well as the buffer, since a terminator
            // inside it is not certain; a size of 0 or less gives an empty path.
            if (handleProcs->getSizeProc) {
                const int32_t size = handleProcs->getSizeProc(alias);
                limit = size <= 0 ? 0 : std::min<std::size_t>(limit, static_cast<std::size_t>(size));
            }
            const std::size_t length = strnlen(text, limit);
            std::memcpy(path, text, length);
            path[length] = '\0';
            if (handleProcs->unlockProc)
                handleProcs->unlockProc(alias);
        }
    }
    if (handleProcs->disposeProc)
        handleProcs->disposeProc(alias);
    return *error == 0;
}

bool WritePathParameter(lc::filter::PIDescriptorParameters* parameters,
                        lc::filter::HandleProcs* handleProcs,
                        lc::filter::FilterWriteDescriptor descriptor, uint32_t key,
                        const char* path, int16_t* error)
{
    int16_t ignored = 0;
    if (!error)
        error = &ignored;
    // If a needed piece is missing nothing is written, and the answer rests on the error passed
    // in, which this function does not reset.
    if (!parameters || !parameters->writeDescriptorProcs ||
        !parameters->writeDescriptorProcs->putAliasProc || !handleProcs ||
        !handleProcs->newProc || !handleProcs->lockProc || !path) {
        return *error == 0;
    }
    // Longer paths are cut to the same limit that ReadPathParameter applies, leaving room for the
    // terminator added below.
    const std::size_t length = strnlen(path, kPathChars);
    lc::filter::FilterHandle alias = handleProcs->newProc(static_cast<int32_t>(length + 1));
    if (alias == 0) {
        Keep(error, lc::filter::kFilterErrMemory);
        return false;
    }
    auto* text = static_cast<char*>(handleProcs->lockProc(alias, 0));
    if (!text) {
        Keep(error, lc::filter::kFilterErrMemory);
    } else {
        std::memcpy(text, path, length);
        text[length] = '\0';
        Keep(error, parameters->writeDescriptorProcs->putAliasProc(descriptor, key, alias));
        if (handleProcs->unlockProc)
            handleProcs->unlockProc(alias);
    }
    if (handleProcs->disposeProc)
        handleProcs->disposeProc(alias);
    return *error == 0;
}

// ---- key maps -----------------------------------------------------------------------------------

int16_t LightDirectionFromKey(uint32_t key)
{
    // Entry i stands for direction i + 1, so LDBR gives 8; an unknown key gives the default.
    for (int i = 0; i < 8; ++i)
        if (kLightKeys[i] == key)
            return static_cast<int16_t>(i + 1);
    return DefaultLight();
}

uint32_t KeyFromLightDirection(int16_t direction)
{
    if (direction < 1 || direction > 8)
        direction = DefaultLight();
    return kLightKeys[direction - 1];
}

int16_t TextureTypeFromKey(uint32_t key)
{
    const uint32_t* keys = TextureKeys();
    for (int i = 0; i < 4; ++i)
        if (keys[i] == key)
            return static_cast<int16_t>(i + 1);
    return DefaultTexture();
}

uint32_t KeyFromTextureType(int16_t type)
{
    // The file type 5 would also end up as the default here, so WriteStandardKeys handles it
    // before calling.
    if (type < 1 || type > 4)
        type = DefaultTexture();
    return TextureKeys()[type - 1];
}

int16_t ComboIndexFromKey(uint32_t key, int16_t defaultIndex)
{
    // Combo indexes start at 0, unlike directions and texture types, and the search stops at
    // kMaxComboEntries even if the table claims more.
    const int32_t count = std::min(kParameterTable.comboCount, kMaxComboEntries);
    for (int32_t i = 0; i < count; ++i)
        if (kParameterTable.comboKeys[i] == key)
            return static_cast<int16_t>(i);
    return defaultIndex;
}

uint32_t KeyFromComboIndex(int16_t index, int16_t defaultIndex)
{
    const int32_t count = std::min(kParameterTable.comboCount, kMaxComboEntries);
    if (index >= 0 && index < count)
        return kParameterTable.comboKeys[index];
    if (defaultIndex >= 0 && defaultIndex < count)
        return kParameterTable.comboKeys[defaultIndex];
    return 0;
}

// ---- the builds' readings and writings ----------------------------------------------------------

bool ReadStandardKeys(ScriptReader& reader, const ScriptKeyMap& map)
{
    // Walks the keys in the order the host delivers them. A key is tried as one of the three table
    // keys, then as a texture key, then as the colour, and passes unread if none fits. Values are
    // stored as they arrive, so a false answer can leave some of them changed.
    const ParameterTable& table = kParameterTable;
    const lc::filter::ReadDescriptorProcs* procs = reader.procs;
    int16_t* values = GetCurrentValues().parameter;
    const bool texture = UsesTexture() || UsesRefractTexture();
    int32_t count = 0;
    uint32_t key = 0;
    uint32_t type = 0;
    int32_t flags = 0;
    while (*reader.error == 0 && procs->getKeyProc(reader.descriptor, &key, &type, &flags)) {
        int slotKey = -1;
        // A zero entry is an unused slot and must not match.
        for (int k = 0; k < 3; ++k)
            if (table.keys[k] != 0 && table.keys[k] == key)
                slotKey = k;
        if (slotKey >= 0) {
            const int32_t parameter = map.parameterOfKey[slotKey];
            // A table key that the map ties to no parameter is passed over and not counted.
            if (parameter < 0 || parameter > 2)
                continue;
            if (ComboParameter(map, parameter)) {
                uint32_t value = 0;
                if (ReadEnumerated(reader, &value)) {
                    values[parameter] = ComboIndexFromKey(value, GetParameterDefault(parameter));
                    ++count;
                }
            } else if (ReadPinned(reader, GetParameterMin(parameter), GetParameterMax(parameter),
                                  &values[parameter])) {
                ++count;
            }
            continue;
        }
        if (texture && ReadTextureKey(reader, key, type))
            continue;
        if (UsesColor() && key == kKeyColor)
            ReadColorObject(reader);
    }
    if (*reader.error != 0)
        return false;
    // The count of values read must equal scriptedCount: with two scripted parameters, a
    // descriptor holding one is refused with no error set. The Texture build skips this test.
    if (kBuildKind != BuildKind::Texture && count != table.scriptedCount)
        return false;
    SaveParameters(0);
    return true;
}

bool WriteStandardKeys(ScriptWriter& writer, const ScriptKeyMap& map)
{
    const ParameterTable& table = kParameterTable;
    const lc::filter::WriteDescriptorProcs* procs = writer.procs;
    const CurrentValues& values = GetCurrentValues();
    int16_t* error = writer.error;
    writer.parameters->recordInfo = 0;

    const int32_t keys = std::min(table.scriptedCount, 3);
    for (int k = 0; k < keys; ++k) {
        const int32_t parameter = map.parameterOfKey[k];
        if (table.keys[k] == 0 || parameter < 0 || parameter > 2)
            continue;
        if (ComboParameter(map, parameter)) {
            if (procs->putEnumeratedProc)
                Keep(error, procs->putEnumeratedProc(
                                writer.descriptor, table.keys[k], table.comboTypeKey,
                                KeyFromComboIndex(values.parameter[parameter],
                                                  GetParameterDefault(parameter))));
        } else if (procs->putIntegerProc) {
            Keep(error, procs->putIntegerProc(writer.descriptor, table.keys[k],
                                              values.parameter[parameter]));
        }
    }
    if (UsesTexture() || UsesRefractTexture()) {
        const TextureSettings& texture = values.texture;
        const bool full = UsesTexture();
        // Both forms go out under the same key; ReadTextureKey tells them apart by type, an alias
        // for the file and the enumeration otherwise.
        if (texture.type == kTextureFile) {
            int16_t pathError = 0;
            WritePathParameter(writer.parameters, writer.handleProcs, writer.descriptor,
                               kKeyTexture, texture.path, &pathError);
            Keep(error, pathError);
        } else if (procs->putEnumeratedProc) {
            Keep(error, procs->putEnumeratedProc(writer.descriptor, kKeyTexture, kKeyTexture,
                                                 KeyFromTextureType(texture.type)));
        }
        if (procs->putIntegerProc)
            Keep(error, procs->putIntegerProc(writer.descriptor, kKeyScaling, texture.scaling));
        if (full && procs->putIntegerProc)
            Keep(error, procs->putIntegerProc(writer.descriptor, kKeyRelief, texture.relief));
        if (procs->putBooleanProc)
            Keep(error, procs->putBooleanProc(writer.descriptor, kKeyInvert,
                                              texture.invert != 0 ? 1 : 0));
        if (full && procs->putEnumeratedProc)
            Keep(error, procs->putEnumeratedProc(writer.descriptor, kKeyLight, kKeyLight,
                                                 KeyFromLightDirection(texture.lightDirection)));
    }
    // All four functions are checked beforehand, so the nested descriptor is not opened when it
    // could not be filled, closed or attached.
    if (UsesColor() && procs->openWriteDescriptorProc && procs->closeWriteDescriptorProc &&
        procs->putFloatProc && procs->putObjectProc) {
        lc::filter::FilterWriteDescriptor inner = procs->openWriteDescriptorProc();
        if (inner == 0) {
            Keep(error, lc::filter::kFilterErrMemory);
        } else {
            const uint32_t componentKeys[3] = {kKeyRed, kKeyGreen, kKeyBlue};
            for (int i = 0; i < 3; ++i) {
                // The inverse of ColorFromFloat: 32640 becomes 127.5, and reading it back gives
                // 32640 again.
                const double component = values.color[i] / 256.0;
                Keep(error, procs->putFloatProc(inner, componentKeys[i], &component));
            }
            lc::filter::FilterHandle object = 0;
            // Closed even after a failed put, because this call ends the nested descriptor and
            // yields its object.
            Keep(error, procs->closeWriteDescriptorProc(inner, &object));
            if (object != 0) {
                Keep(error, procs->putObjectProc(writer.descriptor, kKeyColor, kClassColor, object));
                if (writer.handleProcs && writer.handleProcs->disposeProc)
                    writer.handleProcs->disposeProc(object);
            }
        }
    }
    // Unlike the reading side, this is reached with an error set as well.
    SaveParameters(0);
    return *error == 0;
}

int16_t ReadEffectScripting()
{
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return 0;
    int16_t error = 0;
    // The boolean answer is dropped: a missing descriptor, or a callback that answers false
    // without setting an error, comes back as 0.
    ReadScriptingParameters(0, record->handleProcs, record->descriptorParameters,
                            &ReadDescriptorKeys, &error);
    return error;
}

int16_t WriteEffectScripting()
{
    lc::filter::FilterRecord* record = GetFilterRecord();
    if (!record)
        return 0;
    int16_t error = 0;
    // As on reading, only the error is passed on; with no write functions the answer is 0 and
    // nothing is written.
    WriteScriptingParameters(0, record->handleProcs, record->descriptorParameters,
                             &WriteDescriptorKeys, &error);
    return error;
}

}  // namespace lc::shell
