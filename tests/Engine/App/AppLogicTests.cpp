/*
 * Tests the parts of the application layer that need no running window: frame pacing, render
 * interval, volume, address filtering, screen state and the translation of SDL events. The event
 * tests feed hand-made SDL events through FeedInput into an Input and read the result back.
 * Application, Audio and Screen are used through static calls, so what one test sets can reach the
 * next, and some tests put their settings back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Engine/App/Application.h"
#include "Engine/App/Audio.h"
#include "Engine/App/EventPump.h"
#include "Engine/App/FrameLimiter.h"
#include "Engine/App/Screen.h"
#include "Engine/Core/Log.h"
#include "Engine/Scene/FrameTime.h"

namespace {

using namespace std::chrono_literals;
using Engine::FrameLimiter;
using Engine::Input;
using Engine::Key;
using Engine::MouseButton;
using Clock = FrameLimiter::Clock;

TEST(FrameLimiterTest, KeepsTheCadenceAndRestartsAfterALateFrame) {
    FrameLimiter limiter;
    const Clock::time_point t0{};
    // The cast cuts the period to whole clock ticks, about 33.3 ms, so the expected times can be
    // compared exactly.
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
    EXPECT_EQ(limiter.Next(t0, 30), t0 + period);
    // The next slot counts from the previous slot and not from the call: 33.3 + 33.3 = 66.7 ms,
    // although the call comes at 10 ms.
    EXPECT_EQ(limiter.Next(t0 + 10ms, 30), t0 + 2 * period);  // an early frame waits for its slot
    // The slot due at 100 ms has passed, so the frame runs now and 200 ms becomes the new base for
    // the next one.
    EXPECT_EQ(limiter.Next(t0 + 200ms, 30), t0 + 200ms);      // a late one runs at once, no catching up
    EXPECT_EQ(limiter.Next(t0 + 205ms, 30), t0 + 200ms + period);
    const auto fast = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 120));
    EXPECT_EQ(limiter.Next(t0 + 210ms, 120), t0 + 210ms + fast);  // a new rate starts afresh
    EXPECT_EQ(limiter.Next(t0 + 211ms, 0), t0 + 211ms);
    EXPECT_EQ(limiter.Next(t0 + 212ms, -1), t0 + 212ms);
    // A rate of zero or less also drops the cadence. The result is 213 + 8.3 ms, not a slot
    // counted on from the earlier 120 Hz frame at 218.3 ms.
    EXPECT_EQ(limiter.Next(t0 + 213ms, 120), t0 + 213ms + fast);
}

TEST(ApplicationTest, RenderIntervalPicksTheFramesThatRender) {
    Engine::FrameTime::ScopedFakeClock clock;
    // An interval below 1 is raised to 1, which renders every frame.
    Engine::Application::SetRenderInterval(0);
    EXPECT_EQ(Engine::Application::RenderInterval(), 1);
    Engine::Application::SetRenderInterval(2);
    std::vector<bool> renders;
    for (int i = 0; i < 4; ++i) {
        Engine::FrameTime::BeginFrame();
        renders.push_back(Engine::Application::WillRenderThisFrame());
    }
    // The interval is shared by the whole process, so it goes back to 1 for the tests that follow.
    Engine::Application::SetRenderInterval(1);
    EXPECT_EQ(renders, (std::vector<bool>{true, false, true, false}));
    Engine::Application::SetVSyncCount(-2);
    EXPECT_EQ(Engine::Application::VSyncCount(), 0);
}

TEST(AudioTest, MasterVolumeStaysWithinZeroAndOne) {
    const struct {
        // NaN is the case an ordinary clamp lets through, because each comparison with it is
        // false. It has to end up as silence.
        float set, expected;
    } cases[] = {{0.25f, 0.25f}, {1.5f, 1}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 1}, {1, 1}};
    for (const auto& c : cases) {
        Engine::Audio::SetMasterVolume(c.set);
        EXPECT_EQ(Engine::Audio::MasterVolume(), c.expected) << c.set;
    }
}

TEST(ApplicationTest, OnlyWebAddressesOpenInTheBrowser) {
    // Refusals only: a test must not start a browser.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.example.test/", "https://",
                            "https:///path", "mailto:someone@example.test", "https://host/a b",
                            "https://host/\nsecond", "", "example.test"}) {
        // A fresh capture for each address makes the count of 1 belong to that address alone. The
        // list covers other schemes, a missing scheme, a missing host and blanks or line breaks
        // inside the address.
        Engine::ScopedLogCapture log;
        EXPECT_FALSE(Engine::Application::OpenUrl(url)) << url;
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "Refused to open"), 1u) << url;
    }
}

TEST(ScreenTest, AFullScreenSwitchReadsAsAskedUntilTheWindowReports) {
    Engine::ScreenState state;
    state.width = 1080;
    state.height = 2400;
    state.dpi = 420;
    state.safeArea = {0, 80, 1080, 2240};
    state.refreshRate = {120, 1};
    Engine::Screen::Report(state);
    EXPECT_EQ(Engine::Screen::Width(), 1080);
    EXPECT_EQ(Engine::Screen::SafeArea().y, 80);
    EXPECT_EQ(Engine::Screen::CurrentRefreshRate(), (Engine::RefreshRate{120, 1}));
    EXPECT_FALSE(Engine::Screen::FullScreen());
    Engine::Screen::SetFullScreen(true);
    EXPECT_TRUE(Engine::Screen::FullScreen());
    // Taking the request hands it over once and clears it. From then on FullScreen goes back to
    // the last reported state, which is still windowed.
    EXPECT_EQ(Engine::Screen::TakeFullScreenRequest(), true);
    EXPECT_EQ(Engine::Screen::TakeFullScreenRequest(), std::nullopt);
    EXPECT_FALSE(Engine::Screen::FullScreen());  // until the window reports the switch
    // Puts a default state back, since the reported one is shared with later tests.
    Engine::Screen::Report({});
}

// Positions are in SDL's window units, counted from the top left. The last argument names the
// source device, which lets a test pose as a mouse made up from touches.
SDL_Event MouseButtonEvent(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

class EventPumpTest : public ::testing::Test {
protected:
    // A 100 x 50 window with twice as many pixels each way.
    Engine::detail::PointerSpace space{100, 50, 200, 100};
    Input input;
    // True means the event was recognised as input, even where it is then dropped, as with mouse
    // events synthesised from touch.
    void Feed(const SDL_Event& e) { EXPECT_TRUE(Engine::detail::FeedInput(e, space, input)); }
};

TEST_F(EventPumpTest, MousePositionsBecomePixelsFromTheBottomLeft) {
    input.BeginFrame();
    Feed(MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    EXPECT_TRUE(input.MouseButtonHeld(MouseButton::Left));
    // x is 10 * 2 = 20, and y is flipped before scaling: (50 - 20) * 2 = 60.
    EXPECT_EQ(input.MousePosition(), glm::vec2(20, 60));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 15;
    motion.motion.y = 15;
    motion.motion.xrel = 5;
    motion.motion.yrel = -5;
    Feed(motion);
    EXPECT_EQ(input.MousePosition(), glm::vec2(30, 70));
    // Movement is scaled and flipped as well, so 5 units right and 5 up in SDL's terms, (5, -5),
    // become (10, 10).
    EXPECT_EQ(input.MouseDelta(), glm::vec2(10, 10));
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1;
    // A flipped wheel reports its values with the opposite sign, so 1 has to arrive as -1.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Feed(wheel);
    EXPECT_EQ(input.MouseScroll(), glm::vec2(0, -1));
}

TEST_F(EventPumpTest, TouchesStayTouchesAndSynthesisedMouseEventsAreDropped) {
    input.BeginFrame();
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 42;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.25f;
    Feed(finger);
    Feed(MouseButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 25, 12, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(input.PrimaryTouch().fingerId, 42);
    // Finger positions are fractions of the window, so x is 0.25 * 200 = 50 and y is (1 - 0.25) *
    // 100 = 75.
    EXPECT_EQ(input.PrimaryTouch().position, glm::vec2(50, 75));
    EXPECT_FALSE(input.MouseButtonHeld(MouseButton::Left));
}

TEST_F(EventPumpTest, KeysMapToTheirCodes) {
    const struct {
        SDL_Keycode sdl;
        Key key;
    } cases[] = {{SDLK_ESCAPE, Key::Escape}, {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::KeypadEnter},
                 {SDLK_SPACE, Key::Space},   {SDLK_a, Key::A},           {SDLK_z, Key::Z},
                 {SDLK_9, Key::Alpha9},      {SDLK_UP, Key::UpArrow},    {SDLK_RIGHT, Key::RightArrow},
                 {SDLK_F12, Key::F12},       {SDLK_LSHIFT, Key::LeftShift}, {SDLK_AUDIOPLAY, Key::None}};
    for (const auto& c : cases) EXPECT_EQ(Engine::detail::KeyFromSdl(c.sdl), c.key) << c.sdl;

    input.BeginFrame();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_DOWN;
    // No control key press is fed, so the modifier on the recorded event can only come from these
    // bits.
    key.key.keysym.mod = KMOD_LCTRL;
    Feed(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // One accented letter as two UTF-8 bytes, which must come through as text unchanged.
    std::strcpy(text.text.text, "\xC3\xA9");
    Feed(text);
    EXPECT_TRUE(input.KeyDown(Key::DownArrow));
    EXPECT_TRUE(input.Events()[0].modifiers.control);
    EXPECT_EQ(input.TextEntered(), "\xC3\xA9");
    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    // A window event is not input, so FeedInput declines it and leaves it to the caller.
    EXPECT_FALSE(Engine::detail::FeedInput(other, space, input));
}

}  // namespace
