/*
 * Builds the CSV in one string: the header from the column names, then the cells in the order of
 * the table's column enum, each passed through the quoting helper.
 */
#include "RunsCsv.h"

namespace pidterm {

namespace {

// A quote inside a quoted field is doubled: 5" pipe is written as "5"" pipe".
void AppendField(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

// The indexes must come from this table as it stands now; they are not range checked.
std::string RunsCsv::Text(const RunsTable& table, const std::vector<std::size_t>& rows) {
    std::vector<RunsTable::Row> picked;
    picked.reserve(rows.size());
    for (std::size_t row : rows)
        picked.push_back(table.Rows()[row]);
    return Text(picked);
}

std::string RunsCsv::Text(const std::vector<RunsTable::Row>& rows) {
    std::string out;
    for (int c = 0; c < RunsTable::kColumns; ++c) {
        if (c > 0) out += ',';
        out += RunsTable::CsvName(static_cast<RunsTable::Column>(c));
    }
    out += '\n';
    for (const RunsTable::Row& row : rows) {
        for (int c = 0; c < RunsTable::kColumns; ++c) {
            if (c > 0) out += ',';
            AppendField(out, RunsTable::Text(row, static_cast<RunsTable::Column>(c)));
        }
        out += '\n';
    }
    return out;
}

}  // namespace pidterm
