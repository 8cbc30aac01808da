#pragma once
// "New grade from composition…": the analysis typed field by field, the ASTM
// grain size and optionally the minimum and maximum contents of another
// grade; the generated transformation table is drawn as its transformation
// diagram before the grade is saved. The grade is built by the same function
// as varkon-cli grade new (new_grade), saved through the grade writer and
// opened through the window's own open command, so the window never holds a
// grade that a file would not give it.

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "model/core/glob_var.h"

QT_BEGIN_NAMESPACE
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
QT_END_NAMESPACE

class TForm1;

class GradeFromCompositionDialog : public QDialog {
    Q_OBJECT

public:
    explicit GradeFromCompositionDialog(TForm1& form, QWidget* parent = nullptr);

    // One field per element, in the order of varkon::element_names; empty is 0.
    std::array<QLineEdit*, 10> contents{};
    QLineEdit* grain_size = nullptr;
    QLineEdit* range_from = nullptr;  // a grade file; empty: minimum and maximum equal the nominal
    QPushButton* browse_range = nullptr;
    QPushButton* generate_button = nullptr;
    QPushButton* save_button = nullptr;
    QCheckBox* open_after_save = nullptr;
    QChartView* diagram = nullptr;
    QLabel* problems = nullptr;  // what was refused, naming the field

    // Builds the grade from the fields and draws its diagram; false (and the
    // reason in `problems`, the grade and the diagram as they were) when a
    // field is refused.
    bool generate();
    // The last grade generate() built.
    const std::optional<varkon::GradeTable>& grade() const { return grade_; }
    // Generates, asks for a file name, writes the grade and, when
    // open_after_save is ticked, opens it as the window's grade. False when
    // anything was refused or the user cancelled; nothing is written then.
    bool save();

    // The file dialog behind "Save…" and "Browse…"; replaced by tests.
    std::function<QString(const QString& title, const QString& filter, bool save)> choose_file;

private:
    void fill_from(const varkon::SimulationState& s);
    void draw(const varkon::GradeTable& g);

    TForm1& form_;
    std::optional<varkon::GradeTable> grade_;
};
