// The probe filter (see ProbeFilter.h). Built as a loadable module for the host tests only.
#include "platform/filterhost/tests/ProbeFilter.h"
#include "platform/base/ByteOrder.h"

#include "platform/win/MessageBox.h"
#include "resblob/FilterHostProbe.h"

#include <cstdio>
#include <cstring>

using namespace lc::filter;
using lc::filterhost::probe::ProbeCall;
using lc::filterhost::probe::ProbeMode;
using lc::filterhost::probe::ProbeProgress;
using lc::filterhost::probe::ProbeState;

namespace {

// Built on first use, so DllEntry and the exported accessor can both reach it whatever the order
// of static initialisation. One instance serves the whole loaded module and lasts across runs
// until a test assigns a fresh state.
ProbeState& State()
{
    static ProbeState state;
    return state;
}

// Bottom and right are exclusive, so equal edges already mean an empty area.
bool Empty(const FilterRect& r)
{
    return r.top >= r.bottom || r.left >= r.right;
}

// Size of the delivered buffer: three rows of 15 bytes give 45. The empty case returns early
// because a negative height would turn into a huge size_t.
std::size_t Bytes(const FilterRect& r, std::int32_t rowBytes)
{
    if (Empty(r))
        return 0;
    return static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(r.bottom - r.top);
}

// Called before the selector is handled, so the log shows the record as the host delivered it. For
// the about selector the pointer is not read as a FilterRecord, and the entry keeps its default
// fields.
void Record(std::int16_t selector, const FilterRecord* record)
{
    ProbeCall call;
    call.selector = selector;
    if (selector != kFilterSelectorAbout && record) {
        call.inRect = record->inRect;
        call.outRect = record->outRect;
        call.inLoPlane = record->inLoPlane;
        call.inHiPlane = record->inHiPlane;
        call.outLoPlane = record->outLoPlane;
        call.outHiPlane = record->outHiPlane;
        call.inRowBytes = record->inRowBytes;
        call.outRowBytes = record->outRowBytes;
        call.hasIn = record->inData != nullptr;
        call.hasOut = record->outData != nullptr;
        // The pixels are copied, not referenced, because Continue overwrites the output buffer
        // right afterwards.
        if (selector == kFilterSelectorContinue) {
            const auto* in = static_cast<const std::uint8_t*>(record->inData);
            const auto* out = static_cast<const std::uint8_t*>(record->outData);
            if (in)
                call.in.assign(in, in + Bytes(record->inRect, record->inRowBytes));
            if (out)
                call.out.assign(out, out + Bytes(record->outRect, record->outRowBytes));
        }
    }
    State().calls.push_back(std::move(call));
}

// Requests one full-width row of all planes for input and output. Row 3 becomes top 3, bottom 4.
// The plane range includes both ends, so three planes are 0..2.
void AskRow(FilterRecord* record, std::int16_t row)
{
    const FilterRect& area = record->filterRect;
    record->inRect = FilterRect{row, area.left, static_cast<std::int16_t>(row + 1), area.right};
    record->outRect = record->inRect;
    record->inLoPlane = record->outLoPlane = 0;
    record->inHiPlane = record->outHiPlane = static_cast<std::int16_t>(record->planes - 1);
}

// Empty rectangles tell the host that no further data is wanted, which is how the probe ends its
// work.
void AskNothing(FilterRecord* record)
{
    record->inRect = FilterRect{};
    record->outRect = FilterRect{};
}

// ---- scripting, the way the filter shell does it ----

std::string Text(std::uint32_t code)
{
    // The code is stored with its high byte first, which puts the four letters in reading order.
    // There is no terminator, so the length is passed explicitly.
    char text[4];
    lc::StoreBE32(text, code);
    return std::string(text, sizeof text);
}

// Walks the descriptor item by item, stores known values in the state and logs one line for each
// item. Without a descriptor it returns early and the values stay as they are.
void ReadScript(FilterRecord* record)
{
    ProbeState& s = State();
    PIDescriptorParameters* parameters = record->descriptorParameters;
    if (!parameters || parameters->descriptor == 0 || !parameters->readDescriptorProcs)
        return;
    ReadDescriptorProcs* read = parameters->readDescriptorProcs;
    HandleProcs* handles = record->handleProcs;
    const FilterReadDescriptor token = read->openReadDescriptorProc(parameters->descriptor, nullptr);
    if (token == 0) {
        s.readError = kFilterErrMemory;
        return;
    }
    std::uint32_t key = 0, type = 0;
    std::int32_t flags = 0;
    std::int16_t error = 0;
    char line[300];
    // The loop ends when the items run out or a get fails. Each get applies to the item that
    // getKeyProc has just reached, so the two calls must stay paired.
    while (error == 0 && read->getKeyProc(token, &key, &type, &flags)) {
        if (key == FourCc("Levl")) {
            // The value is pinned to 0..100 before it is logged: a stored 150 shows up as
            // "Levl=100".
            error = read->getPinnedIntegerProc(token, 0, 100, &s.values.level);
            std::snprintf(line, sizeof line, "Levl=%d", s.values.level);
        } else if (key == FourCc("Flag")) {
            std::uint8_t value = 0;
            error = read->getBooleanProc(token, &value);
            s.values.flag = value != 0;
            std::snprintf(line, sizeof line, "Flag=%d", value);
        } else if (key == FourCc("Shap")) {
            error = read->getEnumeratedProc(token, &s.values.shape);
            std::snprintf(line, sizeof line, "Shap=%s", Text(s.values.shape).c_str());
        } else if (key == FourCc("Txtr") && type == kDescTypeAlias) {
            // The same key can carry a file path or a built-in choice, and the type tells them
            // apart. This branch must come before the plain Txtr one, which would otherwise catch
            // aliases too.
            FilterHandle alias = 0;
            error = read->getAliasProc(token, &alias);
            if (error == 0) {
                const char* text = static_cast<const char*>(handles->lockProc(alias, 0));
                // The text is copied into the string before the handle is unlocked and disposed;
                // the pointer must not be used after that.
                s.values.path = text ? text : "";
                handles->unlockProc(alias);
                handles->disposeProc(alias);
            }
            std::snprintf(line, sizeof line, "Txtr path=%s", s.values.path.c_str());
        } else if (key == FourCc("Txtr")) {
            error = read->getEnumeratedProc(token, &s.values.texture);
            std::snprintf(line, sizeof line, "Txtr=%s", Text(s.values.texture).c_str());
        } else if (key == FourCc("Clr ")) {
            FilterHandle object = 0;
            std::uint32_t classId = 0;
            error = read->getObjectProc(token, &classId, &object);
            if (error == 0) {
                // The nested object arrives as a handle of its own and is read with a second
                // token. If it cannot be opened, the token is 0 and the loop and the close are
                // both skipped.
                const FilterReadDescriptor inner = read->openReadDescriptorProc(object, nullptr);
                std::uint32_t innerKey = 0, innerType = 0;
                while (inner && read->getKeyProc(inner, &innerKey, &innerType, &flags)) {
                    // Maps the component key to its slot in the colour array. An unknown key gives
                    // -1 and is passed over.
                    const int index = innerKey == FourCc("Rd  ") ? 0
                                      : innerKey == FourCc("Grn ") ? 1
                                      : innerKey == FourCc("Bl  ") ? 2
                                                                   : -1;
                    if (index >= 0)
                        error = read->getFloatProc(inner, &s.values.colour[index]);
                }
                if (inner)
                    read->closeReadDescriptorProc(inner);
                // Disposed after its token has been closed, because the token reads from this
                // handle.
                handles->disposeProc(object);
                s.values.hasColour = true;
            }
            std::snprintf(line, sizeof line, "Clr=%s %g %g %g", Text(classId).c_str(),
                          s.values.colour[0], s.values.colour[1], s.values.colour[2]);
        } else {
            // Unknown keys are logged without fetching a value, so additional items do not fail
            // the read.
            std::snprintf(line, sizeof line, "skipped %s", Text(key).c_str());
        }
        s.readLog.push_back(line);
    }
    read->closeReadDescriptorProc(token);
    // The filter takes over the incoming descriptor and disposes it. Zeroing the field keeps
    // WriteScript from disposing the same id a second time.
    handles->disposeProc(parameters->descriptor);
    parameters->descriptor = 0;
    s.readError = error;
}

// Writes the current values under the keys that ReadScript understands, so the result can be
// played back. The answers of the single puts are not checked, because closing the descriptor
// returns the first error among them.
void WriteScript(FilterRecord* record)
{
    ProbeState& s = State();
    PIDescriptorParameters* parameters = record->descriptorParameters;
    if (!parameters || !parameters->writeDescriptorProcs)
        return;
    WriteDescriptorProcs* write = parameters->writeDescriptorProcs;
    HandleProcs* handles = record->handleProcs;
    const FilterWriteDescriptor token = write->openWriteDescriptorProc();
    if (token == 0) {
        s.writeError = kFilterErrMemory;
        return;
    }
    write->putIntegerProc(token, FourCc("Levl"), s.values.level);
    write->putBooleanProc(token, FourCc("Flag"), s.values.flag ? 1 : 0);
    write->putEnumeratedProc(token, FourCc("Shap"), FourCc("Shap"), s.values.shape);
    // A path is written as an alias, otherwise the built-in texture goes out as an enumeration,
    // mirroring the two Txtr branches of the read.
    if (!s.values.path.empty()) {
        const FilterHandle alias =
            handles->newProc(static_cast<std::int32_t>(s.values.path.size() + 1));
        if (void* bytes = handles->lockProc(alias, 0))
            std::memcpy(bytes, s.values.path.c_str(), s.values.path.size() + 1);
        handles->unlockProc(alias);
        write->putAliasProc(token, FourCc("Txtr"), alias);
        // The put leaves this handle with the caller, so it is disposed here.
        handles->disposeProc(alias);
    } else {
        write->putEnumeratedProc(token, FourCc("Txtr"), FourCc("Txtr"), s.values.texture);
    }
    if (s.values.hasColour) {
        // The nested descriptor must be closed before the put, since putObjectProc needs its
        // finished handle.
        const FilterWriteDescriptor inner = write->openWriteDescriptorProc();
        write->putFloatProc(inner, FourCc("Rd  "), &s.values.colour[0]);
        write->putFloatProc(inner, FourCc("Grn "), &s.values.colour[1]);
        write->putFloatProc(inner, FourCc("Bl  "), &s.values.colour[2]);
        FilterHandle object = 0;
        write->closeWriteDescriptorProc(inner, &object);
        write->putObjectProc(token, FourCc("Clr "), FourCc("RGBC"), object);
        handles->disposeProc(object);
    }
    // A descriptor still in the field, for example when reading returned early, is released before
    // its id is overwritten. The field is already 0 after a completed read.
    if (parameters->descriptor != 0)
        handles->disposeProc(parameters->descriptor);
    parameters->descriptor = 0;
    s.writeError = write->closeWriteDescriptorProc(token, &parameters->descriptor);
}

// ---- the phases ----

void IgnoreAnswer(int) {}

// Snapshots the record first and then looks for reasons to stop: an unsupported mode, a scripted
// result, a message box. Scripting is read after these, so a run that stops early leaves the
// incoming descriptor untouched.
std::int16_t Prepare(FilterRecord* record)
{
    ProbeState& s = State();
    s.atPrepare = *record;
    // Copied by value, because the pointer inside the saved record is stale once the run is over.
    if (record->platformData)
        s.platformAtPrepare = *record->platformData;
    s.hadDescriptorParameters = record->descriptorParameters != nullptr;
    if (record->descriptorParameters)
        s.descriptorAtPrepare = record->descriptorParameters->descriptor;
    if (record->imageMode != kFilterModeGrey && record->imageMode != kFilterModeRgb)
        return kFilterErrBadMode;
    if (s.prepareResult != 0)
        return s.prepareResult;
    if (s.showMessage) {
        // GBK bytes: the filters' texts are in their own code page.
        IgnoreAnswer(MessageBoxA(0, "\xb2\xe2\xca\xd4", nullptr, MB_OK | MB_ICONSTOP));
        return kFilterResultReported;
    }
    if (s.useScripting)
        ReadScript(record);
    // Set after the snapshot, so atPrepare still shows the host's own value.
    record->bufferSpace = 1234;
    // Stays 0 unless ReadScript stored an error, which then fails the prepare phase.
    return s.readError;
}

// Makes the first data request according to the mode. Advance is the exception: it does all its
// work here.
std::int16_t Start(FilterRecord* record)
{
    ProbeState& s = State();
    if (s.askColour && record->colorServices) {
        ColorServicesInfo info;
        info.infoSize = sizeof info;
        info.selector = kColorServicesChooseColor;
        info.sourceSpace = kColorSpaceRgb;
        info.resultSpace = kColorSpaceRgb;
        info.colorComponents[0] = 10;
        info.colorComponents[1] = 20;
        info.colorComponents[2] = 30;
        // The result and the components are logged whatever the answer is; a cancelled colour
        // request does not stop the run.
        s.colourResult = record->colorServices(&info);
        for (int i = 0; i < 3; ++i)
            s.colourAnswer[i] = info.colorComponents[i];
    }
    switch (s.mode) {
    case ProbeMode::Rows:
    case ProbeMode::TwoPasses:
    case ProbeMode::Endless:
    case ProbeMode::Passes:
        AskRow(record, record->filterRect.top);
        break;
    case ProbeMode::Band:
        // Input and output share the area but can use different plane ranges.
        record->inRect = record->outRect = s.band;
        record->inLoPlane = s.bandInLo;
        record->inHiPlane = s.bandInHi;
        record->outLoPlane = s.bandOutLo;
        record->outHiPlane = s.bandOutHi;
        break;
    case ProbeMode::Advance: {
        record->inRect = record->outRect = record->filterRect;
        record->inLoPlane = record->outLoPlane = 0;
        record->inHiPlane = record->outHiPlane = static_cast<std::int16_t>(record->planes - 1);
        // The host fills the requested area during this call, so inData and outData must be read
        // after it.
        s.advanceResult = record->advanceState();
        if (s.advanceResult != 0)
            return s.advanceResult;
        const auto* in = static_cast<const std::uint8_t*>(record->inData);
        auto* out = static_cast<std::uint8_t*>(record->outData);
        const FilterRect& r = record->inRect;
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < record->inRowBytes; ++x)
                out[y * record->outRowBytes + x] =
                    static_cast<std::uint8_t>(255 - in[y * record->inRowBytes + x]);
        // Clears the request, since the whole area is already done.
        AskNothing(record);
        break;
    }
    }
    return 0;
}

