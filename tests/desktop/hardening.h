#pragma once

#include <QtCore/qprocess.h>

// What hardening-check finds missing in `program`: empty when it is built with
// the distribution's hardening (PIE, stack protector, _FORTIFY_SOURCE,
// read-only relocations and immediate binding). Control-flow protection is
// not asked for: Debian 12's C start files carry no IBT or SHSTK property, so
// no program linked there can.
inline QByteArray hardeningFaults(const QString &program)
{
    QProcess check;
    check.start(QStringLiteral("hardening-check"), {QStringLiteral("--nocfprotection"), program});
    if (!check.waitForFinished(60000))
        return "hardening-check did not run";
    const QByteArray report = check.readAllStandardOutput() + check.readAllStandardError();
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return report;
    for (const char *feature :
         {"Position Independent Executable: yes", "Stack protected: yes", "Fortify Source functions: yes",
          "Read-only relocations: yes", "Immediate binding: yes"})
        if (!report.contains(feature))
            return report;
    return {};
}
