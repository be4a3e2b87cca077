/*
 * Writes a job's prolog to the PostScript channel, taking a procset from an override file when
 * there is one and from the program's resources otherwise. WritePSProlog fixes the order and calls
 * the other writers; a kErrRefused from WritePSFile is the signal that sends it to the resource.
 * The record's flags pick the separation procset, and WriteProcsetList tests the same flags to
 * name the same one. The functions share one counter of dictionaries begun, so ResetProcsetCount
 * has to run before the begins and WriteProcsetEnds after them.
 */
#include "postscript/Procsets.h"

#include "postscript/PSChannel.h"
#include "postscript/PSJob.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"

#include <string>

namespace {

// The one counter behind ResetProcsetCount, WriteProcsetBegin and WriteProcsetEnds; it is returned
// by reference so that they can change it in place.
std::uint16_t& OpenCount()
{
    static std::uint16_t count = 0;
    return count;
}

// The directory's pairs come after a 16-bit table length; entries past it are empty.
lc::ErrCode CopyResource(std::uint16_t id)
{
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::ErrCode err = lc::LoadResData(kProcsetResourceType, id, &handle, &data);
        err != lc::kNoErr)
        return err;
    const DWORD size = lc::GetResDataSize(kProcsetResourceType, id);
    // The write's code is held back until the handle is freed, so a failed write does not keep the
    // resource loaded.
    const lc::ErrCode err = WritePSData(data, size);
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return err;
}

// False means only that the file was refused, and the caller then falls back to the resource. A
// write that failed in another way still answers true, so the caller has to look at *err as well.
bool HasOptionalFile(const char* folder, const char* name, lc::ErrCode* err)
{
    *err = WritePSFile(folder, name);
    return *err != lc::kErrRefused;
}

// Folds the failures of a required procset into one code, but lets a cancelled job through
// unchanged so that it is not reported as a procset error.
lc::ErrCode ProcsetError(lc::ErrCode err)
{
    return err == kErrJobCancelled ? kErrJobCancelled : kErrMainProcset;
}

}  // namespace

bool IsHostSeparations(const PRINTREC& record)
{
    return (record.outputFlags & kOutputComposite) == 0 && (record.colorFlags & kColorOption200) == 0;
}

bool IsPrinterSeparations(const PRINTREC& record)
{
    return (record.outputFlags & kOutputComposite) == 0 && (record.colorFlags & kColorOption200) != 0;
}

lc::ErrCode LoadPrologDirectory(PrologDirectory* out)
{
    *out = {};
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::ErrCode err = lc::LoadResData(kProcsetResourceType, kPrologDirectoryId, &handle, &data);
        err != lc::kNoErr)
        return err;
    const DWORD size = lc::GetResDataSize(kProcsetResourceType, kPrologDirectoryId);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    lc::ErrCode err = lc::kNoErr;
    if (size < 2) {
        err = lc::kErrRefused;
    } else {
        // The length counts the bytes of the pairs without its own two. Six pairs give 24, so the
        // resource must hold at least 26 bytes, and a length that is no multiple of 4 would cut a
        // pair in half.
        std::uint32_t left = lc::LoadLE16(bytes);
        if (left + 2 > size || left % 4 != 0)
            err = lc::kErrRefused;
        // Stops at the shorter of the table and the array: a longer table is cut at six entries, a
        // shorter one leaves the rest at count 0.
        for (std::size_t i = 0; err == lc::kNoErr && i < out->size() && left >= 4; ++i, left -= 4) {
            const std::uint8_t* pair = bytes + 2 + i * 4;
            (*out)[i] = {lc::LoadLE16(pair), lc::LoadLE16(pair + 2)};
        }
    }
    lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    return err;
}

