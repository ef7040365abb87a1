// What a lost link does, as the operator chooses it: "After a lost link" in the graphs' menu,
// remembered, `--reconnect` for one run, and the notice with "Stop trying" on the panel and
// both graphs while the link is being tried again.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "ChartMenu.h"
#include "CommandLine.h"
#include "FakeSettings.h"
#include "Form1Fixture.h"
#include "LinkKeepingChoice.h"
#include "SaveFolder.h"
#include "ScriptedFileDialogService.h"

namespace pidterm::test {
namespace {

// Each row gets a fresh FakeSettings, and the choice must hand its settings to the callback from
// within the constructor, since nothing else is called before they are checked. A stored 7 is not
// an offered time and comes out as the default 10, while a stored 1 or 60 is taken as it stands.
TEST(LinkKeepingChoice, EndsByDefaultTakesWhatIsStoredAndReconnectsForOneRunOnRequest) {
    struct Row {
        const char* name;
        std::optional<bool> storedReconnect;
        std::optional<double> storedMinutes;
        bool reconnectThisRun;
        bool reconnect;
        int minutes;
    };
    const Row rows[] = {
        {"nothing stored: end pidterm, 10 min", std::nullopt, std::nullopt, false, false, 10},
        {"stored", true, 60, false, true, 60},
        {"a time not offered", false, 7, false, false, 10},
        {"--reconnect", false, 1, true, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeSettings settings;
        // An empty optional leaves the key out altogether, so the first row tests a missing key
        // and not a stored false.
        if (row.storedReconnect)
            settings.flags[LinkKeepingChoice::kReconnectKey] = *row.storedReconnect;
        if (row.storedMinutes)
            settings.numbers[LinkKeepingChoice::kGiveUpMinutesKey] = *row.storedMinutes;
        std::optional<LinkKeeper::Settings> applied;
        LinkKeepingChoice choice(
            settings, [&](const LinkKeeper::Settings& s) { applied = s; }, row.reconnectThisRun);
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->reconnect, row.reconnect);
        EXPECT_EQ(applied->giveUpAfter, std::chrono::minutes(row.minutes));
        // --reconnect is for this run only: nothing is stored.
        EXPECT_EQ(settings.flags.count(LinkKeepingChoice::kReconnectKey),
                  row.storedReconnect ? 1u : 0u);
        // In the "--reconnect" row the stored false must still be false here although true was
        // applied. This tells an override for the run from a changed setting.
        if (row.storedReconnect) {
            EXPECT_EQ(settings.flags.at(LinkKeepingChoice::kReconnectKey), *row.storedReconnect);
        }
    }
}

TEST(LinkKeepingChoice, TheCommandLineTakesReconnect) {
    EXPECT_FALSE(ReadCommandLine({"pidterm"}).reconnect);
    const CommandLine line = ReadCommandLine({"pidterm", "--reconnect"});
    EXPECT_FALSE(line.endAtOnce);
    EXPECT_TRUE(line.reconnect);
    EXPECT_TRUE(ReadCommandLine({"pidterm", "--help"}).output.contains("--reconnect"));
}

// One LinkKeepingChoice serves both graphs' menus and passes its settings to the panel, so a
// change made in either menu has one place to go through.
class LinkKeepingWindows : public Form1Fixture {
protected:
    // The form is made first because the choice calls back while it is being constructed, and the
    // callback dereferences `form`. The menus come last, as they take the address of the finished
    // choice.
    void SetUp() override {
        form = MakeForm();
        choice.emplace(settings,
                       [this](const LinkKeeper::Settings& s) { form->Panel().SetLinkKeeping(s); });
        tForm->AttachChartMenu({files, messages, saveFolder, nullptr, nullptr, &*choice});
        pidForm->AttachChartMenu({files, messages, saveFolder, nullptr, nullptr, &*choice});
    }

