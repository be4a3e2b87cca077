// The call tables the host hands a filter: handles, descriptor reading and writing over the
// in-memory Descriptor, properties, colour services, progress and abort, and the preview
// callbacks. The tables are plain function pointers without a context argument, so what they
// work on is process-wide, reached through the functions below; one filter run at a time.
//
// Handles are ids into a lc::HandleTable; a stale or unknown id is refused (0, null or
// kFilterErrParam), never followed.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/FilterInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lc::filterhost {

// The tables, filled once; the host passes these same tables to every run.
lc::filter::HandleProcs* HostHandleProcs();
lc::filter::ReadDescriptorProcs* HostReadDescriptorProcs();
lc::filter::WriteDescriptorProcs* HostWriteDescriptorProcs();
lc::filter::PropertyProcs* HostPropertyProcs();

// The single procedures of the record.
std::uint8_t HostTestAbort();
void HostUpdateProgress(std::int32_t done, std::int32_t total);
std::int16_t HostColorServices(lc::filter::ColorServicesInfo* info);
std::int16_t HostDisplayPixels(const lc::filter::FilterPixelMap* source,
                               const lc::filter::FilterRect32* srcRect, std::int32_t dstRow,
                               std::int32_t dstCol, HDC deviceContext);

// ---- handles ---------------------------------------------------------------------------------

// A new handle holding `descriptor`, as the write suite's close hands one over (0 when the
// table is full).
[[nodiscard]] lc::filter::FilterHandle NewDescriptorHandle(const Descriptor& descriptor);
// The descriptor a handle holds; kFilterErrParam when it holds none or is unknown.
[[nodiscard]] ErrCode ReadDescriptorHandle(lc::filter::FilterHandle handle, Descriptor* out);
// Handles alive now (the host's own and those a filter has not disposed).
std::size_t LiveHandleCount();
// The armed call of the handle suite's new procedure fails (answers 0).
lc::FaultInjector& HostHandleFaults();
// The armed put of the write suite fails with kFilterErrMemory.
lc::FaultInjector& HostPutFaults();

// ---- scripted answers and records of one run ---------------------------------------------------

struct ProgressCall {
    std::int32_t done = 0;
    std::int32_t total = 0;
    friend bool operator==(const ProgressCall&, const ProgressCall&) = default;
};

struct HostScript {
    // abortProc answers "stop" from its (abortAfter + 1)-th call on; -1 = never.
    std::int32_t abortAfter = -1;
    // The colour the colour-services call answers, in the request's components; without one
    // the call answers kFilterErrUserCancel (the user closed the picker). Components outside
    // 0..65535 are clamped into it.
    bool hasColourAnswer = false;
    std::int32_t colourAnswer[3] = {0, 0, 0};
};

struct HostRecord {
    std::int32_t abortCalls = 0;
    std::vector<ProgressCall> progress;
    std::int32_t colourRequests = 0;
    std::int32_t propertySets = 0;
    std::int32_t displayCalls = 0;
};

// The answers the next run gives; reset by ResetHostScript.
HostScript& CurrentHostScript();
// What the callbacks saw since the last ResetHostRecord.
HostRecord& CurrentHostRecord();
void ResetHostScript();
void ResetHostRecord();

// The procedure advanceState calls: the running host delivers the requested rectangles.
// Without one advanceState answers kFilterErrParam.
using AdvanceStateHandler = std::int16_t (*)(void* context);
void SetAdvanceStateHandler(AdvanceStateHandler handler, void* context);
std::int16_t HostAdvanceState();

}  // namespace lc::filterhost
