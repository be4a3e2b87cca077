/*
 * Keeps the progress of a print job in one optional object that exists from CreatePrintStatus to
 * EndPrintStatus; outside that span the setters do nothing. BeginStatusPass opens a pass, pages
 * and plates are noted within it, and EndStatusPass counts it as finished. The page line and the
 * percentage are worked out from the status passed in.
 */
#include "print/PrintStatus.h"

#include "print/PrintDevice.h"
#include "print/PrintRecord.h"

#include <optional>

namespace {

std::optional<PrintStatus>& Status()
{
    static std::optional<PrintStatus> status;
    return status;
}

}  // namespace

void CreatePrintStatus(std::uint32_t pages)
{
    Status().emplace();
    Status()->total = pages;
}

void EndPrintStatus() { Status().reset(); }

const PrintStatus* CurrentPrintStatus() { return Status() ? &*Status() : nullptr; }

void BeginStatusPass(std::uint32_t pages, std::uint32_t copies)
{
    if (!Status())
        return;
    PrintStatus& s = *Status();
    s.passPages = pages;
    s.copies = copies ? copies : 1;
    s.copy = 0;
    s.pagesDone = 0;
    // passPages already holds the new pass's size, so finished passes count at that size: one
    // finished, then 4 pages in 1 copy, gives 8.
    s.total = s.passesDone * s.passPages + pages * s.copies;
}

void NextStatusCopy()
{
    if (Status())
        ++Status()->copy;
}

void EndStatusPass()
{
    if (!Status())
        return;
    ++Status()->passesDone;
    Status()->page = 0;
}

void SetStatusPage(std::int16_t page)
{
    if (!Status())
        return;
    PrintStatus& s = *Status();
    // Zero keeps the page and plate and moves to the next tile: 5, 0, 0 leaves page 5 at tile 2.
    if (page != 0) {
        s.page = page;
        s.subPage = 0;
        s.plate[0] = '\0';
    } else {
        ++s.subPage;
    }
}

void SetStatusPlate(const char* name)
{
    if (Status())
        SetRecordText(Status()->plate, name);
}

void EndStatusPage()
{
    if (Status())
        ++Status()->pagesDone;
}

std::string StatusPageLine(const PrintStatus& status)
{
    std::string line = status.page > 0 ? "Page " + std::to_string(status.page) : "Blank page";
    if (status.subPage > 0)
        line += ", tile " + std::to_string(status.subPage);
    if (status.plate[0] != '\0')
        line += std::string(", plate ") + status.plate;
    if (status.copies > 1)
        line += ", copy " + std::to_string(status.copy) + " of " + std::to_string(status.copies);
    return line;
}

std::uint32_t StatusPercentDone(const PrintStatus& status)
{
    if (status.total == 0)
        return 0;
    // Widened so that the multiplication by 100 doesn't wrap at 32 bits; 7 of 8 gives 87, rounded
    // down.
    const std::uint64_t done = std::uint64_t{status.pagesDone} +
                               std::uint64_t{status.passesDone} * status.passPages;
    return static_cast<std::uint32_t>(done >= status.total ? 100 : done * 100 / status.total);
}

void RequestPrintCancel()
{
    if (Status())
        Status()->cancelRequested = true;
}

bool AbortPrinting()
{
    // Polled first, so the poll runs even without a status. A cancel stays set until the status is
    // reset or recreated.
    if (PollPrintCancel() && Status())
        Status()->cancelRequested = true;
    return Status() && Status()->cancelRequested;
}
