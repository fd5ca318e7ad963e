#pragma once

#include <QtCore/qstring.h>

#include <utility>
#include <variant>

namespace forms {

// A value or the reason there is none.
template <class T>
class Expected {
public:
    Expected(T value) : m_state(std::move(value)) {}
    static Expected failure(QString error) { return Expected(Error{std::move(error)}); }

    explicit operator bool() const { return std::holds_alternative<T>(m_state); }
    T &value() { return std::get<T>(m_state); }
    // Empty when there is a value.
    const QString &error() const
    {
        static const QString none;
        const Error *error = std::get_if<Error>(&m_state);
        return error ? error->text : none;
    }

private:
    struct Error {
        QString text;
    };
    explicit Expected(Error error) : m_state(std::move(error)) {}

    std::variant<T, Error> m_state;
};

} // namespace forms
