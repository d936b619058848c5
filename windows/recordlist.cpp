#include "windows/recordlist.h"

#include "windows/rowlistaccessible.h"

#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Installed before any window exists, so that no record list ever gets Qt's own table interface first.
void InstallRowListAccessible()
{
    QAccessible::installFactory(&RowListAccessible::Create);
}

// Shows a row with the spaces that tie a number to what names it made unbreakable, so that a row that
// takes more than one line breaks only between "12", "306.2855", "± 1.5926" and "n = 1350", or between
// "X/Y= 2.000", "SD=0.894" and "SEM= 0.211". The row's text itself, which tooltips, screen readers and
// tests read, keeps its plain spaces.
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        QString text = QStyledItemDelegate::displayText(value, locale);
        const QChar tie(0x00A0);
        text.replace(QStringLiteral(" = "), QString(tie) + u'=' + tie);
        text.replace(QStringLiteral("= "), QString(u'=') + tie);
        text.replace(QStringLiteral("\u00B1 "), QString(QChar(0x00B1)) + tie);
        return text;
    }
};

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallRowListAccessible)

RecordList::RecordList(const QString &firstRow, const QFont &font, QWidget *parent) : QTableWidget(parent)
{
    // Both headers are hidden before the column exists: a header that is not hidden measures its sections'
    // titles for its size hint, in a bold type that the list never shows, whenever the table lays out.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setColumnCount(1);
    setFont(font);
    horizontalHeader()->setStretchLastSection(true); // the one column is as wide as the list
    setShowGrid(false);
    setItemDelegate(new RowDelegate(this));
    setWordWrap(true); // a long row goes on over more lines; a number wider than the list ends in "…"
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false); // Tab moves on to the next control, not from row to row
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    appendRows({firstRow});

    // A row of one line as tall as the delegate makes a line of text in this font, the height a list view
    // gives its rows; the heights are set by fitRowHeights(), never measured by the header.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    m_lineHeight = itemDelegate()->sizeHint(option, model()->index(0, 0)).height();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_lineHeight);
    setRowHeight(0, m_lineHeight);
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
    fitRowHeights(first);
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
    // The rows' lines depend on the width: measured again once the list has its size, or a new style.
    if (viewport()->width() != m_fittedToWidth)
        fitRowHeights(0);
    alignRowsToScrollBar();
}

void RecordList::fitRowHeights(int first)
{
    // The first row is added before the constructor has measured a line; it is fitted once the list has
    // its size.
    if (m_lineHeight == 0)
        return;
    m_fittedToWidth = viewport()->width();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, m_fittedToWidth, m_lineHeight);
    // The delegate keeps the focus frame's margin plus one pixel free on each side of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int room = m_fittedToWidth - 2 * margin;
    const auto *delegate = static_cast<const RowDelegate *>(itemDelegate());
    for (int row = first; row < rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        const QString shown = delegate->displayText(index.data(), locale());
        // Most rows take one line; only a longer one is laid out as the style will draw it.
        int height = m_lineHeight;
        if (option.fontMetrics.horizontalAdvance(shown) > room)
            height = std::max(m_lineHeight, delegate->sizeHint(option, index).height());
        if (rowHeight(row) != height)
            setRowHeight(row, height);
    }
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
