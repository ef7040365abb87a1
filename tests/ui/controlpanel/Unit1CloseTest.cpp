// Closing the control panel ends the application, whatever else is shown and while it samples.

#include <QCheckBox>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "Form1Fixture.h"
#include "StoreGraph.h"

namespace pidterm::test {
namespace {

struct CloseRow {
    const char* how;
    bool sampling;
    std::function<void(TForm1&)> close;
};

void ClickExit(TForm1& form) {
    form.Exit_Button->click();
}

// What the window system sends when the operator clicks the close box.
void ClickCloseBox(TForm1& form) {
    QCloseEvent event;
    QCoreApplication::sendEvent(form.windowHandle(), &event);
}

const CloseRow kCloses[] = {
    {"EXIT", false, ClickExit},
    {"close box", false, ClickCloseBox},
    {"EXIT while sampling", true, ClickExit},
    {"close box while sampling", true, ClickCloseBox},
};

using Closing = Form1Fixture;

TEST_F(Closing, Form1EndsTheApplicationWithCodeZeroWhileAnotherWindowIsShown) {
    for (const CloseRow& row : kCloses) {
        SCOPED_TRACE(row.how);
        log.events.clear();
        const auto form = MakeForm();
        form->Connect_Button->click();
        form->show();
        form->T_CheckBox->setChecked(true);  // a graph window is shown too
        log.events.clear();

        // Idle, the panel closes at once; sampling, once Timer1 has plotted two samples.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (row.sampling && tForm->Series1->Store().Size() < 2) return;
            closer.stop();
            row.close(*form);
        });
        closer.start(10);
        if (row.sampling) form->Start_Button->click();
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);

        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(form->isVisible());
        for (const std::string& event : log.events) {  // nothing to report
            EXPECT_FALSE(event.starts_with("message:") || event.starts_with("error:")) << event;
        }
        if (row.sampling) {
            EXPECT_GE(tForm->Series1->Store().Size(), 2u);
            EXPECT_EQ(pidForm->Series3->Store().Size(), tForm->Series1->Store().Size());
        } else {
            EXPECT_TRUE(Writes().empty()) << log.Joined();  // nothing sent
        }
    }
}

}  // namespace
}  // namespace pidterm::test
