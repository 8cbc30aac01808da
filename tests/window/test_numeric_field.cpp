// What the toolkit's text adds to the number rules (tested in
// tests/model/number_text_test.cpp): blanks of every kind around a QString and
// the minus sign U+2212, read as the Studies page and `varkon report` read them.
#include <QTest>

#include "model/core/number_text.h"
#include "window/numeric_field.h"

class NumericFieldTest : public QObject {
    Q_OBJECT

private slots:
    void reads_the_toolkits_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<double>("value");

        QTest::newRow("blanks around") << " 2,5 " << true << 2.5;
        QTest::newRow("tab and line end") << "\t1e3\n" << true << 1000.0;
        QTest::newRow("no-break and em spaces") << QStringLiteral("\u00A0850\u2003") << true << 850.0;
        QTest::newRow("ideographic space") << QStringLiteral("\u30004.5") << true << 4.5;
        QTest::newRow("minus sign") << QStringLiteral("\u22125") << true << -5.0;
        QTest::newRow("minus sign in the exponent") << QStringLiteral("1e\u22123") << true << 1e-3;
        QTest::newRow("minus sign before a comma") << QStringLiteral("\u2212,5") << true << -0.5;

        QTest::newRow("blank inside") << "1 5" << false << 0.0;
        QTest::newRow("no-break space inside") << QStringLiteral("1\u00A05") << false << 0.0;
        QTest::newRow("two minus signs") << QStringLiteral("\u2212\u22125") << false << 0.0;
        QTest::newRow("hyphen and minus sign") << QStringLiteral("-\u22125") << false << 0.0;
        QTest::newRow("plus and minus sign") << QStringLiteral("+\u22125") << false << 0.0;
        QTest::newRow("minus sign last") << QStringLiteral("5\u2212") << false << 0.0;
        QTest::newRow("en dash") << QStringLiteral("\u20135") << false << 0.0;
        QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661") << false << 0.0;
        QTest::newRow("fullwidth digit") << QStringLiteral("\uFF11") << false << 0.0;
        QTest::newRow("blanks only") << QStringLiteral(" \u00A0 ") << false << 0.0;
    }

    void reads_the_toolkits_text() {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(double, value);
        const auto result = varkon::parse_decimal(varkon::number_text_of(text), varkon::DecimalMark::point_or_comma);
        QCOMPARE(result.has_value(), converts);
        if (converts) QCOMPARE(*result, value);
    }
};

QTEST_APPLESS_MAIN(NumericFieldTest)
#include "test_numeric_field.moc"
