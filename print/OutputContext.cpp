// The output context and its null-safe accessors.
#include "print/OutputContext.h"

#include "print/PrintDevice.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// FIXME(colour): the colour engine keeps no output or print switch yet; until it does,
// output is never colour-managed.
lc::ErrCode SwitchOff(std::int16_t* on)
{
    *on = 0;
    return lc::kNoErr;
}

lc::ErrCode EngineState(std::int16_t* on)
{
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    return color->getCmsState(on);
}

const OutputColourSwitches kProgramSwitches{&SwitchOff, &SwitchOff, &EngineState};
// Never null: it starts at the program's own table and returns there when null is set.
const OutputColourSwitches* g_switches = &kProgramSwitches;
// A borrowed pointer; FreeOutputContext resets it when the current context is the one being
// deleted.
OUTPUTCTX* g_current = nullptr;

// The flag readers below go through this and answer 0 when the context or its record is missing.
// Tests that need another answer in that case check Rec themselves.
const PRINTREC* Rec(const OUTPUTCTX* ctx) { return ctx ? ctx->record : nullptr; }

std::uint16_t Job(const OUTPUTCTX* ctx) { return Rec(ctx) ? Rec(ctx)->jobFlags : 0; }
std::uint16_t Output(const OUTPUTCTX* ctx) { return Rec(ctx) ? Rec(ctx)->outputFlags : 0; }
std::uint16_t File(const OUTPUTCTX* ctx) { return Rec(ctx) ? Rec(ctx)->fileFlags : 0; }
std::uint16_t Color(const OUTPUTCTX* ctx) { return Rec(ctx) ? Rec(ctx)->colorFlags : 0; }
std::uint32_t Caps(const OUTPUTCTX* ctx) { return ctx && ctx->caps ? ctx->caps->capFlags : 0; }

bool FileMode(const OUTPUTCTX* ctx, std::uint16_t mode)
{
    const std::uint16_t file = File(ctx);
    // The to-file bit is tested as well because mode 0 would otherwise match a job that does not
    // go to a file.
    return (file & kFileToFile) && (file & kFileModeMask) == mode;
}

bool ImageMode(const OUTPUTCTX* ctx, std::uint16_t mode)
{
    // The mode is kept four bits up, so mode 2 is stored as 0x20; SetOutputImageMode writes it the
    // same way.
    return Rec(ctx) && ((File(ctx) & kFileImageModeMask) >> 4) == mode;
}

// The number that ends just before "lpi" in the screen-set text, read backwards: digits build
// the whole part, a point after a digit drops what was read as the fraction; the text's first
// character is never read. 150 without a digit, at least 40.
float ProcessRuling(const char* text, std::size_t size)
{
    // The field may fill its array without a NUL, hence the bounded length.
    const std::string_view s(text, strnlen(text, size));
    const auto lpi = s.find("lpi");
    int whole = 0, scale = 1, digits = 0;
    if (lpi != std::string_view::npos) {
        // In "x 133.4lpi" the 4 is read first and dropped at the point, then 3, 3 and 1 build 3,
        // 33 and 133, and the blank ends the loop. In "x 133 lpi" the blank comes first, so no
        // digit is found.
        for (std::size_t i = lpi; i > 1 && digits < 5; --i) {
            const char c = s[i - 1];
            if (c >= '0' && c <= '9') {
                whole += (c - '0') * scale;
                scale *= 10;
                ++digits;
            } else if (c == '.' && digits > 0) {
                whole = 0;
                scale = 1;
                digits = 0;
            } else {
                break;
            }
        }
    }
    // This also covers a fraction with nothing before its point: "x .5lpi" gives 150.
    if (!digits)
        return 150.0f;
    return whole < 40 ? 40.0f : static_cast<float>(whole);
}

}  // namespace

void SetOutputColourSwitches(const OutputColourSwitches* switches)
{
    // The table is kept by address, so it must stay alive until another one is set.
    g_switches = switches ? switches : &kProgramSwitches;
}

