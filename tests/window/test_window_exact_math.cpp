// The window's "Exact math" box chooses the run's exp/log path: unchecked
// at the start (the vector routines), and a run takes whichever it shows,
// with the results the model gives on that path.

#include <QCheckBox>
#include <QTest>

#include <memory>

#include "test_form.h"

class WindowExactMathTest : public QObject {
    Q_OBJECT

private slots:
    void box_chooses_the_path_data() {
        QTest::addColumn<bool>("exact");
        QTest::newRow("vector exp and log") << false;
        QTest::newRow("scalar exp and log") << true;
    }

    void box_chooses_the_path() {
        QFETCH(bool, exact);
        ExampleWindow w;
        QVERIFY(w.open_examples());
        auto& state = w.state;
        TestForm& form = w.form;
        QVERIFY(!form.exact_math_box->isChecked());
        form.exact_math_box->setChecked(exact);

        auto reference = std::make_unique<varkon::SimulationState>(*state);
        varkon::RunSettings settings;
        settings.exact_math = exact;
        varkon::run_quench(*reference, settings);

        QVERIFY(form.run_to_end());
        QVERIFY(form.messages.empty());
        QCOMPARE(form.run_results().exact_math, exact);
        QVERIFY(form.run_results().node_state == reference->node_state);
        QCOMPARE(form.run_results().sim_time, reference->sim_time);
    }
};

QTEST_MAIN(WindowExactMathTest)
#include "test_window_exact_math.moc"
