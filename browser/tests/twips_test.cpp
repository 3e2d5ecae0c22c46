/*
 * Qt test cases for the twips/pixel conversion. A data table checks that twipsToPixels rounds
 * exact halves to the even neighbour, for positive and negative values and at several factors. A
 * loop checks that whole pixels survive a round trip through twips. A widget check confirms that
 * an unshown widget gets the same positive factor as the primary screen.
 */
#include "browser/twips.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace morvik {

class TwipsTest : public QObject {
    Q_OBJECT
private slots:
    void toPixelsRoundsHalvesToEven_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("pixels");
        QTest::newRow("7.5 up to even 8") << 7.5 << 1.0 << 8;
        QTest::newRow("8.5 down to even 8") << 8.5 << 1.0 << 8;
        QTest::newRow("22.5/15 = 1.5 up to 2") << 22.5 << 15.0 << 2;
        QTest::newRow("37.5/15 = 2.5 down to 2") << 37.5 << 15.0 << 2;
        QTest::newRow("-7.5 to -8") << -7.5 << 1.0 << -8;
        QTest::newRow("-8.5 to -8") << -8.5 << 1.0 << -8;
        QTest::newRow("-37.5/15 = -2.5 to -2") << -37.5 << 15.0 << -2;
        QTest::newRow("below a half rounds down") << 157.4 << 15.0 << 10;
        QTest::newRow("above a half rounds up") << 142.6 << 15.0 << 10;
        QTest::newRow("zero") << 0.0 << 15.0 << 0;
        QTest::newRow("whole pixels") << 570.0 << 15.0 << 38;
        QTest::newRow("120 dpi factor 12") << 30.0 << 12.0 << 2;  // 2.5 to even
    }
    void toPixelsRoundsHalvesToEven()
    {
        QFETCH(double, twips);
        QFETCH(double, factor);
        QFETCH(int, pixels);
        QCOMPARE(twipsToPixels(twips, factor), pixels);
    }

    void pixelsRoundTripThroughTwips()
    {
        // 1440/144 is 10, the factor for 144 dpi. Every product of these whole pixels and factors
        // is an exact double, so comparing with px * factor can demand exact equality.
        for (double factor : {15.0, 12.0, 1440.0 / 144.0}) {
            for (int px : {-3, 0, 1, 38, 657}) {
                QCOMPARE(pixelsToTwips(px, factor), px * factor);
                QCOMPARE(twipsToPixels(pixelsToTwips(px, factor), factor), px);
            }
        }
    }

    void factorComesFromTheScreen()
    {
        // The widget is never shown, so the comparisons below expect it to report the primary
        // screen's factors.
        QWidget widget;
        const TwipsPerPixel tpp = twipsPerPixel(&widget);
        const TwipsPerPixel primary = twipsPerPixel();
        QVERIFY(tpp.x > 0 && tpp.y > 0);
        QCOMPARE(tpp.x, primary.x);
        QCOMPARE(tpp.y, primary.y);
    }
};

}  // namespace morvik

QTEST_MAIN(morvik::TwipsTest)
#include "twips_test.moc"
