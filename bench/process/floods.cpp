// Floods and bursts: the CPU time each move costs over a flood of 100,000,
// and the share of a burst of 646 moves at distinct points that is drawn.
#include "process_bench.h"

#include "marks.h"
#include "process_stats.h"

#include <QtCore/qthread.h>

#include <cstdio>

namespace bench {

namespace {

double cpuPerMoveMicroseconds(Bench &bench, const Program &program, int moves)
{
    auto process = bench.start(program);
    const qint64 pid = process->processId();
    const qint64 before = cpuNanoseconds(pid);
    const std::vector<QPoint> points = bench.surface(moves);
    for (size_t done = 0; done < points.size(); done += 10000)
        bench.session().movePointerThrough(std::vector<QPoint>(
            points.begin() + long(done), points.begin() + long(std::min(points.size(), done + 10000))));
    waitUntilIdle(pid);
    const double perMove = double(cpuNanoseconds(pid) - before) / moves / 1000.0;
    bench.stop(std::move(process));
    return perMove;
}

// Distinct points 9 pixels apart over the trail windows' free surface.
double burstShareDrawn(Bench &bench, const Program &program)
{
    XSession &session = bench.session();
    auto process = bench.start(program);
    const QRect client = bench.client();
    const QImage before = session.screenshot(client);
    const QRgb background = before.pixel(2, 2);
    std::vector<QPoint> points;
    for (int y = 6; y + 4 < salirButton.top(); y += 9)
        for (int x = 6; x + 4 < client.width(); x += 9)
            points.push_back(client.topLeft() + QPoint(x, y));
    session.movePointerThrough(points);
    waitUntilIdle(process->processId());
    QThread::msleep(200);
    const size_t drawn = marks(session.screenshot(client), background, salirButton).size();
    bench.stop(std::move(process));
    return double(drawn) / double(points.size());
}

} // namespace

PerProgram measureCpuPerMove(Bench &bench)
{
    std::fprintf(stderr, "100,000 moves each, three times...\n");
    // Interleaved and repeated: the machine's own load drifts by a few per cent.
    std::vector<double> k, m, b;
    for (int run = 0; run < 3; ++run) {
        k.push_back(cpuPerMoveMicroseconds(bench, kestrane, 100000));
        m.push_back(cpuPerMoveMicroseconds(bench, move, 100000));
        b.push_back(cpuPerMoveMicroseconds(bench, baseline, 100000));
    }
    return {median(k), median(m), median(b)};
}

PerProgram measureBursts(Bench &bench)
{
    std::fprintf(stderr, "bursts...\n");
    const double kestraneShare = burstShareDrawn(bench, kestrane) * 100;
    return {kestraneShare, std::nullopt, burstShareDrawn(bench, baseline) * 100};
}

} // namespace bench
