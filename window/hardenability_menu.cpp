// The "Grade" menu: a new grade from its analysis and the end-quench test, each opening its dialog.

#include "window/hardenability_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "window/grade_from_composition_dialog.h"
#include "window/jominy_dialog.h"
#include "window/vkwin01.h"

HardenabilityMenu add_hardenability_menu(TForm1& form, QMenuBar& bar) {
    HardenabilityMenu m;
    m.menu = bar.addMenu(QObject::tr("&Grade"));
    m.new_grade = m.menu->addAction(QObject::tr("&New grade from composition…"));
    m.new_grade->setObjectName(QStringLiteral("new_grade_from_composition"));
    m.new_grade->setStatusTip(QObject::tr("Generate a steel grade's transformation table from its analysis"));
    m.jominy = m.menu->addAction(QObject::tr("&Jominy end-quench test…"));
    m.jominy->setObjectName(QStringLiteral("jominy_test"));
    m.jominy->setStatusTip(
        QObject::tr("Simulate the end-quench test of the open grade and calibrate it to a measured curve"));
    QObject::connect(m.menu, &QMenu::aboutToShow, &form, [&form, m] {
        for (QAction* a : {m.new_grade, m.jominy})
            a->setEnabled(form.command_button(TForm1::Command::open_grade).isEnabled());
    });
    QObject::connect(m.new_grade, &QAction::triggered, &form, [&form] {
        GradeFromCompositionDialog dialog(form);
        dialog.exec();
    });
    QObject::connect(m.jominy, &QAction::triggered, &form, [&form] {
        JominyDialog dialog(form);
        dialog.simulate();
        dialog.exec();
    });
    return m;
}
