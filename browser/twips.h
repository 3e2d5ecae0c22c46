#pragma once

class QWidget;

namespace morvik {

// Window and control geometry is kept in twips (1/1440 inch); the grid's hit tests
// and cell rectangles work in pixels. One factor per axis converts between them.
struct TwipsPerPixel {
    double x = 15.0;
    double y = 15.0;
};

// 1440 / logical dots per inch of the screen that shows the widget (or of the
// primary screen when the widget is null or not yet shown).
TwipsPerPixel twipsPerPixel(const QWidget* widget = nullptr);

// Rounds to the nearest whole pixel, halves to the even neighbour.
int twipsToPixels(double twips, double twipsPerPixel);

double pixelsToTwips(double pixels, double twipsPerPixel);

}  // namespace morvik
