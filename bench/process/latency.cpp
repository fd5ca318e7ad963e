// Latency: from an XTest move to the circle's pixels, and from an XTest press
// to the moved cup, read back from the X server; idle and with every core busy.
#include "process_bench.h"

#include "marks.h"

#include <QtCore/qthread.h>

#include <array>
#include <cstdio>
#include <thread>

namespace bench {

namespace {

constexpr int latencyTrials = 1000;
constexpr int latencyRounds = 25;

// A busy loop on every core while it lives.
class BusyCores {
public:
    BusyCores()
    {
        for (int core = 0; core < QThread::idealThreadCount(); ++core)
            m_loops.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
    }

private:
    std::vector<std::jthread> m_loops;
};

// From an XTest move to the circle's ink at that point, read back from the X
// server a few pixels at a time; each trial at a fresh point, 10 pixels from
// the last, over the top of the free surface, in one start of the program.
std::vector<double> moveLatencies(Bench &bench, const Program &program, int trials)
{
    XSession &session = bench.session();
    auto process = bench.start(program);
    const QRect client = bench.client();
    const QRgb background = session.screenshot(client).pixel(2, 2);
    std::vector<double> latencies;
    for (int trial = 0; trial < trials; ++trial) {
        const QPoint at = client.topLeft() + QPoint(8 + trial % 29 * 10, 8 + trial / 29 * 10);
        const QRect ring(at - QPoint(4, 4), QSize(9, 9));
        QElapsedTimer clock;
        clock.start();
        session.movePointer(at);
        while (marks(session.screenshot(ring), background).empty() && clock.elapsed() < 1000) {
        }
        latencies.push_back(milliseconds(clock));
    }
    bench.stop(std::move(process));
    return latencies;
}

// From an XTest press to the cup's picture where it was pressed; the pointer
// is there before the clock starts. The presses go round 15 places of the
// free surface below the pictures, clear of the controls and each clear of
// the last, where the cup lies: a press on it would be the picture's.
std::vector<double> pressLatencies(Bench &bench, int trials)
{
    XSession &session = bench.session();
    auto process = bench.start(move);
    const QRect client = bench.client();
    auto place = [&](int trial) { return client.topLeft() + QPoint(80 + trial % 5 * 32, 50 + trial / 5 % 3 * 30); };
    session.click(place(14));
    waitUntilIdle(process->processId());
    const QSize size(24, 22);
    const QImage cup = session.screenshot(QRect(place(14), size));
    std::vector<double> latencies;
    for (int trial = 0; trial < trials; ++trial) {
        const QPoint at = place(trial);
        session.movePointer(at);
        QElapsedTimer clock;
        clock.start();
        session.button(1, true);
        while (session.screenshot(QRect(at, size)) != cup && clock.elapsed() < 1000) {
        }
        latencies.push_back(milliseconds(clock));
        session.button(1, false);
    }
    bench.stop(std::move(process));
    return latencies;
}

// In microseconds: the medians lie a few tens apart.
void latencyRow(const Latencies &row)
{
    auto us = [&](double milliseconds) { return number(milliseconds * 1000, 0); };
    const double middle = median(row.milliseconds);
    const QString ratio = row.baselineMedian ? number(middle / *row.baselineMedian, 2) + u" ×"_qs : u"—"_qs;
    std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(row.what), qPrintable(us(middle)),
                qPrintable(us(percentile(row.milliseconds, 0.95))), qPrintable(us(percentile(row.milliseconds, 0.99))),
                qPrintable(us(percentile(row.milliseconds, 1))), qPrintable(ratio));
}

} // namespace

std::vector<Latencies> measureLatencies(Bench &bench)
{
    std::fprintf(stderr, "input to screen, %d trials each, idle and with every core busy...\n", latencyTrials);
    std::vector<Latencies> latencies;
    for (const bool busy : {false, true}) {
        std::optional<BusyCores> load;
        if (busy)
            load.emplace();
        const QString condition = busy ? u", every core busy"_qs : u", idle"_qs;
        const std::array movers{&kestrane, &baseline, &rawXlib};
        std::array<std::vector<double>, movers.size()> moves;
        // In rounds, each program started afresh in each, so that the
        // machine's drift falls on all three alike.
        constexpr int perRound = latencyTrials / latencyRounds;
        for (int round = 0; round < latencyRounds; ++round)
            for (size_t mover = 0; mover < movers.size(); ++mover) {
                const std::vector<double> some = moveLatencies(bench, *movers[mover], perRound);
                moves[mover].insert(moves[mover].end(), some.begin(), some.end());
            }
        const double baselineMedian = median(moves[1]); // the baseline's
        for (size_t mover = 0; mover < movers.size(); ++mover)
            latencies.push_back({movers[mover]->name + u": a move"_qs + condition, moves[mover], baselineMedian});
        latencies.push_back({u"Move: a press"_qs + condition, pressLatencies(bench, latencyTrials)});
    }
    return latencies;
}

void latencyTable(const std::vector<Latencies> &latencies)
{
    std::printf("| From XTest input to its pixels on the X server, %d trials (µs) | median | p95 | p99 | max | "
                "median ÷ baseline's |\n",
                latencyTrials);
    std::printf("|---|---|---|---|---|---|\n");
    for (const Latencies &row : latencies)
        latencyRow(row);
}

} // namespace bench
