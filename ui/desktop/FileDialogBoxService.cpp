#include "FileDialogBoxService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace pidterm {

namespace {

// Windows' native save dialog adds the filter's suffix to a name that carries another one (Qt
// always gives it a default suffix, which turns that on), so "chart.pdf" would save as a PNG.
#ifdef Q_OS_WIN
constexpr bool kDialogAppendsFilterSuffix = true;
#else
constexpr bool kDialogAppendsFilterSuffix = false;
#endif

// The suffixes a filter names, lower case: "PNG image (*.png *.PNG)" gives png twice.
QStringList SuffixesOf(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([^\s;()*]+))"));
    QStringList suffixes;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(filter))
        suffixes << match.captured(1).toLower();
    return suffixes;
}

}  // namespace

// The dialog is told the chosen filter's suffix, so that a name typed without one ("report") is
// checked for being replaced as the file it will be (report.txt), not as a file no export writes.
QString FileDialogBoxService::SaveFileName(QWidget* parent, const QString& caption,
                                           const QString& suggestedPath, const QString& filters,
                                           QString* selectedFilter) {
    QFileDialog dialog(parent, caption, QFileInfo(suggestedPath).path(), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggestedPath);
    const auto takeSuffixOf = [&dialog](const QString& filter) {
        const QStringList suffixes = SuffixesOf(filter);
        dialog.setDefaultSuffix(suffixes.isEmpty() ? QString() : suffixes.first());
    };
    takeSuffixOf(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffixOf);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedNameFilter();
    const QString path = dialog.selectedFiles().constFirst();
    if (selectedFilter != nullptr) *selectedFilter = chosen;
    if (!kDialogAppendsFilterSuffix) return path;
    return WithoutAppendedFilterSuffix(path, filters, chosen);
}

QString FileDialogBoxService::OpenFileName(QWidget* parent, const QString& caption,
                                           const QString& folder, const QString& filters) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filters);
}

QString FileDialogBoxService::FolderName(QWidget* parent, const QString& caption,
                                         const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

QString WithoutAppendedFilterSuffix(const QString& path, const QString& filters,
                                    const QString& selectedFilter) {
    const QStringList chosen = SuffixesOf(selectedFilter);
    const QString appended = QFileInfo(path).suffix().toLower();
    if (!chosen.contains(appended)) return path;
    const QString typed = path.left(path.size() - appended.size() - 1);
    const QString typedSuffix = QFileInfo(typed).suffix().toLower();
    if (typedSuffix.isEmpty() || chosen.contains(typedSuffix)) return path;
    for (const QString& filter : filters.split(QStringLiteral(";;"))) {
        if (SuffixesOf(filter).contains(typedSuffix)) return typed;
    }
    return path;
}

}  // namespace pidterm
