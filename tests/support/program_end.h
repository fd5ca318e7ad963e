#pragma once

#include "process_stats.h"

#include <QtCore/qprocess.h>
#include <QtTest/qtest.h>

// How the tests check that a program ended. The checks use QtTest's macros; a
// caller goes on only while QTest::currentTestFailed() is false.

// Leaves the program's stderr unread, for the caller to check.
inline void verifyExit(QProcess &program, int status)
{
    QVERIFY2(program.waitForFinished(hungAfterMs), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    if (program.exitCode() != status) {
        const QByteArray message =
            "exit status " + QByteArray::number(program.exitCode()) + ", stderr:\n" + program.readAllStandardError();
        QFAIL(message.constData());
    }
}

// Ends as every failure must: exactly `said` on stderr and status 1. On a
// crash Qt gives the signal's number as the exit code.
inline void verifyFailure(QProcess &program, const QByteArray &said)
{
    QVERIFY2(program.waitForFinished(hungAfterMs), "the program did not end");
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit,
             qPrintable(u"ended by signal %1"_qs.arg(program.exitCode())));
    QCOMPARE(errors, said);
    QCOMPARE(program.exitCode(), 1);
}
