// Renders the three pages of the window after a run, for the documentation:
//   varkon_render_pages GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY
// Meant for QT_QPA_PLATFORM=offscreen. Any message the window would show is
// printed instead and ends the program with status 1.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

#include "diagrams.h"
#include "vkwin01.h"

namespace {

class RenderForm : public TForm1 {
protected:
    void show_message(MessageKind, const QString& text) override {
        std::fprintf(stderr, "varkon_render_pages: %s\n", text.toLocal8Bit().constData());
        std::exit(1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: varkon_render_pages GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY\n");
        return 2;
    }
    RenderForm form;
    form.resize(1000, 700);
    form.show();
    form.FormActivate();
    form.open_files({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])});

    form.CheckBox1->setChecked(true);
    QEventLoop wait_for_run;
    QObject::connect(&form, &TForm1::runFinished, &wait_for_run, &QEventLoop::quit);
    form.BitBtn4Click();
    if (form.run_in_progress()) wait_for_run.exec();
    try {
        draw_time_temp(*form.Chart05, Legend{*form.Label24, *form.Label55, *form.Label56}, form.state);
    } catch (const varkon::Error& e) {
        std::fprintf(stderr, "varkon_render_pages: %s\n", e.what());
        return 1;
    }

    const QDir output(QString::fromLocal8Bit(argv[3]));
    const char* const pictures[3] = {"window-preprocessing.png", "window-calculation.png",
                                     "window-postprocessing.png"};
    for (int page = 0; page < 3; ++page) {
        form.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const QString file = output.filePath(QString::fromLatin1(pictures[page]));
        if (!form.grab().save(file)) {
            std::fprintf(stderr, "varkon_render_pages: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
