// What both calculator windows share, run once for each: opening below a menu bar or without one, the
// keyboard's way through the controls, list rows too long for their list, and the close button.
#include "common/calculators.h"
#include "common/scripteddialogs.h"
#include "common/widgettext.h"
#include "core/placement.h"
#include "core/store.h"
#include "windows/calculatorcontrols.h"
#include "windows/recordlist.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The window's entry fields, in order.
QList<QLineEdit *> EntryFields(const CalculatorWindow &w)
{
    QList<QLineEdit *> fields;
    for (int k = 0;; ++k) {
        auto *field = w.findChild<QLineEdit *>(QStringLiteral("NumberEditField%1").arg(k));
        if (!field)
            return fields;
        fields << field;
    }
}

// Types the row into the entry fields and presses Return `entries` times (the inputs keep their texts, so
// each Return adds the same again), then Store when asked.
void EnterRows(const CalculatorWindow &w, const QStringList &typed, int entries, bool store)
{
    const QList<QLineEdit *> fields = EntryFields(w);
    for (int k = 0; k < typed.size(); ++k)
        TypeOver(fields[k], typed[k]);
    for (int k = 0; k < entries; ++k)
        QTest::keyClick(fields[0], Qt::Key_Return);
    if (store)
        QTest::mouseClick(w.findChild<QWidget *>(QStringLiteral("BevelButton2")), Qt::LeftButton);
}

void AddWindowColumn()
{
    QTest::addColumn<QString>("window");
}

} // namespace

class TestCalculatorWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void open_data();
    void open();
    void tabOrder_data();
    void tabOrder();
    void longRowsKeepTheirFullTextInTooltips_data();
    void longRowsKeepTheirFullTextInTooltips();
    void closeRequestLeavesWindowOpen_data();
    void closeRequestLeavesWindowOpen();
    void recordListsReadAsListsOfRows_data();
    void recordListsReadAsListsOfRows();
    void tooltipsNameTheKeysThatPress_data();
    void tooltipsNameTheKeysThatPress();
    void meanFieldsTellHowToTypeANegativeNumber_data();
    void meanFieldsTellHowToTypeANegativeNumber();

private:
    ScriptedDialogs m_dialogs;
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
};

void TestCalculatorWindow::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected")));
    m_store = std::make_unique<core::DataStore>();
    m_dialogs.clear();
}

void TestCalculatorWindow::open_data()
{
    AddWindowColumn();
    QTest::addColumn<bool>("withMenuBar");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("contentSize");
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<QString>("firstPlaceholder");

    for (const bool bar : {false, true}) {
        const char *where = bar ? "below a menu bar" : "no menu bar";
        QTest::addRow("combining, %s", where)
            << "combining" << bar << "Combining Means±SEM" << QSize(400, 373) << false << "Mean";
        QTest::addRow("two-variable, %s", where)
            << "two-variable" << bar << "Statistics of ratios, products, sums and differences"
            << QSize(400, 400) << true << "Mean1";
    }
}

void TestCalculatorWindow::open()
{
    QFETCH(QString, window);
    QFETCH(bool, withMenuBar);
    QFETCH(QString, title);
    QFETCH(QSize, contentSize);
    QFETCH(bool, fixedSize);
    QFETCH(QString, firstPlaceholder);

    const auto w = MakeCalculator(window, m_dialogs, *m_store, withMenuBar);
    QMenuBar *bar = withMenuBar ? w->menuBar() : nullptr;
    if (bar)
        QVERIFY(!bar->isNativeMenuBar());
    QSignalSpy changed(w.get(), &CalculatorWindow::dataChanged);
    OpenCalculator(*w);
    QCOMPARE(changed.count(), 1);

    // Centred as a 400 x 300 window, whatever its real size.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint placed(int(core::CentredOffset(screen.width(), 400)),
                        int(core::CentredOffset(screen.height(), 300)));
    QCOMPARE(w->pos(), placed);
    QLineEdit *first = EntryFields(*w).value(0);
    QVERIFY(first);
    QCOMPARE(w->focusWidget(), first);
    QCOMPARE(first->selectedText(), firstPlaceholder);
    QCOMPARE(w->windowTitle(), title);
    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->pos(), placed);
    QCOMPARE(w->centralWidget()->size(), contentSize);
    QCOMPARE(w->minimumSize() == w->maximumSize(), fixedSize);
    if (bar)
        QVERIFY(bar->height() > 0);
}

