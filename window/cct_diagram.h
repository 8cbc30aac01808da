#pragma once
// The continuous-cooling diagram: every constant-rate path from the heating
// temperature against log time, the ferrite-pearlite and bainite start and
// end lines through them, Ms, each path's rate and, at its foot, the hardness
// it leaves.

#include <QtGlobal>

#include <vector>

#include "model/readouts/cct.h"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

// Fills an empty chart with the constant-rate paths of `paths`.
// Throws varkon::Error when there is none.
void draw_cct_diagram(QChart& chart, const std::vector<varkon::CctPathResult>& paths, double heating_temp,
                      double ms_temp);
