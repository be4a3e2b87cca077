#include "print/QueueDevice.h"

#include "platform/spool/Spool.h"

#include <cstring>
#include <string>

namespace {

class QueueDevice final : public PrintDevice {
public:
    explicit QueueDevice(std::string queue) : m_queue(std::move(queue)) {}
    bool SupportsEscape(std::int32_t escape) const override
    {
        return escape == kEscapeOpenChannel || escape == kEscapeDownloadHeader ||
               escape == kEscapeCloseChannel || escape == kEscapePostScriptPassthrough;
    }
    std::string_view Technology() const override { return "PostScript"; }
    void Resolution(std::int16_t* x, std::int16_t* y) const override { *x = *y = 600; }
    lc::ErrCode Send(const std::uint8_t* data, std::uint16_t count, std::uint16_t* taken) override
    {
        *taken = 0;
        const lc::ErrCode err = m_job.Write(data, count);
        if (err == lc::kNoErr)
            *taken = count;
        return err;
    }
    lc::ErrCode StartDocument(const char* title) override
    {
        return m_job.Start(m_queue.c_str(), title);
    }
    lc::ErrCode EndDocument(lc::ErrCode result) override
    {
        if (result == lc::kNoErr)
            return m_job.Finish();
        m_job.Cancel();
        return lc::kNoErr;
    }
    bool CancelRequested() const override { return m_job.CancelledAtSpooler(); }

private:
    std::string m_queue;
    lc::spool::Job m_job;
};

}  // namespace

lc::ErrCode OpenQueueDevice(const PRINTERDEV& printer, std::unique_ptr<PrintDevice>* device)
{
    const std::string name(printer.device, strnlen(printer.device, sizeof printer.device));
    if (!lc::spool::HasQueue(name.c_str()))
        return kErrUnknownPrinter;
    *device = std::make_unique<QueueDevice>(name);
    return lc::kNoErr;
}
