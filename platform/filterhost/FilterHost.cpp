/*
 * Loads a filter from a shared library, drives it over an image by a sequence of selector calls,
 * and turns textual KEY=VALUE settings into a descriptor for playback. Open hands out a
 * FilterLibrary once its resources and entry point are found; RunFilter then copies the source to
 * the destination and lets a Run drive the filter. During a run the filter writes the rectangles
 * it wants into the record, the host answers with packed buffers, and written output reaches the
 * destination before the next delivery. Host failures come back as error codes; the filter's own
 * answer stands in RunResult.
 */
#include "platform/filterhost/FilterHost.h"

#include "platform/filterhost/HostSuites.h"
#include "platform/resources/Resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace lc::filterhost {

using namespace lc::filter;

namespace {

// A null `error` drops only the text; the code goes through Fail either way.
ErrCode Refuse(std::string* error, ErrCode code, const std::string& why)
{
    if (error)
        *error = why;
    return Fail(code);
}

// A resource of the library's module, parsed by `parse`.
template <typename Info, typename Parse>
ErrCode ReadResource(HMODULE module, WORD type, WORD id, const char* what, Parse parse, Info* out,
                     std::string* error)
{
    const HRSRC found = FindResourceA(module, id, type);
    if (found == 0)
        return Refuse(error, kErrFilterResources,
                      std::string("the library has no ") + what + " (resource " +
                          std::to_string(id) + ")");
    const HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        // Locking can fail after loading succeeded, so the handle is released on this path too;
        // when loading itself failed there is none to release.
        if (loaded)
            IgnoreCode(static_cast<ErrCode>(FreeResource(loaded)), "reporting the failure");
        return Refuse(error, kErrFilterResources, std::string("the ") + what + " cannot be loaded");
    }
    std::string why;
    // Parsing comes before the release because `bytes` points into the loaded resource; `out` has
    // to hold copies, not pointers into it.
    const ErrCode err = parse(bytes, SizeofResource(module, found), out, &why);
    IgnoreCode(static_cast<ErrCode>(FreeResource(loaded)), "the parsed copy is kept");
    // The parser's own code and text are passed on as they are; Open puts the library's path in
    // front.
    if (err != kNoErr)
        return Refuse(error, err, why);
    return kNoErr;
}

// Bottom and right are exclusive, so one pixel is (0, 0, 1, 1). Inverted edges count as empty too:
// (0, 9, 5, 3) has its right edge before its left. Later code relies on this before it computes a
// width or height.
bool IsEmpty(const FilterRect& r)
{
    return r.top >= r.bottom || r.left >= r.right;
}

