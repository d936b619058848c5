#pragma once

// What a screen reader learns of a record list: a list whose items are its rows, each named by its whole
// text (also where the list shows it cut with "…"). Qt would present the one-column table as a table, with
// a header cell "1" for its hidden headers and a "Toggle" action on every row; the rows here have no
// actions, since selecting a row does nothing.
//
// An item's interface is made when a screen reader first asks for the row and kept until the list goes.
// Rows are only ever added at the end, so a row keeps its index and its text for the life of the list.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class QObject;
class QString;
class RecordList;

class RecordListAccessible : public QAccessibleWidget
{
public:
    explicit RecordListAccessible(RecordList *list);
    ~RecordListAccessible() override;

    // The factory Qt asks for an interface; installed once at application start-up.
    static QAccessibleInterface *Create(const QString &className, QObject *object);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    RecordList *list() const;

    mutable QHash<int, QAccessible::Id> m_rows; // row -> registered item interface
};
