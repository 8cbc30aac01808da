#pragma once
// What the window remembers from one start of the program to the next, in
// QSettings: the last folder of each file kind, the recent files, the last
// grade and quenchant, the geometry, radius, temperatures and stop, the
// "Show results" state, the window geometry and the current page.

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QSettings;
QT_END_NAMESPACE

class TForm1;

void save_window_settings(const TForm1& form, QSettings& settings);
// Reopens the last grade and quenchant; one that no longer exists is left out
// with a note in the status bar. Values that are no numbers are left as the
// fields show them.
void restore_window_settings(TForm1& form, QSettings& settings);
