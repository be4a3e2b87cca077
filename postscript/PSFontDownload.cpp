/*
 * Reads a Type 1 font file into memory, turns it into plain text that a PostScript job can carry,
 * and writes it between resource comments. Reading and conversion are complete before the first
 * byte goes to the channel, so a damaged file cannot leave half a font in the job.
 */
#include "postscript/PSFontDownload.h"

#include "postscript/PSChannel.h"
#include "postscript/PSText.h"
#include "postscript/PageDispatch.h"

#include <fstream>
#include <iterator>

namespace {

constexpr unsigned char kSegmentMark = 0x80;
constexpr unsigned char kSegmentAscii = 1;
constexpr unsigned char kSegmentBinary = 2;
constexpr unsigned char kSegmentEnd = 3;

// The file is opened at its end, so the first position read is its size. A null path, an empty
// file and one above kMaxFontFileBytes are all refused before any buffer is allocated.
bool ReadFile(const char* path, std::string* out)
{
    std::ifstream in(path ? path : "", std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxFontFileBytes)
        return false;
    out->resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out->data(), size));
}

}  // namespace

bool Type1FontText(std::string_view file, std::string* out)
{
    // The text grows in a local string and is moved out at the end, so `*out` is unchanged when
    // the result is false.
    std::string text;
    if (file.size() >= 2 && file[0] == '%' && file[1] == '!') {
        text.assign(file);
    } else {
        std::size_t at = 0;
        bool ended = false;
        while (!ended) {
            // Each segment needs at least its mark and type. A file that runs out without an end
            // segment fails here, too.
            if (at + 2 > file.size() || static_cast<unsigned char>(file[at]) != kSegmentMark)
                return false;
            const auto type = static_cast<unsigned char>(file[at + 1]);
            if (type == kSegmentEnd) {
                ended = true;
                break;
            }
            if ((type != kSegmentAscii && type != kSegmentBinary) || at + 6 > file.size())
                return false;
            // The length is four bytes, lowest first: 00 02 00 00 is 512.
            std::uint32_t length = 0;
            for (int i = 3; i >= 0; --i)
                length = (length << 8) | static_cast<unsigned char>(file[at + 2 + i]);
            at += 6;
            // `at` is no larger than the file's size here, so the subtraction cannot wrap, as
            // adding an oversized length to `at` might.
            if (length > file.size() - at)
                return false;
            const std::string_view part = file.substr(at, length);
            if (type == kSegmentAscii)
                text.append(part);
            else {
                // The hex digits must not run on from the last word of the clear text.
                if (!text.empty() && text.back() != '\n' && text.back() != '\r')
                    text.push_back('\n');
                PSDataLines lines(PSDataLines::Kind::Hex);
                lines.Append({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()},
                             &text);
                lines.Finish(&text);
            }
            at += length;
        }
        // A file with nothing but an end segment is no font; the test also guarantees a last
        // character for the check below.
        if (text.empty())
            return false;
    }
    // Keeps the closing resource comment at the start of a line.
    if (text.back() != '\n' && text.back() != '\r')
        text.push_back('\n');
    *out = std::move(text);
    return true;
}

lc::ErrCode DownloadType1Font(const char* path, std::string_view psName, bool* sent)
{
    if (sent)
        *sent = false;
    std::string file;
    std::string font;
    if (!ReadFile(path, &file) || !Type1FontText(file, &font)) {
        RaisePSWarning(PSWarning::FontSubstituted);
        return lc::kNoErr;
    }
    std::string name;
    AppendDSCText(psName, &name, 200);
    lc::ErrCode err = PSPrintf("%s %s\n", "%%BeginResource: font", name.c_str());
    if (err == lc::kNoErr)
        err = WritePSText(font);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "%%EndResource");
    // Set only when the closing comment is written as well; if the channel fails midway, the error
    // is returned and `*sent` stays false.
    if (err == lc::kNoErr && sent)
        *sent = true;
    return err;
}