// Top, left, bottom, right: an image 640 wide and 480 high reads (0, 0, 480, 640).
std::string RectText(const FilterRect& r)
{
    return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
           std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

std::uint16_t PlanesOf(lc::image::PixelMode mode)
{
    switch (mode) {
    case lc::image::PixelMode::Grey: return 1;
    case lc::image::PixelMode::Rgb: return 3;
    case lc::image::PixelMode::Cmyk: return 4;
    }
    // Reached only by a value outside the three modes; CheckImage then sees a mismatch for any
    // image that has planes.
    return 0;
}

// One byte per colour plane of the image's mode.
void ColourBytes(lc::image::PixelMode mode, const std::uint8_t rgb[3], std::uint8_t out[4])
{
    switch (mode) {
    case lc::image::PixelMode::Grey: {
        // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and pure
        // red gives (76245 + 500) / 1000 = 76. Integer arithmetic keeps the result within 0..255.
        const int grey = (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114 + 500) / 1000;
        out[0] = out[1] = out[2] = static_cast<std::uint8_t>(grey);
        out[3] = 0;
        break;
    }
    case lc::image::PixelMode::Rgb:
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
        out[3] = 0;
        break;
    case lc::image::PixelMode::Cmyk:
        // Each ink is the complement of its RGB component and the fourth plane stays 0: red (255,
        // 0, 0) becomes 0, 255, 255, 0, and black is made of the first three planes alone.
        out[0] = static_cast<std::uint8_t>(255 - rgb[0]);
        out[1] = static_cast<std::uint8_t>(255 - rgb[1]);
        out[2] = static_cast<std::uint8_t>(255 - rgb[2]);
        out[3] = 0;
        break;
    }
}

// Runs before a Run is filled. The record holds sizes and rectangles in 16-bit signed fields, so
// FillRecord's casts depend on the limit of 32767, and CopyRect depends on the byte count checked
// at the end.
ErrCode CheckImage(const lc::image::Image& image, std::string* error)
{
    if (image.width > 32767 || image.height > 32767)
        return Refuse(error, kErrFilterImageTooLarge,
                      "the image is " + std::to_string(image.width) + " x " +
                          std::to_string(image.height) +
                          " pixels; filters take at most 32767 pixels each way");
    if (image.width <= 0 || image.height <= 0)
        return Refuse(error, kErrFilterBadImage, "the image is empty");
    if (image.planes != PlanesOf(image.mode))
        return Refuse(error, kErrFilterBadImage, "the image's planes do not match its mode");
    // The plane count is known to fit the mode by now. The product is taken in size_t because
    // 32767 x 32767 x 4 is far beyond a 32-bit int.
    const std::size_t expected = static_cast<std::size_t>(image.width) *
                                 static_cast<std::size_t>(image.height) * image.planes;
    if (image.pixels.size() != expected)
        return Refuse(error, kErrFilterBadImage, "the image's pixel bytes do not match its size");
    return kNoErr;
}

// Continue calls a filter may make without progress when it asks for one thing only; see
// ProgressGuard.
constexpr std::int32_t kDefaultStallCalls = 1000;
// Further calls without progress allowed for each other request made in that time.
constexpr std::int64_t kRepeatsPerRequest = 64;

// The guard against a filter that never ends. A filter is stopped only when it has gone on
// without progress. A continue call makes progress when the filter's progress (done, as it
// reports it through progressProc) moved forward during it: above the report before. Between
// such calls the filter may make `floor` calls, plus kRepeatsPerRequest for every distinct
// request (input and output rectangles and planes) after the first that it made in that time.
// So a filter that asks for the same rectangle for ever is stopped after `floor` calls, one
// that cycles through its rows for ever without reporting progress after about
// kRepeatsPerRequest cycles, and a filter whose progress keeps moving is never stopped, however
// many passes its algorithm needs (counting its progress per pass or over the whole run). No
// bound depends on the image's size alone: a multiple of the height stopped effects whose
// passes grow with a setting.
class ProgressGuard {
public:
    explicit ProgressGuard(std::int32_t floor) : m_floor(floor) {}

    // The request the next continue call is made with.
    void NoteRequest(const FilterRecord& record)
    {
        // All twelve numbers make up the identity of a request, and the set ignores repeats. The
        // same rectangle asked for one plane at a time in an RGB image is therefore three
        // requests.
        m_requests.insert(Request{record.inRect.top, record.inRect.left, record.inRect.bottom,
                                  record.inRect.right, record.inLoPlane, record.inHiPlane,
                                  record.outRect.top, record.outRect.left, record.outRect.bottom,
                                  record.outRect.right, record.outLoPlane, record.outHiPlane});
    }

    // After a continue call: `progress` is every progress report of the run so far.
    void NoteCall(const std::vector<ProgressCall>& progress)
    {
        bool moved = false;
        // Only reports added since the last call are looked at. Those made before the first
        // continue call, for instance during start, count towards that first call. The min keeps
        // the start index within a list that has become shorter.
        for (std::size_t i = std::min(m_progressSeen, progress.size()); i < progress.size(); ++i) {
            // The comparison is with the report just before, not with the highest so far. For 80,
            // 100, 5, 10 the drop to 5 is no progress but the step to 10 is, so a filter that
            // restarts its count for each pass still moves. The very first report counts whatever
            // its value.
            if (!m_hasProgress || progress[i].done > m_lastDone)
                moved = true;
            m_hasProgress = true;
            m_lastDone = progress[i].done;
        }
        m_progressSeen = progress.size();
        if (moved) {
            // Both are cleared together: the allowance for distinct requests belongs to the same
            // stretch of calls as the stall count. The next request starts a new set.
            m_stalled = 0;
            m_requests.clear();
        } else {
            ++m_stalled;
        }
    }

    // With a floor of 1000, one request repeated is cut off after 1000 stalled calls. A filter
    // cycling through 480 rows has 479 further requests and gets 1000 + 64 * 479 = 31656 calls,
    // about 66 cycles. The subtraction is skipped for an empty set, which would otherwise give -1.
    [[nodiscard]] bool Exhausted() const
    {
        const std::int64_t others =
            m_requests.empty() ? 0 : static_cast<std::int64_t>(m_requests.size()) - 1;
        return m_stalled >= m_floor + kRepeatsPerRequest * others;
    }

    [[nodiscard]] std::int64_t StalledCalls() const { return m_stalled; }

private:
    using Request = std::array<std::int16_t, 12>;

    std::int64_t m_floor;
    bool m_hasProgress = false;
    // The latest report, which may be lower than an earlier one; it means nothing until
    // m_hasProgress is set.
    std::int32_t m_lastDone = 0;
    std::size_t m_progressSeen = 0;
    std::int64_t m_stalled = 0;
    std::set<Request> m_requests;  // distinct requests since the progress last moved
};

// One run: the record, the buffers handed to the filter and the delivery between them.
class Run {
public:
    // Keeps references only, so the library, both images and the result must outlive the Run. The
    // source and destination have to be different images, since input is read from one while
    // output is written to the other.
    Run(FilterLibrary& library, const lc::image::Image& source, lc::image::Image* destination,
        RunResult* result)
        : m_library(library), m_source(source), m_destination(*destination), m_result(*result)
    {
    }

    // Fills the record for a run with `options`.
    ErrCode FillRecord(const RunOptions& options);
    // Runs the whole sequence of selectors.
    ErrCode Drive(const RunOptions& options);
    // One call of `selector` over the filled record; answers the filter's answer.
    std::int16_t CallOnce(std::int16_t selector);

    // A plain function with a context pointer, as the advance handler requires. A refused request
    // has already been recorded by HostStop, so Drive ends the run even if the filter ignores the
    // answer given here.
    static std::int16_t AdvanceThunk(void* context)
    {
        Run* run = static_cast<Run*>(context);
        if (run->Deliver() != kNoErr)
            return kFilterErrParam;
        return kFilterResultOk;
    }

private:
    // What was last handed out for writing. It is kept apart from the record because the filter
    // overwrites the record's rectangles with its next request before the finished output has been
    // copied back.
    struct Delivery {
        bool active = false;
        FilterRect rect;
        std::int16_t lo = 0;
        std::int16_t hi = 0;
    };

    // The result keeps the first answer that is not OK, so a later finish call cannot hide why the
    // run failed. m_lastAnswer holds the answer of this call alone, which is what CallOnce needs.
    void Call(std::int16_t selector)
    {
        m_result.selectors.push_back(selector);
        std::int16_t answer = kFilterResultOk;
        m_library.Entry()(selector, &m_record, &m_library.DataWord(), &answer);
        m_lastAnswer = answer;
        if (answer != kFilterResultOk && m_result.result == kFilterResultOk)
            m_result.result = answer;
    }

    // The first host error wins, in code and text; later ones return their own code but leave the
    // recorded reason alone.
    ErrCode HostStop(ErrCode code, const std::string& why)
    {
        if (m_hostError == kNoErr) {
            m_hostError = code;
            m_result.error = why;
        }
        return Fail(code);
    }

    ErrCode CheckRequest(const char* which, const FilterRect& rect, std::int16_t lo,
                         std::int16_t hi)
    {
        // An empty rectangle means that nothing is wanted on that side, so its planes are not
        // looked at either.
        if (IsEmpty(rect))
            return kNoErr;
        if (rect.top < 0 || rect.left < 0 || rect.bottom > m_source.height ||
            rect.right > m_source.width)
            return HostStop(kErrFilterBadRequest, std::string("the filter asked for ") + which +
                                                      " rectangle " + RectText(rect) +
                                                      " outside the image");
        // The plane range is inclusive at both ends: a three-plane image allows 0..2, and 1..1
        // asks for the middle plane alone.
        if (lo < 0 || hi < lo || hi >= static_cast<std::int16_t>(m_source.planes))
            return HostStop(kErrFilterBadRequest, std::string("the filter asked for ") + which +
                                                      " planes " + std::to_string(lo) + ".." +
                                                      std::to_string(hi) + " of an image of " +
                                                      std::to_string(m_source.planes));
        return kNoErr;
    }

    // Copies a rectangle's planes lo..hi between an image and a packed buffer.
    void CopyRect(const lc::image::Image& image, std::uint8_t* imagePixels, const FilterRect& r,
                  std::int16_t lo, std::int16_t hi, std::uint8_t* buffer, bool toBuffer) const
    {
        // The image interleaves its planes by pixel, and the buffer holds just the chosen ones
        // with no padding. In a three-plane image 100 wide, row 2, column 10, plane 1 is at byte
        // (2 * 100 + 10) * 3 + 1 = 631. The rectangle and planes must have passed CheckRequest, as
        // nothing is checked here.
        const std::size_t planes = image.planes;
        const std::size_t count = static_cast<std::size_t>(hi - lo + 1);
        const std::size_t width = static_cast<std::size_t>(r.right - r.left);
        const std::size_t rowBytes = width * count;
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            std::uint8_t* pixel = imagePixels + (static_cast<std::size_t>(y) * image.width +
                                                 static_cast<std::size_t>(r.left)) * planes +
                                  static_cast<std::size_t>(lo);
            std::uint8_t* packed = buffer + static_cast<std::size_t>(y - r.top) * rowBytes;
            // Taking all planes means that lo is 0, so a row is contiguous on both sides and can
            // be copied in one piece.
            if (count == planes) {
                if (toBuffer)
                    std::memcpy(packed, pixel, rowBytes);
                else
                    std::memcpy(pixel, packed, rowBytes);
                continue;
            }
            for (std::size_t x = 0; x < width; ++x, pixel += planes, packed += count) {
                if (toBuffer)
                    std::memcpy(packed, pixel, count);
                else
                    std::memcpy(pixel, packed, count);
            }
        }
    }

    // What the filter wrote into the last delivered output rectangle goes into the destination.
    void WriteBack()
    {
        // Clearing the flag below makes a second call do nothing, so callers can flush at every
        // point where output might be pending.
        if (!m_delivered.active)
            return;
        CopyRect(m_destination, m_destination.pixels.data(), m_delivered.rect, m_delivered.lo,
                 m_delivered.hi, m_outBuffer.data(), false);
        m_delivered.active = false;
    }

    // Hands over the rectangles the record asks for now.
    ErrCode Deliver()
    {
        // The earlier output goes back first: the output buffer is about to be reused, and an
        // output rectangle that overlaps the last one must be filled with the pixels just written.
        WriteBack();
        const FilterRect in = m_record.inRect;
        const FilterRect out = m_record.outRect;
        const std::int16_t inLo = m_record.inLoPlane, inHi = m_record.inHiPlane;
        const std::int16_t outLo = m_record.outLoPlane, outHi = m_record.outHiPlane;
        // Both requests are checked before either buffer is touched, so a refusal leaves the
        // record's data pointers as they were.
        if (ErrCode err = CheckRequest("an input", in, inLo, inHi); err != kNoErr)
            return err;
        if (ErrCode err = CheckRequest("an output", out, outLo, outHi); err != kNoErr)
            return err;

        if (IsEmpty(in)) {
            // No input wanted: the pointer is cleared so that the filter does not find the
            // previous buffer there.
            m_record.inData = nullptr;
            m_record.inRowBytes = 0;
        } else {
            // Rows are packed: 100 pixels of planes 0..2 take 300 bytes. With at most 32767 pixels
            // and four planes this fits 32 bits; the whole buffer's size is computed in size_t.
            const std::int32_t rowBytes = (in.right - in.left) * (inHi - inLo + 1);
            m_inBuffer.resize(static_cast<std::size_t>(rowBytes) *
                              static_cast<std::size_t>(in.bottom - in.top));
            // Input comes from the source, so it does not show what the filter has already
            // written. The const_cast only fits CopyRect's shared signature; with toBuffer true
            // the image is just read.
            CopyRect(m_source, const_cast<std::uint8_t*>(m_source.pixels.data()), in, inLo, inHi,
                     m_inBuffer.data(), true);
            // Set after the resize, which may move the buffer. The pointer holds until the next
            // delivery, so a filter that calls advanceState must read it again from the record.
            m_record.inData = m_inBuffer.data();
            m_record.inRowBytes = rowBytes;
        }
        if (IsEmpty(out)) {
            m_record.outData = nullptr;
            m_record.outRowBytes = 0;
        } else {
            const std::int32_t rowBytes = (out.right - out.left) * (outHi - outLo + 1);
            m_outBuffer.resize(static_cast<std::size_t>(rowBytes) *
                               static_cast<std::size_t>(out.bottom - out.top));
            // The buffer starts with the destination's present pixels, so bytes that the filter
            // leaves alone are written back unchanged.
            CopyRect(m_destination, m_destination.pixels.data(), out, outLo, outHi,
                     m_outBuffer.data(), true);
            m_record.outData = m_outBuffer.data();
            m_record.outRowBytes = rowBytes;
            // Marked as pending only when there is an output rectangle; otherwise the WriteBack
            // above has left nothing active.
            m_delivered = Delivery{true, out, outLo, outHi};
        }
        return kNoErr;
    }

    FilterLibrary& m_library;
    const lc::image::Image& m_source;
    lc::image::Image& m_destination;
    RunResult& m_result;
    // The record points at m_platform, m_descriptorParameters and the two buffers, so a Run must
    // stay where it is while the filter can use the record.
    FilterRecord m_record;
    PlatformData m_platform;
    PIDescriptorParameters m_descriptorParameters;
    std::vector<std::uint8_t> m_inBuffer;
    std::vector<std::uint8_t> m_outBuffer;
    Delivery m_delivered;
    // Kept apart from m_result.result: this is the host's reason to stop, the other is what the
    // filter answered.
    ErrCode m_hostError = kNoErr;
    std::int16_t m_lastAnswer = kFilterResultOk;
};

