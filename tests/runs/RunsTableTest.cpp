// The runs' table: sorted by any column with the rows lacking a figure last, filtered by the set
// point and a text, and printed as CSV by `pidterm --runs FOLDER --csv`.

#include <gtest/gtest.h>

#include <sstream>

#include "RunsCommand.h"
#include "RunsCsv.h"
#include "RunsFolder.h"
#include "RunsTable.h"
#include "StepRecording.h"

namespace pidterm::test {
namespace {

// Fills in just what these tests sort, filter or count by. An overshoot of nullopt stands for a
// step without that figure, which prints as an empty text.
RunStep Step(const char* file, std::size_t number, double to, std::optional<double> overshoot) {
    RunStep step;
    step.file = file;
    step.number = number;
    step.setPointTo = to;
    step.overshoot = overshoot;
    step.propGain = "50";
    return step;
}

// Makes four rows: two steps of a.csv, one of b.csv, and one for torn.csv, which has no steps but
// still gets a row for its error.
RunsTable Table() {
    RecordingSteps a;
    a.file.name = "a.csv";
    a.steps = {Step("a.csv", 1, 80, 1.5), Step("a.csv", 2, 70, std::nullopt)};
    RecordingSteps b;
    b.file.name = "b.csv";
    b.steps = {Step("b.csv", 1, 80, 0.25)};
    // The only port in the table, so sorting or filtering by port singles out this row.
    b.steps[0].port = "COM3";
    RecordingSteps torn;
    torn.file.name = "torn.csv";
    torn.error = "torn.csv is empty: it holds no recording.";
    RunsTable table;
    for (const auto& r : {a, b, torn})
        table.Add(r);
    return table;
}

// The rows are positions in table.Rows(), which is what Sorted returns, so the texts come out in
// the sorted order.
std::vector<std::string> Column(const RunsTable& table, const std::vector<std::size_t>& rows,
                                RunsTable::Column column) {
    std::vector<std::string> texts;
    for (std::size_t row : rows)
        texts.push_back(RunsTable::Text(table.Rows()[row], column));
    return texts;
}

TEST(RunsTable, SortsByAnyColumnWithTheRowsWithoutAFigureLast) {
    const RunsTable table = Table();
    using V = std::vector<std::string>;
    EXPECT_EQ(Column(table, table.Sorted(RunsTable::Overshoot, true), RunsTable::Overshoot),
              (V{"0.25", "1.50", "", ""}));
    // Turning the direction round swaps 0.25 and 1.50 but leaves the two empty rows, a.csv's
    // second step and torn.csv, at the end.
    EXPECT_EQ(Column(table, table.Sorted(RunsTable::Overshoot, false), RunsTable::Overshoot),
              (V{"1.50", "0.25", "", ""}));
    // Only b.csv has a port. The three rows without one follow in the order they were added.
    EXPECT_EQ(Column(table, table.Sorted(RunsTable::Port, true), RunsTable::File),
              (V{"b.csv", "a.csv", "a.csv", "torn.csv"}));
    // The unreadable recording does have a file name, so in this column it sorts like any other
    // and comes first when descending.
    EXPECT_EQ(Column(table, table.Sorted(RunsTable::File, false), RunsTable::File),
              (V{"torn.csv", "b.csv", "a.csv", "a.csv"}));
}

// The gains are the regulator's texts, whole or with decimals: sorted as the numbers they are
// ("100" after "50"), a text that is no number after them.
TEST(RunsTable, SortsTheGainsByTheirValues) {
    RecordingSteps r;
    r.file.name = "r.csv";
    const char* gains[] = {"100", "50", "7.5", "abc", "12.25"};
    for (std::size_t i = 0; i < std::size(gains); ++i) {
        r.steps.push_back(Step("r.csv", i + 1, 80, std::nullopt));
        r.steps.back().intlGain = gains[i];
    }
    RunsTable table;
    table.Add(r);
    using V = std::vector<std::string>;
    EXPECT_EQ(Column(table, table.Sorted(RunsTable::IntlGain, true), RunsTable::IntlGain),
              (V{"7.5", "12.25", "50", "100", "abc"}));
    EXPECT_EQ(Column(table, table.Sorted(RunsTable::IntlGain, false), RunsTable::IntlGain),
              (V{"100", "50", "12.25", "7.5", "abc"}));
}

TEST(RunsTable, FiltersBySetPointAndText) {
    const RunsTable table = Table();
    const auto passing = [&](std::optional<double> setPoint, const std::string& text) {
        std::size_t count = 0;
        for (const auto& row : table.Rows())
            count += RunsTable::Passes(row, setPoint, text);
        return count;
    };
    EXPECT_EQ(passing(std::nullopt, ""), 4u);
    // The first steps of a.csv and b.csv go to 80. The row of torn.csv has no set point and drops
    // out as soon as one is asked for.
    EXPECT_EQ(passing(80, ""), 2u);
    // Both conditions must hold, and the text matches whatever its case: "com3" finds COM3.
    EXPECT_EQ(passing(80, "com3"), 1u);
    EXPECT_EQ(passing(std::nullopt, "EMPTY"), 1u);  // the reason of the unreadable one
    EXPECT_EQ(passing(75, ""), 0u);
}

TEST(RunsTable, ARecordingAddedAgainReplacesItsRows) {
    RunsTable table = Table();
    RecordingSteps a;
    a.file.name = "a.csv";
    a.steps = {Step("a.csv", 1, 90, 1)};
    table.Add(a);
    // Rows are replaced by file name: 4 rows, less the two old ones of a.csv, plus its new one,
    // make 3.
    EXPECT_EQ(table.Rows().size(), 3u);
}

TEST(RunsCommand, PrintsEveryStepAsCsvOldestFirst) {
    RunsFolder folder;
    StepRecording run(60, "COM3");
    run.Step({80, "40", "3", "10", 150, 12, 4});
    run.Step({70, "55", "1", "0", 120, 20, 0});
    folder.Write("run.csv", run.Text());
    // A comma in a name is quoted ('"' is quoted and doubled too, below: Windows names hold none).
    folder.Write("bad, old.csv", "no recording\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunsCommand(folder.Folder(), *folder.files, {}, out, err), 0);
    EXPECT_EQ(err.str(), "");
    std::istringstream lines(out.str());
    std::string header, first, second, bad, rest;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, bad);
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(header,
              "when,recording,step,port,set_point_from,set_point_to,prop_gain,intl_gain,deri_gain,"
              "rise_s,overshoot,overshoot_percent,peak_s,settling_s,steady_state_error,iae,note");
    // The local time the regulator took the set point (the SAVE's row): 20 s of warm-up, then
    // 2.5 s after the STOP.
    EXPECT_EQ(first.substr(0, 53), "2026-12-13 14:05:31,run.csv,1,COM3,60.0,80.0,40,3,10,");
    EXPECT_EQ(second.substr(19, 33), ",run.csv,2,COM3,80.0,70.0,55,1,0,");
    // Each of the seventeen columns, the reason quoted for its comma.
    EXPECT_EQ(std::count(first.begin(), first.end(), ','), 16);
    EXPECT_EQ(bad.rfind(",\"bad, old.csv\",", 0), 0u) << bad;
}

TEST(RunsCsv, QuotesATextWithAQuoteAndDoublesIt) {
    RunsTable::Row row;
    row.step = Step("an \"old\" run.csv", 1, 80, 1.5);
    row.note = "said \"no\"";
    const std::string text = RunsCsv::Text({row});
    EXPECT_NE(text.find(",\"an \"\"old\"\" run.csv\","), std::string::npos) << text;
    EXPECT_NE(text.find(",\"said \"\"no\"\"\""), std::string::npos) << text;
}

TEST(RunsCommand, AFolderThatCannotBeListedEndsWithTheReason) {
    const auto files = MakeSystemRunsFiles();
    std::ostringstream out, err;
    EXPECT_EQ(RunsCommand("/no/such/folder", *files, {}, out, err), 1);
    // Not even the header is printed, so a reader of the output never takes a failure for an empty
    // table.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("/no/such/folder"), std::string::npos);
}

}  // namespace
}  // namespace pidterm::test
