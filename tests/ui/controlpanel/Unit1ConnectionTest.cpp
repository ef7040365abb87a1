// Connecting, saving, and the index error of an empty port list, driven through the panel's
// buttons against the fake regulator.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "Form1Fixture.h"

namespace pidterm::test {
namespace {

using Connection = Form1Fixture;

// Keyed like the regulator's own parameters, so that a test can compare all nine fields with them
// in one step.
std::map<ParamField, std::string> FieldTexts(const TForm1& form) {
    return {
        {ParamField::T, form.T_Edit->text().toStdString()},
        {ParamField::PG, form.PG_Edit->text().toStdString()},
        {ParamField::IG, form.IG_Edit->text().toStdString()},
        {ParamField::DG, form.DG_Edit->text().toStdString()},
        {ParamField::PL, form.PL_Edit->text().toStdString()},
        {ParamField::IL, form.IL_Edit->text().toStdString()},
        {ParamField::DL, form.DL_Edit->text().toStdString()},
        {ParamField::RR, form.RR_Edit->text().toStdString()},
        {ParamField::PWM, form.PWM_Edit->text().toStdString()},
    };
}

// The ports are sorted as text into COM1, COM10, COM3, so index 2 is COM3, although COM3 was given
// first.
TEST_F(Connection, SucceedsThroughTheSelectedPortAndSwitchesTheGroups) {
    const auto form = MakeForm("COM3:COM1:COM10");
    form->CommPortsBox->setCurrentIndex(2);
    form->Connect_Button->click();

    EXPECT_EQ(Exchanges().front(), "open:COM3");
    EXPECT_EQ(FieldTexts(*form), regulator.params);
    EXPECT_EQ(EnabledControls(*form), ConnectedEnabled());
    for (const auto& event : log.events)
        EXPECT_FALSE(event.starts_with("message:")) << event;
}

// How the port and the regulator behave for one failed CONNECT, and the box it must bring, logged
// as "message:" with the text, a slash and the title. The texts are compared letter for letter.
struct FailedConnectRow {
    const char* what;
    SerialChannel::OpenResult openResult;
    bool silent;
    const char* message;
};

const FailedConnectRow kFailedConnects[] = {
    {"busy port", SerialChannel::OpenResult::Busy, false,
     "message:Port is busy and cann't be opened./I/O Error!"},
    {"settings refused", SerialChannel::OpenResult::ConfigFailed, false,
     "message:Cann't configurate COM-port/Configuration Error!"},
    {"no answer", SerialChannel::OpenResult::Opened, true,
     "message:Cann't communicate with device/Commincation Error!"},
};

// One form goes through all the rows, so each CONNECT after the first is also a retry after a
// different failure.
TEST_F(Connection, AFailureIsReportedLeavesThePanelUnconnectedAndMayBeRetried) {
    const auto form = MakeForm();
    for (const FailedConnectRow& row : kFailedConnects) {
        SCOPED_TRACE(row.what);
        log.events.clear();
        channel.openResult = row.openResult;
        regulator.silent = row.silent;
        form->Connect_Button->click();

        // Counts the one message instead of comparing the whole log, since the attempts may log
        // port events as well.
        EXPECT_EQ(std::ranges::count(log.events, std::string(row.message)), 1) << log.Joined();
        EXPECT_EQ(EnabledControls(*form), kUnconnectedEnabled);
        EXPECT_EQ(form->T_Edit->text(), "");
    }

    channel.openResult = SerialChannel::OpenResult::Opened;
    regulator.silent = false;
    form->Connect_Button->click();
    EXPECT_EQ(EnabledControls(*form), ConnectedEnabled());
    EXPECT_EQ(form->PWM_Edit->text(), "18");
}

// SAVE writes the fields in a fixed order and then asks for all parameters again, so the fields
// end up showing the regulator's values and not what was typed.
TEST_F(Connection, SaveSendsTheFieldTextsAndShowsWhatTheRegulatorNowHolds) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    form->T_Edit->setText("300");
    form->RR_Edit->clear();
    log.events.clear();

    // The cursor is looked at while the regulator is being talked to.
    Qt::CursorShape saveCursor = Qt::ArrowCursor;
    // Both variables start with the opposite of what is expected, so the test also fails if SET_T
    // is never written and the callback never looks.
    bool formCursorSet = true;
    // Keeps the regulator's own handler, which the wrapper calls after looking at the cursor.
    // Without that call the regulator would not answer SAVE.
    const auto answer = channel.onWrite;
    channel.onWrite = [&](const std::string& written, FakeSerialChannel& port) {
        if (written.starts_with("SET_T")) {
            saveCursor = form->Save_Button->cursor().shape();
            formCursorSet = form->testAttribute(Qt::WA_SetCursor);
        }
        answer(written, port);
    };
    form->Save_Button->click();

