// Renders the pictures of the grade and end-quench dialogs for the
// documentation, from the dialogs themselves:
//   varkon_render_hardenability GRADE.gam MEASURED.csv BANDS.csv OUTPUT_DIRECTORY
// "New grade from composition" with the analysis of the measured heat and the
// grade's ranges; "Jominy" on the grade with the measured curve, the band and
// the calibration to the curve. Meant for QT_QPA_PLATFORM=offscreen. Any
// message the window would show is printed instead and ends the program with
// status 1.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>

#include "window/grade_from_composition_dialog.h"
#include "window/jominy_dialog.h"
#include "window/vkwin01.h"

namespace {

class RenderForm : public TForm1 {
protected:
    void show_message(MessageKind, const QString& text) override { fail(text); }

public:
    // Activation may never come without a window manager: the pictures set the charts up themselves.
    using TForm1::FormActivate;

    [[noreturn]] static void fail(const QString& text) {
        std::fprintf(stderr, "varkon_render_hardenability: %s\n", text.toLocal8Bit().constData());
        std::exit(1);
    }
};

void save(QWidget& widget, const QDir& output, const char* name) {
    QApplication::processEvents();
    const QString file = output.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(file, "PNG")) RenderForm::fail(QStringLiteral("cannot write ") + file);
}

template <class Signal>
void wait_for(JominyDialog& dialog, Signal signal, bool started) {
    if (!started) RenderForm::fail(dialog.problems->text());
    QEventLoop wait;
    QObject::connect(&dialog, signal, &wait, &QEventLoop::quit);
    if (dialog.busy()) wait.exec();
    if (!dialog.problems->text().isEmpty() && !dialog.problems->text().startsWith(QStringLiteral("Warning")))
        RenderForm::fail(dialog.problems->text());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: varkon_render_hardenability GRADE.gam MEASURED.csv BANDS.csv OUTPUT_DIRECTORY\n");
        return 2;
    }
    const QString grade = QString::fromLocal8Bit(argv[1]);
    const QDir output(QString::fromLocal8Bit(argv[4]));
    RenderForm form;
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    form.FormActivate();
    form.open_grade(grade);

    {
        GradeFromCompositionDialog dialog(form);
        // The heat of the measured curve (examples/README.md).
        const char* heat[] = {"0.41", "0.23", "0.63", "", "", "1.01", "0.28", "0.20", "", "0.14"};
        for (std::size_t e = 0; e < dialog.contents.size(); ++e)
            dialog.contents[e]->setText(QString::fromLatin1(heat[e]));
        dialog.range_from->setText(grade);
        dialog.show();
        if (!dialog.generate()) RenderForm::fail(dialog.problems->text());
        save(dialog, output, "grade-from-composition.png");
    }

    JominyDialog dialog(form);
    dialog.show();
    wait_for(dialog, &JominyDialog::simulated, dialog.simulate());
    if (!dialog.load_measured_curve(QString::fromLocal8Bit(argv[2])) ||
        !dialog.load_bands(QString::fromLocal8Bit(argv[3])))
        RenderForm::fail(dialog.problems->text());
    wait_for(dialog, &JominyDialog::calibrated, dialog.start_calibration());
    save(dialog, output, "jominy-dialog.png");
    return 0;
}
