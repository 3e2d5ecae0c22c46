#include "ui_font.h"

#include <QStringList>

namespace morvik {

QFont uiFont()
{
    // A Song face first: it has the compact line spacing (one em) the layout was
    // drawn for. The Hei face is the fallback when it is missing.
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    return font;
}

}  // namespace morvik
