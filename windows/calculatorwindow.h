#pragma once

// What the two calculator windows have in common: the frame, the yellow background with black-on-white
// fields and lists whatever the desktop theme, a content area of fixed size below the menu bar, placement,
// a default button that Return presses, and a close button that never closes. On a screen too small for
// the window (1024 x 600 at twice the scale), the content area scrolls below the menu bar: Tab brings each
// control into view, and the scroll bars and wheel reach the rest. The calculators keep no
// data of their own; they tell the application through dataChanged() whenever the data store changed.

#include "windows/tablepaste.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <span>

class NumbersOnlyEditField;
class QComboBox;
class QPushButton;
class TableRead;
class QScrollArea;
class UserDialogs;

namespace core {
struct DataStore;
}

class CalculatorWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum class Frame {
        Resizable, // with a full-screen button; the controls keep their places whatever the size
        FixedSize,
    };

    ~CalculatorWindow() override;

    // A table pasted into one of the window's entry fields (or a file dropped on the window): read on a
    // thread of its own while the window goes on answering, then refused whole with one message, or
    // entered row by row through the window's own actions once the user agrees. One table at a time: while
    // one is read, the window's action buttons are off, the cursor shows the program busy, and another
    // pasted or dropped table is refused with kStillReadingText.
    void enterTable(const QString &text);
    bool readingTable() const;
    // Drops the table being read, if any, before anything of it is entered: nothing is asked or changed.
    void cancelTableRead();

signals:
    // After every action that changed the data store, so the menu enabling can follow.
    void dataChanged();
    // After the user's own data changed: an entry, a Store, a calculation (not opening or a new setting),
    // so the application knows what a Quit would lose.
    void dataEntered();
    // The window system asked to close the window; the window itself stays open (the application quits).
    void closeRequested();
    // A table began or ended being read (read, cancelled, refused or asked about).
    void tableReadingChanged(bool reading);

protected:
    // The window reads and writes `store`, the application's data store.
    CalculatorWindow(UserDialogs &dialogs, core::DataStore &store, const QString &title, QSize contentSize,
                     Frame frame, QWidget *parent);

    // The area the controls are placed on, at absolute positions in points.
    QWidget *content() const;
    UserDialogs &dialogs() const;
    core::DataStore &dataStore() const;

    // Return and keypad Enter press this button, as in a dialog.
    void setDefaultButton(QPushButton *button);

    // The first step of Open: gives the content area its full size below the menu bar the application
    // installed, then places the window. Call it after the menu bar is in place.
    void sizeAndPlace();

    // Sets the shared decimal places from the pop-up's row. Nothing shown is reformatted.
    void takeDecimalPlaces(const QComboBox *popup);
    // The window's Decimal places pop-up, which is brought in line with the shared setting whenever the
    // window is shown, since the other calculator may have changed it meanwhile.
    void setDecimalPlacesPopup(QComboBox *popup);

    // Refuses an action whose input fields hold a number followed by other text ("45,25", "1,350"), which
    // would read as its first number: shows the message for the first such field, named by names[k], and
    // returns true. Nothing else happens.
    bool refuseMisreadNumber(std::span<NumbersOnlyEditField *const> fields, std::span<const QString> names);

    // Called at the end of a calculator's constructor: its entry fields hand pasted tables to enterTable(),
    // and files dropped anywhere on the window, fields included, are read as tables.
    void acceptTables();
    virtual TableTarget tableTarget() const = 0;
    // One step of an agreed table, done as the user would: fill the entry fields, press Enter, Store or
    // Calculate.
    virtual void enterTableStep(const TableStep &step) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int menuBarHeight(int width) const;
    // Puts the content area in a scroll area, once, and sizes the window to show as much of it as `room`
    // allows.
    void fitToRoom(QSize room);
    // Shows kStillReadingText and returns true while a table is read.
    bool refuseWhileReading();
    void startTableRead(TableRead *read);
    // The read has finished: its refusal, or its question and rows.
    void tableReadEnded(TableRead *read);
    void setTableReading(bool reading);

    UserDialogs &m_dialogs;
    core::DataStore &m_store;
    const QSize m_contentSize;
    const Frame m_frame;
    QWidget *m_area = nullptr;
    QScrollArea *m_scroller = nullptr; // only on a screen too small for the window
    QPushButton *m_defaultButton = nullptr;
    QComboBox *m_decimalPlacesPopup = nullptr;
    QPointer<TableRead> m_read; // the table being read; a child of the window
};
