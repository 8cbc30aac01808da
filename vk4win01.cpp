// Program entry: varkon [GRADE.gam] [QUENCHANT.scm]
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "vkwin01.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);  // takes the toolkit's own options out of argv

    QStringList file_names;
    for (int i = 1; i < argc; ++i) file_names << QString::fromLocal8Bit(argv[i]);

    TForm1 Form1;
    Form1.showMaximized();
    // Opened from the message loop, so that a failure is reported over the shown window.
    if (!file_names.isEmpty())
        QTimer::singleShot(0, &Form1, [&Form1, file_names] { Form1.open_files(file_names); });
    return application.exec();
}
