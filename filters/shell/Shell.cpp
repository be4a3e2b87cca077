// The filter shell: one copy is linked into every filter library together with one effect.
//
// The host drives a run through ENTRYPOINT1 (Entry.cpp): [parameters] -> prepare -> start ->
// continue ... -> finish. The shell keeps the host's record of the call, runs the checks of each
// phase and hands the phases to the effect's hooks (EffectHooks.h). Between runs the values live
// in the parameter block that the host keeps in the record's `parameters`; during a run they are
// the current values here, which the hooks, the dialog and scripting change. Row machinery and
// progress are in RowCache.cpp and Progress.cpp, scripting in Scripting.cpp.
#include "filters/shell/Shell.h"

#include "filters/shell/ParametersDialog.h"

#include "filters/shell/ShellInternal.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/StringResources.h"

#include <cstring>

namespace lc::shell {

namespace {

// Strings of the messages are at most 255 bytes.
constexpr int kMessageBytes = 256;

// Ties one result code to the string resource and the message box icon it is shown with.
struct ErrorMessage {
    int16_t code;
    int32_t stringId;
    UINT icon;
};

// Searched by code, so the order of the rows carries no meaning. Two codes may share a string, as
// -108 and 22 share 300. A code without a row, such as 0, 1, 13 or 14, has no message and brings
// up no box.
constexpr ErrorMessage kErrorMessages[] = {
    {-108, 300, MB_ICONSTOP},       {22, 300, MB_ICONSTOP},         {2, 301, MB_ICONSTOP},
    {3, 303, MB_ICONSTOP},          {4, 302, MB_ICONSTOP},          {5, 304, MB_ICONSTOP},
    {6, 306, MB_ICONEXCLAMATION},   {7, 307, MB_ICONEXCLAMATION},   {8, 305, MB_ICONSTOP},
    {9, 308, MB_ICONEXCLAMATION},   {10, 311, MB_ICONEXCLAMATION},  {11, 312, MB_ICONSTOP},
    {12, 313, MB_ICONEXCLAMATION},  {15, 316, MB_ICONEXCLAMATION},  {16, 317, MB_ICONSTOP},
    {17, 318, MB_ICONSTOP},         {18, 319, MB_ICONSTOP},         {19, 320, MB_ICONEXCLAMATION},
    {20, 321, MB_ICONEXCLAMATION},  {21, 322, MB_ICONSTOP},         {23, 323, MB_ICONEXCLAMATION},
    {24, 324, MB_ICONEXCLAMATION},  {25, 325, MB_ICONEXCLAMATION},
};

// Answers a pointer into the constant table, so it stays valid and must not be freed; null means
// the code has no message.
const ErrorMessage* FindErrorMessage(int16_t code)
{
    for (const ErrorMessage& message : kErrorMessages)
        if (message.code == code)
            return &message;
    return nullptr;
}

const ParameterRange& SlotRange(int slot)
{
    // Slot 0 and any unexpected slot number both land on slotA, so the caller always gets a valid
    // range.
    switch (slot) {
    case 1:
        return kParameterTable.slotB;
    case 2:
        return kParameterTable.slotC;
    default:
        return kParameterTable.slotA;
    }
}

const ParameterRange& ParameterRangeOf(int index)
{
    // An index outside 0 to 2 is treated as parameter 0, which keeps the subscript below inside
    // the slot array.
    if (index < 0 || index > 2)
        index = 0;
    // The lookup takes two steps: the parameter index gives a slot, and the slot gives the range.
    // Parameter 0 therefore need not use slotA; the order is set by kParameterSlots.
    return SlotRange(kParameterSlots.slot[index]);
}

// The low 16 bits of a table value, so that 65512 reads -24.
int16_t Low16(int32_t value)
{
    // The mask and unsigned casts drop the upper half before the sign is read: 65512 is 0xFFE8,
    // and as a signed 16-bit number that is 65512 - 65536 = -24.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// Both bounds are inclusive. With -24 and 24, a value of 30 gives 24, -30 gives -24, and 24 stays
// as it is.
int16_t Clamp16(int16_t value, int16_t min, int16_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// Copies a path of at most kPathBytes - 1 characters, always NUL-terminated.
void CopyPath(char* to, const char* from)
{
    // The length is capped before copying, so a source without a NUL is not read past its path
    // field, and the terminator lands at index kPathBytes - 1 at the latest. Longer paths are cut
    // off.
    std::size_t length = strnlen(from, kPathBytes - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

ShellState& State()
{
    // Built on the first call, so the state is ready whichever translation unit asks for it first.
    // Callers get the one shared object by reference.
    static ShellState state;
    return state;
}

// ---- the current call ---------------------------------------------------------------------------

lc::filter::FilterRecord* GetFilterRecord() { return State().record; }
int16_t GetResult() { return State().result; }
void SetResult(int16_t result) { State().result = result; }
const lc::filter::FilterRect& GetWorkingRect() { return State().workingRect; }
void SetWorkingRect(const lc::filter::FilterRect& rect) { State().workingRect = rect; }
const lc::filter::FilterRect& GetFilterRect() { return State().filterRect; }
void SetFilterRect(const lc::filter::FilterRect& rect) { State().filterRect = rect; }

void SetImageSize(int32_t width, int32_t height)
{
    // These are the same fields that GetSelectionWidth and GetSelectionHeight answer.
    State().selectionWidth = width;
    State().selectionHeight = height;
}

int32_t GetSelectionWidth() { return State().selectionWidth; }
int32_t GetSelectionHeight() { return State().selectionHeight; }

int16_t GetPlanes()
{
    // Without a current record the answer is 0 planes, so callers may ask before a record is set.
    return State().record ? State().record->planes : 0;
}

bool IsPreviewMode() { return State().previewMode; }
void SetPreviewMode(bool on) { State().previewMode = on; }
HINSTANCE GetInstance() { return State().instance; }
HWND GetHostWindow() { return State().hostWindow; }
OsFlags GetOsFlags() { return State().os; }

// ---- current values ---------------------------------------------------------------------------

CurrentValues& GetCurrentValues() { return State().values; }

// The three range getters accept any index, since ParameterRangeOf falls back to parameter 0, and
// they narrow the table's 32-bit entries so that negative bounds come out right.
int16_t GetParameterMin(int index) { return Low16(ParameterRangeOf(index).min); }
int16_t GetParameterMax(int index) { return Low16(ParameterRangeOf(index).max); }
int16_t GetParameterDefault(int index) { return Low16(ParameterRangeOf(index).def); }

// Each value is clamped in place against its own bounds. A null pointer skips that value, so a
// caller with fewer than three can pass null for the rest.
void ClampParameters(int16_t* value1, int16_t* value2, int16_t* value3, int16_t min1,
                     int16_t min2, int16_t min3, int16_t max1, int16_t max2, int16_t max3)
{
    if (value1)
        *value1 = Clamp16(*value1, min1, max1);
    if (value2)
        *value2 = Clamp16(*value2, min2, max2);
    if (value3)
        *value3 = Clamp16(*value3, min3, max3);
}

void ClampCurrentParameters()
{
    // Works on the current values only; the parameter block keeps its old numbers until
    // SaveParameters runs.
    int16_t* p = State().values.parameter;
    ClampParameters(&p[0], &p[1], &p[2], GetParameterMin(0), GetParameterMin(1),
                    GetParameterMin(2), GetParameterMax(0), GetParameterMax(1),
                    GetParameterMax(2));
}

// ---- parameter block ----------------------------------------------------------------------------

void* NewParameterBlock()
{
    // GHND makes the memory movable and zero-filled, so every field starts at 0 until
    // SaveParameters writes to it.
    HGLOBAL handle = GlobalAlloc(GHND, kParameterBlockBytes);
    if (handle == 0)
        return nullptr;
    auto* block = static_cast<uint8_t*>(GlobalLock(handle));
    if (!block) {
        GlobalFree(handle);  // never locked: it cannot be refused
        return nullptr;
    }
    // The block begins with a pointer to its own data area. GetParameterData later compares it
    // with the block's address to recognise a block made here. The block is returned still locked,
    // because unlocking could let it move and make both that pointer and the returned address
    // stale.
    uint8_t* data = block + kParameterDataOffset;
    std::memcpy(block, &data, sizeof data);
    return block;
}

ParameterData* GetParameterData(void* block)
{
    if (!block)
        return nullptr;
    uint8_t* data = nullptr;
    // Copied bytewise, so the block's address needs no particular alignment.
    std::memcpy(&data, block, sizeof data);
    // The stored pointer must match this block's own address plus the offset. A bytewise copy at
    // another address still points into the original and is refused, as is a block that was only
    // zero-filled. Nothing is read through the pointer before this test.
    if (data != static_cast<uint8_t*>(block) + kParameterDataOffset)
        return nullptr;
    return reinterpret_cast<ParameterData*>(data);
}

// Flag 1 writes the table's defaults into the block and leaves the current values alone, so
// LoadParameters must follow if they are to take effect. Any other flag stores the current values.
// Without a record or a recognised block, nothing happens.
void SaveParameters(int16_t flag)
{
    ShellState& state = State();
    ParameterData* data = state.record ? GetParameterData(state.record->parameters) : nullptr;
    if (!data)
        return;
    const ParameterTable& table = kParameterTable;
    if (flag == 1) {
        for (int i = 0; i < 3; ++i)
            data->parameter[i] = GetParameterDefault(i);
        // With both texture flags on, this branch wins and covers the other's fields too. The
        // refraction branch leaves relief and lightDirection in the block untouched.
        if (state.usesTexture) {
            data->textureType = Low16(table.textureType.def);
            data->scaling = Low16(table.scaling.def);
            data->relief = Low16(table.relief.def);
            data->invert = Low16(table.invert.def);
            data->lightDirection = Low16(table.lightDirection.def);
        } else if (state.usesRefractTexture) {
            data->textureType = Low16(table.textureType.def);
            data->scaling = Low16(table.scaling.def);
            data->invert = Low16(table.invert.def);
        }
        if (state.usesColor)
            std::memcpy(data->color, state.colorDefault, sizeof data->color);
        // The defaults do not touch the stored path.
        return;
    }
    const CurrentValues& values = state.values;
    std::memcpy(data->parameter, values.parameter, sizeof data->parameter);
    if (state.usesTexture || state.usesRefractTexture) {
        data->textureType = values.texture.type;
        data->scaling = values.texture.scaling;
        data->invert = values.texture.invert;
        if (state.usesTexture) {
            data->relief = values.texture.relief;
            data->lightDirection = values.texture.lightDirection;
        }
        // The path is stored only for texture type 5. For other types the block keeps the path it
        // had, so an earlier choice survives a switch of type.
        if (values.texture.type == 5)
            CopyPath(data->path, values.texture.path);
    }
    if (state.usesColor)
        std::memcpy(data->color, values.color, sizeof data->color);
}

// The counterpart of SaveParameters: the same flags decide which fields are copied, so they must
// be set before either is called. Values are taken as stored; ClampCurrentParameters is the
// separate step that brings the three parameters into range.
void LoadParameters()
{
    ShellState& state = State();
    const ParameterData* data =
        state.record ? GetParameterData(state.record->parameters) : nullptr;
    if (!data)
        return;
    CurrentValues& values = state.values;
    std::memcpy(values.parameter, data->parameter, sizeof values.parameter);
    if (state.usesTexture || state.usesRefractTexture) {
        values.texture.type = data->textureType;
        values.texture.scaling = data->scaling;
        values.texture.invert = data->invert;
        if (state.usesTexture) {
            values.texture.relief = data->relief;
            values.texture.lightDirection = data->lightDirection;
        }
        // For other types the current path stays as it was, even if the block holds one.
        if (data->textureType == 5)
            CopyPath(values.texture.path, data->path);
    }
    if (state.usesColor)
        std::memcpy(values.color, data->color, sizeof values.color);
}

// ---- settings -----------------------------------------------------------------------------------

void SetMinimumSelection(int16_t pixels) { State().minimumSelection = pixels; }
int16_t GetMinimumSelection() { return State().minimumSelection; }
void SetUsesTexture(bool on) { State().usesTexture = on; }
bool UsesTexture() { return State().usesTexture; }
void SetUsesRefractTexture(bool on) { State().usesRefractTexture = on; }
bool UsesRefractTexture() { return State().usesRefractTexture; }
void SetUsesForeground(bool on) { State().usesForeground = on; }
bool UsesForeground() { return State().usesForeground; }
void SetUsesBackground(bool on) { State().usesBackground = on; }
bool UsesBackground() { return State().usesBackground; }
void SetUsesColor(bool on) { State().usesColor = on; }
bool UsesColor() { return State().usesColor; }

void SetColorDefault(uint16_t red, uint16_t green, uint16_t blue)
{
    ShellState& state = State();
    state.colorDefault[0] = red;
    state.colorDefault[1] = green;
    state.colorDefault[2] = blue;
    // The current colour is replaced as well, so a colour loaded or picked earlier is lost. The
    // block is not changed until SaveParameters runs.
    std::memcpy(state.values.color, state.colorDefault, sizeof state.values.color);
}

// ---- messages -------------------------------------------------------------------------------------

int32_t ErrorMessageString(int16_t code)
{
    const ErrorMessage* message = FindErrorMessage(code);
    // Uses the same lookup as ShowErrorMessage but shows nothing; 0 means no message.
    return message ? message->stringId : 0;
}

// Blocks until the user closes the box, then answers the string id shown, or 0 when the code has
// no message and no box appeared.
int32_t ShowErrorMessage(int16_t code)
{
    const ErrorMessage* message = FindErrorMessage(code);
    if (!message)
        return 0;
    // Zeroed first, so that a string that fails to load leaves an empty text rather than stray
    // bytes; the box still appears.
    char text[kMessageBytes] = {};
    LoadStringA(State().instance, static_cast<UINT>(message->stringId), text, kMessageBytes);
    // The active window of the calling thread becomes the owner, and a null caption gives the
    // system's default error title.
    MessageBoxA(GetActiveWindow(), text, nullptr, MB_OK | message->icon);
    return message->stringId;
}

// ---- dialog and preview seams ---------------------------------------------------------------------

namespace {

ParametersDialogProc& TestDialog()
{
    // Handed out by reference so that the setter can assign it. It lives outside ShellState, so
    // ResetShellForTesting does not clear it.
    static ParametersDialogProc dialog = nullptr;
    return dialog;
}

}  // namespace

int16_t RunParametersDialog()
{
    // A replacement, when set, runs instead of the real dialog, and its answer is passed on
    // unchanged.
    if (ParametersDialogProc dialog = TestDialog())
        return dialog();
    return RunParametersDialogNow();
}

// Passing null brings the real dialog back.
void SetParametersDialogForTesting(ParametersDialogProc dialog) { TestDialog() = dialog; }

// ---- test support -------------------------------------------------------------------------------

void ResetShellForTesting()
{
    ShellState& state = State();
    HINSTANCE instance = state.instance;
    bool ownInstance = state.ownInstance;
    OsFlags os = state.os;
    // Taken out before the state is overwritten, since the assignment below would drop the list
    // and with it the record of which blocks are still locked.
    std::vector<std::pair<void*, HGLOBAL>> blocks = std::move(state.lockedBlocks);
    // Everything not saved above returns to its initial value, including the record, the current
    // values and the uses-flags, so a test must set those again.
    state = ShellState{};
    state.instance = instance;
    state.ownInstance = ownInstance;
    state.os = os;
    state.lockedBlocks = std::move(blocks);
}

}  // namespace lc::shell
