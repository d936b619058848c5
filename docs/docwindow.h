#pragma once

// Common ground of the About window and the three help windows: top-level windows that only display.
// Each has a close button and no zoom or full-screen button; help windows can also be minimised. Every
// control keeps its distances to all four window edges when the window is resized (only the user guide
// can be), and the window deletes itself when closed, so the next request builds and places a fresh one.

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

private:
    struct Anchor
    {
        QWidget *control;
        QMargins edges; // distances to the left, top, right and bottom window edges; negative = beyond
    };

    void anchor(QWidget *control);

    std::optional<QSize> m_placement;
    std::vector<Anchor> m_anchors;
};
