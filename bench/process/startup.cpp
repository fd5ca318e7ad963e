// Start-up: from just before the fork to the window's MapNotify and to its
// first paint, and the resident memory once idle.
#include "process_bench.h"

#include <QtCore/qfileinfo.h>

#include <cstdio>

namespace bench {

namespace {

constexpr int startupRounds = 61;

using Figure = double Bench::Startup::*;

std::vector<double> figures(const Startups &runs, Figure figure)
{
    std::vector<double> values;
    for (const Bench::Startup &run : runs)
        values.push_back(run.*figure);
    return values;
}

// The median of each round's ratio, and the quartiles of those. Taken round
// by round, a ratio does not move with the machine's speed, which drifts by
// more than the figures differ.
QString ratioCell(const Startups &runs, const Startups &reference, Figure figure)
{
    std::vector<double> perRound;
    for (size_t round = 0; round < runs.size() && round < reference.size(); ++round)
        perRound.push_back(runs[round].*figure / reference[round].*figure);
    return u"%1 × (%2–%3)"_qs.arg(number(median(perRound), 2), number(percentile(perRound, 0.25), 2),
                                  number(percentile(perRound, 0.75), 2));
}

// Interleaved, so that the machine's drift falls on all alike; each round
// begins one program further on, so that none always follows the same one.
std::map<QString, Startups> measureStartups(Bench &bench, const std::vector<const Program *> &order)
{
    std::fprintf(stderr, "start-up, %d rounds...\n", startupRounds);
    std::map<QString, Startups> startups;
    for (size_t round = 0; round < startupRounds; ++round)
        for (size_t place = 0; place < order.size(); ++place) {
            const Program &program = *order[(round + place) % order.size()];
            startups[program.name].push_back(bench.startup(program));
        }
    return startups;
}

} // namespace

std::map<QString, Startups> measureStartups(Bench &bench)
{
    return measureStartups(bench, {&kestrane, &leanKestrane, &move, &leanMove, &baseline});
}

void startupTable(const std::map<QString, Startups> &runs)
{
    std::printf("| Start-up, median of %d interleaved runs | Kestrane | Lean Kestrane | Kestrane ÷ lean | Move | "
                "Lean Move | Move ÷ lean | Baseline |\n",
                startupRounds);
    std::printf("|---|---|---|---|---|---|---|---|\n");
    auto line = [&](const char *figureName, Figure figure, bool baselineHasIt) {
        auto cell = [&](const QString &name) { return number(median(figures(runs.at(name), figure)), 1); };
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", figureName, qPrintable(cell(kestrane.name)),
                    qPrintable(cell(leanKestrane.name)),
                    qPrintable(ratioCell(runs.at(kestrane.name), runs.at(leanKestrane.name), figure)),
                    qPrintable(cell(move.name)), qPrintable(cell(leanMove.name)),
                    qPrintable(ratioCell(runs.at(move.name), runs.at(leanMove.name), figure)),
                    baselineHasIt ? qPrintable(cell(baseline.name)) : "—");
    };
    line("From the fork to the window's MapNotify (ms)", &Bench::Startup::mappedMs, true);
    line("From the fork to the exit button's caption on the screen (ms)", &Bench::Startup::paintedMs, false);
    line("Resident memory once idle (MiB)", &Bench::Startup::residentMiB, true);
}

// In the same rounds: what a change of build (a flag, a library) does to start-up.
void compareStartups(Bench &bench, const QString &other)
{
    const Program otherKestrane{kestrane.name + u" there"_qs, other + u"/Kestrane"_qs, {}, kestrane.caption};
    const Program otherMove{move.name + u" there"_qs, other + u"/Move"_qs, {}, move.caption};
    const std::map<QString, Startups> runs = measureStartups(bench, {&kestrane, &otherKestrane, &move, &otherMove});
    std::printf("Here: %s; there: %s\n\n", qPrintable(QFileInfo(kestrane.path).path()), qPrintable(other));
    std::printf("| Start-up, median of %d interleaved runs | Kestrane | Kestrane there | here ÷ there | Move | "
                "Move there | here ÷ there |\n",
                startupRounds);
    std::printf("|---|---|---|---|---|---|---|\n");
    auto line = [&](const char *figureName, Figure figure) {
        auto cell = [&](const QString &name) { return number(median(figures(runs.at(name), figure)), 1); };
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", figureName, qPrintable(cell(kestrane.name)),
                    qPrintable(cell(otherKestrane.name)),
                    qPrintable(ratioCell(runs.at(kestrane.name), runs.at(otherKestrane.name), figure)),
                    qPrintable(cell(move.name)), qPrintable(cell(otherMove.name)),
                    qPrintable(ratioCell(runs.at(move.name), runs.at(otherMove.name), figure)));
    };
    line("From the fork to the window's MapNotify (ms)", &Bench::Startup::mappedMs);
    line("From the fork to the exit button's caption on the screen (ms)", &Bench::Startup::paintedMs);
    line("Resident memory once idle (MiB)", &Bench::Startup::residentMiB);
}

} // namespace bench
