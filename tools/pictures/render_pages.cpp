// Renders the pictures of the documentation after a run, from the window
// itself so that they show what a user sees: the three pages, and each of the
// four diagrams in its group with the legend where the window puts it.
//   varkon_render_pages GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY
// Meant for QT_QPA_PLATFORM=offscreen. Any message the window would show is
// printed instead and ends the program with status 1.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

#include "window/vkwin01.h"

namespace {

class RenderForm : public TForm1 {
public:
    // The groups pictured on their own, the live values switched on for the run, the
    // commands pictured, and the activation, which may never come without a window manager.
    using TForm1::BitBtn2Click, TForm1::BitBtn4Click, TForm1::BitBtn5Click, TForm1::BitBtn6Click, TForm1::FormActivate;
    using TForm1::CheckBox1, TForm1::GroupBox5, TForm1::GroupBox9;

protected:
    void show_message(MessageKind, const QString& text) override {
        std::fprintf(stderr, "varkon_render_pages: %s\n", text.toLocal8Bit().constData());
        std::exit(1);
    }
};

enum Page { preprocessing = 0, calculation = 1, postprocessing = 2 };

// Shows the page and writes a picture of `widget` on it.
void save(RenderForm& form, Page page, QWidget& widget, const QDir& output, const char* name) {
    form.pages().setCurrentIndex(page);
    QApplication::processEvents();
    const QString file = output.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(file, "PNG")) {
        std::fprintf(stderr, "varkon_render_pages: cannot write %s\n", file.toLocal8Bit().constData());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: varkon_render_pages GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[3]));
    RenderForm form;
    form.resize(1000, 700);
    form.show();
    // Let a pending activation apply the chart set-up now, not over a diagram.
    QApplication::processEvents();
    form.FormActivate();
    // As given, so that the name fields show the paths of the command line.
    form.open_grade(QString::fromLocal8Bit(argv[1]));
    form.open_quenchant(QString::fromLocal8Bit(argv[2]));
    save(form, preprocessing, *form.GroupBox5, output, "diagram-quenchant.png");

    form.CheckBox1->setChecked(true);
    QEventLoop wait_for_run;
    QObject::connect(&form, &TForm1::runFinished, &wait_for_run, &QEventLoop::quit);
    form.BitBtn4Click();
    if (form.run_in_progress()) wait_for_run.exec();
    if (!form.has_results()) {
        std::fprintf(stderr, "varkon_render_pages: the run gave no results\n");
        return 1;
    }

    form.BitBtn2Click();
    save(form, postprocessing, *form.GroupBox9, output, "diagram-time-temp.png");
    save(form, preprocessing, form, output, "window-preprocessing.png");
    save(form, calculation, form, output, "window-calculation.png");
    save(form, postprocessing, form, output, "window-postprocessing.png");
    form.BitBtn5Click();
    save(form, postprocessing, *form.GroupBox9, output, "diagram-microstructure.png");
    form.BitBtn6Click();
    save(form, postprocessing, *form.GroupBox9, output, "diagram-hardness.png");

    // Maximised on a large screen: the charts take the room.
    form.resize(1600, 1000);
    form.BitBtn2Click();
    save(form, postprocessing, form, output, "window-large.png");

    // The File menu as it drops down from the menu bar.
    QMenu* file_menu = form.menuBar()->actions().constFirst()->menu();
    file_menu->popup(form.mapToGlobal(QPoint(0, form.menuBar()->height())));
    QApplication::processEvents();
    if (!file_menu->grab().save(output.filePath(QStringLiteral("window-menu.png")), "PNG")) {
        std::fprintf(stderr, "varkon_render_pages: cannot write window-menu.png\n");
        return 1;
    }
    file_menu->hide();
    return 0;
}
