// Tables pasted into the calculator windows, as spreadsheets put them on the clipboard, and files dropped
// on them: one question, then the rows end up exactly as if they had been typed one by one (stores, lists,
// fields and report text compared with a second window that was typed into); or one message and nothing
// changed. The window reads a table on a thread of its own and goes on answering meanwhile, with another
// table refused and Return, Store and Calculate off until the read ends; a read cancelled, or cut short as
// its window goes, leaves no trace.
#include "common/calculators.h"
#include "common/peakmemory.h"
#include "common/scripteddialogs.h"
#include "common/storediff.h"
#include "common/widgettext.h"
#include "core/numbertext.h"
#include "core/store.h"
#include "core/studentt.h"
#include "reporttext/reporttext.h"
#include "windows/combmeanswindow.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"
#include "windows/recordlist.h"
#include "windows/tablepaste.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Rows typed into a window before or instead of the paste; {"store"} presses Store.
using Rows_ = QList<QStringList>;

struct Calculator
{
    ScriptedDialogs dialogs;
    std::unique_ptr<core::DataStore> store = std::make_unique<core::DataStore>();
    std::unique_ptr<CalculatorWindow> window;

    explicit Calculator(const QString &which)
    {
        window = MakeCalculator(which, dialogs, *store, false);
        OpenCalculator(*window);
        window->show();
    }

    std::array<NumbersOnlyEditField *, 6> fields() const
    {
        std::array<NumbersOnlyEditField *, 6> out{};
        if (auto *c = qobject_cast<CombMeansWindow *>(window.get()))
            std::copy(c->NumberEditField.begin(), c->NumberEditField.end(), out.begin());
        else
            out = static_cast<RatioStatsWindow *>(window.get())->NumberEditField;
        return out;
    }

    void type(const Rows_ &rows)
    {
        for (const QStringList &row : rows) {
            if (row == QStringList{"store"}) {
                static_cast<CombMeansWindow *>(window.get())->BevelButton2->click();
                continue;
            }
            for (int k = 0; k < row.size(); ++k)
                TypeOver(fields()[std::size_t(k)], row[k]);
            QTest::keyClick(fields()[0], Qt::Key_Return);
        }
    }

    // Everything a user sees or saves: lists, fields and the report's text.
    QStringList shown() const
    {
        QStringList out;
        for (const RecordList *list : window->findChildren<RecordList *>())
            out << Rows(list);
        for (const QLineEdit *field : window->findChildren<QLineEdit *>())
            out << field->text();
        const reports::ReportText report = reports::TextReport(*store);
        out << QString::fromStdString(report.title + "\n" + report.body);
        return out;
    }
};

// Ctrl+V in `field`; returns at once, the table being read.
void StartPaste(NumbersOnlyEditField *field, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

// Ctrl+V in `field`, and the table read, asked about and entered or refused.
void Paste(NumbersOnlyEditField *field, const QString &text)
{
    StartPaste(field, text);
    if (!WaitForTable(*qobject_cast<CalculatorWindow *>(field->window())))
        qWarning("unexpected: the pasted table is still being read");
}

// The file at `path` dropped on the window's background; returns at once, the table being read.
void StartDrop(CalculatorWindow &window, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

// Opens a FIFO for writing after five seconds unless stopped first, so that a drop blocked in opening it
// for reading returns and the test fails instead of hanging. A thread of its own, whichever thread the drop
// would block.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &path)
        : m_path(QFile::encodeName(path)), m_thread([this] { watch(); })
    {
    }
    ~FifoWatchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_stopped; }))
            return;
        struct stat facts = {};
        if (::stat(m_path.constData(), &facts) != 0 || !S_ISFIFO(facts.st_mode))
            return;
        // Fails with ENXIO when no one is reading, as when the drop never opened the FIFO.
        const int descriptor = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return;
        const char row[] = "10,1,4\n";
        [[maybe_unused]] const ssize_t written = ::write(descriptor, row, sizeof row - 1);
        ::close(descriptor);
    }

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

constexpr qint64 kSixteenMiB = 16 * 1024 * 1024;

// 2.4 million entries, one more than a data set holds from the 101st on, in `size` bytes.
QByteArray ManyRows(qint64 size, char separator)
{
    QByteArray row = QByteArray("10,1,4\n").replace(',', separator);
    QByteArray bytes = row.repeated(size / row.size());
    bytes.append(QByteArray(size - bytes.size(), '\n'));
    return bytes;
}

// AlternatingLabels() refused, in a window with no entries yet.
// A's rows come first, more than a data set holds: counted up to what both windows could ever hold.
const QString kAlternatingRefused =
    "has more than 10000 rows; a data set holds at most 100 entries. Split it "
    "into data sets (an empty line or a group column), or combine it with "
    "tarvane combine.";