void TestCalculatorWindow::tabOrder_data()
{
    AddWindowColumn();
    QTest::addColumn<QStringList>("order"); // from the first entry field, which has the focus, round to it

    QTest::newRow("combining") << "combining"
                               << QStringList{"NumberEditField0", "NumberEditField1", "NumberEditField2",
                                              "CombEditField0",   "CombEditField1",   "CombEditField2",
                                              "PopupMenu1",       "PushButton1",      "ListBox1",
                                              "ListBox2",         "NumberEditField0"};
    QTest::newRow("two-variable") << "two-variable"
                                  << QStringList{"NumberEditField0", "NumberEditField1", "NumberEditField2",
                                                 "NumberEditField3", "NumberEditField4", "NumberEditField5",
                                                 "PopupMenu1",       "EditField9",       "EditField10",
                                                 "EditField11",      "EditField12",      "EditField13",
                                                 "EditField14",      "PushButton1",      "ListBox1",
                                                 "ListBox2",         "EditField15",      "EditField16",
                                                 "EditField17",      "EditField18",      "EditField19",
                                                 "EditField20",      "NumberEditField0"};
}

void TestCalculatorWindow::tabOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);

    const auto w = MakeCalculator(window, m_dialogs, *m_store, true);
    OpenCalculator(*w);
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));

    QList<QWidget *> visited = {QApplication::focusWidget()};
    for (int k = 1; k < order.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QStringList names;
    for (const QWidget *widget : visited)
        names << widget->objectName();
    QCOMPARE(names, order);
    // Whatever the keyboard reaches, a screen reader can name.
    for (const QWidget *widget : visited)
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
}

void TestCalculatorWindow::longRowsKeepTheirFullTextInTooltips_data()
{
    AddWindowColumn();
    QTest::addColumn<QStringList>("typed"); // into the entry fields, then Return as often as `entries`
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("store");           // Store after the entries
    QTest::addColumn<QStringList>("longRows"); // a row of each list; an empty text is not checked
    QTest::addColumn<bool>("scrolled");        // the entered-data list holds more rows than it shows

    QTest::newRow("combining: more entries than the list shows, then Store")
        << "combining" << QStringList{"1234567.789", "98765.54321", "1234567"} << 7 << true
        << QStringList{"7   1234567.789 ± 98765.54321     n = 1234567",
                       "1   1234567.789 ± 37329.854  n = 8641969"}
        << true;
    QTest::newRow("two-variable: three calculations")
        << "two-variable" << QStringList{"123456.789", "9876.54321", "123456", "0.5", "0.25", "4"} << 3
        << false << QStringList{"3 X1= 123456.789±9876.54321 (123456) : X2= 0.5±0.25 (4)", QString()}
        << false;
}

