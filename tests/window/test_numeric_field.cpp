// The conversion of a numeric field's whole text, as a table.
#include <QTest>


#include "window/numeric_field.h"

class NumericFieldTest : public QObject {
    Q_OBJECT

private slots:
    void converts_whole_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<double>("value");

        QTest::newRow("integer") << "20" << true << 20.0;
        QTest::newRow("leading blanks") << "   850" << true << 850.0;
        QTest::newRow("plus sign") << "+5" << true << 5.0;
        QTest::newRow("minus sign") << "-0.5" << true << -0.5;
        QTest::newRow("point last") << "5." << true << 5.0;
        QTest::newRow("point first") << ".25" << true << 0.25;
        QTest::newRow("lone point") << "." << true << 0.0;
        QTest::newRow("signed lone point") << "-." << true << 0.0;
        QTest::newRow("exponent") << "1e5" << true << 1e5;
        QTest::newRow("signed exponent") << "2.5E-3" << true << 2.5e-3;
        QTest::newRow("exponent after point") << "3.e+2" << true << 300.0;
        QTest::newRow("exponent after lone point") << ".e7" << true << 0.0;
        QTest::newRow("decimal comma") << "2,5" << true << 2.5;
        QTest::newRow("comma first") << ",25" << true << 0.25;
        QTest::newRow("comma last") << "5," << true << 5.0;
        QTest::newRow("lone comma") << "," << true << 0.0;
        QTest::newRow("signed comma") << "-0,5" << true << -0.5;
        QTest::newRow("comma before exponent") << "1,5e3" << true << 1500.0;
        QTest::newRow("comma after blanks") << "  850,25" << true << 850.25;

        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << "  " << false << 0.0;
        QTest::newRow("lone minus") << "-" << false << 0.0;
        QTest::newRow("lone plus") << "+" << false << 0.0;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0;
        QTest::newRow("exponent sign without digits") << "1e-" << false << 0.0;
        QTest::newRow("letter after number") << "20x" << false << 0.0;
        QTest::newRow("trailing blank") << "20 " << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("two signs") << "--1" << false << 0.0;
        QTest::newRow("blank after sign") << "- 1" << false << 0.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        QTest::newRow("point then comma") << "1.2,3" << false << 0.0;
        QTest::newRow("comma then point") << "1,2.3" << false << 0.0;
        QTest::newRow("thousands comma and point") << "1,000.5" << false << 0.0;
        QTest::newRow("exponent alone") << "e5" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
        QTest::newRow("infinity word") << "inf" << false << 0.0;
        QTest::newRow("not a number word") << "nan" << false << 0.0;
        QTest::newRow("beyond a double") << "1e999" << false << 0.0;
    }

    void converts_whole_text() {
        QFETCH(QString, text);
        QFETCH(bool, converts);
        QFETCH(double, value);
        const auto result = varkon::field_number(text.toStdString());
        QCOMPARE(result.has_value(), converts);
        if (converts) QCOMPARE(*result, value);
    }
};

QTEST_APPLESS_MAIN(NumericFieldTest)
#include "test_numeric_field.moc"
