#pragma once

// What a widget draws as text, read from its painting rather than from its model: each run of text it
// hands to the painter, where it goes, and the clip it is drawn under. A style cuts and breaks a list's
// rows as it draws them, and this is where the result can be seen without comparing pixels.

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

struct DrawnText
{
    QString text;
    QRectF rect; // where the run lies, in the widget's coordinates: its advance wide, ascent + descent high
    QRectF clip; // the part of the widget it may show in; the widget's whole rectangle when not clipped
};

// The runs of text the widget and its children draw when rendered, in the order they are drawn.
QList<DrawnText> DrawnTexts(QWidget *widget);
