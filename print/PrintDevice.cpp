// The built-in File printer, the open device and the driver kind.
#include "print/PrintDevice.h"

#include "print/QueueDevice.h"

#include "platform/base/DurableWrite.h"
#include "platform/win/Gdi.h"
#include "platform/win/Settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Takes the program's PostScript through the channel escapes and writes it to a file.
class FileDevice final : public PrintDevice {
public:
    // Answering yes to all four makes DetermineDriverKind report kind 2 for this printer, or 3
    // with throughDriver.
    bool SupportsEscape(std::int32_t escape) const override
    {
        return escape == kEscapeOpenChannel || escape == kEscapeDownloadHeader ||
               escape == kEscapeCloseChannel || escape == kEscapePostScriptPassthrough;
    }
    std::string_view Technology() const override { return "PostScript"; }
    void Resolution(std::int16_t* x, std::int16_t* y) const override
    {
        // The platform's context of this printer answers with the same page.
        *x = static_cast<std::int16_t>(lc::win::BuiltInPrinter().dpiX);
        *y = static_cast<std::int16_t>(lc::win::BuiltInPrinter().dpiY);
    }
    // At most one of the two outputs is open, since Start ends both before it opens one. With
    // neither open the bytes are refused with kErrFileNotStarted.
    lc::ErrCode Send(const std::uint8_t* data, std::uint16_t count, std::uint16_t* taken) override
    {
        *taken = 0;
        if (m_durable.IsOpen()) {
            // The durable write counts as all or nothing: on failure *taken stays 0.
            if (m_durable.Write(data, count) != lc::kNoErr)
                return m_durable.SystemError() == ENOSPC ? kErrSpoolerDisk : kErrSpoolerGeneral;
            *taken = count;
            return lc::kNoErr;
        }
        if (!m_file)
            return kErrFileNotStarted;
        // The item size is 1, so the result of fwrite is a byte count and *taken is right after a
        // short write too.
        const std::size_t written = std::fwrite(data, 1, count, m_file);
        *taken = static_cast<std::uint16_t>(written);
        if (written != count)
            return errno == ENOSPC ? kErrSpoolerDisk : kErrSpoolerGeneral;
        return lc::kNoErr;
    }
    // A file is written beside its name and takes the name only when the job ends well, so an
    // earlier file of that name stays whole until then. A device or pipe is written directly.
    lc::ErrCode Start(const char* path)
    {
        // Anything left open by an earlier Start is dropped first, so a half-written file never
        // takes its name just because another one was begun.
        End(kErrPrintFileDropped);
        if (!path || !*path)
            return kErrFileNotStarted;
        struct stat info {};
        // A path that does not exist fails stat and goes to the durable file below, as does a
        // directory. What is neither a regular file nor a directory has no earlier content to
        // protect and cannot be replaced by renaming.
        if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            m_file = std::fopen(path, "wb");
            return m_file ? lc::kNoErr : kErrFileNotStarted;
        }
        return m_durable.Open(path) == lc::kNoErr ? lc::kNoErr : kErrFileNotStarted;
    }
    // With nothing open this does nothing and answers kNoErr, so Start and the destructor can call
    // it without checking.
    lc::ErrCode End(lc::ErrCode result)
    {
        if (m_durable.IsOpen()) {
            // Dropping the file answers kNoErr whatever the result was. The job's own code stays
            // the one to report, and callers keep it.
            if (result != lc::kNoErr) {
                m_durable.Abandon();
                return lc::kNoErr;
            }
            return m_durable.Commit() == lc::kNoErr ? lc::kNoErr : kErrSpoolerDisk;
        }
        if (!m_file)
            return lc::kNoErr;
        // For a device or pipe the result is not looked at: bytes already sent cannot be taken
        // back. Both calls run before either answer is tested, because the stream has to be closed
        // even when the flush fails.
        const bool flushed = std::fflush(m_file) == 0;
        const bool closed = std::fclose(m_file) == 0;
        // fclose gives up the stream even when it fails, so the pointer is cleared before
        // returning. Otherwise the destructor's End would close it a second time.
        m_file = nullptr;
        return flushed && closed ? lc::kNoErr : kErrSpoolerDisk;
    }
    // Closing the printer without EndPrintFile therefore discards a file still being written
    // beside its name.
    ~FileDevice() override { End(kErrPrintFileDropped); }