// Fails only for a bad selection, and then before the record is filled. The image must have passed
// CheckImage.
ErrCode Run::FillRecord(const RunOptions& options)
{
    const FilterRect whole{0, 0, static_cast<std::int16_t>(m_source.height),
                           static_cast<std::int16_t>(m_source.width)};
    FilterRect area = whole;
    if (options.hasSelection) {
        const FilterRect& s = options.selection;
        // An empty selection is an error, not a request for the whole image; leaving hasSelection
        // false gives that.
        if (IsEmpty(s) || s.top < 0 || s.left < 0 || s.bottom > whole.bottom ||
            s.right > whole.right)
            return HostStop(kErrFilterBadOption,
                            "the selection " + RectText(s) + " is empty or outside the image");
        area = s;
    }

    m_platform.hwnd = options.hostWindow;
    m_record.abortProc = HostTestAbort;
    m_record.progressProc = HostUpdateProgress;
    // The library keeps the parameter block between calls, so what an earlier dialog or run set up
    // is found again. CallOnce and Drive store it back afterwards.
    m_record.parameters = m_library.ParameterBlock();
    // Vertical before horizontal, like the rectangles: height first, then width.
    m_record.imageSize = FilterPoint{whole.bottom, whole.right};
    m_record.planes = static_cast<std::int16_t>(m_source.planes);
    m_record.filterRect = area;
    m_record.maxSpace = options.maxSpace;
    ColourBytes(m_source.mode, options.background, m_record.backColor);
    ColourBytes(m_source.mode, options.foreground, m_record.foreColor);
    m_record.imageMode = static_cast<std::int16_t>(m_source.mode);
    m_record.platformData = &m_platform;
    m_record.displayPixels = HostDisplayPixels;
    m_record.handleProcs = HostHandleProcs();
    m_record.advanceState = HostAdvanceState;
    m_record.colorServices = HostColorServices;
    m_record.propertyProcs = HostPropertyProcs();
    m_descriptorParameters.readDescriptorProcs = HostReadDescriptorProcs();
    m_descriptorParameters.writeDescriptorProcs = HostWriteDescriptorProcs();
    m_record.descriptorParameters = &m_descriptorParameters;
    return kNoErr;
}

