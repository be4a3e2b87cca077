/*
 * Presents a spooler queue as a print device and brings that queue's printer description into the
 * description folder. OpenQueueDevice refuses a name the spooler does not know, and otherwise
 * hands over a device owning one spooler job, which StartDocument, Send and EndDocument then drive
 * in that order. ImportQueueDescription stands apart: it reads the spooler's copy into memory,
 * deletes that copy, writes the bytes under a cleaned name and refreshes the catalogue.
 */
#include "print/QueueDevice.h"

#include "print/PPDCatalogue.h"

#include "platform/base/DurableWrite.h"
#include "platform/spool/Spool.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
        // Acceptance is all or nothing: a failed write leaves *taken at 0, a good one reports the
        // full count.
        const lc::ErrCode err = m_job.Write(data, count);
        if (err == lc::kNoErr)
            *taken = count;
        return err;
    }
    lc::ErrCode StartDocument(const char* title) override
    {
        // The sides are read only here, so TakeSides has to come before the start; an empty string
        // is passed on as null.
        return m_job.Start(m_queue.c_str(), title, m_sides.empty() ? nullptr : m_sides.c_str());
    }
    void TakeSides(const char* sides) override { m_sides = sides ? sides : ""; }
    lc::ErrCode EndDocument(lc::ErrCode result) override
    {
        // A document that failed is cancelled instead of finished, and the answer is then kNoErr:
        // the failure is the one the caller passed in.
        if (result == lc::kNoErr)
            return m_job.Finish();
        m_job.Cancel();
        return lc::kNoErr;
    }
    bool CancelRequested() const override { return m_job.CancelledAtSpooler(); }

private:
    std::string m_queue;
    std::string m_sides;
    lc::spool::Job m_job;
};

}  // namespace

lc::ErrCode OpenQueueDevice(const PRINTERDEV& printer, std::unique_ptr<PrintDevice>* device)
{
    // strnlen stops at the field's end, so a name filling the whole array without a NUL is read no
    // further.
    const std::string name(printer.device, strnlen(printer.device, sizeof printer.device));
    if (!lc::spool::HasQueue(name.c_str()))
        return kErrUnknownPrinter;
    *device = std::make_unique<QueueDevice>(name);
    return lc::kNoErr;
}

std::string QueueDescriptionFileName(const char* queue)
{
    std::string name;
    // 59 bytes plus the 4 of ".ppd" make 63. A null or empty queue gives "queue.ppd"; "Office 2/A"
    // gives "Office_2_A.ppd".
    for (const char* c = queue ? queue : ""; *c && name.size() < 59; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || u == '-' || u == '_';
        name += keep ? static_cast<char>(u) : '_';
    }
    return (name.empty() ? std::string("queue") : name) + ".ppd";
}

lc::ErrCode ImportQueueDescription(const char* queue, std::string* fileName)
{
    fileName->clear();
    std::string copied;
    if (lc::ErrCode err = lc::spool::CopyQueueDescription(queue, &copied); err != lc::kNoErr)
        return err;
    std::string bytes;
    {
        std::ifstream in(copied, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(copied, ignored);
    // A copy that could not be read and an empty one both end here, before the folder is touched.
    if (bytes.empty())
        return lc::spool::kErrSpoolGeneral;
    if (PPDDirectory().empty())
        if (lc::ErrCode err = LocatePPDDirectory(); err != lc::kNoErr)
            return err;
    const std::string name = QueueDescriptionFileName(queue);
    const std::string target = (std::filesystem::path(PPDDirectory()) / name).string();
    if (lc::ErrCode err = lc::WriteFileDurably(target, bytes.data(), bytes.size());
        err != lc::kNoErr)
        return err;
    *fileName = name;
    lc::IgnoreCode(EnsurePPDCatalogue(true) < 0 ? PPDCatalogueState() : lc::kNoErr,
                   "the file is in the folder; the catalogue says later why it cannot be read");
    return lc::kNoErr;
}
