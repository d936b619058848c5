#pragma once

// The type and colours of the calculator and help windows, kept in one place.
//
// The windows' layouts place and size every control in Qt's device-independent pixels, so the type is set
// in the same unit (QFont::setPixelSize): a 10 px list font keeps its proportion to a 186 px list on every
// desktop, and a scaled screen scales boxes and type together. A point size would grow with the desktop's
// dpi while the boxes do not.

class QColor;
class QFont;
class QPalette;
class QWidget;

// The calculators' labels, fields and buttons. A condensed sans keeps a realistic result such as
// "12   306.2855 ± 1.5926  n = 1350" on one row of a 186 px list at 10 px.
inline constexpr int kCalculatorPixelSize = 12;
// A field whose text is wider than the field shrinks its type down to this size before it shows a mark
// that the text goes on; smaller digits are no longer read reliably.
inline constexpr int kSmallestFieldPixelSize = 9;

// The calculators' family at the given pixel size. Where the condensed family is not installed, a narrow
// one or the desktop's sans takes its place; fields and list rows then still show their start (see
// FieldFitter and the lists' tooltips).
QFont CalculatorFont(int pixelSize = kCalculatorPixelSize);

// A complete light palette (every role, every colour group) on the given window colour: black text on
// white fields and lists, light buttons, a light menu bar and menus. The calculators' fixed colours and the
// help windows' black text stay readable whatever palette the desktop gives the application.
QPalette LightPalette(const QColor &window);

// The help and About windows' light grey.
QColor LightWindowColour();

// Gives the widget the light palette; a top-level popup such as a menu does not take its parent's palette
// by itself, so menus below the widget get it too.
void ApplyLightPalette(QWidget *widget, const QColor &window);
