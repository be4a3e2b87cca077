/*
 * Finds the PostScript section of an EPS, reads the bounding box and custom colours from its
 * comments, and turns the box into a rectangle in twips. ParseEps works on bytes in memory and
 * ReadEpsFile on selected parts of a file; both locate the section through the binary header or
 * the "%!PS" signature, then give its text to ReadComments. Each builds a local EpsInfo and moves
 * it to the caller only on success, so a failed read leaves the output untouched. EpsExtentTwips
 * is a separate later step that needs the box found by either.
 */
#include "exchange/filters/EpsFile.h"

#include "platform/base/ByteOrder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// Also the lowest offset a section may have, since none may overlap the header.
constexpr std::size_t kBinaryHeaderSize = 30;

bool IsBinaryHeader(const std::uint8_t* data, std::size_t size)
{
    return size >= 4 && data[0] == 0xC5 && data[1] == 0xD0 && data[2] == 0xD3 && data[3] == 0xC6;
}

// The sections of a binary header checked against the file's size: each lies inside it.
lc::ErrCode ReadBinaryHeader(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                             EpsInfo* out)
{
    // The signature test needs just four bytes, so inputs of 4 to 29 bytes get this far and must
    // stop before the loads below.
    if (headSize < kBinaryHeaderSize)
        return lc::Fail(kErrEpsDamaged);
    // Offset and length pairs in the order PostScript, metafile, TIFF, widened to 64 bits for
    // comparison with the file size.
    const std::uint64_t sections[3][2] = {{lc::LoadLE32(head + 4), lc::LoadLE32(head + 8)},
                                          {lc::LoadLE32(head + 12), lc::LoadLE32(head + 16)},
                                          {lc::LoadLE32(head + 20), lc::LoadLE32(head + 24)}};
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t offset = sections[i][0];
        const std::uint64_t length = sections[i][1];
        // A preview of length 0 is absent, so its offset is not checked. The PostScript section
        // gets no such exemption.
        if (i > 0 && length == 0)
            continue;
        // The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes,
        // offset 900 with length 200 fails because 200 > 100.
        if (offset < kBinaryHeaderSize || offset > fileSize || length > fileSize - offset)
            return lc::Fail(kErrEpsDamaged);
    }
    if (sections[0][1] == 0)
        return lc::Fail(kErrEpsDamaged);
    out->binaryHeader = true;
    out->psOffset = sections[0][0];
    out->psLength = sections[0][1];
    // Preview offsets mean something only when their length is not 0.
    out->wmfOffset = sections[1][0];
    out->wmfLength = sections[1][1];
    out->tiffOffset = sections[2][0];
    out->tiffLength = sections[2][1];
    return lc::kNoErr;
}

// The values of one comment line: numbers and parenthesised strings, in order.
struct DscValue {
    bool isString = false;
    double number = 0;
    std::string text;
};

// Splits on blanks and on opening parentheses: "0.5 0 1 0 (Deep Blue)" gives four numbers and the
// string "Deep Blue".
std::vector<DscValue> SplitValues(std::string_view s)
{
    std::vector<DscValue> values;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '(') {
            DscValue v;
            v.isString = true;
            int depth = 1;
            // Balanced inner parentheses stay in the text and only the outermost pair is dropped.
            // An unclosed string runs to the end of the line.
            for (++i; i < s.size() && depth > 0; ++i) {
                char ch = s[i];
                // An escaped character is taken as it stands and does not change the depth, which
                // undoes what Quoted does when colours are stored.
                if (ch == '\\' && i + 1 < s.size()) {
                    ch = s[++i];
                } else if (ch == '(') {
                    ++depth;
                } else if (ch == ')' && --depth == 0) {
                    continue;
                }
                v.text.push_back(ch);
            }
            values.push_back(std::move(v));
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '(')
                ++i;
            const std::string word(s.substr(start, i - start));
            DscValue v;
            char* end = nullptr;
            v.number = std::strtod(word.c_str(), &end);
            // The whole word must be a finite number. "12pt", "inf" and "nan" become strings, so
            // later arithmetic and clamping see finite values only.
            if (end == word.c_str() || *end != '\0' || !std::isfinite(v.number)) {
                v.isString = true;
                v.text = word;
            }
            values.push_back(std::move(v));
        }
    }
    return values;
}

