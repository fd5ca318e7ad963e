// What the whole-process benchmarks share: the programs they start, the
// bench that starts them in its X session, and the statistics and cells of
// the tables they print.
#pragma once

#include "xsession.h"

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qprocess.h>
#include <QtCore/qrect.h>
#include <QtCore/qstringlist.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace bench {

struct Program {
    QString name;
    QString path;
    QStringList arguments = {};
    // Inside the exit button, in the client area: the window has been
    // painted once this shows as it does when the program is idle. Empty: no button.
    QRect caption = {};
};

extern const QRect salirButton;
extern const Program kestrane;
extern const Program move;
extern const Program baseline;
extern const Program leanKestrane;
extern const Program rawXlib;
extern const Program leanMove;

// Starts and ends the programs one at a time in the benchmark's X session.
class Bench {
public:
    explicit Bench(XSession &session) : m_session(session) {}

    struct Startup {
        double mappedMs = 0;  // from before the fork to the window's MapNotify
        double paintedMs = 0; // to its exit button's caption on the screen
        double residentMiB = 0;
    };

    // Returns once the program is idle, with what its start took in `measured`.
    std::unique_ptr<QProcess> start(const Program &program, Startup *measured = nullptr);
    void stop(std::unique_ptr<QProcess> process);
    // The first start of each program only learns how its caption looks.
    Startup startup(const Program &program);

    // Points over the free surface of all three windows, no two in a row alike.
    std::vector<QPoint> surface(int count) const;

    XSession &session() { return m_session; }
    // The client area of the window started last, on the screen.
    QRect client() const { return m_client; }

private:
    XSession &m_session;
    XWindow m_window = 0;
    QRect m_client;
    std::map<QString, QImage> m_settledCaptions;
};

void waitUntilIdle(qint64 pid);

double milliseconds(const QElapsedTimer &clock);
// The value `share` of the way up the sorted values.
double percentile(std::vector<double> values, double share);
double median(std::vector<double> values);

QString number(double value, int decimals);
// "0.93 ×", or "—" where either is missing.
QString ratio(std::optional<double> value, std::optional<double> reference);
// The CPU, the number of CPUs, the system, its kernel and Qt.
QString machine();

// Each part of the benchmark, in the file of its name.

// startup.cpp: from the fork to the window mapped and painted, and the memory once idle.
using Startups = std::vector<Bench::Startup>;
std::map<QString, Startups> measureStartups(Bench &bench);
void startupTable(const std::map<QString, Startups> &runs);
// This build's two programs against those in another build's bin/.
void compareStartups(Bench &bench, const QString &other);

// latency.cpp: from XTest input to its pixels on the X server.
struct Latencies {
    QString what;
    std::vector<double> milliseconds;
    std::optional<double> baselineMedian = {}; // of the baseline's moves under the same load
};
std::vector<Latencies> measureLatencies(Bench &bench);
void latencyTable(const std::vector<Latencies> &latencies);

// floods.cpp: the CPU time of a move over a flood of them, and the share of a burst drawn.
struct PerProgram {
    std::optional<double> kestrane;
    std::optional<double> move;
    std::optional<double> baseline;
};
PerProgram measureCpuPerMove(Bench &bench); // µs
PerProgram measureBursts(Bench &bench);     // per cent drawn

// figures.cpp: the in-process benchmarks, and the table of single figures.
struct InProcess {
    double nanoseconds = 0;
    double allocations = 0;
};
using InProcessResults = std::map<QString, InProcess>;
InProcessResults runInProcess();
void figureTable(const PerProgram &cpuPerMove, const PerProgram &bursts, const InProcessResults &in);

} // namespace bench
