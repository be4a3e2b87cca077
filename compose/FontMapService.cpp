/*
 * Each mapping run lives in a process-wide map under a number, which callers hold in place of a
 * pointer. Opening a run hands out the number; names are then added in order, and a name's
 * position is the index its result is fetched by. AddFont queues a face as missing only when
 * FillMapData fails for it. MapFonts offers the installed faces as candidates, runs the mapping
 * silently and lays its results over a copy of the names. Closing drops the entry, after which
 * calls with that number are refused.
 */
#include "compose/FontMapService.h"

#include "platform/fontmap/FontMap.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/services/FontMapServices.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using lc::fontmap::MapContext;

struct MappingRun {
    std::unique_ptr<MapContext> context;
    std::vector<std::string> names;    // as added
    std::vector<std::string> mapped;   // after mapFonts: the face to use for each
};

std::map<std::uint32_t, MappingRun>& Runs()
{
    static std::map<std::uint32_t, MappingRun> runs;
    return runs;
}

MappingRun* RunOf(std::uint32_t context)
{
    const auto found = Runs().find(context);
    return found == Runs().end() ? nullptr : &found->second;
}

lc::ErrCode OpenContext(std::uint32_t* context)
{
    if (!context)
        return lc::Fail(lc::kErrRefused);
    *context = 0;
    MappingRun run;
    if (lc::ErrCode err = MapContext::Open(0, &run.context); err != lc::kNoErr)
        return err;
    static std::uint32_t next = 0;
    // Zero is skipped when the counter wraps, because it is what a failed open leaves in *context;
    // numbers of runs still open are skipped so that a new run cannot take one over.
    do {
        ++next;
    } while (next == 0 || Runs().count(next) != 0);
    Runs().emplace(next, std::move(run));
    *context = next;
    return lc::kNoErr;
}

lc::ErrCode AddFont(std::uint32_t context, const char* name, const std::uint8_t* attributes)
{
    MappingRun* run = RunOf(context);
    if (!run || !name || !attributes)
        return lc::Fail(lc::kErrRefused);
    const std::string face(name, strnlen(name, kFontMapNameSize - 1));
    lc::fontmap::MapData data{};
    if (run->context->FillMapData(face, attributes[0], &data) != lc::kNoErr) {
        // Not installed: the mapping finds it a face.
        lc::fontmap::MissingFace missing;
        missing.name = face;
        // This is the position the name takes at the push_back below, so it must be read before
        // it. MapFonts uses it to pick the entry to replace.
        missing.recordIndex = static_cast<std::uint16_t>(run->names.size());
        missing.charSet = attributes[0];
        missing.pitchAndFamily = attributes[1];
        run->context->AddMissing(std::move(missing));
    }
    run->names.push_back(face);
    return lc::kNoErr;
}

// Every installed face (the vertical "@" variants left out) is a candidate for a missing one.
int AddInstalledFace(const LOGFONTA* logFont, const TEXTMETRICA*, DWORD, LPARAM data)
{
    if (logFont && logFont->lfFaceName[0] != '@') {
        lc::fontmap::AvailableFace face;
        face.name.assign(logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE));
        face.charSet = logFont->lfCharSet;
        reinterpret_cast<MapContext*>(data)->AddAvailable(std::move(face));
    }
    return 1;
}

lc::ErrCode MapFonts(std::uint32_t context)
{
    MappingRun* run = RunOf(context);
    if (!run)
        return lc::Fail(lc::kErrRefused);
    // Starting from the names lets a face without a result map to itself: with A, B and C added
    // and one result for record 1, only B changes.
    run->mapped = run->names;
    if (const HDC screen = GetDC(0)) {
        EnumFontFamiliesA(screen, nullptr, &AddInstalledFace,
                          reinterpret_cast<LPARAM>(run->context.get()));
        ReleaseDC(0, screen);
    }
    std::vector<lc::fontmap::MapResult> results;
    // A kErrFontMapSettings answer still lets the results be used. After another error the mapped
    // names stay the plain ones.
    if (lc::ErrCode err = run->context->Run(lc::fontmap::kModeSilent, &results);
        err != lc::kNoErr && err != lc::fontmap::kErrFontMapSettings)
        return err;
    for (const lc::fontmap::MapResult& result : results)
        if (result.recordIndex < run->mapped.size() && !result.faceName.empty())
            run->mapped[result.recordIndex] = result.faceName;
    return lc::kNoErr;
}

lc::ErrCode GetMappedName(std::uint32_t context, std::uint16_t index, char* name)
{
    MappingRun* run = RunOf(context);
    if (!run || !name)
        return lc::Fail(lc::kErrRefused);
    const std::vector<std::string>& from = run->mapped.empty() ? run->names : run->mapped;
    if (index >= from.size())
        return lc::Fail(lc::kErrRefused);
    // Clearing the whole buffer terminates a name cut to kFontMapNameSize - 1 bytes; the caller's
    // buffer must hold kFontMapNameSize.
    std::memset(name, 0, kFontMapNameSize);
    std::memcpy(name, from[index].data(), std::min(from[index].size(), kFontMapNameSize - 1));
    return lc::kNoErr;
}

void CloseContext(std::uint32_t context)
{
    const auto found = Runs().find(context);
    if (found == Runs().end())
        return;
    lc::IgnoreCode(found->second.context->Close(lc::fontmap::kCloseDone), "the run is over");
    Runs().erase(found);
}

}  // namespace

lc::ErrCode RegisterFontMapServices()
{
    FontMapServices table{};
    table.openContext = &OpenContext;
    table.addFont = &AddFont;
    table.mapFonts = &MapFonts;
    table.getMappedName = &GetMappedName;
    table.closeContext = &CloseContext;
    return RegisterServices(table);
}
