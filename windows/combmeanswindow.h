#pragma once

// The combining-means calculator. The user types one mean, SEM and n at a time; Enter adds the entry to the
// current dataset through the mean combiner and shows the running combined values, Store closes the dataset
// and lists its combined values. The window keeps no data of its own: every value goes to the data store it
// was given (the application gives it core::Module1), and the fields and lists only show what was typed and
// what the combiner returned.

#include "windows/calculatorwindow.h"

#include <array>

class NumbersOnlyEditField;
class QComboBox;
class QLabel;
class QLineEdit;
class RecordList;
class QPushButton;
class UserDialogs;

class CombMeansWindow : public CalculatorWindow
{
    Q_OBJECT

public:
    CombMeansWindow(UserDialogs &dialogs, core::DataStore &store, QWidget *parent = nullptr);

    // The Open event: sizes and places the window, focuses the mean field and starts dataset 1. Call it once,
    // after the menu bar is installed, so the content area comes out at its full size below the bar.
    void Open();

    // Controls, in creation (= tab) order.
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *StaticText6 = nullptr;
    QLabel *StaticText7 = nullptr;
    std::array<NumbersOnlyEditField *, 3> NumberEditField{}; // typed mean, SEM, n
    std::array<QLineEdit *, 3> CombEditField{};              // combined mean, SEM, N
    QPushButton *BevelButton2 = nullptr;                     // Store
    QLabel *StaticText8 = nullptr;
    QComboBox *PopupMenu1 = nullptr;    // decimal places
    QPushButton *PushButton1 = nullptr; // Enter, the default button
    RecordList *ListBox1 = nullptr;     // entered data
    RecordList *ListBox2 = nullptr;     // one row per stored dataset

public slots:
    void PushButton1_Action();
    void BevelButton2_Action();
    void PopupMenu1_Change();

protected:
    TableTarget tableTarget() const override;
    void enterTableStep(const TableStep &step) override;
};
