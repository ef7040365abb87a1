#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "FileDialogService.h"
#include "MessageService.h"
#include "ReportPage.h"
#include "RunStep.h"
#include "SaveFolder.h"
#include "StepComparison.h"

class QComboBox;
class QCustomPlot;
class QTableWidget;

namespace pidterm {

/// A step to compare: its row of the runs' table and its answer aligned on the change.
struct ComparedStep {
    RunStep step;
    StepComparison::Curve degrees;
    StepComparison::Curve fraction;
};

/// Steps of any runs on one graph ("Compare steps"): each answer in its own colour over the
/// seconds from its set point change, in degrees or as the fraction of its step, its gains in
/// the legend; below, the table of their figures with the best of each column marked. "Export…"
/// writes the comparison as a one-page PDF (the graph, the table, the runs' names and times), as
/// the same page in PNG, or the table as CSV, by the name's suffix.
class StepCompareWindow final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        FileDialogService& files;
        MessageService& messages;
        SaveFolder& folder;
    };

    StepCompareWindow(std::vector<ComparedStep> steps, const Services& services,
                      QWidget* owner = nullptr);

    void SetScale(StepComparison::Scale scale);
    StepComparison::Scale Scale() const { return m_scale; }

    /// Asks for a file and writes the comparison there.
    void Export();
    /// Writes the comparison at `path`: PDF, PNG or CSV by its suffix (PDF without one); false
    /// after a message when it cannot.
    bool ExportTo(const QString& path);

    /// The page the PDF and the PNG hold.
    ReportPage Page() const;

    QCustomPlot* Plot() const { return m_plot; }
    QTableWidget* Figures() const { return m_figures; }
    const std::vector<ComparedStep>& Steps() const { return m_steps; }
    /// The colour of step `i` on the graph and in the table.
    static QColor Colour(std::size_t i);
    /// The legend's name of a step: the recording, the step's number and its gains.
    static QString Legend(const RunStep& step);

private:
    void Draw();
    void FillFigures();
    void FitFigures();

    std::vector<ComparedStep> m_steps;
    Services m_services;
    StepComparison::Scale m_scale = StepComparison::Scale::Degrees;
    QCustomPlot* m_plot = nullptr;
    QComboBox* m_scaleBox = nullptr;
    QTableWidget* m_figures = nullptr;
};

}  // namespace pidterm
