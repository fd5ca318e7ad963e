#pragma once

#include <QtTest/qtest.h>

#include <optional>

// The ways a user clicks a button, as the rows of a column "key": no key is a
// click of the mouse; Alt with the access key goes to the window, Space,
// Return and Enter to the button with the focus.
inline void addClickRows(Qt::Key accessKey)
{
    QTest::addColumn<std::optional<QKeyCombination>>("key");
    QTest::newRow("mouse") << std::optional<QKeyCombination>();
    QTest::addRow("Alt+%c", char(accessKey)) << std::optional(Qt::AltModifier | accessKey);
    QTest::newRow("Space on the focused button") << std::optional(QKeyCombination(Qt::Key_Space));
    QTest::newRow("Return on the focused button") << std::optional(QKeyCombination(Qt::Key_Return));
    QTest::newRow("Enter on the focused button") << std::optional(Qt::KeypadModifier | Qt::Key_Enter);
}
