// Whole-process benchmarks under their own Xvfb, for Kestrane, Move and the
// bare Qt baseline, together with the in-process benchmarks; prints one
// Markdown table with each figure and its ratio to the baseline.
#include "marks.h"
#include "process_stats.h"
#include "xsession.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qsysinfo.h>
#include <QtCore/qthread.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The name is more than a label: Bench keeps the learnt captions by it and measureStartups files
// its runs by it, so two programs measured together must not share a name.
struct Program {
    QString name;
    QString path;
    QStringList arguments = {};
    // Inside the exit button, in the client area: the window has been
    // painted once this shows as it does when the program is idle. Empty: no button.
    QRect caption = {};
};

// The whole button is kept as well as its inset part, since the burst measurement lays its points
// above the button's top edge and hands the full rectangle to marks().
const QRect salirButton(120, 176, 81, 33);
// Eight pixels in from each side leaves (128, 184) with a size of 65 by 17, which keeps the
// button's border out of the comparison.
const QRect salir = salirButton.adjusted(8, 8, -8, -8);
const QRect exitButton = QRect(8, 128, 65, 33).adjusted(8, 8, -8, -8);
const Program kestrane{u"Kestrane"_qs, QStringLiteral(KESTRANE_PROGRAM), {}, salir};
const Program move{u"Move"_qs, QStringLiteral(MOVE_PROGRAM), {}, exitButton};
const Program baseline{u"Baseline"_qs, QStringLiteral(BASELINE_PROGRAM)};
const Program leanKestrane{u"Lean Kestrane"_qs, QStringLiteral(LEAN_KESTRANE_PROGRAM), {}, salir};
const Program rawXlib{u"Raw Xlib"_qs, QStringLiteral(RAW_XLIB_PROGRAM)};
const Program leanMove{u"Lean Move"_qs, QStringLiteral(LEAN_MOVE_PROGRAM), {}, exitButton};

// Read from the nanosecond count because elapsed() gives whole milliseconds, too coarse for
// latencies a few tens of microseconds apart: 1,250,000 ns gives 1.25.
double milliseconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// A negative reading counts as 0 MiB, so a failed read shows up as a zero in the runs and does not
// stop the benchmark. Otherwise 52,480 KiB gives 51.25.
double residentMiB(qint64 pid)
{
    const qint64 kib = residentKiB(pid);
    return kib < 0 ? 0.0 : double(kib) / 1024.0;
}

// The call inside is qualified because this function's own name hides the header's.
void waitUntilIdle(qint64 pid)
{
    ::waitUntilIdle(pid, 4, [] { QThread::msleep(50); });
}

