#include "helpwindows/aboutwindow.h"

#include "core/version.h"
#include "helpwindows/pictures.h"

#include <QPainter>

AboutWindow::AboutWindow()
    : DocWindow({"AboutWindow", QStringLiteral("About TarvaneX"), QSize(200, 118), Buttons::Close, false,
                 QSize(268, 157)})
{
    m_backdrop = Picture(QStringLiteral("Splash.jpg"));
    // The picture is all the window shows; this is what a screen reader says of it.
    setAccessibleDescription(QStringLiteral("Tarvane, ") + QString::fromLatin1(core::kVersionLabel));
}

void AboutWindow::paintEvent(QPaintEvent *)
{
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), m_backdrop); // drawn at its own density: 200 x 118 points
}