std::int16_t Run::CallOnce(std::int16_t selector)
{
    Call(selector);
    WriteBack();
    // The filter may have allocated or replaced its parameters during the call; without this the
    // next call would start from the old block.
    m_library.ParameterBlock() = m_record.parameters;
    return m_lastAnswer;
}

// The order is parameters (with a dialog), prepare, start, continue while a rectangle is wanted,
// finish. An answer other than OK skips what follows, except that finish is called whenever start
// was.
ErrCode Run::Drive(const RunOptions& options)
{
    if (ErrCode err = FillRecord(options); err != kNoErr)
        return err;
    FilterHandle playback = 0;
    if (options.hasPlayback) {
        // The handle is the host's and is disposed of at the end. Its value also serves there to
        // tell a descriptor left by the filter from the played-back one.
        playback = NewDescriptorHandle(options.playback);
        if (playback == 0)
            return HostStop(kErrFilterBadOption, "no room for the played-back values");
        m_descriptorParameters.descriptor = playback;
    }

    // continueCap replaces the default floor when it is zero or more. Zero makes the guard
    // exhausted before the first continue call.
    ProgressGuard guard(options.continueCap >= 0 ? options.continueCap : kDefaultStallCalls);
    bool started = false;
    if (options.showDialog)
        Call(kFilterSelectorParameters);
    if (m_result.result == kFilterResultOk) {
        Call(kFilterSelectorPrepare);
        // Taken as prepare leaves them, before start or a continue call can change the record.
        m_result.bufferSpace = m_record.bufferSpace;
        m_result.foreground = m_record.foreground;
        m_result.background = m_record.background;
    }
    if (m_result.result == kFilterResultOk) {
        started = true;
        // Nothing has been delivered yet, so start sees null pointers until it asks through
        // advanceState.
        m_record.inData = m_record.outData = m_record.maskData = nullptr;
        Call(kFilterSelectorStart);
        // The filter ends the work by leaving both rectangles empty; one of them alone keeps the
        // loop going. m_hostError is tested as well because a request refused inside advanceState
        // leaves no trace in the result if the filter ignores it.
        while (m_result.result == kFilterResultOk && m_hostError == kNoErr &&
               !(IsEmpty(m_record.inRect) && IsEmpty(m_record.outRect))) {
            if (guard.Exhausted()) {
                IgnoreCode(HostStop(kErrFilterTooManyCalls,
                                    "the filter made no progress in " +
                                        std::to_string(guard.StalledCalls()) +
                                        " continue calls (its progress did not move and it "
                                        "asked again for what it had asked for before); "
                                        "stopped after " +
                                        std::to_string(m_result.continueCalls) +
                                        " continue calls"),
                           "the run ends with finish below");
                break;
            }
            // Noted before the call, since the filter replaces these rectangles with its next
            // request during it.
            guard.NoteRequest(m_record);
            if (Deliver() != kNoErr)
                break;
            ++m_result.continueCalls;
            Call(kFilterSelectorContinue);
            guard.NoteCall(CurrentHostRecord().progress);
        }
        // Output of the last continue call has had no following delivery to flush it, so it is
        // copied here, before finish. This also applies when the loop broke off.
        WriteBack();
    }
    if (started) {
        Call(kFilterSelectorFinish);
        // Finish may have called advanceState, which leaves another output rectangle pending.
        WriteBack();
    }
    m_library.ParameterBlock() = m_record.parameters;

    const FilterHandle left = m_descriptorParameters.descriptor;
    // A handle other than the played-back one was put there by the filter and holds its recorded
    // values. They are read into the result first, and then the host disposes of the handle. An
    // unreadable one just leaves hasRecorded false.
    if (left != 0 && left != playback) {
        m_result.hasRecorded = ReadDescriptorHandle(left, &m_result.recorded) == kNoErr;
        HostHandleProcs()->disposeProc(left);
    }
    if (playback != 0)
        HostHandleProcs()->disposeProc(playback);  // a no-op once the filter disposed it
    // Reports host failures only: when the filter answers an error, the code is still kNoErr and
    // callers must look at result.result.
    return m_hostError == kNoErr ? kNoErr : m_hostError;
}

}  // namespace

