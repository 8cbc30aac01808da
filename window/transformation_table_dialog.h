#pragma once
// The grade's transformation table, 725 °C down to 250 °C every 25 °C: start
// and finish time and product hardness in a table beside the two curves on a
// logarithmic time axis. Edits are checked and committed as a whole by the
// grade reader itself (the table goes through the grade file's text), so the
// table takes exactly what a file may hold; "Save steel grade" then writes it.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "model/core/glob_var.h"

QT_BEGIN_NAMESPACE
class QChart;
class QLabel;
class QPushButton;
class QTableWidget;
QT_END_NAMESPACE

class TForm1;

class TransformationTableDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int rows = 20;
    static constexpr int first_line = 85;  // line of the first start time in a grade file
    static constexpr double row_temperature(int row) { return 725 - 25 * row; }

    explicit TransformationTableDialog(TForm1& form, QWidget* parent = nullptr);

    QTableWidget* table = nullptr;
    QChart* plot = nullptr;
    QPushButton* apply_button = nullptr;
    QLabel* problems = nullptr;  // what was refused, or the reader's warnings

    // Commits the table to the window's grade; false (and the reason in
    // `problems`) when a cell is no number or the reader refuses the grade.
    bool apply();

private:
    void fill_from_state();
    void redraw();

    TForm1& form_;
};
