#include "errors.h"

namespace forms {

DescriptionError::DescriptionError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString operationName(Operation operation)
{
    switch (operation) {
    case Operation::IsSelected: return QStringLiteral("IsSelected");
    case Operation::Width: return QStringLiteral("Width");
    case Operation::Height: return QStringLiteral("Height");
    case Operation::MoveControl: return QStringLiteral("MoveControl");
    case Operation::DrawCircle: return QStringLiteral("DrawCircle");
    case Operation::DefaultInstance: return QStringLiteral("DefaultInstance");
    case Operation::FloatingPointTest: return QStringLiteral("floating-point test");
    }
    // A new operation needs its case above, since getting here is undefined behaviour.
    Q_UNREACHABLE();
}

RuntimeError::RuntimeError(QString window, QString object, Operation operation, QString fault, Shortage shortage)
    : m_window(std::move(window)), m_object(std::move(object)), m_operation(operation), m_fault(std::move(fault)),
      m_shortage(shortage), m_utf8(message().toUtf8())
{}

QString RuntimeError::message() const
{
    const QString where =
        m_object.isEmpty() ? operationName(m_operation) : m_object + QStringLiteral(", ") + operationName(m_operation);
    // One arg call fills all three places in a single pass, so a "%2" within a window's name stays
    // as text.
    return QStringLiteral("run-time error in %1 (%2): %3").arg(m_window, where, m_fault);
}

} // namespace forms
