#pragma once

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>

#include <exception>

namespace forms {

// The faults of forms are exceptions: a description that cannot be built, an
// operation that fails while a handler runs, and the end of the program.
// What is done about them is not theirs: a run-time error goes to the seam
// (seam_p.h), whose own treatment is treatRuntimeError (errortreatment_p.h).

// Raised while a window is built: its description is wrong, or its class does
// not fit it (a handler's name or arguments, a control it refers to).
class DescriptionError : public std::exception {
public:
    // "frmMove: imgCup holds a picture that cannot be read"
    explicit DescriptionError(QString message);

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

enum class Operation { IsSelected, Width, Height, MoveControl, DrawCircle, DefaultInstance, FloatingPointTest };

QString operationName(Operation operation);

// Whether an operation failed for want of memory, after which nothing that
// needs more may be tried.
enum class Shortage { None, Memory };

// Raised by a failed operation of forms; ends the running handler.
class RuntimeError : public std::exception {
public:
    // `object` is the control, or the handler when the fault is the program's own arithmetic.
    RuntimeError(QString window, QString object, Operation operation, QString fault,
                 Shortage shortage = Shortage::None);

    const QString &window() const { return m_window; }
    const QString &object() const { return m_object; }
    Operation operation() const { return m_operation; }
    const QString &fault() const { return m_fault; }
    Shortage shortage() const { return m_shortage; }

    // "run-time error in frmMove (imgCup, MoveControl): position out of range"
    QString message() const;
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_window;
    QString m_object;
    Operation m_operation;
    QString m_fault;
    Shortage m_shortage;
    QByteArray m_utf8;
};

// Thrown by EndProgram so that nothing after it in the handler runs.
struct ProgramEnd {};

} // namespace forms
