#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <vector>

#include "RunsTable.h"

namespace pidterm {

/// The runs' table for a view: the rows that pass the filter, in the order of the column sorted
/// by; a recording that cannot be read in dark red.
class RunsModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Adds recordings (replacing those of the same file) and shows them in place.
    void Add(const std::vector<RecordingSteps>& recordings);
    void Clear();
    void SetFilter(std::optional<double> setPoint, const QString& text);

    /// The table's row shown at `row`.
    const RunsTable::Row& RowAt(int row) const;
    const RunsTable& Table() const { return m_table; }
    /// The table's rows shown, in their order.
    const std::vector<std::size_t>& Shown() const { return m_shown; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void Refresh();

    RunsTable m_table;
    std::vector<std::size_t> m_shown;
    RunsTable::Column m_sortColumn = RunsTable::When;
    bool m_ascending = true;
    std::optional<double> m_setPoint;
    std::string m_text;
};

}  // namespace pidterm