// 16 MiB of two-variable rows whose numbers leave the decimal mark open to the end, so that all of them are
// held and read before the table is refused.
QByteArray UndecidedMark()
{
    return QByteArray("1.234;1;4;5;2;4\n").repeated(kSixteenMiB / 16);
}
const QString kUndecidedRefused =
    "The pasted table cannot be entered: line 1, field 1 (\u201C1.234\u201D) could be "
    "1.234 or 1234; copy the numbers without thousands separators.";

// `rows` two-variable rows, 13 bytes each: 1 290 555 fill 16 MiB.
QByteArray TwoVariableRows(qint64 rows)
{
    return QByteArray("10\t1\t4\t5\t2\t4\n").repeated(rows);
}

// Whether the action buttons (Enter, Store; Calculate) are all on.
bool ButtonsOn(const CalculatorWindow &window)
{
    const QList<QPushButton *> buttons = window.findChildren<QPushButton *>();
    return !buttons.isEmpty() && std::all_of(buttons.begin(), buttons.end(),
                                             [](const QPushButton *button) { return button->isEnabled(); });
}

// The override cursor's shape, or -1 for none.
int OverrideCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

} // namespace

class TestTablePaste : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void paste_data();
    void paste();
    void savedReportComesBack_data();
    void savedReportComesBack();
    void oneNumberPastesIntoTheField();
    void contextMenuPasteTakesTables();
    void droppedFiles_data();
    void droppedFiles();
    void largePastes_data();
    void largePastes();
    void answersWhileReading_data();
    void answersWhileReading();
    void actionsWhileReading_data();
    void actionsWhileReading();
    void cancelledRead_data();
    void cancelledRead();
    void questionWaitsForAnOpenMenu();
};