void TestCalculatorWindow::longRowsKeepTheirFullTextInTooltips()
{
    QFETCH(QString, window);
    QFETCH(QStringList, typed);
    QFETCH(int, entries);
    QFETCH(bool, store);
    QFETCH(QStringList, longRows);
    QFETCH(bool, scrolled);

    const auto w = MakeCalculator(window, m_dialogs, *m_store, true);
    OpenCalculator(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(EntryFields(*w).size(), typed.size());
    EnterRows(*w, typed, entries, store);
    QCOMPARE(m_dialogs.messages, QStringList());

    const std::array<RecordList *, 2> lists = {w->findChild<RecordList *>(QStringLiteral("ListBox1")),
                                               w->findChild<RecordList *>(QStringLiteral("ListBox2"))};
    int longest = 0;
    for (int k = 0; k < 2; ++k) {
        QVERIFY(lists[k]);
        if (longRows[k].isEmpty())
            continue;
        QVERIFY2(Rows(lists[k]).contains(longRows[k]), qPrintable(Rows(lists[k]).join(QLatin1Char('|'))));
        longest = qMax(longest, lists[k]->fontMetrics().horizontalAdvance(longRows[k]));
    }
    for (RecordList *list : lists) {
        // The lists keep their width and get no horizontal scroll bar: these rows go on over more lines.
        QVERIFY2(longest > list->viewport()->width(), qPrintable(list->objectName()));
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Every row, the first one included, can be read whole in its tooltip.
        for (int k = 0; k < list->rowCount(); ++k)
            QCOMPARE(list->item(k, 0)->toolTip(), list->item(k, 0)->text());
        // The newest row is scrolled into view.
        const QRect last = list->visualItemRect(list->item(list->rowCount() - 1, 0));
        QVERIFY2(last.top() >= 0 && last.bottom() < list->viewport()->height(),
                 qPrintable(list->objectName()));
    }
    if (scrolled)
        QVERIFY(lists[0]->verticalScrollBar()->value() > 0);
}

void TestCalculatorWindow::closeRequestLeavesWindowOpen_data()
{
    AddWindowColumn();
    QTest::newRow("combining") << "combining";
    QTest::newRow("two-variable") << "two-variable";
}

void TestCalculatorWindow::closeRequestLeavesWindowOpen()
{
    QFETCH(QString, window);
    const auto w = MakeCalculator(window, m_dialogs, *m_store, true);
    OpenCalculator(*w);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QSignalSpy requested(w.get(), &CalculatorWindow::closeRequested);

    QVERIFY(!w->close());

    QCOMPARE(requested.count(), 1);
    QVERIFY(w->isVisible());
}

void TestCalculatorWindow::recordListsReadAsListsOfRows_data()
{
    AddWindowColumn();
    QTest::addColumn<QStringList>("typed"); // into the entry fields, then Return as often as `entries`
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("store"); // Store after the entries

    QTest::newRow("combining: two entries, stored")
        << "combining" << QStringList{"10", "1", "10"} << 2 << true;
    QTest::newRow("two-variable: one calculation")
        << "two-variable" << QStringList{"10", "1", "4", "5", "0.5", "4"} << 1 << false;
}

void TestCalculatorWindow::recordListsReadAsListsOfRows()
{
    QFETCH(QString, window);
    QFETCH(QStringList, typed);
    QFETCH(int, entries);
    QFETCH(bool, store);

    const auto w = MakeCalculator(window, m_dialogs, *m_store, true);
    OpenCalculator(*w);
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    EnterRows(*w, typed, entries, store);
    QCOMPARE(m_dialogs.messages, QStringList());

    const std::array<RecordList *, 2> lists = {w->findChild<RecordList *>(QStringLiteral("ListBox1")),
                                               w->findChild<RecordList *>(QStringLiteral("ListBox2"))};
    for (RecordList *list : lists)
        QVERIFY(list);
    for (RecordList *list : lists) {
        const QStringList rows = Rows(list);
        QVERIFY(rows.size() > 1);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(list);
        QVERIFY(node && node->isValid());
        // A list named by its heading row, with one item per row and nothing else: no header cells.
        QCOMPARE(node->role(), QAccessible::List);
        QCOMPARE(node->text(QAccessible::Name), rows.first());
        QVERIFY(!node->tableInterface());
        QCOMPARE(node->childCount(), rows.size());
        for (int k = 0; k < rows.size(); ++k) {
            QAccessibleInterface *item = node->child(k);
            QVERIFY(item && item->isValid());
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), rows[k]);
            QCOMPARE(item->childCount(), 0);
            QCOMPARE(item->parent(), node);
            QCOMPARE(node->indexOfChild(item), k);
            QCOMPARE(node->child(k), item); // the same interface each time it is asked for
            // Nothing to press or toggle: selecting a row does nothing.
            QVERIFY(!item->actionInterface() || item->actionInterface()->actionNames().isEmpty());
            QVERIFY(!item->state().invisible);
        }
        // The newest row is in view, where a screen reader's pointer finds it.
        QAccessibleInterface *last = node->child(node->childCount() - 1);
        QVERIFY(!last->state().offscreen);
        const QPoint middle = last->rect().center();
        QCOMPARE(node->childAt(middle.x(), middle.y()), last);
    }

    // In a focused list the arrow keys move through the rows; the row they reach has the focus.
    RecordList *list = lists[0];
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(list);
    QVERIFY(node->focusChild());
    const int first = node->indexOfChild(node->focusChild());
    QCOMPARE(first, list->currentIndex().row());
    QTest::keyClick(list, Qt::Key_Down);
    QAccessibleInterface *focused = node->focusChild();
    QVERIFY(focused);
    QCOMPARE(focused->text(QAccessible::Name), Rows(list)[first + 1]);
    QVERIFY(focused->state().focused);
    QVERIFY(!node->child(first)->state().focused);
}

