#pragma once

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <exception>

namespace forms {

enum class Operation { IsSelected, Width, Height, MoveControl, DrawCircle, DefaultInstance, FloatingPointTest };

QString operationName(Operation operation);

// Raised by a failed runtime operation; ends the running handler.
class RuntimeError : public std::exception {
public:
    // `object` is the control, or the handler when the fault is the program's own arithmetic.
    RuntimeError(QString window, QString object, Operation operation, QString fault);

    const QString &window() const { return m_window; }
    const QString &object() const { return m_object; }
    Operation operation() const { return m_operation; }
    const QString &fault() const { return m_fault; }

    // "run-time error in frmMove (imgCup, MoveControl): position out of range"
    QString message() const;
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_window;
    QString m_object;
    Operation m_operation;
    QString m_fault;
    QByteArray m_utf8;
};

// Thrown by EndProgram so that nothing after it in the handler runs.
struct ProgramEnd {};

} // namespace forms
