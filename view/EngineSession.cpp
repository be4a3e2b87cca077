/*
 * Keeps the one engine session of the program, with its draw context and port, and ties the port
 * to the current drawing DC. The session has to be started before a bind can succeed. A bind turns
 * a zoom ratio and origin into the engine's fixed-point matrix and sets the clip; during each
 * drawing the port then fetches the DC's pixels through an access object. Meanwhile the engine
 * calls back to ask whether to stop. An abort or an engine error found there is kept in the shared
 * state until the caller clears it.
 */
#include "view/EngineSession.h"

#include "view/DrawDC.h"
#include "view/OffscreenImages.h"

#include "foundation/EngineLoader.h"
#include "platform/win/DeviceSurface.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int32_t kInterruptGoOn = 1025;
// EngineInterruptProc records codes from 1 to 512 as errors. A code outside this range, other than
// 1025, is answered with 0 and leaves no trace.
constexpr std::int32_t kFirstEngineError = 1;
constexpr std::int32_t kLastEngineError = 512;
// The largest whole number that fits 16.16 in 32 bits: 32767 * 65536 is 2147418112, while 32768
// would overflow.
constexpr std::int32_t kUnboundedClip = 32767;

// Hands the port the pixels of the DC it is bound to, for each drawing.
class DcDeviceAccess final : public GDeviceAccess {
public:
    // The view handed out points into m_rects, which the next call refills, so it is good for one
    // drawing at a time. The answer 0 means that the DC's surface could not be had, and the view
    // is then not filled in.
    std::int32_t BeginDrawing(std::uint32_t dc, GDeviceView* view) override
    {
        if (!BeginDeviceSurface(dc, &m_view))
            return 0;
        m_rects.clear();
        m_rects.reserve(m_view.clip.size());
        for (const RECT& r : m_view.clip)
            m_rects.push_back(GRect{r.left, r.top, r.right, r.bottom});
        *view = GDeviceView{m_view.surface,  m_view.originX,
                            m_view.originY,  m_rects.data(),
                            static_cast<std::int32_t>(m_rects.size()),
                            m_view.scaleX,   m_view.scaleY};
        return 1;
    }

    void EndDrawing(std::uint32_t dc, const GDeviceView&, const GRect& drawn) override
    {
        EndDeviceSurface(dc, RECT{drawn.left, drawn.top, drawn.right, drawn.bottom});
    }

private:
    DeviceSurfaceView m_view;
    std::vector<GRect> m_rects;
};

// The port is given a pointer to the access object, which therefore has to outlive each binding;
// it does, as part of the static state.
struct EngineState {
    GSession* session = nullptr;
    GDrawContext* context = nullptr;
    GPort* port = nullptr;
    DcDeviceAccess access;
    std::int32_t boundMode = 0;
    RedrawInterruptCheck check = nullptr;
    bool checkedJustNow = false;
    bool aborted = false;
    std::int32_t firstError = 0;
};

EngineState& State()
{
    static EngineState state;
    return state;
}

// The session's callback carries no code, so it is passed on as the go-on code and takes the same
// path as a direct call of EngineInterruptProc.
std::int32_t SessionInterrupt(void*)
{
    const std::int32_t code = kInterruptGoOn;
    return EngineInterruptProc(&code);
}

// num / den as 16.16, rounded to nearest (halves away from zero); den is not 0.
std::int64_t RoundedFixRatio(std::int64_t num, std::int64_t den)
{
    // Adding half the divisor before dividing does the rounding, on absolute values so that both
    // signs behave alike: 2 / 3 gives 131073 / 3 = 43691, and -2 / 3 gives -43691.
    const std::int64_t scaled = num * 65536;
    const std::int64_t half = std::llabs(den) / 2;
    const bool negative = (scaled < 0) != (den < 0);
    const std::int64_t q = (std::llabs(scaled) + half) / std::llabs(den);
    return negative ? -q : q;
}

