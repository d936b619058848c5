#include "windows/recordlist.h"

#include "windows/recordlistaccessible.h"

#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Installed before any window exists, so that no record list ever gets Qt's own table interface first.
void InstallRecordListAccessible()
{
    QAccessible::installFactory(&RecordListAccessible::Create);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallRecordListAccessible)

RecordList::RecordList(const QString &firstRow, const QFont &font, QWidget *parent)
    : QTableWidget(0, 1, parent)
{
    setFont(font);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true); // the one column is as wide as the list
    verticalHeader()->hide();
    setShowGrid(false);
    setWordWrap(false); // one line per row, cut with "…" at the right
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false); // Tab moves on to the next control, not from row to row
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    appendRows({firstRow});

    // Every row as tall as the delegate makes a line of text in this font, the height a list view gives
    // its rows; fixed, so adding a row measures nothing.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int height = itemDelegate()->sizeHint(option, model()->index(0, 0)).height();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(height);
    setRowHeight(0, height);
}

void RecordList::appendRows(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const int first = rowCount();
    setRowCount(first + int(texts.size()));
    QTableWidgetItem *row = nullptr;
    for (int k = 0; k < texts.size(); ++k) {
        row = new QTableWidgetItem(texts[k]);
        row->setFlags(Qt::ItemIsEnabled);
        row->setToolTip(texts[k]);
        setItem(first + k, 0, row);
    }
    // The scroll bar learns of the new rows only at the next layout; scrolling needs its new range now.
    updateGeometries();
    scrollToItem(row);
    // The rows are drawn at the hidden vertical header's offset, which on xcb could keep its value from
    // before the rows were added while the scroll bar had moved: the list then showed its first rows.
    alignRowsToScrollBar();

    if (QAccessible::isActive()) {
        // A screen reader that holds the list's items learns of the new ones.
        for (int k = first; k < rowCount(); ++k) {
            QAccessibleEvent created(this, QAccessible::ObjectCreated);
            created.setChild(k);
            QAccessible::updateAccessibility(&created);
        }
    }
}

void RecordList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QTableView would announce the row by its index among table cells and headers; the list's items are
    // its rows, so the event names the row itself.
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }
}

void RecordList::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    alignRowsToScrollBar();
}

void RecordList::updateGeometries()
{
    QTableWidget::updateGeometries();
    alignRowsToScrollBar();
}

void RecordList::alignRowsToScrollBar()
{
    // Scrolled to its end, a table lines its last row up with the bottom edge and cuts the row above it; a
    // list, as these were, starts with a whole row at the top and leaves the rest of the bottom row empty.
    const int offset = verticalHeader()->sectionPosition(verticalScrollBar()->value());
    if (offset < 0 || verticalHeader()->offset() == offset)
        return;
    verticalHeader()->setOffset(offset);
    viewport()->update();
}
