// Counting the pages of a job and naming per-page files.
#include "print/PrintPages.h"

#include "print/PageRanges.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Exactly one of the odd and even bits: which pages are wanted (1 odd, 0 even); -1 all.
int WantedParity(const PRINTREC& record)
{
    // A record with both bits set, as DefaultPrintRecord makes it, or with neither equals neither
    // constant below and so selects all pages.
    const std::uint16_t parity = record.jobFlags & (kJobOddPages | kJobEvenPages);
    if (parity == kJobOddPages)
        return 1;
    if (parity == kJobEvenPages)
        return 0;
    return -1;
}

// Meaningful for parity 0 or 1; both uses test for the -1 of "all pages" first.
bool Wanted(int parity, std::int32_t page) { return (page & 1) == parity; }

std::string ProgramString(std::uint32_t id, const char* fallback)
{
    char text[64] = {};
    if (lc::GetResString(0, id, text, sizeof text) == 0)
        return fallback;
    return text;
}

}  // namespace

std::int32_t CountPagesToPrint(const PRINTREC& record, std::int16_t first, std::int16_t count)
{
    const int parity = WantedParity(record);
    if (record.jobFlags & kJobAllPages) {
        if (parity < 0 || count <= 0)
            return count > 0 ? count : 0;
        // In a run of consecutive pages the parity of the first page gets the odd one out: 5 pages
        // from page 1 hold 3 odd pages and 2 even ones.
        return Wanted(parity, first) ? (count + 1) / 2 : count / 2;
    }
    // The extra zero byte ends the text even when the record's field is filled to its last byte.
    char text[sizeof record.pageRanges + 1] = {};
    std::memcpy(text, record.pageRanges, sizeof record.pageRanges);
    std::int32_t pages = 0;
    for (std::int16_t at = 0;;) {
        std::int16_t from = 0, to = 0;
        // The returned position is the start of the next search, and a negative one ends the loop.
        at = ParseNextPageRange(text, first, count, true, at, &from, &to);
        if (at < 0)
            return pages;
        if (to < from)
            continue;
        const std::int32_t length = to - from + 1;
        if (parity < 0)
            pages += length;
        else
            pages += length / 2 + (Wanted(parity, from) && Wanted(parity, to) ? 1 : 0);
    }
}

void GetFileKindSuffix(char* out, std::size_t size, int kind)
{
    const std::uint32_t id = kind == kPageFileEach     ? kPageFileExtensionString
                             : kind == kPageFilePlates ? kPlateFileExtensionString
                                                       : kFileExtensionString;
    const char* fallback = kind == kPageFileEach ? ".eps" : kind == kPageFilePlates ? ".sep" : ".ps";
    std::snprintf(out, size, "%s", ProgramString(id, fallback).c_str());
}

void MakePageFileName(char* out, std::size_t size, const char* base, std::int16_t lastPage,
                      std::int16_t page, int kind)
{
    if (!out || !size)
        return;
    std::string name = base && *base ? base : ProgramString(kUntitledFileString, "Untitled");
    char extension[64] = {};
    GetFileKindSuffix(extension, sizeof extension, kind);
    std::string suffix;
    if (kind == kPageFileEach) {
        const int digits = lastPage < 10 ? 1 : lastPage < 100 ? 2 : lastPage < 1000 ? 3 : 4;
        char number[16];
        std::snprintf(number, sizeof number, "_%0*d", digits, static_cast<int>(page));
        suffix = std::string(number) + extension;
        // With 12 pages, page 7 has the suffix "_07.eps", 7 bytes, which leaves 5 for the base:
        // "Brochure" becomes "Broch_07.eps".
        const std::size_t room =
            suffix.size() < kPageFileNameLength ? kPageFileNameLength - suffix.size() : 0;
        if (name.size() > room) {
            const auto length = static_cast<std::int32_t>(name.size());
            auto cut = static_cast<std::int32_t>(room);
            // A cut between the two bytes of a character moves back one byte, so that its lead
            // byte is not left alone at the end.
            if (lc::CharStartAt(lc::GetCurCodePage(), name.data(), length, cut) != cut)
                --cut;
            name.resize(static_cast<std::size_t>(cut));
        }
    } else {
        suffix = extension;
    }
    std::snprintf(out, size, "%s%s", name.c_str(), suffix.c_str());
}
