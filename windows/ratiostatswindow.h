#pragma once

// The two-variable calculator: mean, SEM and n of x and of y go in; X/Y, X*Y, X+Y and X-Y come out, each
// with its SD and SEM. Calculate shows the twelve results, lists the entered data and the results, and
// records the same lines in the data store's grOutputString (core::RecordBlock), from which the reports are
// made. The window keeps no data of its own: everything goes to the data store.

#include "windows/calculatorwindow.h"

#include <QString>

#include <array>
#include <string>
#include <vector>

class NumbersOnlyEditField;
class QComboBox;
class QLabel;
class QLineEdit;
class RecordList;
class QPushButton;
class UserDialogs;

class RatioStatsWindow : public CalculatorWindow
{
    Q_OBJECT

public:
    RatioStatsWindow(UserDialogs &dialogs, core::DataStore &store, QWidget *parent = nullptr);

    // Sizes and places the window, puts the cursor in the first entry field and switches the data store
    // to two-variable mode. Called once, after the menu bar is installed.
    void Open();

    // Controls, in creation (= tab) order.
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *StaticText6 = nullptr;
    QLabel *StaticText7 = nullptr;
    QLabel *StaticText8 = nullptr;
    QLabel *StaticText9 = nullptr;
    std::array<NumbersOnlyEditField *, 6> NumberEditField{}; // Mean1, SEM1, n1, Mean2, SEM2, n2
    QLabel *StaticText10 = nullptr;
    QComboBox *PopupMenu1 = nullptr; // decimal places, rows "0" to "4"
    QLineEdit *EditField9 = nullptr;
    QLineEdit *EditField10 = nullptr;
    QLineEdit *EditField11 = nullptr;
    QLineEdit *EditField12 = nullptr;
    QLineEdit *EditField13 = nullptr;
    QLineEdit *EditField14 = nullptr;
    QPushButton *PushButton1 = nullptr; // Calculate, the default button
    RecordList *ListBox1 = nullptr;     // entered data
    RecordList *ListBox2 = nullptr;     // summary of statistics
    QLabel *StaticText11 = nullptr;
    QLabel *StaticText12 = nullptr;
    QLabel *StaticText13 = nullptr;
    QLabel *StaticText14 = nullptr;
    QLineEdit *EditField15 = nullptr;
    QLineEdit *EditField16 = nullptr;
    QLineEdit *EditField17 = nullptr;
    QLabel *StaticText15 = nullptr;
    QLineEdit *EditField18 = nullptr;
    QLineEdit *EditField19 = nullptr;
    QLineEdit *EditField20 = nullptr;

    // The twelve result fields in the order the calculation gives them: X/Y, its SD and SEM, then the
    // same for X*Y, X+Y and X-Y.
    std::array<QLineEdit *, 12> resultFields() const;

public slots:
    void PushButton1_Action(); // Calculate
    void PopupMenu1_Change();  // decimal places

protected:
    TableTarget tableTarget() const override;
    void enterTableStep(const TableStep &step) override;

private:
    std::array<QString, 6> m_refusalNames; // "mean of X" ... "n of Y", in field order
};
