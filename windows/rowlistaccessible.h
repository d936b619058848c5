#pragma once

// What a screen reader learns of a record list and of the Decimal places pop-up's list: a list whose items
// are its rows, each named by its whole text (also where a record list shows it on more lines). Qt would
// present a record list, a one-column table, as a table, with a header cell "1" for its hidden headers,
// and gives every row of a list or table a "Toggle" action. Toggling a record list's row does nothing, and
// toggling a pop-up row selects it in the open list without choosing it, so the rows here have no actions:
// the keys choose a pop-up's row (arrows, Return), as they do for everyone. The pop-up's chosen row is its
// list's selected item.
//
// An item's interface is made when a screen reader first asks for the row and kept until the list goes.
// Rows are only ever added at the end of a record list, and the pop-up's rows never change, so a row keeps
// its index and its text for the life of the list.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class QAbstractItemView;
class QObject;
class QString;

class RowListAccessible : public QAccessibleWidget
{
public:
    explicit RowListAccessible(QAbstractItemView *view);
    ~RowListAccessible() override;

    // The factory Qt asks for an interface; installed once at application start-up. It answers for record
    // lists and for the list a DecimalPlacesPopup opens, and leaves every other widget to Qt.
    static QAccessibleInterface *Create(const QString &className, QObject *object);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    QAbstractItemView *view() const;

    mutable QHash<int, QAccessible::Id> m_rows; // row -> registered item interface
};
