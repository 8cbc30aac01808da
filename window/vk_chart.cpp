#include "vk_chart.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>
#include <string>

#include "errors.h"

namespace {

[[noreturn]] void fail(const std::string& what) { throw varkon::Error("Chart: " + what); }

std::string str(int v) { return std::to_string(v); }

QString defaultChooser(QWidget* parent) {
    const QString png = QObject::tr("PNG image (*.png)"), svg = QObject::tr("SVG image (*.svg)");
    QString filter;
    QString name =
        QFileDialog::getSaveFileName(parent, QObject::tr("Save image"), QString(), png + ";;" + svg, &filter);
    // A name typed without an extension gets the one of the chosen format.
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += filter == svg ? ".svg" : ".png";
    return name;
}

}  // namespace

VkChart::VkChart(QWidget* parent)
    : QWidget(parent), chart_(new QChart), axis_x_(new QValueAxis), axis_y_(new QValueAxis), chooser_(defaultChooser) {
    chart_->legend()->hide();  // the window's own legend labels name the curves
    chart_->addAxis(axis_x_, Qt::AlignBottom);
    chart_->addAxis(axis_y_, Qt::AlignLeft);
    chart_->setPlotAreaBackgroundVisible(true);
    // The gaps alone set the room around the plot and its labels.
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setBackgroundRoundness(0);
    applyMargins();
    for (QValueAxis* axis : {axis_x_, axis_y_}) {
        axis->setLabelFormat("%g");
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setTickCount(2);
    }

    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setContextMenuPolicy(Qt::NoContextMenu);  // defer to ours
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    auto* save = new QAction(tr("Save image…"), this);
    connect(save, &QAction::triggered, this, &VkChart::requestSaveImage);
    addAction(save);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

VkChart::~VkChart() = default;

void VkChart::abandon(const std::string& what) {
    open_kinds_.clear();
    pending_.clear();
    pending_on_top_.clear();
    pending_blocks_ = {};
    fail(what);
}

void VkChart::StartDataBlock(int kind, int series, int points) {
    if (kind != kind_y && kind != kind_x && kind != kind_colors) abandon("unknown data block kind " + str(kind));
    if (series < 1 || points < 1)
        abandon("data block " + str(kind) + " needs at least one series and one point, not " + str(series) + " × " +
                str(points));
    if (open_kinds_.count(kind)) abandon("data block " + str(kind) + " is already open");
    if (open_kinds_.empty()) {
        block_series_ = series;
        block_points_ = points;
        pending_.assign(static_cast<std::size_t>(series), std::vector<PendingPoint>(static_cast<std::size_t>(points)));
        pending_on_top_.assign(static_cast<std::size_t>(series), false);
        pending_blocks_ = {{}, {}, series, points};
        serie_ = 0;
    } else if (series != block_series_ || points != block_points_) {
        abandon("data block " + str(kind) + " opened with " + str(series) + " × " + str(points) +
                " while the open block is " + str(block_series_) + " × " + str(block_points_));
    }
    open_kinds_.insert(kind);
    pending_blocks_.opened.append(kind);
}

void VkChart::EndDataBlock(int kind) {
    if (!open_kinds_.erase(kind)) abandon("data block " + str(kind) + " is not open");
    pending_blocks_.closed.append(kind);
    if (open_kinds_.empty()) commit();
}

void VkChart::clear() {
    open_kinds_.clear();
    pending_.clear();
    pending_on_top_.clear();
    pending_blocks_ = {};
    chart_->removeAllSeries();
    drawn_.clear();
    shown_blocks_ = {};
}

void VkChart::checkSerie(int series) {
    if (series < 0) abandon("series " + str(series) + " is negative");
    if (!open_kinds_.empty() && series >= block_series_)
        abandon("series " + str(series) + " outside the open block (0.." + str(block_series_ - 1) + ")");
}

void VkChart::ThisSerie(int series) {
    checkSerie(series);
    serie_ = series;
}

void VkChart::checkPoint(int point, double value) {
    if (open_kinds_.empty()) abandon("point " + str(point) + " written with no data block open");
    if (point < 0 || point >= block_points_)
        abandon("point " + str(point) + " outside the open block (0.." + str(block_points_ - 1) + ")");
    if (!std::isfinite(value)) abandon("point " + str(point) + " of series " + str(serie_) + " is not a finite number");
}

VkChart::PendingPoint& VkChart::pendingPoint(int point) {
    return pending_[static_cast<std::size_t>(serie_)][static_cast<std::size_t>(point)];
}

void VkChart::PointY(int point, double y) {
    checkPoint(point, y);
    pendingPoint(point).y = y;
}

void VkChart::PointX(int point, double x) {
    checkPoint(point, x);
    pendingPoint(point).x = x;
}

void VkChart::ThisColor(const QColor& color) {
    checkSerie(serie_);
    if (colors_.size() <= static_cast<std::size_t>(serie_))
        colors_.resize(static_cast<std::size_t>(serie_) + 1, Qt::black);
    colors_[static_cast<std::size_t>(serie_)] = color;
}

void VkChart::drawOnTop() {
    if (open_kinds_.empty()) abandon("series " + str(serie_) + " raised with no data block open");
    pending_on_top_[static_cast<std::size_t>(serie_)] = true;
}

void VkChart::commit() {
    // Qt fits an axis whose range is empty (a maximum at or below the minimum)
    // to the data as the series attach, and lays out the ticks of the present
    // spacing over that range: ends only until the spacing follows.
    endTicksOnly(*axis_x_);
    endTicksOnly(*axis_y_);
    chart_->removeAllSeries();
    drawn_.clear();
    for (int serie = 0; serie < block_series_; ++serie) {
        QList<QPointF> points;
        for (const PendingPoint& p : pending_[static_cast<std::size_t>(serie)])
            if (p.x && p.y) points.append(QPointF(*p.x, *p.y));
        if (points.isEmpty()) continue;
        auto* line = new QLineSeries;
        line->replace(points);
        drawn_.push_back({serie, line});
    }
    // Qt stacks the lines in the order they are added.
    for (const bool on_top : {false, true})
        for (const DrawnLine& d : drawn_) {
            if (pending_on_top_[static_cast<std::size_t>(d.serie)] != on_top) continue;
            chart_->addSeries(d.line);
            d.line->attachAxis(axis_x_);
            d.line->attachAxis(axis_y_);
        }
    applyTicks(*axis_x_, x_step_);
    applyTicks(*axis_y_, y_step_);
    pending_.clear();
    pending_on_top_.clear();
    shown_blocks_ = pending_blocks_;
    pending_blocks_ = {};
    applyPen();
}

void VkChart::applyPen() {
    for (const DrawnLine& d : drawn_) {
        const auto serie = static_cast<std::size_t>(d.serie);
        QPen pen(serie < colors_.size() ? colors_[serie] : QColor(Qt::black));
        pen.setWidth(line_width_);
        pen.setJoinStyle(Qt::RoundJoin);
        d.line->setPen(pen);
        d.line->setPointsVisible(point_type_ != 0);
    }
}

QValueAxis* VkChart::axisFor(int item) const {
    switch (item) {
        case y_min:
        case y_max:
        case y_step:
            return axis_y_;
        case x_min:
        case x_max:
        case x_step:
            return axis_x_;
        default:
            return nullptr;
    }
}

QValueAxis* VkChart::titleAxis(int item) const {
    if (item == vertical) return axis_y_;
    if (item == horizontal) return axis_x_;
    fail("unknown axis title item " + str(item));
}

void VkChart::applyTicks(QValueAxis& axis, double step) {
    // Ticks from the minimum on, one step apart; without a usable step, ticks at the ends only.
    const double intervals = (axis.max() - axis.min()) / step;
    if (!(step > 0) || !std::isfinite(intervals)) {
        endTicksOnly(axis);
        return;
    }
    // A long axis with a short step (a time axis in steps of 5 s over an hour)
    // would bury the labels and take seconds to lay out: show every m-th tick
    // of the same grid, m the first of 1, 2, 5, 10, 20, ... that fits.
    double m = 1;
    for (double decade = 1; intervals / m > max_tick_intervals; decade *= 10) {
        for (const double f : {1.0, 2.0, 5.0}) {
            m = f * decade;
            if (intervals / m <= max_tick_intervals) break;
        }
    }
    const double interval = step * m;
    // A spacing lost in the rounding of the values would never reach the maximum.
    if (!(axis.max() + interval > axis.max()) || !(axis.min() + interval > axis.min())) {
        endTicksOnly(axis);
        return;
    }
    // Anchor and spacing first: Qt lays the ticks out on every one of these calls.
    axis.setTickAnchor(axis.min());
    axis.setTickInterval(interval);
    axis.setTickType(QValueAxis::TicksDynamic);
}

void VkChart::endTicksOnly(QValueAxis& axis) {
    axis.setTickType(QValueAxis::TicksFixed);
    axis.setTickCount(2);
}

void VkChart::AxisScale(int item, double value) {
    QValueAxis* axis = axisFor(item);
    if (!axis) fail("unknown axis scale item " + str(item));
    if (!std::isfinite(value)) fail("axis scale item " + str(item) + " is not a finite number");
    double& step = axis == axis_x_ ? x_step_ : y_step_;
    switch (item) {
        // Qt lays out the ticks of the present spacing as soon as the range
        // changes, before the spacing can follow: a time axis grown from 20 s to
        // 400 000 s in steps of 5 s would lay out 80 000 ticks. Ends only until
        // the spacing for the new range is known.
        case y_min:
        case x_min:
            endTicksOnly(*axis);
            axis->setMin(value);
            break;
        case y_max:
        case x_max:
            endTicksOnly(*axis);
            axis->setMax(value);
            break;
        default:
            step = value;
            break;
    }
    applyTicks(*axis, step);
}

void VkChart::AxisTitle(int item, const QString& text) { titleAxis(item)->setTitleText(text); }

void VkChart::AxisOption(int item, int value) {
    if (item != 0) fail("unknown axis option item " + str(item));
    axis_option_ = value;
}

void VkChart::LineWidth(int pixels) {
    if (pixels < 0) fail("line width " + str(pixels) + " is negative");
    line_width_ = pixels;
    applyPen();
}

void VkChart::PointType(int type) {
    point_type_ = type;
    applyPen();
}

void VkChart::applyMargins() { chart_->setMargins(gaps_ + QMargins(0, top_reserve_, 0, 0)); }

void VkChart::LeftGap(int pixels) {
    gaps_.setLeft(pixels);
    applyMargins();
}

void VkChart::RightGap(int pixels) {
    gaps_.setRight(pixels);
    applyMargins();
}

void VkChart::TopGap(int pixels) {
    gaps_.setTop(pixels);
    applyMargins();
}

void VkChart::BottomGap(int pixels) {
    gaps_.setBottom(pixels);
    applyMargins();
}

void VkChart::setTopReserve(int pixels) {
    top_reserve_ = pixels;
    applyMargins();
}

void VkChart::RGB2DBk(const QColor& color) { chart_->setPlotAreaBackgroundBrush(color); }

int VkChart::seriesCount() const { return static_cast<int>(drawn_.size()); }

VkChart::DrawnSeries VkChart::series(int index) const {
    if (index < 0 || index >= seriesCount())
        fail("drawn series " + str(index) + " outside 0.." + str(seriesCount() - 1));
    const DrawnLine& drawn = drawn_[static_cast<std::size_t>(index)];
    const QLineSeries* line = drawn.line;
    DrawnSeries d;
    d.serie = drawn.serie;
    d.color = line->pen().color();
    d.width = line->pen().widthF();
    d.points_marked = line->pointsVisible();
    d.points = line->points();
    return d;
}

double VkChart::shownScale(int item) const {
    const QValueAxis* axis = axisFor(item);
    if (!axis) fail("unknown axis scale item " + str(item));
    switch (item) {
        case y_min:
        case x_min:
            return axis->min();
        case y_max:
        case x_max:
            return axis->max();
        default:
            return axis->tickType() == QValueAxis::TicksDynamic ? axis->tickInterval() : 0.0;
    }
}

QList<int> VkChart::stackingOrder() const {
    QList<int> order;
    for (const QAbstractSeries* shown : chart_->series())
        for (const DrawnLine& d : drawn_)
            if (d.line == shown) order.append(d.serie);
    return order;
}

QString VkChart::shownTitle(int item) const { return titleAxis(item)->titleText(); }

QColor VkChart::plotBackground() const { return chart_->plotAreaBackgroundBrush().color(); }

void VkChart::saveImage(const QString& file_name) {
    if (file_name.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(file_name);
        svg.setSize(size());
        svg.setViewBox(rect());
        QPainter painter;
        if (!painter.begin(&svg)) fail("cannot write the image file " + file_name.toStdString());
        render(&painter);
        painter.end();
        return;
    }
    if (!grab().save(file_name, "PNG")) fail("cannot write the image file " + file_name.toStdString());
}

void VkChart::requestSaveImage() {
    const QString file_name = chooser_(this);
    if (file_name.isEmpty()) return;
    try {
        saveImage(file_name);
    } catch (const varkon::Error& e) {
        QMessageBox::critical(this, tr("Save image"), QString::fromStdString(e.what()));
    }
}

void VkChart::setFileChooser(FileChooser chooser) {
    chooser_ = chooser ? std::move(chooser) : FileChooser(defaultChooser);
}
