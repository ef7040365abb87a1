// The CSV text of an export, byte for byte: header, sample numbers and their seconds, values that
// read back exactly, the same in any locale; and a write that stops when cancelled or refused.

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "CsvExport.h"
#include "SeriesStore.h"

namespace pidterm {
namespace {

// One column of a test chart: its heading and the points that go into its store, listed in
// ascending X in the tables below.
struct Series {
    std::string title;
    std::vector<SeriesStore::Point> points;
};

// Stores that outlive the export made from their snapshots.
class Chart {
public:
    // Gives each series a store of its own and takes the snapshot only after the last Add, since a
    // snapshot holds just the points present when it is taken. The columns keep the order of
    // `series`, which is the order of the headings after sample and seconds.
    explicit Chart(const std::vector<Series>& series) {
        for (const Series& s : series) {
            m_stores.push_back(std::make_unique<SeriesStore>());
            for (const SeriesStore::Point& p : s.points)
                m_stores.back()->Add(p.x, p.y);
            m_columns.push_back({s.title, m_stores.back()->Snapshot()});
        }
    }

    CsvExport Export() const { return CsvExport(m_columns); }

    // Runs a whole export into one string. The sink receives the text in pieces, so it appends,
    // and returns true to get the next one. A result other than Written fails the calling test,
    // but the text gathered so far is still returned for the comparison.
    std::string Text() const {
        std::string text;
        const CsvExport::Result result = Export().Write([&](std::string_view bytes) {
            text += bytes;
            return true;
        });
        EXPECT_EQ(result, CsvExport::Result::Written);
        return text;
    }

private:
    // Each store sits behind a pointer, so it keeps its address while the vector grows.
    std::vector<std::unique_ptr<SeriesStore>> m_stores;
    std::vector<CsvColumn> m_columns;
};

struct TextRow {
    const char* what;
    std::vector<Series> series;
    const char* text;
};

// Seconds are the sample number divided by five, with one decimal: 4 gives 0.8 and 5 gives 1.0.
// Values take the fewest digits that read back as the same double, so 0.1 stays short while
// 0.30000000000000004 needs all of its digits. Rows merge the series by X: with a and b, X = 1
// occurs twice in a and not in b, which makes two lines with an empty last field. The locale test
// picks entry 1 by index, so a row inserted before it changes what that test exports.
const TextRow kTexts[] = {
    {"the temperature window",
     {{"temperature", {{0, 21.5}, {1, 21.5625}, {2, 22}, {3, -4.5}}}},
     "sample,seconds,temperature\n"
     "0,0.0,21.5\n"
     "1,0.2,21.5625\n"
     "2,0.4,22\n"
     "3,0.6,-4.5\n"},
    {"the PID window, seconds across a whole second",
     {{"proportional", {{4, 1000}, {5, -1000}, {6, 0.1}}},
      {"integral", {{4, 600}, {5, 0.30000000000000004}, {6, 123456789.125}}},
      {"differential", {{4, -0.0625}, {5, 1e-05}, {6, 65535}}}},
     "sample,seconds,proportional,integral,differential\n"
     "4,0.8,1000,600,-0.0625\n"
     "5,1.0,-1000,0.30000000000000004,1e-05\n"
     "6,1.2,0.1,123456789.125,65535\n"},
    {"a month of samples keeps every digit of the sample and its seconds",
     {{"temperature", {{9, 1}, {10, 2}, {13391999, 3}, {13392000, 4}}}},
     "sample,seconds,temperature\n"
     "9,1.8,1\n"
     "10,2.0,2\n"
     "13391999,2678399.8,3\n"
     "13392000,2678400.0,4\n"},
    {"negative and fractional X",
     {{"temperature", {{-6, 1}, {-1, 2}, {2.5, 3}}}},
     "sample,seconds,temperature\n"
     "-6,-1.2,1\n"
     "-1,-0.2,2\n"
     "2.5,0.5,3\n"},
    {"series that do not line up leave the missing fields empty",
     {{"a", {{0, 1}, {1, 2}, {1, 3}}}, {"b", {{0, 4}, {2, 5}}}},
     "sample,seconds,a,b\n"
     "0,0.0,1,4\n"
     "1,0.2,2,\n"
     "1,0.2,3,\n"
     "2,0.4,,5\n"},
    {"no points: the header alone", {{"temperature", {}}}, "sample,seconds,temperature\n"},
    {"a title with a separator or a quote is quoted",
     {{"a,b", {}}, {"say \"hi\"", {}}},
     "sample,seconds,\"a,b\",\"say \"\"hi\"\"\"\n"},
};

TEST(CsvExport, WritesTheHeaderAndOneRowPerSample) {
    for (const TextRow& row : kTexts) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Chart(row.series).Text(), row.text);
    }
}