OUTPUTCTX* CurrentOutputContext() { return g_current; }
void SetCurrentOutputContext(OUTPUTCTX* ctx) { g_current = ctx; }
bool IsPrintingNow() { return g_current != nullptr; }

lc::ErrCode InitOutputContext(OUTPUTCTX** ctx)
{
    if (!ctx)
        return lc::Fail(lc::kErrRefused);
    // An existing context is reused and reset, so *ctx must be either null or a valid context,
    // never an uninitialised pointer.
    if (!*ctx) {
        *ctx = new (std::nothrow) OUTPUTCTX;
        if (!*ctx)
            return lc::Fail(lc::kErrNoMemory);
    }
    **ctx = OUTPUTCTX{};
    return lc::kNoErr;
}

void FreeOutputContext(OUTPUTCTX** ctx)
{
    if (!ctx || !*ctx)
        return;
    // Without this, IsPrintingNow would go on answering true and CurrentOutputContext would return
    // a deleted object.
    if (g_current == *ctx)
        g_current = nullptr;
    delete *ctx;
    *ctx = nullptr;
}

lc::ErrCode SetupOutputContext(OUTPUTCTX* ctx, PRINTREC* record, const PRINTERCAPS* caps)
{
    if (!ctx)
        return kErrOutputContext;
    // Both pointers are borrowed, so the record and the capabilities must outlive their use
    // through this context. The record must be in place before IsCompositeOutput is asked further
    // down.
    ctx->record = record;
    ctx->caps = caps;
    ctx->plateColor = kPlateComposite;
    ctx->inkIndex = 0xFFFF;
    ctx->kind = kDriverGdi;
    if (record) {
        // The extra byte guarantees a NUL for sscanf even when the stored text fills its field. A
        // text that does not start with a number leaves the context's ruling unchanged.
        char ruling[sizeof record->defaultRuling + 1] = {};
        std::memcpy(ruling, record->defaultRuling, sizeof record->defaultRuling);
        float value = 0;
        if (std::sscanf(ruling, "%g", &value) == 1)
            ctx->ruling = value;
        std::int16_t kind = kDriverGdi;
        // When the kind cannot be determined, the GDI kind set above stays.
        if (DetermineDriverKind(&kind, !(record->jobFlags & kJobPostScript)) == lc::kNoErr)
            ctx->kind = kind;
    }
    // The bit is cleared before the switches are asked, so a failing switch leaves the context
    // without colour management.
    ctx->flags = static_cast<std::uint16_t>(ctx->flags & ~0x0001);
    std::int16_t on = 0;
    if (g_switches->outputSwitch(&on) != lc::kNoErr)
        return kErrOutputContext;
    // The print switch and the engine are asked only for composite output with the output switch
    // on. File modes 2 and 4 then still keep the bit off.
    if (on && IsCompositeOutput(ctx)) {
        std::int16_t print = 0, engine = 0;
        if (g_switches->printSwitch(&print) != lc::kNoErr ||
            g_switches->engineState(&engine) != lc::kNoErr)
            return kErrOutputContext;
        if (print && engine && !IsOutputFileMode4(ctx) && !IsOutputFileMode2(ctx))
            ctx->flags |= 0x0001;
    }
    ctx->colorSourceId = 0;
    return lc::kNoErr;
}

void SetOutputPrintRec(OUTPUTCTX* ctx, PRINTREC* record)
{
    if (ctx)
        ctx->record = record;
}

void SetOutputPage(OUTPUTCTX* ctx, std::int16_t page)
{
    if (ctx)
        ctx->page = page;
}

