#pragma once
// Text placed at data points of a Qt chart, kept in place when the plot area
// moves (resizing, a new axis range).

#include <QPointF>
#include <QString>
#include <vector>

QT_BEGIN_NAMESPACE
class QAbstractSeries;
class QChart;
QT_END_NAMESPACE

struct ChartLabel {
    QPointF at;     // in the series' data coordinates
    QString text;
    bool above = true;  // above the point, else below it
};

// Adds the labels to `chart`, positioned through `series`'s axes.
void add_chart_labels(QChart& chart, QAbstractSeries& series, std::vector<ChartLabel> labels);
