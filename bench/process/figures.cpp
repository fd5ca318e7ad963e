// The in-process benchmarks, run as a child and read from their JSON, and the
// table of single figures against the baseline.
#include "process_bench.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>

#include <cstdio>

namespace bench {

namespace {

void row(const QString &figure, std::optional<double> k, std::optional<double> m, std::optional<double> b, int decimals)
{
    auto cell = [&](std::optional<double> v) { return v ? number(*v, decimals) : u"—"_qs; };
    std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(figure), qPrintable(cell(k)), qPrintable(cell(m)),
                qPrintable(cell(b)), qPrintable(ratio(k, b)), qPrintable(ratio(m, b)));
}

void row(const QString &figure, const PerProgram &values, int decimals)
{
    row(figure, values.kestrane, values.move, values.baseline, decimals);
}

} // namespace

// Blocks until the child ends or ten minutes pass (600,000 ms), then parses its standard output.
// Output that isn't valid JSON gives an empty array and so an empty map, which figureTable shows
// as dashes.
InProcessResults runInProcess()
{
    std::fprintf(stderr, "in-process benchmarks...\n");
    QProcess process;
    process.start(QStringLiteral(INPROCESS_BENCHMARKS), {u"--benchmark_format=json"_qs});
    process.waitForFinished(600000);
    InProcessResults results;
    const QJsonArray benchmarks = QJsonDocument::fromJson(process.readAllStandardOutput())[u"benchmarks"_qs].toArray();
    // Keyed by the benchmark's full name, so a later entry with the same name replaces the earlier
    // one. cpu_time is stored without conversion, so the benchmarks have to report nanoseconds; an
    // entry without allocs counts as 0.
    for (const QJsonValue &benchmark : benchmarks)
        results[benchmark[u"name"_qs].toString()] = {benchmark[u"cpu_time"_qs].toDouble(),
                                                     benchmark[u"allocs"_qs].toDouble()};
    return results;
}

void figureTable(const PerProgram &cpuPerMove, const PerProgram &bursts, const InProcessResults &in)
{
    // The name must match the JSON exactly, including what follows the slash. An unknown name
    // gives nullopt, so its cell is a dash rather than a zero.
    auto ns = [&](const char *name) -> std::optional<double> {
        const auto found = in.find(QString::fromLatin1(name));
        return found == in.end() ? std::nullopt : std::optional<double>(found->second.nanoseconds);
    };
    auto allocs = [&](const char *name) -> std::optional<double> {
        const auto found = in.find(QString::fromLatin1(name));
        return found == in.end() ? std::nullopt : std::optional<double>(found->second.allocations);
    };
    std::printf("| Figure | Kestrane | Move | Baseline | Kestrane ÷ baseline | Move ÷ baseline |\n");
    std::printf("|---|---|---|---|---|---|\n");
    row(u"CPU time per XTest move, over 100,000, median of 3 (µs)"_qs, cpuPerMove, 2);
    row(u"Share of a 646-move burst drawn (%)"_qs, bursts, 1);
    row(u"In-process: one move through Qt's delivery, repainted (ns); baseline: the bare Qt widget"_qs,
        ns("kestraneMoveThroughQt/repaintEach:1"), std::nullopt, ns("baselineMoveThroughQt/repaintEach:1"), 0);
    row(u"In-process: one move through Qt's delivery, repaints merged (ns); baseline: the bare Qt widget"_qs,
        ns("kestraneMoveThroughQt/repaintEach:0"), std::nullopt, ns("baselineMoveThroughQt/repaintEach:0"), 0);
    row(u"In-process: forms' move path, 16 moves per repaint (ns); baseline: the bare painter loop"_qs,
        ns("formsMovePath/movesPerRepaint:16"), std::nullopt, ns("barePainterLoop"), 0);
    // Repeats the Kestrane figure of the row above against a second baseline.
    row(u"In-process: the same against the bare painter loop with Qt's update() (ns)"_qs,
        ns("formsMovePath/movesPerRepaint:16"), std::nullopt, ns("barePainterAndUpdate"), 0);
    // With no baseline, both ratio cells are dashes.
    row(u"In-process: one press and release through Qt's delivery to the moved picture (ns)"_qs, std::nullopt,
        ns("movePressThroughQt"), std::nullopt, 0);
    // Three decimals, because one allocation in 1,024 moves is about 0.00098 per move and would
    // vanish with two. If the painter loop allocates nothing, the ratio is a dash.
    row(u"Heap allocations per move, forms' path (repaints excluded)"_qs, allocs("formsMovePath/movesPerRepaint:1024"),
        std::nullopt, allocs("barePainterLoop"), 3);
    row(u"Heap allocations per move through Qt, repainted; baseline: the bare Qt widget"_qs,
        allocs("kestraneMoveThroughQt/repaintEach:1"), std::nullopt, allocs("baselineMoveThroughQt/repaintEach:1"), 1);
}

} // namespace bench