void TestTablePaste::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestTablePaste::paste_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Rows_>("before");  // typed into both windows first
    QTest::addColumn<QString>("table"); // the clipboard's text
    QTest::addColumn<bool>("answer");   // to the question, if it is asked
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Rows_>("typed"); // what the paste must equal when entered

    const QString none;
    const Rows_ nothing;
    const Rows_ worked = {{"10", "1", "10"}, {"12", "2", "10"}};
    QTest::newRow("LibreOffice: header, tabs, LF")
        << "combining" << nothing << "mean\tsem\tn\n10\t1\t10\n12\t2\t10\n"
        << true << "Enter 2 rows as entries of data set 1?" << none << worked;
    QTest::newRow("Excel: CRLF, no header, after an earlier entry")
        << "combining" << Rows_{{"5", "1", "4"}} << "10\t1\t10\r\n12\t2\t10\r\n"
        << true << "Enter 2 rows as entries of data set 1?" << none << worked;
    QTest::newRow("German decimal commas, gnumeric quotes, reordered columns, a German name")
        << "combining" << nothing << "n\tMittelwert\tsem\n4\t\"10,5\"\t\"1,25\"\n9\t12,25\t0,75\n"
        << true
        << "Enter 2 rows as entries of data set 1?\n\nRead as: mean \"Mittelwert\", SEM \"sem\", n \"n\", "
           "decimal "
           "comma."
        << none << Rows_{{"10.5", "1.25", "4"}, {"12.25", "0.75", "9"}};
    QTest::newRow("German decimal commas, quoted")
        << "combining" << nothing << "n\tmean\tsem\n4\t\"10,5\"\t\"1,25\"\n9\t12,25\t0,75\n"
        << true
        << "Enter 2 rows as entries of data set 1?\n\nRead as: mean \"mean\", SEM \"sem\", n \"n\", decimal "
           "comma."
        << none << Rows_{{"10.5", "1.25", "4"}, {"12.25", "0.75", "9"}};
    QTest::newRow("two data sets: the empty line stores the first")
        << "combining" << nothing << "10\t1\t10\n12\t2\t10\n\n5.5\t0.25\t8\n"
        << true << "Enter 3 rows as 2 data sets?" << none
        << Rows_{worked[0], worked[1], {"store"}, {"5.5", "0.25", "8"}};
    QTest::newRow("a label column: a new label stores the data set")
        << "combining" << nothing << "group\tmean\tsem\tn\nA\t10\t1\t10\nA\t12\t2\t10\nB\t5.5\t0.25\t8\n"
        << true
        << "Enter 3 rows as 2 data sets?\n\nRead as: mean \"mean\", SEM \"sem\", n \"n\", 2 data sets by "
           "\"group\"."
        << none << Rows_{worked[0], worked[1], {"store"}, {"5.5", "0.25", "8"}};
    QTest::newRow("SD column")
        << "combining" << nothing << "mean\tsd\tn\n10\t2\t4\n"
        << true
        << "Enter 1 row as an entry of data set 1?\n\nRead as: mean \"mean\", SEM from SD \"sd\", n \"n\"."
        << none << Rows_{{"10", "1", "4"}};
    // The SEM of limits is entered, not the lower limit's text; its value is checked against mpmath in
    // tst_tablereader.
    const QString semOfLimits =
        QString::fromStdString(core::RealText((17.7 - -7.7) / (2 * core::TwoSidedTFactor(0.95, 1))));
    QTest::newRow("confidence limits")
        << "combining" << nothing << "mean\tlower\tupper\tn\n5\t-7.7\t17.7\t2\n"
        << true
        << "Enter 1 row as an entry of data set 1?\n\nRead as: mean \"mean\", SEM from 95% limits \"lower\", "
           "\"upper\", n \"n\"."
        << none << Rows_{{"5", semOfLimits, "2"}};
    QTest::newRow("two-variable: limits of Y")
        << "two-variable" << nothing
        << "mean_x\tsem_x\tn_x\tmean_y\tlcl_y\tucl_y\tn_y\n10\t1\t4\t5\t-7.7\t17.7\t2\n"
        << true
        << "Calculate 1 row?\n\nRead as: mean of X \"mean_x\", SEM of X \"sem_x\", n of X \"n_x\", mean of Y "
           "\"mean_y\", SEM of Y from 95% limits \"lcl_y\", \"ucl_y\", n of Y \"n_y\"."
        << none << Rows_{{"10", "1", "4", "5", semOfLimits, "2"}};
    QTest::newRow("Cancel: nothing entered")
        << "combining" << worked << "10\t1\t10\n12\t2\t10\n"
        << false << "Enter 2 rows as entries of data set 1?" << none << nothing;
    QTest::newRow("a field that is not a number: refused whole")
        << "combining" << nothing << "10\t1\t10\n12\tx\t10\n"
        << false << none
        << "The pasted table cannot be entered: line 2, field 2 (\u201Cx\u201D) is not a number." << nothing;
    // Quoted to its first 40 characters, cut between characters.
    const QString forty = QString(39, u'x') + QString::fromUtf8("\U0001D465");
    QTest::newRow("a long field: quoted to 40 characters")
        << "combining" << nothing << "10\t1\t10\n" + forty + QString(100000, u'y') + "\t2\t10\n"
        << false << none
        << "The pasted table cannot be entered: line 2, field 1 (\u201C" + forty +
               "\u2026\u201D) holds U+1D465; a number holds only digits, a sign, a decimal mark and an "
               "exponent."
        << nothing;
    QTest::newRow("a field of 40 characters: quoted whole")
        << "combining" << nothing << "10\t1\t10\n" + forty + "\t2\t10\n"
        << false << none
        << "The pasted table cannot be entered: line 2, field 1 (\u201C" + forty +
               "\u201D) holds U+1D465; a number holds only digits, a sign, a decimal mark and an exponent."
        << nothing;
    QTest::newRow("a SEM of 0: refused whole") << "combining" << nothing << "10\t1\t10\n12\t0\t10\n"
                                               << false << none
                                               << "The pasted table cannot be entered: line 2, field 2 "
                                                  "(\u201C0\u201D) is zero, which the calculator "
                                                  "takes as not entered (Data not all entered!)."
                                               << nothing;
    QString hundredOne;
    for (int k = 0; k < 101; ++k)
        hundredOne += "10\t1\t4\n";
    // A data set of the table longer than a data set holds: Store cannot help; the message says how long it
    // is and what does.
    QTest::newRow("101 entries for one data set: refused whole")
        << "combining" << nothing << hundredOne << false << none
        << "The table has 101 rows; a data set holds at most 100 entries. Split it into data sets (an empty "
           "line or a group column), or combine it with tarvane combine."
        << nothing;
    QTest::newRow("101 entries in the table's second data set")
        << "combining" << nothing << "10\t1\t4\n\n" + hundredOne << false << none
        << "Data set 2 of the table has 101 rows; a data set holds at most 100 entries. Split it into data "
           "sets (an empty line or a group column), or combine it with tarvane combine."
        << nothing;
    QTest::newRow("101 entries, then another data set")
        << "combining" << nothing << hundredOne + "\n10\t1\t4\n"
        << false << none
        << "Data set 1 of the table has 101 rows; a data set holds at most 100 entries. Split it into data "
           "sets (an empty line or a group column), or combine it with tarvane combine."
        << nothing;
    // The table's rows fit a data set, but the entries typed before them fill it: Store first helps.
    Rows_ sixty(60, QStringList{"10", "1", "4"});
    QString fifty;
    for (int k = 0; k < 50; ++k)
        fifty += "10\t1\t4\n";
    QTest::newRow("a data set filled by typed entries and the table")
        << "combining" << sixty << fifty << false << none
        << "The pasted table cannot be entered: line 41 would be entry 101 of data set 1. This data set "
           "already holds 100 entries. Press Store before entering more."
        << nothing;
    QString hundredOneSets;
    for (int k = 0; k < 101; ++k)
        hundredOneSets += "10\t1\t4\n\n";
    QTest::newRow("101 data sets: refused whole")
        << "combining" << nothing << hundredOneSets << false << none
        << "The pasted table cannot be entered: line 201 would be entry 1 of data set 101. 100 data sets are "
           "stored, which is the most Tarvane can hold. Save your data as text."
        << nothing;
    QTest::newRow("the pooled N limit: refused whole")
        << "combining" << nothing << "10\t1\t3000000000\n10\t1\t1\n"
        << false << none
        << "The pasted table cannot be entered: line 2 would be entry 2 of data set 1. The combined n of "
           "this "
           "data set would be too large."
        << nothing;
    // A message that is not a sentence about the line takes a colon after it.
    QTest::newRow("no SEM column: the line, a colon, the reason")
        << "combining" << nothing << "mean\tn\n10\t4\n"
        << false << none
        << "The pasted table cannot be entered: line 1: no SEM or SD column among the header's names: mean, "
           "n; "
           "name a column sem."
        << nothing;
    QTest::newRow("header or data: advice for a window")
        << "combining" << nothing << "1\t2\t3\n10\t1\t10\n"
        << false << none
        << "The pasted table cannot be entered: line 1 could be a header or data; give the table a header "
           "line "
           "with the column names."
        << nothing;

    const Rows_ calculations = {{"10", "1", "4", "5", "0.5", "4"}, {"12.5", "1.2", "6", "2.5", "0.3", "8"}};
    QTest::newRow("two-variable: two rows")
        << "two-variable" << nothing << "10\t1\t4\t5\t0.5\t4\r\n12.5\t1.2\t6\t2.5\t0.3\t8\r\n"
        << true << "Calculate 2 rows?" << none << calculations;
    QTest::newRow("two-variable: names with x and y, after a calculation")
        << "two-variable" << Rows_{calculations[0]}
        << "mean_y\tsem_y\tn_y\tmean_x\tsem_x\tn_x\n2.5\t0.3\t8\t12.5\t1.2\t6\n"
        << true
        << "Calculate 1 row?\n\nRead as: mean of X \"mean_x\", SEM of X \"sem_x\", n of X \"n_x\", mean of Y "
           "\"mean_y\", SEM of Y \"sem_y\", n of Y \"n_y\"."
        << none << Rows_{calculations[1]};
    QTest::newRow("two-variable: 10000 rows, as many as one table enters")
        << "two-variable" << nothing << QString::fromLatin1(TwoVariableRows(10000)) << false
        << "Calculate 10000 rows?" << none << nothing;
    QTest::newRow("two-variable: 10001 rows, refused at the last")
        << "two-variable" << nothing << QString::fromLatin1(TwoVariableRows(10001)) << false << none
        << "The table has more than 10000 rows; the two-variable calculator takes at most 10000 rows from "
           "one "
           "table. Split it, or compute it with tarvane two-variable."
        << nothing;
    QTest::newRow("two-variable: a zero, refused whole")
        << "two-variable" << nothing << "10\t1\t4\t5\t0.5\t4\n12.5\t1.2\t6\t0\t0.3\t8\n"
        << false << none
        << "The pasted table cannot be entered: line 2, field 4 (\u201C0\u201D) is zero; no value of a "
           "two-variable "
           "row may be zero."
        << nothing;
}

