#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "CsvExportJob.h"
#include "FileDialogService.h"
#include "MessageService.h"

class QAction;
class QProgressDialog;

namespace pidterm {

class GraphChart;

/// The context menu of a graph chart, opened by a right click that does not drag: "Reset zoom"
/// makes the view follow the points again; "Save image…" saves the chart at its size on the
/// screen as PNG, PDF or, where Qt SVG is built in, SVG, by the name's suffix or else by the
/// filter chosen; "Export data…" writes its points as CSV on a worker thread, with a
/// progress dialog whose Cancel stops it, while sampling goes on. Failures are reported in a
/// message box.
class ChartMenu final : public QObject {
    Q_OBJECT

public:
    /// Where the menu asks for a file and reports a failure; both must outlive the menu.
    struct Services {
        FileDialogService& files;
        MessageService& messages;
    };

    /// Opens on `chart`'s right clicks. `csvTitles` name the chart's series in the CSV header,
    /// in the order of GraphChart::Series(). `chart` must outlive the menu.
    ChartMenu(GraphChart& chart, QStringList csvTitles, const Services& services);
    /// Cancels an export still running and waits for it; its file is not written.
    ~ChartMenu() override;

    /// Shows the menu at `globalPosition`; it returns at once.
    void Open(QPoint globalPosition);

    void ResetZoom();
    void SaveImage();
    void ExportData();

    QMenu* Menu() const { return m_menu; }
    /// Whether an export is running; a second waits until it has ended.
    bool Exporting() const { return m_job != nullptr; }
    /// The running export's progress dialog; null when none runs.
    QProgressDialog* ExportProgress() const { return m_progress.get(); }

private:
    void ExportFinished(CsvExportJob::Outcome outcome, const QString& error);
    bool WriteImage(const QString& path, const QString& format);

    GraphChart& m_chart;
    QStringList m_csvTitles;
    Services m_services;
    QPointer<QMenu> m_menu;
    QAction* m_exportAction = nullptr;
    QString m_exportPath;
    std::unique_ptr<CsvExportJob> m_job;
    std::unique_ptr<QProgressDialog> m_progress;
};

}  // namespace pidterm