// The value `share` of the way up the sorted values.
double percentile(std::vector<double> values, double share)
{
    // The vector is taken by value, so sorting leaves the caller's order alone; ratioCell relies
    // on that order to pair rounds. There must be at least one value.
    std::sort(values.begin(), values.end());
    // No interpolation: of 61 values a share of 0.5 picks index 30, the middle one, and of 1000
    // values index 500, the upper of the two middle ones. A share of 1 would index one past the
    // end, so the minimum brings it back to the largest value.
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

// Runs one program at a time on the session: start() records the window and its place, the
// measurements work from those, and stop() closes that same window. A second start() before stop()
// would overwrite them, and the first program would then not be asked to close.
class Bench {
public:
    explicit Bench(XSession &session) : m_session(session) {}

    // A time that could not be taken stays 0: paintedMs does so for a program without a caption,
    // and for the start that learns the caption.
    struct Startup {
        double mappedMs = 0;  // from before the fork to the window's MapNotify
        double paintedMs = 0; // to its exit button's caption on the screen
        double residentMiB = 0;
    };

    // Returns once the program is mapped and idle, so callers can take their "before" readings
    // straight away. The caller owns the process and hands it back to stop(). With no window
    // within 20 seconds m_window is 0 and the painted time is skipped.
    std::unique_ptr<QProcess> start(const Program &program, Startup *measured = nullptr)
    {
        // Every start begins with the pointer at the same place, wherever the last measurement
        // left it.
        m_session.movePointer(QPoint(1000, 700));
        // Map notices left from an earlier program are used up first; otherwise the wait below
        // could return at once with an old window and a far too short time.
        while (m_session.nextMapped(0)) {
        }
        QElapsedTimer clock;
        clock.start();
        auto process = m_session.launch(program.path, program.arguments);
        m_window = m_session.nextMapped(20000);
        // Read before the geometry request below, so that its round trip to the server is not
        // counted as start-up.
        Startup startup{.mappedMs = milliseconds(clock)};
        m_client = m_session.clientGeometry(m_window);
        // Captions are given in client coordinates and screenshots taken in screen coordinates;
        // with the client area at (100, 50), Kestrane's caption at (128, 184) is looked for at
        // (228, 234).
        const QRect caption = program.caption.translated(m_client.topLeft());
        const auto settled = m_settledCaptions.find(program.name);
        if (m_window && settled != m_settledCaptions.end()) {
            // The screen must match the learnt picture exactly. The pause of 200 µs bounds the
            // polling load, and the screenshots' own time adds to the resolution. The clock still
            // runs from before the launch, so the 20 seconds cover the whole start.
            while (m_session.screenshot(caption) != settled->second && clock.elapsed() < 20000)
                QThread::usleep(200);
            startup.paintedMs = milliseconds(clock);
        }
        waitUntilIdle(process->processId());
        // Learnt after the idle wait, when the button has its final look. It is learnt once per
        // name; later starts compare with it and do not replace it.
        if (m_window && !program.caption.isEmpty() && settled == m_settledCaptions.end())
            m_settledCaptions[program.name] = m_session.screenshot(caption);
        startup.residentMiB = residentMiB(process->processId());
        if (measured)
            *measured = startup;
        return process;
    }
    // The window closed is the one from the latest start(), so the process passed in must come
    // from that call.
    void stop(std::unique_ptr<QProcess> process)
    {
        m_session.askToClose(m_window);
        if (!process->waitForFinished(5000))
            process->kill();
        // After a kill this waits for the process to be gone, so that it does not run on into the
        // next measurement.
        process->waitForFinished();
    }

    // The first start of each program only learns how its caption looks.
    Startup startup(const Program &program)
    {
        // This extra start is thrown away, as its painted time would be 0. A program without a
        // caption has nothing to learn and goes straight to the measured start.
        if (!program.caption.isEmpty() && !m_settledCaptions.contains(program.name))
            stop(start(program));
        Startup measured;
        stop(start(program, &measured));
        return measured;
    }

    // Points over the free surface of all three windows, no two in a row alike.
    std::vector<QPoint> surface(int count) const
    {
        std::vector<QPoint> points;
        // Each row has 170 points, x from 80 to 249, and there are 100 rows, y from 60 to 159.
        // Point 170 is (80, 61), and after 17,000 points the walk starts over at (80, 60).
        for (int i = 0; i < count; ++i)
            points.push_back(m_client.topLeft() + QPoint(80 + i % 170, 60 + (i / 170) % 100));
        return points;
    }

    double cpuPerMoveMicroseconds(const Program &program, int moves)
    {
        auto process = start(program);
        const qint64 pid = process->processId();
        // Taken after start() has waited for idle, so the cost of starting up is left out of the
        // difference.
        const qint64 before = cpuNanoseconds(pid);
        const std::vector<QPoint> points = surface(moves);
        // Sent in batches of 10,000; the minimum cuts the last batch short when the count is not a
        // multiple of that.
        for (size_t done = 0; done < points.size(); done += 10000)
            m_session.movePointerThrough(std::vector<QPoint>(
                points.begin() + long(done), points.begin() + long(std::min(points.size(), done + 10000))));
        // Moves still queued in the program must be handled before the second reading, or their
        // cost would be missing from the average.
        waitUntilIdle(pid);
        // Nanoseconds over the moves, then to microseconds: 1,000,000,000 ns for 100,000 moves is
        // 10 µs each.
        const double perMove = double(cpuNanoseconds(pid) - before) / moves / 1000.0;
        stop(std::move(process));
        return perMove;
    }

    // Distinct points 9 pixels apart over the trail windows' free surface.
    double burstShareDrawn(const Program &program)
    {
        auto process = start(program);
        const QImage before = m_session.screenshot(m_client);
        // Pixel (2, 2) lies outside the first circle, which is centred on (6, 6) and reaches 3
        // pixels out, so it is plain background.
        const QRgb background = before.pixel(2, 2);
        std::vector<QPoint> points;
        // In a client area 312 wide this gives 19 rows, y from 6 to 168, of 34 columns, x from 6
        // to 303: 646 points. A circle covers 7 pixels, so the step of 9 leaves a gap of 2 between
        // neighbours and they can be told apart.
        for (int y = 6; y + 4 < salirButton.top(); y += 9)
            for (int x = 6; x + 4 < m_client.width(); x += 9)
                points.push_back(m_client.topLeft() + QPoint(x, y));
        m_session.movePointerThrough(points);
        waitUntilIdle(process->processId());
        QThread::msleep(200);
        const size_t drawn = marks(m_session.screenshot(m_client), background, salirButton).size();
        stop(std::move(process));
        return double(drawn) / double(points.size());
    }

    // From an XTest move to the circle's ink at that point, read back from
    // the X server a few pixels at a time; each trial at a fresh point, 10
    // pixels from the last, over the top of the free surface, in one start
    // of the program.
    std::vector<double> moveLatencies(const Program &program, int trials)
    {
        auto process = start(program);
        const QRgb background = m_session.screenshot(m_client).pixel(2, 2);
        std::vector<double> latencies;
        for (int trial = 0; trial < trials; ++trial) {
            // There are 29 columns, x from 8 to 288, before the next row 10 pixels down. With 40
            // trials a start, only the rows at y 8 and 18 are used.
            const QPoint at = m_client.topLeft() + QPoint(8 + trial % 29 * 10, 8 + trial / 29 * 10);
            // The ring reaches 4 pixels either way and the points are 10 apart, so it never takes
            // in ink from an earlier trial; such ink would end the wait at once.
            const QRect ring(at - QPoint(4, 4), QSize(9, 9));
            QElapsedTimer clock;
            clock.start();
            m_session.movePointer(at);
            // Polls without a pause to keep the resolution fine, so each figure includes at least
            // one screenshot. After a second the wait is given up and the trial is kept at about
            // 1000 ms, where it shows in the maximum.
            while (marks(m_session.screenshot(ring), background).empty() && clock.elapsed() < 1000) {
            }
            latencies.push_back(milliseconds(clock));
        }
        stop(std::move(process));
        return latencies;
    }

    // From an XTest press to the cup's picture where it was pressed; the
    // pointer is there before the clock starts. The presses go round 15
    // places of the free surface below the pictures, clear of the controls
    // and each clear of the last, where the cup lies: a press on it would
    // be the picture's.
    std::vector<double> pressLatencies(int trials)
    {
        auto process = start(move);
        // Five columns 32 apart and three rows 30 apart, wider than the picture's 24 by 22, so
        // neighbouring places do not overlap. Trial 7 gives (144, 80) and trial 15 is back at (80,
        // 50).
        auto place = [&](int trial) {
            return m_client.topLeft() + QPoint(80 + trial % 5 * 32, 50 + trial / 5 % 3 * 30);
        };
        // The cup is first put at the last place of the round, (208, 110), to learn how it looks
        // there; trial 0 then presses at (80, 50), clear of it.
        m_session.click(place(14));
        waitUntilIdle(process->processId());
        const QSize size(24, 22);
        const QImage cup = m_session.screenshot(QRect(place(14), size));
        std::vector<double> latencies;
        for (int trial = 0; trial < trials; ++trial) {
            const QPoint at = place(trial);
            m_session.movePointer(at);
            QElapsedTimer clock;
            clock.start();
            m_session.button(1, true);
            // The place is bare until the cup arrives, so an exact match with the learnt picture
            // marks the end. As with the moves, a trial that times out is kept at about 1000 ms.
            while (m_session.screenshot(QRect(at, size)) != cup && clock.elapsed() < 1000) {
            }
            latencies.push_back(milliseconds(clock));
            // Released after the reading, so the figure covers the press alone, and before the
            // next trial moves the pointer.
            m_session.button(1, false);
        }
        stop(std::move(process));
        return latencies;
    }

private:
    // Borrowed: the session must outlive the Bench, as it does in main, where it is declared
    // first.
    XSession &m_session;
    XWindow m_window = 0;
    QRect m_client;
    std::map<QString, QImage> m_settledCaptions;
};

struct InProcess {
    double nanoseconds = 0;
    double allocations = 0;
};

// Results are keyed by the benchmark's full name with its arguments, such as
// "kestraneMoveThroughQt/repaintEach:1". If the run fails or prints no valid JSON the map is
// empty, and the figures looked up in it become dashes.
std::map<QString, InProcess> runInProcess()
{
    QProcess process;
    process.start(QStringLiteral(INPROCESS_BENCHMARKS), {u"--benchmark_format=json"_qs});
    process.waitForFinished(600000);
    std::map<QString, InProcess> results;
    const QJsonArray benchmarks = QJsonDocument::fromJson(process.readAllStandardOutput())[u"benchmarks"_qs].toArray();
    for (const QJsonValue &benchmark : benchmarks)
        results[benchmark[u"name"_qs].toString()] = {benchmark[u"cpu_time"_qs].toDouble(),
                                                     benchmark[u"allocs"_qs].toDouble()};
    return results;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// A dash stands for a ratio with either side missing or with a reference of 0, such as allocations
// against a loop that makes none.
QString ratio(std::optional<double> value, std::optional<double> reference)
{
    return value && reference && *reference > 0 ? number(*value / *reference, 2) + u" ×"_qs : u"—"_qs;
}

void row(const QString &figure, std::optional<double> k, std::optional<double> m, std::optional<double> b, int decimals)
{
    auto cell = [&](std::optional<double> v) { return v ? number(*v, decimals) : u"—"_qs; };
    std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(figure), qPrintable(cell(k)), qPrintable(cell(m)),
                qPrintable(cell(b)), qPrintable(ratio(k, b)), qPrintable(ratio(m, b)));
}

// The model comes from the first "model name" line of /proc/cpuinfo; where there is no such line
// or file, the text stays "unknown CPU".
QString machine()
{
    QString model = u"unknown CPU"_qs;
    QFile cpuinfo(u"/proc/cpuinfo"_qs);
    cpuinfo.open(QIODevice::ReadOnly);
    for (const QByteArray &line : cpuinfo.readAll().split('\n'))
        if (line.startsWith("model name")) {
            model = QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
            break;
        }
    return u"%1, %2 CPUs, %3 %4, Qt %5"_qs.arg(model)
        .arg(QThread::idealThreadCount())
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()));
}

