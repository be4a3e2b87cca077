/*
 * Gathers formatted PostScript text in one process-wide buffer and passes it to the print device
 * or to a sink set in its place. Formatted text, raw bytes and file ranges all go through Append,
 * which calls MakeRoom, then SendOnce, then Send; direct blocks flush first and then call Send
 * themselves. The channel must be open before anything is written, and a device code travels back
 * up through each of these calls. The output scale at the end is separate state that does not
 * depend on the channel being open.
 */
#include "postscript/PSChannel.h"

#include "print/PrintDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The buffer holds the unsent text in [head, tail); writers append at tail. When the tail
// reaches the end, the block [head, tail) goes to the device; a partial send moves head on, and
// the rest is moved to the front only when room is needed.
struct Channel {
    bool open = false;
    std::vector<std::uint8_t> buffer;
    std::size_t head = 0;
    std::size_t tail = 0;
};

Channel& TheChannel()
{
    static Channel channel;
    return channel;
}

PSSink& Sink()
{
    static PSSink sink;
    return sink;
}

// The same scale in two forms: integer plus fraction/65536 for whole-number arithmetic, and
// floats. `device` leaves out the print scale, `output` includes it. The defaults amount to a
// scale of 1.
struct Scale {
    std::int16_t integer = 1;
    std::uint16_t fraction = 0;
    float device = 1.0f;
    float output = 1.0f;
};

Scale& TheScale()
{
    static Scale scale;
    return scale;
}

lc::ErrCode Send(const std::uint8_t* data, std::uint16_t count, std::uint16_t* taken)
{
    *taken = 0;
    const PSSink& sink = Sink();
    lc::ErrCode err = sink.send ? sink.send(sink.context, data, count, taken)
                                : SendPassthrough(data, count, taken);
    *taken = std::min(*taken, count);
    return err;
}

// Hands the unsent text to the device once: what it takes is dropped. A device that takes
// nothing and answers no code would keep a full buffer full for ever: that is a failure.
lc::ErrCode SendOnce(Channel& c)
{
    const std::size_t pending = c.tail - c.head;
    if (pending == 0)
        return lc::kNoErr;
    // The device call counts in 16 bits, while OpenPSChannel accepts larger buffers, so one call
    // offers at most 65,535 bytes.
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(pending, 0xFFFF));
    std::uint16_t taken = 0;
    const lc::ErrCode err = Send(c.buffer.data() + c.head, count, &taken);
    // Head moves before the code is looked at: bytes taken by a call that also failed are not sent
    // a second time.
    c.head += taken;
    if (c.head == c.tail)
        c.head = c.tail = 0;
    if (err != lc::kNoErr)
        return err;
    return taken == 0 ? kErrDeviceStalled : lc::kNoErr;
}