void TestTablePaste::paste()
{
    QFETCH(QString, window);
    QFETCH(Rows_, before);
    QFETCH(QString, table);
    QFETCH(bool, answer);
    QFETCH(QString, question);
    QFETCH(QString, message);
    QFETCH(Rows_, typed);

    Calculator pasted(window);
    Calculator reference(window);
    pasted.type(before);
    reference.type(before);
    const auto storeBefore = std::make_unique<core::DataStore>(*pasted.store);
    const QStringList shownBefore = pasted.shown();

    if (!question.isEmpty())
        pasted.dialogs.tableAnswers << answer;
    Paste(pasted.fields()[0], table);

    QCOMPARE(pasted.dialogs.tableQuestions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(pasted.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!answer) {
        QCOMPARE(FirstStoreDifference(*pasted.store, *storeBefore), QString());
        QCOMPARE(pasted.shown(), shownBefore);
        return;
    }
    reference.type(typed);
    QCOMPARE(reference.dialogs.messages, QStringList());
    QCOMPARE(FirstStoreDifference(*pasted.store, *reference.store), QString());
    QCOMPARE(pasted.shown(), reference.shown());
}

// A report saved from a calculator, pasted into a fresh one: one question, and the window then holds what
// the saved one held, down to its report; into a data set that holds entries, refused.
void TestTablePaste::savedReportComesBack_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Rows_>("typed");  // into the window whose report is saved
    QTest::addColumn<Rows_>("before"); // typed into the window the report is pasted into
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("message");

    const Rows_ nothing;
    const Rows_ threeSets = {
        {"10", "1", "10"}, {"12", "2", "10"},     {"store"},         {"5.5", "0.25", "8"},
        {"store"},         {"7.125", "0.5", "3"}, {"7", "1.5", "4"}, {"6.75", "0.75", "5"},
        {"store"}};
    QTest::newRow("three data sets") << "combining" << threeSets << nothing
                                     << "Enter 3 data sets (6 entries) from the report?" << QString();
    QTest::newRow("one data set of one entry")
        << "combining" << Rows_{{"10", "1", "10"}, {"store"}} << nothing
        << "Enter 1 data set (1 entry) from the report?" << QString();
    QTest::newRow("into a data set that holds entries")
        << "combining" << threeSets << Rows_{{"3", "1", "4"}} << QString()
        << "The report's data sets would join data set 1, which holds entries that have not been stored. "
           "Press Store first, then paste or drop the report again.";
    QTest::newRow("two calculations")
        << "two-variable" << Rows_{{"10", "1", "4", "5", "0.5", "4"}, {"12.5", "1.2", "6", "2.5", "0.3", "8"}}
        << nothing << "Calculate 2 rows from the report?" << QString();
}

