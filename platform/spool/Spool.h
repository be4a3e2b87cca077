// The machine's printing system: its queues, a queue's printer description, and jobs that take
// the program's own bytes raw (the queue applies no description code of its own a second time).
// Knows nothing of publications; answers the spooler's codes of the printing floor.
//
//   std::vector<lc::spool::Queue> queues;
//   lc::IgnoreCode(lc::spool::ListQueues(&queues), "no printing system: no queues");
//   lc::spool::Job job;
//   if (lc::ErrCode err = job.Start(queues[0].name.c_str(), "Brochure"); err != lc::kNoErr) ...
//   err = job.Write(bytes, count);
//   err = job.Finish();            // or job.Cancel()
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lc::spool {

inline constexpr ErrCode kErrSpoolDisk = 5216;      // the spooler has no room for the job
inline constexpr ErrCode kErrSpoolMemory = 5217;    // the spooler is out of memory or jobs
inline constexpr ErrCode kErrSpoolGeneral = 5218;   // any other failure of the spooler
inline constexpr ErrCode kErrNoQueue = 5221;        // no queue of that name
inline constexpr ErrCode kErrSpoolCancelled = 5222; // the job was cancelled at the spooler

struct Queue {
    std::string name;
    std::string info;        // the queue's description; may be empty
    bool isDefault = false;
};

// The queues the printing system offers; none (and kNoErr) when it is not running.
[[nodiscard]] ErrCode ListQueues(std::vector<Queue>* queues);
// Whether the printing system has a queue of that name.
bool HasQueue(const char* name);

// The printing system's status code of a request as one of ours (0 for success).
ErrCode MapSpoolStatus(int ippStatus);

// Copies the queue's printer description into a temporary file, *path its name (the caller
// removes it). kErrNoQueue for a queue without one.
[[nodiscard]] ErrCode CopyQueueDescription(const char* queue, std::string* path);

// One raw job on a queue.
class Job {
public:
    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job();   // a job neither finished nor cancelled is cancelled
    // `sides` the job's "sides" option (one-sided, two-sided-long-edge, two-sided-short-edge);
    // null leaves it to the queue.
    [[nodiscard]] ErrCode Start(const char* queue, const char* title, const char* sides = nullptr);
    // All of `count` bytes or a code.
    [[nodiscard]] ErrCode Write(const void* data, std::size_t count);
    [[nodiscard]] ErrCode Finish();
    void Cancel();
    // Whether the spooler cancelled the job (asked when at most once a page).
    bool CancelledAtSpooler() const;
    int Id() const { return m_id; }

private:
    void* m_http = nullptr;
    int m_id = 0;
    std::string m_queue;
    bool m_open = false;
};

}  // namespace lc::spool
