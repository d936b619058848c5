#include "windows/clipboardtext.h"

#include <QMimeData>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

const QString kCsv = QStringLiteral("text/csv");
const QString kTsv = QStringLiteral("text/tab-separated-values");

// The tables of the frame and of the frames inside it, in document order.
void CollectTables(QTextFrame *frame, QList<QTextTable *> &tables)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            tables << table;
            continue; // a table inside a cell is part of that cell's text
        }
        CollectTables(child, tables);
    }
}

QString CellText(const QTextTableCell &cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // Paragraphs and line breaks inside a cell, and no-break spaces, as a spreadsheet's cell would hold them.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    // A table inside the cell is marked where its frame and cells begin and end: QTextDocument writes
    // U+FDD0 and U+FDD1 there.
    text.replace(QChar(0xfdd0), QLatin1Char(' '));
    text.replace(QChar(0xfdd1), QLatin1Char(' '));
    text = text.trimmed();
    if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('"')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

} // namespace

bool OffersText(const QMimeData *data)
{
    return data && (data->hasText() || data->hasFormat(kCsv) || data->hasFormat(kTsv) || data->hasHtml());
}

OfferedText TextOffered(const QMimeData *data)
{
    if (!data)
        return {};
    if (data->hasText())
        return {data->text(), {}};
    for (const QString &format : {kCsv, kTsv}) {
        if (data->hasFormat(format))
            return {QString::fromUtf8(data->data(format)), {}};
    }
    if (data->hasHtml())
        return HtmlTableText(data->html());
    return {};
}

OfferedText HtmlTableText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QList<QTextTable *> tables;
    CollectTables(document.rootFrame(), tables);
    if (tables.isEmpty())
        return {document.toPlainText(), {}};
    if (tables.size() > 1) {
        return {
            {},
            QStringLiteral("The clipboard holds %1 tables. Copy one table at a time.").arg(tables.size())};
    }
    const QTextTable *table = tables.front();
    QStringList lines;
    for (int row = 0; row < table->rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            const bool first = cell.row() == row && cell.column() == column;
            cells << (first ? CellText(cell) : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return {lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), {}};
}