void TestTablePaste::savedReportComesBack()
{
    QFETCH(QString, window);
    QFETCH(Rows_, typed);
    QFETCH(Rows_, before);
    QFETCH(QString, question);
    QFETCH(QString, message);

    Calculator saved(window);
    saved.type(typed);
    const reports::ReportText report = reports::TextReport(*saved.store);
    const QString file = QString::fromStdString(reports::FileHead(report.title) + report.body);

    Calculator pasted(window);
    pasted.type(before);
    const auto storeBefore = std::make_unique<core::DataStore>(*pasted.store);
    if (!question.isEmpty())
        pasted.dialogs.tableAnswers << true;
    Paste(pasted.fields()[0], file);

    QCOMPARE(pasted.dialogs.tableQuestions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(pasted.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(FirstStoreDifference(*pasted.store, *storeBefore), QString());
        return;
    }
    const reports::ReportText again = reports::TextReport(*pasted.store);
    QCOMPARE(QString::fromStdString(again.body), QString::fromStdString(report.body));
    QCOMPARE(pasted.store->gcDataSetNumber, saved.store->gcDataSetNumber);
}

// A single number is pasted into the field, under the field's own rules, as before.
void TestTablePaste::oneNumberPastesIntoTheField()
{
    Calculator c("combining");
    for (const QString &text :
         {QStringLiteral("12.5"), QStringLiteral("45,25"), QStringLiteral("1,234,567")}) {
        NumbersOnlyEditField *field = c.fields()[1];
        field->clear();
        Paste(field, text);
        QCOMPARE(field->text(), text);
    }
    QCOMPARE(c.dialogs.tableQuestions, QStringList());
    QCOMPARE(IsTableText(QStringLiteral("10,1,10")), true);
    QCOMPARE(IsTableText(QStringLiteral("10 1 10\n")), true);
    QCOMPARE(IsTableText(QStringLiteral("10\t1")), true);
}

// The field's context menu is Qt's own, and its Paste takes tables as Ctrl+V does.
void TestTablePaste::contextMenuPasteTakesTables()
{
    Calculator c("combining");
    const std::unique_ptr<QMenu> menu(c.fields()[0]->createContextMenu());
    QAction *paste = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(QLatin1String("&Paste")))
            paste = action;
    }
    QVERIFY2(paste, "Qt's context menu has no Paste");
    QGuiApplication::clipboard()->setText(QStringLiteral("10\t1\t10\n12\t2\t10\n"));
    c.dialogs.tableAnswers << false;
    paste->trigger();
    QVERIFY(WaitForTable(*c.window));
    QCOMPARE(c.dialogs.tableQuestions, QStringList{"Enter 2 rows as entries of data set 1?"});
    QCOMPARE(c.fields()[0]->text(), QStringLiteral("Mean")); // the table did not go into the field
}

