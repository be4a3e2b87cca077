/*
 * Writes a CMYK picture as a DCS export: a composite EPS whose comments point to four grey plate
 * EPSs, one for each process ink. ExportDcsFile checks the request and builds the plates and the
 * composite in memory, so a cancel or failure up to that point touches no file. It then either
 * joins everything into one file, patching each plate's offset and length into the composite, or
 * writes four plate files followed by the composite. Plates and composite share the same header,
 * image and data helpers, which must be given the same hex choice and the same size in points.
 */
#include "exchange/images/DcsExport.h"

#include "exchange/images/ImageExport.h"
#include "platform/base/DurableWrite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

using lc::image::Image;
using lc::image::PixelMode;

namespace {

// In the order of the picture's planes: index i picks the plane, its name, its plate file and its
// comment line alike.
constexpr const char* kPlateNames[4] = {"Cyan", "Magenta", "Yellow", "Black"};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A result over 511 characters is cut. Header joins the title, the creator and the extra comments
// by string addition, outside this limit.
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string NameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// One plane (0-3) of a CMYK picture, or all four (plane -1), as image data: binary, or
// hexadecimal text in lines of 78 digits, ended by '>'.
void AppendData(const Image& picture, int plane, bool hex, std::string* out)
{
    // Reads four bytes for each pixel without checking the buffer, so the picture must hold width
    // x height x 4 bytes.
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    const std::uint8_t* p = picture.pixels.data();
    std::size_t column = 0;
    auto put = [&](std::uint8_t v) {
        if (!hex) {
            out->push_back(static_cast<char>(v));
            return;
        }
        out->push_back(kDigits[v >> 4]);
        out->push_back(kDigits[v & 15]);
        // Each byte adds two digits, so a line holds 39 bytes and no byte is split across lines.
        if ((column += 2) >= 78) {
            out->push_back('\n');
            column = 0;
        }
    };
    // The composite keeps the four bytes of a pixel together, as DeviceCMYK takes 0 for no ink. A
    // plate is DeviceGray, where 0 is black, so an ink value of 200 is written as 55 and no ink as
    // 255, white.
    for (std::size_t i = 0; i < pixels; ++i) {
        if (plane < 0) {
            for (int c = 0; c < 4; ++c)
                put(p[i * 4 + c]);
        } else {
            put(static_cast<std::uint8_t>(255 - p[i * 4 + plane]));  // the plate shows ink dark
        }
    }
    // The '>' ends the data for ASCIIHexDecode; without it the filter would read on into the
    // PostScript that follows.
    if (hex)
        out->append(">\n");
}

struct Geometry {
    double width72 = 0, height72 = 0;  // points
};

std::string Header(const std::string& title, const char* creator, const Geometry& g,
                   const char* extra)
{
    std::string h = "%!PS-Adobe-3.0 EPSF-3.0\n";
    if (!title.empty())
        h += "%%Title: " + DscText(title) + "\n";
    h += std::string("%%Creator: ") + creator + "\n";
    // Rounded up to whole points so that the box covers the picture: a width of 100.2 gives 101,
    // while the next line keeps the fraction.
    h += Format("%%%%BoundingBox: 0 0 %d %d\n", int(std::ceil(g.width72)), int(std::ceil(g.height72)));
    h += Format("%%%%HiResBoundingBox: 0 0 %g %g\n", g.width72, g.height72);
    // Must end with a newline, since the end of the comments follows directly.
    h += extra;
    h += "%%EndComments\n";
    return h;
}

// The image operator of one picture (composite: DeviceCMYK; plate: DeviceGray) scaled to the
// bounding box; the data follows the line.
std::string ImageProlog(const Image& picture, bool composite, bool hex, const Geometry& g)
{
    // The picture fills the unit square, scaled to its size in points; the negative height in the
    // matrix puts the first row at the top. Data is read from right behind the newline after
    // image, so nothing may come between this text and AppendData's output.
    return Format("gsave %g %g scale /Device%s setcolorspace\n"
                  "<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 /Decode [%s]\n"
                  "   /ImageMatrix [%d 0 0 -%d 0 %d] /DataSource currentfile%s >> image\n",
                  g.width72, g.height72, composite ? "CMYK" : "Gray", picture.width,
                  picture.height, composite ? "0 1 0 1 0 1 0 1" : "0 1", picture.width,
                  picture.height, picture.height, hex ? " /ASCIIHexDecode filter" : "");
}

lc::ErrCode Publish(const std::string& path, const std::string& bytes)
{
    if (lc::WriteFileDurably(path, bytes.data(), bytes.size(), 0666,
                             &lc::image::ImageWriteFaults()) != lc::kNoErr)
        return lc::Fail(lc::image::kErrImageWrite);
    return lc::kNoErr;
}

}  // namespace

