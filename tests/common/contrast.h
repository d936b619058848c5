#pragma once

// Text contrast measured from grabbed pixels, as WCAG 2 defines it: (L1 + 0.05) / (L2 + 0.05) of the two
// relative luminances. Also the palettes of a light and of a dark desktop, to measure under.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPalette>

#include <cmath>

namespace contrast {

inline double Luminance(const QColor &colour)
{
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double Ratio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The most frequent colour of the picture.
inline QColor Background(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgb(most);
}

// Contrast of the picture's text against its background: the most frequent colour is the background and
// the pixel that stands out most from it is taken as the text's colour (a glyph's stem, where
// anti-aliasing leaves the text's own colour). 1.0 for a picture with no text.
inline double TextContrast(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QColor background = Background(image);
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = qMax(best, Ratio(background, QColor::fromRgb(image.pixel(x, y))));
    return best;
}

// A dark desktop theme of the kind KDE's Breeze Dark or a dark Fusion palette gives: light grey text on
// dark grey, in every colour group.
inline QPalette DarkDesktopPalette()
{
    QPalette dark(QColor(49, 54, 59), QColor(42, 46, 50));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(42, 46, 50));
        dark.setColor(group, QPalette::WindowText, QColor(210, 212, 214));
        dark.setColor(group, QPalette::Base, QColor(27, 30, 32));
        dark.setColor(group, QPalette::AlternateBase, QColor(35, 38, 41));
        dark.setColor(group, QPalette::Text, QColor(252, 252, 252));
        dark.setColor(group, QPalette::Button, QColor(49, 54, 59));
        dark.setColor(group, QPalette::ButtonText, QColor(252, 252, 252));
        dark.setColor(group, QPalette::ToolTipBase, QColor(49, 54, 59));
        dark.setColor(group, QPalette::ToolTipText, QColor(252, 252, 252));
        dark.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        dark.setColor(group, QPalette::HighlightedText, QColor(252, 252, 252));
        dark.setColor(group, QPalette::PlaceholderText, QColor(161, 169, 177));
    }
    return dark;
}

} // namespace contrast
