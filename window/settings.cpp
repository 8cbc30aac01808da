#include "window/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>

#include "window/main_actions.h"
#include "model/number_text.h"
#include "window/vkwin01.h"

namespace {

const char* const folder_keys[file_kind_count] = {"folders/grade", "folders/quenchant", "folders/result",
                                                  "folders/export"};

// The numeric fields by their keys; their handlers take what is restored.
struct FieldKey {
    const char* key;
    QLineEdit* TForm1::*field;
};
const FieldKey field_keys[] = {{"case/radius", &TForm1::Edit11},
                               {"case/heating_temperature", &TForm1::Edit17},
                               {"case/quenchant_temperature", &TForm1::Edit12},
                               {"stop/value", &TForm1::Edit21}};

bool is_number(const QString& text) { return varkon::field_number(text.toStdString()).has_value(); }

void restore_index(QComboBox* box, const QVariant& value) {
    bool ok = false;
    const int index = value.toInt(&ok);
    if (ok && index >= 0 && index < box->count()) box->setCurrentIndex(index);
}

}  // namespace

void save_window_settings(const TForm1& form, QSettings& settings) {
    for (std::size_t k = 0; k < file_kind_count; ++k)
        settings.setValue(folder_keys[k], form.actions->folder(static_cast<FileKind>(k)));
    settings.setValue("files/recent", form.actions->recent_files());
    settings.setValue("files/grade", form.Edit16->text());
    settings.setValue("files/quenchant", form.Edit15->text());
    settings.setValue("case/plate", form.RadioButton2->isChecked());
    for (const FieldKey& f : field_keys) settings.setValue(f.key, (form.*f.field)->text());
    settings.setValue("stop/quantity", form.ComboBox1->currentIndex());
    settings.setValue("stop/source", form.ComboBox2->currentIndex());
    settings.setValue("calculation/show_results", form.CheckBox1->isChecked());
    settings.setValue("window/geometry", form.saveGeometry());
    settings.setValue("window/page", form.PageControl1->currentIndex());
}

void restore_window_settings(TForm1& form, QSettings& settings) {
    for (std::size_t k = 0; k < file_kind_count; ++k) {
        const QString folder = settings.value(folder_keys[k]).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) form.actions->set_folder(static_cast<FileKind>(k), folder);
    }
    form.actions->set_recent_files(settings.value("files/recent").toStringList());

    if (settings.value("case/plate").toBool())
        form.RadioButton2->setChecked(true);
    else
        form.RadioButton1->setChecked(true);
    for (const FieldKey& f : field_keys) {
        if (f.field == &TForm1::Edit21) continue;  // after the grade, which sets it to Ms
        const QString text = settings.value(f.key).toString();
        if (is_number(text)) (form.*f.field)->setText(text);
    }
    form.mesh_kiir();

    QStringList gone;
    const QString grade = settings.value("files/grade").toString();
    const QString quenchant = settings.value("files/quenchant").toString();
    for (const QString& file : {grade, quenchant}) {
        if (file.isEmpty()) continue;
        if (!QFileInfo::exists(file)) {
            gone << file;
            continue;
        }
        if (file == grade)
            form.open_grade(file);
        else
            form.open_quenchant(file);
    }

    restore_index(form.ComboBox1, settings.value("stop/quantity"));
    restore_index(form.ComboBox2, settings.value("stop/source"));
    const QString stop = settings.value("stop/value").toString();
    if (is_number(stop) && !(form.ComboBox2->isEnabled() && form.ComboBox2->currentIndex() == 0))
        form.Edit21->setText(stop);
    form.CheckBox1->setChecked(settings.value("calculation/show_results").toBool());

    const QByteArray geometry = settings.value("window/geometry").toByteArray();
    if (!geometry.isEmpty()) form.restoreGeometry(geometry);
    bool ok = false;
    const int page = settings.value("window/page").toInt(&ok);
    if (ok && page >= 0 && page < form.PageControl1->count()) form.PageControl1->setCurrentIndex(page);

    if (!gone.isEmpty())
        form.statusBar()->showMessage(
            QObject::tr("Not reopened, no longer there: %1").arg(gone.join(QStringLiteral(", "))));
}