// A %%BoundingBox comment's four numbers; false for anything else.
bool TakeBox(std::string_view values, EpsInfo* out)
{
    // "(atend)" yields a single string and is refused here, with the output unchanged;
    // ReadComments then looks for the deferral.
    const auto v = SplitValues(values);
    if (v.size() != 4 || v[0].isString || v[1].isString || v[2].isString || v[3].isString)
        return false;
    out->hasBoundingBox = true;
    out->x1 = v[0].number, out->y1 = v[1].number;
    out->x2 = v[2].number, out->y2 = v[3].number;
    return true;
}

// The pointer goes into the vector and is good only until another colour is added. A name already
// present gives its existing entry, so names stay unique.
EpsColor* ColorNamed(EpsInfo* out, const std::string& name, bool add)
{
    for (EpsColor& c : out->colors)
        if (c.name == name)
            return &c;
    if (!add)
        return nullptr;
    out->colors.push_back(EpsColor{});
    out->colors.back().name = name;
    return &out->colors.back();
}

// Definitions seen before or after the list of names: kept aside until the end.
struct ColorDefinition {
    std::string name;
    bool cmyk = false;
    double values[4] = {};
};

// Takes groups of n numbers followed by a name. For CMYK, "0 1 1 0 (Red) 1 0 0 0 (Cyan)" gives two
// definitions, with i going 0, 5, 10.
void ReadDefinitions(const std::vector<DscValue>& values, bool cmyk,
                     std::vector<ColorDefinition>* defs)
{
    const std::size_t n = cmyk ? 4 : 3;
    for (std::size_t i = 0; i + n < values.size();) {
        bool numbers = true;
        for (std::size_t k = 0; k < n; ++k)
            numbers = numbers && !values[i + k].isString;
        // Moves on by one value to find the next group: with five numbers before a CMYK name, the
        // first is dropped.
        if (!numbers || !values[i + n].isString) {
            ++i;
            continue;
        }
        ColorDefinition d;
        d.name = values[i + n].text;
        d.cmyk = cmyk;
        for (std::size_t k = 0; k < n; ++k)
            d.values[k] = std::clamp(values[i + k].number, 0.0, 1.0);
        defs->push_back(std::move(d));
        i += n + 1;
    }
}

