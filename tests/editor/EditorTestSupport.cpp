#include "EditorTestSupport.h"

#include <cstdlib>

namespace editortest
{
namespace
{
void setVariable(const char* name, const juce::String& value)
{
    ::setenv(name, value.toRawUTF8(), 1);
}
} // namespace

// The old HOME is read here, before the body overwrites it, so the destructor can restore it.
TemporaryHome::TemporaryHome() : previousHome(juce::SystemStats::getEnvironmentVariable("HOME", {}))
{
    folder.getFile().createDirectory();
    setVariable("HOME", folder.getFile().getFullPathName());
}

TemporaryHome::~TemporaryHome()
{
    setVariable("HOME", previousHome);
    // Clearing read-only flags first lets the recursive delete remove files a test locked.
    folder.getFile().setReadOnly(false, true);
    folder.getFile().deleteRecursively();
}

juce::File TemporaryHome::presetFolder() const
{
    return home().getChildFile("Music/Audio Music Apps/Mordax/Presets/VORN");
}

StandInBrowser::StandInBrowser() : previousPath(juce::SystemStats::getEnvironmentVariable("PATH", {}))
{
    const auto bin = folder.getFile();
    bin.createDirectory();
    // The script appends its first argument as one line to "opened" beside it.
    const auto script = bin.getChildFile("xdg-open");
    // JUCE writes "\r\n" line ends unless told otherwise, which would break the "#!" line.
    script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + bin.getFullPathName() + "/opened\"\n",
                           false, false, "\n");
    script.setExecutePermission(true);
    // Putting the folder first on PATH makes this script shadow any other xdg-open.
    setVariable("PATH", bin.getFullPathName() + ":" + previousPath);
}

StandInBrowser::~StandInBrowser()
{
    setVariable("PATH", previousPath);
    folder.getFile().deleteRecursively();
}

juce::StringArray StandInBrowser::openedAddresses() const
{
    juce::StringArray lines;
    folder.getFile().getChildFile("opened").readLines(lines);
    // Drops the empty line that readLines yields after the last newline.
    lines.removeEmptyStrings();
    return lines;
}

// The state is shared with posted callbacks, so a callback that arrives after this object is gone
// finds alive false instead of freed memory.
WhenModal::WhenModal(std::function<void(juce::Component&)> a) : state(std::make_shared<State>())
{
    state->action = std::move(a);
    startTimer(20);
}

WhenModal::~WhenModal()
{
    state->alive = false;
    stopTimer();
}

// Before posting, a showing modal must stay up 400 ms; one that vanishes earlier counts in
// closedEarly. Example: first seen at 1000 ms, a tick at 1390 returns, one at 1410 posts the
// action. After posting, the timer only waits for the modal to go, cancelling it if it outlives
// the action by cancelAfterMs.
void WhenModal::timerCallback()
{
    // Long enough for any action's own waits on a loaded machine.
    constexpr juce::uint32 cancelAfterMs = 3 * guitest::defaultTimeoutMs;

    const auto now = juce::Time::getMillisecondCounter();
    auto* manager = juce::ModalComponentManager::getInstance();
    auto* modal = manager->getNumModalComponents() > 0 ? manager->getModalComponent(0) : nullptr;

    if (posted)
    {
        if (modal == nullptr)
        {
            // Without ran, the modal may have closed before the posted action ran, so the timer
            // keeps going.
            if (state->ran)
                stopTimer();
            return;
        }
        // Whatever the action did, a modal loop left open would never return.
        if (state->ran && now - state->ranAt > cancelAfterMs && !cancelled)
        {
            cancelled = true;
            ADD_FAILURE() << "a modal component was still open " << cancelAfterMs / 1000
                          << " s after the action: cancelled";
            juce::PopupMenu::dismissAllActiveMenus();
            manager->cancelAllModalComponents();
        }
        return;
    }

    if (modal == nullptr || !modal->isShowing())
    {
        if (firstSeen != 0)
            ++closedEarly;
        firstSeen = 0;
        return;
    }
    // A menu takes a release in its first 250 ms for the end of the click that opened it: JUCE's
    // own rule, a lower bound that a loaded machine only passes later.
    if (firstSeen == 0)
        firstSeen = now;
    if (now - firstSeen < 400)
        return;

    posted = true;
    juce::MessageManager::callAsync(
        [s = state, target = juce::Component::SafePointer<juce::Component>(modal)]
        {
            if (!s->alive)
                return;
            if (target != nullptr)
                s->action(*target);
            else
                ADD_FAILURE() << "the modal component went before the action could run";
            // Set even when the target had gone, so the cancel timeout can still start.
            s->ran = true;
            s->ranAt = juce::Time::getMillisecondCounter();
        });
}

testing::AssertionResult openAndChoose(const std::function<void()>& clickOpener, const WhenModal& choice,
                                       const std::function<bool()>& done)
{
    constexpr int attempts = 3;
    // A retry happens only when the modal closed before the action; a timeout or fatal failure
    // ends at once.
    for (int attempt = 1;; ++attempt)
    {
        const auto closedBefore = choice.closedBeforeTheAction();
        clickOpener();
        if (testing::Test::HasFatalFailure())
            return testing::AssertionFailure() << "the click that opens it failed";
        if (!guitest::runUntil([&] { return done() || choice.closedBeforeTheAction() > closedBefore; }))
            return testing::AssertionFailure()
                   << (choice.hasRun() ? "the choice was made, but what it does never happened"
                                       : "no menu came up for the choice");
        if (done())
            return testing::AssertionSuccess();
        if (attempt == attempts)
            return testing::AssertionFailure()
                   << "it closed on its own before the choice, " << attempts << " times";
    }
}

HostRecorder::HostRecorder(juce::AudioProcessor& p) : processor(p)
{
    processor.addListener(this);
}

HostRecorder::~HostRecorder()
{
    processor.removeListener(this);
}

void HostRecorder::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float v)
{
    // Events stay in call order; gesture events carry 0 as their value.
    events.push_back({HostEvent::value, index, v});
}

void HostRecorder::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    events.push_back({HostEvent::gestureBegin, index, 0.0f});
}

void HostRecorder::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    events.push_back({HostEvent::gestureEnd, index, 0.0f});
}

// The cast yields null if createEditor makes another type; fixtures assert it is not.
EditorUnderTest::EditorUnderTest() : editor(dynamic_cast<VornAudioProcessorEditor*>(processor.createEditor()))
{
}

juce::Image frameOf(const juce::Image& strip, int frames, int frame)
{
    // Integer division: a 300-pixel strip of 4 frames gives 75 rows each, frame 2 starting at
    // y=150; leftover rows belong to no frame.
    const int height = strip.getHeight() / frames;
    return strip.getClippedImage({0, frame * height, strip.getWidth(), height})
        .convertedToFormat(juce::Image::ARGB);
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes never match, which also keeps getPixelAt within both images.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                return false;
    return true;
}
} // namespace editortest
