#include "window/conduction_choice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

ConductionChoice::ConductionChoice(QWidget* parent) : QGroupBox(QStringLiteral("Conduction"), parent) {
    mode_box = new QComboBox(this);
    mode_box->addItems({QStringLiteral("Specified (21 nodes)"), QStringLiteral("Refined")});
    mode_box->setToolTip(QStringLiteral(
        "Refined: one stable time step for all nodes, conductivity and heat capacity following the temperature "
        "(the grade's .thermal side file, else the defaults), latent heat of every transformation increment."));
    nodes_box = new QComboBox(this);
    nodes_box->addItems({QStringLiteral("21"), QStringLiteral("41"), QStringLiteral("81")});
    nodes_box->setToolTip(QStringLiteral(
        "Nodes from the centreline to the surface. The diagrams and the result file show the 21 nodes of the "
        "specified mesh: at 41 and 81 nodes every second and fourth node, the finer run's own values."));
    latent_heat_box = new QCheckBox(QStringLiteral("Latent heat"), this);
    latent_heat_box->setChecked(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Mode"), this), 0, 0);
    layout->addWidget(mode_box, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Nodes"), this), 1, 0);
    layout->addWidget(nodes_box, 1, 1);
    layout->addWidget(latent_heat_box, 2, 0, 1, 2);
    setFixedWidth(330);
    connect(mode_box, &QComboBox::currentIndexChanged, this, &ConductionChoice::follow_mode);
    follow_mode();
}

void ConductionChoice::follow_mode() {
    const bool refined = mode_box->currentIndex() == 1;
    nodes_box->setEnabled(refined);
    latent_heat_box->setEnabled(refined);
}

ConductionSetting ConductionChoice::setting(const std::string& grade_file) const {
    ConductionSetting c;
    if (mode_box->currentIndex() != 1) return c;
    c.mode = varkon::Conduction::refined;
    c.nodes = nodes_box->currentText().toInt();
    c.latent_heat = latent_heat_box->isChecked();
    c.properties = properties_for_grade(grade_file);
    return c;
}
