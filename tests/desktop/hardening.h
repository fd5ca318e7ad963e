#pragma once

#include <QtCore/qprocess.h>

#include <utility>

// The features of the distribution's hardening that hardening-check
// reports: the name dpkg-buildflags gives each, and the line that
// hardening-check begins with it. Control-flow protection is not asked
// for: Debian 12's C start files carry no IBT or SHSTK property, so no
// program linked there can have it.
// clang-format off
inline constexpr std::pair<const char *, const char *> hardeningFeatures[] = {
    {"pie", "Position Independent Executable"},
    {"stackprotector", "Stack protected"},
    {"fortify", "Fortify Source functions"},
    {"relro", "Read-only relocations"},
    {"bindnow", "Immediate binding"},
};
// clang-format on

// What hardening-check reports of `program`; empty when it did not run.
inline QByteArray hardeningReport(const QString &program)
{
    QProcess check;
    check.start(QStringLiteral("hardening-check"), {QStringLiteral("--nocfprotection"), program});
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit)
        return {};
    return check.readAllStandardOutput() + check.readAllStandardError();
}

// Whether the report says yes to the feature whose line begins with `line`.
inline bool hardeningSaysYes(const QByteArray &report, const char *line)
{
    return report.contains(QByteArray(" ") + line + ": yes");
}
