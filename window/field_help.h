#pragma once
// Tooltips with the unit and valid range of every input, and the read-only
// outputs out of the Tab order (still selectable with the mouse, to copy).
// The fields are found in the main window by their designer names.

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

void add_field_help(QWidget& form);
