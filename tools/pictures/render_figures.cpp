// Renders the transformation diagram with a run's cooling curves and the
// continuous-cooling diagram for docs/, offscreen, as the window draws them:
//   varkon_render_figures GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY
// (a 20 mm bar from 850 °C into 20 °C, stopped when the centreline reaches Ms).
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>

#include <cstdio>
#include <exception>
#include <memory>

#include "model/readouts/cct.h"
#include "window/cct_diagram.h"
#include "files/open_case.h"
#include "model/runs/quench_study.h"
#include "window/ttt_diagram.h"

namespace {

void save(const std::function<void(QChart&)>& draw, const QString& file) {
    QChartView view(new QChart);
    view.setRenderHint(QPainter::Antialiasing);
    draw(*view.chart());
    view.resize(900, 600);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    if (!view.grab().save(file, "PNG")) throw varkon::Error("cannot write " + file.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: varkon_render_figures GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY\n");
        return 2;
    }
    try {
        const QDir output(QString::fromLocal8Bit(argv[3]));
        auto s = std::make_unique<varkon::SimulationState>();
        varkon::init_state(*s);
        varkon::open_grade(*s, argv[1]);
        varkon::open_quenchant(*s, argv[2]);
        const varkon::RunSettings settings;
        const varkon::QuenchStudy study = varkon::study_quench(*s, settings, {false, std::nullopt});
        const varkon::TransformationDiagram d = varkon::transformation_diagram(*s);
        save([&](QChart& chart) { draw_ttt_diagram(chart, d, &study.curves); }, output.filePath("diagram-ttt.png"));
        std::vector<varkon::CoolingPath> paths;
        for (const double rate : varkon::default_cct_rates())
            paths.push_back({varkon::CoolingPath::Kind::constant_rate, rate, 0, 20});
        const auto cct = varkon::cct_diagram(*s, settings.heating_temp, paths);
        save([&](QChart& chart) { draw_cct_diagram(chart, cct, settings.heating_temp, d.ms); },
             output.filePath("diagram-cct.png"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varkon_render_figures: %s\n", e.what());
        return 1;
    }
    return 0;
}
