// The name a save dialog returns, read back as typed where Windows' dialog appended the chosen
// filter's suffix to a name that named another filter's format.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pidterm
