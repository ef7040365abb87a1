/*
 * Keeps the view's rows as indices into m_table, so sorting and filtering never move the table's
 * own rows. Adding, clearing, filtering and sorting each change the table or the settings, then
 * Refresh rebuilds m_shown from the current sort and filter together, so both still hold when
 * recordings arrive during a scan.
 */
#include "RunsModel.h"

#include <QBrush>

namespace pidterm {

void RunsModel::Add(const std::vector<RecordingSteps>& recordings) {
    // A model reset drops the view's selection, so nothing new means no reset.
    if (recordings.empty()) return;
    for (const RecordingSteps& recording : recordings)
        m_table.Add(recording);
    Refresh();
}

void RunsModel::Clear() {
    m_table.Clear();
    Refresh();
}

void RunsModel::SetFilter(std::optional<double> setPoint, const QString& text) {
    m_setPoint = setPoint;
    m_text = text.trimmed().toStdString();
    Refresh();
}

// `row` must be from 0 to below rowCount(): it is not checked here. The reference points into
// m_table, so don't keep it across Add or Clear.
const RunsTable::Row& RunsModel::RowAt(int row) const {
    return m_table.Rows()[m_shown[static_cast<std::size_t>(row)]];
}

int RunsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int RunsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RunsTable::kColumns;
}

QVariant RunsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RunsTable::Row& row = RowAt(index.row());
    const auto column = static_cast<RunsTable::Column>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(RunsTable::Text(row, column));
        case Qt::ToolTipRole:
            return column == RunsTable::Note ? QString::fromStdString(row.note) : QVariant();
        case Qt::ForegroundRole:
            return row.unreadable ? QBrush(Qt::darkRed) : QVariant();
        case Qt::TextAlignmentRole:
            // Relies on the enum's order: whatever lies between From and Iae is aligned right.
            if (column >= RunsTable::From && column <= RunsTable::Iae)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant RunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(RunsTable::Heading(static_cast<RunsTable::Column>(section)));
}

void RunsModel::sort(int column, Qt::SortOrder order) {
    // Qt can pass -1 for no sorting; the last order then stays.
    if (column < 0 || column >= RunsTable::kColumns) return;
    m_sortColumn = static_cast<RunsTable::Column>(column);
    m_ascending = order == Qt::AscendingOrder;
    Refresh();
}

void RunsModel::Refresh() {
    beginResetModel();
    m_shown.clear();
    for (std::size_t row : m_table.Sorted(m_sortColumn, m_ascending)) {
        if (RunsTable::Passes(m_table.Rows()[row], m_setPoint, m_text)) m_shown.push_back(row);
    }
    endResetModel();
}

}  // namespace pidterm
