/*
 * Checks the status mapping with a table, then runs the queue and job calls against a server
 * socket path that does not exist. No running CUPS is needed, since the second test points the
 * client at that path through the environment and unsets both variables at the end.
 */
#include "platform/spool/Spool.h"

#include <cups/ipp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

// The last three statuses have no case of their own in MapSpoolStatus, so they check its default.
TEST(SpoolStatusTest, RequestStatusesBecomeTheSpoolersCodes)
{
    struct Case {
        ipp_status_t status;
        lc::ErrCode code;
    } cases[] = {
        {IPP_STATUS_OK, lc::kNoErr},
        {IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED, lc::kNoErr},
        {IPP_STATUS_ERROR_REQUEST_ENTITY, lc::spool::kErrSpoolDisk},
        {IPP_STATUS_ERROR_TOO_MANY_JOBS, lc::spool::kErrSpoolMemory},
        {IPP_STATUS_ERROR_BUSY, lc::spool::kErrSpoolMemory},
        {IPP_STATUS_ERROR_NOT_FOUND, lc::spool::kErrNoQueue},
        {IPP_STATUS_ERROR_JOB_CANCELED, lc::spool::kErrSpoolCancelled},
        {IPP_STATUS_ERROR_INTERNAL, lc::spool::kErrSpoolGeneral},
        {IPP_STATUS_ERROR_FORBIDDEN, lc::spool::kErrSpoolGeneral},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, lc::spool::kErrSpoolGeneral},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lc::spool::MapSpoolStatus(static_cast<int>(c.status)), c.code) << c.status;
}

// Without a printing system: no queues, and a job on any name is refused at once.
TEST(SpoolTest, NoServerMeansNoQueuesAndNoJob)
{
    ::setenv("CUPS_SERVER", "/nonexistent/lc-spool-test.sock", 1);
    ::setenv("CUPS_USER_CONFIG_DIR", "/nonexistent/lc-spool-test", 1);   // no lpoptions
    const auto started = std::chrono::steady_clock::now();
    // Starts with an entry, so that the empty check proves ListQueues clears the vector.
    std::vector<lc::spool::Queue> queues{{"left over", "", false}};
    EXPECT_EQ(lc::spool::ListQueues(&queues), lc::kNoErr);
    EXPECT_TRUE(queues.empty());
    EXPECT_FALSE(lc::spool::HasQueue("Fake"));
    lc::spool::Job job;
    // Start stops at HasQueue before connecting, so the job never opens and Write and Finish
    // refuse.
    EXPECT_EQ(job.Start("Fake", "Brochure"), lc::spool::kErrNoQueue);
    EXPECT_EQ(job.Write("x", 1), lc::spool::kErrSpoolGeneral);
    EXPECT_EQ(job.Finish(), lc::spool::kErrSpoolGeneral);
    std::string path = "x";
    EXPECT_NE(lc::spool::CopyQueueDescription("Fake", &path), lc::kNoErr);
    EXPECT_TRUE(path.empty());
    // The bound covers the calls above together, so none of them may sit out a long connection
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    ::unsetenv("CUPS_SERVER");
    ::unsetenv("CUPS_USER_CONFIG_DIR");
}

}  // namespace
