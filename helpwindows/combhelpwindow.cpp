/*
 * Builds the fixed-size help window on combining means and SEMs: the combining text above, then
 * the Formula picture in a well that screen readers describe through FormulaText.
 */
#include "helpwindows/combhelpwindow.h"

#include "helpwindows/helptexts.h"
#include "helpwindows/pictures.h"

#include <QRect>

CombHelpWindow::CombHelpWindow()
    : DocWindow({"CombHelpWindow", QStringLiteral("Combining means and SEMs"), QSize(503, 472)})
{
    addStaticText(QRect(15, 7, 473, 93), CombHelpText());
    addImageWell(QRect(10, 106, 468, 346), Picture(QStringLiteral("Formula.jpg")),
                 QStringLiteral("Formulas for the combined mean, SEM and N"),
                 FormulaText(QStringLiteral("Formula.jpg")));
}
