#include "common/widgettext.h"

#include "windows/recordlist.h"

#include <QLineEdit>
#include <QTest>

QStringList Rows(const RecordList *list, int from)
{
    QStringList rows;
    for (int r = from; r < list->rowCount(); ++r)
        rows << list->item(r, 0)->text();
    return rows;
}

void TypeOver(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    if (text.startsWith(QLatin1Char('-'))) {
        QTest::keyClicks(field, text.mid(1));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, '-');
    } else {
        QTest::keyClicks(field, text);
    }
}