lc::ErrCode WritePrologResource(int index)
{
    if (!IsPSChannelOpen())
        return kErrNoPSChannel;
    PrologDirectory directory;
    if (lc::ErrCode err = LoadPrologDirectory(&directory); err != lc::kNoErr)
        return err;
    if (index < 0 || static_cast<std::size_t>(index) >= directory.size())
        return lc::kErrRefused;
    const PrologEntry entry = directory[static_cast<std::size_t>(index)];
    // A procset may span several consecutive resources: firstId 200 with count 3 copies 200, 201
    // and 202. A count of 0 writes nothing and succeeds.
    for (std::uint32_t i = 0; i < entry.count; ++i)
        if (lc::ErrCode err = CopyResource(static_cast<std::uint16_t>(entry.firstId + i));
            err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode WritePSFile(const char* folder, const char* name)
{
    if (!IsPSChannelOpen())
        return kErrNoPSChannel;
    // Refusing a missing folder gives the same answer as a missing file, so WritePSProlog needs no
    // special case when there is no override folder.
    if (!folder || !*folder)
        return lc::kErrRefused;
    const std::string path = std::string(folder) + "/" + name;
    return WritePSFileRange(path.c_str(), 0, 0);
}

lc::ErrCode WritePSProlog(const PRINTREC& record, const char* folder, char driverDict[65])
{
    driverDict[0] = '\0';
    if (lc::ErrCode err = PSPrintf("%s\n", "%%BeginProlog"); err != lc::kNoErr)
        return err;
    // The Additions' resources come first (event 104) and last (105) in the prolog.
    if (lc::ErrCode err = SendPSSection(104); err != lc::kNoErr)
        return err;
    // Has to precede the WriteProcsetBegin calls below, or dictionaries counted earlier would get
    // an extra "end".
    ResetProcsetCount();
    lc::ErrCode err = lc::kNoErr;
    if ((record.colorFlags & kColorOption08) != 0) {
        if ((err = PSPrintf("/isWinPS true def\n")) != lc::kNoErr)
            return err;
        if (!HasOptionalFile(folder, "G65Error.ps", &err))
            err = WritePrologResource(kProcsetErrorHandler);
        // Other failures of the error handler do not stop the prolog; err is overwritten by the
        // next step.
        if (err == kErrJobCancelled || err == kErrNoPSChannel)
            return err;
    }
    if (HasOptionalFile(folder, "G65Before.ps", &err) && err == kErrJobCancelled)
        return err;
    // The composite option takes the host separation procset too. It is tested first, so it wins
    // even where IsPrinterSeparations would also be true.
    if (IsHostSeparations(record) || (record.outputFlags & kOutputCompositeOption) != 0) {
        if (!HasOptionalFile(folder, "G65Sep.ps", &err))
            err = WritePrologResource(kProcsetHostSeparations);
        if (err == kErrJobCancelled)
            return err;
        if ((err = WriteProcsetBegin(kDictHostSeparations)) != lc::kNoErr)
            return err;
    } else if (IsPrinterSeparations(record)) {
        if (!HasOptionalFile(folder, "G65L2Sep.ps", &err))
            err = WritePrologResource(kProcsetPrinterSeparations);
        if (err == kErrJobCancelled)
            return err;
        if ((err = WriteProcsetBegin(kDictPrinterSeparations)) != lc::kNoErr)
            return err;
    }
    if (!HasOptionalFile(folder, "G65PS.ps", &err))
        err = WritePrologResource(kProcsetMain);
    // Unlike the optional pieces above, the main procset ends the prolog on any failure, and so
    // does the image procset below.
    if (err != lc::kNoErr)
        return ProcsetError(err);
    if (HasOptionalFile(folder, "G65After.ps", &err) && err == kErrJobCancelled)
        return err;
    if ((err = PSPrintf("\n")) != lc::kNoErr)
        return err;
    if (!HasOptionalFile(folder, "G65Image.ps", &err))
        err = WritePrologResource(kProcsetImage);
    if (err != lc::kNoErr)
        return ProcsetError(err);
    // The File printer keeps no dictionary of a driver's: driverDict stays empty.
    if ((err = SendPSSection(105)) != lc::kNoErr)
        return err;
    return PSPrintf("%s\n", "%%EndProlog");
}

void ResetProcsetCount() { OpenCount() = 0; }

lc::ErrCode WriteProcsetBegin(int kind)
{
    static constexpr const char* kNames[] = {"", "G65PS", "G65SEP", "G65L2SEP", "OSdict", "G65IMAGE"};
    if (kind < 1 || kind > 5)
        return lc::kErrRefused;
    ++OpenCount();
    return PSPrintf(kind == kDictImage ? "%s %s \n" : "%s %s\n", kNames[kind], "begin");
}

lc::ErrCode WriteProcsetEnds()
{
    // The count drops only after a successful write, so on failure it still tells how many
    // dictionaries have no "end" yet.
    for (; OpenCount() > 0; --OpenCount())
        if (lc::ErrCode err = PSPrintf("end\n"); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

std::uint16_t OpenProcsetCount() { return OpenCount(); }

lc::ErrCode WriteProcsetList(const PRINTREC& record)
{
    bool first = true;
    // The first entry continues the comment line that the caller began; later ones start with
    // "%%+", the DSC mark for a continued comment.
    auto line = [&first](const char* procset) {
        const lc::ErrCode err = first ? PSPrintf(" %s\n", procset) : PSPrintf("%s %s\n", "%%+", procset);
        first = false;
        return err;
    };
    lc::ErrCode err = lc::kNoErr;
    if ((record.colorFlags & kColorOption08) != 0 &&
        (err = line("procset G65ERROR_PS 1.0 1")) != lc::kNoErr)
        return err;
    if ((IsHostSeparations(record) || (record.outputFlags & kOutputCompositeOption) != 0) &&
        (err = line("procset G65SEP_PS 1.0 1")) != lc::kNoErr)
        return err;
    else if (!IsHostSeparations(record) && (record.outputFlags & kOutputCompositeOption) == 0 &&
             IsPrinterSeparations(record) && (err = line("procset G65L2SEP_PS 1.0 1")) != lc::kNoErr)
        return err;
    if ((err = line("procset G65PS_PS 1.0 1")) != lc::kNoErr ||
        (err = line("procset G65SHAPE_PS 1.0 1")) != lc::kNoErr ||
        (err = line("procset G65IMAGE_PS 1.0 1")) != lc::kNoErr)
        return err;
    // The flag goes by address, so the additions carry on from the state that the lines above
    // left.
    return WriteAdditionResources(&first);
}
