/*
 * Builds a chart's context menu once, in the constructor, and refreshes the entries that depend on
 * changing state at each opening, since that state can change elsewhere in between. Entries either
 * call this class's own methods or pass the request on to the services given. An image is written
 * within the call that asks for it; the data export instead hands a snapshot to a job with its own
 * thread and ends in ExportFinished, or in StopExport when it is broken off. While that job
 * exists, a second export is refused.
 */
#include "ChartMenu.h"

#include <QActionGroup>
#include <QDate>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <chrono>
#include <utility>
#include <vector>
#if PIDTERM_SVG_EXPORT
#include <QSvgGenerator>
#endif

#include "ChartCursors.h"
#include "GraphChart.h"
#include "LinkKeepingChoice.h"
#include "RecordingActions.h"
#include "ReferenceCurve.h"
#include "SettlingBand.h"
#include "StepTuning.h"
#include "StoreGraph.h"
#include "TextFileExport.h"

namespace pidterm {

namespace {

// `suffix` is lower case and has no dot, as ImageFormatOf compares it; `filter` goes into the
// dialog's list and is compared letter for letter with the one reported back.
struct ImageFormat {
    const char* suffix;
    const char* filter;
};

// SVG only where Qt SVG is built in (not in the Windows build).
const ImageFormat kImageFormats[] = {
    {"png", "PNG image (*.png)"},
#if PIDTERM_SVG_EXPORT
    {"svg", "SVG image (*.svg)"},
#endif
    {"pdf", "PDF document (*.pdf)"},
};

// The format named by the path's suffix, else the one of the filter chosen.
QString ImageFormatOf(const QString& path, const QString& filter) {
    // Only what follows the last dot counts: "Run.PNG" gives "png" and is settled here, while "run
    // 1.5" gives "5", matches no format and leaves the choice to the filter.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const ImageFormat& format : kImageFormats) {
        if (suffix == QLatin1String(format.suffix)) return suffix;
    }
    for (const ImageFormat& format : kImageFormats) {
        if (filter == QLatin1String(format.filter)) return QLatin1String(format.suffix);
    }
    // Reached when neither names a format, for example when the filter came back empty.
    return QStringLiteral("png");
}

}  // namespace

ChartMenu::ChartMenu(GraphChart& chart, QStringList csvTitles, const Services& services,
                     ReferenceCurve* comparison)
    : m_chart(chart),
      m_csvTitles(std::move(csvTitles)),
      m_services(services),
      m_comparison(comparison) {
    m_menu = new QMenu(&chart);
    m_menu->setObjectName(QStringLiteral("ChartMenu"));
    m_menu->addAction(QStringLiteral("Reset zoom"), this, &ChartMenu::ResetZoom);
    m_menu->addAction(QStringLiteral("Save image…"), this, &ChartMenu::SaveImage);
    m_exportAction =
        m_menu->addAction(QStringLiteral("Export data…"), this, &ChartMenu::ExportData);
    m_menu->addSeparator();
    m_cursorsAction = m_menu->addAction(QStringLiteral("Cursors"));
    m_cursorsAction->setCheckable(true);
    // `toggled` also fires when code changes the check, so a click and a direct call of
    // ShowCursors both keep entry and cursors in step.
    connect(m_cursorsAction, &QAction::toggled, this, &ChartMenu::ShowCursors);
    m_reportAction = m_menu->addAction(QStringLiteral("Export step report…"), this,
                                       &ChartMenu::ExportStepReport);
    m_tuneAction =
        m_menu->addAction(QStringLiteral("Tune from this step…"), this, &ChartMenu::TuneFromStep);
    // Hidden until Open() finds a tuning, which SetStepTuning can supply only after construction.
    m_tuneAction->setVisible(false);
    if (m_services.selfTune) {
        m_selfTuneAction = m_menu->addAction(QStringLiteral("Tune…"), this,
                                             [this] { m_services.selfTune(m_chart.window()); });
    }
    if (SettlingBandChoice* band = m_services.settlingBand) {
        m_bandAction = m_menu->addAction(QStringLiteral("Settling band…"), this,
                                         [this, band] { band->Choose(m_chart.window()); });
    }
    if (m_services.recordings != nullptr) AddRecordingEntries();
    if (m_services.linkKeeping != nullptr) AddLinkEntries(*m_services.linkKeeping);
    if (m_services.alarms) {
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("Alarms…"), this,
                          [this] { m_services.alarms(m_chart.window()); });
    }
    // The handler holds `this`, so the destructor has to take it back from the chart, which lives
    // longer.
    chart.SetContextMenuHandler([this](QPoint at) { Open(at); });
}

