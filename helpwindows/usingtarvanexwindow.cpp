#include "helpwindows/usingtarvanexwindow.h"

#include "helpwindows/helptexts.h"

#include <QRect>

UsingTarvaneXWindow::UsingTarvaneXWindow()
    : DocWindow({"UsingTarvaneXWindow", QStringLiteral("Using TarvaneX"), QSize(500, 679),
                 Buttons::CloseAndMinimise, true})
{
    // Taller than the window on purpose: its last 35 points stay below the bottom edge at any size.
    addStaticText(QRect(20, 14, 480, 700), UserGuideText());
}
