// The name a save dialog returns, read back as typed where Windows' dialog appended the chosen
// filter's suffix to a name that named another filter's format; and the real dialog, offscreen,
// asking before it replaces the file a name typed without a suffix stands for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "FileDialogBoxService.h"

namespace pidterm {
namespace {

TEST(WithoutAppendedFilterSuffix, TakesBackOnlyASuffixAppendedToAnotherFiltersOne) {
    const QString filters = QStringLiteral("PNG image (*.png);;PDF document (*.pdf)");
    const QString png = QStringLiteral("PNG image (*.png)");
    const QString pdf = QStringLiteral("PDF document (*.pdf)");
    const struct {
        const char* returned;
        QString selected;
        const char* typed;
    } rows[] = {
        {"C:/out/chart.pdf.png", png, "C:/out/chart.pdf"},
        {"C:/out/chart.png.pdf", pdf, "C:/out/chart.png"},
        {"C:/out/chart.PDF.PNG", png, "C:/out/chart.PDF"},
        {"C:/out/chart.png", png, "C:/out/chart.png"},          // nothing appended
        {"C:/out/chart.pdf", png, "C:/out/chart.pdf"},          // the dialog left it alone
        {"C:/out/chart.png.png", png, "C:/out/chart.png.png"},  // typed so under its own filter
        {"C:/out/chart.txt.png", png, "C:/out/chart.txt.png"},  // txt is no filter's
        {"C:/out/chart.svg.png", png, "C:/out/chart.svg.png"},  // nor is svg here
        {"C:/my.pdf/chart.png", png, "C:/my.pdf/chart.png"},    // a folder's dot
        {"", png, ""},                                          // cancelled
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.returned);
        EXPECT_EQ(
            WithoutAppendedFilterSuffix(QString::fromUtf8(row.returned), filters, row.selected),
            QString::fromUtf8(row.typed));
    }
}

// "report" typed where report.txt is: before, the dialog let it through unasked and the export
// added ".txt" after it, replacing the file silently.
TEST(FileDialogBoxService, ANameTypedWithoutASuffixIsCheckedAsTheFileItWillBe) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("report.txt"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    bool asked = false;
    // Inside the dialog's loop: type the name and accept; the question comes inside accept.
    QTimer::singleShot(0, [&asked] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(0, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            asked = true;
            box->button(QMessageBox::Yes)->click();
        });
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("report"));
        static_cast<QDialog*>(dialog)->accept();    // QFileDialog's own is protected
        if (dialog->isVisible()) dialog->reject();  // not accepted: nothing to wait for
    });
    FileDialogBoxService dialogs;
    const QString path = dialogs.SaveFileName(nullptr, QStringLiteral("Export step report"),
                                              folder.filePath(QStringLiteral("x.txt")),
                                              QStringLiteral("Text file (*.txt)"), nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(path, existing);
}

}  // namespace
}  // namespace pidterm