// Makes room for at least one byte at the tail.
lc::ErrCode MakeRoom(Channel& c)
{
    // With an 8-byte buffer that is full and a device that takes 5, head becomes 5 and the loop
    // runs again; the 3 bytes left move to the front, tail becomes 3 and 5 bytes are free. A
    // device that takes all 8 resets both to 0, which ends the loop without a move.
    while (c.tail == c.buffer.size()) {
        if (c.head > 0) {
            // The two ranges can overlap, which memcpy does not allow.
            std::memmove(c.buffer.data(), c.buffer.data() + c.head, c.tail - c.head);
            c.tail -= c.head;
            c.head = 0;
            break;
        }
        if (lc::ErrCode err = SendOnce(c); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Appends through the buffer; the first device code stops the copy.
lc::ErrCode Append(const std::uint8_t* data, std::size_t length)
{
    Channel& c = TheChannel();
    // This test must come before MakeRoom. A closed channel has a buffer of size 0 with tail 0,
    // which looks full but has nothing to send, so the loop there would not end.
    if (!c.open)
        return kErrNoPSChannel;
    while (length > 0) {
        if (lc::ErrCode err = MakeRoom(c); err != lc::kNoErr)
            return err;
        // A text longer than the free space is split wherever the buffer ends. If the device fails
        // midway, the pieces already copied stay buffered, so writing the whole text again would
        // repeat them.
        const std::size_t piece = std::min(length, c.buffer.size() - c.tail);
        std::memcpy(c.buffer.data() + c.tail, data, piece);
        c.tail += piece;
        data += piece;
        length -= piece;
    }
    return lc::kNoErr;
}

// ---- The format language ----

void AppendInteger(std::string* out, std::uint32_t slot, bool full, char conversion, int width)
{
    bool negative = false;
    std::uint32_t magnitude = 0;
    // Setting bit 0x20 folds upper case to lower, so X also prints its digits in lower case.
    const char c = static_cast<char>(conversion | 0x20);
    if (c == 'd') {
        // Without `full` the low half is sign-extended: slot 65535 prints as -1 with d and as
        // 65535 with u.
        const std::int32_t v =
            full ? static_cast<std::int32_t>(slot) : static_cast<std::int16_t>(slot & 0xFFFF);
        negative = v < 0;
        // Negating in unsigned arithmetic also covers the lowest 32-bit value, whose magnitude
        // 2147483648 has no signed form.
        magnitude = negative ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    } else {
        magnitude = full ? slot : (slot & 0xFFFF);
    }
    const unsigned base = c == 'x' ? 16 : c == 'o' ? 8 : 10;
    // The longest case is 32 bits in octal, 11 digits. They are produced last digit first and
    // written out in reverse below.
    char digits[16];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    // The minus sign counts towards the width: -5 in width 4 gives two blanks and "-5".
    const int used = n + (negative ? 1 : 0);
    if (width > used)
        out->append(static_cast<std::size_t>(width - used), ' ');
    if (negative)
        out->push_back('-');
    while (n > 0)
        out->push_back(digits[--n]);
}

void AppendFixed(std::string* out, double value, int precision)
{
    if (!std::isfinite(value)) {
        out->push_back('0');
        return;
    }
    // The limit keeps the text inside the array: the largest double has 309 digits before the
    // point, and the point, 40 decimals and the final null still fit in 400.
    precision = std::clamp(precision, 0, 40);
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", precision, std::fabs(value));
    std::string digits(text);
    const auto point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : digits.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Leading zeros go as well, so a value below 1 leaves `whole` empty. 0.5 at precision 6 is
    // "0.500000", becomes an empty whole and "5", and is written as "0.5".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // This is tested before the sign is written, so -0.0000001 at precision 6 comes out as "0" and
    // not "-0".
    if (whole.empty() && fraction.empty()) {
        out->push_back('0');
        return;
    }
    if (value < 0)
        out->push_back('-');
    out->append(whole.empty() ? "0" : whole);
    if (!fraction.empty()) {
        out->push_back('.');
        out->append(fraction);
    }
}

bool IsFlag(char c) { return c == '-' || c == '+' || c == '0' || c == ' ' || c == '#'; }

}  // namespace

// Send looks the sink up on each call, so text still buffered when the sink changes goes to the
// new one. The setting outlasts opening and closing the channel; `context` must stay valid as long
// as the sink is in use.
void SetPSSink(const PSSink& sink) { Sink() = sink; }

lc::ErrCode OpenPSChannel(std::size_t bufferSize)
{
    Channel& c = TheChannel();
    // Opening an open channel first closes it, which flushes the old text before the buffer is
    // replaced.
    if (c.open)
        ClosePSChannel();
    const std::size_t size = bufferSize == 0 ? kPSBufferSize : std::max<std::size_t>(bufferSize, 4);
    try {
        c.buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return kErrPSBufferAlloc;
    }
    // These are set only once the memory is there; after a failed allocation the channel stays
    // closed.
    c.head = c.tail = 0;
    c.open = true;
    return lc::kNoErr;
}

void ClosePSChannel()
{
    Channel& c = TheChannel();
    if (!c.open)
        return;
    // The flush has to come while `open` is still true, since FlushPSBuffer refuses a closed
    // channel. Text the device does not take here is dropped with the buffer.
    lc::IgnoreCode(FlushPSBuffer(), "the job's own end reported the device's code");
    c.open = false;
    c.buffer.clear();
    c.buffer.shrink_to_fit();
    c.head = c.tail = 0;
}

bool IsPSChannelOpen() { return TheChannel().open; }

lc::ErrCode FlushPSBuffer()
{
    Channel& c = TheChannel();
    if (!c.open)
        return kErrNoPSChannel;
    // The loop ends because a SendOnce that succeeds with text pending has moved head by at least
    // one byte.
    while (c.tail > c.head)
        if (lc::ErrCode err = SendOnce(c); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode WritePSData(const void* data, std::size_t length)
{
    return Append(static_cast<const std::uint8_t*>(data), length);
}

lc::ErrCode SendPSBlockDirect(const void* data, std::uint16_t length)
{
    // Earlier text goes out first, so the block keeps its place in the job. This call also refuses
    // a closed channel; a length of 0 amounts to a flush.
    if (lc::ErrCode err = FlushPSBuffer(); err != lc::kNoErr)
        return err;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        std::uint16_t taken = 0;
        const lc::ErrCode err = Send(bytes, length, &taken);
        if (err != lc::kNoErr)
            return err;
        if (taken == 0)
            return kErrDeviceStalled;
        bytes += taken;
        length = static_cast<std::uint16_t>(length - taken);
    }
    return lc::kNoErr;
}

lc::ErrCode WritePSFileRange(const char* path, std::uint32_t first, std::uint32_t last)
{
    if (!IsPSChannelOpen())
        return kErrNoPSChannel;
    std::ifstream in(path ? path : "", std::ios::binary | std::ios::ate);
    if (!in)
        return lc::kErrRefused;
    // The file was opened at its end, so the read position is its size.
    const auto size = static_cast<std::uint64_t>(in.tellg());
    // A range that starts past the end or runs backwards writes nothing and counts as success.
    if (size < first || (last != 0 && last < first))
        return lc::kNoErr;
    // Both ends are included: 100 to 199 is 100 bytes. As last 0 means the end of the file, 0 to 0
    // copies the whole file, not its first byte.
    const std::uint64_t count = last != 0 && last < size ? last - first + 1 : size - first;
    in.seekg(first);
    std::vector<char> piece(16384);
    for (std::uint64_t left = count; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, piece.size()));
        // `n` never exceeds what should be left, so a short read is a failure and not the normal
        // end. Pieces written before it stay in the job.
        if (!in.read(piece.data(), n))
            return lc::kErrRefused;
        if (lc::ErrCode err = WritePSData(piece.data(), static_cast<std::size_t>(n));
            err != lc::kNoErr)
            return err;
        left -= static_cast<std::uint64_t>(n);
    }
    return lc::kNoErr;
}

void PSFormatTo(std::string* out, const char* format, std::initializer_list<PSArg> args)
{
    const PSArg* next = args.begin();
    // Gives the arguments in order, then null once they run out; each conversion replaces null
    // with its own default.
    auto take = [&]() -> const PSArg* { return next != args.end() ? next++ : nullptr; };
    for (const char* p = format; p && *p;) {
        if (*p != '%') {
            const char* run = p;
            while (*p && *p != '%')
                ++p;
            out->append(run, static_cast<std::size_t>(p - run));
            continue;
        }
        ++p;
        while (IsFlag(*p))
            ++p;
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = std::min(width * 10 + (*p++ - '0'), 1000);
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9')
                precision = std::min(precision * 10 + (*p++ - '0'), 1000);
        }
        bool full = false;
        if (*p == 'l' || *p == 'L') {
            full = true;
            ++p;
        } else if (*p == 'h' || *p == 'H') {
            ++p;
        }
        const char conversion = *p;
        // A format that ends inside a conversion stops here, and the unfinished part prints
        // nothing.
        if (!conversion)
            break;
        ++p;
        switch (conversion | 0x20) {
        case 'd': case 'u': case 'x': case 'o': {
            const PSArg* a = take();
            // An argument of the wrong kind prints as 0 but is still used up, so the later ones
            // stay matched to their conversions.
            AppendInteger(out, a && a->kind == PSArg::Kind::Int ? a->slot : 0, full, conversion,
                          width);
            break;
        }
        case 'e': case 'f': case 'g': {
            const PSArg* a = take();
            const double v = !a ? 0.0
                             : a->kind == PSArg::Kind::Double ? a->value
                             : a->kind == PSArg::Kind::Int ? static_cast<std::int32_t>(a->slot)
                                                           : 0.0;
            AppendFixed(out, v, precision < 0 ? 6 : precision);
            break;
        }
        case 's': {
            const PSArg* a = take();
            const char* s = a && a->kind == PSArg::Kind::String ? a->text : nullptr;
            if (!s)
                s = "(null)";
            std::size_t n = std::strlen(s);
            if (precision >= 0)
                n = std::min(n, static_cast<std::size_t>(precision));
            out->append(s, n);
            break;
        }
        default:
            // No argument is taken, so "%%" writes one percent sign and leaves the next argument
            // for the next conversion.
            out->push_back(conversion);
            break;
        }
    }
}