    // Finds an entry by its exact text and returns null when there is none. The tests dereference
    // the result at once, so an entry renamed in the menu must be renamed in them too.
    static QAction* Entry(ChartMenu& menu, const QString& text) {
        QMenu* sub = menu.Action(QStringLiteral("After a lost link"))->menu();
        for (QAction* action : sub->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // Picks the message boxes out of the shared log, which also holds other events such as port
    // openings, and keeps their order.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        for (const std::string& event : log.events)
            if (event.starts_with("message:")) boxes.push_back(event);
        return boxes;
    }

    FakeSettings settings;
    ScriptedFileDialogService files{log};
    SaveFolder saveFolder{QStringLiteral("/nonexistent")};
    std::unique_ptr<TForm1> form;
    // Optional because it can only be built in SetUp, once there is a form. Declared after
    // `settings` and `form`, it is destroyed before both of them.
    std::optional<LinkKeepingChoice> choice;
};

// Changes both choices in one graph's menu and looks for them in three places: the panel's keeper,
// the stored settings and the other graph's menu.
TEST_F(LinkKeepingWindows, TheMenuSwitchesTheChoiceForBothGraphsAndRemembersIt) {
    ChartMenu& tMenu = *tForm->ContextMenu();
    ChartMenu& pidMenu = *pidForm->ContextMenu();
    tMenu.Open(QPoint(0, 0));
    EXPECT_TRUE(Entry(tMenu, "End pidterm")->isChecked());
    EXPECT_TRUE(Entry(tMenu, "Give up after 10 min")->isChecked());
    tMenu.Menu()->hide();

    Entry(tMenu, "Reconnect and go on")->trigger();
    Entry(tMenu, "Give up after 1 h")->trigger();
    EXPECT_TRUE(form->Panel().Keeper().GetSettings().reconnect);
    EXPECT_EQ(form->Panel().Keeper().GetSettings().giveUpAfter, std::chrono::minutes(60));
    EXPECT_EQ(settings.flags.at(LinkKeepingChoice::kReconnectKey), true);
    // The entry says 1 h, but the stored number is in minutes.
    EXPECT_EQ(settings.numbers.at(LinkKeepingChoice::kGiveUpMinutesKey), 60);
    pidMenu.Open(QPoint(0, 0));
    EXPECT_TRUE(Entry(pidMenu, "Reconnect and go on")->isChecked());
    // The two ways of handling a lost link exclude each other, so checking one has to clear the
    // other.
    EXPECT_FALSE(Entry(pidMenu, "End pidterm")->isChecked());
    EXPECT_TRUE(Entry(pidMenu, "Give up after 1 h")->isChecked());
    pidMenu.Menu()->hide();
}

// Calls the timer handlers directly, so no message loop has to run: one sample succeeds, then the
// regulator goes silent and the next sample loses the link.
TEST_F(LinkKeepingWindows, ALostLinkKeptShowsTheNoticeEverywhereAndStopTryingEndsAsAlways) {
    // By default a lost link ends the program, so reconnecting has to be chosen before the link is
    // lost.
    choice->SetReconnect(true);
    form->Connect_Button->click();
    form->Start_Button->click();
    form->Timer1Timer();
    EXPECT_EQ(form->LinkNotice, nullptr);  // nothing of it until a link is lost
    channel.onWrite = nullptr;             // the regulator falls silent
    // A busy port makes an attempt to open it again fail, which keeps the panel in its retrying
    // state for the checks below.
    channel.openResult = SerialChannel::OpenResult::Busy;
    form->Timer1Timer();

    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->RetryTimer->isActive());
    // Well inside the retry second: a tick that comes a little before the second is up must
    // not put the attempt off by a whole second.
    EXPECT_LE(form->RetryTimer->interval() * 5, 1000);
    ASSERT_NE(form->LinkNotice, nullptr);
    EXPECT_TRUE(form->LinkNotice->text().startsWith("Link lost at "));
    EXPECT_TRUE(form->LinkNotice->text().endsWith(QStringLiteral(" \u2014 reconnecting\u2026")));
    EXPECT_EQ(tForm->LinkNotice(), form->LinkNotice->text());
    EXPECT_EQ(pidForm->LinkNotice(), form->LinkNotice->text());
    // isVisibleTo() asks whether the button would show if the form did. isVisible() would also
    // need the form itself to be on screen.
    EXPECT_TRUE(form->StopTrying_Button->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Start_Button->isEnabled());
    EXPECT_TRUE(Boxes().empty());

    // The handler is called directly and not through a click, because Qt does not support
    // exceptions thrown through its signal delivery.
    EXPECT_THROW(form->StopTrying_ButtonClick(), ProcessExited);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"message:The communication is lost!/Commincation Error!"});
}

}  // namespace
}  // namespace pidterm::test
