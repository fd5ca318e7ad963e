#pragma once

#include <QtCore/qstringlist.h>

// A program to start and its arguments.
struct Command {
    QString program;
    QStringList arguments;
};

// `path` with `arguments`, run through inheriting (inheriting.cpp) with the
// descriptors `inherited` asks for; `path` itself where it asks for none.
inline Command inheriting(const QStringList &inherited, const QString &path, const QStringList &arguments = {})
{
    if (inherited.isEmpty())
        return {path, arguments};
    return {QStringLiteral(INHERITING_PROGRAM), inherited + QStringList{path} + arguments};
}
