// The output context: whether the program prints and how (device kind, page, plate, screen
// ruling, the job's settings). One context, behind one global pointer that is null while the
// program draws to the screen; its existence is also what keeps a second job from starting.
// Every accessor takes the context pointer and answers for a null one, so drawing code asks
// without testing for printing first.
//
//   OUTPUTCTX* ctx = nullptr;
//   if (lc::ErrCode err = InitOutputContext(&ctx); err != lc::kNoErr) return err;
//   SetCurrentOutputContext(ctx);                       // the program prints from here on
//   lc::IgnoreCode(SetupOutputContext(ctx, &record, &caps), "kind and ruling are set");
//   ...
//   SetCurrentOutputContext(nullptr);
//   FreeOutputContext(&ctx);
#pragma once

#include "print/PrintRecord.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::uint16_t kPlateComposite = 0xFFFF;
inline constexpr std::uint16_t kPlateCyan = 0xFF20;
inline constexpr std::uint16_t kPlateBlack = 0xFF23;
inline constexpr std::uint16_t kPlateInk = 0xFF30;
inline constexpr lc::ErrCode kErrOutputContext = 0xFFFF;

struct OUTPUTCTX {
    std::int32_t kind = 1;
    std::int16_t page = 0;
    std::uint16_t plateColor = kPlateComposite;
    std::int32_t inkIndex = 0xFFFF;
    float ruling = 60.0f;
    PRINTREC* record = nullptr;          // borrowed
    const PRINTERCAPS* caps = nullptr;   // borrowed
    std::uint16_t flags = 0;             // 0x1 colour-managed output; 0x2 flag 2
    std::int32_t colorSourceId = 0;
};

// The colour engine's switches the context reads when it binds settings.
struct OutputColourSwitches {
    lc::ErrCode (*outputSwitch)(std::int16_t* on);
    lc::ErrCode (*printSwitch)(std::int16_t* on);
    lc::ErrCode (*engineState)(std::int16_t* on);
};
// Replaces the switches (null: the program's own); for tests.
void SetOutputColourSwitches(const OutputColourSwitches* switches);

// ---- The current context ---------------------------------------------------------------
OUTPUTCTX* CurrentOutputContext();
void SetCurrentOutputContext(OUTPUTCTX* ctx);
// Whether the program prints now (a context is current).
bool IsPrintingNow();

// ---- Life cycle ------------------------------------------------------------------------
// Allocates a context when *ctx is null (0x4000 when memory fails), then resets it: kind 1,
// plate and ink none, ruling 60.
[[nodiscard]] lc::ErrCode InitOutputContext(OUTPUTCTX** ctx);
void FreeOutputContext(OUTPUTCTX** ctx);
// Binds settings and capabilities (either may be null): the ruling from the record's ruling
// text, the kind from the open device (1 without settings or device), the colour-managed flag.
// kErrOutputContext without a context or when the colour engine cannot be asked (the rest is
// set by then).
[[nodiscard]] lc::ErrCode SetupOutputContext(OUTPUTCTX* ctx, PRINTREC* record,
                                             const PRINTERCAPS* caps);

// ---- Setters (nothing without a context) ---------------------------------------------------
void SetOutputPrintRec(OUTPUTCTX* ctx, PRINTREC* record);
void SetOutputPage(OUTPUTCTX* ctx, std::int16_t page);
// The plate and its ruling: a process plate's from the record's screen-set text (the number
// before "lpi", at least 40, 150 without one); another plate's from `spotRuling`, the screen
// ruling text of its colour or ink (150 when null or not a number).
void SetOutputPlate(OUTPUTCTX* ctx, std::uint16_t colorId, std::int32_t inkIndex,
                    const char* spotRuling);
void SetOutputImageMode(OUTPUTCTX* ctx, int mode);
void SetOutputContextFlag2(OUTPUTCTX* ctx, bool on);
void SetOutputKind(OUTPUTCTX* ctx, std::int32_t kind);
void SetOutputColorSourceId(OUTPUTCTX* ctx, std::int32_t id);

// ---- Getters (the answer for no context or no settings in brackets) -------------------------
std::int32_t GetOutputKind(const OUTPUTCTX* ctx);                  // [0]
std::int16_t GetOutputPage(const OUTPUTCTX* ctx);                  // [the current page]
std::int32_t GetOutputPlateColor(const OUTPUTCTX* ctx);            // [-1], -1 composite
std::int32_t IsOutputPlateInk(const OUTPUTCTX* ctx);               // [0xFFFF], 0xFFFF composite
float GetOutputRuling(const OUTPUTCTX* ctx);                       // [60]
// Kind 2: the record's resolution; else the device's (300 without one). [0xFFFF]
lc::ErrCode GetOutputResolution(const OUTPUTCTX* ctx, std::int16_t* x, std::int16_t* y);
std::int16_t GetOutputScale(const OUTPUTCTX* ctx);                 // [1000]
const char* GetOutputCapsText(const OUTPUTCTX* ctx);               // [null]
std::int32_t GetOutputColorSourceId(const OUTPUTCTX* ctx);         // [0]
bool IsCompositeOutput(const OUTPUTCTX* ctx);                      // [1]
bool IsCompositeNotToFile(const OUTPUTCTX* ctx);                   // [0]
bool IsTiledOutput(const OUTPUTCTX* ctx);
bool IsThumbnailOutput(const OUTPUTCTX* ctx);
bool IsSpreadOutput(const OUTPUTCTX* ctx);
bool IsOutputFileMode0(const OUTPUTCTX* ctx);
bool IsOutputFileMode2(const OUTPUTCTX* ctx);
bool IsOutputFileMode4(const OUTPUTCTX* ctx);
bool IsOutputFileMode6(const OUTPUTCTX* ctx);
bool IsOutputImageMode1(const OUTPUTCTX* ctx);
bool IsOutputImageMode2(const OUTPUTCTX* ctx);
bool IsOutputImageMode3(const OUTPUTCTX* ctx);
bool TestOutputFileFlag80(const OUTPUTCTX* ctx);                   // [1]
bool TestOutputFileFlag40Caps(const OUTPUTCTX* ctx);
bool TestOutputOptionFlag04(const OUTPUTCTX* ctx);
bool TestOutputOptionFlag20(const OUTPUTCTX* ctx);
bool TestOutputOptionFlag80(const OUTPUTCTX* ctx);
bool TestOutputPrintFlag40(const OUTPUTCTX* ctx);
bool TestOutputColorFlag200(const OUTPUTCTX* ctx);                 // [1]
bool TestOutputColorFlag400(const OUTPUTCTX* ctx);
bool TestOutputColorFlag800(const OUTPUTCTX* ctx);
bool TestOutputCapsFlag08(const OUTPUTCTX* ctx);
bool TestOutputCapsFlag800(const OUTPUTCTX* ctx);
bool IsOutputPSVersionAtLeast2016(const OUTPUTCTX* ctx);
bool IsOutputColorManaged(const OUTPUTCTX* ctx);
bool TestOutputContextFlag2(const OUTPUTCTX* ctx);
