#pragma once

// The calculators' record lists: one column of text rows, added at the end and never removed, with no
// header, grid or horizontal scroll bar. A row is one line of the list's type; a row wider than the list
// goes on over as many lines as it needs, broken only between its numbers, so that every number shows
// whole ("n = 3000000000" and "± 0.688" stay together). Only a single number wider than the whole list
// ends in "…". Every row carries its whole text as tooltip. Rows cannot be selected or edited.
//
// It is a one-column table rather than a QListView: a list view lays out every row again whenever a row is
// added, which after 10 000 two-variable calculations (50 001 rows) cost more than a millisecond per
// Calculate; a table with fixed row heights only measures the new rows. Screen readers still get a list
// whose items are the rows (RowListAccessible), not a table with headers.

#include <QTableWidget>

class RecordList : public QTableWidget
{
    Q_OBJECT

public:
    // A list holding firstRow, in the given font.
    RecordList(const QString &firstRow, const QFont &font, QWidget *parent = nullptr);

    // Adds the rows at the end and scrolls the last one into view, once.
    void appendRows(const QStringList &texts);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void alignRowsToScrollBar();
    // Gives the rows from `first` on the height of the lines they take at the list's present width.
    void fitRowHeights(int first);

    int m_lineHeight = 0;     // a row of one line
    int m_fittedToWidth = -1; // the viewport width the row heights were measured at
};
