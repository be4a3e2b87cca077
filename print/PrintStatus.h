// The status of the running print job: the pages, copies and passes done, the page, tile and
// plate printing, and the cancel the user asks for. The job keeps it; the status display and
// the progress bar read it.
//
//   CreatePrintStatus(pages);
//   BeginStatusPass(pages, copies);
//   NextStatusCopy(); SetStatusPage(3); ... EndStatusPage();
//   if (AbortPrinting()) ...                 // the user cancelled: the job ends with 5222
//   EndStatusPass(); EndPrintStatus();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PrintStatus {
    std::uint32_t total = 0;        // units of the job: pages x copies of every pass
    std::uint32_t passesDone = 0;   // completed passes
    std::uint32_t pagesDone = 0;    // pages completed within the pass
    std::uint32_t passPages = 0;    // pages of the pass
    std::uint32_t copies = 1;       // copies of the pass
    std::uint32_t copy = 0;         // the copy printing, from 1
    std::int16_t page = 0;          // the page printing; 0 between pages
    std::uint16_t subPage = 0;      // the tile of the page
    char plate[33] = {};            // the plate printing; empty for composite
    bool cancelRequested = false;
};

// Creates the status of a job of `pages` pages (any earlier one is replaced).
void CreatePrintStatus(std::uint32_t pages);
void EndPrintStatus();
// The running job's status; null without one.
const PrintStatus* CurrentPrintStatus();

void BeginStatusPass(std::uint32_t pages, std::uint32_t copies);
void NextStatusCopy();
void EndStatusPass();
// A nonzero page becomes the page printing (tile and plate cleared); 0 counts the tile up.
void SetStatusPage(std::int16_t page);
void SetStatusPlate(const char* name);
void EndStatusPage();

// The status line of the page: "Page 3", "Page 3, tile 2", "... plate Cyan", "... copy 2 of 3".
std::string StatusPageLine(const PrintStatus& status);
// The share of the job done, 0 to 100.
std::uint32_t StatusPercentDone(const PrintStatus& status);

// Asks the running job to stop (the status display's Cancel); nothing without a job.
void RequestPrintCancel();
// True when the running job must stop: its cancel was asked here or by the open device.
bool AbortPrinting();