// Odd, so that the median is one real run with 30 on either side.
constexpr int startupRounds = 61;
constexpr int latencyTrials = 1000;
// Should divide latencyTrials evenly: 1000 over 25 is 40 trials a start, while 30 rounds would
// give 33 each and only 990 in all.
constexpr int latencyRounds = 25;

// A busy loop on every core while it lives.
class BusyCores {
public:
    BusyCores()
    {
        // One thread for each that Qt reports the machine can run; they are not pinned, so
        // spreading them over the cores is left to the scheduler.
        for (int core = 0; core < QThread::idealThreadCount(); ++core)
            m_loops.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
    }

private:
    // A jthread asks its loop to stop and joins it when destroyed, so the load has ended once the
    // object is gone.
    std::vector<std::jthread> m_loops;
};

struct Latencies {
    QString what;
    std::vector<double> milliseconds;
    std::optional<double> baselineMedian = {}; // of the baseline's moves under the same load
};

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

using Startups = std::vector<Bench::Startup>;
using Figure = double Bench::Startup::*;

// The figure is a pointer to a member of Startup, which lets one function serve all three
// measurements. The values stay in the order of the rounds.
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
    // Entry n of both lists comes from round n. If a round runs at 30 ms against 20 and a slower
    // one at 45 against 30, both give 1.5, though the times themselves moved by half.
    for (size_t round = 0; round < runs.size() && round < reference.size(); ++round)
        perRound.push_back(runs[round].*figure / reference[round].*figure);
    return u"%1 × (%2–%3)"_qs.arg(number(median(perRound), 2), number(percentile(perRound, 0.25), 2),
                                  number(percentile(perRound, 0.75), 2));
}

