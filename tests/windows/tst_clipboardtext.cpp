// What a paste takes from the clipboard: plain text first, then CSV or TSV, then an HTML table turned into
// tab-separated lines (header cells, spans, cells that need quotes); a clipboard of HTML only pastes a table
// into the window as plain text does.
#include "common/calculators.h"
#include "common/scripteddialogs.h"
#include "windows/clipboardtext.h"
#include "windows/combmeanswindow.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/recordlist.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <memory>

// Each slot is run by QTest; a slot named X_data supplies the rows that slot X runs once per row.
class TestClipboardText : public QObject
{
    Q_OBJECT

private slots:
    void htmlTables_data();
    void htmlTables();
    void bestOffer_data();
    void bestOffer();
    void htmlOnlyClipboardPastesATable();
};

void TestClipboardText::htmlTables_data()
{
    // Each row gives the HTML put in, the tab-separated text expected back, and the refusal
    // message expected when no text can be offered.
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    // A null string is the expected refusal for every accepted table. QString equality treats null
    // and empty alike, so this also matches an empty refusal.
    const QString none;
    QTest::newRow("header cells and data cells")
        << "<table><tr><th>mean</th><th>sem</th><th>n</th></tr><tr><td>10</td><td>1</td><td>10</td></tr>"
           "<tr><td>12</td><td>2</td><td>10</td></tr></table>"
        << "mean\tsem\tn\n10\t1\t10\n12\t2\t10\n"
        << none;
    // As a browser puts a selection on the clipboard: a fragment in a whole page, tbody, spaces in cells.
    QTest::newRow("a browser's fragment")
        << "<html><body>\r\n<!--StartFragment--><table style=\"border: 1px\"><tbody>\r\n<tr><td> Group "
           "</td><td>Mean&nbsp;(mM)</td><td>SEM</td><td>n</td></tr>\r\n<tr><td>A</td><td>5.5</td><td>0.25</"
           "td><td>8</td></tr></tbody></table><!--EndFragment-->\r\n</body></html>"
        << "Group\tMean (mM)\tSEM\tn\nA\t5.5\t0.25\t8\n"
        << none;
    // The colspan of 3 puts "Control" in the second column and fills the two cells it covers with
    // empty cells, giving "\tControl\t\t". The rowspan of 2 leaves an empty first cell in the next
    // row, giving "\t12\t2\t10".
    QTest::newRow("a label spanning rows, a group spanning columns")
        << "<table><tr><td></td><td colspan=3>Control</td></tr><tr><td>dose</td><td>mean</td><td>sem</td>"
           "<td>n</td></tr><tr><td rowspan=2>1</td><td>10</td><td>1</td><td>10</td></tr><tr><td>12</td>"
           "<td>2</td><td>10</td></tr></table>"
        << "\tControl\t\t\ndose\tmean\tsem\tn\n1\t10\t1\t10\n\t12\t2\t10\n"
        << none;
    // HTML folds a tab into a space, as a browser shows it.
    QTest::newRow("cells with a line break, a quote, a tab")
        << "<table><tr><td>A<br>left</td><td>say &quot;hi&quot;</td><td>x&#9;y</td></tr></table>"
        << "\"A\nleft\"\t\"say \"\"hi\"\"\"\tx y\n"
        << none;
    // Without a table the HTML's text comes back as it stands, with no trailing newline added.
    QTest::newRow("no table: the text") << "<p>12.5</p>"
                                        << "12.5" << none;
    // More than one table gives no text at all, only a refusal naming the count.
    QTest::newRow("two tables")
        << "<table><tr><td>1</td></tr></table><p>and</p><table><tr><td>2</td></tr></table>" << QString()
        << "The clipboard holds 2 tables. Copy one table at a time.";
    // The inner table's cells are joined by a space into the one outer cell, so it does not become
    // extra columns.
    QTest::newRow("a table inside a cell is that cell's text")
        << "<table><tr><td>A</td><td><table><tr><td>5</td><td>6</td></tr></table></td></tr></table>"
        << "A\t5 6\n"
        << none;
}