void TestTablePaste::droppedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // What `name` is: "" a file holding the bytes; "fifo" a named pipe; "link to X" a symbolic link to a
    // FIFO, to a file holding the bytes, or to a device.
    QTest::addColumn<QString>("made");
    QTest::addColumn<bool>("onField"); // dropped on the mean field rather than the window's background
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("message");

    const QString none;
    const QString file;
    QTest::newRow("CSV on the window") << "groups.csv" << QByteArray("mean,sem,n\n10,1,10\n12,2,10\n") << file
                                       << false << "Enter 2 rows as entries of data set 1?" << none;
    QTest::newRow("UTF-16 text on a field")
        << "excel.txt"
        << QByteArray("\xFF\xFE"
                      "1\0000\0\t\0"
                      "1\0\t\0"
                      "4\0\r\0\n\0",
                      18)
        << file << true << "Enter 1 row as an entry of data set 1?\n\nRead as: UTF-16LE." << none;
    QTest::newRow("a workbook named .csv")
        << "book.csv" << QByteArray("PK\x03\x04\x14\0\0\0", 8) << file << false << none
        << "\u201Cbook.csv\u201D cannot be entered: this is a spreadsheet workbook, not text: save it as "
           "CSV.";
    QTest::newRow("a picture: ignored")
        << "plot.png" << QByteArray("\x89PNG\r\n\x1A\n") << file << false << none << none;
    QTest::newRow("a link to a CSV file: read") << "x.csv" << QByteArray("10,1,10\n") << "link to file"
                                                << false << "Enter 1 row as an entry of data set 1?" << none;

    const QString notAFile = "\u201Cx.csv\u201D cannot be read: it is not a regular file.";
    QTest::newRow("a FIFO: refused unopened")
        << "x.csv" << QByteArray() << "fifo" << false << none << notAFile;
    QTest::newRow("a link to a FIFO: refused unopened")
        << "x.csv" << QByteArray() << "link to fifo" << false << none << notAFile;
    QTest::newRow("a link to a device: refused unread")
        << "x.csv" << QByteArray() << "link to /dev/zero" << false << none << notAFile;

    // Read at the limit, but a data set too long for the window only until 10000 of its rows are counted.
    QTest::newRow("2.4 million rows in 16 MiB: counted to 10000, then refused")
        << "big.csv" << ManyRows(kSixteenMiB, ',') << file << false << none
        << "\u201C"
           "big.csv\u201D has more than 10000 rows; a data set holds at most 100 entries. Split it into data "
           "sets (an empty line or a group column), or combine it with tarvane combine.";
    QTest::newRow("16 MiB and a byte: refused unread")
        << "big.csv" << ManyRows(kSixteenMiB + 1, ',') << file << false << none
        << "\u201C"
           "big.csv\u201D is too large for a calculator window; tarvane combine reads it on the command "
           "line.";
}

void TestTablePaste::droppedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, made);
    QFETCH(bool, onField);
    QFETCH(QString, question);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QString fifo = dir.filePath("pipe");
    if (made.isEmpty() || made == "link to file") {
        QFile file(made.isEmpty() ? path : dir.filePath("table"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        if (!made.isEmpty())
            QVERIFY(QFile::link(file.fileName(), path));
    } else if (made == "fifo" || made == "link to fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(made == "fifo" ? path : fifo).constData(), 0600) == 0);
        if (made != "fifo")
            QVERIFY(QFile::link(fifo, path));
    } else {
        QVERIFY(QFile::link(made.mid(8), path));
    }

    Calculator c("combining");
    const auto storeBefore = std::make_unique<core::DataStore>(*c.store);
    const QString fieldBefore = c.fields()[0]->text();
    c.dialogs.tableAnswers << false;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    mime.setText(QUrl::fromLocalFile(path).toString());
    QWidget *target = onField ? static_cast<QWidget *>(c.fields()[0]) : c.window->centralWidget();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(onField ? target : c.window.get(), &enter);
    QCOMPARE(enter.isAccepted(), name.endsWith(".csv") || name.endsWith(".txt"));
    const qint64 peakBefore = PeakMemoryKiB();
    QVERIFY(peakBefore > 0);
    {
        const FifoWatchdog watchdog(path);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onField ? target : c.window.get(), &drop);
        QVERIFY(WaitForTable(*c.window));
    }
    // A drop holds the file's bytes at most, plus a little: never the rows of a table it refuses.
    const qint64 grown = PeakMemoryKiB() - peakBefore;
    QVERIFY2(grown <= 64 * 1024, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grown)));

    QCOMPARE(c.dialogs.tableQuestions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(c.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(c.fields()[0]->text(), fieldBefore); // never the file's name
    QCOMPARE(FirstStoreDifference(*c.store, *storeBefore), QString());
    c.dialogs.tableAnswers.clear();
}

void TestTablePaste::largePastes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("message");

    // The rows would be refused once 10000 are counted, or at line 10001 in the two-variable calculator; a
    // paste over the limit is refused before it is read at all.
    const QString tooLong =
        "The table has more than 10000 rows; a data set holds at most 100 entries. Split it "
        "into data sets (an empty line or a group column), or combine it with tarvane "
        "combine.";
    QTest::newRow("16 MiB: read") << "combining" << ManyRows(kSixteenMiB, '\t') << tooLong;
    QTest::newRow("16 MiB and a byte: refused unread")
        << "combining" << ManyRows(kSixteenMiB + 1, '\t')
        << "The pasted table is too large for a calculator window; tarvane combine reads it on the command "
           "line.";
    QTest::newRow("two-variable: 1.29 million rows, read to the first past 10000")
        << "two-variable" << TwoVariableRows(kSixteenMiB / 13)
        << "The table has more than 10000 rows; the two-variable calculator takes at most 10000 rows from "
           "one "
           "table. Split it, or compute it with tarvane two-variable.";
    QTest::newRow("two-variable: refused unread")
        << "two-variable" << ManyRows(kSixteenMiB + 1, '\t')
        << "The pasted table is too large for a calculator window; tarvane two-variable reads it on the "
           "command line.";
}

