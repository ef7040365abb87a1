#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "RecordingSteps.h"

namespace pidterm {

/// The runs' table as the window and the CSV show it: one row per set point change of every
/// recording, and one row for each recording that cannot be read, saying why. Rows are sorted by
/// any column and filtered by the new set point and by a text; the table keeps the recordings and
/// answers with indexes into its rows.
class RunsTable {
public:
    enum Column {
        When,
        File,
        Step,
        Port,
        From,
        To,
        PropGain,
        IntlGain,
        DeriGain,
        Rise,
        Overshoot,
        OvershootPercent,
        Peak,
        Settling,
        SteadyStateError,
        Iae,
        Note,
        kColumns
    };

    struct Row {
        /// The change; for a recording that cannot be read, only its `file` is filled.
        RunStep step;
        /// Why the recording cannot be read, or what was left out of it.
        std::string note;
        bool unreadable = false;
    };

    /// The column's heading, as the window and the CSV's header give it.
    static const char* Heading(Column column);
    /// The CSV's name of the column (lower case, no spaces).
    static const char* CsvName(Column column);

    /// A cell as text: numbers with '.' and the figures' decimals; empty where there is no value.
    static std::string Text(const Row& row, Column column);
    /// A cell as a number, for sorting; nothing for a text column or where there is no value.
    static std::optional<double> Number(const Row& row, Column column);

    /// Adds a recording's rows (one that cannot be read as one row), replacing those of a
    /// recording of the same file name.
    void Add(const RecordingSteps& recording);
    void Clear() { m_rows.clear(); }
    const std::vector<Row>& Rows() const { return m_rows; }

    /// The rows by `column`, ascending or not; a row without a value in it comes last either way,
    /// and ties keep the order of the file and the step.
    std::vector<std::size_t> Sorted(Column column, bool ascending) const;

    /// Whether `row` passes the filter: the new set point (when given) and a text found, case
    /// ignored, in the file, the port, the gains or the note.
    static bool Passes(const Row& row, std::optional<double> setPoint, const std::string& text);

private:
    std::vector<Row> m_rows;
};

}  // namespace pidterm