// Walks the text line by line in two states: the header, where boxes and colours are collected,
// and what follows, which is scanned only for a deferred box.
void ReadComments(std::string_view text, EpsInfo* out)
{
    // The kind of comment that a "%%+" line carries on.
    enum class Continued { None, Names, Cmyk, Rgb } continued = Continued::None;
    bool boxAtEnd = false;
    std::vector<ColorDefinition> defs;
    std::size_t pos = 0;
    bool inHeader = true;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // CR, LF and CR LF each end one line.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++pos;
        if (inHeader && line.empty())
            continue;
        // The header ends at %%EndComments or at the first non-empty line that does not start with
        // a percent sign.
        if (inHeader && (line.starts_with("%%EndComments") || (!line.starts_with("%") && !line.empty()))) {
            inHeader = false;
            // With no deferred box nothing more is wanted, so the PostScript body is not scanned.
            if (!boxAtEnd)
                break;
            continue;
        }
        if (!inHeader) {
            // The trailer's bounding box of a header that deferred it.
            if (line.starts_with("%%BoundingBox:"))
                TakeBox(line.substr(14), out);
            // A readable box here replaces the one before it, so the last one stands.
            continue;
        }
        std::string_view rest;
        if (line.starts_with("%%+")) {
            rest = line.substr(3);
        } else {
            // A line other than "%%+" ends the continuation, even a comment that is otherwise
            // ignored.
            continued = Continued::None;
            if (line.starts_with("%%BoundingBox:")) {
                // In the header the first readable box stands; later ones are not even parsed.
                if (!out->hasBoundingBox && !TakeBox(line.substr(14), out)) {
                    const auto v = SplitValues(line.substr(14));
                    boxAtEnd = v.size() == 1 && v[0].isString && v[0].text == "atend";
                }
                continue;
            }
            if (line.starts_with("%%DocumentCustomColors:")) {
                continued = Continued::Names;
                rest = line.substr(23);
            } else if (line.starts_with("%%CMYKCustomColor:")) {
                continued = Continued::Cmyk;
                rest = line.substr(18);
            } else if (line.starts_with("%%RGBCustomColor:")) {
                continued = Continued::Rgb;
                rest = line.substr(17);
            } else {
                continue;
            }
        }
        const auto values = SplitValues(rest);
        if (continued == Continued::Names) {
            // Bare numbers are not names, and "atend" is a deferral, not a colour.
            for (const DscValue& v : values)
                if (v.isString && !v.text.empty() && v.text != "atend")
                    ColorNamed(out, v.text, true);
        } else if (continued != Continued::None) {
            ReadDefinitions(values, continued == Continued::Cmyk, &defs);
        }
    }
    // Applied after the scan so that a definition may precede the list of names. Definitions of
    // unlisted names are dropped, and the first one for each colour model wins.
    for (const ColorDefinition& d : defs) {
        EpsColor* c = ColorNamed(out, d.name, false);
        if (!c)
            continue;
        if (d.cmyk && !c->hasCmyk) {
            c->hasCmyk = true;
            std::copy(d.values, d.values + 4, c->cmyk);
        } else if (!d.cmyk && !c->hasRgb) {
            c->hasRgb = true;
            std::copy(d.values, d.values + 3, c->rgb);
        }
    }
}

}  // namespace

lc::ErrCode ParseEps(const std::uint8_t* data, std::size_t size, EpsInfo* out)
{
    // Null data with size 0 passes this test and then fails as damaged, since neither signature
    // matches.
    if (!out || (!data && size != 0))
        return lc::Fail(lc::kErrRefused);
    EpsInfo eps;
    if (IsBinaryHeader(data, size)) {
        if (lc::ErrCode err = ReadBinaryHeader(data, size, size, &eps); err != lc::kNoErr)
            return err;
    } else if (size >= 4 && std::memcmp(data, "%!PS", 4) == 0) {
        eps.psLength = size;
    } else {
        return lc::Fail(kErrEpsDamaged);
    }
    // ReadBinaryHeader has checked the section against size, so the view stays inside the data.
    const auto* ps = reinterpret_cast<const char*>(data) + eps.psOffset;
    ReadComments(std::string_view(ps, static_cast<std::size_t>(eps.psLength)), &eps);
    *out = std::move(eps);
    return lc::kNoErr;
}

