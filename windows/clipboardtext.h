#pragma once

// What a paste offers, as the text the table reader takes. Spreadsheets put a table on the clipboard as
// tab-separated text/plain; a browser or a program that offers only text/html puts it there as an HTML
// table, and some programs offer text/csv or text/tab-separated-values alone. The best offer is taken:
// plain text, then CSV or TSV, then an HTML table, turned into tab-separated lines.

#include <QString>

class QMimeData;

struct OfferedText
{
    QString text;    // the table or value offered; empty when nothing usable is offered
    QString refusal; // why an offer cannot be read ("The clipboard holds 2 tables …"), else empty
};

// Whether the clipboard offers anything a paste can read.
bool OffersText(const QMimeData *data);

OfferedText TextOffered(const QMimeData *data);

// The cells of the one table in the HTML as tab-separated lines, a line per row; a cell holding a tab, a
// line end or a quote is quoted as CSV quotes it. A cell spanning several columns or rows gives its text
// at its first place and empty cells at the others. Without a table, the HTML's plain text.
OfferedText HtmlTableText(const QString &html);
