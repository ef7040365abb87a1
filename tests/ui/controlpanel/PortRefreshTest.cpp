// The port list read again each time the port box drops down before connecting, against a sysfs
// tree whose adapters come and go between two openings.

#include <QComboBox>
#include <QPushButton>

#include "FakeSysfs.h"
#include "Form1Fixture.h"

namespace pidterm::test {
namespace {

using Names = std::vector<std::string>;

// Keeps the simulated adapters in a FakeSysfs tree, which a test can change after the form was
// made, as plugging and unplugging would.
class PortRefresh : public Form1Fixture {
protected:
    // The offered names are this root joined with the tty's name, which is why the tests expect
    // "/dev/ttyACM0" for "ttyACM0".
    PortRefresh() { devRoot = "/dev"; }

    static Names Items(const QComboBox& box) {
        Names names;
        for (int i = 0; i < box.count(); ++i)
            names.push_back(box.itemText(i).toStdString());
        return names;
    }

    // Opens the list from code as a click would, and closes it again so that no popup is left over
    // for the steps that follow.
    static void DropDown(QComboBox& box) {
        box.showPopup();
        box.hidePopup();
    }

    FakeSysfs sysfs;
};

// One drop-down: the ports before it, what changes, and the list and selection expected after it.
// `selectedAfter` is an index into `offered`, or -1 when nothing is selected.
struct RefreshRow {
    const char* what;
    std::vector<const char*> before;  // ttys at start-up
    const char* extraPorts;
    const char* selected;  // chosen by the operator before the drop-down; "" keeps the first
    std::vector<const char*> plugged;
    std::vector<const char*> unplugged;
    Names offered;
    int selectedAfter;
};

// The selection follows the port's name, not its index. In the first row "/tmp/sim" moves from 1
// to 2 because ttyACM0 sorts in front. In the second, keeping index 1 after ttyUSB1 is gone would
// silently select "/tmp/sim", so 0 is expected.
const RefreshRow kRefreshes[] = {
    {"a new adapter is offered and the selection stays on its port",
     {"ttyUSB1"},
     "/tmp/sim",
     "/tmp/sim",
     {"ttyACM0"},
     {},
     {"/dev/ttyACM0", "/dev/ttyUSB1", "/tmp/sim"},
     2},
    {"the selected adapter is gone: the first port is selected",
     {"ttyUSB0", "ttyUSB1"},
     "/tmp/sim",
     "/dev/ttyUSB1",
     {},
     {"ttyUSB1"},
     {"/dev/ttyUSB0", "/tmp/sim"},
     0},
    {"from an empty list the first port is selected",
     {},
     "",
     "",
     {"ttyUSB0"},
     {},
     {"/dev/ttyUSB0"},
     0},
    {"the last adapter is gone: nothing is selected", {"ttyUSB0"}, "", "", {}, {"ttyUSB0"}, {}, -1},
};

TEST_F(PortRefresh, EachDropDownOffersThePortsAsTheyAreNow) {
    for (const RefreshRow& row : kRefreshes) {
        SCOPED_TRACE(row.what);
        // Tree and port list start anew for each row, or the adapters of the row before would be
        // offered again. Both must be in place before the form is made, which fills its box from
        // them.
        FakeSysfs tree;
        for (const char* tty : row.before)
            tree.Add({tty, true, std::nullopt});
        sysRoot = tree.Sys();
        commPortsList = CommPortsList();
        const auto form = MakeForm(row.extraPorts);
        if (*row.selected) form->CommPortsBox->setCurrentText(row.selected);

        for (const char* tty : row.plugged)
            tree.Add({tty, true, std::nullopt});
        for (const char* tty : row.unplugged)
            tree.Remove(tty);
        DropDown(*form->CommPortsBox);

        EXPECT_EQ(Items(*form->CommPortsBox), row.offered);
        EXPECT_EQ(commPortsList.Names(), row.offered);  // what CONNECT takes its name from
        EXPECT_EQ(form->CommPortsBox->currentIndex(), row.selectedAfter);
    }
}

// The adapter appears after the form was made and sorts ahead of "/tmp/sim", so index 0 names it
// only if the drop-down has read the ports again.
TEST_F(PortRefresh, ConnectUsesThePortSelectedFromTheNewList) {
    sysRoot = sysfs.Sys();
    const auto form = MakeForm("/tmp/sim");
    sysfs.Add({"ttyACM0", true, std::nullopt});
    DropDown(*form->CommPortsBox);
    form->CommPortsBox->setCurrentIndex(0);
    form->Connect_Button->click();
    EXPECT_EQ(Exchanges().front(), "open:/dev/ttyACM0");
}

// The adapter added after connecting must show up neither in the box nor in the list behind it.
TEST_F(PortRefresh, TheListStaysAsItIsOnceConnected) {
    sysRoot = sysfs.Sys();
    const auto form = MakeForm("/tmp/sim");
    form->Connect_Button->click();
    sysfs.Add({"ttyACM0", true, std::nullopt});
    form->CommPortsBoxDropDown();  // the box is disabled; the handler alone must not change it
    EXPECT_EQ(Items(*form->CommPortsBox), Names{"/tmp/sim"});
    EXPECT_EQ(commPortsList.Names(), Names{"/tmp/sim"});
}

}  // namespace
}  // namespace pidterm::test
