/*
 * Checks the role and name that Qt's accessibility layer gives for windows and controls of both
 * programs. The _data function makes one row per window or control, and namesAndRoles() runs once
 * for each: it builds a fresh form, shows it, looks the control up by name and asks its accessible
 * interface.
 */
#include <kestrane/frmkestrane.h>
#include <move/frmmove.h>

#include <QtGui/qaccessible.h>
#include <QtTest/qtest.h>

#include <memory>

// What assistive technology is told about each window and control.
class TestAccessibility : public QObject {
    Q_OBJECT

    template <class F>
    static std::unique_ptr<F> build()
    {
        try {
            return forms::Form::create<F>();
        } catch (const forms::DescriptionError &error) {
            // qFatal ends the whole test program, so a bad description stops the run with its
            // message and is not counted as one failed row.
            qFatal("%s", error.what());
        }
    }

private Q_SLOTS:
    void namesAndRoles_data()
    {
        // clang-format off
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control"); // empty: the window itself
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        // Options and buttons are expected under their caption without the mnemonic mark, such as
        // Central for Cen&tral; pictures have no caption and go by their accessibleName.
        const std::tuple<const char *, const char *, QAccessible::Role, const char *> cases[] = {
            {"frmMove", "", QAccessible::Window, "Programa Move"},
            {"frmMove", "imgCup", QAccessible::Graphic, "Cup"},
            {"frmMove", "imgClub", QAccessible::Graphic, "Club"},
            {"frmMove", "imgBell", QAccessible::Graphic, "Bell"},
            {"frmMove", "optCup", QAccessible::RadioButton, "Cup"},
            {"frmMove", "optClub", QAccessible::RadioButton, "Club"},
            {"frmMove", "optBell", QAccessible::RadioButton, "Bell"},
            {"frmMove", "optSupIzq", QAccessible::RadioButton, "Superior - Izquierda"},
            {"frmMove", "optCentral", QAccessible::RadioButton, "Central"},
            {"frmMove", "Frame1", QAccessible::Grouping, "Posición:"},
            {"frmMove", "cmdExit", QAccessible::Button, "Exit"},
            {"frmKestrane", "", QAccessible::Window, "Programa MouseMove"},
            {"frmKestrane", "cmdExit", QAccessible::Button, "Salir"},
        };
        for (const auto &[window, control, role, name] : cases)
            QTest::addRow("%s %s", window, *control ? control : "window")
                << QString::fromLatin1(window) << QString::fromLatin1(control) << int(role) << QString::fromUtf8(name);
        // clang-format on
    }
    void namesAndRoles()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        std::unique_ptr<forms::Form> form;
        // A window name other than frmMove builds frmKestrane, so a further form needs its own
        // branch here.
        if (window == u"frmMove")
            form = build<frmMove>();
        else
            form = build<frmKestrane>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // findChild searches all levels, so options inside Frame1 are found too. An unknown name
        // gives null, which the next line catches.
        QObject *target = control.isEmpty() ? static_cast<QObject *>(form.get()) : form->findChild<QWidget *>(control);
        QVERIFY(target);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(target);
        QVERIFY(accessible);
        QCOMPARE(int(accessible->role()), role);
        QCOMPARE(accessible->text(QAccessible::Name), name);
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
