#include "ui/appearance.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <optional>

QFont CalculatorFont(int pixelSize)
{
    QFont font;
    // fonts-dejavu-extra on Debian; where it is missing, a narrow sans is at least as narrow.
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                      QStringLiteral("Nimbus Sans Narrow"), QStringLiteral("Arial Narrow")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QFont NarrowCalculatorFont(int pixelSize)
{
    QFont font;
    // Liberation's and URW's narrow sans have the same widths (Arial Narrow's and Helvetica Narrow's).
    font.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Nimbus Sans Narrow"),
                      QStringLiteral("Arial Narrow")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

QPalette LightPalette(const QColor &window)
{
    // Fusion's light grey for buttons; the constructor derives the light, dark and mid shades that styles
    // draw bevels with, and the disabled colour group.
    const QColor button(239, 239, 239);
    QPalette palette(button, window);
    // Darker than Fusion's (48, 140, 198), under which white selected text has only 3.7:1.
    const QColor highlight(38, 100, 160);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? QColor(120, 120, 120) : QColor(Qt::black));
        palette.setColor(group, QPalette::Base, disabled ? button : QColor(Qt::white));
        palette.setColor(group, QPalette::AlternateBase, QColor(247, 247, 247));
        palette.setColor(group, QPalette::Text, disabled ? QColor(120, 120, 120) : QColor(Qt::black));
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? QColor(120, 120, 120) : QColor(Qt::black));
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, disabled ? QColor(145, 145, 145) : highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 220));
        palette.setColor(group, QPalette::ToolTipText, Qt::black);
        palette.setColor(group, QPalette::PlaceholderText, QColor(110, 110, 110));
        palette.setColor(group, QPalette::Link, QColor(0, 0, 238));
        palette.setColor(group, QPalette::LinkVisited, QColor(82, 24, 139));
    }
    return palette;
}

QColor LightWindowColour()
{
    return {239, 239, 239};
}

namespace {

// The windows that have their own look; their widgets and pop-ups follow them. A set, not a dynamic
// property: Qt looks a property up by name through every property of the class first, and this is asked
// for each widget on the way up from every widget polished, shown or moved.
QSet<const QWidget *> &OwnLookWindows()
{
    static QSet<const QWidget *> windows;
    return windows;
}

bool IsPopup(const QWidget *widget)
{
    return widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
}

// Whether the widget belongs to a window with its own look: a child of one, or a pop-up opened from one.
// Any other window on the way, such as a message box parented to a calculator, keeps the desktop's look.
bool BelongsToOwnLook(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (OwnLookWindows().contains(widget))
            return true;
        if (widget->isWindow() && !IsPopup(widget))
            return false;
    }
    return false;
}

// Gives each widget of a window with its own look the Fusion style as the widget is polished (before the
// style first sizes or draws it) or moved into such a window, and keeps the light palette on their pop-ups
// (QComboBox hands its pop-up list the desktop's menu colours whenever its own palette changes).
class OwnLook : public QObject
{
public:
    static OwnLook &Instance()
    {
        static QPointer<OwnLook> look;
        if (!look)
            look = new OwnLook(QCoreApplication::instance());
        return *look;
    }

    QStyle *style() const { return m_style; }

    void apply(QWidget *widget) const
    {
        if (widget->style() != m_style)
            widget->setStyle(m_style);
        if (IsPopup(widget->window())) {
            // Menus and lists draw on the light grey, not on a calculator's yellow. Set on each widget of
            // the pop-up: a pop-up list draws its rows in the desktop's menu colours wherever its palette
            // only inherits a colour.
            const QPalette &light = popupPalette();
            if (!widget->testAttribute(Qt::WA_SetPalette) || widget->palette() != light)
                widget->setPalette(light);
        }
    }

    void applyToTree(QWidget *root) const
    {
        apply(root);
        for (QWidget *child : root->findChildren<QWidget *>())
            if (BelongsToOwnLook(child))
                apply(child);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::ParentChange:
        case QEvent::PaletteChange:
        case QEvent::Show:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool again = event->type() == QEvent::PaletteChange || event->type() == QEvent::Show;
        if ((again && !IsPopup(widget->window())) || !BelongsToOwnLook(widget))
            return false;
        if (event->type() == QEvent::ParentChange)
            applyToTree(widget);
        else
            apply(widget);
        return false;
    }

private:
    // Made once, when the first pop-up is polished: every menu and list of every window takes the same one.
    const QPalette &popupPalette() const
    {
        if (!m_popupPalette)
            m_popupPalette = LightPalette(LightWindowColour());
        return *m_popupPalette;
    }

    explicit OwnLook(QObject *application) : QObject(application)
    {
        m_style = QStyleFactory::create(QStringLiteral("Fusion"));
        m_style->setParent(this);
        application->installEventFilter(this);
    }

    QStyle *m_style = nullptr;
    mutable std::optional<QPalette> m_popupPalette;
};

} // namespace

void UseOwnLook(QWidget *window, const QColor &windowColour)
{
    if (!OwnLookWindows().contains(window)) {
        OwnLookWindows().insert(window);
        QObject::connect(window, &QObject::destroyed, [window] { OwnLookWindows().remove(window); });
    }
    window->setPalette(LightPalette(windowColour));
    OwnLook::Instance().applyToTree(window);
}

QStyle *OwnStyle()
{
    return OwnLook::Instance().style();
}