lc::ErrCode ReadEpsFile(const std::string& path, EpsInfo* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    struct stat st {};
    // Refuses directories and devices before opening, and supplies the size that the sections are
    // checked against.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return lc::Fail(lc::kErrRefused);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lc::Fail(lc::kErrRefused);
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t head[kBinaryHeaderSize] = {};
    in.read(reinterpret_cast<char*>(head), kBinaryHeaderSize);
    const auto got = static_cast<std::size_t>(in.gcount());
    EpsInfo eps;
    if (IsBinaryHeader(head, got)) {
        if (lc::ErrCode err = ReadBinaryHeader(head, got, fileSize, &eps); err != lc::kNoErr)
            return err;
    } else if (got >= 4 && std::memcmp(head, "%!PS", 4) == 0) {
        eps.psLength = fileSize;
    } else {
        return lc::Fail(kErrEpsDamaged);
    }
    // The header comments, and the trailer where a deferred bounding box is.
    const std::uint64_t headBytes = std::min<std::uint64_t>(eps.psLength, kEpsCommentScanBytes);
    std::string text(static_cast<std::size_t>(headBytes), '\0');
    // A file shorter than the 30-byte head leaves the stream in a failed state, in which the seek
    // and read would do nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(eps.psOffset));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A cheap test that other deferred comments can also satisfy. ReadComments still uses the
    // trailer only when the box itself was deferred.
    if (eps.psLength > headBytes && text.find("(atend)") != std::string::npos) {
        // Limited to what follows the head, so the two never overlap: a section of 70000 bytes
        // gives a head of 65536 and a tail of 4464.
        const std::uint64_t tail = std::min<std::uint64_t>(eps.psLength - headBytes, kEpsCommentScanBytes);
        std::string trailer(static_cast<std::size_t>(tail), '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(eps.psOffset + eps.psLength - tail));
        in.read(trailer.data(), static_cast<std::streamsize>(trailer.size()));
        trailer.resize(static_cast<std::size_t>(in.gcount()));
        // The header's comments end the scan at their end; the trailer is read after them.
        const std::size_t endComments = text.find("%%EndComments");
        // Cuts off the body that was read along with the header, so that box comments in it are
        // not taken for the trailer's.
        if (endComments != std::string::npos)
            text.resize(endComments);
        // The leading newline closes a line cut off midway, and the marker takes ReadComments out
        // of the header state before the trailer starts.
        text += "\n%%EndComments\n";
        text += trailer;
    }
    ReadComments(text, &eps);
    *out = std::move(eps);
    return lc::kNoErr;
}

lc::ErrCode EpsExtentTwips(const EpsInfo& eps, ShortRect* out)
{
    // The comparisons are negated so that NaN coordinates are refused too.
    if (!out || !eps.hasBoundingBox || !(eps.x2 > eps.x1) || !(eps.y2 > eps.y1))
        return lc::Fail(lc::kErrRefused);
    // Points to twips in 64 bits: a box of 10^9 points is 2 x 10^10 twips.
    const double wide = std::round((eps.x2 - eps.x1) * 20.0);
    const double tall = std::round((eps.y2 - eps.y1) * 20.0);
    // A side that rounds to 0 twips is refused. The upper limit keeps the product with
    // kEpsMaxSideTwips below, about 6.6 x 10^17, within 64 bits.
    if (!(wide >= 1.0) || !(tall >= 1.0) || wide > 1e13 || tall > 1e13)
        return lc::Fail(lc::kErrRefused);
    std::int64_t w = static_cast<std::int64_t>(wide);
    std::int64_t h = static_cast<std::int64_t>(tall);
    const std::int64_t larger = std::max(w, h);
    if (larger > kEpsMaxSideTwips) {
        // 144000 x 72000 twips become 65535 x 32767. The minimum of 1 keeps a very thin box from
        // losing a side.
        w = std::max<std::int64_t>(1, w * kEpsMaxSideTwips / larger);
        h = std::max<std::int64_t>(1, h * kEpsMaxSideTwips / larger);
    }
    // Fits sizes up to 65535 into signed 16-bit edges: 40000 runs from -20000 to 20000. 65535 has
    // its own case because halving would give -32767 to 32768, one past the range.
    auto side = [](std::int64_t size, std::int16_t* from, std::int16_t* to) {
        if (size <= 32767) {
            *from = 0;
            *to = static_cast<std::int16_t>(size);
        } else if (size >= 65535) {
            *from = -32768;
            *to = 32767;
        } else {
            *from = static_cast<std::int16_t>(-(size / 2));
            *to = static_cast<std::int16_t>(-(size / 2) + size);
        }
    };
    ShortRect r{};
    side(w, &r.left, &r.right);
    side(h, &r.top, &r.bottom);
    *out = r;
    return lc::kNoErr;
}
