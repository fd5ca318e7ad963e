// Whole-process benchmarks under their own Xvfb, for Kestrane, Move and the
// bare Qt baseline, together with the in-process benchmarks; prints one
// Markdown table with each figure and its ratio to the baseline.
#include "marks.h"
#include "process_stats.h"
#include "xsession.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qprocess.h>
#include <QtCore/qsysinfo.h>
#include <QtCore/qthread.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

struct Program {
    QString name;
    QString path;
    QString title;
    QStringList arguments = {};
};

const Program kestrane{u"Kestrane"_qs, QStringLiteral(KESTRANE_PROGRAM), u"Programa MouseMove"_qs};
const Program move{u"Move"_qs, QStringLiteral(MOVE_PROGRAM), u"Programa Move"_qs};
const Program baseline{u"Baseline"_qs, QStringLiteral(BASELINE_PROGRAM), u"Baseline"_qs};
const Program plainKestrane{
    u"Plain Kestrane"_qs, QStringLiteral(PLAIN_CONTROLS_PROGRAM), u"Plain Kestrane"_qs, {u"kestrane"_qs}};
const Program plainMove{u"Plain Move"_qs, QStringLiteral(PLAIN_CONTROLS_PROGRAM), u"Plain Move"_qs, {u"move"_qs}};

double residentMiB(qint64 pid)
{
    const qint64 kib = residentKiB(pid);
    return kib < 0 ? 0.0 : double(kib) / 1024.0;
}

void waitUntilIdle(qint64 pid)
{
    ::waitUntilIdle(pid, 4, [] { QThread::msleep(50); });
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Bench {
public:
    explicit Bench(XSession &session) : m_session(session) {}

    std::unique_ptr<QProcess> start(const Program &program, double *startupMs = nullptr)
    {
        m_session.movePointer(QPoint(1000, 700));
        QElapsedTimer clock;
        clock.start();
        auto process = m_session.launch(program.path, program.arguments);
        XWindow window = 0;
        while (!window && clock.elapsed() < 20000) {
            window = m_session.waitForWindow(program.title, 0);
            if (!window)
                QThread::usleep(500);
        }
        if (startupMs)
            *startupMs = double(clock.nsecsElapsed()) / 1e6;
        m_window = window;
        m_client = m_session.clientGeometry(window);
        waitUntilIdle(process->processId());
        return process;
    }
    void stop(std::unique_ptr<QProcess> process)
    {
        m_session.askToClose(m_window);
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished();
    }

    struct Startup {
        double milliseconds;
        double residentMiB;
    };
    Startup startup(const Program &program, int runs)
    {
        std::vector<double> times, memory;
        for (int run = 0; run < runs; ++run) {
            double ms = 0;
            auto process = start(program, &ms);
            times.push_back(ms);
            memory.push_back(residentMiB(process->processId()));
            stop(std::move(process));
        }
        return {median(times), median(memory)};
    }

    // Points over the free surface of all three windows, no two in a row alike.
    std::vector<QPoint> surface(int count) const
    {
        std::vector<QPoint> points;
        for (int i = 0; i < count; ++i)
            points.push_back(m_client.topLeft() + QPoint(80 + i % 170, 60 + (i / 170) % 100));
        return points;
    }

    double cpuPerMoveMicroseconds(const Program &program, int moves)
    {
        auto process = start(program);
        const qint64 pid = process->processId();
        const qint64 before = cpuNanoseconds(pid);
        const std::vector<QPoint> points = surface(moves);
        for (size_t done = 0; done < points.size(); done += 10000)
            m_session.movePointerThrough(std::vector<QPoint>(
                points.begin() + long(done), points.begin() + long(std::min(points.size(), done + 10000))));
        waitUntilIdle(pid);
        const double perMove = double(cpuNanoseconds(pid) - before) / moves / 1000.0;
        stop(std::move(process));
        return perMove;
    }

    // Distinct points 9 pixels apart over the trail windows' free surface.
    double burstShareDrawn(const Program &program)
    {
        auto process = start(program);
        const QRect button(120, 176, 81, 33);
        const QImage before = m_session.screenshot(m_client);
        const QRgb background = before.pixel(2, 2);
        std::vector<QPoint> points;
        for (int y = 6; y + 4 < button.top(); y += 9)
            for (int x = 6; x + 4 < m_client.width(); x += 9)
                points.push_back(m_client.topLeft() + QPoint(x, y));
        m_session.movePointerThrough(points);
        waitUntilIdle(process->processId());
        QThread::msleep(200);
        const size_t drawn = marks(m_session.screenshot(m_client), background, button).size();
        stop(std::move(process));
        return double(drawn) / double(points.size());
    }

private:
    XSession &m_session;
    XWindow m_window = 0;
    QRect m_client;
};

struct InProcess {
    double nanoseconds = 0;
    double allocations = 0;
};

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::fprintf(stderr, "in-process benchmarks...\n");
    const auto in = runInProcess();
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
    Bench bench(session);
    std::fprintf(stderr, "start-up...\n");
    const auto kStart = bench.startup(kestrane, 7), mStart = bench.startup(move, 7),
               bStart = bench.startup(baseline, 7);
    const auto kPlain = bench.startup(plainKestrane, 7), mPlain = bench.startup(plainMove, 7);
    std::fprintf(stderr, "100,000 moves each, three times...\n");
    // Interleaved and repeated: the machine's own load drifts by a few per cent.
    std::vector<double> k, m, b;
    for (int run = 0; run < 3; ++run) {
        k.push_back(bench.cpuPerMoveMicroseconds(kestrane, 100000));
        m.push_back(bench.cpuPerMoveMicroseconds(move, 100000));
        b.push_back(bench.cpuPerMoveMicroseconds(baseline, 100000));
    }
    const double kCpu = median(k), mCpu = median(m), bCpu = median(b);
    std::fprintf(stderr, "bursts...\n");
    const double kShare = bench.burstShareDrawn(kestrane) * 100, bShare = bench.burstShareDrawn(baseline) * 100;

    std::printf("Machine: %s\n\n", qPrintable(machine()));
    std::printf("| Figure | Kestrane | Move | Baseline | Kestrane ÷ baseline | Move ÷ baseline |\n");
    std::printf("|---|---|---|---|---|---|\n");
    row(u"Start-up until the window is mapped, median of 7 (ms)"_qs, kStart.milliseconds, mStart.milliseconds,
        bStart.milliseconds, 1);
    row(u"Resident memory after start, median of 7 (MiB)"_qs, kStart.residentMiB, mStart.residentMiB,
        bStart.residentMiB, 1);
    row(u"The same controls in plain Qt widgets: start-up, median of 7 (ms)"_qs, kPlain.milliseconds,
        mPlain.milliseconds, bStart.milliseconds, 1);
    row(u"The same controls in plain Qt widgets: resident memory (MiB)"_qs, kPlain.residentMiB, mPlain.residentMiB,
        bStart.residentMiB, 1);
    row(u"CPU time per XTest move, over 100,000, median of 3 (µs)"_qs, kCpu, mCpu, bCpu, 2);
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
    row(u"Heap allocations per move, the runtime's path (repaints excluded)"_qs,
        allocs("runtimeMovePath/movesPerRepaint:1024"), std::nullopt, allocs("barePainterLoop"), 3);
    row(u"Heap allocations per move through Qt, repainted; baseline: the bare Qt widget"_qs,
        allocs("kestraneMoveThroughQt/repaintEach:1"), std::nullopt, allocs("baselineMoveThroughQt/repaintEach:1"), 1);
    return 0;
}
