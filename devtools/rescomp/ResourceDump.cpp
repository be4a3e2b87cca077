/*
 * Renders a compiled resource image as readable text. ParseResImage vets the bytes first and fills
 * an image whose entries hold offsets and lengths, and the listing then cuts strings, names and
 * data out of the same byte span. Strings and data follow the same limit and leftover count, and
 * string texts and resource names share one quoting function.
 */
#include "devtools/rescomp/ResourceDump.h"

#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <cstdio>
#include <string_view>

namespace lc {
namespace {

constexpr std::size_t kBytesShown = 16;

// A string as it would be written in a script.
std::string Literal(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[12];
                std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(c));
                out += escape;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

std::string LeftOut(std::size_t count)
{
    return "  ... and " + std::to_string(count) + " more (resdump --all lists them)\n";
}

}  // namespace

ErrCode DumpResImage(std::span<const std::uint8_t> bytes, std::size_t limit, std::string* out)
{
    out->clear();
    ResImage image;
    if (ErrCode err = ParseResImage(bytes, &image); err != kNoErr) {
        *out = err == kErrResVersion ? "a resource file of another format version\n"
                                     : "not a resource file, or damaged\n";
        return err;
    }
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    *out += "resource file: " + std::to_string(bytes.size()) + " bytes, format version " +
            std::to_string(image.header.version) + ", code page " +
            std::to_string(image.header.codePage) + "\n";

    *out += "strings: " + std::to_string(image.strings.size()) + "\n";
    std::size_t shown = 0;
    for (const ResStringEntry& entry : image.strings) {
        // A limit of 0 does not stop the loop. With limit 10 and 12 strings, shown ends at 10 and
        // LeftOut reports 2.
        if (limit != 0 && shown == limit)
            break;
        *out += "  string " + std::to_string(entry.group) + ":" + std::to_string(entry.id) + " " +
                Literal(all.substr(entry.offset, entry.length)) + "\n";
        ++shown;
    }
    if (shown < image.strings.size())
        *out += LeftOut(image.strings.size() - shown);

    *out += "data: " + std::to_string(image.data.size()) + "\n";
    shown = 0;
    for (const ResDataEntry& entry : image.data) {
        if (limit != 0 && shown == limit)
            break;
        // The flag decides which field counts: a named entry takes its text from the file, any
        // other shows its number.
        const std::string name = (entry.flags & kResDataNamed)
                                     ? Literal(all.substr(entry.nameOffset, entry.nameLength))
                                     : std::to_string(entry.id);
        *out += "  data " + std::to_string(entry.type) + " " + name + ": " +
                std::to_string(entry.dataSize) + (entry.dataSize == 1 ? " byte" : " bytes");
        // Room for a space, two hex digits and the closing NUL.
        char hex[4];
        for (std::size_t k = 0; k < entry.dataSize && k < kBytesShown; ++k) {
            std::snprintf(hex, sizeof hex, " %02x", bytes[entry.dataOffset + k]);
            *out += k == 0 ? std::string(" {") + hex : std::string(hex);
        }
        // An empty resource gets no braces at all; one of 17 bytes shows 16 and then the dots.
        if (entry.dataSize > 0)
            *out += entry.dataSize > kBytesShown ? " ...}" : " }";
        *out += "\n";
        ++shown;
    }
    if (shown < image.data.size())
        *out += LeftOut(image.data.size() - shown);
    return kNoErr;
}

}  // namespace lc
