#pragma once

// The style, type and colours of the calculator and help windows, kept in one place.
//
// The windows' layouts place and size every control in Qt's device-independent pixels, so the type is set
// in the same unit (QFont::setPixelSize): a 10 px list font keeps its proportion to a 186 px list on every
// desktop, and a scaled screen scales boxes and type together. A point size would grow with the desktop's
// dpi while the boxes do not.

class QColor;
class QFont;
class QPalette;
class QStyle;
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

// A narrow sans at the given pixel size, for a field whose number does not fit in the calculators' type
// (see FieldFitter): its digits are a fifth narrower than DejaVu Sans Condensed's. Liberation Sans Narrow
// (fonts-liberation) or Nimbus Sans Narrow (fonts-urw-base35, which a Debian desktop has for printing);
// without either, the desktop's sans, which the fitter measures like any other.
QFont NarrowCalculatorFont(int pixelSize);

// A complete light palette (every role, every colour group) on the given window colour: black text on
// white fields and lists, light buttons, a light menu bar and menus. The calculators' fixed colours and the
// help windows' black text stay readable whatever palette the desktop gives the application.
QPalette LightPalette(const QColor &window);

// The help and About windows' light grey.
QColor LightWindowColour();

// Gives a window of the program its own look, whatever style, platform theme or colour scheme the desktop
// selects: the Fusion style and the light palette on the given window colour, for the window and every
// widget in it, and for the pop-ups it opens (its menus, a pop-up list, a field's context menu, tooltips),
// now and whenever one is created later. The desktop's style would otherwise pad the small fixed-size
// fields until ordinary numbers are cut, and its dark colours would show through in pop-ups, which take
// neither style nor palette from their parent. Dialogs opened over the window (message boxes, file and
// print dialogs) keep the desktop's style and colours.
void UseOwnLook(QWidget *window, const QColor &windowColour);

// The style UseOwnLook gives; created with the first window, owned by the application object.
QStyle *OwnStyle();