lc::ErrCode PSFormat(const char* format, std::initializer_list<PSArg> args)
{
    if (!IsPSChannelOpen())
        return kErrNoPSChannel;
    // One line of text at a time is small: format it beside the buffer, then append.
    thread_local std::string text;
    // Clearing normally keeps the string's memory, so later lines on the same thread can reuse it.
    text.clear();
    PSFormatTo(&text, format, args);
    return WritePSText(text);
}

// At 600 dots, 1440 units and scale 1000 the quotient is 0 and the remainder 600,000 of 1,440,000.
// Times 65535 that gives 27306.25, so integer is 0 and fraction 27306. Zero units count as 1 to
// avoid dividing by zero.
void SetPSOutputScale(std::uint16_t resolution, std::uint16_t unitsPerInch, std::uint16_t scale)
{
    Scale& s = TheScale();
    const std::uint64_t divisor = std::uint64_t{unitsPerInch ? unitsPerInch : 1u} * 1000u;
    const std::uint64_t product = std::uint64_t{resolution} * scale;
    const std::uint64_t q = product / divisor;
    const std::uint64_t m = product % divisor;
    const std::uint64_t scaled = m * 65535u;
    std::uint64_t word = (q << 16) + scaled / divisor;
    // Rounds half up. The remainder is below the divisor, so the fraction reaches 65535 at most
    // and never carries into the integer part.
    if ((scaled % divisor) * 2 >= divisor)
        ++word;
    s.integer = static_cast<std::int16_t>(word >> 16);
    s.fraction = static_cast<std::uint16_t>(word & 0xFFFF);
    s.device = static_cast<float>(resolution) / static_cast<float>(unitsPerInch ? unitsPerInch : 1);
    s.output = s.device * static_cast<float>(scale) / 1000.0f;
}

