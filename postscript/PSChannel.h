// The one output channel every PostScript writer appends to, its own small printf, and the
// job's output scale.
//
//   if (lc::ErrCode err = OpenPSChannel(); err != lc::kNoErr) return err;
//   lc::ErrCode err = PSPrintf("%d %d %s\n", x, y, "moveto");   // formatted into the buffer
//   ...
//   ClosePSChannel();                                            // the final flush
//
// The channel collects text in one buffer of up to 65,515 bytes and hands it to the device
// (SendPassthrough of print/PrintDevice.h, or the sink a test sets) when the buffer is full and
// on a flush. A device takes all of a block or answers a code; the channel still copes with one
// that takes part of a block (the rest stays in order at the front) or nothing (a failure, not a
// wait). A device code stops the write in progress and is answered; the unsent text stays.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

inline constexpr lc::ErrCode kErrNoPSChannel = 5903;     // no channel is open
inline constexpr lc::ErrCode kErrPSBufferAlloc = 16385;  // no memory for the buffer
inline constexpr lc::ErrCode kErrDeviceStalled = 5218;   // the device took nothing, said nothing
inline constexpr std::size_t kPSBufferSize = 65515;

// Where the channel's blocks go. Null `send`: the open print device.
struct PSSink {
    lc::ErrCode (*send)(void* context, const std::uint8_t* data, std::uint16_t count,
                        std::uint16_t* taken) = nullptr;
    void* context = nullptr;
};
// Replaces the sink (for tests); the default one again with {}.
void SetPSSink(const PSSink& sink);

// `bufferSize` 0: the full size; a smaller buffer (at least 4 bytes) for tests.
[[nodiscard]] lc::ErrCode OpenPSChannel(std::size_t bufferSize = 0);
void ClosePSChannel();
bool IsPSChannelOpen();
// Hands everything buffered to the device: 0, kErrNoPSChannel or the device's code.
[[nodiscard]] lc::ErrCode FlushPSBuffer();

// Appends bytes; kErrNoPSChannel or the device's code met while making room.
[[nodiscard]] lc::ErrCode WritePSData(const void* data, std::size_t length);
[[nodiscard]] inline lc::ErrCode WritePSText(std::string_view text)
{
    return WritePSData(text.data(), text.size());
}
// Hands a block straight to the device, past the buffer (after flushing what is buffered).
[[nodiscard]] lc::ErrCode SendPSBlockDirect(const void* data, std::uint16_t length);
// Copies bytes first..last of a file into the job (last 0 or beyond the end: to the end);
// kErrNoPSChannel, or kErrRefused when the file cannot be opened or read.
[[nodiscard]] lc::ErrCode WritePSFileRange(const char* path, std::uint32_t first,
                                           std::uint32_t last);

// ---- PSPrintf ---------------------------------------------------------------------------
// One argument slot: a 32-bit integer, a double or a string.
struct PSArg {
    enum class Kind : std::uint8_t { Int, Double, String } kind;
    std::uint32_t slot = 0;
    double value = 0;
    const char* text = nullptr;

    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    PSArg(T v) : kind(Kind::Int), slot(static_cast<std::uint32_t>(v)) {}
    PSArg(double v) : kind(Kind::Double), value(v) {}
    PSArg(float v) : kind(Kind::Double), value(v) {}
    PSArg(const char* s) : kind(Kind::String), text(s) {}
    PSArg(char* s) : kind(Kind::String), text(s) {}
};

// The format language: flags (- + 0 space #) are read and have no effect; a width; a precision
// after "."; "l"/"L" makes an integer take all 32 bits of its slot, else ("h", "H" or none)
// only the low 16; d u x o (any case) as integers: 0 is width-1 blanks and "0", others are
// right-aligned in the width; e f g all print a fixed-point decimal with the precision's digits
// (6 unset), trailing zeros dropped, never an exponent, "0" when no digit is left (and for a
// value that is not finite); s a string ("(null)" for null, the precision limits it); any other
// letter, "%" included, is written as it is. An argument a conversion lacks reads as 0.
[[nodiscard]] lc::ErrCode PSFormat(const char* format, std::initializer_list<PSArg> args);
// Formats into `out` instead of the channel (the same language).
void PSFormatTo(std::string* out, const char* format, std::initializer_list<PSArg> args);

template <class... A>
[[nodiscard]] lc::ErrCode PSPrintf(const char* format, const A&... args)
{
    return PSFormat(format, {PSArg(args)...});
}

// ---- Output scale -----------------------------------------------------------------------
// Device resolution, units per inch (1440) and the print scale in thousandths.
void SetPSOutputScale(std::uint16_t resolution, std::uint16_t unitsPerInch, std::uint16_t scale);
std::int32_t ScalePSCoord(std::int16_t value);
std::uint32_t MulPSFixed(std::uint16_t value, std::int16_t integer, std::uint16_t fraction);
std::uint32_t GetPSFixedScale();
float GetPSDeviceScale();
float GetPSOutputScale();
