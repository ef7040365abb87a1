// START, STOP, CLEAR and the ticks of Timer1, driven without windows: a recording view, recording
// series and the fake regulator on the fake channel.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PanelRig.h"

namespace pidterm::test {
namespace {

class Sampling : public testing::Test, protected PanelRig {
protected:
    /// Connects the panel to the fake regulator; the log starts empty after it.
    void Connect(ProcessEnd& processEnd) {
        ConnectPanel({.end = &processEnd});
        log.events.clear();
    }

    std::vector<std::string> Gets() const {
        std::vector<std::string> gets;
        for (const auto& e : log.events)
            if (e == "write:GET\\r") gets.push_back(e);
        return gets;
    }
};

struct ValueRow {
    const char* fracBits;
    const char* answer;
    double temperature, p, i, d;
};

const ValueRow kValues[] = {
    {"8", "21 128 7 -8 9 ", 21.5, 7, -8, 9},
    {"8", "-5 128 -1 -2 -3 ", -4.5, -1, -2, -3},  // the fraction is added whatever the sign
    {"4", "25 8 0 0 0 ", 25.5, 0, 0, 0},
    {"0", "25 3 0 0 0 ", 28, 0, 0, 0},     // T_FracBits 0: the fraction added whole
    {"32", "25 1 1x -x + ", 26, 1, 0, 0},  // 32 counts as 0; tokens without digits are 0
};

TEST_F(Sampling, EachTickPlotsTheSampleAtTheCounterOnAllFourSeries) {
    for (const ValueRow& row : kValues) {
        SCOPED_TRACE(row.answer);
        regulator.fracBits = row.fracBits;
        regulator.samples = {row.answer};
        Connect(end);
        sampling->Tick();
        const std::pair<double, double> t{0, row.temperature}, p{0, row.p}, i{0, row.i},
            d{0, row.d};
        EXPECT_EQ(temperature.points, std::vector{t});
        EXPECT_EQ(proportional.points, std::vector{p});
        EXPECT_EQ(integral.points, std::vector{i});
        EXPECT_EQ(derivative.points, std::vector{d});
        EXPECT_EQ(sampling->PointCounter(), 1);
        temperature.points.clear(), proportional.points.clear();
        integral.points.clear(), derivative.points.clear();
    }
}

TEST_F(Sampling, StartDisablesSaveAndStartsTheTimerStopDoesTheReverse) {
    Connect(end);
    sampling->Start();
    sampling->Stop();
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"save-off", "timer-start", "timer-stop", "save-on"}));
    EXPECT_TRUE(Gets().empty());  // starting samples nothing by itself
}

TEST_F(Sampling, StopThenStartContinuesTheCounter) {
    Connect(end);
    sampling->Start();
    sampling->Tick();
    sampling->Tick();
    sampling->Stop();
    sampling->Start();
    sampling->Tick();
    ASSERT_EQ(temperature.points.size(), 3u);
    EXPECT_EQ(temperature.points[2].first, 2);
}

TEST_F(Sampling, ClearEmptiesTheFourSeriesInOrderAndTheNextPointIsAtZero) {
    Connect(end);
    sampling->Start();
    for (int i = 0; i < 3; ++i)
        sampling->Tick();
    log.events.clear();

    sampling->Clear();
    EXPECT_EQ(log.events, (std::vector<std::string>{"clear:T", "clear:P", "clear:I", "clear:D"}));
    EXPECT_EQ(sampling->PointCounter(), 0);  // and the timer was not touched

    sampling->Tick();
    ASSERT_EQ(temperature.points.size(), 1u);
    EXPECT_EQ(temperature.points[0].first, 0);
    EXPECT_EQ(derivative.points[0].first, 0);
}

TEST_F(Sampling, ATickDuringTheSavesEventPassTakesNoSample) {
    Connect(end);
    view.fields = {{ParamField::T, "60"}, {ParamField::PG, "1"}, {ParamField::IG, "2"},
                   {ParamField::DG, "3"}, {ParamField::PL, "4"}, {ParamField::IL, "5"},
                   {ParamField::DL, "6"}, {ParamField::RR, "7"}, {ParamField::PWM, "8"}};
    view.duringSave = [this] { sampling->Tick(); };
    panel->Save();
    EXPECT_TRUE(Gets().empty());
    EXPECT_TRUE(temperature.points.empty());
    sampling->Tick();  // after the save, sampling works again
    EXPECT_EQ(temperature.points.size(), 1u);
}

// A sample is plotted only once all five tokens are read: an answer that breaks off after any
// of the first four leaves every series as it was.
TEST_F(Sampling, AnAnswerThatBreaksOffAfterAnyTokenAddsNoPointToAnySeries) {
    const char* const brokenAnswers[] = {"22 ", "22 8 ", "22 8 4 ", "22 8 4 5 "};
    for (const char* broken : brokenAnswers) {
        SCOPED_TRACE(broken);
        for (RecordingSeries* series : {&temperature, &proportional, &integral, &derivative})
            series->points.clear();
        regulator.samples = {"21 8 1 2 3 ", broken};
        Connect(end);
        sampling->Tick();
        try {
            sampling->Tick();
            ADD_FAILURE() << "the broken answer did not end the process";
        } catch (const ProcessExited& exited) {
            EXPECT_EQ(exited.code, 1);
        }
        using Points = std::vector<std::pair<double, double>>;
        EXPECT_EQ(temperature.points, (Points{{0, 21.5}}));
        EXPECT_EQ(proportional.points, (Points{{0, 1}}));
        EXPECT_EQ(integral.points, (Points{{0, 2}}));
        EXPECT_EQ(derivative.points, (Points{{0, 3}}));
        EXPECT_EQ(sampling->PointCounter(), 1);
    }
}

/// Ends the process for real after saying how many points were plotted and what happened.
class CountingProcessEnd final : public ProcessEnd {
public:
    CountingProcessEnd(EventLog& log, const RecordingSeries& series)
        : m_log(log), m_series(series) {}
    [[noreturn]] void Exit(int code) override {
        std::fprintf(stderr, "points:%zu events:%s\n", m_series.points.size(),
                     m_log.Joined().c_str());
        std::fflush(stderr);
        std::_Exit(code);
    }

private:
    EventLog& m_log;
    const RecordingSeries& m_series;
};

TEST_F(Sampling, ALinkLostInTheMiddleOfASampleEndsWithCodeOneAndPlotsNothingOfIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CountingProcessEnd end(log, derivative);
    Connect(end);
    regulator.samples = {"21 8 1 2 3 ", "21 8 1 "};  // the second answer breaks off
    sampling->Start();
    sampling->Tick();
    EXPECT_EXIT(sampling->Tick(), testing::ExitedWithCode(1),
                "points:1 events:.*write:GET.*timer-stop\\|message:The communication is "
                "lost!/Commincation Error!\\|close\\|");
}

}  // namespace
}  // namespace pidterm::test