private:
    // Any code but 0 given to End drops the new file.
    static constexpr lc::ErrCode kErrPrintFileDropped = -1;

    lc::DurableFile m_durable;
    std::FILE* m_file = nullptr;
};

// All state of the one open device. The file member is a plain pointer into what device owns, so
// the two are set and cleared together. The remaining members describe this device alone and go
// back to their defaults when it closes.
struct OpenDevice {
    std::unique_ptr<PrintDevice> device;
    FileDevice* file = nullptr;            // the device when it is the File printer
    lc::ErrCode status = lc::kNoErr;       // the first failure of a send
    std::int16_t kind = 0;   // 0: not asked yet
    bool postScript = false; // it takes PostScript one way or the other
};

// Built on first use, so a source can be added during static initialisation of another file,
// whatever the order.
std::vector<PrintDeviceSource>& Sources()
{
    static std::vector<PrintDeviceSource> sources;
    return sources;
}

OpenDevice& Open()
{
    static OpenDevice open;
    return open;
}

PRINTERDEV MakeFilePrinter()
{
    PRINTERDEV p{};
    std::strcpy(p.device, "File");
    std::strcpy(p.driver, "PostScript");
    std::strcpy(p.port, "FILE:");
    return p;
}

// Setting bit 0x20 folds the case of ASCII letters: 'P' (0x50) and 'p' (0x70) both give 0x70. The
// prefix should be made of letters, since some punctuation folds together as well.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(prefix[i]);
        if ((a | 0x20) != (b | 0x20))
            return false;
    }
    return true;
}

// For " File " from is 1 and to is 4, which gives the four letters. Text of blanks alone gives an
// empty string.
std::string Trimmed(std::string_view text)
{
    const auto from = text.find_first_not_of(" \t");
    if (from == std::string_view::npos)
        return {};
    const auto to = text.find_last_not_of(" \t");
    return std::string(text.substr(from, to - from + 1));
}

}  // namespace

const PRINTERDEV& FilePrinter()
{
    static const PRINTERDEV file = MakeFilePrinter();
    return file;
}

// The device name alone decides, with its case; driver and port are not compared. The bound lets
// the comparison stop at the end of a field that is full.
bool IsFilePrinter(const PRINTERDEV& device)
{
    return strncmp(device.device, FilePrinter().device, sizeof device.device) == 0;
}

lc::ErrCode OpenPrintDevice(const PRINTERDEV& printer)
{
    // Closing comes first, so every failure below leaves no device open rather than the previous
    // one.
    ClosePrintDevice();
    if (!IsFilePrinter(printer)) {
        // Sources are asked in the order they were added. Only kErrUnknownPrinter passes the name
        // on; another error ends the search, so a source that knows the printer but cannot open it
        // does not hand the job to a queue of the same name.
        for (PrintDeviceSource source : Sources()) {
            std::unique_ptr<PrintDevice> device;
            const lc::ErrCode err = source(printer, &device);
            if (err == kErrUnknownPrinter)
                continue;
            // Success without a device is turned into an error, so callers can rely on a device
            // being open after kNoErr.
            if (err == lc::kNoErr && !device)
                return kErrUnknownPrinter;
            if (err == lc::kNoErr)
                Open().device = std::move(device);
            return err;
        }
        std::unique_ptr<PrintDevice> queue;
        if (lc::ErrCode err = OpenQueueDevice(printer, &queue); err != lc::kNoErr)
            return err;
        Open().device = std::move(queue);
        return lc::kNoErr;
    }
    auto file = std::make_unique<FileDevice>();
    // The plain pointer is taken before the move, which leaves the local one empty.
    Open().file = file.get();
    Open().device = std::move(file);
    return lc::kNoErr;
}

void ClosePrintDevice()
{
    // Destroying a File printer drops its unfinished file, so EndPrintFile has to come before this
    // when the file is to be kept.
    Open().device.reset();
    Open().file = nullptr;
    Open().status = lc::kNoErr;
    Open().kind = 0;
    Open().postScript = false;
}

const PrintDevice* CurrentPrintDevice() { return Open().device.get(); }

void AddPrintDeviceSource(PrintDeviceSource source)
{
    auto& sources = Sources();
    if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
        sources.push_back(source);
}

