#pragma once

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>

// What /proc says of a running process: -1 where it cannot be read.

inline qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Nanoseconds the process has spent on a CPU.
inline qint64 cpuNanoseconds(qint64 pid)
{
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toLongLong();
}

// The process has dealt with everything sent to it once its CPU time stops
// growing over `quietPauses` calls of `pause` in a row.
template <class Pause>
void waitUntilIdle(qint64 pid, int quietPauses, Pause pause)
{
    QDeadlineTimer deadline(60000);
    qint64 last = cpuNanoseconds(pid);
    for (int quiet = 0; quiet < quietPauses && !deadline.hasExpired();) {
        pause();
        const qint64 now = cpuNanoseconds(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}
