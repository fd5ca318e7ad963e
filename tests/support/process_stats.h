#pragma once

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>

#include <algorithm>
#include <vector>

// How long a program that was asked to end may take before it counts as
// hung. Generous: on a loaded machine or under a sanitizer an end that is
// immediate for the program can take seconds of wall time, and the tests
// check what runs before the end, not how soon it comes.
constexpr int hungAfterMs = 60000;

// What /proc says of a running process: -1 where it cannot be read.

// A field of /proc/<pid>/status given in kB, or -1.
inline qint64 statusKiB(const QString &status, const char *field)
{
    const QRegularExpression pattern(QLatin1String(field) + QStringLiteral(":\\s+(\\d+) kB"));
    const auto match = pattern.match(status);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

inline QString statusOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) ? QString::fromLatin1(status.readAll()) : QString();
}

inline qint64 residentKiB(qint64 pid)
{
    return statusKiB(statusOf(pid), "VmRSS");
}

// The resident memory a leak grows: anonymous pages (the heap, thread stacks)
// and shared memory (the X server's shared images). Pages of mapped files
// (libraries, fonts) come in once and may be dropped again, so they are left
// out.
inline qint64 growableKiB(qint64 pid)
{
    const QString status = statusOf(pid);
    const qint64 anonymous = statusKiB(status, "RssAnon");
    const qint64 shared = statusKiB(status, "RssShmem");
    return anonymous < 0 || shared < 0 ? -1 : anonymous + shared;
}

// Nanoseconds the process has spent on a CPU.
inline qint64 cpuNanoseconds(qint64 pid)
{
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toLongLong();
}

// Whether any thread of the process is running or waiting for a CPU (state R);
// a process with work queued but no CPU to do it on is not idle.
inline bool anyThreadRunnable(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + u'/' + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // the thread has ended
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')'); // the name in parentheses may hold anything
        if (end >= 0 && line.mid(end + 2, 1) == "R")
            return true;
    }
    return false;
}

// The processes have dealt with everything sent to them once, over
// `quietPauses` calls of `pause` in a row, their CPU time stays the same and
// none of their threads is runnable. A process starved of CPU by a loaded
// machine spends no CPU time either, but its threads are runnable meanwhile.
// Gives up after a minute, with false.
template <class Pause>
bool waitUntilIdle(const std::vector<qint64> &pids, int quietPauses, Pause pause)
{
    QDeadlineTimer deadline(60000);
    auto cpu = [&] {
        std::vector<qint64> times;
        for (const qint64 pid : pids)
            times.push_back(cpuNanoseconds(pid));
        return times;
    };
    auto runnable = [&] { return std::any_of(pids.begin(), pids.end(), anyThreadRunnable); };
    std::vector<qint64> last = cpu();
    for (int quiet = 0; quiet < quietPauses;) {
        if (deadline.hasExpired())
            return false;
        pause();
        std::vector<qint64> now = cpu();
        quiet = now == last && !runnable() ? quiet + 1 : 0;
        last = std::move(now);
    }
    return true;
}

template <class Pause>
bool waitUntilIdle(qint64 pid, int quietPauses, Pause pause)
{
    return waitUntilIdle(std::vector<qint64>{pid}, quietPauses, pause);
}
