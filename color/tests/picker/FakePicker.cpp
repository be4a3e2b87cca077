// A colour-picker Addition for the tests: one library, "Test book" in "test.book", whose
// colours are a CMYK orange, an RGB teal and a two-ink mix; mode 0 answers the colour named in
// the request alone.
#include "color/PickerInterface.h"

#include <cstring>

namespace {

PickerLibraryRecord g_library = {"Test book", "test.book", 7};
PickerEntry g_entries[3];
std::uint32_t g_count = 0;

PickerEntry Entry(const char* name, std::uint16_t space, std::uint16_t kind)
{
    PickerEntry e{};
    e.space = space;
    e.flags = 0x0003;
    e.kind = kind;
    std::strncpy(e.name, name, sizeof e.name);
    return e;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int16_t GetLibraryInfo2(PickerLibraries* out)
{
    out->records = &g_library;
    out->count = 1;
    return 0;
}

extern "C" __attribute__((visibility("default"))) std::int16_t
InvokePicker2(const PickerRequest* request, PickerAnswer* out)
{
    if (!request || !request->path || !std::strstr(request->path, "test.book"))
        return 1;
    PickerEntry orange = Entry("Book orange", 2, 2);
    orange.cmyk[1] = 32768;
    orange.cmyk[2] = 65535;
    orange.extra = 42;
    PickerEntry teal = Entry("Book teal", 1, 1);
    teal.rgb[1] = 32896;
    teal.rgb[2] = 32896;
    PickerEntry mix = Entry("Book mix", 8, 16);
    mix.inkCount = 2;
    const std::uint8_t inks[12] = {0x20, 0xFF, 0, 0, 0xFF, 0xFF, 0x23, 0xFF, 0, 0, 0x00, 0x80};
    std::memcpy(mix.inks, inks, sizeof inks);
    g_entries[0] = orange;
    g_entries[1] = teal;
    g_entries[2] = mix;
    g_count = 3;
    if (request->mode == 0) {
        for (const PickerEntry& e : g_entries)
            if (std::strncmp(e.name, request->name, sizeof e.name) == 0) {
                g_entries[0] = e;
                g_count = 1;
            }
    }
    // The callback identifies the host.
    std::int32_t query = 2001, host = 0;
    if (request->callback && request->callback(7, &query, &host) != 0)
        return 2;
    out->entries = reinterpret_cast<const std::uint8_t*>(g_entries);
    out->count = g_count;
    out->bytes = static_cast<std::uint32_t>(g_count * sizeof(PickerEntry));
    return 0;
}
