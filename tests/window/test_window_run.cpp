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

#include "model/core/number_text.h"
#include "test_form.h"

namespace {

QList<QWidget*> state_controls(const TestForm& f) {
    return {f.Button5, f.Button10,  f.BitBtn1, f.BitBtn10, f.BitBtn4, f.Edit1,     f.Edit10,
            f.Edit11,  f.Edit17,    f.Edit12,  f.Edit13,   f.Edit25,  f.ComboBox1, f.ComboBox2,
            f.Edit21,  f.CheckBox1, f.BitBtn2, f.BitBtn6,  f.BitBtn3, f.BitBtn9};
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
        ExampleWindow w;
        QVERIFY(w.open_examples());
        w.form.CheckBox1->setChecked(show_results);

        // The same run straight on the model, to know the last live values it reports.
        auto reference = std::make_unique<varkon::SimulationState>(*w.state);
        varkon::RunSettings settings;
        settings.stop_field = 324;
        settings.show_results = show_results;
        std::optional<varkon::LiveValues> last_live;
        const varkon::RunOutcome expected =
            varkon::run_quench(*reference, settings, {{}, [&](const varkon::LiveValues& v) { last_live = v; }, {}, {}});
        QVERIFY(expected.steps % 10 != 0);  // so that the last live values are not the final state

        QVERIFY(w.form.run_to_end());
        QVERIFY(w.form.messages.empty());
        QCOMPARE(w.form.Gauge1->value(), 100);
        QVERIFY(w.form.has_results());
        QCOMPARE(w.form.run_results().sim_time, reference->sim_time);
        QCOMPARE(w.form.run_results().history_count, reference->history_count);
        for (QPushButton* post : post_processing(w.form)) QVERIFY(post->isEnabled());
        QVERIFY(w.form.BitBtn4->isEnabled());
        QVERIFY(!w.form.BitBtn11->isEnabled());

        if (show_results) {
            QVERIFY(last_live && last_live->step % 10 == 0);
            QCOMPARE(w.form.Edit20->text(), QString::fromStdString(varkon::fixed_text(last_live->centerline_temp, 1)));
            QCOMPARE(w.form.Edit22->text(), QString::fromStdString(varkon::fixed_text(last_live->sim_time, 1)));
        } else {
            QVERIFY(!last_live);
            QVERIFY(w.form.Edit20->text().isEmpty());
            QVERIFY(w.form.Edit22->text().isEmpty());
        }
    }

    void long_run_ends_early_data() {
        QTest::addColumn<bool>("by_closing");
        QTest::newRow("Cancel calculation") << false;
        QTest::newRow("closing the window") << true;
    }

    void long_run_ends_early() {
        QFETCH(bool, by_closing);
        ExampleWindow w;
        QVERIFY(w.open_examples());
        w.form.ComboBox1->setCurrentIndex(2);
        w.form.Edit21->setText("1e6");
        QSignalSpy finished(&w.form, &TForm1::runFinished);

        w.form.BitBtn4->click();
        QVERIFY(w.form.run_in_progress());
        for (QWidget* control : state_controls(w.form)) QVERIFY(!control->isEnabled());
        QVERIFY(w.form.BitBtn11->isEnabled());
        QTest::qWait(100);
        QVERIFY(w.form.run_in_progress());

        if (by_closing) {
            w.form.close();
            QVERIFY(!w.form.run_in_progress());
        } else {
            w.form.BitBtn11->click();
            QVERIFY(finished.wait(10000));
        }
        QCOMPARE(finished.size(), 1);
        QVERIFY(w.form.messages.empty());
        QVERIFY(w.form.has_results());
        QVERIFY(w.form.run_results().sim_time < 1e6);
        QVERIFY(w.form.run_results().history_count >= 1);
        QCOMPARE(w.form.Gauge1->value(), 0);
        for (QPushButton* post : post_processing(w.form)) QVERIFY(post->isEnabled());
        QVERIFY(w.form.BitBtn4->isEnabled() && w.form.Button5->isEnabled() && w.form.Edit1->isEnabled());
        QVERIFY(!w.form.ComboBox2->isEnabled());  // disabled by the cooling-time stop, not by the run
        QVERIFY(!w.form.BitBtn11->isEnabled());
    }

    void refused_run_reports() {
        ExampleWindow w;
        QVERIFY(w.open_examples());
        w.form.ComboBox2->setCurrentIndex(1);
        w.form.Edit21->setText("10");  // below the quenchant: never reached
        QVERIFY(w.form.run_to_end());
        QCOMPARE(w.form.messages.size(), std::size_t{1});
        QCOMPARE(w.form.messages[0].kind, TestForm::MessageKind::error);
        QVERIFY(!w.form.has_results());
        QVERIFY(w.form.BitBtn4->isEnabled() && w.form.Button5->isEnabled());
        QVERIFY(!w.form.BitBtn10->isEnabled());
    }

    void save_result_file() {
        ExampleWindow w;
        QVERIFY(w.open_examples());
        QVERIFY(w.form.run_to_end());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const QString saved = dir.filePath("result");
        w.form.file_answers = {saved};
        w.form.BitBtn10->click();
        QCOMPARE(w.form.dialogs_asked.back(), w.form.SaveDialog2);
        QCOMPARE(w.form.SaveDialog2->nameFilters(), QStringList{"ASCII file (*.dat)"});
        QVERIFY(w.form.SaveDialog2->defaultSuffix().isEmpty());
        QVERIFY(w.form.messages.empty());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 10 + w.form.run_results().history_count);

        QVERIFY(file.remove());
        w.form.file_answers = {QString()};
        w.form.BitBtn10->click();
        QVERIFY(!QFile::exists(saved));

        w.form.file_answers = {dir.filePath("missing/result.dat")};
        w.form.BitBtn10->click();
        QCOMPARE(w.form.messages.size(), std::size_t{1});
        QCOMPARE(w.form.messages[0].kind, TestForm::MessageKind::error);
    }
};

QTEST_MAIN(WindowRunTest)
#include "test_window_run.moc"
