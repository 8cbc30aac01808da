// "Start calculation" from the window: the run off the window's thread, the
// gauge and the live values, the lock while it runs, cancel and close, a
// refused run, and the result file command that needs a finished run.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "model/number_text.h"
#include "test_form.h"

namespace {

// A form with the example grade and quenchant opened.
std::unique_ptr<TestForm> loaded_form(varkon::SimulationState& state) {
    auto form = std::make_unique<TestForm>(state);
    if (!form->open_grade(example("C45.gam")) || !form->open_quenchant(example("water.scm"))) return nullptr;
    return form;
}

QList<QWidget*> state_controls(const TestForm& f) {
    return {f.Button5,  f.Button10,  f.BitBtn1,   f.BitBtn10, f.BitBtn4, f.Edit1,     f.Edit10,
            f.Edit11,   f.Edit17,    f.Edit12,    f.Edit13,   f.Edit25,  f.ComboBox1, f.ComboBox2,
            f.Edit21,   f.CheckBox1, f.BitBtn2,   f.BitBtn6,  f.BitBtn3, f.BitBtn9};
}

QList<QPushButton*> post_processing(const TestForm& f) {
    return {f.BitBtn2, f.BitBtn5, f.BitBtn6, f.BitBtn10, f.BitBtn3, f.BitBtn7, f.BitBtn8, f.BitBtn9};
}

}  // namespace

class WindowRunTest : public QObject {
    Q_OBJECT

private slots:
    void whole_run_data() {
        QTest::addColumn<bool>("show_results");
        QTest::newRow("live values shown") << true;
        QTest::newRow("live values off") << false;
    }

    void whole_run() {
        QFETCH(bool, show_results);
        auto state = fresh_state();
        auto form = loaded_form(*state);
        QVERIFY(form);
        form->CheckBox1->setChecked(show_results);

        // The same run straight on the model, to know the last live values it reports.
        auto reference = std::make_unique<varkon::SimulationState>(*state);
        varkon::RunSettings settings;
        settings.stop_field = 324;
        settings.show_results = show_results;
        std::optional<varkon::LiveValues> last_live;
        const varkon::RunOutcome expected =
            varkon::run_quench(*reference, settings, {{}, [&](const varkon::LiveValues& v) { last_live = v; }, {}, {}});
        QVERIFY(expected.steps % 10 != 0);  // so that the last live values are not the final state

        QVERIFY(form->run_to_end());
        QVERIFY(form->messages.empty());
        QCOMPARE(form->Gauge1->value(), 100);
        QVERIFY(form->has_results());
        QCOMPARE(form->run_results().sim_time, reference->sim_time);
        QCOMPARE(form->run_results().history_count, reference->history_count);
        for (QPushButton* post : post_processing(*form)) QVERIFY(post->isEnabled());
        QVERIFY(form->BitBtn4->isEnabled());
        QVERIFY(!form->BitBtn11->isEnabled());

        if (show_results) {
            QVERIFY(last_live && last_live->step % 10 == 0);
            QCOMPARE(form->Edit20->text(), QString::fromStdString(varkon::fixed_text(last_live->centerline_temp, 1)));
            QCOMPARE(form->Edit22->text(), QString::fromStdString(varkon::fixed_text(last_live->sim_time, 1)));
        } else {
            QVERIFY(!last_live);
            QVERIFY(form->Edit20->text().isEmpty());
            QVERIFY(form->Edit22->text().isEmpty());
        }
    }

    void long_run_ends_early_data() {
        QTest::addColumn<bool>("by_closing");
        QTest::newRow("Cancel calculation") << false;
        QTest::newRow("closing the window") << true;
    }

    void long_run_ends_early() {
        QFETCH(bool, by_closing);
        auto state = fresh_state();
        auto form = loaded_form(*state);
        QVERIFY(form);
        form->ComboBox1->setCurrentIndex(2);
        form->Edit21->setText("1e6");
        QSignalSpy finished(form.get(), &TForm1::runFinished);

        form->BitBtn4->click();
        QVERIFY(form->run_in_progress());
        for (QWidget* control : state_controls(*form)) QVERIFY(!control->isEnabled());
        QVERIFY(form->BitBtn11->isEnabled());
        QTest::qWait(100);
        QVERIFY(form->run_in_progress());

        if (by_closing) {
            form->close();
            QVERIFY(!form->run_in_progress());
        } else {
            form->BitBtn11->click();
            QVERIFY(finished.wait(10000));
        }
        QCOMPARE(finished.size(), 1);
        QVERIFY(form->messages.empty());
        QVERIFY(form->has_results());
        QVERIFY(form->run_results().sim_time < 1e6);
        QVERIFY(form->run_results().history_count >= 1);
        QCOMPARE(form->Gauge1->value(), 0);
        for (QPushButton* post : post_processing(*form)) QVERIFY(post->isEnabled());
        QVERIFY(form->BitBtn4->isEnabled() && form->Button5->isEnabled() && form->Edit1->isEnabled());
        QVERIFY(!form->ComboBox2->isEnabled());  // disabled by the cooling-time stop, not by the run
        QVERIFY(!form->BitBtn11->isEnabled());
    }

    void refused_run_reports() {
        auto state = fresh_state();
        auto form = loaded_form(*state);
        QVERIFY(form);
        form->ComboBox2->setCurrentIndex(1);
        form->Edit21->setText("10");  // below the quenchant: never reached
        QVERIFY(form->run_to_end());
        QCOMPARE(form->messages.size(), std::size_t{1});
        QCOMPARE(form->messages[0].kind, TestForm::MessageKind::error);
        QVERIFY(!form->has_results());
        QVERIFY(form->BitBtn4->isEnabled() && form->Button5->isEnabled());
        QVERIFY(!form->BitBtn10->isEnabled());
    }

    void save_result_file() {
        auto state = fresh_state();
        auto form = loaded_form(*state);
        QVERIFY(form);
        QVERIFY(form->run_to_end());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const QString saved = dir.filePath("result");
        form->file_answers = {saved};
        form->BitBtn10->click();
        QCOMPARE(form->dialogs_asked.back(), form->SaveDialog2);
        QCOMPARE(form->SaveDialog2->nameFilters(), QStringList{"ASCII file (*.dat)"});
        QVERIFY(form->SaveDialog2->defaultSuffix().isEmpty());
        QVERIFY(form->messages.empty());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 10 + form->run_results().history_count);

        QVERIFY(file.remove());
        form->file_answers = {QString()};
        form->BitBtn10->click();
        QVERIFY(!QFile::exists(saved));

        form->file_answers = {dir.filePath("missing/result.dat")};
        form->BitBtn10->click();
        QCOMPARE(form->messages.size(), std::size_t{1});
        QCOMPARE(form->messages[0].kind, TestForm::MessageKind::error);
    }
};

QTEST_MAIN(WindowRunTest)
#include "test_window_run.moc"
