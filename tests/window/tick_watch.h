#pragma once
// Watches the axes of a chart and keeps the largest number of ticks Qt had to
// lay out at any moment: Qt lays them out as soon as a range, spacing or tick
// type changes, so a bound on the final axes alone would miss a passing state
// of tens of thousands of ticks.

#include <QChart>
#include <QObject>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "window/vk_chart.h"

class TickWatch {
public:
    explicit TickWatch(const VkChart& chart) {
        for (QAbstractAxis* a : chart.chart()->axes()) {
            auto* axis = qobject_cast<QValueAxis*>(a);
            if (!axis) continue;
            const auto note = [this, axis] { largest_ = std::max(largest_, ticks(*axis)); };
            connections_.push_back(QObject::connect(axis, &QValueAxis::rangeChanged, note));
            connections_.push_back(QObject::connect(axis, &QValueAxis::tickIntervalChanged, note));
            connections_.push_back(QObject::connect(axis, &QValueAxis::tickAnchorChanged, note));
            connections_.push_back(QObject::connect(axis, &QValueAxis::tickTypeChanged, note));
            connections_.push_back(QObject::connect(axis, &QValueAxis::tickCountChanged, note));
        }
    }
    ~TickWatch() {
        for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    }
    TickWatch(const TickWatch&) = delete;
    TickWatch& operator=(const TickWatch&) = delete;

    // The ticks of one axis as it stands.
    static double ticks(const QValueAxis& axis) {
        if (axis.tickType() == QValueAxis::TicksFixed) return axis.tickCount();
        const double interval = axis.tickInterval();
        if (!(interval > 0)) return 0;
        return std::floor((axis.max() - axis.min()) / interval) + 1;
    }

    double largest() const { return largest_; }

private:
    double largest_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};
