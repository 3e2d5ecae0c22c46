/*
 * Checks compareCellTexts against pairs of texts whose order a user would expect, each pair run
 * both ways. Numbers compare by value and come before other texts. Runs of digits inside a text
 * and year-first dates also compare by value. Where two values tie, the texts themselves decide.
 */
#include "browser/cell_text_order.h"

#include <QTest>

namespace morvik {

class CellTextOrderTest : public QObject {
    Q_OBJECT
private slots:
    void ordersAsAUserExpects_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");  // sign of compare(a, b)
        QTest::newRow("numbers by value, trailing blank") << "9 " << "10 " << -1;
        QTest::newRow("negative before fraction") << "-1" << "0.5" << -1;
        QTest::newRow("decimals by value") << "2.75" << "10.5" << -1;
        QTest::newRow("exponent is a number") << "1e3" << "999" << 1;
        QTest::newRow("empty before a number") << "" << "-5" << -1;
        QTest::newRow("single blank counts as empty") << " " << "a" << -1;
        QTest::newRow("numbers before other texts") << "100" << "abc" << -1;
        QTest::newRow("digit runs by value") << "a2" << "a10" << -1;
        QTest::newRow("year-first dates by date") << "2024-2-1" << "2024-10-1" << -1;
        QTest::newRow("date and time") << "2023-12-31 23:59:59" << "2024-01-01 00:00:00" << -1;
        QTest::newRow("longer text after its prefix") << "ab" << "abc" << -1;
        QTest::newRow("leading zeros after plain") << "x007" << "x7" << 1;
        // 10 and 10.0 have the same value, so the texts decide and "10" comes first.
        QTest::newRow("equal value, different text") << "10" << "10.0" << -1;
        QTest::newRow("equal texts") << "abc" << "abc" << 0;
        QTest::newRow("blank decides a tie") << "x" << "x " << -1;
        QTest::newRow("nan is a text") << "nan" << "5" << 1;
        QTest::newRow("chinese text after numbers") << "张三" << "12" << 1;
    }
    void ordersAsAUserExpects()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const int ab = compareCellTexts(a, b);
        // (x > 0) - (x < 0) maps any result to -1, 0 or 1, so compareCellTexts may return any
        // magnitude.
        QCOMPARE((ab > 0) - (ab < 0), order);
        const int ba = compareCellTexts(b, a);
        QCOMPARE((ba > 0) - (ba < 0), -order);  // the order is antisymmetric
    }
};

}  // namespace morvik

// No QApplication is created, since the comparisons need no widgets or event loop.
QTEST_APPLESS_MAIN(morvik::CellTextOrderTest)
#include "cell_text_order_test.moc"