TEST(CsvExport, WritesAPointBeforeDecimalsInALocaleWithADecimalComma) {
    std::locale comma;
    bool found = false;
    // Installed locale names differ between systems, and std::locale throws std::runtime_error for
    // an unknown one, so the names are tried until one constructs. A decimal comma in a value
    // would split it into two CSV fields.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"}) {
        try {
            comma = std::locale(name);
            found = true;
            break;
        } catch (const std::runtime_error&) {
        }
    }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE, fr_FR)";
    const std::locale previous = std::locale::global(comma);  // also sets the C locale
    const std::string text = Chart(kTexts[1].series).Text();
    // The old locale is back before the comparison, so only the export runs under the comma and
    // later tests keep the locale they expect.
    std::locale::global(previous);
    EXPECT_EQ(text, kTexts[1].text);
}

TEST(CsvExport, ValuesReadBackAsTheSameDoubles) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> values(-1e6, 1e6);
    Series series{"v", {}};
    // The divisor i % 7 + 1 runs from 1 to 7, and the fixed seed above makes a failure repeatable.
    for (int i = 0; i < 1000; ++i)
        series.points.push_back({double(i), values(random) / (i % 7 + 1)});
    const std::string text = Chart({series}).Text();
    std::size_t at = text.find('\n') + 1;
    for (const SeriesStore::Point& point : series.points) {
        // Skips the sample and seconds fields: the inner find stops at the row's first comma, the
        // outer one at its second, and + 1 lands on the value. In "3,0.6,-4.5" these are offsets
        // 1, 5 and 6.
        at = text.find(',', text.find(',', at) + 1) + 1;
        double read = 0;
        // from_chars ignores the locale and stops at the first character that is not part of the
        // number. The value is the last field, so that must be the newline, and one past it the
        // next row starts.
        const auto parsed = std::from_chars(text.data() + at, text.data() + text.size(), read);
        ASSERT_EQ(parsed.ec, std::errc());
        EXPECT_EQ(*parsed.ptr, '\n');
        EXPECT_EQ(read, point.y);
        at = static_cast<std::size_t>(parsed.ptr - text.data()) + 1;
    }
}

// Enough rows for several blocks of the sink.
Chart ManyRows() {
    Series series{"temperature", {}};
    // The last row begins 299999,59999.8 and has a value near 50, so the whole text runs to
    // several megabytes.
    for (int i = 0; i < 300000; ++i)
        series.points.push_back({double(i), 20 + i * 1e-4});
    return Chart({series});
}

TEST(CsvExport, StopsAtTheNextBlockOnceCancelled) {
    const Chart chart = ManyRows();
    std::stop_source stop;
    int sunk = 0;
    int progressed = 0;
    const CsvExport::Result result = chart.Export().Write(
        [&](std::string_view) {
            if (++sunk == 2) stop.request_stop();  // the header, then the first block
            return true;
        },
        stop.get_token(), [&](std::size_t, std::size_t) { ++progressed; });
    EXPECT_EQ(result, CsvExport::Result::Cancelled);
    // The stop is requested inside the second call, which still finishes and accepts its block; a
    // third call must not follow.
    EXPECT_EQ(sunk, 2);
    EXPECT_EQ(progressed, 1);
}

TEST(CsvExport, StopsAtTheFirstBlockTheSinkRefuses) {
    const Chart chart = ManyRows();
    for (int refused : {1, 2}) {
        SCOPED_TRACE(refused);
        int sunk = 0;
        // ++sunk < refused turns false on call number `refused`: 1 refuses the header, 2 the first
        // block after it. The count must then stay there, as a sink that has refused is not called
        // again.
        const CsvExport::Result result =
            chart.Export().Write([&](std::string_view) { return ++sunk < refused; });
        EXPECT_EQ(result, CsvExport::Result::SinkFailed);
        EXPECT_EQ(sunk, refused);
    }
}

TEST(CsvExport, ReportsProgressUpToAllPointsInBlocksOfAboutAMegabyte) {
    const Chart chart = ManyRows();
    std::vector<std::size_t> done;
    std::size_t bytes = 0;
    const CsvExport::Result result = chart.Export().Write(
        [&](std::string_view block) {
            EXPECT_LE(block.size(), 1100000u);
            bytes += block.size();
            return true;
        },
        {},
        [&](std::size_t pointsDone, std::size_t total) {
            EXPECT_EQ(total, 300000u);
            done.push_back(pointsDone);
        });
    EXPECT_EQ(result, CsvExport::Result::Written);
    // With three or more reports the order check below has something to compare, and the last
    // report must cover the final, partly filled block too.
    ASSERT_GE(done.size(), 3u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), 300000u);
    // Exports the same chart a second time: equal sizes show that no block was lost or sent twice.
    EXPECT_EQ(bytes, chart.Text().size());
}

}  // namespace
}  // namespace pidterm