ErrCode FilterLibrary::Open(const std::string& path, std::unique_ptr<FilterLibrary>* out,
                            std::string* error)
{
    out->reset();
    if (path.empty())
        return Refuse(error, kErrFilterLoad, "no library named");
    // The named file, never one found on the library search path.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Owned from the start, so each refusal below destroys the half-built library; the destructor
    // tests every member before using it. *out stays empty until the last step.
    std::unique_ptr<FilterLibrary> library(new FilterLibrary());
    library->m_path = path;
    // RTLD_NOW makes missing symbols fail here rather than in the middle of a run; RTLD_LOCAL
    // keeps the filter's symbols from resolving those of libraries loaded later.
    library->m_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->m_library) {
        // The loader's reason usually starts with the file it was given; name it only once.
        const char* reason = dlerror();
        std::string why = reason ? reason : "unknown reason";
        if (why.rfind(file + ": ", 0) == 0)
            why.erase(0, file.size() + 2);
        return Refuse(error, kErrFilterLoad, "cannot load " + path + ": " + why);
    }
    auto resources = reinterpret_cast<FilterModuleResourcesProc>(
        dlsym(library->m_library, kFilterModuleResourcesName));
    if (!resources)
        return Refuse(error, kErrFilterLoad,
                      path + " does not export " + kFilterModuleResourcesName);
    const void* bytes = nullptr;
    std::size_t size = 0;
    resources(&bytes, &size);
    if (!bytes || ResLoadModuleMemory(bytes, size, &library->m_module) != kNoErr)
        return Refuse(error, kErrFilterResources, path + ": its resource module cannot be read");

    std::string why;
    if (ErrCode err = ReadResource(library->m_module, kFilterResTypePipl, kFilterPiplId,
                                   "property list", ParsePipl, &library->m_pipl, &why);
        err != kNoErr)
        return Refuse(error, err, path + ": " + why);
    // Refers into the heap object, so the reference survives until ownership passes to *out.
    const PiplInfo& pipl = library->m_pipl;
    if (pipl.kind != FourCc("8BFM"))
        return Refuse(error, kErrFilterNotFilter,
                      path + " is not a filter (kind '" + FourCcText(pipl.kind) + "')");
    // The major version is in the upper 16 bits: 0x00030004 gives 3 and is accepted whatever its
    // lower half.
    if ((pipl.version >> 16) != 3)
        return Refuse(error, kErrFilterNotFilter,
                      path + " speaks interface version " + std::to_string(pipl.version >> 16) +
                          ", this host version 3");
    // Terminology is optional, but once the property list names it, a resource that is missing or
    // cannot be parsed refuses the library.
    if (pipl.hasTerminology) {
        const WORD id = static_cast<WORD>(pipl.terminologyId);
        if (ErrCode err = ReadResource(library->m_module, kFilterResTypeAete, id, "terminology",
                                       ParseAete, &library->m_aete, &why);
            err != kNoErr)
            return Refuse(error, err, path + ": " + why);
        library->m_hasAete = true;
    }
    // The entry's name comes from the library's own property list, so it can be looked up only
    // after that has been parsed.
    library->m_entry =
        reinterpret_cast<FilterEntryProc>(dlsym(library->m_library, pipl.entryName.c_str()));
    if (!library->m_entry)
        return Refuse(error, kErrFilterLoad,
                      path + " does not export its entry " + pipl.entryName);
    // Optional, and looked up last: m_dllEntry is set only when nothing can refuse the library any
    // more, so the detach call in the destructor is paired with an attach.
    library->m_dllEntry =
        reinterpret_cast<FilterDllEntryProc>(dlsym(library->m_library, kFilterDllEntryName));
    if (library->m_dllEntry)
        IgnoreCode(static_cast<ErrCode>(
                       library->m_dllEntry(library->m_module, kDllProcessAttach, nullptr)),
                   "a library entry always answers TRUE");
    *out = std::move(library);
    return kNoErr;
}

