#include "ui/windowplacement.h"

#include "core/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void PlaceWindow(QWidget *window, int w, int h)
{
    // The screen is read afresh for each coordinate.
    const auto screenSize = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize();
    };
    const auto left = core::CentredOffset(screenSize().width(), w);
    const auto top = core::CentredOffset(screenSize().height(), h);
    window->move(static_cast<int>(left), static_cast<int>(top));
}