// Counts continue calls from 0 within a run. It lives outside ProbeState, so clearing the state
// does not reset it; the prepare selector does.
std::int32_t gContinueCount = 0;
// Index of the current pass: 0 inverts the input, later ones add 1 to the output.
std::int32_t gPass = 0;

// Handles the delivered area and then sets up the next request, or an empty one when finished.
// Failure and abort are checked first, so such a call reports no progress and writes no pixels.
std::int16_t Continue(FilterRecord* record)
{
    ProbeState& s = State();
    const std::int32_t call = gContinueCount++;
    // The default of -1 matches no call, because counting starts at 0.
    if (call == s.failAtContinue)
        return s.failCode;
    if (s.checkAbort && record->abortProc())
        return kFilterResultReported;
    const FilterRect& area = record->filterRect;
    const std::int16_t row = record->outRect.top;
    const std::int32_t rows = area.bottom - area.top;
    // Counts within the pass: for an area of rows 0..3, row 1 reports 2 of 4.
    if (record->progressProc && s.progress == ProbeProgress::PerPass)
        record->progressProc(row - area.top + 1, rows);
    // Counts over all passes: with four rows and two passes, row 1 of the second pass reports 4 +
    // 1 + 1 = 6 of 8.
    if (record->progressProc && s.progress == ProbeProgress::Cumulative)
        record->progressProc(gPass * rows + row - area.top + 1, rows * s.passes);
    const auto* in = static_cast<const std::uint8_t*>(record->inData);
    auto* out = static_cast<std::uint8_t*>(record->outData);
    switch (s.mode) {
    case ProbeMode::Endless:
        // The rectangles are left as they were, so the same row is requested again on each call.
        return 0;
    case ProbeMode::Band: {
        const FilterRect& r = record->outRect;
        // Fills each row with the constant 7. Rows start at 0 because the buffer begins at the top
        // of the requested area, not of the image.
        for (int y = 0; y < r.bottom - r.top; ++y)
            std::memset(out + y * record->outRowBytes, 7,
                        static_cast<std::size_t>(record->outRowBytes));
        AskNothing(record);
        return 0;
    }
    case ProbeMode::Rows:
    case ProbeMode::TwoPasses:
    case ProbeMode::Passes:
        // An input of 10 becomes 245 in the first pass and 246 in the second; 255 wraps to 0.
        // Later passes read the output buffer, so they depend on the host delivering what the
        // previous pass wrote.
        for (int x = 0; x < record->outRowBytes; ++x)
            out[x] = gPass == 0 ? static_cast<std::uint8_t>(255 - in[x])
                                : static_cast<std::uint8_t>(out[x] + 1);
        break;
    case ProbeMode::Advance:
        break;
    }
    // The bottom is exclusive: in an area of rows 0..3 the request after row 3 would be row 4, so
    // the pass is over.
    if (row + 1 < area.bottom) {
        AskRow(record, static_cast<std::int16_t>(row + 1));
    } else if (s.mode == ProbeMode::TwoPasses && gPass == 0) {
        gPass = 1;
        AskRow(record, area.top);
    } else if (s.mode == ProbeMode::Passes && (s.passes == 0 || gPass + 1 < s.passes)) {
        // With passes at 3, passes 0 and 1 each lead to another and pass 2 ends the work. With 0
        // this branch is taken after every pass.
        gPass += 1;
        AskRow(record, area.top);
    } else {
        AskNothing(record);
    }
    return 0;
}

}  // namespace

