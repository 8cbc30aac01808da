// "New grade from composition…": the table it generates is the published one
// for a typed analysis and the core generator's, a refused field is named and
// changes nothing, and "Save…" writes the grade and opens it in the window.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "window/grade_from_composition_dialog.h"
#include "model/hardenability/grade_generator.h"
#include "test_form.h"
#include "model/readouts/transformation_diagram.h"
#include "files/grade_file.h"

namespace {

// The published 42CrMo4 table of tests/data/ttt (computed by the same model
// with that analysis at ASTM 7), rows of temperature, start, finish, HV.
std::vector<std::vector<double>> published_42CrMo4() {
    std::ifstream in(VARKON_WINDOW_TEST_DATA "/../../data/ttt/ttt_table20_li1998_42CrMo4_EN.csv");
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == 'T') continue;
        std::istringstream cells(line);
        std::vector<double> row;
        for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

// Four significant digits, as the table prints its times.
double printed(double value) {
    std::ostringstream out;
    out.precision(4);
    out << value;
    return std::stod(out.str());
}

void type_analysis(GradeFromCompositionDialog& d, const std::vector<std::pair<int, QString>>& entries) {
    for (QLineEdit* field : d.contents) field->clear();
    for (const auto& [element, text] : entries) d.contents[static_cast<std::size_t>(element - 1)]->setText(text);
}

const std::vector<std::pair<int, QString>> analysis_42CrMo4{
    {varkon::C, "0.42"}, {varkon::Si, "0.25"}, {varkon::Mn, "0.75"}, {varkon::Cr, "1.05"}, {varkon::Mo, "0.22"}};

}  // namespace

class TestGradeFromComposition : public QObject {
    Q_OBJECT

private slots:
    void generates_the_published_table_of_a_typed_analysis() {
        const auto published = published_42CrMo4();
        QCOMPARE(published.size(), std::size_t{20});
        // The decimal comma of the window's fields gives the same analysis.
        for (const char* separator : {".", ","}) {
            auto s = fresh_state();
            TestForm form(*s);
            GradeFromCompositionDialog d(form);
            auto typed = analysis_42CrMo4;
            for (auto& [element, text] : typed) text.replace('.', QString::fromLatin1(separator));
            type_analysis(d, typed);
            d.grain_size->setText(QStringLiteral("7"));
            QVERIFY2(d.generate(), qPrintable(d.problems->text()));
            const varkon::GradeTable& g = *d.grade();
            for (int r = 0; r < 20; ++r) {
                const auto& row = published[static_cast<std::size_t>(r)];
                QCOMPARE(printed(g[varkon::table_item(varkon::start_time_column, r)]), row[1]);
                QCOMPARE(printed(g[varkon::table_item(varkon::finish_time_column, r)]), row[2]);
                QCOMPARE(g[varkon::table_item(varkon::product_hardness_column, r)], row[3]);
            }
            varkon::Composition c{};
            c[varkon::C] = 0.42, c[varkon::Si] = 0.25, c[varkon::Mn] = 0.75, c[varkon::Cr] = 1.05, c[varkon::Mo] = 0.22;
            QCOMPARE(g, varkon::generate_grade(c, 7));

            // The diagram's start curve is the table as the kinetics scale it.
            varkon::SimulationState opened;
            opened.grade_data = g;
            opened.composition = c;
            const varkon::TransformationDiagram expected = varkon::transformation_diagram(opened);
            QLineSeries* start = nullptr;
            for (QAbstractSeries* series : d.diagram->chart()->series())
                if (series->name() == QStringLiteral("1 %")) start = qobject_cast<QLineSeries*>(series);
            QVERIFY(start);
            QCOMPARE(start->count(), 20);
            for (int r = 0; r < 20; ++r) {
                QCOMPARE(start->at(r).y(), 725.0 - 25 * r);
                QCOMPARE(start->at(r).x(), g[varkon::table_item(varkon::start_time_column, r)] * expected.time_scale);
            }
        }
    }

    // The warnings of varkon-cli grade new, under the diagram; none for a normal analysis.
    void shows_the_warnings_of_a_grade_of_almost_no_carbon() {
        auto s = fresh_state();
        TestForm form(*s);
        GradeFromCompositionDialog d(form);
        type_analysis(d, {{varkon::C, "0.01"}});
        QVERIFY2(d.generate(), qPrintable(d.problems->text()));
        QStringList expected;
        varkon::Composition c{};
        c[varkon::C] = 0.01;
        for (const std::string& w : varkon::generated_grade_warnings(c))
            expected << QString::fromStdString("Warning: " + w);
        QCOMPARE(expected.size(), 2);
        QCOMPARE(d.problems->text(), expected.join('\n'));
        type_analysis(d, analysis_42CrMo4);
        QVERIFY2(d.generate(), qPrintable(d.problems->text()));
        QCOMPARE(d.problems->text(), QString());
    }

    void takes_the_ranges_of_another_grade() {
        auto s = fresh_state();
        TestForm form(*s);
        GradeFromCompositionDialog d(form);
        type_analysis(d, analysis_42CrMo4);
        d.range_from->setText(example("42CrMo4.gam"));
        QVERIFY2(d.generate(), qPrintable(d.problems->text()));
        varkon::GradeTable range{};
        varkon::Composition ignored{};
        varkon::read_grade_file(example("42CrMo4.gam").toStdString(), 1, 150, range, ignored);
        // EN 10083-3 limits of chromium as the example grade holds them.
        QCOMPARE((*d.grade())[3 * varkon::Cr - 2], 0.90);
        QCOMPARE((*d.grade())[3 * varkon::Cr - 1], 1.20);
        for (int e = 1; e <= 10; ++e) {
            QCOMPARE((*d.grade())[varkon::minimum_item(e)], range[varkon::minimum_item(e)]);
            QCOMPARE((*d.grade())[varkon::maximum_item(e)], range[varkon::maximum_item(e)]);
        }
    }