// Needs runs of all five programs under their own names, since at() throws for one that is
// missing.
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
    // The last argument tells whether the baseline has the figure; it has no exit button, so the
    // caption's line shows a dash for it.
    line("From the fork to the window's MapNotify (ms)", &Bench::Startup::mappedMs, true);
    line("From the fork to the exit button's caption on the screen (ms)", &Bench::Startup::paintedMs, false);
    line("Resident memory once idle (MiB)", &Bench::Startup::residentMiB, true);
}

// Interleaved, so that the machine's drift falls on all alike; each round
// begins one program further on, so that none always follows the same one.
std::map<QString, Startups> measureStartups(Bench &bench, const std::vector<const Program *> &order)
{
    std::fprintf(stderr, "start-up, %d rounds...\n", startupRounds);
    std::map<QString, Startups> startups;
    for (size_t round = 0; round < startupRounds; ++round)
        for (size_t place = 0; place < order.size(); ++place) {
            // With five programs, round 0 begins with the first in the list and round 1 with the
            // second, the first then coming last.
            const Program &program = *order[(round + place) % order.size()];
            startups[program.name].push_back(bench.startup(program));
        }
    return startups;
}

std::map<QString, Startups> measureStartups(Bench &bench)
{
    return measureStartups(bench, {&kestrane, &leanKestrane, &move, &leanMove, &baseline});
}

