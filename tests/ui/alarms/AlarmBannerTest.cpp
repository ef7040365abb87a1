// The alarms over the live windows: the banner on Form1 and on both graph windows, red while
// raised, amber once acknowledged from any of them, gone once cleared; and "Alarms…" kept.

#include <QPushButton>

#include "AlarmBanner.h"
#include "AlarmChoice.h"
#include "AlarmWatch.h"
#include "DesktopAlarms.h"
#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "record/FakeRecordingServices.h"

namespace pidterm::test {
namespace {

// Connects a sampling control panel to an alarm watch whose limit is 250 and to banners on all
// three windows, so that one tick takes a reading the whole way from the regulator to the banners.
class AlarmWindows : public Form1Fixture {
protected:
    void SetUp() override {
        form = MakeForm();
        // Display and watch need each other. The display comes first because the watch takes a
        // reference to it; the callback looks `watch` up only when a button is clicked, by which
        // time it is filled.
        display.emplace(
            std::vector<DesktopAlarms::Place>{{form.get(), QRect(24, 8, 665, 64)},
                                              {form->T_Form, QRect(24, 6, 809, 50)},
                                              {form->PID_Form, QRect(16, 6, 873, 50)}},
            [this] { watch->Acknowledge(); }, [] {});
        AlarmSettings settings;
        settings.above = {true, 250};
        watch.emplace(
            AlarmWatch::Services{form->Panel(), form->Timeline(), nullptr, wall, *display},
            settings);
        form->Panel().SetWatcher(&*watch);
        form->Connect_Button->click();
        form->Start_Button->click();
    }
    // The panel holds a plain pointer to the watch, and members are destroyed in reverse order,
    // the watch before the form, so the pointer is taken back first.
    void TearDown() override { form->Panel().SetWatcher(nullptr); }

    // Takes one sample with the given temperature by calling the timer's handler directly, without
    // waiting for a period.
    void Tick(int reading) {
        regulator.lastSample = std::to_string(reading) + " 0 0 0 0 ";
        form->Timer1Timer();
    }

    std::unique_ptr<TForm1> form;
    FakeRecordingClock wall;
    std::optional<DesktopAlarms> display;
    std::optional<AlarmWatch> watch;
};

TEST_F(AlarmWindows, TheBannerNamesTheAlarmOnEveryWindowUntilClearedAndAcknowledged) {
    // Below the limit of 250, so nothing is raised yet.
    Tick(240);
    for (const AlarmBanner* banner : display->Banners())
        EXPECT_TRUE(banner->isHidden());

    Tick(260);
    ASSERT_EQ(display->Banners().size(), 3u);
    for (const AlarmBanner* banner : display->Banners()) {
        EXPECT_FALSE(banner->isHidden());
        EXPECT_EQ(banner->Colour(), AlarmBanner::kRed);
        EXPECT_EQ(banner->Text(), "Temperature above 250 \u00B0C since 14:05:09 (260)");
    }
    EXPECT_EQ(display->Banners()[0]->parentWidget(), form.get());
    EXPECT_EQ(display->Banners()[1]->parentWidget(), form->T_Form);
    // The alarm alerts once, not once for each of the three banners.
    EXPECT_EQ(display->Alerts().size(), 1);

    // Acknowledged on the temperature graph: amber everywhere while it holds.
    display->Banners()[1]->AcknowledgeButton()->click();
    for (const AlarmBanner* banner : display->Banners())
        EXPECT_EQ(banner->Colour(), AlarmBanner::kAmber);

    // Already acknowledged, so clearing is enough to remove the banners.
    Tick(240);
    for (const AlarmBanner* banner : display->Banners())
        EXPECT_TRUE(banner->isHidden());
    // The graphs mark where it was raised.
    ASSERT_FALSE(form->Timeline().Markers().empty());
    EXPECT_EQ(form->Timeline().Markers().back().kind, TimelineMarker::Kind::Alarm);
}

// The reverse order of the test above: the reading falls back before anyone acknowledges, so the
// banner has to stay and tell of an alarm that is over.
TEST_F(AlarmWindows, AClearedAlarmStaysRedUntilAcknowledged) {
    Tick(260);
    Tick(240);
    const AlarmBanner* banner = display->Banners()[0];
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->Colour(), AlarmBanner::kRed);
    EXPECT_TRUE(banner->Text().endsWith(", cleared 14:05:09"));
    banner->AcknowledgeButton()->click();
    EXPECT_TRUE(banner->isHidden());
}

// Gives the same answer to every question until the test changes it; an empty one is a cancel.
class ScriptedAlarmsDialog final : public AlarmsDialog {
public:
    std::optional<AlarmSettings> answer;
    std::optional<AlarmSettings> Ask(const AlarmSettings&, QWidget*) override { return answer; }
};

TEST(AlarmChoice, AnAnswerIsKeptForTheNextRunAndACommandLineOnlyForItsSession) {
    FakeSettings settings;
    ScriptedAlarmsDialog dialog;
    AlarmSettings applied;
    const auto apply = [&applied](const AlarmSettings& s) { applied = s; };
    {
        // The scope ends this choice before the next is made, which can then know the limits only
        // from the settings.
        AlarmChoice choice(settings, dialog, apply);
        // Constructing the choice applies it at once; with nothing stored, that is the default
        // settings.
        EXPECT_EQ(applied, AlarmSettings());
        AlarmSettings chosen;
        chosen.above = {true, 180};
        chosen.away = {true, 90};
        chosen.safeSetPoint = {true, 35};
        dialog.answer = chosen;
        choice.Choose(nullptr);
        EXPECT_EQ(applied, chosen);
        dialog.answer.reset();  // cancelled: nothing changes
        choice.Choose(nullptr);
        EXPECT_EQ(applied, chosen);
    }
    AlarmChoice next(settings, dialog, apply);
    EXPECT_EQ(next.Current().above.limit, 180);
    EXPECT_TRUE(next.Current().safeSetPoint.on);
    EXPECT_EQ(next.Current().safeSetPoint.setPoint, 35);

    AlarmSettings session;
    session.below = {true, 20};
    // The fourth argument takes the place of the stored choice for this object and is applied at
    // once, but not written to the settings.
    AlarmChoice forSession(settings, dialog, apply, session);
    EXPECT_EQ(applied, session);
    EXPECT_EQ(AlarmChoice::Load(settings).above.limit, 180);  // the stored choice stays
}

}  // namespace
}  // namespace pidterm::test