// The detach call runs code inside the library, so it has to come before dlclose.
FilterLibrary::~FilterLibrary()
{
    if (m_dllEntry)
        IgnoreCode(static_cast<ErrCode>(m_dllEntry(m_module, kDllProcessDetach, nullptr)),
                   "a library entry always answers TRUE");
    if (m_library)
        dlclose(m_library);
    if (m_module != 0)
        IgnoreCode(ResFreeModule(m_module), "the module is the host's own");
}

// Null for a null name, a library that is not loaded or a symbol it does not export.
void* FilterLibrary::FindSymbol(const char* name) const
{
    return m_library && name ? dlsym(m_library, name) : nullptr;
}

// A refused image or a busy host leaves *destination untouched, though *result has been reset by
// then. After that the destination starts as a copy of the source, so pixels the filter does not
// write keep their source values.
ErrCode RunFilter(FilterLibrary& library, const lc::image::Image& source, const RunOptions& options,
                  lc::image::Image* destination, RunResult* result)
{
    *result = RunResult{};
    if (ErrCode err = CheckImage(source, &result->error); err != kNoErr)
        return err;
    // advanceState reaches the run through process-wide state: one run at a time.
    static bool running = false;
    // Also catches a run started from within a run, for example from a host callback; it would
    // replace the handler that the outer run depends on.
    if (running)
        return Refuse(&result->error, kErrFilterBusy, "another filter run is under way");
    running = true;
    *destination = source;
    // ProgressGuard reads the progress list from index 0, so reports of an earlier run must be
    // gone before this one starts.
    ResetHostRecord();
    Run run(library, source, destination, result);
    SetAdvanceStateHandler(&Run::AdvanceThunk, &run);
    const ErrCode err = run.Drive(options);
    // The handler points at `run`, which lives on this stack frame, so it must be unset before
    // returning.
    SetAdvanceStateHandler(nullptr, nullptr);
    running = false;
    return err;
}

