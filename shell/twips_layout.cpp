/*
 * Converts a twips rectangle to pixels, scaling each edge by its own axis factor.
 */
#include "twips_layout.h"

namespace morvik {

QRect toPixels(const TwipsRect& r, TwipsPerPixel f)
{
    return QRect(twipsToPixels(r.left, f.x), twipsToPixels(r.top, f.y), twipsToPixels(r.width, f.x),
                 twipsToPixels(r.height, f.y));
}

}  // namespace morvik
