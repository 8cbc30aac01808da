// The post-processing page of the window: the diagram buttons, the player's
// buttons and timers, and their messages, after a run on the example data.

#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "../test_form.h"
#include "window/diagrams.h"
#include "window/vk_chart.h"

namespace {

// A window after a finished run: C45 quenched from 850 °C in water, stopped at Ms.
struct RunWindow {
    std::unique_ptr<varkon::SimulationState> s = fresh_state();
    TestForm form{*s};

    bool ready() {
        return form.open_grade(example("C45.gam")) && form.open_quenchant(example("water.scm")) && form.run_to_end() &&
               form.has_results() && form.messages.empty();
    }
    // The results the post-processing commands work on.
    varkon::SimulationState& r() { return form.run_results(); }
    QList<QPointF> temperatures(int k) {
        QList<QPointF> points;
        for (int i = 0; i < varkon::node_count; ++i) points.append({r().node_x[i] * 1000, r().history[k].nodes[i].temp});
        return points;
    }
    QString time_of(int k) { return QString::asprintf("%.3f", r().history[k].time); }
};

}  // namespace

class TestPostProcessing : public QObject {
    Q_OBJECT

private slots:
    void timersAndLegendRoomAtStart();
    void diagramButtons();
    void hardnessErrorIsShownAndNothingDrawn();
    void playButtonPlaysThroughTheTimer_data();
    void playButtonPlaysThroughTheTimer();
    void negativePaceIsRefused();
    void stepAndRewindButtons();
    void aRunStopsThePlayback();
};

void TestPostProcessing::timersAndLegendRoomAtStart() {
    RunWindow w;
    for (QTimer* t : {w.form.Timer1, w.form.Timer2}) {
        QCOMPARE(t->interval(), 10);
        QVERIFY(!t->isActive());
    }
    QCOMPARE(w.form.play_frame, 0);
    w.form.FormActivate();
    QCOMPARE(w.form.Chart05->gaps().top(), 2);
    QCOMPARE(w.form.Chart05->chart()->margins().top(), 2 + legend_overlap);
    QCOMPARE(w.form.Chart02->chart()->margins().top(), 2);
}

void TestPostProcessing::diagramButtons() {
    RunWindow w;
    QVERIFY(w.ready());
    const struct {
        QPushButton* button;
        int series;
        const char* first_label;
    } diagrams[] = {{w.form.BitBtn2, varkon::node_count, "Centerline"},
                    {w.form.BitBtn9, 1, "Temperature"},  // a temperature frame
                    {w.form.BitBtn5, 3, "Martensite"},
                    {w.form.BitBtn6, 1, "Hardness [HRC]"}};
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    for (const auto& d : diagrams) {
        d.button->click();
        QCOMPARE(w.form.Chart05->seriesCount(), d.series);
        QCOMPARE(w.form.Label24->text(), QString(d.first_label));
        // Every legend text shows whole, inside the panel.
        for (const QLabel* label : {w.form.Label24, w.form.Label55, w.form.Label56}) {
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            QVERIFY2(label->geometry().right() < w.form.Panel1->width(), qPrintable(label->text()));
        }
    }
    QVERIFY(!w.r().hardness_pending);
    QCOMPARE(w.form.Chart05->series(0).points.last().y(), w.r().node_state[20].hardness);
    QVERIFY(w.form.messages.empty());
}

void TestPostProcessing::hardnessErrorIsShownAndNothingDrawn() {
    RunWindow w;
    QVERIFY(w.ready());
    w.form.BitBtn2->click();
    w.r().composition[varkon::Element::C] = -0.1;
    w.form.BitBtn6->click();
    QCOMPARE(w.form.messages.size(), std::size_t{1});
    QCOMPARE(w.form.messages[0].kind, TestForm::MessageKind::error);
    QVERIFY(!w.form.messages[0].text.isEmpty());
    QCOMPARE(w.form.Chart05->seriesCount(), varkon::node_count);
    QCOMPARE(w.form.Label24->text(), QString("Centerline"));
    QVERIFY(w.r().hardness_pending);
}

