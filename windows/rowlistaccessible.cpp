#include "windows/rowlistaccessible.h"

#include "windows/decimalplacespopup.h"
#include "windows/recordlist.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPointer>
#include <QWindow>

namespace {

// The column a view shows its rows from: a pop-up's list shows the combo box's model column.
int ShownColumn(const QAbstractItemView *view)
{
    const auto *list = qobject_cast<const QListView *>(view);
    return list ? list->modelColumn() : 0;
}

QModelIndex RowIndex(const QAbstractItemView *view, int row)
{
    return view->model() ? view->model()->index(row, ShownColumn(view), view->rootIndex()) : QModelIndex();
}

int RowCount(const QAbstractItemView *view)
{
    return view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
}

// The combo box whose pop-up list the view is, or null.
QComboBox *PopupOf(const QAbstractItemView *view)
{
    return view->parent() ? qobject_cast<DecimalPlacesPopup *>(view->parent()->parent()) : nullptr;
}

// One row: read-only text, with nothing to press or toggle.
class RowAccessible : public QAccessibleInterface
{
public:
    RowAccessible(QAbstractItemView *view, int row) : m_view(view), m_popup(PopupOf(view)), m_row(row) {}

    int row() const { return m_row; }
    const QAbstractItemView *view() const { return m_view; }

    bool isValid() const override { return m_view && m_row < RowCount(m_view); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return RowIndex(m_view, m_row).data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = m_view->visualRect(RowIndex(m_view, m_row));
        return {m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex index = RowIndex(m_view, m_row);
        // The arrow keys move through the rows of a focused list.
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex() == index;
        // A pop-up's row that is chosen is its selected item, open or closed; a record list selects nothing.
        if (m_popup) {
            state.selectable = true;
            state.selected = m_popup->currentIndex() == m_row;
        }
        state.invisible = !m_view->isVisible();
        state.offscreen = !m_view->viewport()->rect().intersects(m_view->visualRect(index));
        return state;
    }

private:
    QPointer<QAbstractItemView> m_view;
    QPointer<QComboBox> m_popup;
    int m_row;
};

} // namespace

RowListAccessible::RowListAccessible(QAbstractItemView *view) : QAccessibleWidget(view, QAccessible::List) {}

RowListAccessible::~RowListAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *RowListAccessible::Create(const QString &className, QObject *object)
{
    if (className == QLatin1String(RecordList::staticMetaObject.className())) {
        auto *list = qobject_cast<RecordList *>(object);
        return list ? new RowListAccessible(list) : nullptr;
    }
    // A combo box's list lies in the frame that pops up, which is a child of the combo box. Found by its
    // parents: asking the pop-up for its view could make the view a second time while this one is made.
    auto *view = qobject_cast<QAbstractItemView *>(object);
    return view && PopupOf(view) ? new RowListAccessible(view) : nullptr;
}

QAbstractItemView *RowListAccessible::view() const
{
    return static_cast<QAbstractItemView *>(widget());
}

int RowListAccessible::childCount() const
{
    return RowCount(view());
}

QAccessibleInterface *RowListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto it = m_rows.constFind(index); it != m_rows.cend())
        return QAccessible::accessibleInterface(*it);
    auto *row = new RowAccessible(view(), index);
    m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int RowListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const RowAccessible *>(child);
    return row && row->view() == view() && row->isValid() ? row->row() : -1;
}

QAccessibleInterface *RowListAccessible::childAt(int x, int y) const
{
    const QPoint point = view()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view()->viewport()->rect().contains(point))
        return nullptr;
    const QModelIndex index = view()->indexAt(point);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface *RowListAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}
