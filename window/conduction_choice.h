#pragma once
// The "Conduction" group of the Calculation page: specified or refined, the
// refined run's node count (21, 41, 81: each holds the 21 nodes the diagrams
// show) and its latent heat.

#include <QGroupBox>

#include <string>

#include "window/conduction_run.h"

QT_BEGIN_NAMESPACE
class QCheckBox;
class QComboBox;
QT_END_NAMESPACE

class ConductionChoice : public QGroupBox {
    Q_OBJECT

public:
    explicit ConductionChoice(QWidget* parent = nullptr);

    QComboBox* mode_box = nullptr;   // "Specified (21 nodes)", "Refined"
    QComboBox* nodes_box = nullptr;  // 21, 41, 81; refined only
    QCheckBox* latent_heat_box = nullptr;

    // The choice, with the thermal properties of the grade opened from
    // `grade_file` for a refined run. Throws FileError for a side file that
    // cannot be read.
    ConductionSetting setting(const std::string& grade_file) const;

private:
    void follow_mode();
};
