// Whole-process benchmarks under their own Xvfb, for Kestrane, Move, the lean
// plain-Qt windows, the bare Qt baseline and raw Xlib, together with the
// in-process benchmarks; prints three Markdown tables: start-up, latency, and
// single figures each with its ratio to the baseline.
#include "process_bench.h"

#include <QtCore/qcoreapplication.h>

#include <cstdio>

using namespace bench;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // --startup or --latency: only that table, for trying a change to it;
    // --startup --against DIR: this build's start-up against DIR's programs.
    const QStringList arguments = QCoreApplication::arguments();
    const bool startupOnly = arguments.contains(u"--startup"_qs), latencyOnly = arguments.contains(u"--latency"_qs);
    const qsizetype against = arguments.indexOf(u"--against"_qs);
    if (against >= 0 && (!startupOnly || against + 1 >= arguments.size())) {
        std::fprintf(stderr, "usage: bench_process [--startup [--against DIR] | --latency]\n");
        return 2;
    }
    const bool everything = !startupOnly && !latencyOnly;
    const InProcessResults in = everything ? runInProcess() : InProcessResults();

    XSession session(XSession::WindowManager::Bare);
    if (!session.isReady()) {
        std::fprintf(stderr, "bench_process: %s\n", qPrintable(session.failure()));
        return 1;
    }
    session.watchMaps();
    Bench bench(session);
    if (against >= 0) {
        compareStartups(bench, arguments[against + 1]);
        return 0;
    }
    if (startupOnly) {
        startupTable(measureStartups(bench));
        return 0;
    }
    if (latencyOnly) {
        latencyTable(measureLatencies(bench));
        return 0;
    }
    const std::map<QString, Startups> startups = measureStartups(bench);
    const PerProgram cpuPerMove = measureCpuPerMove(bench);
    const std::vector<Latencies> latencies = measureLatencies(bench);
    const PerProgram bursts = measureBursts(bench);

    std::printf("Machine: %s\n\n", qPrintable(machine()));
    startupTable(startups);
    std::printf("\n");
    latencyTable(latencies);
    std::printf("\n");
    figureTable(cpuPerMove, bursts, in);
    return 0;
}