void TestCalculatorWindow::tooltipsNameTheKeysThatPress_data()
{
    AddWindowColumn();
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("namesAKey"); // the tooltip ends with a key in brackets, as "(Return)"

    QTest::newRow("combining: Enter") << "combining"
                                      << "PushButton1" << true;
    QTest::newRow("combining: Store") << "combining"
                                      << "BevelButton2" << true;
    QTest::newRow("combining: Decimal places") << "combining"
                                               << "PopupMenu1" << false;
    QTest::newRow("two-variable: Calculate") << "two-variable"
                                             << "PushButton1" << true;
    QTest::newRow("two-variable: Decimal places") << "two-variable"
                                                  << "PopupMenu1" << false;
}

void TestCalculatorWindow::tooltipsNameTheKeysThatPress()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, namesAKey);

    const auto w = MakeCalculator(window, m_dialogs, *m_store, true);
    OpenCalculator(*w);
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *widget = w->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QString tip = widget->toolTip();
    QVERIFY(!tip.isEmpty());
    // A screen reader reads the tooltip as the control's description.
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description), tip);
    if (!namesAKey)
        return;

    static const QRegularExpression keyInBrackets(QStringLiteral("\\(([^()]+)\\)$"));
    const QRegularExpressionMatch match = keyInBrackets.match(tip);
    QVERIFY2(match.hasMatch(), qPrintable(tip));
    const QKeySequence key = QKeySequence::fromString(match.captured(1), QKeySequence::PortableText);
    QCOMPARE(key.count(), 1);
    // Pressed where the user types, in the first entry field, the key presses the button.
    auto *button = qobject_cast<QAbstractButton *>(widget);
    QVERIFY(button);
    QSignalSpy pressed(button, &QAbstractButton::clicked);
    QWidget *typing = QApplication::focusWidget();
    QCOMPARE(typing, EntryFields(*w).value(0));
    QTest::keySequence(typing, key);
    QTRY_COMPARE(pressed.count(), 1); // a mnemonic shows the button pressed for a moment first
}

void TestCalculatorWindow::meanFieldsTellHowToTypeANegativeNumber_data()
{
    AddWindowColumn();
    QTest::addColumn<int>("field");
    QTest::newRow("combining: mean") << "combining" << 0;
    QTest::newRow("two-variable: mean of X") << "two-variable" << 0;
    QTest::newRow("two-variable: mean of Y") << "two-variable" << 3;
}

void TestCalculatorWindow::meanFieldsTellHowToTypeANegativeNumber()
{
    QFETCH(QString, window);
    QFETCH(int, field);

    const auto w = MakeCalculator(window, m_dialogs, *m_store, true);
    OpenCalculator(*w);
    w->show();
    QApplication::setActiveWindow(w.get());
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QLineEdit *mean = EntryFields(*w).value(field);
    QVERIFY(mean);
    QCOMPARE(mean->toolTip(), kNegativeNumberAdvice);

    // As the advice says: the digits first, then the minus sign in front of them.
    mean->setFocus();
    mean->selectAll();
    QTest::keyClicks(mean, QStringLiteral("12.5"));
    QTest::keyClick(mean, Qt::Key_Home);
    QTest::keyClick(mean, Qt::Key_Minus);
    QCOMPARE(mean->text(), QStringLiteral("-12.5"));
    QCOMPARE(NumberInField(mean), -12.5);
    QCOMPARE(m_dialogs.messages, QStringList());

    // The minus sign typed first is still refused.
    mean->selectAll();
    QTest::keyClick(mean, Qt::Key_Minus);
    QCOMPARE(mean->text(), QString());
    QCOMPARE(m_dialogs.messages, QStringList{"Numbers only please!"});
}

QTEST_MAIN(TestCalculatorWindow)
#include "tst_calculatorwindow.moc"
