// An edit made in the plug-in's own window, by the mouse as a user makes it, reaches the host:
// through VST3 as the controller's edit, through LV2 as the window's write to the parameter's port.
#include "hosted_plugin.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace quelvane::validation;

namespace
{
class WindowEdit : public ::testing::TestWithParam<Format>
{
};

template <typename Done>
bool dispatchUntil (Done&& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// The wheel turned over a point of a window, through the X server's test extension, so that the
// event reaches whichever window is there: the plug-in's own, embedded in the host's.
void turnWheelAt (::Window window, int x, int y, int clicks)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    int major = 0, minor = 0, event = 0, error = 0;
    ASSERT_TRUE (XTestQueryExtension (display, &event, &error, &major, &minor));
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    for (int i = 0; i < clicks; ++i)
    {
        XTestFakeButtonEvent (display, 4, True, CurrentTime);
        XTestFakeButtonEvent (display, 4, False, CurrentTime);
    }
    XSync (display, False);
    XCloseDisplay (display);
}

// A left click at a point of a window, through the X server's test extension.
void clickAt (::Window window, int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
}

// Ctrl and a letter typed into the deepest window at a point, as a user types into the plug-in's
// window once the host gave it the keyboard.
void typeControlKeyAt (::Window window, int x, int y, KeySym letter, bool shift)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    ::Window target = window, child = 0;
    int cx = x, cy = y;
    while (XTranslateCoordinates (display, window, target, x, y, &cx, &cy, &child) && child != 0)
        target = child;
    XSetInputFocus (display, target, RevertToParent, CurrentTime);
    XSync (display, False);
    const auto control = XKeysymToKeycode (display, XK_Control_L);
    const auto shiftKey = XKeysymToKeycode (display, XK_Shift_L);
    const auto key = XKeysymToKeycode (display, letter);
    XTestFakeKeyEvent (display, control, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent (display, key, True, CurrentTime);
    XTestFakeKeyEvent (display, key, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (display, shiftKey, False, CurrentTime);
    XTestFakeKeyEvent (display, control, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
}

// The plug-in's window open on the display at zoom 1, as a host opens it, with blocks running.
struct OpenWindow
{
    explicit OpenWindow (Format f) : format (f), plugin (instantiate (f)), parameters (realParameters (f, *plugin)), rig (*plugin, f)
    {
        rig.prepare (48000.0, 256);
        editor.reset (plugin->createEditor());
        if (editor == nullptr)
            return;
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        dispatchUntil ([] { return false; }, 1000); // mapped, and the plug-in's window inside it
    }

    ~OpenWindow()
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        dispatchUntil ([] { return false; }, 100);
    }

    ::Window hostWindow() const { return reinterpret_cast<::Window> (editor->getPeer()->getNativeHandle()); }

    Format format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::map<juce::String, juce::AudioProcessorParameter*> parameters;
    Rig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::string formatLabel (const ::testing::TestParamInfo<Format>& info) { return formatName (info.param); }
} // namespace

TEST_P (WindowEdit, MixTurnedInThePlugInsWindowReachesTheHost)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    OpenWindow window (GetParam());
    ASSERT_NE (window.editor, nullptr);
    ASSERT_NE (window.editor->getPeer(), nullptr);
    auto& rig = window.rig;
    auto* mix = window.parameters.at ("mix");
    ASSERT_NEAR (mix->getValue(), 0.35f, 1.0e-6f);

    // The Mix knob's dial, in the window's 1000-unit layout at zoom 1.
    ASSERT_EQ (window.editor->getWidth(), 1000);
    const auto hostWindow = window.hostWindow();
    // The plug-in's window may be mapped into the host's a little later: the wheel is turned again
    // until one turn arrives. Blocks keep running meanwhile, as in a host: an LV2 host takes its
    // window's port writes with the audio.
    bool reached = false;
    for (int attempt = 0; attempt < 20 && ! reached; ++attempt)
    {
        turnWheelAt (hostWindow, 656 + 53, 502 + 28, 3);
        reached = dispatchUntil ([&] {
            EXPECT_EQ (rig.process (256, Signal::noise), "");
            return std::abs (mix->getValue() - 0.35f) > 1.0e-3f;
        },
                                 500);
    }
    EXPECT_TRUE (reached) << "the host still shows Mix " << mix->getValue();
    EXPECT_GT (mix->getValue(), 0.35f);
    std::cout << "[ figures  ] " << formatName (GetParam()) << ": Mix " << mix->getValue() << " in the host after three wheel clicks"
              << std::endl;
}

// The same turn undone and redone from the window's strip, and by its keys: each reaches the host
// as an edit of its own.
TEST_P (WindowEdit, UndoAndRedoInThePlugInsWindowReachTheHost)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    OpenWindow window (GetParam());
    ASSERT_NE (window.editor, nullptr);
    ASSERT_NE (window.editor->getPeer(), nullptr);
    ASSERT_EQ (window.editor->getWidth(), 1000);
    auto& rig = window.rig;
    auto* mix = window.parameters.at ("mix");
    const auto hostWindow = window.hostWindow();
    const auto hostShows = [&] (auto&& wanted, int timeoutMs) {
        return dispatchUntil ([&] {
            EXPECT_EQ (rig.process (256, Signal::noise), "");
            return wanted (mix->getValue());
        },
                              timeoutMs);
    };

    const float start = mix->getValue();
    bool turned = false;
    for (int attempt = 0; attempt < 20 && ! turned; ++attempt)
    {
        turnWheelAt (hostWindow, 656 + 53, 502 + 28, 3);
        turned = hostShows ([&] (float v) { return std::abs (v - start) > 1.0e-3f; }, 500);
    }
    ASSERT_TRUE (turned);
    hostShows ([] (float) { return false; }, 600); // the wheel run's last notch is in
    const float turnedTo = mix->getValue();

    // The strip's Undo and Redo, in the window's layout at zoom 1.
    clickAt (hostWindow, 20 + 36, 752 + 12);
    EXPECT_TRUE (hostShows ([&] (float v) { return std::abs (v - start) < 1.0e-6f; }, 2000)) << "after Undo the host shows " << mix->getValue();
    clickAt (hostWindow, 98 + 36, 752 + 12);
    EXPECT_TRUE (hostShows ([&] (float v) { return std::abs (v - turnedTo) < 1.0e-6f; }, 2000)) << "after Redo the host shows " << mix->getValue();

    typeControlKeyAt (hostWindow, 500, 300, XK_z, false);
    EXPECT_TRUE (hostShows ([&] (float v) { return std::abs (v - start) < 1.0e-6f; }, 2000)) << "after Ctrl+Z the host shows " << mix->getValue();
    typeControlKeyAt (hostWindow, 500, 300, XK_z, true);
    EXPECT_TRUE (hostShows ([&] (float v) { return std::abs (v - turnedTo) < 1.0e-6f; }, 2000)) << "after Ctrl+Shift+Z the host shows " << mix->getValue();
}

INSTANTIATE_TEST_SUITE_P (Formats, WindowEdit, ::testing::Values (Format::vst3, Format::lv2), formatLabel);