void RemovePrintDeviceSource(PrintDeviceSource source)
{
    // Removing a source that was never added changes nothing, and a device it opened earlier stays
    // open.
    auto& sources = Sources();
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

lc::ErrCode StartPrintDocument(const char* title, const char* sides)
{
    if (!Open().device)
        return kErrNoPrinterDC;
    // The sides apply to the document about to start, so the device must hear them before
    // StartDocument.
    if (sides)
        Open().device->TakeSides(sides);
    return Open().device->StartDocument(title ? title : "");
}

lc::ErrCode EndPrintDocument(lc::ErrCode result)
{
    return Open().device ? Open().device->EndDocument(result) : kErrNoPrinterDC;
}

bool PollPrintCancel() { return Open().device && Open().device->CancelRequested(); }

lc::ErrCode StartPrintFile(const char* path)
{
    if (!Open().file)
        return kErrNoPrinterDC;
    // A failure kept from an earlier file would otherwise refuse the first block of this one.
    Open().status = lc::kNoErr;
    return Open().file->Start(path);
}

lc::ErrCode EndPrintFile(lc::ErrCode result)
{
    return Open().file ? Open().file->End(result) : kErrNoPrinterDC;
}

lc::ErrCode SendPassthrough(const std::uint8_t* data, std::uint16_t count, std::uint16_t* taken)
{
    *taken = 0;
    OpenDevice& open = Open();
    if (!open.device)
        return kErrNoPrinterDC;
    // After a failure the device is not called again and *taken stays 0, so nothing is sent after
    // a gap in the output.
    if (open.status != lc::kNoErr)
        return open.status;
    lc::ErrCode err = open.device->Send(data, count, taken);
    // A device that took less than all without saying why broke its contract: the job stops.
    if (err == lc::kNoErr && *taken != count)
        err = kErrSpoolerGeneral;
    open.status = err;
    return err;
}

lc::ErrCode DetermineDriverKind(std::int16_t* kind, bool throughDriver)
{
    OpenDevice& open = Open();
    if (!open.device)
        return kErrNoPrinterDC;
    // The device is questioned once. Kinds start at 1, which leaves 0 free to mean not asked. The
    // choice of throughDriver is applied after the cache, so one open device can answer 2 to one
    // call and 3 to the next.
    if (!open.kind) {
        const PrintDevice& d = *open.device;
        std::int16_t found = kDriverGdi;
        bool postScript = d.SupportsEscape(kEscapePostScriptPassthrough);
        if (!postScript) {
            if (StartsWithNoCase(d.Technology(), "postscript")) {
                found = kDriverPostScriptThroughDriver;
                postScript = true;
            } else if (StartsWithNoCase(d.Technology(), "pcl")) {
                found = kDriverPcl;
            }
        }
        if (postScript && d.SupportsEscape(kEscapeOpenChannel) &&
            d.SupportsEscape(kEscapeDownloadHeader) && d.SupportsEscape(kEscapeCloseChannel))
            found = kDriverPostScript;
        open.kind = found;
        open.postScript = postScript;
    }
    *kind = open.postScript && throughDriver ? kDriverPostScriptThroughDriver : open.kind;
    return lc::kNoErr;
}

void ChooseDefaultPrinter(PRINTERDEV* out)
{
    *out = {};
    // Three parts of the longest accepted length and two commas make 767 characters, which fits
    // with room for blanks around them.
    char value[800] = {};
    GetProfileStringA("windows", "device", "", value, sizeof value);
    const std::string_view text(value);
    const auto first = text.find(',');
    // With no first comma the npos is passed along, so one test covers both missing commas. The
    // text splits at the first two: "File,PostScript,FILE:" gives its three parts, and a further
    // comma would stay in the port.
    const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos)
        return;
    const std::string device = Trimmed(text.substr(0, first));
    const std::string driver = Trimmed(text.substr(first + 1, second - first - 1));
    const std::string port = Trimmed(text.substr(second + 1));
    if (device.empty() || driver.empty() || port.empty() || device.size() > 255 ||
        driver.size() > 255 || port.size() > 255)
        return;
    // No terminator is copied; the zero that ends each string is left from clearing *out at the
    // top. The fields are filled after all checks have passed, so a bad value never leaves a
    // partly named printer.
    std::memcpy(out->device, device.data(), device.size());
    std::memcpy(out->driver, driver.data(), driver.size());
    std::memcpy(out->port, port.data(), port.size());
}
