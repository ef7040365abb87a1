/*
 * Checks that an exception becomes an error box, first by calling ExceptionDisplay directly, then
 * by letting one escape an event handler under PidtermApplication. RecordingMessageService writes
 * each box into the EventLog as "error:", the text, '/' and the title, and the tests compare those
 * strings.
 */
#include "ExceptionDisplay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <stdexcept>

#include "EventLog.h"
#include "PidtermApplication.h"
#include "RecordingMessageService.h"

namespace pidterm::test {
namespace {

struct FullStopRow {
    const char* message;
    const char* shown;
};

TEST(ExceptionDisplay, ShowsTheMessageUnderTheTitleWithAFullStopAfterCodesAboveIt) {
    // The last character decides: a full stop is added only if its code is above that of '.'. So
    // ')' and '-' stay bare, 'd' and '7' get one, and an empty message stays empty.
    const FullStopRow rows[] = {
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},
        {"Access denied", "Access denied."},
        {"Error 7", "Error 7."},
        {"Done.", "Done."},
        {"a-", "a-"},   // '-' lies just below '.'
        {"a/", "a/."},  // '/' just above
        {"", ""},
    };
    for (const FullStopRow& row : rows) {
        EventLog log;
        RecordingMessageService messages(log);
        ExceptionDisplay display(messages, "Pidterm");
        display.Show(std::runtime_error(row.message));
        EXPECT_EQ(log.events,
                  std::vector<std::string>{std::string("error:") + row.shown + "/Pidterm"});
    }
}

// Throws from its event handler, as a handler without its own guard would.
class ThrowingReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::out_of_range("List index out of bounds (5)");
        return QObject::event(event);
    }
};

TEST(PidtermApplication, ShowsAnExceptionEscapingAnEventHandlerAndGoesOn) {
    EventLog log;
    RecordingMessageService messages(log);
    ExceptionDisplay display(messages, "Pidterm");
    // The cast is unchecked: the test program must have created a PidtermApplication as its
    // application object.
    auto* application = static_cast<PidtermApplication*>(QCoreApplication::instance());
    application->SetExceptionDisplay(&display);

    ThrowingReceiver receiver;
    QEvent event(QEvent::User);
    // A handler that threw counts as not having handled the event, hence false. The second send
    // shows that events are still delivered after the first exception.
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
    // The application outlives this test, so it must let go of the display before that local is
    // destroyed.
    application->SetExceptionDisplay(nullptr);

    const std::string box = "error:List index out of bounds (5)/Pidterm";
    EXPECT_EQ(log.events, (std::vector<std::string>{box, box}));
}

}  // namespace
}  // namespace pidterm::test