void SetOutputPlate(OUTPUTCTX* ctx, std::uint16_t colorId, std::int32_t inkIndex,
                    const char* spotRuling)
{
    if (!ctx)
        return;
    ctx->plateColor = colorId;
    ctx->inkIndex = inkIndex;
    // The range test relies on the four process plates having consecutive ids from cyan to black.
    // They take their ruling from the record's screen set and ignore spotRuling.
    if (colorId >= kPlateCyan && colorId <= kPlateBlack) {
        ctx->ruling = ctx->record ? ProcessRuling(ctx->record->screenSetSuffix,
                                                  sizeof ctx->record->screenSetSuffix)
                                  : 150.0f;
        return;
    }
    float value = 0;
    // A missing or non-numeric text gives 150. The minimum of 40 for process plates does not apply
    // here: "25" gives 25.
    ctx->ruling = spotRuling && std::sscanf(spotRuling, "%g", &value) == 1 ? value : 150.0f;
}

void SetOutputImageMode(OUTPUTCTX* ctx, int mode)
{
    if (!ctx || !ctx->record || mode < 0 || mode > 3)
        return;
    // This changes the shared print record, not the context, so anything else using the same
    // record sees the new mode.
    ctx->record->fileFlags = static_cast<std::uint16_t>((ctx->record->fileFlags & ~kFileImageModeMask) |
                                                        (mode << 4));
}

void SetOutputContextFlag2(OUTPUTCTX* ctx, bool on)
{
    if (ctx)
        ctx->flags = static_cast<std::uint16_t>(on ? ctx->flags | 0x0002 : ctx->flags & ~0x0002);
}

void SetOutputKind(OUTPUTCTX* ctx, std::int32_t kind)
{
    if (ctx)
        ctx->kind = kind;
}

void SetOutputColorSourceId(OUTPUTCTX* ctx, std::int32_t id)
{
    if (ctx)
        ctx->colorSourceId = id;
}

std::int32_t GetOutputKind(const OUTPUTCTX* ctx) { return ctx ? ctx->kind : 0; }

std::int16_t GetOutputPage(const OUTPUTCTX* ctx)
{
    return ctx ? ctx->page : CurrentPub().settings.currentPage;
}

std::int32_t GetOutputPlateColor(const OUTPUTCTX* ctx)
{
    // Composite output has no single plate, and a missing record counts as composite, so both give
    // -1.
    if (!ctx || IsCompositeOutput(ctx) || ctx->plateColor == kPlateComposite)
        return -1;
    // The result is either an ink index or a plate id, and the number alone does not tell which;
    // IsOutputPlateInk does.
    return ctx->plateColor == kPlateInk ? ctx->inkIndex : ctx->plateColor;
}

std::int32_t IsOutputPlateInk(const OUTPUTCTX* ctx)
{
    if (!ctx || IsCompositeOutput(ctx) || ctx->plateColor == kPlateComposite)
        return 0xFFFF;
    return ctx->plateColor == kPlateInk ? 1 : 0;
}

// The 60 applies only without a context; an unreadable plate ruling gives 150 instead.
float GetOutputRuling(const OUTPUTCTX* ctx) { return ctx ? ctx->ruling : 60.0f; }

lc::ErrCode GetOutputResolution(const OUTPUTCTX* ctx, std::int16_t* x, std::int16_t* y)
{
    if (!ctx)
        return kErrOutputContext;
    // A PostScript job takes one value from the record for both directions. Other jobs ask the
    // current device, and 300 stands when there is none. Without a context *x and *y are left
    // untouched.
    if (ctx->kind == kDriverPostScript && ctx->record) {
        *x = *y = ctx->record->resolution;
        return lc::kNoErr;
    }
    *x = *y = 300;
    if (const PrintDevice* device = CurrentPrintDevice())
        device->Resolution(x, y);
    return lc::kNoErr;
}

std::int16_t GetOutputScale(const OUTPUTCTX* ctx) { return Rec(ctx) ? Rec(ctx)->scale : 1000; }

const char* GetOutputCapsText(const OUTPUTCTX* ctx)
{
    // The text belongs to the capabilities and is valid only as long as they are.
    return ctx && ctx->caps ? ctx->caps->outputFile.path : nullptr;
}

std::int32_t GetOutputColorSourceId(const OUTPUTCTX* ctx) { return ctx ? ctx->colorSourceId : 0; }

