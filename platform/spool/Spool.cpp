/*
 * Talks to CUPS for queue lists, printer descriptions and raw jobs, and turns its statuses into
 * the spooler error codes. Queue lookups use the default connection, while a job opens its own in
 * Start and streams the data of Write over it until Finish or Cancel closes it. m_open marks that
 * span: without it Write and Finish refuse and Cancel does nothing, and the destructor goes by it
 * to cancel an abandoned job.
 */
#include "platform/spool/Spool.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdio>
#include <cstring>

namespace lc::spool {

namespace {

http_t* Http(void* h) { return static_cast<http_t*>(h); }

// CUPS keeps just the status of the latest request, so this must be read before another call
// replaces it.
ErrCode LastError() { return MapSpoolStatus(static_cast<int>(cupsLastError())); }

}  // namespace

ErrCode MapSpoolStatus(int ippStatus)
{
    // A status with no case of its own falls to the general code: not-found, 0x0406, gives
    // kErrNoQueue (5221), while a forbidden request gives kErrSpoolGeneral (5218).
    switch (static_cast<ipp_status_t>(ippStatus)) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
    case IPP_STATUS_OK_IGNORED_SUBSCRIPTIONS:
    case IPP_STATUS_OK_TOO_MANY_EVENTS:
    case IPP_STATUS_OK_EVENTS_COMPLETE:
        return kNoErr;
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
    case IPP_STATUS_ERROR_DOCUMENT_ACCESS:
        return kErrSpoolDisk;
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
    case IPP_STATUS_ERROR_TOO_MANY_DOCUMENTS:
    case IPP_STATUS_ERROR_BUSY:
        return kErrSpoolMemory;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return kErrNoQueue;
    case IPP_STATUS_ERROR_JOB_CANCELED:
        return kErrSpoolCancelled;
    default:
        return kErrSpoolGeneral;
    }
}

ErrCode ListQueues(std::vector<Queue>* queues)
{
    queues->clear();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance)
            continue;   // an instance is the same queue with other options
        Queue q;
        q.name = dests[i].name;
        if (const char* info = cupsGetOption("printer-info", dests[i].num_options,
                                             dests[i].options))
            q.info = info;
        q.isDefault = dests[i].is_default != 0;
        queues->push_back(std::move(q));
    }
    cupsFreeDests(count, dests);
    return kNoErr;
}

bool HasQueue(const char* name)
{
    if (!name || !*name)
        return false;
    std::vector<Queue> queues;
    IgnoreCode(ListQueues(&queues), "no printing system: no queue");
    for (const Queue& q : queues)
        if (q.name == name)
            return true;
    return false;
}

ErrCode CopyQueueDescription(const char* queue, std::string* path)
{
    path->clear();
    if (!queue || !*queue)
        return kErrNoQueue;
    // An empty name makes cupsGetPPD3 create a temporary file and write its name here; the zero
    // time asks for the description whatever its age.
    char buffer[1024] = {};
    time_t modified = 0;
    // The printing system marks its description calls deprecated; the description file is
    // still what the program's catalogue reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const http_status_t status =
        cupsGetPPD3(CUPS_HTTP_DEFAULT, queue, &modified, buffer, sizeof buffer);
#pragma GCC diagnostic pop
    if (status != HTTP_STATUS_OK)
        return status == HTTP_STATUS_NOT_FOUND ? kErrNoQueue : kErrSpoolGeneral;
    *path = buffer;
    return kNoErr;
}

Job::~Job()
{
    if (m_open)
        Cancel();
}

ErrCode Job::Start(const char* queue, const char* title, const char* sides)
{
    if (m_open)
        Cancel();
    if (!HasQueue(queue))
        return kErrNoQueue;
    m_queue = queue;
    // The document data runs over several Write calls, so the job keeps a connection of its own;
    // connecting gives up after 30000 ms.
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                          30000, nullptr);
    if (!m_http)
        return kErrSpoolGeneral;
    cups_option_t* options = nullptr;
    int optionCount = 0;
    if (sides && *sides)
        optionCount = cupsAddOption("sides", sides, optionCount, &options);
    m_id = cupsCreateJob(Http(m_http), queue, title && *title ? title : "untitled", optionCount,
                         options);
    cupsFreeOptions(optionCount, options);
    if (m_id <= 0) {
        const ErrCode err = LastError();
        httpClose(Http(m_http));
        m_http = nullptr;
        // The last status can map to kNoErr although no job was made; the fallback keeps such a
        // failure from looking like a started job.
        return err != kNoErr ? err : kErrSpoolGeneral;
    }
    if (cupsStartDocument(Http(m_http), queue, m_id, title, CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // Taken before the cancel request below, which would replace the last status.
        const ErrCode err = LastError();
        IgnoreCode(cupsCancelJob2(Http(m_http), queue, m_id, 0) ? kNoErr : kErrSpoolGeneral,
                   "the job failed to start already");
        httpClose(Http(m_http));
        m_http = nullptr;
        return err != kNoErr ? err : kErrSpoolGeneral;
    }
    // Set last, so a failure above leaves the object closed and the destructor has nothing to
    // cancel.
    m_open = true;
    return kNoErr;
}

ErrCode Job::Write(const void* data, std::size_t count)
{
    if (!m_open)
        return kErrSpoolGeneral;
    // A failure here leaves the job open, so Cancel or the destructor can still end it.
    if (cupsWriteRequestData(Http(m_http), static_cast<const char*>(data), count) !=
        HTTP_STATUS_CONTINUE) {
        const ErrCode err = LastError();
        return err != kNoErr ? err : kErrSpoolGeneral;
    }
    return kNoErr;
}

ErrCode Job::Finish()
{
    if (!m_open)
        return kErrSpoolGeneral;
    // From here on the destructor no longer cancels the job, even if the status below is a
    // failure.
    m_open = false;
    const ipp_status_t status = cupsFinishDocument(Http(m_http), m_queue.c_str());
    httpClose(Http(m_http));
    m_http = nullptr;
    return MapSpoolStatus(static_cast<int>(status));
}

void Job::Cancel()
{
    if (!m_open)
        return;
    m_open = false;
    IgnoreCode(cupsCancelJob2(Http(m_http), m_queue.c_str(), m_id, 0) ? kNoErr
                                                                      : kErrSpoolGeneral,
               "a job that cannot be cancelled has gone already");
    httpClose(Http(m_http));
    m_http = nullptr;
}

bool Job::CancelledAtSpooler() const
{
    if (!m_open || m_id <= 0)
        return false;
    cups_job_t* jobs = nullptr;
    // A cancelled job is no longer active, hence the request for all jobs and not just the active
    // ones. On failure the count is -1, the loop is skipped and the answer is false.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, m_queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    bool cancelled = false;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == m_id)
            cancelled = jobs[i].state == IPP_JSTATE_CANCELED || jobs[i].state == IPP_JSTATE_ABORTED;
    cupsFreeJobs(count, jobs);
    return cancelled;
}

}  // namespace lc::spool