    void refuses_bad_input_naming_the_field_data() {
        QTest::addColumn<int>("element");  // 0: the grain size field
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        QTest::newRow("not a number") << int(varkon::Cr) << "1.0x"
                                      << "Cr: '1.0x' is not a number";
        QTest::newRow("above 100 %") << int(varkon::Mn) << "150"
                                     << "content of Mn (150 %) lies outside 0-100 %";
        QTest::newRow("negative") << int(varkon::Ni) << "-0.1"
                                  << "content of Ni";
        QTest::newRow("sum above 100 %") << int(varkon::Cr) << "99.9"
                                         << "contents sum to 101.54 %, above 100 %";
        QTest::newRow("grain size too large") << 0 << "16"
                                              << "Grain size (ASTM): '16'";
        QTest::newRow("grain size not a number") << 0 << "seven"
                                                 << "Grain size (ASTM): 'seven'";
    }
    void refuses_bad_input_naming_the_field() {
        QFETCH(int, element);
        QFETCH(QString, text);
        QFETCH(QString, named);
        auto s = fresh_state();
        TestForm form(*s);
        QTemporaryDir dir;
        GradeFromCompositionDialog d(form);
        const QString file = dir.filePath(QStringLiteral("refused.gam"));
        d.choose_file = [&](const QString&, const QString&, bool) { return file; };
        type_analysis(d, analysis_42CrMo4);
        QVERIFY(d.generate());
        const varkon::GradeTable before = *d.grade();
        QChart* shown = d.diagram->chart();

        QLineEdit* field = element == 0 ? d.grain_size : d.contents[static_cast<std::size_t>(element - 1)];
        field->setText(text);
        QVERIFY(!d.generate());
        QVERIFY2(d.problems->text().contains(named), qPrintable(d.problems->text()));
        QCOMPARE(*d.grade(), before);
        QCOMPARE(d.diagram->chart(), shown);
        QVERIFY(!d.save());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!s->grade_loaded);
    }

    void save_writes_the_grade_and_opens_it() {
        auto s = fresh_state();
        TestForm form(*s);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("heat.gam"));
        GradeFromCompositionDialog d(form);
        type_analysis(d, analysis_42CrMo4);
        d.contents[varkon::Cu - 1]->setText(QStringLiteral("0.14"));
        d.grain_size->setText(QStringLiteral("8"));

        // Cancelled: nothing written, nothing opened.
        d.choose_file = [](const QString&, const QString&, bool) { return QString(); };
        QVERIFY(!d.save());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!s->grade_loaded);

        d.choose_file = [&](const QString&, const QString&, bool) { return file; };
        QVERIFY2(d.save(), qPrintable(d.problems->text()));
        varkon::GradeTable written{};
        varkon::Composition composition{};
        varkon::read_grade_file(file.toStdString(), 1, 150, written, composition);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().toStdString(), varkon::format_grade_text(file.toStdString(), 1, 150, *d.grade()));
        QCOMPARE(written[varkon::grain_size_item], 8.0);
        QCOMPARE(composition[varkon::Cu], 0.14);
        QVERIFY(form.messages.empty());
        QVERIFY(s->grade_loaded);
        QCOMPARE(s->grade_data, written);
        QCOMPARE(form.Edit16->text(), file);
        QCOMPARE(form.Edit6->text().toDouble(), 1.05);

        // Saved only: the window keeps its grade.
        const QString other = dir.filePath(QStringLiteral("other.gam"));
        d.choose_file = [&](const QString&, const QString&, bool) { return other; };
        d.open_after_save->setChecked(false);
        d.contents[varkon::C - 1]->setText(QStringLiteral("0.35"));
        QVERIFY(d.save());
        QVERIFY(QFile::exists(other));
        QCOMPARE(form.Edit16->text(), file);
        QCOMPARE(s->composition[varkon::C], 0.42);
    }

    void the_grade_menu_opens_both_dialogs() {
        auto s = fresh_state();
        TestForm form(*s);
        for (const char* name : {"new_grade_from_composition", "jominy_test"}) {
            auto* action = form.findChild<QAction*>(QString::fromLatin1(name));
            QVERIFY2(action, name);
            QString shown;
            QTimer::singleShot(0, &form, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog) return;
                shown = QString::fromLatin1(dialog->metaObject()->className());
                static_cast<QDialog*>(dialog)->reject();
            });
            action->trigger();
            QCOMPARE(shown,
                     QString::fromLatin1(std::string_view(name) == "jominy_test" ? "JominyDialog"
                                                                                 : "GradeFromCompositionDialog"));
        }
    }

    void starts_from_the_open_grade() {
        auto s = fresh_state();
        TestForm form(*s);
        QVERIFY(form.open_grade(example("C45.gam")));
        GradeFromCompositionDialog d(form);
        QCOMPARE(d.contents[varkon::C - 1]->text().toDouble(), 0.45);
        QCOMPARE(d.contents[varkon::Mn - 1]->text().toDouble(), 0.65);
        QVERIFY(d.contents[varkon::V - 1]->text().isEmpty());
    }
};

QTEST_MAIN(TestGradeFromComposition)
#include "test_grade_from_composition.moc"
