#include "ui/windowplacement.h"

#include "core/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// The window manager's frame around the window: its own once it is shown, otherwise that of another
// window of the program, since one window manager frames them alike. None without a window manager.
QMargins FrameMargins(const QWidget *window)
{
    if (const QWindow *handle = window->windowHandle(); handle && handle->isVisible())
        return handle->frameMargins();
    for (const QWindow *other : QGuiApplication::topLevelWindows()) {
        const bool framed = other->type() == Qt::Window || other->type() == Qt::Dialog;
        if (framed && other->isVisible() && !other->frameMargins().isNull())
            return other->frameMargins();
    }
    return {};
}

// Fits a window larger than the room its frame leaves on the screen's available area.
void FitToScreen(QWidget *window, const FitToRoom &fit)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!fit || !screen)
        return;
    const QSize room = screen->availableGeometry().size().shrunkBy(FrameMargins(window));
    if (room.isValid() && (window->width() > room.width() || window->height() > room.height()))
        fit(room);
}

void KeepOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(window);
    // A window's pos() is its frame's top-left, as move() set it.
    const core::ScreenPoint placed{window->x(), window->y()};
    const core::ScreenPoint kept = core::KeptInside(placed, window->width() + frame.left() + frame.right(),
                                                    window->height() + frame.top() + frame.bottom(),
                                                    {area.x(), area.y(), area.width(), area.height()});
    if (kept != placed)
        window->move(static_cast<int>(kept.x), static_cast<int>(kept.y));
}

// Checks the window once more when it is first exposed: by then a window manager has framed it.
class FirstExposeCheck : public QObject
{
public:
    FirstExposeCheck(QWidget *window, FitToRoom fit)
        : QObject(window), m_window(window), m_fit(std::move(fit))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget's platform window exists from its first Show on; it receives the expose events.
        if (watched == m_window && event->type() == QEvent::Show) {
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(this);
        } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
                   m_window->windowHandle()->isExposed()) {
            FitToScreen(m_window, m_fit);
            KeepOnScreen(m_window);
            m_window->removeEventFilter(this);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    FitToRoom m_fit;
};

} // namespace

void PlaceWindow(QWidget *window, int w, int h, FitToRoom fit)
{
    FitToScreen(window, fit);
    // The screen is read afresh for each coordinate.
    const auto screenSize = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry().size() : QSize();
    };
    const auto left = core::CentredOffset(screenSize().width(), w);
    const auto top = core::CentredOffset(screenSize().height(), h);
    window->move(static_cast<int>(left), static_cast<int>(top));
    KeepOnScreen(window);
    new FirstExposeCheck(window, std::move(fit));
}
