#include "helpwindows/ratiohelpwindow.h"

#include "helpwindows/helptexts.h"
#include "helpwindows/pictures.h"

#include <QRect>

RatioHelpWindow::RatioHelpWindow()
    : DocWindow({"RatioHelpWindow", QStringLiteral("SEMs of ratios, products, sums & differences"),
                 QSize(624, 465)})
{
    // The well is created before the text, which also makes it first in the tab order.
    addImageWell(QRect(10, 106, 468, 346), Picture(QStringLiteral("formula2.jpg")),
                 QStringLiteral("Formulas for the SD and SEM of X/Y, X*Y, X+Y and X-Y"),
                 FormulaText(QStringLiteral("formula2.jpg")));
    addStaticText(QRect(11, 8, 593, 74), RatioHelpText());
}
