// The printing devices this build prints through, behind one interface of ours, and the
// driver kind the print path derives from what a device reports.
//
// One device is built in and always there: the "File" printer, which takes the program's own
// PostScript and writes it to a file (the print-to-file target of the print settings). The
// machine's printing-system queues and devices of tests come behind the same interface.
//
//   if (lc::ErrCode err = OpenPrintDevice(FilePrinter()); err != lc::kNoErr) return err;
//   std::int16_t kind = 0;
//   lc::IgnoreCode(DetermineDriverKind(&kind, false), "a device is open");   // kind 2
//   ClosePrintDevice();
#pragma once

#include "store/services/PrintServices.h"

#include "platform/base/ErrCode.h"

#include <cstdint>
#include <memory>
#include <string_view>

inline constexpr lc::ErrCode kErrNoPrinterDC = 5282;     // no device is open
inline constexpr lc::ErrCode kErrUnknownPrinter = 5221;  // no device answers to the name
inline constexpr lc::ErrCode kErrSpoolerGeneral = 5218;  // the device failed or took too little
inline constexpr lc::ErrCode kErrSpoolerDisk = 5216;     // the output's disk is full
inline constexpr lc::ErrCode kErrSpoolerMemory = 5217;   // the spooler ran out of memory
inline constexpr lc::ErrCode kErrFileNotStarted = 5279;  // the output file cannot be made

// Escapes a device may support.
inline constexpr std::int32_t kEscapeOpenChannel = 4110;
inline constexpr std::int32_t kEscapeDownloadHeader = 4111;
inline constexpr std::int32_t kEscapeCloseChannel = 4112;
inline constexpr std::int32_t kEscapePostScriptPassthrough = 4115;

// Driver kinds (the output context's device kind).
inline constexpr std::int16_t kDriverGdi = 1;
inline constexpr std::int16_t kDriverPostScript = 2;
inline constexpr std::int16_t kDriverPostScriptThroughDriver = 3;
inline constexpr std::int16_t kDriverPcl = 4;

// What the print path asks of a device.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // Whether the device takes the escape.
    virtual bool SupportsEscape(std::int32_t escape) const = 0;
    // The device's technology text ("PostScript"); empty when it names none.
    virtual std::string_view Technology() const = 0;
    // Dots per inch across and down.
    virtual void Resolution(std::int16_t* x, std::int16_t* y) const = 0;
    // Sends `count` bytes of the program's PostScript. All or an error: *taken is `count` on
    // kNoErr; a device that cannot take everything answers a code (kErrSpoolerGeneral when it
    // has no better one) with *taken what it did take.
    [[nodiscard]] virtual lc::ErrCode Send(const std::uint8_t* data, std::uint16_t count,
                                           std::uint16_t* taken) = 0;
    // The spooler document of one job: started before its first byte, ended after its last
    // (`result` the job's code: a device drops the document for a nonzero one).
    [[nodiscard]] virtual lc::ErrCode StartDocument(const char* /*title*/) { return lc::kNoErr; }
    // The printing system's "sides" of the document about to start (SidesOfJobFlags); a
    // device that prints no sides of its own ignores it.
    virtual void TakeSides(const char* /*sides*/) {}
    [[nodiscard]] virtual lc::ErrCode EndDocument(lc::ErrCode /*result*/) { return lc::kNoErr; }
    // Whether the device (its spooler or its user) asked the job to stop.
    virtual bool CancelRequested() const { return false; }
};

// Printing systems besides the built-in File printer: a source opens the device a name
// names, answering kErrUnknownPrinter for a name it does not know.
using PrintDeviceSource = lc::ErrCode (*)(const PRINTERDEV& printer,
                                          std::unique_ptr<PrintDevice>* device);
// Adds a source (at most a few; a source given twice is kept once); null does nothing.
void AddPrintDeviceSource(PrintDeviceSource source);
void RemovePrintDeviceSource(PrintDeviceSource source);

// The built-in printer: device "File", driver "PostScript", port "FILE:".
const PRINTERDEV& FilePrinter();
bool IsFilePrinter(const PRINTERDEV& device);

// Opens the device `printer` names (closing the one open before): the File printer, else the
// first source that knows the name, else the machine's printing-system queue of that name
// (print/QueueDevice.h); kErrUnknownPrinter, and no device open, for a name none of them has.
[[nodiscard]] lc::ErrCode OpenPrintDevice(const PRINTERDEV& printer);
void ClosePrintDevice();
// The open device; null when none.
const PrintDevice* CurrentPrintDevice();
// Starts and ends the open device's spooler document (kErrNoPrinterDC without a device),
// started with the two-sided printing `sides` asks of the printing system (null: none asked).
[[nodiscard]] lc::ErrCode StartPrintDocument(const char* title, const char* sides = nullptr);
[[nodiscard]] lc::ErrCode EndPrintDocument(lc::ErrCode result);
// Whether the open device asked the job to stop (the job then ends with 5222).
bool PollPrintCancel();

// The file the open File printer writes to, made (or emptied) now: kErrFileNotStarted when it
// cannot be made, kErrNoPrinterDC without the File printer open.
[[nodiscard]] lc::ErrCode StartPrintFile(const char* path);
// Closes that file. With `result` 0 the file takes its name (an earlier file of that name is
// replaced only now): kErrSpoolerDisk when what was sent did not all reach the disk. With any
// other result (a failed or cancelled job) the new file is dropped and an earlier one stays.
[[nodiscard]] lc::ErrCode EndPrintFile(lc::ErrCode result = lc::kNoErr);
// Sends bytes to the open device (PrintDevice::Send): kErrNoPrinterDC without one; a first
// failure is kept and answered again for every later block of the job, until the device closes.
[[nodiscard]] lc::ErrCode SendPassthrough(const std::uint8_t* data, std::uint16_t count,
                                          std::uint16_t* taken);

// The kind of the open device (cached until it closes): 2 when it takes the program's
// PostScript through its channel (3 instead with `throughDriver`), 3 for a PostScript device
// without the channel escapes, 4 for PCL, else 1. kErrNoPrinterDC without a device.
[[nodiscard]] lc::ErrCode DetermineDriverKind(std::int16_t* kind, bool throughDriver);

// The system's default printer: the WIN.INI [windows] "device" value, "device,driver,port".
// An empty device name when none is named or the value lacks a part.
void ChooseDefaultPrinter(PRINTERDEV* out);