    // The cleared field is still sent: an empty value between the two separating spaces gives "RR
    // " with both of them.
    const std::vector<std::string> expected = {
        "SET_T 300 \\r", "RR  \\r",   "PG 11 \\r", "IG 12 \\r",      "DG 13 \\r",
        "PL 14 \\r",     "IL 15 \\r", "DL 16 \\r", "PWM_RES 18 \\r", "GET_ALL_PARAMS\\r"};
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(form->T_Edit->text(), "300");
    EXPECT_EQ(form->RR_Edit->text(), "0");  // re-read: the regulator made 0 of the empty value
    EXPECT_EQ(saveCursor, Qt::WaitCursor);
    EXPECT_FALSE(formCursorSet);
    EXPECT_FALSE(form->Save_Button->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(EnabledControls(*form), ConnectedEnabled());
}

// The limit of five characters is for typing. A longer value from the regulator must not be cut,
// or SAVE would write the shortened one back.
TEST_F(Connection, AReadValueLongerThanFiveCharactersIsShownAndSavedWhole) {
    regulator.params[ParamField::PWM] = "1234567890";
    // The literal is split because a hex escape takes every hex digit after it, and "C" is one.
    regulator.params[ParamField::PG] =
        "\xB0"
        "C";  // a Latin-1 byte passes unchanged
    const auto form = MakeForm();
    form->Connect_Button->click();
    EXPECT_EQ(form->PWM_Edit->text(), "1234567890");
    EXPECT_EQ(form->PG_Edit->text(), QString::fromUtf8("\u00B0C"));

    // Typing never makes it longer than what was read.
    form->PWM_Edit->end(false);
    QTest::keyClicks(form->PWM_Edit, "9");
    EXPECT_EQ(form->PWM_Edit->text(), "1234567890");

    log.events.clear();
    form->Save_Button->click();
    // Writes follow SAVE's fixed order: index 2 is PG and index 8 is PWM_RES. The degree sign goes
    // out as the single byte B0, not as its two bytes in UTF-8.
    EXPECT_EQ(Writes()[2], "PG \\xB0C \\r");
    EXPECT_EQ(Writes()[8], "PWM_RES 1234567890 \\r");
}

// T was read short and DL with ten characters. Once emptied, both must stop at five, so a long
// value does not leave a longer limit behind.
TEST_F(Connection, TypingIsLimitedToFiveCharacters) {
    regulator.params[ParamField::DL] = "1234567890";
    const auto form = MakeForm();
    form->Connect_Button->click();
    for (QLineEdit* edit : {form->T_Edit, form->DL_Edit}) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "1234567");
        EXPECT_EQ(edit->text(), "12345") << edit->objectName().toStdString();
    }
}

TEST_F(Connection, TypingIntoALongReadValueOnlyShortensItAndUndoKeepsWorking) {
    regulator.params[ParamField::PWM] = "1234567890";
    const auto form = MakeForm();
    form->Connect_Button->click();
    QLineEdit* edit = form->PWM_Edit;

    // Replacing one of ten characters by one leaves ten, still over five, so the key is refused
    // and the selected "5" stays.
    edit->setSelection(4, 1);  // the "5" in the middle
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "1234567890");  // replacing would keep it over five characters

    edit->setSelection(4, 1);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "123467890");  // deleting works
    QTest::keyClicks(edit, "5");
    EXPECT_EQ(edit->text(), "123467890");  // and nothing is inserted while over five

    // A single undo brings the "5" back, so the refused keys have left no step of their own in the
    // history.
    edit->undo();
    EXPECT_EQ(edit->text(), "1234567890");
    // Six of the ten characters are replaced by one: "7890" remains, and with the "7" in front it
    // is exactly five long.
    edit->setSelection(0, 6);
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(edit->text(), "77890");  // a replacement that brings it down to five is typing
}

TEST_F(Connection, TypingInAShortFieldKeepsItsUndoHistory) {
    const auto form = MakeForm();
    form->Connect_Button->click();
    QLineEdit* edit = form->T_Edit;  // "250" from the regulator
    edit->end(false);
    QTest::keyClicks(edit, "12");
    QTest::keyClicks(edit, "3");  // the sixth character is refused
    EXPECT_EQ(edit->text(), "25012");
    // "12" was typed in one go and is undone in one step. The refused "3" must neither add a step
    // nor wipe the history.
    edit->undo();
    EXPECT_EQ(edit->text(), "250");
}

using EmptyPortList = Form1Fixture;

// Clicks twice to show that the first error leaves the panel able to report it again. Comparing
// the whole log also proves that no port was opened.
TEST_F(EmptyPortList, EveryConnectShowsTheListsIndexErrorAndChangesNothing) {
    const auto form = MakeForm("");
    const std::string title =
        ApplicationTitle(QCoreApplication::applicationFilePath()).toStdString();
    // Pins the title to a literal, so the comparison below does not rest on ApplicationTitle
    // alone. It stops the test if the test binary is renamed.
    ASSERT_EQ(title, "pidterm_ui_tests");
    const std::string box = "error:List index out of bounds (-1)/" + title;

    form->Connect_Button->click();
    form->Connect_Button->click();

    EXPECT_EQ(log.events, (std::vector<std::string>{box, box}));  // no port touched either
    EXPECT_EQ(EnabledControls(*form), kUnconnectedEnabled);
    EXPECT_EQ(form->CommPortsBox->currentIndex(), -1);
}

}  // namespace
}  // namespace pidterm::test