bool AxisScale(std::int32_t num, std::int32_t den, std::int32_t* out)
{
    // The divisor is brought to an even number toward zero, so 5 counts as 4, and 1 becomes 0 and
    // is refused.
    const std::int64_t divisor = 2 * (static_cast<std::int64_t>(den) / 2);
    if (divisor == 0)
        return false;
    // Times 16 turns 16 fraction bits into 20: 3 / 2 becomes 98304 and then 1572864. A ratio of
    // 2048 no longer fits in 32 bits and is refused.
    const std::int64_t fraction20 = RoundedFixRatio(num, divisor) * 16;
    if (fraction20 > INT32_MAX || fraction20 < INT32_MIN)
        return false;
    *out = static_cast<std::int32_t>(fraction20);
    return true;
}

// The products are 32-bit, so each edge has to lie within -32768 to 32767.
GRect Fix16Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    return GRect{left * 65536, top * 65536, right * 65536, bottom * 65536};
}

}  // namespace

lc::ErrCode StartEngineSession()
{
    EngineState& s = State();
    if (s.session)
        return lc::kNoErr;
    // A failed load returns directly. Later failures go through EndEngineSession, which releases
    // what has been made so far and frees the engine, so that a new start begins from nothing.
    if (lc::ErrCode err = lc::LoadGraphicsEngine(nullptr, kRequiredEngineVersion);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = lc::kNoErr;
    s.session = GNewSession(&err);
    if (!s.session) {
        EndEngineSession();
        return err != lc::kNoErr ? err : lc::Fail(kErrEngineObjectMissing);
    }
    if (s.session->NewDrawContext(&s.context) != lc::kNoErr || !s.context) {
        EndEngineSession();
        return lc::Fail(kErrEngineObjectMissing);
    }
    s.session->SetInterruptProc(&SessionInterrupt, nullptr);
    if (s.context->NewPort(kGPortInterface, &s.port) != lc::kNoErr || !s.port) {
        EndEngineSession();
        return lc::Fail(kErrEngineObjectMissing);
    }
    return lc::kNoErr;
}

// Objects go in the reverse order of their making, and the engine is freed last because the
// Release calls run inside it. Null pointers are skipped, so a half-made session can be ended too.
// The installed check and the abort and error marks are kept.
void EndEngineSession()
{
    EngineState& s = State();
    if (s.port)
        s.port->Release();
    if (s.context)
        s.context->Release();
    if (s.session)
        s.session->Release();
    s.port = nullptr;
    s.context = nullptr;
    s.session = nullptr;
    s.boundMode = 0;
    lc::IgnoreCode(lc::FreeGraphicsEngine(), "always 0");
}

GPort* EnginePort()
{
    return State().port;
}

GDrawContext* EngineContext()
{
    return State().context;
}

bool MakeEngineViewMatrix(const EngineBinding& binding, GMatrix* m)
{
    std::int32_t a = 0;
    std::int32_t d = 0;
    if (!m || !AxisScale(binding.numX, binding.denX, &a) ||
        !AxisScale(binding.numY, binding.denY, &d))
        return false;
    // The origin gets 12 fraction bits, which limits it to -524288 to 524287. The matrix is
    // written only when scales and origin all fit, so a refusal leaves the caller's copy
    // unchanged.
    const std::int64_t tx = static_cast<std::int64_t>(binding.originX) * 4096;
    const std::int64_t ty = static_cast<std::int64_t>(binding.originY) * 4096;
    if (tx > INT32_MAX || tx < INT32_MIN || ty > INT32_MAX || ty < INT32_MIN)
        return false;
    GMatrix out{};
    out.kind = 0;
    out.a = a;
    out.d = d;
    out.tx = static_cast<std::int32_t>(tx);
    out.ty = static_cast<std::int32_t>(ty);
    *m = out;
    return true;
}

lc::ErrCode BindEngineToDC(const EngineBinding& binding)
{
    EngineState& s = State();
    const HDC dc = CurrentDrawDC();
    GMatrix matrix{};
    // The matrix is worked out before the port is touched, so a binding that cannot be expressed
    // leaves the earlier one in place.
    if (!s.port || dc == 0 || !MakeEngineViewMatrix(binding, &matrix))
        return lc::Fail(lc::kErrRefused);
    const std::int32_t mode = binding.printing ? kGBindOutput : kGBindScreen;
    if (lc::ErrCode err = s.port->BindDC(dc, mode, &s.access); err != lc::kNoErr)
        return err;
    s.boundMode = mode;
    s.port->SetMatrix(matrix);
    RECT client{0, 0, 0, 0};
    // The client rectangle is asked for last, only for screen drawing outside the registered
    // offscreen DC. If the window cannot supply it, the clip is left wide open.
    const bool unbounded = binding.printing || dc == GetRegisteredOffscreenDC() ||
                           binding.window == 0 || !GetClientRect(binding.window, &client);
    if (unbounded)
        s.port->SetClipRect(
            Fix16Rect(-kUnboundedClip, -kUnboundedClip, kUnboundedClip, kUnboundedClip));
    else
        s.port->SetClipRect(Fix16Rect(client.left, client.top, client.right, client.bottom));
    return lc::kNoErr;
}

void UnbindEngineDC()
{
    EngineState& s = State();
    if (!s.port)
        return;
    lc::IgnoreCode(s.port->BindDC(0, 0, nullptr), "unbinding always succeeds");
    s.boundMode = 0;
}

// The port itself is asked, not the remembered mode; without a port the answer is true.
bool IsEngineUnbound()
{
    const EngineState& s = State();
    return !s.port || s.port->BoundDC() == 0;
}

std::string FormatEngineVersion(std::uint32_t version)
{
    // The low byte is a letter from 1 for a to 26 for z: 0x02010303 reads 2.1.3c, and 0x02010300
    // reads 2.1.3.
    const std::uint32_t letter = version & 0xFF;
    char text[64];
    std::snprintf(text, sizeof text, "Velmo Graphics Engine Ver %d.%d.%d",
                  static_cast<int>(version >> 24), static_cast<int>((version >> 16) & 0xFF),
                  static_cast<int>((version >> 8) & 0xFF));
    std::string line = text;
    if (letter >= 1 && letter <= 26)
        line += static_cast<char>('a' + letter - 1);
    return line;
}

void ShowEngineVersion(HWND listBox)
{
    std::uint32_t version = 0;
    std::uint32_t oldest = 0;
    if (GGetEngineVersion(&version, &oldest) != lc::kNoErr)
        return;
    const std::string line = FormatEngineVersion(version);
    SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

std::int32_t EngineInterruptProc(const std::int32_t* code)
{
    if (!code)
        return 0;
    EngineState& s = State();
    if (*code == kInterruptGoOn) {
        if (s.boundMode != kGBindScreen || !s.check)
            return 0;
        // The mark is good for one callback: a caller that has just checked spares the engine's
        // next question, and the one after it runs the check again.
        if (s.checkedJustNow) {
            s.checkedJustNow = false;
            return 0;
        }
        if (s.check() != 1)
            return 0;
        // The message is only looked at and stays in the queue. When a mouse button release is
        // next in line, the drawing goes on despite the check's answer.
        MSG next{};
        if (PeekMessageA(&next, 0, 0, 0, PM_NOREMOVE) &&
            (next.message == WM_NCLBUTTONUP || next.message == WM_LBUTTONUP ||
             next.message == WM_RBUTTONUP))
            return 0;
        s.aborted = true;
        return 1;
    }
    // Only the first error is kept: 7 followed by 9 leaves 7 until ClearEngineError. An error does
    // not stop the drawing here, since the answer is still 0.
    if (*code >= kFirstEngineError && *code <= kLastEngineError && s.firstError == 0)
        s.firstError = *code;
    return 0;
}

void SetRedrawInterruptCheck(RedrawInterruptCheck check)
{
    State().check = check;
}

void NoteRedrawChecked()
{
    State().checkedJustNow = true;
}

void ForgetRedrawChecked()
{
    State().checkedJustNow = false;
}

bool EngineRedrawAborted()
{
    return State().aborted;
}

void ClearEngineRedrawAborted()
{
    EngineState& s = State();
    s.aborted = false;
    // The session keeps an abort pending (and draws nothing) until told otherwise.
    if (s.session)
        s.session->ClearAbort();
}

std::int32_t EngineError()
{
    return State().firstError;
}

void ClearEngineError()
{
    State().firstError = 0;
}