// Takes the first character of up to three words, in capitals: "Dark Sea Green" gives DSG and
// "Cyan" gives C. A word that starts with neither a letter nor a digit adds nothing, and a name
// that yields nothing gives P. The four process names give C, M, Y and B, so their plate files do
// not collide.
std::string PlateSuffix(const std::string& plateName)
{
    std::string suffix;
    bool wordStart = true;
    for (const char c : plateName) {
        if (c == ' ' || c == '\t') {
            wordStart = true;
            continue;
        }
        if (wordStart && suffix.size() < 3 && std::isalnum(static_cast<unsigned char>(c)))
            suffix.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        wordStart = false;
    }
    return suffix.empty() ? "P" : suffix;
}

std::string DscText(const std::string& text)
{
    // The rules of the PostScript job's DSC texts (postscript/PSText), which this floor cannot
    // reach.
    auto special = [](unsigned char c) { return c < 0x20 || c == 0x7F || c == '\\' || c == '(' || c == ')'; };
    // Text that passes goes out unchanged. An empty text becomes (), and a space at either end
    // forces the parentheses, which mark where the text begins and ends.
    const bool plain = !text.empty() && text.front() != '(' && text.front() != ' ' &&
                       text.back() != ' ' &&
                       std::none_of(text.begin(), text.end(),
                                    [&](char c) { return special(static_cast<unsigned char>(c)); });
    if (plain)
        return text;
    std::string out = "(";
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up do not compare as negative and get escaped as
        // control characters. A tab becomes \011.
        const auto u = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += Format("\\%03o", u);
        } else {
            out += c;
        }
    }
    return out + ")";
}

std::vector<std::string> DcsPlatePaths(const std::string& path)
{
    std::vector<std::string> paths;
    // At most 255 bytes of the path are kept before the suffix is added: out.eps gives out.eps.C,
    // out.eps.M, out.eps.Y and out.eps.B.
    const std::string base = path.substr(0, std::min<std::size_t>(path.size(), 255));
    for (const char* name : kPlateNames)
        paths.push_back(base + "." + PlateSuffix(name));
    return paths;
}

