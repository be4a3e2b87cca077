// Feeds arbitrary bytes to the reader of compiled resource modules (a language's resource
// library file, a filter library's blob) and, through it, to the template parsers.
//
// Each input is tried as given, then once more with its checksum made right, so that the
// structural checks behind the checksum are reached. Whatever the reader accepts must:
//   - load as a module whose every string and data resource is found under its own key and
//     reads within its bounds (the sanitizers watch);
//   - come back, decoded the same, from the writer;
//   - give templates that, when their parser accepts them, come back unchanged from their
//     writer.
// The loader and the parser must agree on every input, and no module or resource handle
// may be left behind.
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"

#include "platform/base/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <typename T, typename Parse, typename Build>
void CheckTemplate(const void* data, std::size_t size, Parse parse, Build build)
{
    T parsed;
    if (parse(data, size, &parsed) != lc::kNoErr)
        return;
    std::vector<std::uint8_t> bytes;
    T again;
    Check(build(parsed, &bytes) == lc::kNoErr);
    Check(parse(bytes.data(), bytes.size(), &again) == lc::kNoErr && again == parsed);
}

void CheckPayload(std::uint16_t type, const void* data, std::size_t size)
{
    switch (type) {
    case RT_MENU:
        CheckTemplate<lc::MenuTemplate>(data, size, lc::ParseMenuTemplate, lc::BuildMenuTemplate);
        break;
    case RT_ACCELERATOR:
        CheckTemplate<lc::AcceleratorTemplate>(data, size, lc::ParseAcceleratorTemplate,
                                               lc::BuildAcceleratorTemplate);
        break;
    case RT_DIALOG:
        CheckTemplate<lc::DialogTemplate>(data, size, lc::ParseDialogTemplate,
                                          lc::BuildDialogTemplate);
        break;
    default:
        break;
    }
}

// The content of an accepted image, as the writer takes it.
lc::ResContent Decode(const lc::ResImage& image, std::span<const std::uint8_t> bytes)
{
    const auto* base = reinterpret_cast<const char*>(bytes.data());
    lc::ResContent content;
    content.codePage = image.header.codePage;
    for (const lc::ResStringEntry& entry : image.strings)
        content.strings.push_back({entry.group, entry.id, std::string(base + entry.offset, entry.length)});
    for (const lc::ResDataEntry& entry : image.data) {
        lc::ResDataItem item;
        item.type = entry.type;
        item.id = entry.id;
        if (entry.flags & lc::kResDataNamed)
            item.name.assign(base + entry.nameOffset, entry.nameLength);
        item.bytes.assign(bytes.begin() + entry.dataOffset,
                          bytes.begin() + entry.dataOffset + entry.dataSize);
        content.data.push_back(std::move(item));
    }
    return content;
}

bool SameContent(const lc::ResContent& a, const lc::ResContent& b)
{
    if (a.codePage != b.codePage || a.strings.size() != b.strings.size() ||
        a.data.size() != b.data.size())
        return false;
    for (std::size_t i = 0; i < a.strings.size(); ++i)
        if (a.strings[i].group != b.strings[i].group || a.strings[i].id != b.strings[i].id ||
            a.strings[i].utf8 != b.strings[i].utf8)
            return false;
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (a.data[i].type != b.data[i].type || a.data[i].id != b.data[i].id ||
            a.data[i].name != b.data[i].name || a.data[i].bytes != b.data[i].bytes)
            return false;
    return true;
}

// Reads every string and data resource of a loaded module through the resource calls.
void TouchModule(HMODULE module, const lc::ResImage& image, std::span<const std::uint8_t> bytes)
{
    char text[256];
    for (const lc::ResStringEntry& entry : image.strings) {
        const std::int32_t length = ResLoadString(module, entry.group, entry.id, text, sizeof text);
        Check(length >= 0 && length < static_cast<std::int32_t>(sizeof text) && text[length] == '\0');
    }
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        const lc::ResDataEntry& entry = image.data[i];
        const bool named = (entry.flags & lc::kResDataNamed) != 0;
        const std::string name(reinterpret_cast<const char*>(bytes.data()) + entry.nameOffset,
                               named ? entry.nameLength : 0);
        const std::int64_t index = named ? lc::FindNamedResData(image, bytes, entry.type, name)
                                         : lc::FindResData(image, bytes, entry.type, entry.id);
        Check(index == static_cast<std::int64_t>(i));
        const HRSRC found = named ? FindResourceA(module, name.c_str(), entry.type)
                                  : FindResourceA(module, entry.id, entry.type);
        Check(found != kNullHandle && SizeofResource(module, found) == entry.dataSize);
        const HGLOBAL loaded = LoadResource(module, found);
        const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
        Check(data != nullptr);
        // Every byte is read, so that a bad bound shows under the sanitizers.
        volatile std::uint8_t sink = 0;
        for (std::uint32_t k = 0; k < entry.dataSize; ++k)
            sink = sink ^ data[k];
        CheckPayload(entry.type, data, entry.dataSize);
        Check(FreeResource(loaded) == 1);
    }
}

void CheckImage(std::span<const std::uint8_t> bytes)
{
    lc::ResImage image;
    const lc::ErrCode parsed = lc::ParseResImage(bytes, &image);
    HMODULE module = kNullHandle;
    const lc::ErrCode loaded = ResLoadModuleMemory(bytes.data(), bytes.size(), &module);
    Check(loaded == parsed);
    if (parsed != lc::kNoErr) {
        Check(module == kNullHandle && image.strings.empty() && image.data.empty());
        return;
    }
    TouchModule(module, image, bytes);
    Check(ResFreeModule(module) == lc::kNoErr);

    const lc::ResContent content = Decode(image, bytes);
    std::vector<std::uint8_t> rebuilt;
    Check(lc::BuildResImage(content, &rebuilt) == lc::kNoErr);
    lc::ResImage again;
    Check(lc::ParseResImage(rebuilt, &again) == lc::kNoErr);
    Check(SameContent(Decode(again, rebuilt), content));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t modules = ResGetModuleCount();
    const std::size_t loaded = ResGetLoadedResourceCount();
    CheckImage({data, size});
    if (size >= lc::kResChecksumStart) {
        std::vector<std::uint8_t> resealed(data, data + size);
        lc::StoreLE32(resealed.data() + offsetof(lc::ResFileHeader, checksum),
                      lc::ResCrc32(std::span<const std::uint8_t>(resealed).subspan(lc::kResChecksumStart)));
        CheckImage(resealed);
    }
    Check(ResGetModuleCount() == modules && ResGetLoadedResourceCount() == loaded);
    return 0;
}
