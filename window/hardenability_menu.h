#pragma once
// The "Grade" menu: a new grade from its analysis and the end-quench test of
// the open grade, each in its dialog.

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QAction;
class QMenu;
class QMenuBar;
QT_END_NAMESPACE

class TForm1;

struct HardenabilityMenu {
    QMenu* menu = nullptr;
    QAction* new_grade = nullptr;  // GradeFromCompositionDialog
    QAction* jominy = nullptr;     // JominyDialog
};

// Adds the menu to `bar`. Its commands open a grade, so they are offered only
// while the window's own "Open steel grade" is.
HardenabilityMenu add_hardenability_menu(TForm1& form, QMenuBar& bar);