// HtmlTableText returns both parts in one OfferedText; each row checks both, so a wrong refusal
// fails even when the text matches.
void TestClipboardText::htmlTables()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const OfferedText offered = HtmlTableText(html);
    QCOMPARE(offered.text, text);
    QCOMPARE(offered.refusal, refusal);
}

void TestClipboardText::bestOffer_data()
{
    QTest::addColumn<QStringList>("formats"); // MIME type, then its data, in pairs
    QTest::addColumn<QString>("text");

    const QString html = QStringLiteral("<table><tr><td>1</td><td>2</td></tr></table>");
    // Rows with several formats check their order of preference: the first format listed in each
    // row wins over the HTML that follows it.
    QTest::newRow("plain text before HTML")
        << QStringList{"text/plain", "10\t1\t10\n", "text/html", html} << "10\t1\t10\n";
    QTest::newRow("CSV before HTML") << QStringList{"text/csv", "10,1,10\n", "text/html", html}
                                     << "10,1,10\n";
    QTest::newRow("TSV alone") << QStringList{"text/tab-separated-values", "10\t1\t10\n"} << "10\t1\t10\n";
    // With only HTML, the table is turned into tab-separated text, so "1" and "2" come back as
    // "1\t2\n".
    QTest::newRow("HTML alone") << QStringList{"text/html", html} << "1\t2\n";
    // With no text format at all, the expected text is null, and OffersText must then be false.
    QTest::newRow("an image only") << QStringList{"image/png", "\x89PNG"} << QString();
}

void TestClipboardText::bestOffer()
{
    QFETCH(QStringList, formats);
    QFETCH(QString, text);
    QMimeData data;
    // The loop steps by pairs and stops while a whole pair remains, so an odd last element is
    // ignored. Each value is stored as its UTF-8 bytes.
    for (qsizetype k = 0; k + 1 < formats.size(); k += 2)
        data.setData(formats[k], formats[k + 1].toUtf8());
    QCOMPARE(TextOffered(&data).text, text);
    // OffersText must agree with TextOffered: true exactly when some text would be offered.
    QCOMPARE(OffersText(&data), !text.isEmpty());
}

void TestClipboardText::htmlOnlyClipboardPastesATable()
{
    // One scripted answer of yes is queued for the single table question the paste should ask.
    ScriptedDialogs dialogs;
    dialogs.tableAnswers = {true};
    core::DataStore store;
    // The window is made by name; the cast below depends on "combining" giving a CombMeansWindow.
    const std::unique_ptr<CalculatorWindow> window =
        MakeCalculator(QStringLiteral("combining"), dialogs, store, false);
    OpenCalculator(*window);
    window->show();
    auto *combining = static_cast<CombMeansWindow *>(window.get());

    // The mime data has no parent because QClipboard::setMimeData takes ownership of it.
    auto *data = new QMimeData;
    data->setHtml(
        QStringLiteral("<table><tr><th>mean</th><th>sem</th><th>n</th></tr><tr><td>10</td><td>1</td>"
                       "<td>10</td></tr><tr><td>12</td><td>2</td><td>10</td></tr></table>"));
    QGuiApplication::clipboard()->setMimeData(data);
    // The paste goes to the focused mean field, as a user's Ctrl+V would, rather than to the
    // window's API.
    combining->NumberEditField[0]->setFocus();
    QTest::keyClick(combining->NumberEditField[0], Qt::Key_V, Qt::ControlModifier);
    // The dialogs and the store are read only after the pasted table has been entered.
    QVERIFY(WaitForTable(*window));

    // The table has three rows but only two are offered as entries, since its header row of th
    // cells holds no numbers.
    QCOMPARE(dialogs.tableQuestions, QStringList{"Enter 2 rows as entries of data set 1?"});
    QCOMPARE(dialogs.messages, QStringList());
    // The counter runs one above the number of entries made: 1 after Open, 2 after one entry, 3
    // after two.
    QCOMPARE(store.gcDataCounter, 3); // two entries in the open data set
    // The indexes are [data set][entry], counted from 1, so [1][2] is the second table row's mean,
    // 12.
    QCOMPARE(store.gcMeanData[1][2], 12.0);
}

// QTEST_MAIN provides main() and an application object. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestClipboardText)
#include "tst_clipboardtext.moc"