bool IsCompositeOutput(const OUTPUTCTX* ctx)
{
    // A missing record counts as composite here, while IsCompositeNotToFile answers false for it.
    return !Rec(ctx) || (Output(ctx) & kOutputComposite);
}

bool IsCompositeNotToFile(const OUTPUTCTX* ctx)
{
    if (!Rec(ctx))
        return false;
    // Of the two bits in 0x3000, the lower must be set and the upper clear, so a value of 0x3000
    // fails. Output to a file passes only in mode 0.
    return (Color(ctx) & 0x3000) == 0x1000 && (Output(ctx) & kOutputComposite) &&
           (!(File(ctx) & kFileToFile) || FileMode(ctx, 0));
}

bool IsTiledOutput(const OUTPUTCTX* ctx) { return Job(ctx) & kJobTiling; }
bool IsThumbnailOutput(const OUTPUTCTX* ctx) { return Job(ctx) & kJobThumbnails; }
bool IsSpreadOutput(const OUTPUTCTX* ctx) { return File(ctx) & kFileSpreads; }
bool IsOutputFileMode0(const OUTPUTCTX* ctx) { return FileMode(ctx, 0); }
bool IsOutputFileMode2(const OUTPUTCTX* ctx) { return FileMode(ctx, 2); }
bool IsOutputFileMode4(const OUTPUTCTX* ctx) { return FileMode(ctx, 4); }
bool IsOutputFileMode6(const OUTPUTCTX* ctx) { return FileMode(ctx, 6); }
bool IsOutputImageMode1(const OUTPUTCTX* ctx) { return ImageMode(ctx, 1); }
bool IsOutputImageMode2(const OUTPUTCTX* ctx) { return ImageMode(ctx, 2); }
bool IsOutputImageMode3(const OUTPUTCTX* ctx) { return ImageMode(ctx, 3); }
// Unlike most tests around it, this one answers true without a record, as does
// TestOutputColorFlag200.
bool TestOutputFileFlag80(const OUTPUTCTX* ctx) { return !Rec(ctx) || (File(ctx) & 0x0080); }
bool TestOutputFileFlag40Caps(const OUTPUTCTX* ctx)
{
    return (File(ctx) & kFileOption40) && (Caps(ctx) & kCapOption200);
}
bool TestOutputOptionFlag04(const OUTPUTCTX* ctx) { return Output(ctx) & 0x0004; }
bool TestOutputOptionFlag20(const OUTPUTCTX* ctx) { return Output(ctx) & 0x0020; }
bool TestOutputOptionFlag80(const OUTPUTCTX* ctx) { return Output(ctx) & 0x0080; }
bool TestOutputPrintFlag40(const OUTPUTCTX* ctx)
{
    // The job bit counts only for kinds other than PostScript.
    return ctx && ctx->kind != kDriverPostScript && (Job(ctx) & 0x0040);
}
bool TestOutputColorFlag200(const OUTPUTCTX* ctx) { return !Rec(ctx) || (Color(ctx) & 0x0200); }
bool TestOutputColorFlag400(const OUTPUTCTX* ctx) { return Color(ctx) & 0x0400; }
bool TestOutputColorFlag800(const OUTPUTCTX* ctx) { return Color(ctx) & 0x0800; }
bool TestOutputCapsFlag08(const OUTPUTCTX* ctx) { return Caps(ctx) & kCapColor; }
bool TestOutputCapsFlag800(const OUTPUTCTX* ctx) { return Caps(ctx) & kCapLevel2; }
bool IsOutputPSVersionAtLeast2016(const OUTPUTCTX* ctx)
{
    return ctx && ctx->caps && ctx->caps->psVersion >= 2016.0;
}
// SetupOutputContext decides this bit, so a freshly set up record or kind takes effect here only
// after that call.
bool IsOutputColorManaged(const OUTPUTCTX* ctx) { return ctx && (ctx->flags & 0x0001); }
bool TestOutputContextFlag2(const OUTPUTCTX* ctx) { return ctx && (ctx->flags & 0x0002); }
