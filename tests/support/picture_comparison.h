#pragma once

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qdir.h>
#include <QtCore/qregularexpression.h>
#include <QtGui/qimage.h>
#include <QtTest/qtest.h>

#include <optional>

// Where a failed test keeps the pictures it got: the folder TEST_PICTURES
// names (each CTest run has its own), or else the working folder. The file's
// name tells the test function, its row and `what`.
inline QString keepPicture(const QImage &image, const QString &what)
{
    const QDir folder(qEnvironmentVariable("TEST_PICTURES", QDir::currentPath()));
    folder.mkpath(u"."_qs);
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (const char *row = QTest::currentDataTag(); row && *row)
        name += u'-' + QString::fromUtf8(row);
    name += u'-' + what;
    static const QRegularExpression unsafe(u"[^A-Za-z0-9._-]+"_qs);
    const QString path = folder.absoluteFilePath(name.replace(unsafe, u"_"_qs) + u".png"_qs);
    return image.save(path) ? path : u"(could not be written to %1)"_qs.arg(path);
}

// A picture got set against the one expected, the pixels in `ignore` left
// out, colours compared without their alpha.
class PictureComparison {
public:
    PictureComparison(const QImage &got, const QImage &expected, const QRect &ignore = {})
        : m_got(got.convertToFormat(QImage::Format_RGB32)), m_expected(expected.convertToFormat(QImage::Format_RGB32)),
          m_ignore(ignore)
    {
        if (m_got.size() != m_expected.size())
            return;
        for (int y = 0; y < m_got.height(); ++y)
            for (int x = 0; x < m_got.width(); ++x)
                if (!m_ignore.contains(x, y) && colour(m_got, x, y) != colour(m_expected, x, y)) {
                    if (!m_first)
                        m_first = QPoint(x, y);
                    m_differing |= QRect(x, y, 1, 1);
                    ++m_count;
                }
    }

    bool same() const { return m_got.size() == m_expected.size() && !m_first; }

    // Where they first differ, row by row, and what each has there; where
    // they differ at all; and the files that keep both, with a map of the
    // differences (red) and what was left out (grey).
    QString report() const
    {
        if (same())
            return u"the pictures are the same"_qs;
        QString found;
        if (m_got.size() != m_expected.size())
            found = u"the picture got is %1 x %2, not %3 x %4"_qs.arg(m_got.width())
                        .arg(m_got.height())
                        .arg(m_expected.width())
                        .arg(m_expected.height());
        else
            found = u"the pictures first differ at (%1, %2): expected %3, got %4; %5 pixels differ, within %6 x %7 "
                    "at (%8, %9)"_qs.arg(m_first->x())
                        .arg(m_first->y())
                        .arg(name(colour(m_expected, m_first->x(), m_first->y())))
                        .arg(name(colour(m_got, m_first->x(), m_first->y())))
                        .arg(m_count)
                        .arg(m_differing.width())
                        .arg(m_differing.height())
                        .arg(m_differing.x())
                        .arg(m_differing.y());
        found += u"; got: "_qs + keepPicture(m_got, u"got"_qs) + u", expected: "_qs
                 + keepPicture(m_expected, u"expected"_qs);
        if (m_got.size() == m_expected.size())
            found += u", differences: "_qs + keepPicture(differences(), u"differences"_qs);
        return found;
    }

private:
    static QRgb colour(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xffffff; }
    static QString name(QRgb colour) { return u"#%1"_qs.arg(colour, 6, 16, QLatin1Char('0')); }

    QImage differences() const
    {
        QImage map(m_got.size(), QImage::Format_RGB32);
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                map.setPixel(x, y,
                             m_ignore.contains(x, y)                           ? qRgb(128, 128, 128)
                             : colour(m_got, x, y) != colour(m_expected, x, y) ? qRgb(255, 0, 0)
                                                                               : qRgb(255, 255, 255));
        return map;
    }

    QImage m_got;
    QImage m_expected;
    QRect m_ignore;
    std::optional<QPoint> m_first;
    QRect m_differing;
    int m_count = 0;
};

// Takes `got` and `expected` afresh until they match or `timeoutMs` have
// passed, and gives the last comparison. It waits no longer than that, also
// when they never match (QTRY's macros wait twice as long again, to tell
// whether the time was too short).
template <class Got, class Expected>
PictureComparison awaitPicture(Got got, Expected expected, const QRect &ignore, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QImage seen = got();
        PictureComparison comparison(seen, expected(), ignore);
        if (comparison.same() || deadline.hasExpired())
            return comparison;
        QTest::qWait(50);
    }
}

// Fails the test function unless `got` is `expected`, outside an optional
// rectangle to ignore, telling where and how they differ and keeping both.
#define COMPARE_PICTURE(got, expected, ...)                                                                            \
    do {                                                                                                               \
        const PictureComparison comparison_((got), (expected), QRect(__VA_ARGS__));                                    \
        if (!comparison_.same())                                                                                       \
            QFAIL(qPrintable(comparison_.report()));                                                                   \
    } while (false)

// The same, taking both afresh until they match or `timeoutMs` have passed.
#define TRY_COMPARE_PICTURE_WITH_TIMEOUT(got, expected, ignore, timeoutMs)                                             \
    do {                                                                                                               \
        const PictureComparison comparison_ =                                                                          \
            awaitPicture([&] { return (got); }, [&] { return (expected); }, (ignore), (timeoutMs));                    \
        if (!comparison_.same())                                                                                       \
            QFAIL(qPrintable(comparison_.report()));                                                                   \
    } while (false)
#define TRY_COMPARE_PICTURE(got, expected, ...)                                                                        \
    TRY_COMPARE_PICTURE_WITH_TIMEOUT(got, expected, QRect(__VA_ARGS__), 5000)
