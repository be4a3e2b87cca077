// The filter host: loads a filter library, reads what it declares of itself, and runs it over an
// image the way an image editor does: [parameters] -> prepare -> start -> continue ... until the
// filter asks for no more rectangles -> finish (finish also after a failed start or continue).
//
//   std::unique_ptr<FilterLibrary> library;
//   std::string why;
//   if (FilterLibrary::Open("filters/libgurvesta.so", &library, &why) != kNoErr) ...
//   RunOptions options;
//   Image output;
//   RunResult run;
//   if (RunFilter(*library, input, options, &output, &run) != kNoErr) ... run.error says why
//   if (run.result != kFilterResultOk) ... ResultMeaning(run.result)
//
// The source image is never written; the destination starts as a copy of it and keeps what the
// filter wrote across all its passes. Each call sees exactly the rectangles and planes it asked
// for in buffers of its own, and what it wrote into the output rectangle goes back into the
// destination after the call. One run at a time per process.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/FilterInterface.h"
#include "platform/filterhost/FilterResources.h"
#include "platform/image/ImageFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lc::filterhost {

// The library could not be loaded, or lacks an export a filter must have.
inline constexpr ErrCode kErrFilterLoad = -401;
// The library's property list does not describe a filter of the interface this host speaks.
inline constexpr ErrCode kErrFilterNotFilter = -402;
// An image wider or taller than a 16-bit rectangle reaches.
inline constexpr ErrCode kErrFilterImageTooLarge = -404;
// An image whose size, planes, mode and pixel bytes do not agree.
inline constexpr ErrCode kErrFilterBadImage = -405;
// The filter went on asking for rectangles without making progress (see RunOptions).
inline constexpr ErrCode kErrFilterTooManyCalls = -406;
// The filter asked for a rectangle or plane range outside the image.
inline constexpr ErrCode kErrFilterBadRequest = -407;
// An option or setting that cannot be used (selection outside the image, unknown key...).
inline constexpr ErrCode kErrFilterBadOption = -408;
// A run was started while another is under way.
inline constexpr ErrCode kErrFilterBusy = -409;

inline constexpr std::int32_t kDefaultMaxSpace = 256 * 1024 * 1024;

class FilterLibrary {
public:
    // Loads the library file at `path` (a path without a '/' is taken in the current folder,
    // never searched for), reads its property list and terminology from its resource module,
    // finds the entry the property list names and tells the library it is attached.
    [[nodiscard]] static ErrCode Open(const std::string& path, std::unique_ptr<FilterLibrary>* out,
                                      std::string* error = nullptr);
    // Tells the library it is detached, then unloads it.
    ~FilterLibrary();

    FilterLibrary(const FilterLibrary&) = delete;
    FilterLibrary& operator=(const FilterLibrary&) = delete;

    [[nodiscard]] const std::string& Path() const { return m_path; }
    [[nodiscard]] const PiplInfo& Pipl() const { return m_pipl; }
    // The terminology; empty (no parameters) when the library has none.
    [[nodiscard]] const AeteInfo& Aete() const { return m_aete; }
    [[nodiscard]] bool HasAete() const { return m_hasAete; }
    [[nodiscard]] lc::filter::FilterEntryProc Entry() const { return m_entry; }
    // The library's resource module as the host loaded it (platform/resources).
    [[nodiscard]] HMODULE ResourceModule() const { return m_module; }
    // Another export of the library, or null.
    [[nodiscard]] void* FindSymbol(const char* name) const;

    // Kept between runs of this library: the filter's parameter block and the entry's data word.
    void*& ParameterBlock() { return m_parameters; }
    std::intptr_t& DataWord() { return m_data; }

private:
    FilterLibrary() = default;

    std::string m_path;
    void* m_library = nullptr;
    HMODULE m_module = 0;
    PiplInfo m_pipl;
    AeteInfo m_aete;
    bool m_hasAete = false;
    lc::filter::FilterEntryProc m_entry = nullptr;
    lc::filter::FilterDllEntryProc m_dllEntry = nullptr;
    void* m_parameters = nullptr;
    std::intptr_t m_data = 0;
};

struct RunOptions {
    // Ask for the parameters dialog first (the parameters selector).
    bool showDialog = false;
    std::uint8_t foreground[3] = {0, 0, 0};
    std::uint8_t background[3] = {255, 255, 255};
    // Filter only this rectangle of the image instead of the whole of it.
    bool hasSelection = false;
    lc::filter::FilterRect selection;
    std::int32_t maxSpace = kDefaultMaxSpace;
    HWND hostWindow = 0;
    // Played-back values handed to the filter at prepare.
    bool hasPlayback = false;
    Descriptor playback;
    // The guard against a filter that never ends: the most continue calls a filter may make
    // while its reported progress does not move forward and it asks for one request only; each
    // other distinct request it makes in that time allows 64 calls more. Progress moving
    // forward starts the count anew, so a filter that keeps reporting progress is never
    // stopped. Below 0: 1000.
    std::int32_t continueCap = -1;
};

struct RunResult {
    std::int16_t result = lc::filter::kFilterResultOk;  // the filter's last nonzero result, or 0
    std::string error;                    // why the host stopped the run, when it did
    std::vector<std::int16_t> selectors;  // every selector called, in order
    std::int32_t continueCalls = 0;
    std::int32_t bufferSpace = 0;         // as the filter set it at prepare
    lc::filter::FilterRgbColor foreground;  // as the filter wrote them
    lc::filter::FilterRgbColor background;
    // The values the filter recorded at finish, when it wrote any.
    bool hasRecorded = false;
    Descriptor recorded;
};

// Runs the library over `source` into *destination. Answers kNoErr when the filter was driven
// to its end, whatever its result (see RunResult::result); a host error (bad image or options,
// a request outside the image, a filter that makes no progress) stops the run (finish is still
// called once the filter has started) and *destination then holds what was written so far.
[[nodiscard]] ErrCode RunFilter(FilterLibrary& library, const lc::image::Image& source,
                                const RunOptions& options, lc::image::Image* destination,
                                RunResult* result);

// One call of `selector` alone, for tests of the entry's own checks: the about selector gets an
// AboutRecord whose platform data holds options.hostWindow; any other selector gets the record
// a run over `image` starts with (no pixels delivered). Answers kNoErr and the filter's answer
// in *result, or an error for an image or options a run would refuse.
[[nodiscard]] ErrCode CallSelector(FilterLibrary& library, std::int16_t selector,
                                   const lc::image::Image& image, const RunOptions& options,
                                   std::int16_t* result, std::string* error = nullptr);

// What a filter result means, in words.
std::string ResultMeaning(std::int16_t result);

// Adds KEY=VALUE settings to *descriptor by the terminology: a slider key takes an integer,
// a boolean key true/false (or 1/0, on/off, yes/no), an enumerated key one of its value codes
// or a 0-based index into its values, a path key a path. A key shorter than four characters is
// padded with spaces ("Rlf" is "Rlf "). Unknown keys and unfit values give kErrFilterBadOption
// with *error saying what is accepted; *descriptor is then unchanged.
[[nodiscard]] ErrCode AddSettings(const AeteInfo& aete, const std::vector<std::string>& settings,
                                  Descriptor* descriptor, std::string* error = nullptr);

// How an image with transparency is read for a filter: composited over the background colour
// when the filter's case information asks for that, else with the transparency dropped.
lc::image::ReadOptions ImageReadOptions(const PiplInfo& pipl, const std::uint8_t background[3]);

}  // namespace lc::filterhost
