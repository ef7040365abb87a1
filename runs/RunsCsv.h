#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "RunsTable.h"

namespace pidterm {

/// The runs' table as CSV for a spreadsheet or a script: a header of the columns' names, then
/// the rows given, numbers with '.' and empty where there is no value; texts holding a comma, a
/// quote or a line end are quoted.
class RunsCsv {
public:
    static std::string Text(const RunsTable& table, const std::vector<std::size_t>& rows);
    /// The same for rows of any tables.
    static std::string Text(const std::vector<RunsTable::Row>& rows);
};

}  // namespace pidterm