lc::ErrCode ExportDcsFile(const DcsRequest& request, const ImageExportOptions& options)
{
    if (IsExportSource(request.path, request.sourcePath))
        return lc::Fail(kErrExportSameFile);
    const Image* picture = request.picture;
    // The exact size check is what lets AppendData index the pixels without bounds checks.
    if (!picture || picture->mode != PixelMode::Cmyk || picture->planes != 4 ||
        picture->width <= 0 || picture->height <= 0 ||
        picture->pixels.size() != std::size_t(picture->width) * std::size_t(picture->height) * 4)
        return lc::Fail(kErrDcsNoColourSource);
    // Both flags work by absence: bit 0x02 clear means one file, bit 0x01 clear means hexadecimal
    // data.
    const bool single = (options.dcsFlags & 0x02) == 0;
    const bool hex = (options.dcsFlags & 0x01) == 0;
    const auto cancelled = [&] { return request.cancelled && request.cancelled(); };
    Geometry g;
    // 1200 pixels at 300 per inch make 288 points; without a positive resolution a pixel counts as
    // one point.
    g.width72 = picture->width / (request.xResolution > 0 ? request.xResolution : 72) * 72;
    g.height72 = picture->height / (request.yResolution > 0 ? request.yResolution : 72) * 72;
    const std::vector<std::string> platePaths = DcsPlatePaths(request.path);
    try {
        // The plates' PostScript.
        std::vector<std::string> plates(4);
        for (int i = 0; i < 4; ++i) {
            if (cancelled())
                return kErrDcsCancelled;
            // In a single file the plates have no names of their own, so the title is the source's
            // name plus the ink, or is left out when the source has no name.
            const std::string title = single ? (request.sourceName.empty() ? std::string()
                                                                           : request.sourceName + "." + kPlateNames[i])
                                             : NameOf(platePaths[i]);
            std::string& ps = plates[i];
            // Format turns the doubled percent sign into one, so this line starts with %ImageData,
            // unlike the DSC lines. Its last number is 2 for hexadecimal data and 1 for binary.
            ps = Header(title, request.creator.c_str(), g,
                        Format("%%ImageData: %d %d 8 1 0 %d %d \"OPIimage\"\n", picture->width,
                               picture->height, picture->width, hex ? 2 : 1).c_str());
            ps += "%%BeginSetup\n%%EndSetup\n";
            ps += ImageProlog(*picture, false, hex, g);
            AppendData(*picture, i, hex, &ps);
            ps += "grestore\n%%Trailer\n%%EOF\n";
        }
        // The composite's comments, with its plate lines (offsets filled in below).
        std::string extra = "%%DocumentProcessColors: Cyan Magenta Yellow Black\n";
        // The zeros hold 21 characters open for the offset and length. Filling them in later at
        // the same width leaves the composite's size, and with it the offsets, unchanged.
        for (int i = 0; i < 4; ++i)
            extra += single ? Format("%%%%PlateFile: (%s) EPS #%10u %10u\n", kPlateNames[i], 0u, 0u)
                            : Format("%%%%PlateFile: (%s) EPS Local %s\n", kPlateNames[i],
                                     DscText(NameOf(platePaths[i])).c_str());
        extra += Format("%%ImageData: %d %d 8 4 0 %d %d \"IMcmykimage\"\n", picture->width,
                        picture->height, picture->width, hex ? 2 : 1);
        std::string composite = Header(request.sourceName, request.creator.c_str(), g, extra.c_str());
        composite += "%%BeginSetup\n%%EndSetup\n";
        // Value 2 shows a reduced picture and 3 the full one; with other values the composite has
        // comments but no image.
        if (options.dcsComposite == 2 || options.dcsComposite == 3) {
            const Image* shown = picture;
            Image reduced;
            const double resolution = std::max(request.xResolution, request.yResolution);
            // The divisor that brings the resolution near 72: 300 gives 336.5 / 72, cut to 4, so
            // 75 pixels per inch; 72 gives 1, no reduction; 1200 gives 17, held to 16.
            const int d = std::clamp(static_cast<int>((resolution + 0.5 + 36) / 72), 1, 16);
            if (options.dcsComposite == 2 && d > 1) {
                const auto w = static_cast<std::uint32_t>(std::max(1, picture->width / d));
                const auto h = static_cast<std::uint32_t>(std::max(1, picture->height / d));
                if (lc::ErrCode err = ResampleRect(*picture, 0, 0, picture->width, picture->height,
                                                   w, h, &reduced);
                    err != lc::kNoErr)
                    return err;
                shown = &reduced;
            }
            // The size in points is still the full picture's, so a reduced image fills the same
            // box.
            composite += ImageProlog(*shown, true, hex, g);
            AppendData(*shown, -1, hex, &composite);
            composite += "grestore\n";
        }
        composite += "%%Trailer\n%%EOF\n";
        if (cancelled())
            return kErrDcsCancelled;
        if (single) {
            // The plates follow the composite; each plate line gets its offset and length.
            std::size_t line = composite.find("%%PlateFile:");
            // Offsets count from the start of the file. With a composite of 900 bytes and plates
            // of 5000, they are 900, 5900, 10900 and 15900.
            std::size_t offset = composite.size();
            for (int i = 0; i < 4; ++i) {
                const std::string field = Format("%10u %10u", static_cast<unsigned>(offset),
                                                 static_cast<unsigned>(plates[i].size()));
                const std::size_t hash = composite.find('#', line);
                // A 32-bit number has at most ten digits, so the field replaces exactly the
                // characters held open after the '#'.
                composite.replace(hash + 1, field.size(), field);
                offset += plates[i].size();
                line = composite.find("%%PlateFile:", hash);
            }
            for (const std::string& plate : plates)
                composite += plate;
            return Publish(request.path, composite);
        }
        // Plates first, then the composite that names them; a failure takes back the plates.
        std::size_t written = 0;
        lc::ErrCode err = lc::kNoErr;
        // The break skips the increment, so written counts just the plates that reached the disk.
        for (; written < plates.size() && err == lc::kNoErr; ++written) {
            err = cancelled() ? kErrDcsCancelled : Publish(platePaths[written], plates[written]);
            if (err != lc::kNoErr)
                break;
        }
        if (err == lc::kNoErr)
            err = cancelled() ? kErrDcsCancelled : Publish(request.path, composite);
        if (err != lc::kNoErr) {
            std::error_code error;
            // When the composite itself fails, written is 4 and all the plates go. A failed
            // removal is ignored, and the caller gets the first error.
            for (std::size_t j = 0; j < written; ++j)
                std::filesystem::remove(platePaths[j], error);
            return err;
        }
        return lc::kNoErr;
    } catch (const std::bad_alloc&) {
        return lc::Fail(lc::kErrNoMemory);
    }
}