// The handler goes first, so that no right click can reach a menu being taken down. The QMenu is a
// child of the chart and would otherwise stay until the chart ends; the QPointer is null if it is
// already gone.
ChartMenu::~ChartMenu() {
    m_chart.SetContextMenuHandler({});
    StopExport();
    m_progress.reset();
    delete m_menu.data();
}

// Requires `m_services.recordings` to be set. The lambdas refer to the recording actions
// themselves, not to the local name, so they stay valid after this returns as long as that object
// lives. What the recordings can do is asked only here, so a later change adds no entry.
void ChartMenu::AddRecordingEntries() {
    RecordingActions& recordings = *m_services.recordings;
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Open recording…"), this,
                      [this, &recordings] { recordings.OpenRecording(m_chart.window()); });
    if (m_comparison != nullptr) {
        m_menu->addAction(QStringLiteral("Compare with recording…"), this, [this, &recordings] {
            recordings.CompareWithRecording(*m_comparison, m_chart.window());
        });
        m_removeReferenceAction = m_menu->addAction(QStringLiteral("Remove reference"), this,
                                                    [this] { m_comparison->Remove(); });
    }
    if (recordings.CanShowRuns()) {
        m_menu->addAction(QStringLiteral("Runs…"), this,
                          [this, &recordings] { recordings.ShowRuns(m_chart.window()); });
    }
    m_menu->addSeparator();
    if (recordings.CanSwitchRecording()) {
        m_recordAction = m_menu->addAction(QStringLiteral("Record runs"));
        m_recordAction->setCheckable(true);
        // `triggered` comes from the operator's choice only. Open() calls setChecked() to show the
        // current state, and with `toggled` that refresh would switch the recorder.
        connect(m_recordAction, &QAction::triggered, this,
                [&recordings](bool on) { recordings.SetRecordRuns(on); });
    }
    m_menu->addAction(QStringLiteral("Open recordings folder"), this,
                      [&recordings] { recordings.OpenRecordingsFolder(); });
}

// Checked from the choice each time the menu opens: both graphs' menus change the same one.
void ChartMenu::AddLinkEntries(LinkKeepingChoice& choice) {
    // Open() finds these entries by position: 0 and 1 are the two endings, 2 is the separator, and
    // the times start at 3. Adding or moving an entry means changing the indexes there.
    m_menu->addSeparator();
    m_linkMenu = m_menu->addMenu(QStringLiteral("After a lost link"));
    auto* ends = new QActionGroup(m_linkMenu);
    const auto addChoice = [this](QActionGroup* group, const QString& text, auto chosen) {
        QAction* action = m_linkMenu->addAction(text);
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, chosen);
        return action;
    };
    addChoice(ends, QStringLiteral("End pidterm"), [&choice] { choice.SetReconnect(false); });
    addChoice(ends, QStringLiteral("Reconnect and go on"),
              [&choice] { choice.SetReconnect(true); });
    m_linkMenu->addSeparator();
    // A group of its own: each group allows one checked entry, so the time is chosen independently
    // of the ending.
    auto* times = new QActionGroup(m_linkMenu);
    for (int minutes : LinkKeepingChoice::kGiveUpMinutes) {
        // Whole hours only: 120 reads "2 h", but 90 would read "1 h", so times from 60 up need to
        // be multiples of 60.
        const QString text = minutes < 60 ? QStringLiteral("Give up after %1 min").arg(minutes)
                                          : QStringLiteral("Give up after %1 h").arg(minutes / 60);
        addChoice(times, text, [&choice, minutes] { choice.SetGiveUpMinutes(minutes); });
    }
}

