// lcppd FILE: compiles a printer description as the print path does and prints what it keeps:
// the default choice of each keyword ("DefaultPageSize: A4"), what a print record takes from
// those defaults ("capFlags: 0x..."), then the warnings of the parse.
// A refused description exits 1 with its code, file and line on stderr.
#include "print/PPDData.h"
#include "print/PPDParser.h"
#include "print/PrintRecord.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lcppd FILE\n");
        return 2;
    }
    HGLOBAL block = 0;
    PPDDiagnostics found;
    if (const lc::ErrCode err = CompilePPD(argv[1], &block, &found); err != lc::kNoErr) {
        std::fprintf(stderr, "%s:%d: refused: %d\n", found.fatal.file.c_str(),
                     static_cast<int>(found.fatal.line), static_cast<int>(err));
        return 1;
    }
    void* data = nullptr;
    if (VMLockHandle(block, &data) != lc::kNoErr)
        return 1;
    const PPDView ppd{static_cast<const std::uint8_t*>(data), VMGetHandleSize(block)};
    const std::uint16_t count = lc::LoadLE16(ppd.base);
    const std::uint32_t offset = lc::LoadLE32(ppd.base + 2);
    for (std::uint16_t k = 0; k < count; ++k) {
        const auto id = static_cast<std::int16_t>(
            lc::LoadLE16(ppd.base + offset + std::uint32_t{k} * kPPDKeywordEntrySize));
        PPDITEM item{};
        if (GetPPDDefaultChoice(ppd, id, &item) != lc::kNoErr || !item.name)
            continue;
        const char* name = GetPPDKeywordName(ppd, id);
        std::printf("Default%s: %s\n", name ? name : "?", PPDString(ppd, item.name));
    }
    // A print record for a publication whose page size names no paper: the description's own.
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    PRINTERCAPS caps;
    const lc::ErrCode applied = ApplyPPDDefaults(ppd, {.pageSizeKind = 0xFFFF}, &record, &caps);
    if (applied == lc::kNoErr) {
        const int resolution = record.resolution;
        std::printf("capFlags: 0x%05X\n", static_cast<unsigned>(caps.capFlags));
        std::printf("paper: %s %u x %u, imageable %d %d %d %d\n", record.paperName,
                    static_cast<unsigned>(caps.paperWidth), static_cast<unsigned>(caps.paperHeight),
                    caps.areaLeft, caps.areaBottom, caps.areaRight, caps.areaTop);
        std::printf("resolution: %d\n", resolution);
    } else {
        std::fprintf(stderr, "%s: defaults not applied: %d\n", argv[1], static_cast<int>(applied));
    }
    for (const PPDAlert& a : found.warnings)
        std::fprintf(stderr, "%s:%d: warning %d %s\n", a.file.c_str(), static_cast<int>(a.line),
                     static_cast<int>(a.reason), a.text.c_str());
    lc::IgnoreCode(VMUnlockHandle(block), "locked above");
    lc::IgnoreCode(VMDisposeHandle(block), "done");
    return 0;
}