// Both programs of this build against the same programs of another, in the
// same rounds: what a change of build (a flag, a library) does to start-up.
void compareStartups(Bench &bench, const QString &other)
{
    // The other build's programs get names of their own, so that their captions and runs are kept
    // apart from this build's. They are expected at DIR/Kestrane and DIR/Move, with their exit
    // buttons in the same places.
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

std::vector<Latencies> measureLatencies(Bench &bench)
{
    std::fprintf(stderr, "input to screen, %d trials each, idle and with every core busy...\n", latencyTrials);
    std::vector<Latencies> latencies;
    for (const bool busy : {false, true}) {
        // Declared inside the loop, so the busy threads end with the pass that started them. The
        // idle pass comes first.
        std::optional<BusyCores> load;
        if (busy)
            load.emplace();
        const QString condition = busy ? u", every core busy"_qs : u", idle"_qs;
        // The order matters: the baseline must stay second, because its median is taken from
        // moves[1] below.
        const std::array movers{&kestrane, &baseline, &rawXlib};
        std::array<std::vector<double>, movers.size()> moves;
        // In rounds, each program started afresh in each, so that the
        // machine's drift falls on all three alike.
        constexpr int perRound = latencyTrials / latencyRounds;
        for (int round = 0; round < latencyRounds; ++round)
            for (size_t mover = 0; mover < movers.size(); ++mover) {
                const std::vector<double> some = bench.moveLatencies(*movers[mover], perRound);
                moves[mover].insert(moves[mover].end(), some.begin(), some.end());
            }
        const double baselineMedian = median(moves[1]); // the baseline's
        for (size_t mover = 0; mover < movers.size(); ++mover)
            latencies.push_back({movers[mover]->name + u": a move"_qs + condition, moves[mover], baselineMedian});
        // No baseline median is given, as the baseline has no press to compare with, so the last
        // column shows a dash.
        latencies.push_back({u"Move: a press"_qs + condition, bench.pressLatencies(latencyTrials)});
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // --startup or --latency: only that table, for trying a change to it;
    // --startup --against DIR: this build's start-up against DIR's programs.
    const QStringList arguments = QCoreApplication::arguments();
    // If both options are given, --startup wins, as it is tested first below.
    const bool startupOnly = arguments.contains(u"--startup"_qs), latencyOnly = arguments.contains(u"--latency"_qs);
    const qsizetype against = arguments.indexOf(u"--against"_qs);
    // --against needs --startup beside it and a directory after it; anything else ends with the
    // usage line and status 2.
    if (against >= 0 && (!startupOnly || against + 1 >= arguments.size())) {
        std::fprintf(stderr, "usage: bench_process [--startup [--against DIR] | --latency]\n");
        return 2;
    }
    const bool everything = !startupOnly && !latencyOnly;
    std::map<QString, InProcess> in;
    if (everything) {
        // Progress goes to stderr and the tables to stdout, so the output can be sent to a file as
        // clean Markdown.
        std::fprintf(stderr, "in-process benchmarks...\n");
        in = runInProcess();
    }
    // A benchmark without a result gives no value, not 0, so its cell and ratio are printed as
    // dashes.
    auto ns = [&](const char *name) -> std::optional<double> {
        const auto found = in.find(QString::fromLatin1(name));
        return found == in.end() ? std::nullopt : std::optional<double>(found->second.nanoseconds);
    };
    auto allocs = [&](const char *name) -> std::optional<double> {
        const auto found = in.find(QString::fromLatin1(name));
        return found == in.end() ? std::nullopt : std::optional<double>(found->second.allocations);
    };

    XSession session(XSession::WindowManager::Bare);
    if (!session.isReady()) {
        std::fprintf(stderr, "bench_process: %s\n", qPrintable(session.failure()));
        return 1;
    }
    // Must come before the first start, which waits for a window to be mapped.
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
    std::fprintf(stderr, "100,000 moves each, three times...\n");
    // Interleaved and repeated: the machine's own load drifts by a few per cent.
    std::vector<double> k, m, b;
    for (int run = 0; run < 3; ++run) {
        k.push_back(bench.cpuPerMoveMicroseconds(kestrane, 100000));
        m.push_back(bench.cpuPerMoveMicroseconds(move, 100000));
        b.push_back(bench.cpuPerMoveMicroseconds(baseline, 100000));
    }
    const double kCpu = median(k), mCpu = median(m), bCpu = median(b);
    const std::vector<Latencies> latencies = measureLatencies(bench);
    std::fprintf(stderr, "bursts...\n");
    const double kShare = bench.burstShareDrawn(kestrane) * 100, bShare = bench.burstShareDrawn(baseline) * 100;

    // Printing waits until everything has been measured, so the tables come out together after the
    // last run.
    std::printf("Machine: %s\n\n", qPrintable(machine()));
    startupTable(startups);
    std::printf("\n");
    latencyTable(latencies);
    std::printf("\n");
    std::printf("| Figure | Kestrane | Move | Baseline | Kestrane ÷ baseline | Move ÷ baseline |\n");
    std::printf("|---|---|---|---|---|---|\n");
    row(u"CPU time per XTest move, over 100,000, median of 3 (µs)"_qs, kCpu, mCpu, bCpu, 2);
    // The 646 is written out here and follows from the grid in burstShareDrawn; a change to the
    // step, the button's top or the window's width must change this label too.
    row(u"Share of a 646-move burst drawn (%)"_qs, kShare, std::nullopt, bShare, 1);
    row(u"In-process: one move through Qt's delivery, repainted (ns); baseline: the bare Qt widget"_qs,
        ns("kestraneMoveThroughQt/repaintEach:1"), std::nullopt, ns("baselineMoveThroughQt/repaintEach:1"), 0);
    row(u"In-process: one move through Qt's delivery, repaints merged (ns); baseline: the bare Qt widget"_qs,
        ns("kestraneMoveThroughQt/repaintEach:0"), std::nullopt, ns("baselineMoveThroughQt/repaintEach:0"), 0);
    row(u"In-process: the runtime's move path, 16 moves per repaint (ns); baseline: the bare painter loop"_qs,
        ns("runtimeMovePath/movesPerRepaint:16"), std::nullopt, ns("barePainterLoop"), 0);
    row(u"In-process: the same against the bare painter loop with Qt's update() (ns)"_qs,
        ns("runtimeMovePath/movesPerRepaint:16"), std::nullopt, ns("barePainterAndUpdate"), 0);
    row(u"In-process: one press and release through Qt's delivery to the moved picture (ns)"_qs, std::nullopt,
        ns("movePressThroughQt"), std::nullopt, 0);
    // The run with 1024 moves per repaint is asked for here, while the timing rows above use the
    // one with 16.
    row(u"Heap allocations per move, the runtime's path (repaints excluded)"_qs,
        allocs("runtimeMovePath/movesPerRepaint:1024"), std::nullopt, allocs("barePainterLoop"), 3);
    row(u"Heap allocations per move through Qt, repainted; baseline: the bare Qt widget"_qs,
        allocs("kestraneMoveThroughQt/repaintEach:1"), std::nullopt, allocs("baselineMoveThroughQt/repaintEach:1"), 1);
    return 0;
}
