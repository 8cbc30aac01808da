// Program entry: varkon [GRADE.gam] [QUENCHANT.scm]
//            or: varkon --report OUT.pdf GRADE.gam QUENCHANT.scm [run options], without a window
#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include "window/report.h"
#include "window/settings.h"
#include "window/vkwin01.h"

int main(int argc, char** argv) {
    const bool report = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    // The report draws its diagrams offscreen: it needs no display.
    if (report && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);  // takes the toolkit's own options out of argv
    if (report) return report_command(QApplication::arguments().mid(1));

    QStringList file_names;
    for (int i = 1; i < argc; ++i) file_names << QString::fromLocal8Bit(argv[i]);

    QApplication::setOrganizationName(QStringLiteral("Varkon"));
    QApplication::setApplicationName(QStringLiteral("varkon"));
    QApplication::setDesktopFileName(QStringLiteral("varkon"));
    QSettings settings;  // ~/.config/Varkon/varkon.conf

    TForm1 Form1;
    // Maximised on the first start, as the user left it afterwards.
    if (settings.contains(QStringLiteral("window/geometry")))
        Form1.show();
    else
        Form1.showMaximized();
    // Opened from the message loop, so that a failure is reported over the shown
    // window; files named on the command line after the remembered ones, so they win.
    QTimer::singleShot(0, &Form1, [&Form1, &settings, file_names] {
        restore_window_settings(Form1, settings);
        if (!file_names.isEmpty()) Form1.open_files(file_names);
    });
    QObject::connect(&application, &QApplication::aboutToQuit, &Form1,
                     [&Form1, &settings] { save_window_settings(Form1, settings); });
    return application.exec();
}
