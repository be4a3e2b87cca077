#include "Application.h"

namespace lc::toolbox {
namespace {

std::int32_t ReturnAtOnce(Application& /*app*/)
{
    return 0;
}

std::int32_t AnswerZero(std::uint32_t /*window*/, std::uint32_t /*message*/,
                        std::uint32_t /*wParam*/, std::int32_t /*lParam*/)
{
    return 0;
}

struct ApplicationState {
    Application* current = nullptr;
    MessageLoopProc loop = &ReturnAtOnce;
    FrameMessageProc defaultFrame = &AnswerZero;
};

ApplicationState& State()
{
    static ApplicationState state;
    return state;
}

}  // namespace

void SetMessageLoop(MessageLoopProc loop)
{
    State().loop = loop ? loop : &ReturnAtOnce;
}

void SetDefaultFrameProc(FrameMessageProc proc)
{
    State().defaultFrame = proc ? proc : &AnswerZero;
}

Application* GetApplication()
{
    return State().current;
}

Application::Application(std::int32_t firstSizing, std::int32_t secondSizing,
                         std::int32_t thirdSizing)
    : m_sizing{firstSizing, secondSizing, thirdSizing}
{
    if (State().current) {
        FailConstruction(kErrRefused);
        return;
    }
    if (!m_eventChain.IsConstructed()) {
        FailConstruction(m_eventChain.ConstructionError());
        return;
    }
    State().current = this;
}

Application::~Application()
{
    if (State().current == this)
        State().current = nullptr;
}

BOOL Application::Initialize()
{
    return 1;
}

void Application::Terminate() {}

std::int32_t Application::HandleMessage(std::uint32_t window, std::uint32_t message,
                                        std::uint32_t wParam, std::int32_t lParam)
{
    return State().defaultFrame(window, message, wParam, lParam);
}

std::int32_t Application::Run(std::int32_t showState)
{
    if (!IsConstructed() || State().current != this || m_running)
        return kExitStartFailed;
    m_showState = showState;
    m_running = true;
    if (Initialize() == 0) {
        m_running = false;
        return kExitStartFailed;
    }
    const std::int32_t exitCode = State().loop(*this);
    Terminate();
    m_running = false;
    return exitCode;
}

std::int32_t Application::Sizing(std::int32_t index) const
{
    return index >= 0 && index < 3 ? m_sizing[index] : 0;
}

void Application::SetInstances(HINSTANCE instance, HINSTANCE previousInstance)
{
    m_instance = instance;
    m_previousInstance = previousInstance;
}

}  // namespace lc::toolbox