void TestTablePaste::largePastes()
{
    QFETCH(QString, window);
    QFETCH(QByteArray, table);
    QFETCH(QString, message);

    Calculator c(window);
    const auto storeBefore = std::make_unique<core::DataStore>(*c.store);
    const QStringList shownBefore = c.shown();
    const QString text = QString::fromLatin1(table);
    table.clear();
    const qint64 peakBefore = PeakMemoryKiB();
    QVERIFY(peakBefore > 0);
    Paste(c.fields()[0], text);
    // A paste holds the text once more as UTF-8, plus a little: never the rows of a table it refuses (1.29
    // million calculations would take hundreds of MiB).
    const qint64 grown = PeakMemoryKiB() - peakBefore;
    QVERIFY2(grown <= 64 * 1024, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grown)));

    QCOMPARE(c.dialogs.tableQuestions, QStringList());
    QCOMPARE(c.dialogs.messages, QStringList{message});
    QCOMPARE(FirstStoreDifference(*c.store, *storeBefore), QString());
    QCOMPARE(c.shown(), shownBefore);
}

// The window reads a long table on a thread of its own: a key pressed as the paste or drop starts reaches
// its field while the reading thread is still at work, and before the table's message; meanwhile the
// buttons are off and the cursor shows the program busy. Read on the window's own thread, or waited for
// there, the key would wait behind the whole table.
void TestTablePaste::answersWhileReading_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("message");

    QTest::newRow("16 MiB, labels alternating, pasted")
        << "combining" << AlternatingLabels() << false << "The table " + kAlternatingRefused;
    QTest::newRow("16 MiB, labels alternating, dropped")
        << "combining" << AlternatingLabels() << true << "\u201Cbig.csv\u201D " + kAlternatingRefused;
    QTest::newRow("two-variable, 16 MiB held for the decimal mark, pasted")
        << "two-variable" << UndecidedMark() << false << kUndecidedRefused;
}

void TestTablePaste::answersWhileReading()
{
    QFETCH(QString, window);
    QFETCH(QByteArray, table);
    QFETCH(bool, dropped);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("big.csv");
    if (dropped) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(table), table.size());
    }
    // Before the window, whose field may still call the lambda below as it goes.
    qsizetype messagesWhenTyped = -1;
    bool threadRunningWhenTyped = false;
    Calculator c(window);
    const auto storeBefore = std::make_unique<core::DataStore>(*c.store);
    NumbersOnlyEditField *typed = c.fields()[1];
    typed->clear();
    connect(typed, &QLineEdit::textChanged, this, [&] {
        messagesWhenTyped = c.dialogs.messages.size();
        const auto *read = c.window->findChild<QThread *>();
        threadRunningWhenTyped = read && read->isRunning();
    });
    // Posted first, so it waits for the event loop, and for whatever holds the loop.
    QCoreApplication::postEvent(typed, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
    if (dropped)
        StartDrop(*c.window, path);
    else
        StartPaste(c.fields()[0], QString::fromLatin1(table));
    QVERIFY(c.window->readingTable());
    QVERIFY(!ButtonsOn(*c.window));
    QCOMPARE(OverrideCursor(), int(Qt::BusyCursor));

    QVERIFY(WaitForTable(*c.window));
    QCOMPARE(typed->text(), "5");
    QCOMPARE(messagesWhenTyped, 0);
    QVERIFY(threadRunningWhenTyped);
    QCOMPARE(c.dialogs.messages, QStringList{message});
    QVERIFY(ButtonsOn(*c.window));
    QCOMPARE(OverrideCursor(), -1);
    QCOMPARE(FirstStoreDifference(*c.store, *storeBefore), QString());
}

// While a table is read nothing else may change the data store it is checked against, nor ask a second
// question: another table, pasted or dropped, is refused with a message; Return, Store and Calculate do
// nothing (their buttons are off). The read goes on to its own outcome, and the window takes tables again.
void TestTablePaste::actionsWhileReading_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("action"); // "paste", "drop", "Return" or a button's object name
    QTest::addColumn<QString>("message");

    // One entry is typed first; A's rows are more than a data set holds.
    const QString alternating = "The table " + kAlternatingRefused;
    QTest::newRow("a second paste") << "combining" << AlternatingLabels() << "paste" << alternating;
    QTest::newRow("a drop") << "combining" << AlternatingLabels() << "drop" << alternating;
    QTest::newRow("Return (Enter)") << "combining" << AlternatingLabels() << "Return" << alternating;
    QTest::newRow("Store") << "combining" << AlternatingLabels() << "BevelButton2" << alternating;
    QTest::newRow("Calculate") << "two-variable" << UndecidedMark() << "PushButton1" << kUndecidedRefused;
}

