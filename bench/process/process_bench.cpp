/*
 * Starts and stops the measured programs on one X session, and turns samples into the statistics
 * and text cells of the tables. start() remembers the window and its client area, which stop() and
 * surface() then use, so both act on the latest start. It also keeps a picture of each program's
 * idle caption, and later starts time painting by waiting for that picture to appear.
 */
#include "process_bench.h"

#include "process_stats.h"

#include <QtCore/qfile.h>
#include <QtCore/qsysinfo.h>
#include <QtCore/qthread.h>

#include <algorithm>

namespace bench {

const QRect salirButton(120, 176, 81, 33);
namespace {
// Trims 8 pixels from each side, leaving 65 by 17 at (128, 184). The programs below copy this
// rectangle, so it has to be initialised before them.
const QRect salir = salirButton.adjusted(8, 8, -8, -8);
const QRect exitButton = QRect(8, 128, 65, 33).adjusted(8, 8, -8, -8);
} // namespace
const Program kestrane{u"Kestrane"_qs, QStringLiteral(KESTRANE_PROGRAM), {}, salir};
const Program move{u"Move"_qs, QStringLiteral(MOVE_PROGRAM), {}, exitButton};
const Program baseline{u"Baseline"_qs, QStringLiteral(BASELINE_PROGRAM)};
const Program leanKestrane{u"Lean Kestrane"_qs, QStringLiteral(LEAN_KESTRANE_PROGRAM), {}, salir};
const Program rawXlib{u"Raw Xlib"_qs, QStringLiteral(RAW_XLIB_PROGRAM)};
const Program leanMove{u"Lean Move"_qs, QStringLiteral(LEAN_MOVE_PROGRAM), {}, exitButton};

namespace {

double residentMiB(qint64 pid)
{
    const qint64 kib = residentKiB(pid);
    return kib < 0 ? 0.0 : double(kib) / 1024.0;
}

} // namespace

std::unique_ptr<QProcess> Bench::start(const Program &program, Startup *measured)
{
    m_session.movePointer(QPoint(1000, 700));
    // Discards windows mapped earlier, which the wait below could otherwise take for the new one.
    while (m_session.nextMapped(0)) {
    }
    QElapsedTimer clock;
    clock.start();
    auto process = m_session.launch(program.path, program.arguments);
    m_window = m_session.nextMapped(20000);
    Startup startup{.mappedMs = milliseconds(clock)};
    m_client = m_session.clientGeometry(m_window);
    const QRect caption = program.caption.translated(m_client.topLeft());
    const auto settled = m_settledCaptions.find(program.name);
    if (m_window && settled != m_settledCaptions.end()) {
        // The 20 seconds count from the launch, not from the mapping. If they run out, the elapsed
        // time is still recorded as paintedMs.
        while (m_session.screenshot(caption) != settled->second && clock.elapsed() < 20000)
            QThread::usleep(200);
        startup.paintedMs = milliseconds(clock);
    }
    waitUntilIdle(process->processId());
    // Taken only after the idle wait, so the reference shows the finished caption. On this first
    // start paintedMs stays 0.
    if (m_window && !program.caption.isEmpty() && settled == m_settledCaptions.end())
        m_settledCaptions[program.name] = m_session.screenshot(caption);
    startup.residentMiB = residentMiB(process->processId());
    if (measured)
        *measured = startup;
    return process;
}

// Closes the window of the latest start, so process must come from that start. After 5 seconds it
// is killed, and the last wait lets it end before the QProcess is destroyed.
void Bench::stop(std::unique_ptr<QProcess> process)
{
    m_session.askToClose(m_window);
    if (!process->waitForFinished(5000))
        process->kill();
    process->waitForFinished();
}

Bench::Startup Bench::startup(const Program &program)
{
    if (!program.caption.isEmpty() && !m_settledCaptions.contains(program.name))
        stop(start(program));
    Startup measured;
    stop(start(program, &measured));
    return measured;
}

// Runs along rows of 170 points, 100 rows deep: i = 169 is at (249, 60), i = 170 at (80, 61), and
// i = 17,000 is back at (80, 60).
std::vector<QPoint> Bench::surface(int count) const
{
    std::vector<QPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(m_client.topLeft() + QPoint(80 + i % 170, 60 + (i / 170) % 100));
    return points;
}

void waitUntilIdle(qint64 pid)
{
    ::waitUntilIdle(pid, 4, [] { QThread::msleep(50); });
}

double milliseconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Needs at least one value. Three values at share 0.5 give index 1, the middle one; share 1 of
// 1,000 gives 1,000, which is capped at 999, the maximum.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString ratio(std::optional<double> value, std::optional<double> reference)
{
    return value && reference && *reference > 0 ? number(*value / *reference, 2) + u" ×"_qs : u"—"_qs;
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

} // namespace bench