// Looks at the top level only, hidden entries included; the choices inside "After a lost link" are
// not found. The text must match exactly, with "…" as a single character.
QAction* ChartMenu::Action(const QString& text) const {
    for (QAction* action : m_menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

void ChartMenu::Open(QPoint globalPosition) {
    m_exportAction->setEnabled(!Exporting());
    m_cursorsAction->setVisible(m_chart.Cursors() != nullptr);
    const GraphChart::TextSource& report = m_chart.StepReportSource();
    m_reportAction->setVisible(report != nullptr);
    // Builds the whole report just to learn whether it is empty, at each opening.
    m_reportAction->setEnabled(report && !report().empty());
    if (m_bandAction != nullptr) m_bandAction->setVisible(report != nullptr);
    m_tuneAction->setVisible(m_tuning != nullptr);
    m_tuneAction->setEnabled(m_tuning != nullptr && m_tuning->HasStep());
    if (m_selfTuneAction != nullptr)
        m_selfTuneAction->setEnabled(!m_services.selfTuneAvailable ||
                                     m_services.selfTuneAvailable());
    // Worked out now rather than when the entry is chosen, because the view may scroll while the
    // menu is open and the same pixel would then mean another sample.
    m_menuSample = m_chart.xAxis->pixelToCoord(m_chart.mapFromGlobal(globalPosition).x());
    // Both graphs' menus switch the same recorder, so each shows how it is now.
    if (m_recordAction != nullptr) m_recordAction->setChecked(m_services.recordings->RecordRuns());
    if (m_removeReferenceAction != nullptr)
        m_removeReferenceAction->setEnabled(m_comparison->Shown());
    if (m_linkMenu != nullptr) {
        const LinkKeepingChoice& choice = *m_services.linkKeeping;
        const QList<QAction*> entries = m_linkMenu->actions();
        entries[0]->setChecked(!choice.Reconnect());
        entries[1]->setChecked(choice.Reconnect());
        // Time 0 is entry 3, after the two endings and the separator. A give-up time that is not
        // in the list leaves them all unchecked.
        for (std::size_t i = 0; i < LinkKeepingChoice::kGiveUpMinutes.size(); ++i) {
            entries[static_cast<qsizetype>(i) + 3]->setChecked(
                LinkKeepingChoice::kGiveUpMinutes[i] == choice.GiveUpMinutes());
        }
    }
    m_menu->popup(globalPosition);
}

void ChartMenu::ResetZoom() {
    m_chart.FollowPoints();
}

void ChartMenu::ShowCursors(bool shown) {
    if (ChartCursors* cursors = m_chart.Cursors()) cursors->SetShown(shown);
    // Needed when the call does not come from the entry. setChecked() then calls this method once
    // more through `toggled`, and the comparison ends it there.
    if (m_cursorsAction->isChecked() != shown) m_cursorsAction->setChecked(shown);
}

void ChartMenu::ExportStepReport() {
    const GraphChart::TextSource& source = m_chart.StepReportSource();
    if (!source) return;
    // The source is passed on uncalled, so the report is made only once a file has been chosen.
    ExportTextFile(m_chart.window(), m_services.files, m_services.messages, m_services.folder,
                   QStringLiteral("Export step report"), SuggestedPath("txt"),
                   QStringLiteral("the step report"), source);
}

void ChartMenu::TuneFromStep() {
    // Checked again although the entry is greyed out without a step: the run may have changed
    // since the menu opened, and the method can be called directly.
    if (m_tuning == nullptr || !m_tuning->HasStep()) return;
    // The sample is used up by this call, so a later one made without opening the menu does not
    // aim at an old position.
    m_tuning->Open(std::exchange(m_menuSample, std::nullopt), m_chart.window());
}

void ChartMenu::SaveImage() {
    QStringList filters;
    for (const ImageFormat& format : kImageFormats)
        filters << QLatin1String(format.filter);
    QString filter;
    QString path = m_services.files.SaveFileName(m_chart.window(), QStringLiteral("Save image"),
                                                 SuggestedPath("png"),
                                                 filters.join(QStringLiteral(";;")), &filter);
    if (path.isEmpty()) return;
    m_services.folder.Remember(path);
    const QString format = ImageFormatOf(path, filter);
    // Compared in lower case, so "plot.PDF" stays as it is, while "plot.v2" with the PNG filter
    // becomes "plot.v2.png".
    if (QFileInfo(path).suffix().toLower() != format) path += '.' + format;
    if (!WriteImage(path, format)) {
        m_services.messages.ShowMessage(
            QStringLiteral("Could not save the image to %1.").arg(path).toStdString(),
            "Save image");
    }
}

// The chart as it is on the screen, at its size there.
bool ChartMenu::WriteImage(const QString& path, const QString& format) {
    const int width = m_chart.width();
    const int height = m_chart.height();
    if (format == QLatin1String("png")) return m_chart.savePng(path, width, height);
    if (format == QLatin1String("pdf")) return m_chart.savePdf(path, width, height);
#if PIDTERM_SVG_EXPORT
    // Only SVG is left here, as ImageFormatOf returns nothing outside the table. Size and view box
    // must be set before begin(), since the generator refuses changes while it is being painted
    // on.
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize({width, height});
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(m_chart.window()->windowTitle());
    QCPPainter painter;
    if (!painter.begin(&svg)) return false;
    m_chart.toPainter(&painter, width, height);
    return painter.end();
#else
    return false;
#endif
}

void ChartMenu::ExportData() {
    if (Exporting()) return;
    QString path = m_services.files.SaveFileName(m_chart.window(), QStringLiteral("Export data"),
                                                 SuggestedPath("csv"),
                                                 QStringLiteral("CSV file (*.csv)"), nullptr);
    if (path.isEmpty()) return;
    m_services.folder.Remember(path);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    // Taken here, on the window's thread, between two samples: what comes later is not exported.
    std::vector<CsvColumn> columns;
    const std::vector<StoreGraph*>& series = m_chart.Series();
    for (std::size_t i = 0; i < series.size(); ++i) {
        // A series beyond the titles given falls back to its own name, so no column is left out.
        const QString title = i < static_cast<std::size_t>(m_csvTitles.size())
                                  ? m_csvTitles[static_cast<qsizetype>(i)]
                                  : series[i]->name();
        columns.push_back({title.toStdString(), series[i]->Store().Snapshot()});
    }
    // The range matches the job's thousandths: 1000 of 4000 done arrives as 250.
    m_progress = std::make_unique<QProgressDialog>(
        QStringLiteral("Exporting the data to %1").arg(QFileInfo(path).fileName()),
        QStringLiteral("Cancel"), 0, 1000, m_chart.window());
    m_progress->setWindowTitle(QStringLiteral("Export data"));
    m_progress->setWindowModality(Qt::NonModal);
    // The value 1000 can arrive before the file is committed. Without these two settings the
    // dialog would reset and close itself then; it stays until ExportFinished removes it.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(500);
    m_exportPath = path;
    // The thread starts in this constructor, before the connections below, yet no signal is
    // missed: the job's signals are queued to this thread, whose event loop runs again only after
    // they are made. No parent is given because the unique_ptr owns the job.
    m_job = std::make_unique<CsvExportJob>(CsvExport(std::move(columns)), path, nullptr,
                                           m_services.csvWriter);
    connect(m_job.get(), &CsvExportJob::Progressed, m_progress.get(), &QProgressDialog::setValue);
    connect(m_job.get(), &CsvExportJob::Finished, this, &ChartMenu::ExportFinished);
    // Cancel only asks the job to stop; the clearing up still waits for its Finished signal.
    connect(m_progress.get(), &QProgressDialog::canceled, m_job.get(), &CsvExportJob::Cancel);
}

QString ChartMenu::SuggestedPath(const char* suffix) const {
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    // One arg() call with all three values replaces them in a single pass, so a "%2" inside the
    // window's caption is left alone.
    return m_services.folder.PathFor(
        QStringLiteral("%1 %2.%3")
            .arg(m_chart.window()->windowTitle(), date, QLatin1String(suffix)));
}

void ChartMenu::StopExport() {
    if (!m_job) return;
    // Once this returns, the job passes on nothing more from its thread, and calls already queued
    // are dropped when it is destroyed below. ExportFinished therefore does not run for this
    // export, and the message here is the only one.
    const bool stopped = m_job->Stop();
    m_job.reset();
    m_progress.reset();
    if (stopped) return;
    m_services.messages.ShowMessage(
        QStringLiteral("The export of the data to %1 was cut off: the disk held it longer than "
                       "%2 s, so the file may not have been written.")
            .arg(m_exportPath)
            .arg(std::chrono::duration<double>(CsvExportJob::kStopWait).count())
            .toStdString(),
        "Export data");
}

void ChartMenu::ExportFinished(CsvExportJob::Outcome outcome, const QString& error) {
    // Deleting the job here would destroy it in the middle of its own signal, so deletion waits
    // for the event loop. Giving it this menu as parent first means it is destroyed even if the
    // menu goes before that. From here on Exporting() is false and a new export may start.
    CsvExportJob* ended = m_job.release();  // it is still sending this signal
    ended->setParent(this);
    ended->deleteLater();
    m_progress.reset();
    // A written file and a cancelled export both end without a message.
    if (outcome != CsvExportJob::Outcome::Failed) return;
    m_services.messages.ShowMessage(QStringLiteral("Could not export the data to %1: %2")
                                        .arg(m_exportPath, error)
                                        .toStdString(),
                                    "Export data");
}

}  // namespace pidterm