void TestPostProcessing::playButtonPlaysThroughTheTimer_data() {
    QTest::addColumn<bool>("microstructure");
    QTest::newRow("temperature") << false;
    QTest::newRow("microstructure") << true;
}

void TestPostProcessing::playButtonPlaysThroughTheTimer() {
    QFETCH(bool, microstructure);
    RunWindow w;
    QVERIFY(w.ready());
    (microstructure ? w.form.RadioButton4 : w.form.RadioButton3)->setChecked(true);
    QTimer* playing = microstructure ? w.form.Timer1 : w.form.Timer2;
    const int n = w.r().history_count;

    w.form.Edit18->setText("0.001");
    w.form.BitBtn3->click();
    QCOMPARE(w.r().anim_frame, n);
    QVERIFY(playing->isActive());
    QCOMPARE(playing->interval(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!playing->isActive(), 10000);

    QCOMPARE(w.form.play_frame, 0);
    QCOMPARE(w.form.Edit24->text(), w.time_of(n));
    QCOMPARE(w.form.Chart05->seriesCount(), microstructure ? 3 : 1);
    if (!microstructure) QCOMPARE(w.form.Chart05->series(0).points, w.temperatures(n));
    QVERIFY(w.form.messages.empty());
}

void TestPostProcessing::negativePaceIsRefused() {
    RunWindow w;
    QVERIFY(w.ready());
    w.form.Edit18->setText("-0.05");
    w.form.BitBtn3->click();
    QCOMPARE(w.form.messages.size(), std::size_t{1});
    QCOMPARE(w.form.messages[0].text, QString("Range check error."));
    QVERIFY(!w.form.Timer1->isActive());
    QVERIFY(!w.form.Timer2->isActive());
    QCOMPARE(w.r().anim_frame, 0);
    QCOMPARE(w.form.Chart05->seriesCount(), 0);
}

void TestPostProcessing::stepAndRewindButtons() {
    RunWindow w;
    QVERIFY(w.ready());
    w.form.BitBtn9->click();
    QCOMPARE(w.r().anim_frame, 1);
    QCOMPARE(w.form.Edit24->text(), w.time_of(1));
    QCOMPARE(w.form.Chart05->series(0).points, w.temperatures(1));
    w.form.BitBtn8->click();
    QCOMPARE(w.r().anim_frame, 0);
    QCOMPARE(w.form.Chart05->series(0).points, w.temperatures(0));
    w.form.BitBtn8->click();
    QCOMPARE(w.r().anim_frame, 0);

    w.form.animation_temp(3);
    QCOMPARE(w.form.Chart05->series(0).points, w.temperatures(3));
    QCOMPARE(w.form.Edit24->text(), w.time_of(3));
    w.form.animation_micro(2);
    QCOMPARE(w.form.Chart05->seriesCount(), 3);
    QCOMPARE(w.form.Edit24->text(), w.time_of(2));

    w.r().anim_frame = 4;
    w.form.BitBtn7->click();
    QCOMPARE(w.r().anim_frame, 0);
    QCOMPARE(w.form.Edit24->text(), QString("0.000"));
    for (const QPointF& p : w.form.Chart05->series(0).points) QCOMPARE(p.y(), 850.0);
}

void TestPostProcessing::aRunStopsThePlayback() {
    RunWindow w;
    QVERIFY(w.ready());
    w.form.Edit18->setText("10");
    w.form.BitBtn3->click();
    QVERIFY(w.form.Timer2->isActive());
    w.form.play_frame = 2;
    QVERIFY(w.form.run_to_end());
    QVERIFY(!w.form.Timer2->isActive());
    QCOMPARE(w.form.play_frame, 0);
    QCOMPARE(w.r().anim_frame, 0);
}

QTEST_MAIN(TestPostProcessing)
#include "tst_post_processing.moc"
