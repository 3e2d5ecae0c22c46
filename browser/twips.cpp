#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cfenv>
#include <cmath>

namespace morvik {

TwipsPerPixel twipsPerPixel(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return {1440.0 / screen->logicalDotsPerInchX(), 1440.0 / screen->logicalDotsPerInchY()};
}

int twipsToPixels(double twips, double factor)
{
    // nearbyint honours the current rounding mode; the default is to-nearest-even,
    // and nothing in the program changes it.
    return static_cast<int>(std::nearbyint(twips / factor));
}

double pixelsToTwips(double pixels, double factor)
{
    return pixels * factor;
}

}  // namespace morvik
