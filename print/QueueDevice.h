// The machine's printing-system queues as print devices: a queue takes the program's
// PostScript raw, in one spooler job per print job.
//
//   std::unique_ptr<PrintDevice> device;
//   if (OpenQueueDevice(printer, &device) == lc::kNoErr) ...   // printer.device names the queue
#pragma once

#include "print/PrintDevice.h"

// A PrintDeviceSource over the queues: kErrUnknownPrinter for a name no queue has.
[[nodiscard]] lc::ErrCode OpenQueueDevice(const PRINTERDEV& printer,
                                          std::unique_ptr<PrintDevice>* device);
