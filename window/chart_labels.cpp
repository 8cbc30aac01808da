#include "chart_labels.h"

#include <QAbstractSeries>
#include <QChart>
#include <QFont>
#include <QGraphicsSimpleTextItem>

#include <memory>

void add_chart_labels(QChart& chart, QAbstractSeries& series, std::vector<ChartLabel> labels) {
    auto items = std::make_shared<std::vector<QGraphicsSimpleTextItem*>>();
    QFont font = chart.font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    for (const ChartLabel& l : labels) {
        auto* item = new QGraphicsSimpleTextItem(l.text, &chart);
        item->setFont(font);
        item->setZValue(10);
        items->push_back(item);
    }
    auto place = [&chart, &series, items, labels = std::move(labels)] {
        for (std::size_t k = 0; k < labels.size(); ++k) {
            QGraphicsSimpleTextItem* item = (*items)[k];
            const QPointF p = chart.mapToPosition(labels[k].at, &series);
            const QRectF box = item->boundingRect();
            item->setPos(p.x() - box.width() / 2, labels[k].above ? p.y() - box.height() - 1 : p.y() + 1);
            item->setVisible(chart.plotArea().adjusted(-40, -20, 40, 20).contains(p));
        }
    };
    QObject::connect(&chart, &QChart::plotAreaChanged, &chart, place);
    place();
}
