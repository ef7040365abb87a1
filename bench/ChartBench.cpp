// One sampling step of the graphs, as every 200 ms tick makes it on the window's thread: one point
// appended to each of the four series, the axes set, both charts redrawn at their window sizes.
// The store-backed charts of the program against plain QCustomPlot graphs fed every point, with
// 10^4 to 10^7 points per series already present (a month of samples is 1.3 * 10^7).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <qcustomplot.h>
#include <unistd.h>
#include <QApplication>
#include <QPixmap>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>

#include "ChartCursors.h"
#include "GraphChart.h"
#include "RunTimeline.h"
#include "SetPointMarks.h"
#include "StoreGraph.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

using namespace pidterm;

// A regulated oven: a noisy temperature settling on its set point and the PID terms it makes.
class SampledOven {
public:
    struct Values {
        double temperature, p, i, d;
    };

    Values Next() {
        const double t = static_cast<double>(m_n++) / 5;
        const double temperature = 60 - 38 * std::exp(-t / 60) + m_noise(m_random);
        const double error = 60 - temperature;
        m_integral = std::clamp(m_integral + 2 * error / 5, -600.0, 600.0);
        const double d = std::clamp(20 * (error - m_lastError) * 5, -100.0, 100.0);
        m_lastError = error;
        return {temperature, std::clamp(50 * error, -1000.0, 1000.0), std::round(m_integral),
                std::round(d)};
    }

private:
    std::mt19937 m_random{42};
    std::normal_distribution<double> m_noise{0, 0.05};
    long m_n = 0;
    double m_integral = 0;
    double m_lastError = 0;
};

double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void Render(QWidget& chart) {
    benchmark::DoNotOptimize(chart.grab());
}

// The bench's own clock: a sample every 200 ms, and whatever time the events take.
class BenchClock final : public RunClock {
public:
    double now = 0;
    double Seconds() override { return now; }
};

// The run behind the graphs, as the panel feeds it: the connection with a set point of 60 and a
// range of 10, and every sample; with `tuning`, ten pauses and, near the end, a SAVE of 65 whose
// step report is on screen, and the cursors shown on both charts.
struct BenchRun {
    BenchClock clock;
    RunTimeline timeline{clock};
    TT_Form tForm;
    TPID_Form pidForm;
    SampledOven oven;
    long x = 0;

    BenchRun() {
        timeline.AddEvent(RunEvent::Connected("bench", Read("60")));
        tForm.AttachTimeline(timeline);
        pidForm.AttachTimeline(timeline);
    }

    static ParamsRead Read(const char* setPoint) {
        return {setPoint, "50", "2", "20", "1000", "600", "100", "10", "1000", "4"};
    }

    void Step() {
        const SampledOven::Values v = oven.Next();
        const double ys[] = {v.temperature, v.p, v.i, v.d};
        PlotSeries* series[] = {tForm.Series1, pidForm.Series1, pidForm.Series2, pidForm.Series3};
        for (int s = 0; s < 4; ++s)
            series[s]->AddPoint(static_cast<double>(x), ys[s]);
        clock.now += 0.2;
        timeline.AddSample(v.temperature);
        ++x;
    }

    void Pause(const char* saved) {
        timeline.AddEvent(RunEvent::Plain(RunEventKind::Stop));
        clock.now += 95;
        if (saved != nullptr) timeline.AddEvent(RunEvent::Save({}, Read(saved)));
        clock.now += 40;
        timeline.AddEvent(RunEvent::Plain(RunEventKind::Start));
    }

    void Fill(long points, bool tuning) {
        for (long i = 0; i < points; ++i) {
            if (tuning && i > 0 && i % (points / 10) == 0) Pause(nullptr);
            if (tuning && i == points - 2000) Pause("65");
            Step();
        }
    }
};

// One sample from the oven to the pictures of both charts; apart, so that a profiler can take it
// alone (valgrind --tool=callgrind --toggle-collect='*TakeSample*').
[[gnu::noinline]] void TakeSample(BenchRun& run) {
    run.Step();
    QCoreApplication::processEvents();  // the queued replots, as the window's loop runs them
    Render(*run.tForm.Chart1);
    Render(*run.pidForm.Chart1);
}

void SampleStep(benchmark::State& state, bool tuning) {
    const auto points = static_cast<long>(state.range(0));
    BenchRun run;
    // What an earlier run freed would otherwise be reused without showing as resident growth.
    malloc_trim(0);
    const double residentBefore = ResidentBytes();
    run.Fill(points, tuning);
    state.counters["bytes_per_point"] =
        (ResidentBytes() - residentBefore) / (4.0 * static_cast<double>(points));
    run.tForm.show();
    run.pidForm.show();
    if (tuning) {
        run.tForm.Chart1->Cursors()->SetShown(true);
        run.pidForm.Chart1->Cursors()->SetShown(true);
    }
    QCoreApplication::processEvents();

    for (auto _ : state)
        TakeSample(run);
}

// As after a connection: the set point line and band are drawn with the temperature.
void BM_SampleStepStore(benchmark::State& state) {
    SampleStep(state, false);
}
BENCHMARK(BM_SampleStepStore)
    ->Arg(10000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

// The same with the tuning aids on screen: eleven markers, both charts' cursors and their boxes,
// and the report of the set point change, which every step updates.
void BM_SampleStepStoreTuning(benchmark::State& state) {
    SampleStep(state, true);
}
BENCHMARK(BM_SampleStepStoreTuning)->Arg(10000)->Arg(10000000)->Unit(benchmark::kMillisecond);

std::unique_ptr<QCustomPlot> PlainChart(QSize size, int graphs, long points, SampledOven oven) {
    auto chart = std::make_unique<QCustomPlot>();
    chart->resize(size);
    const QColor colours[] = {Qt::red, Qt::blue, Qt::darkGreen};
    QVector<double> keys(points);
    std::vector<QVector<double>> values(graphs, QVector<double>(points));
    for (long x = 0; x < points; ++x) {
        const SampledOven::Values v = oven.Next();
        const double ys[] = {v.p, v.i, v.d};
        keys[x] = static_cast<double>(x);
        for (int g = 0; g < graphs; ++g)
            values[g][x] = graphs == 1 ? v.temperature : ys[g];
    }
    for (int g = 0; g < graphs; ++g) {
        chart->addGraph()->setPen(QPen(colours[g]));
        chart->graph(g)->setData(keys, values[g], true);
    }
    chart->show();
    return chart;
}

void BM_SampleStepPlainGraph(benchmark::State& state) {
    const auto points = static_cast<long>(state.range(0));
    const auto tChart = PlainChart({809, 433}, 1, points, SampledOven());
    const auto pidChart = PlainChart({873, 449}, 3, points, SampledOven());
    SampledOven oven;
    long x = points;
    for (auto _ : state) {
        const SampledOven::Values v = oven.Next();
        tChart->graph(0)->addData(static_cast<double>(x), v.temperature);
        pidChart->graph(0)->addData(static_cast<double>(x), v.p);
        pidChart->graph(1)->addData(static_cast<double>(x), v.i);
        pidChart->graph(2)->addData(static_cast<double>(x), v.d);
        ++x;
        for (QCustomPlot* chart : {tChart.get(), pidChart.get()}) {
            chart->rescaleAxes();
            chart->replot();
            Render(*chart);
        }
    }
}
BENCHMARK(BM_SampleStepPlainGraph)
    ->Arg(10000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
