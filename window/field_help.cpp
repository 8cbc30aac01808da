#include "window/field_help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "model/quench_run.h"
#include "window/vkwin01.h"

void add_field_help(TForm1& form) {
    const QString comma = QObject::tr(" A decimal comma is taken as the point.");
    const auto tip = [&](QWidget* widget, const QString& text) { widget->setToolTip(text + comma); };
    tip(form.Edit11, QObject::tr("Radius of the cylinder or half-thickness of the plate in mm, above 0."));
    tip(form.Edit17, QObject::tr("Temperature the bar is heated to before quenching, in °C, up to %1 °C; "
                                 "below A3 the austenite is incomplete (warned).")
                         .arg(varkon::highest_heating_temp));
    tip(form.Edit12, QObject::tr("Temperature of the quenchant bath in °C, above %1 °C and below the heating "
                                 "temperature.")
                         .arg(varkon::absolute_zero));
    tip(form.Edit13, QObject::tr("A3, upper critical temperature in °C; computed from the composition, may be overridden."));
    tip(form.Edit14, QObject::tr("A1, lower critical temperature in °C; computed from the composition, may be overridden."));
    tip(form.Edit19, QObject::tr("Bs, bainite start temperature in °C; computed from the composition, may be overridden."));
    tip(form.Edit25, QObject::tr("Ms, martensite start temperature in °C; computed from the composition, may be "
                                 "overridden. Also the default stop value."));
    const QLineEdit* const contents[10] = {form.Edit1, form.Edit2, form.Edit3, form.Edit4, form.Edit5,
                                           form.Edit6, form.Edit7, form.Edit8, form.Edit9, form.Edit10};
    for (const QLineEdit* field : contents)
        tip(const_cast<QLineEdit*>(field),
            QObject::tr("Content in mass per cent, 0 to 100 %; the grey numbers beside it are the grade's range."));
    tip(form.Edit21, QObject::tr("Stop value: a temperature in °C, or a cooling time in s (up to %1 s), as its unit "
                                 "says.")
                         .arg(varkon::longest_cooling_time));
    tip(form.Edit18, QObject::tr("Time between two frames of the animation in s, above 0."));
    form.ComboBox1->setToolTip(QObject::tr("What ends the quench: the centreline or surface temperature, or the cooling time."));
    form.ComboBox2->setToolTip(QObject::tr("The stop temperature: Ms as computed, or the value typed beside it."));
    form.RadioButton1->setToolTip(QObject::tr("A long cylinder, cooled over its surface."));
    form.RadioButton2->setToolTip(QObject::tr("A wide plate, cooled on both faces; the radius field gives its half-thickness."));
    form.CheckBox1->setToolTip(QObject::tr("Show the centreline temperature and the cooling time while the run goes on."));

    form.Edit16->setToolTip(QObject::tr("The steel grade file opened (*.gam)."));
    form.Edit15->setToolTip(QObject::tr("The quenchant file opened (*.scm)."));
    form.Edit20->setToolTip(QObject::tr("Centreline temperature of the running calculation, °C."));
    form.Edit22->setToolTip(QObject::tr("Cooling time of the running calculation, s."));
    form.Edit24->setToolTip(QObject::tr("Time of the animation frame shown, s."));
    for (QLineEdit* output : {form.Edit16, form.Edit15, form.Edit20, form.Edit22, form.Edit24})
        output->setFocusPolicy(Qt::ClickFocus);
}
