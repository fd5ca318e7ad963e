// The bare Qt program the benchmarks measure both programs against.
#include "baseline_widget.h"

#include <QtWidgets/qapplication.h>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // As in the programs: every queued move is delivered.
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    BaselineWidget widget;
    widget.show();
    return QApplication::exec();
}
