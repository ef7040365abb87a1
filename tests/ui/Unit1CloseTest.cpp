// Closing the control panel ends the application, whatever else is shown.

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "Form1Fixture.h"

namespace pidterm::test {
namespace {

struct CloseRow {
    const char* how;
    bool sampling;
    std::function<void(TForm1&)> close;
};

const CloseRow kCloses[] = {
    {"EXIT", false, [](TForm1& form) { form.Exit_Button->click(); }},
    {"close box", false,
     [](TForm1& form) {
         // What the window system sends when the operator clicks the close box.
         QCloseEvent event;
         QCoreApplication::sendEvent(form.windowHandle(), &event);
     }},
    {"EXIT while sampling", true, [](TForm1& form) { form.Exit_Button->click(); }},
};

using Closing = Form1Fixture;

TEST_F(Closing, Form1EndsTheApplicationWithCodeZeroWhileAnotherWindowIsShown) {
    for (const CloseRow& row : kCloses) {
        SCOPED_TRACE(row.how);
        const auto form = MakeForm();
        form->Connect_Button->click();
        log.events.clear();
        form->show();
        QWidget graphWindow;  // stands for a shown graph window
        graphWindow.show();
        if (row.sampling) form->Timer1->start();

        QTimer::singleShot(0, form.get(), [&] { row.close(*form); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(5000);

        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(log.events.empty()) << log.Joined();  // nothing sent, nothing shown
    }
}

}  // namespace
}  // namespace pidterm::test
