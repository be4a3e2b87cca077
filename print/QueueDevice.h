// The machine's printing-system queues as print devices: a queue takes the program's
// PostScript raw, in one spooler job per print job.
//
//   std::unique_ptr<PrintDevice> device;
//   if (OpenQueueDevice(printer, &device) == lc::kNoErr) ...   // printer.device names the queue
#pragma once

#include "print/PrintDevice.h"

#include <string>

// A PrintDeviceSource over the queues: kErrUnknownPrinter for a name no queue has.
[[nodiscard]] lc::ErrCode OpenQueueDevice(const PRINTERDEV& printer,
                                          std::unique_ptr<PrintDevice>* device);

// The file name a queue's description takes in the description folder: the queue's name with
// anything but letters, digits, '-' and '_' made '_', cut to keep ".ppd" within 63 bytes.
std::string QueueDescriptionFileName(const char* queue);

// Copies the queue's printer description into the description folder under that name and
// rebuilds the catalogue; *fileName the name. The printing system's code when it gives no
// description (nothing is written then), the folder's code when there is no folder.
[[nodiscard]] lc::ErrCode ImportQueueDescription(const char* queue, std::string* fileName);