void TestTablePaste::actionsWhileReading()
{
    QFETCH(QString, window);
    QFETCH(QByteArray, table);
    QFETCH(QString, action);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("small.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("10,1,4\n") > 0);
    }
    Calculator c(window);
    const bool combining = window == "combining";
    // Entered beforehand, so that Store has something to store.
    c.type({combining ? QStringList{"5", "1", "4"} : QStringList{"10", "1", "4", "5", "0.5", "4"}});
    const auto storeBefore = std::make_unique<core::DataStore>(*c.store);
    StartPaste(c.fields()[0], QString::fromLatin1(table));
    QVERIFY(c.window->readingTable());

    const QStringList entry =
        combining ? QStringList{"12", "2", "5"} : QStringList{"12", "1", "6", "3", "0.5", "8"};
    if (action == "paste") {
        StartPaste(c.fields()[0], "10\t1\t4\n");
    } else if (action == "drop") {
        StartDrop(*c.window, path);
    } else {
        for (qsizetype k = 0; k < entry.size(); ++k)
            c.fields()[std::size_t(k)]->setText(entry[k]);
        if (action == "Return")
            QTest::keyClick(c.fields()[0], Qt::Key_Return);
        else
            c.window->findChild<QPushButton *>(action)->click();
    }
    const QStringList second =
        action == "paste" || action == "drop" ? QStringList{kStillReadingText} : QStringList();
    QCOMPARE(c.dialogs.messages, second);
    QVERIFY(c.window->readingTable());

    QVERIFY(WaitForTable(*c.window));
    QCOMPARE(c.dialogs.messages, second + QStringList{message});
    QCOMPARE(c.dialogs.tableQuestions, QStringList());
    QCOMPARE(FirstStoreDifference(*c.store, *storeBefore), QString());

    // The window takes tables again.
    c.dialogs.tableAnswers << false;
    Paste(c.fields()[0], combining ? "10\t1\t4\n" : "10\t1\t4\t5\t0.5\t4\n");
    QCOMPARE(c.dialogs.tableQuestions,
             QStringList{combining ? "Enter 1 row as an entry of data set 1?" : "Calculate 1 row?"});
}

// A read cancelled, or cut short because its window goes (the program quits), ends at once and leaves no
// trace: no message or question comes later, nothing is entered, the buttons are on and the cursor is
// back; a window that stays takes the next table as usual.
void TestTablePaste::cancelledRead_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("windowGoes");

    QTest::newRow("combining, labels alternating, cancelled") << "combining" << AlternatingLabels() << false;
    QTest::newRow("combining, labels alternating, the window goes")
        << "combining" << AlternatingLabels() << true;
    QTest::newRow("two-variable, cancelled") << "two-variable" << TwoVariableRows(kSixteenMiB / 13) << false;
}

void TestTablePaste::cancelledRead()
{
    QFETCH(QString, window);
    QFETCH(QByteArray, table);
    QFETCH(bool, windowGoes);

    Calculator c(window);
    const auto storeBefore = std::make_unique<core::DataStore>(*c.store);
    StartPaste(c.fields()[0], QString::fromLatin1(table));
    QVERIFY(c.window->readingTable());
    if (windowGoes)
        c.window.reset();
    else
        c.window->cancelTableRead();
    // Whatever the read might still have sent is delivered now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QCOMPARE(c.dialogs.messages, QStringList());
    QCOMPARE(c.dialogs.tableQuestions, QStringList());
    QCOMPARE(FirstStoreDifference(*c.store, *storeBefore), QString());
    QCOMPARE(OverrideCursor(), -1);
    if (windowGoes)
        return;
    QVERIFY(!c.window->readingTable());
    QVERIFY(ButtonsOn(*c.window));
    c.dialogs.tableAnswers << false;
    Paste(c.fields()[0], window == "combining" ? "10\t1\t4\n" : "10\t1\t4\t5\t0.5\t4\n");
    QCOMPARE(c.dialogs.tableQuestions.size(), 1);
}

// A table read to its end while a menu is open: its question would open over the menu, so it waits until
// the menu is closed.
void TestTablePaste::questionWaitsForAnOpenMenu()
{
    Calculator c("combining");
    StartPaste(c.fields()[0], "10\t1\t4\n");
    const std::unique_ptr<QMenu> menu(c.fields()[0]->createContextMenu());
    menu->popup(c.window->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    const auto *read = c.window->findChild<QThread *>();
    QVERIFY(read);
    QVERIFY(QTest::qWaitFor([read] { return read->isFinished(); }));
    QTest::qWait(300); // time for the question to come, were it not held back
    QCOMPARE(c.dialogs.tableQuestions, QStringList());
    QVERIFY(c.window->readingTable());

    c.dialogs.tableAnswers << false;
    menu->close();
    QVERIFY(WaitForTable(*c.window));
    QCOMPARE(c.dialogs.tableQuestions, QStringList{"Enter 1 row as an entry of data set 1?"});
}

QTEST_MAIN(TestTablePaste)
#include "tst_tablepaste.moc"