// C linkage keeps the symbol name plain for dlsym, and default visibility keeps it exported from
// the module. The pointer is valid while the library stays loaded.
extern "C" __attribute__((visibility("default"))) ProbeState* ProbeStateOf()
{
    return &State();
}

// Logs the call, passes it to the phase code and returns the answer through the result pointer.
// Unknown selectors are logged too and answered with kFilterErrBadSelector.
extern "C" __attribute__((visibility("default"))) void ENTRYPOINT1(std::int16_t selector,
                                                                   void* record,
                                                                   std::intptr_t* data,
                                                                   std::int16_t* result)
{
    (void)data;
    auto* filterRecord = static_cast<FilterRecord*>(record);
    Record(selector, filterRecord);
    std::int16_t answer = 0;
    switch (selector) {
    case kFilterSelectorAbout:
    case kFilterSelectorParameters:
        break;
    case kFilterSelectorPrepare:
        // The library can stay loaded between runs, so both counters restart with each prepare.
        gContinueCount = 0;
        gPass = 0;
        answer = Prepare(filterRecord);
        break;
    case kFilterSelectorStart:
        answer = Start(filterRecord);
        break;
    case kFilterSelectorContinue:
        answer = Continue(filterRecord);
        break;
    case kFilterSelectorFinish:
        // A failed write does not change the finish answer; it is kept in writeError for the test
        // to look at.
        if (State().useScripting)
            WriteScript(filterRecord);
        break;
    default:
        answer = kFilterErrBadSelector;
    }
    *result = answer;
}

// Counts loads and unloads in the shared state, so a test that holds the module open can see them.
// Other reasons are accepted without being counted.
extern "C" __attribute__((visibility("default"))) BOOL DllEntry(HINSTANCE, DWORD reason, void*)
{
    if (reason == kDllProcessAttach)
        ++State().attachCount;
    else if (reason == kDllProcessDetach)
        ++State().detachCount;
    return TRUE;
}

// Gives out the pointer and size of the module's resource blob; the bytes are not copied here.
extern "C" __attribute__((visibility("default"))) void LcModuleResources(const void** bytes,
                                                                         std::size_t* size)
{
    const ResBlob blob = FilterHostProbe();
    *bytes = blob.bytes;
    *size = blob.size;
}
