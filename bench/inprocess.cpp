// In-process benchmarks on Qt's offscreen platform: the cost of one pointer
// move in Kestrane and of one press in Move, against a bare painter loop and
// a bare Qt widget, with heap allocations counted per event.
#include "baseline_widget.h"

#include <kestrane/frmkestrane.h>
#include <move/frmmove.h>

#include <forms/program.h>

#include <QtTest/qtestmouse.h>
#include <QtWidgets/qapplication.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<long> allocations{0};
long allocationsWhilePaused = 0;

// Distinct points over a window's free surface, above Kestrane's button and
// clear of Move's controls, visited in turn so that no move repeats the last.
std::vector<QPoint> surfacePoints()
{
    std::vector<QPoint> points;
    for (int y = 60; y < 160; y += 3)
        for (int x = 80; x < 250; x += 2)
            points.emplace_back(x, y);
    return points;
}

void countAllocations(benchmark::State &state, long before)
{
    state.counters["allocs"] =
        benchmark::Counter(double(allocations - before - allocationsWhilePaused), benchmark::Counter::kAvgIterations);
    allocationsWhilePaused = 0;
}

template <class W>
W &shown(W &window)
{
    window.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    return window;
}

// A move through Qt's own delivery: the platform's event to the window, then
// QGuiApplication, QWidgetWindow and QApplication down to the widget.
void deliverMove(QWidget &window, QPoint at)
{
    static int timestamp = 0;
    qt_handleMouseEvent(window.windowHandle(), at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                        QEvent::MouseMove, Qt::NoModifier, ++timestamp);
}

void deliverClick(QWidget &window, QPoint at)
{
    static int timestamp = 0;
    timestamp += 1000; // never a double click
    const QPoint global = window.mapToGlobal(at);
    qt_handleMouseEvent(window.windowHandle(), at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, timestamp);
    qt_handleMouseEvent(window.windowHandle(), at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, timestamp + 1);
}

// Posted repaints are let through outside the timing every so often, so that
// the pending region stays as small as in a running program. What they
// allocate is not counted either.
void repaintNow(benchmark::State &state)
{
    state.PauseTiming();
    const long before = allocations;
    QCoreApplication::processEvents();
    allocationsWhilePaused += allocations - before;
    state.ResumeTiming();
}

// A QImage of Kestrane's size with a painter kept on it, as the forms layer keeps one.
struct Canvas {
    Canvas()
    {
        image.fill(Qt::white);
        painter.setPen(QPen(Qt::black, 0));
    }
    void drawCircle(QPoint at) { painter.drawEllipse(QRectF(at.x() - 3, at.y() - 3, 6, 6)); }

    QImage image{312, 213, QImage::Format_RGB32};
    QPainter painter{&image};
};

void barePainterLoop(benchmark::State &state)
{
    Canvas canvas;
    const std::vector<QPoint> points = surfacePoints();
    size_t next = 0;
    const long before = allocations;
    for (auto _ : state)
        canvas.drawCircle(points[next++ % points.size()]);
    benchmark::DoNotOptimize(canvas.image.constBits());
    countAllocations(state, before);
}

// The same loop with the repaint request Qt needs for each circle, on a bare widget.
void barePainterAndUpdate(benchmark::State &state)
{
    QWidget widget;
    widget.resize(312, 213);
    shown(widget);
    Canvas canvas;
    const std::vector<QPoint> points = surfacePoints();
    size_t next = 0;
    const long before = allocations;
    for (auto _ : state) {
        const QPoint at = points[next++ % points.size()];
        canvas.drawCircle(at);
        widget.update(QRect(at.x() - 3, at.y() - 3, 7, 7));
        if (next % 16 == 0)
            repaintNow(state);
    }
    countAllocations(state, before);
}

// The forms layer's own part of a move: the window's event handler, the handler
// binding, DefaultInstance, DrawCircle into the store and the update request.
void formsMovePath(benchmark::State &state)
{
    QWidget &window = shown(forms::DefaultInstance<frmKestrane>());
    std::vector<std::unique_ptr<QMouseEvent>> events;
    for (const QPoint at : surfacePoints())
        events.push_back(std::make_unique<QMouseEvent>(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton,
                                                       Qt::NoButton, Qt::NoModifier));
    size_t next = 0;
    const long before = allocations;
    for (auto _ : state) {
        static_cast<QObject &>(window).event(events[next++ % events.size()].get());
        if (next % size_t(state.range(0)) == 0)
            repaintNow(state);
    }
    countAllocations(state, before);
    forms::UnloadDefaultInstance<frmKestrane>();
}

template <class W>
void moveThroughQt(benchmark::State &state, W &window, bool repaintEach)
{
    const std::vector<QPoint> points = surfacePoints();
    size_t next = 0;
    const long before = allocations;
    for (auto _ : state) {
        deliverMove(window, points[next++ % points.size()]);
        if (repaintEach)
            QCoreApplication::processEvents();
        else if (next % 1024 == 0)
            repaintNow(state);
    }
    countAllocations(state, before);
}

void kestraneMoveThroughQt(benchmark::State &state)
{
    moveThroughQt(state, shown(forms::DefaultInstance<frmKestrane>()), state.range(0) != 0);
    forms::UnloadDefaultInstance<frmKestrane>();
}

void baselineMoveThroughQt(benchmark::State &state)
{
    BaselineWidget widget;
    moveThroughQt(state, shown(widget), state.range(0) != 0);
}

void movePressThroughQt(benchmark::State &state)
{
    std::unique_ptr<frmMove> built;
    try {
        built = forms::Form::create<frmMove>();
    } catch (const forms::DescriptionError &error) {
        state.SkipWithError(error.what());
        return;
    }
    QWidget &window = shown(*built);
    const std::vector<QPoint> points = surfacePoints();
    size_t next = 0;
    const long before = allocations;
    for (auto _ : state) {
        deliverClick(window, points[next++ % points.size()]);
        if (next % 1024 == 0)
            repaintNow(state);
    }
    countAllocations(state, before);
}

} // namespace

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

BENCHMARK(barePainterLoop);
BENCHMARK(barePainterAndUpdate);
BENCHMARK(formsMovePath)->ArgName("movesPerRepaint")->Arg(1)->Arg(16)->Arg(1024);
BENCHMARK(kestraneMoveThroughQt)->ArgName("repaintEach")->Arg(0)->Arg(1);
BENCHMARK(baselineMoveThroughQt)->ArgName("repaintEach")->Arg(0)->Arg(1);
BENCHMARK(movePressThroughQt);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
