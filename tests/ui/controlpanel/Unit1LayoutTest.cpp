// The control panel as it comes up: its controls, their layout and the start-up enable states.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "Form1Fixture.h"

namespace pidterm::test {
namespace {

using StartState = Form1Fixture;

// Compares sets of object names, so a control added, removed or renamed fails here whatever its
// place among the children.
TEST_F(StartState, OnlyConnectionControlsExitAndTitleAreEnabled) {
    const auto form = MakeForm();
    std::set<std::string> controls;
    for (const QWidget* child : Controls(*form))
        controls.insert(child->objectName().toStdString());
    EXPECT_EQ(controls, kAllControls);
    EXPECT_EQ(EnabledControls(*form), kUnconnectedEnabled);
}

// The ports are sorted as text, not by number: COM10 comes before COM3 because "1" sorts before
// "3".
TEST_F(StartState, FieldsAreEmptyAndTheFirstSortedPortIsSelected) {
    const auto form = MakeForm("COM3:COM1:COM10");
    for (const QLineEdit* edit :
         form->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_EQ(edit->text(), "") << edit->objectName().toStdString();
    ASSERT_EQ(form->CommPortsBox->count(), 3);
    EXPECT_EQ(form->CommPortsBox->itemText(0), "COM1");
    EXPECT_EQ(form->CommPortsBox->itemText(1), "COM10");
    EXPECT_EQ(form->CommPortsBox->itemText(2), "COM3");
    EXPECT_EQ(form->CommPortsBox->currentIndex(), 0);
    EXPECT_TRUE(log.events.empty()) << log.Joined();  // nothing opened, nothing shown
}

TEST_F(StartState, AnEmptyPortListSelectsNothing) {
    const auto form = MakeForm("");
    EXPECT_EQ(form->CommPortsBox->count(), 0);
    EXPECT_EQ(form->CommPortsBox->currentIndex(), -1);
    EXPECT_EQ(EnabledControls(*form), kUnconnectedEnabled);
}

// The expected look of one control. A geometry of width 0 stands for a label sized to its text, of
// which only the position is fixed.
struct ControlRow {
    const char* name;
    const char* caption;  // nullptr: the control has none
    QRect geometry;
    int pixelSize;
    bool bold;
};

// The title, a fixed-size and a sized-to-text label (the latter checked for position only), the
// first and last edits, every kind of button, the check box and the port box.
const ControlRow kControlRows[] = {
    {"StaticText1", "Vorlix based PID regulator terminal program", {40, 16, 641, 49}, 24, true},
    {"Label7", "Temperature", {24, 96, 169, 25}, 16, true},
    {"Label6", "Deri_Limit", {520, 168, 0, 0}, 16, true},
    {"T_Edit", nullptr, {184, 96, 73, 21}, 11, false},
    {"DL_Edit", nullptr, {608, 168, 81, 21}, 11, false},
    {"Save_Button",
     "SAVE  REGULATOR  PARAMETERS  IN  Vorlix's FLASH ",
     {152, 224, 537, 33},
     11,
     true},
    {"Stop_Button", "STOP construction of graph", {24, 400, 201, 41}, 11, true},
    {"P_CheckBox", "Show PlD Constituents Graph", {256, 328, 225, 33}, 13, false},
    {"Connect_Button", "CONNECT with Vorlix", {488, 288, 201, 41}, 11, true},
    {"CommPortsBox", nullptr, {576, 352, 113, 21}, 11, false},
    {"Exit_Button", "EXIT", {488, 400, 201, 41}, 11, true},
};

// Looks the control up by object name among the form's direct children. A missing one ends only
// this call, because ASSERT returns from the helper, and the caller goes on with the next row.
void ExpectControl(const QWidget& form, const ControlRow& row) {
    SCOPED_TRACE(row.name);
    const auto* control = form.findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(control, nullptr);
    // The size of such a label depends on the fonts of the machine, so comparing it would make the
    // test fail elsewhere.
    if (row.geometry.width() == 0) {
        EXPECT_EQ(control->pos(), row.geometry.topLeft());
    } else {
        EXPECT_EQ(control->geometry(), row.geometry);
    }
    // Labels, buttons and check boxes all have a "text" property, so one generic read serves them
    // without casts.
    if (row.caption != nullptr) {
        EXPECT_EQ(control->property("text").toString(), row.caption);
    }
    // This is the family asked for, not the one Qt found for it, so the check also holds where
    // that font is not installed.
    EXPECT_EQ(control->font().families().value(0), "MS Sans Serif");
    EXPECT_EQ(control->font().pixelSize(), row.pixelSize);
    EXPECT_EQ(control->font().bold(), row.bold);
}

TEST_F(StartState, ControlsHaveTheirCaptionsGeometryAndFonts) {
    const auto form = MakeForm();
    for (const ControlRow& row : kControlRows)
        ExpectControl(*form, row);
}

// Once much larger and once smaller than the area the controls take up, which reaches x = 689. A
// layout manager would move or stretch them in one of the two cases.
TEST_F(StartState, ResizingTheWindowMovesAndStretchesNothing) {
    const auto form = MakeForm();
    form->show();
    form->resize(1000, 800);
    for (const ControlRow& row : kControlRows)
        ExpectControl(*form, row);
    form->resize(300, 200);
    for (const ControlRow& row : kControlRows)
        ExpectControl(*form, row);
}

TEST_F(StartState, WindowIsForm1At310x150WithTheLayoutsOuterSize) {
    const auto form = MakeForm();
    EXPECT_EQ(form->windowTitle(), "Form1");
    EXPECT_EQ(form->font().pixelSize(), 11);
    // The window must be shown before its handle is asked for the frame margins, because the
    // handle exists only once the native window has been created.
    form->show();
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(310, 150));
    const QMargins frame = form->windowHandle()->frameMargins();
    // A platform without window frames reports empty margins, and a frame of 16 by 39 is assumed
    // instead. The client area must then be 725 - 16 = 709 wide and 536 - 39 = 497 high.
    const QSize assumedFrame =
        frame.isNull() ? QSize(16, 39)
                       : QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    EXPECT_EQ(form->size() + assumedFrame, QSize(725, 536));
}

// Walks Qt's focus chain from PG_Edit, the first in the tab order, until it comes round to it
// again.
TEST_F(StartState, TabOrderFollowsTheLayoutsNumbersAndSkipsTheTitle) {
    const auto form = MakeForm();
    const std::vector<std::string> expected = {
        "PG_Edit",        "IG_Edit",      "DG_Edit",      "PL_Edit",      "IL_Edit",
        "DL_Edit",        "T_Edit",       "RR_Edit",      "PWM_Edit",     "Save_Button",
        "T_CheckBox",     "P_CheckBox",   "Start_Button", "Clear_Button", "Stop_Button",
        "Connect_Button", "CommPortsBox", "Exit_Button"};
    std::vector<std::string> order;
    QWidget* widget = form->PG_Edit;
    do {
        // The chain also holds widgets inside the controls and ones that Tab passes over, such as
        // the title. Only direct children that accept Tab count.
        if (widget->parentWidget() == form.get() && (widget->focusPolicy() & Qt::TabFocus))
            order.push_back(widget->objectName().toStdString());
        // The size limit ends the loop even if the chain never came back to PG_Edit: it stops at
        // 19 names, one more than the 18 expected, and the comparison then fails.
        widget = widget->nextInFocusChain();
    } while (widget != form->PG_Edit && order.size() <= expected.size());
    EXPECT_EQ(order, expected);
}

TEST_F(StartState, ControlsBehaveAsTheLayoutSays) {
    const auto form = MakeForm();
    for (const QLineEdit* edit :
         form->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_EQ(edit->maxLength(), 5) << edit->objectName().toStdString();
    EXPECT_FALSE(form->CommPortsBox->isEditable());
    // A default or auto-default button could be pressed by Enter from another control, so both
    // must be off for every button.
    for (const QPushButton* button : form->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << button->objectName().toStdString();
    }
    EXPECT_FALSE(form->T_CheckBox->isChecked());
    EXPECT_FALSE(form->P_CheckBox->isChecked());
    // 200 ms makes five samples a second. The timer must not run yet, as nothing is connected when
    // the panel comes up.
    EXPECT_EQ(form->Timer1->interval(), 200);
    EXPECT_FALSE(form->Timer1->isActive());
}

}  // namespace
}  // namespace pidterm::test
