#pragma once

// Private to forms: the seam is where tests reach into it.
#include <forms/seam_p.h>

#include <QtCore/qstringlist.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A seam that logs every operation of forms, fails the ones it is told to,
// replaces measured values, records the circles drawn, and records errors and
// ends instead of acting on them.
class Recorder : public forms::detail::Seam {
public:
    Recorder() { forms::detail::setSeam(this); }
    ~Recorder() override { forms::detail::setSeam(nullptr); }

    std::optional<QString> fault(forms::Operation operation, const QString &, const QString &object) override
    {
        const QString call = forms::operationName(operation) + QLatin1Char(' ') + object;
        calls << call;
        if (failing == call)
            return QStringLiteral("injected fault");
        return std::nullopt;
    }

    float measured(forms::Operation operation, const QWidget &, float value) override
    {
        const auto replaced = replacements.find(forms::operationName(operation));
        return replaced == replacements.end() ? value : replaced->second;
    }

    void drawing(const QWidget &, float x, float y, float radius) override { circles.push_back({x, y, radius}); }

    void treat(const forms::RuntimeError &error, QWidget *) override { errors.push_back(error); }
    void end(int status) override { ends.push_back(status); }

    QString failing;                       // "MoveControl imgCup"
    std::map<QString, float> replacements; // "Width" -> value
    QStringList calls;
    struct Circle {
        float x, y, radius; // twips
    };
    std::vector<Circle> circles;
    std::vector<forms::RuntimeError> errors;
    std::vector<int> ends;
};
