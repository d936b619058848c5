#include "ui/appearance.h"

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPalette>
#include <QStringList>
#include <QWidget>

QFont CalculatorFont(int pixelSize)
{
    QFont font;
    // fonts-dejavu-extra on Debian; Liberation Sans Narrow (fonts-liberation) is as narrow.
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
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

void ApplyLightPalette(QWidget *widget, const QColor &window)
{
    const QPalette palette = LightPalette(window);
    widget->setPalette(palette);
    // Menus are windows of their own: they draw on the light button colour, not on the calculator's yellow.
    const QPalette menus = LightPalette(palette.color(QPalette::Button));
    for (QMenu *menu : widget->findChildren<QMenu *>())
        menu->setPalette(menus);
}
