#include "RunsCsv.h"

namespace pidterm {

namespace {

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

std::string RunsCsv::Text(const RunsTable& table, const std::vector<std::size_t>& rows) {
    std::string out;
    for (int c = 0; c < RunsTable::kColumns; ++c) {
        if (c > 0) out += ',';
        out += RunsTable::CsvName(static_cast<RunsTable::Column>(c));
    }
    out += '\n';
    for (std::size_t row : rows) {
        for (int c = 0; c < RunsTable::kColumns; ++c) {
            if (c > 0) out += ',';
            AppendField(out, RunsTable::Text(table.Rows()[row], static_cast<RunsTable::Column>(c)));
        }
        out += '\n';
    }
    return out;
}

}  // namespace pidterm
