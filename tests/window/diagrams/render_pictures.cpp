// Draws the four diagrams after a run on the example files and writes them as
// PNG pictures, each chart in its group with the legend panel where the
// window puts it (page 1000 × 700 pixels).
//   render_diagram_pictures <examples dir> <output dir>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

#include <cstdio>
#include <memory>

#include "diagrams.h"
#include "errors.h"
#include "quench_run.h"
#include "vk_chart.h"
#include "vk_file.h"
#include "Vk_calc.h"

namespace {

struct ResultGroup {
    QGroupBox box{"Results"};
    VkChart* Chart05 = new VkChart(&box);
    QFrame* Panel1 = new QFrame(&box);
    QLabel* Label24 = new QLabel(Panel1);
    QLabel* Label55 = new QLabel(Panel1);
    QLabel* Label56 = new QLabel(Panel1);
    Legend legend{*Label24, *Label55, *Label56};

    ResultGroup() {
        box.resize(870, 652);
        Chart05->setGeometry(8, 24, box.width() - 16, box.height() - 48);
        Panel1->setGeometry(box.width() - 220, 16, 210, 30);
        Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
        Panel1->setAutoFillBackground(true);
        int left = 16;
        for (QLabel* l : {Label24, Label55, Label56}) {
            l->move(left, 8);
            left = left == 16 ? 96 : 160;
        }
        Panel1->raise();
        Chart05->setTopReserve(legend_overlap);
    }
    void save(const QString& file) {
        for (QLabel* l : {Label24, Label55, Label56}) l->adjustSize();
        box.show();
        QApplication::processEvents();
        if (!box.grab().save(file, "PNG")) throw varkon::Error("cannot write " + file.toStdString());
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_diagram_pictures <examples dir> <output dir>\n");
        return 2;
    }
    const QDir examples(argv[1]), out(argv[2]);
    try {
        auto s = std::make_unique<varkon::SimulationState>();
        varkon::init_state(*s);
        varkon::read_grade_file(examples.filePath("C45.gam").toStdString(), 1, 150, s->grade_data, s->composition);
        varkon::calc_critical_temps(*s);
        double largest = 0;
        varkon::read_quenchant_file(examples.filePath("water.scm").toStdString(), s->quench_htc, largest);

        QGroupBox htc_box("Heat transfer coefficient");
        htc_box.resize(758, 556);
        VkChart Chart02(&htc_box);
        Chart02.setGeometry(8, 24, htc_box.width() - 16, htc_box.height() - 48);
        ResultGroup results;
        diag_init(Chart02, *results.Chart05, *s);

        draw_quenchant_diagram(Chart02, *s, largest);
        htc_box.show();
        QApplication::processEvents();
        if (!htc_box.grab().save(out.filePath("diagram-quenchant.png"), "PNG"))
            throw varkon::Error("cannot write diagram-quenchant.png");

        varkon::RunSettings settings;  // 20 mm, 850 °C into 20 °C, stop when the centreline reaches Ms
        varkon::run_quench(*s, settings);
        diag_init(Chart02, *results.Chart05, *s);
        draw_time_temp(*results.Chart05, results.legend, *s);
        results.save(out.filePath("diagram-time-temp.png"));
        draw_microstructure(*results.Chart05, results.legend, *s);
        results.save(out.filePath("diagram-microstructure.png"));
        draw_hardness(*results.Chart05, results.legend, *s);
        results.save(out.filePath("diagram-hardness.png"));
    } catch (const varkon::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