std::int32_t ScalePSCoord(std::int16_t value)
{
    const Scale& s = TheScale();
    // The fraction is applied to the magnitude and the sign put back at the end, so that both
    // signs round alike. With fraction 27306, 1440 gives 599 and a remainder above one half, hence
    // 600, and -1440 gives -600.
    const std::uint32_t magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
    const std::uint32_t f = magnitude * s.fraction;
    const std::int32_t g = static_cast<std::int32_t>((f >> 16) + ((f & 0xFFFF) >= 0x8000 ? 1 : 0));
    const std::int32_t whole = static_cast<std::int32_t>(value) * s.integer;
    return value >= 0 ? whole + g : whole - g;
}

std::uint32_t MulPSFixed(std::uint16_t value, std::int16_t integer, std::uint16_t fraction)
{
    const std::uint32_t f = std::uint32_t{value} * fraction;
    // Value 3 with integer -1 and fraction 0x8000 gives -3 + 1 + 1 = -1, returned as its unsigned
    // 32-bit pattern.
    return static_cast<std::uint32_t>(value * integer) + (f >> 16) + ((f & 0xFFFF) >= 0x8000 ? 1 : 0);
}

std::uint32_t GetPSFixedScale()
{
    const Scale& s = TheScale();
    // The integer part goes through 16 unsigned bits first, so a negative one cannot spread its
    // sign beyond the upper half. A scale of 1 and two thirds reads 0x0001AAAA.
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(s.integer)) << 16) | s.fraction;
}

float GetPSDeviceScale() { return TheScale().device; }
float GetPSOutputScale() { return TheScale().output; }