// Makes a single call without the sequence around it. The filter's answer goes to *result, and the
// returned code covers only what the host itself refused.
ErrCode CallSelector(FilterLibrary& library, std::int16_t selector, const lc::image::Image& image,
                     const RunOptions& options, std::int16_t* result, std::string* error)
{
    *result = kFilterResultOk;
    // About takes a record of its own with no image in it, so neither the image nor the other
    // options are checked.
    if (selector == kFilterSelectorAbout) {
        PlatformData platform{options.hostWindow};
        AboutRecord about;
        about.platformData = &platform;
        library.Entry()(selector, &about, &library.DataWord(), result);
        return kNoErr;
    }
    std::string why;
    if (ErrCode err = CheckImage(image, &why); err != kNoErr)
        return Refuse(error, err, why);
    // The call works on a copy, so `image` stays as it is and whatever the filter writes is
    // dropped.
    lc::image::Image destination = image;
    RunResult record;
    Run run(library, image, &destination, &record);
    // HostStop leaves its text in the local result, from where it is passed on to the caller.
    if (ErrCode err = run.FillRecord(options); err != kNoErr)
        return Refuse(error, err, record.error);
    *result = run.CallOnce(selector);
    return kNoErr;
}

std::string ResultMeaning(std::int16_t result)
{
    switch (result) {
    case kFilterResultOk: return "success";
    case kFilterResultReported:
        return "the filter stopped and told the user why, or the user cancelled its dialog";
    case kFilterErrMemory: return "not enough memory";
    case kFilterErrUserCancel: return "cancelled by the user";
    case kFilterErrBadSelector: return "unknown selector";
    case kFilterErrBadMode: return "the filter does not work on images of this mode";
    case kFilterErrParam: return "a host call was given a bad argument or a value of another type";
    // Codes without a text of their own end up here, so an unknown number still gets a
    // description.
    default: return "an error of the host or of scripting passed on by the filter";
    }
}

namespace {

bool ParseInteger(const std::string& text, std::int32_t* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // strtoll sets errno on overflow but does not clear it on success, hence the reset above. The
    // end pointer rejects trailing text such as "12px", and the range test rejects values that fit
    // long long but not 32 bits, such as 2147483648.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX)
        return false;
    *out = static_cast<std::int32_t>(value);
    return true;
}

// Words must match exactly, in lower case: "on" is accepted, "On" is not.
bool ParseBoolean(const std::string& text, bool* out)
{
    static const char* const kTrue[] = {"true", "1", "on", "yes"};
    static const char* const kFalse[] = {"false", "0", "off", "no"};
    for (const char* word : kTrue)
        if (text == word)
            return *out = true, true;
    for (const char* word : kFalse)
        if (text == word)
            return *out = false, true;
    return false;
}

// Pads short keys with spaces, so "Rd" finds the code "Rd  ". Longer text goes on unchanged, which
// lets the "0x" form through, and empty text is not padded.
bool ParseKey(std::string text, std::uint32_t* out)
{
    if (!text.empty() && text.size() < 4)
        text.resize(4, ' ');
    return ParseFourCc(text, out);
}

// The value of one parameter from the text, when it fits the parameter's type.
bool ValueFor(const AeteInfo& aete, const AeteParameter& parameter, const std::string& text,
              DescItem* out)
{
    // An enumeration settles the matter: text that is neither one of its codes nor an index fails
    // here and is not tried as another type.
    if (const AeteEnumeration* enumeration = aete.FindEnumeration(parameter.type)) {
        std::uint32_t code = 0;
        // Codes go before indexes. "1" is first looked for as the code "1   " and, if no value has
        // it, taken as index 1, the second value.
        if (ParseKey(text, &code)) {
            for (const AeteEnumValue& value : enumeration->values)
                if (value.value == code)
                    return *out = DescItem::MakeEnumerated(parameter.key, parameter.type, code),
                           true;
        }
        std::int32_t index = 0;
        if (ParseInteger(text, &index) && index >= 0 &&
            static_cast<std::size_t>(index) < enumeration->values.size())
            return *out = DescItem::MakeEnumerated(parameter.key, parameter.type,
                                                   enumeration->values[static_cast<std::size_t>(
                                                       index)].value),
                   true;
        return false;
    }
    if (parameter.type == kDescTypeInteger) {
        std::int32_t value = 0;
        if (!ParseInteger(text, &value))
            return false;
        *out = DescItem::MakeInteger(parameter.key, value);
        return true;
    }
    if (parameter.type == kDescTypeBoolean) {
        bool value = false;
        if (!ParseBoolean(text, &value))
            return false;
        *out = DescItem::MakeBoolean(parameter.key, value);
        return true;
    }
    if (parameter.type == kDescTypeFloat) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must be a number: "1.5" passes and "1.5x" does not. Empty text needs its
        // own test because strtod then stops at the end, just as after a full match.
        if (text.empty() || end != text.c_str() + text.size())
            return false;
        *out = DescItem::MakeFloat(parameter.key, value);
        return true;
    }
    if (parameter.type == kDescTypeAlias) {
        if (text.empty())
            return false;
        *out = DescItem::MakeAlias(parameter.key, text);
        return true;
    }
    return false;
}

