#include "MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>

namespace pidterm {

namespace {

void ShowBox(QMessageBox::Icon icon, const std::string& text, const std::string& caption) {
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    // QMessageBox guesses rich text from the content; a regulator's or an exception's text must
    // appear exactly as it reads.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void MessageBoxService::ShowMessage(const std::string& text, const std::string& caption) {
    ShowBox(QMessageBox::NoIcon, text, caption);
}

void MessageBoxService::ShowError(const std::string& text, const std::string& caption) {
    ShowBox(QMessageBox::Critical, text, caption);
}

}  // namespace pidterm
