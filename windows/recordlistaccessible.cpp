/*
 * Gives screen readers a list role for a RecordList, whose children are row interfaces made lazily
 * and cached by row index. Each row interface is registered with QAccessible and deleted when the
 * list's interface goes. A row reads its text and position from the list's item in column 0. It
 * holds the list through a QPointer, so it reports itself invalid once the list is destroyed.
 */
#include "windows/recordlistaccessible.h"

#include "windows/recordlist.h"

#include <QPointer>
#include <QWindow>

namespace {

// One row of a record list: read-only text, with nothing to press or toggle.
class RecordRowAccessible : public QAccessibleInterface
{
public:
    RecordRowAccessible(RecordList *list, int row) : m_list(list), m_row(row) {}

    int row() const { return m_row; }
    const RecordList *list() const { return m_list; }

    // A destroyed list clears the QPointer; a row index at or past the row count has no item to
    // describe.
    bool isValid() const override { return m_list && m_row < m_list->rowCount(); }
    // A row has no QObject of its own; the table item behind it is not one.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // Only the name is answered: a row has no description, value or help text.
        if (kind != QAccessible::Name || !isValid())
            return {};
        const QTableWidgetItem *item = m_list->item(m_row, 0);
        return item ? item->text() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = m_list->visualRect(m_list->model()->index(m_row, 0));
        // visualRect is in viewport coordinates, and accessibility expects screen coordinates.
        return {m_list->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = m_list->model()->index(m_row, 0);
        // The arrow keys move through the rows of a focused list.
        state.focusable = true;
        state.focused = m_list->hasFocus() && m_list->currentIndex() == index;
        state.invisible = !m_list->isVisible();
        // A row scrolled out of the viewport stays valid but is reported offscreen.
        state.offscreen = !m_list->viewport()->rect().intersects(m_list->visualRect(index));
        return state;
    }

private:
    QPointer<RecordList> m_list;
    int m_row;
};

} // namespace

RecordListAccessible::RecordListAccessible(RecordList *list) : QAccessibleWidget(list, QAccessible::List) {}

RecordListAccessible::~RecordListAccessible()
{
    // Each registered row interface is owned by QAccessible until deleted by its id, so the list's
    // interface releases every one it made.
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *RecordListAccessible::Create(const QString &className, QObject *object)
{
    // Only RecordList's own class name is answered; any other widget is left to other factories.
    if (className != QLatin1String(RecordList::staticMetaObject.className()))
        return nullptr;
    auto *list = qobject_cast<RecordList *>(object);
    return list ? new RecordListAccessible(list) : nullptr;
}

RecordList *RecordListAccessible::list() const
{
    return static_cast<RecordList *>(widget());
}

int RecordListAccessible::childCount() const
{
    return list()->rowCount();
}

QAccessibleInterface *RecordListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Reusing the cached id gives the same interface for a row each time, e.g. child(3) asked
    // twice returns one pointer.
    if (const auto it = m_rows.constFind(index); it != m_rows.cend())
        return QAccessible::accessibleInterface(*it);
    auto *row = new RecordRowAccessible(list(), index);
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int RecordListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const RecordRowAccessible *>(child);
    // The cast rejects interfaces of other kinds, and a row of another list answers -1.
    return row && row->list() == list() && row->isValid() ? row->row() : -1;
}

QAccessibleInterface *RecordListAccessible::childAt(int x, int y) const
{
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    // Points outside the viewport, such as on the scroll bar, hit no row.
    if (!list()->viewport()->rect().contains(point))
        return nullptr;
    const QModelIndex index = list()->indexAt(point);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *RecordListAccessible::focusChild() const
{
    const QModelIndex current = list()->currentIndex();
    // The current row counts as focused only while the list itself has focus.
    return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}