// Describes for the error text what ValueFor takes, testing the types in the same order; a type
// added to one has to be added to the other.
std::string Accepted(const AeteInfo& aete, const AeteParameter& parameter)
{
    if (const AeteEnumeration* enumeration = aete.FindEnumeration(parameter.type)) {
        std::string values;
        for (std::size_t i = 0; i < enumeration->values.size(); ++i)
            values += (i ? ", " : "") + FourCcText(enumeration->values[i].value);
        return "one of " + values + " or an index 0.." +
               std::to_string(enumeration->values.size() - 1);
    }
    if (parameter.type == kDescTypeInteger)
        return "an integer";
    if (parameter.type == kDescTypeBoolean)
        return "true or false";
    if (parameter.type == kDescTypeFloat)
        return "a number";
    if (parameter.type == kDescTypeAlias)
        return "a path";
    return "nothing (type '" + FourCcText(parameter.type) + "' is not settable)";
}

}  // namespace

// Works on a copy and stores it at the end, so one bad setting leaves *descriptor as it was, even
// when those before it were good.
ErrCode AddSettings(const AeteInfo& aete, const std::vector<std::string>& settings,
                    Descriptor* descriptor, std::string* error)
{
    Descriptor result = *descriptor;
    for (const std::string& setting : settings) {
        const std::size_t equals = setting.find('=');
        std::uint32_t key = 0;
        // The split is at the first '=', so a value may contain more of them: "TxtT=/a=b.lmf"
        // gives the path "/a=b.lmf".
        if (equals == std::string::npos || !ParseKey(setting.substr(0, equals), &key))
            return Refuse(error, kErrFilterBadOption,
                          "\"" + setting + "\": expected KEY=VALUE with a four-character key");
        const std::string text = setting.substr(equals + 1);
        // Enumerated parameters first: a key that stands twice ('TxtT' as an enumeration and
        // as a path) takes a value code or index as the enumeration, anything else as the path.
        std::vector<const AeteParameter*> candidates;
        // Pass 0 collects the enumerated parameters under the key, pass 1 the rest, each in the
        // terminology's order. With both kinds under 'TxtT', "TxtT=1" is tried as an index first,
        // while "TxtT=/textures/a.lmf" fails there and becomes the path.
        for (int pass = 0; pass < 2; ++pass)
            for (const AeteParameter& parameter : aete.parameters)
                if (parameter.key == key &&
                    (aete.FindEnumeration(parameter.type) != nullptr) == (pass == 0))
                    candidates.push_back(&parameter);
        if (candidates.empty()) {
            std::string keys;
            for (const AeteParameter& parameter : aete.parameters)
                keys += (keys.empty() ? "" : ", ") + FourCcText(parameter.key);
            return Refuse(error, kErrFilterBadOption,
                          "unknown key '" + FourCcText(key) + "'; the filter's keys: " +
                              (keys.empty() ? "none" : keys));
        }
        bool taken = false;
        for (const AeteParameter* parameter : candidates) {
            DescItem item;
            if (ValueFor(aete, *parameter, text, &item)) {
                // Put replaces the first item under the key, so a setting overrides a value
                // already in the descriptor, and of two settings for one key the later counts.
                result.Put(std::move(item));
                taken = true;
                break;
            }
        }
        // The key exists but no candidate took the text, so the message lists what each of them
        // accepts, joined by ", or ".
        if (!taken) {
            std::string accepted;
            for (const AeteParameter* parameter : candidates)
                accepted += (accepted.empty() ? "" : ", or ") + Accepted(aete, *parameter);
            return Refuse(error, kErrFilterBadOption,
                          "'" + FourCcText(key) + "' takes " + accepted + ", not \"" + text + "\"");
        }
    }
    *descriptor = std::move(result);
    return kNoErr;
}

lc::image::ReadOptions ImageReadOptions(const PiplInfo& pipl, const std::uint8_t background[3])
{
    lc::image::ReadOptions options;
    const FilterCase& preserved =
        pipl.cases[static_cast<std::size_t>(FilterCaseIndex::PreservedTransparencyNoSelection)];
    // Transparent pixels are filled only if the filter declares cases and asks for the background
    // in this one; without declared cases the handling value is not used.
    options.fillAlpha = pipl.hasCases && preserved.inputHandling == kFilterCaseFillBackground;
    // The colour is copied in either case; fillAlpha says whether it is wanted.
    for (int i = 0; i < 3; ++i)
        options.fill[i] = background[i];
    return options;
}

}  // namespace lc::filterhost
