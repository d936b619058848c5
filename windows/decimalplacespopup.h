#pragma once

// The calculators' Decimal places pop-up: a combo box that a screen reader announces by what it is, the
// label beside it ("Decimal places"), with the chosen row as its value. Qt's own interface for a combo box
// on Linux gives its current row ("3") as its name, which a screen reader then reads in place of the
// label's text wherever it does not follow the label relation.

#include <QComboBox>

class DecimalPlacesPopup : public QComboBox
{
    Q_OBJECT

public:
    explicit DecimalPlacesPopup(QWidget *parent = nullptr);
};
