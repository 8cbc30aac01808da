// Renders the pictures of the Studies page for the documentation: each of
// the three studies run on the example data, from the window itself.
//   varkon_render_studies GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY
// Meant for QT_QPA_PLATFORM=offscreen. Any message the window would show is
// printed instead and ends the program with status 1.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

#include "window/studies_page.h"
#include "window/vkwin01.h"

namespace {

class RenderForm : public TForm1 {
public:
    // The radius and quenchant temperature each study picture is taken with, and the
    // activation, which may never come without a window manager.
    using TForm1::Edit11, TForm1::Edit12, TForm1::FormActivate;

protected:
    void show_message(MessageKind, const QString& text) override {
        std::fprintf(stderr, "varkon_render_studies: %s\n", text.toLocal8Bit().constData());
        std::exit(1);
    }
};

void run_and_save(RenderForm& form, StudyKind kind, const QDir& output, const char* name) {
    StudiesPage& page = *form.studies;
    page.kind->setCurrentIndex(static_cast<int>(kind));
    QEventLoop wait;
    QObject::connect(&page, &StudiesPage::studyFinished, &wait, &QEventLoop::quit);
    if (!page.start()) {
        std::fprintf(stderr, "varkon_render_studies: %s\n", page.summary->text().toLocal8Bit().constData());
        std::exit(1);
    }
    wait.exec();
    QApplication::processEvents();
    const QString file = output.filePath(QString::fromLatin1(name));
    if (!form.grab().save(file, "PNG")) {
        std::fprintf(stderr, "varkon_render_studies: cannot write %s\n", file.toLocal8Bit().constData());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: varkon_render_studies GRADE.gam QUENCHANT.scm OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[3]));
    RenderForm form;
    form.resize(1000, 760);
    form.show();
    QApplication::processEvents();
    form.FormActivate();
    form.open_grade(QString::fromLocal8Bit(argv[1]));
    form.open_quenchant(QString::fromLocal8Bit(argv[2]));
    // The example quenchants were measured in 40 °C baths.
    form.Edit12->setText(QStringLiteral("40"));
    form.pages().setCurrentWidget(form.studies);
    StudiesPage& page = *form.studies;
    page.radii->setText(QStringLiteral("10:80:5"));
    page.require_hrc->setText(QStringLiteral("50"));
    page.at_depth->setText(QStringLiteral("10"));
    run_and_save(form, StudyKind::sizes, output, "studies-sizes.png");
    page.samples->setText(QStringLiteral("500"));
    form.Edit11->setText(QStringLiteral("50"));
    page.at_depth->setText(QStringLiteral("5"));
    run_and_save(form, StudyKind::composition, output, "studies-composition.png");
    form.Edit11->setText(QStringLiteral("60"));
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[2])).path();
    page.quenchant_files->setText(folder + "/water.scm;" + folder + "/quench_oil.scm;" + folder + "/polymer_5pct.scm");
    page.require_hrc->clear();
    run_and_save(form, StudyKind::quenchants, output, "studies-quenchants.png");
    return 0;
}
