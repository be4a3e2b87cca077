/*
 * Converts text between UTF-8 and a code page with iconv, and keeps the process-wide system code
 * page. Both conversions empty *out, open a Converter and hand Run a callback that appends the
 * substitute for bad input and says how far to skip. UTF-8 input is validated first, so the
 * callback there deals with characters the code page lacks. The conversions use the code page
 * passed in, not the system setting.
 */
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>

namespace lc {
namespace {

// The initialiser runs once, on the first call from either the getter or the setter. A value set
// later therefore stays, and later changes to the environment have no effect.
std::uint32_t& SystemCodePageSlot()
{
    static std::uint32_t codePage = [] {
        const char* text = std::getenv("LC65K_CODEPAGE");
        if (text && *text) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(text, &end, 10);
            // The whole text must be a decimal number from 1 to 65535: "949" counts, while "949x",
            // "0" and "70000" give the default.
            if (end && *end == '\0' && value > 0 && value < 0x10000)
                return static_cast<std::uint32_t>(value);
        }
        return kDefaultCodePage;
    }();
    return codePage;
}

std::string IconvName(std::uint32_t codePage)
{
    if (codePage == kCodePageUtf8)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

// Owns an iconv descriptor for the length of one conversion.
class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : m_cd(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~Converter()
    {
        if (IsOpen())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1, not null; the destructor relies on this test to avoid
    // closing a descriptor that was never opened.
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`, calling onBadInput(remaining input) whenever a sequence cannot be
    // converted; it answers how many input bytes to skip and appends a substitute to out.
    template <typename OnBad>
    void Run(std::string_view in, std::string* out, OnBad&& onBadInput)
    {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            // Appended before the result is examined: iconv may have converted part of the input
            // before stopping, and those bytes must precede any substitute.
            out->append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            // Only the buffer is full. iconv has already advanced src and srcLeft, so the next
            // round carries on from there.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: an unconvertible or truncated sequence. A failure with nothing
            // left to read (some converters end so) takes no substitute and ends the run.
            if (srcLeft == 0)
                break;
            // Skipping at least one byte guarantees progress; skipping at most srcLeft keeps the
            // unsigned count from wrapping.
            const std::size_t skip =
                std::min(std::max<std::size_t>(onBadInput(std::string_view(src, srcLeft), out), 1),
                         srcLeft);
            src += skip;
            srcLeft -= skip;
        }
        // A null input makes iconv write whatever returns a stateful encoding to its initial shift
        // state.
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out->append(buffer, static_cast<std::size_t>(dst - buffer));
    }

private:
    iconv_t m_cd;
};

// Judges by the lead byte alone, which suffices for validated text; a stray continuation byte
// would count as 4.
std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    return 4;
}

}  // namespace

std::uint32_t GetSystemCodePage()
{
    return SystemCodePageSlot();
}

void SetSystemCodePage(std::uint32_t codePage)
{
    SystemCodePageSlot() = codePage;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t value;
        std::size_t length;
        // Leads C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so
        // they fall through to the refusal.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Catches what the lead byte cannot show: E0 9F BF decodes to 0x7FF, below the three-byte
        // minimum 0x800, and ED A0 80 to the surrogate 0xD800.
        const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

ErrCode Utf8ToCodePage(std::string_view utf8, std::uint32_t codePage, std::string* out)
{
    out->clear();
    if (!IsValidUtf8(utf8))
        return Fail(kErrRefused);
    if (codePage == kCodePageUtf8) {
        out->assign(utf8);
        return kNoErr;
    }
    Converter converter(IconvName(codePage), "UTF-8");
    if (!converter.IsOpen())
        return Fail(kErrRefused);
    converter.Run(utf8, out, [](std::string_view rest, std::string* text) {
        text->push_back('?');
        // Skips the whole character, so a missing three-byte one leaves a single '?' instead of
        // three.
        const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(rest[0]));
        return length < rest.size() ? length : rest.size();
    });
    return kNoErr;
}

ErrCode CodePageToUtf8(std::string_view bytes, std::uint32_t codePage, std::string* out)
{
    out->clear();
    Converter converter("UTF-8", IconvName(codePage));
    if (!converter.IsOpen())
        return Fail(kErrRefused);
    // Only one byte is skipped before iconv tries again, so a bad sequence may yield several
    // U+FFFD, but a valid character right after it is kept.
    converter.Run(bytes, out, [](std::string_view, std::string* text) {
        text->append("\xEF\xBF\xBD");
        return std::size_t{1};
    });
    return kNoErr;
}

}  // namespace lc
