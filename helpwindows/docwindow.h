#pragma once

// Common ground of the About window and the three help windows: top-level windows that only display.
// Each has a close button and no zoom or full-screen button; help windows can also be minimised. Every
// control keeps its distances to all four window edges when the window is resized (only the user guide
// can be), and the window deletes itself when closed, so the next request builds and places a fresh one.
// A help window larger than the screen (1024 x 600 at twice the scale) shows its page in a scroll area
// that fills the window and takes the keyboard: the arrows and Page Up and Down scroll it, as do the
// scroll bars and the wheel.

#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPixmap;
class QRect;
class QResizeEvent;
class QScrollArea;

class DocWindow : public QWidget
{
    Q_OBJECT

public:
    // Places the window on the primary screen: centred by its placement constants when it has them, by its
    // current size otherwise. The caller shows it.
    void Open();

protected:
    enum class Buttons { Close, CloseAndMinimise };

    struct Setup
    {
        const char *objectName;
        QString title;
        QSize size; // points
        Buttons buttons = Buttons::CloseAndMinimise;
        bool resizable = false;
        std::optional<QSize> placement = {}; // none: centred by its own size
    };

    // Esc and Ctrl+W close the window, as they close a dialog or a document.
    explicit DocWindow(const Setup &setup);

    // A word-wrapped, plain, black label named StaticText1; its text is shown with line breaks for "\r".
    QLabel *addStaticText(const QRect &geometry, const QString &text);
    // A label named ImageWell1 showing the picture; a null picture leaves the well empty. For screen readers
    // the name says what the picture is and the description gives what it shows, such as its formulas.
    QLabel *addImageWell(const QRect &geometry, const QPixmap &picture, const QString &name,
                         const QString &description);

    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Anchor
    {
        QWidget *control;
        QMargins edges; // distances to the left, top, right and bottom window edges; negative = beyond
    };

    void anchor(QWidget *control);
    // Gives every control its place in a page (the window, or the page in the scroll area) of this size.
    void placeControls(QSize page);
    // Moves the controls onto a page of the window's size in a scroll area, once, and sizes the window to
    // show as much of it as `room` allows.
    void fitToRoom(QSize room);

    std::optional<QSize> m_placement;
    std::vector<Anchor> m_anchors;
    QScrollArea *m_scroller = nullptr; // only on a screen too small for the window
};
