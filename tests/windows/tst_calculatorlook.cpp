// What a user sees of both calculators, measured rather than read from the controls' texts: every number
// set in a field shows its start (whole, or cut after a whole character and marked "…"), ordinary numbers
// and realistic list rows are shown whole, the largest n, N and results (3000000000, 1e15 at 4 decimals)
// keep every digit before the point in fields and in list rows, which go on over more lines, the text keeps
// its contrast on a light and on a dark desktop, and the windows, their pop-ups and menus keep one style
// whatever the desktop's, while dialogs follow the desktop. scripts/realdisplay-look also runs this program
// on a real X display under several desktops' styles and colour schemes.
#include "common/calculators.h"
#include "common/contrast.h"
#include "common/drawntext.h"
#include "common/scripteddialogs.h"
#include "common/widgettext.h"
#include "core/store.h"
#include "ui/appearance.h"
#include "windows/calculatorcontrols.h"
#include "windows/combmeanswindow.h"
#include "windows/fieldfitter.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"
#include "windows/recordlist.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

const QString kMark = QStringLiteral("…");

// A window as the application shows it: with a menu bar of four menus, opened and shown.
std::unique_ptr<CalculatorWindow> MakeWindow(const QString &name, UserDialogs &dialogs,
                                             core::DataStore &store)
{
    std::unique_ptr<CalculatorWindow> window = MakeCalculator(name, dialogs, store, true);
    OpenCalculator(*window);
    window->show();
    return window;
}

// What a plain field of the same place, type and colours shows of the text, from its start: the picture a
// fitted field has to match.
QImage PlainFieldPicture(const QLineEdit *field, const QString &text)
{
    QLineEdit plain(text, field->parentWidget());
    plain.setGeometry(field->geometry());
    plain.setFont(field->font());
    plain.setPalette(field->palette());
    plain.setReadOnly(field->isReadOnly());
    plain.setCursorPosition(0);
    return plain.grab().toImage();
}

// The width the text takes in the field's present type, rounded up to whole pixels as the field needs them.
int TextWidthIn(const QLineEdit *field, const QString &text)
{
    return int(std::ceil(QFontMetricsF(field->font()).horizontalAdvance(text)));
}

// How much of the text the field shows, drawn as the user sees it once the field has been left: the whole
// text (text.size()), its first `k` characters followed by "…" (k), or neither (-1).
qsizetype ShownCharacters(QLineEdit *field, const QString &text)
{
    field->clearFocus();
    const QImage shown = field->grab().toImage();
    if (shown == PlainFieldPicture(field, text))
        return text.size();
    qsizetype whole = text.size() - 1;
    while (whole >= 0 && shown != PlainFieldPicture(field, text.left(whole) + kMark))
        --whole;
    return whole;
}

// Where the field shows its cursor, after the last paint scrolled the text to it.
int CursorX(const QLineEdit *field)
{
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// Where the widget lies in the window's own picture: labels have no background of their own.
QImage GrabInWindow(QWidget *window, QWidget *widget)
{
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

// The widget without its frame, whose dark border is not text.
QImage Inside(QWidget *widget)
{
    return widget->grab(widget->rect().adjusted(3, 3, -3, -3)).toImage();
}

// A field of either window by the name of its control array or its own name: "NumberEditField2",
// "CombEditField0", "EditField15".
QLineEdit *FieldNamed(CalculatorWindow *window, const QString &name)
{
    const auto indexed = [&name](const QString &array, const auto &fields) -> QLineEdit * {
        if (!name.startsWith(array))
            return nullptr;
        const int k = name.mid(array.size()).toInt();
        return k >= 0 && k < int(fields.size()) ? fields[std::size_t(k)] : nullptr;
    };
    if (auto *comb = qobject_cast<CombMeansWindow *>(window)) {
        if (QLineEdit *field = indexed(QStringLiteral("NumberEditField"), comb->NumberEditField))
            return field;
        return indexed(QStringLiteral("CombEditField"), comb->CombEditField);
    }
    auto *ratio = static_cast<RatioStatsWindow *>(window);
    if (QLineEdit *field = indexed(QStringLiteral("NumberEditField"), ratio->NumberEditField))
        return field;
    return window->findChild<QLineEdit *>(name);
}

// The field's context menu, opened as a right click opens it; null when none opened.
QMenu *OpenContextMenu(QLineEdit *field)
{
    const QPoint at = field->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &event);
    for (QMenu *menu : field->findChildren<QMenu *>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// The pop-up list of the Decimal places pop-up, open.
QWidget *OpenPopupList(QComboBox *popup)
{
    popup->showPopup();
    QWidget *list = popup->view()->window();
    return list != popup->window() && list->isVisible() ? list : nullptr;
}

} // namespace

class TestCalculatorLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fieldsShowTheirStart_data();
    void fieldsShowTheirStart();
    void longTypedEntryShowsItsStartAfterEnter();
    void repeatedResultsShowTheirStart();
    void ordinaryNumbersShowWhole_data();
    void ordinaryNumbersShowWhole();
    void largestValuesShowTheirWholePart_data();
    void largestValuesShowTheirWholePart();
    void decimalPlacesShowsItsValue_data();
    void decimalPlacesShowsItsValue();
    void realisticRowsFitTheirLists_data();
    void realisticRowsFitTheirLists();
    void longRowsShowEveryNumberWhole_data();
    void longRowsShowEveryNumberWhole();
    void listScrolledToItsEndStartsWithAWholeRow();
    void textKeepsItsContrast_data();
    void textKeepsItsContrast();
    void oneStyleWhateverTheDesktops_data();
    void oneStyleWhateverTheDesktops();

private:
    ScriptedDialogs m_dialogs;
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
    QPalette m_desktopPalette;
    QString m_desktopStyle;
};

void TestCalculatorLook::initTestCase()
{
    m_desktopPalette = QApplication::palette();
    m_desktopStyle = QApplication::style()->name();
}

void TestCalculatorLook::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected")));
    m_store = std::make_unique<core::DataStore>();
    m_dialogs.clear();
}

void TestCalculatorLook::cleanup()
{
    if (QApplication::style()->name() != m_desktopStyle)
        QApplication::setStyle(m_desktopStyle);
    QApplication::setPalette(m_desktopPalette);
}

void TestCalculatorLook::fieldsShowTheirStart_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("text");

    for (const char *window : {"combining", "two-variable"}) {
        const auto row = [window](const char *what, const char *text) {
            QTest::addRow("%s: %s", window, what) << QString::fromLatin1(window) << QString::fromUtf8(text);
        };
        row("difference at 4 decimals", "-57.7500");
        row("negative product", "-15046.2951");
        row("ratio at 2 decimals", "100371.37");
        row("negative ratio at 2 decimals", "-100371.37");
        row("combined N", "1350");
        row("placeholder", "Difference");
        row("negative four-digit mean", "-1234.567");
        row("six digits at 4 decimals", "-999999.9999");
        row("infinity", "inf");
        row("not a number", "nan");
        row("too long for any size", "-123456789012345.6789");
    }
}

void TestCalculatorLook::fieldsShowTheirStart()
{
    QFETCH(QString, window);
    QFETCH(QString, text);
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    const auto fields = w->centralWidget()->findChildren<QLineEdit *>();
    QVERIFY(fields.size() >= 6);
    for (QLineEdit *field : fields) {
        const QString name = field->objectName();
        // An entry field takes only what could be typed into it.
        if (qobject_cast<NumbersOnlyEditField *>(field) && !text.back().isDigit())
            continue;
        SetFieldText(field, text); // as the windows set their fields
        field->grab();             // paints, which is when QLineEdit scrolls to its cursor

        QCOMPARE(field->text(), text); // what Copy and the reports use
        QVERIFY2(field->font().pixelSize() >= 9, qPrintable(name));
        // The cursor, and so the view, at the start of the text, at the left of the field.
        QCOMPARE(field->cursorPosition(), 0);
        QVERIFY2(CursorX(field) <= 6,
                 qPrintable(name + QStringLiteral(" cursor at x %1").arg(CursorX(field))));

        const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        const int room = field->contentsRect().width() - 2 * frame - 2 * 2 - 1;
        const bool fits = TextWidthIn(field, text) <= room;

        // Drawn without the cursor, as the field looks once the user has moved on.
        const qsizetype whole = ShownCharacters(field, text);
        if (fits) {
            QVERIFY2(whole == text.size(), qPrintable(name + ": not shown whole"));
            continue;
        }
        // Cut after a whole character and followed by the mark, with no room for the next character.
        QVERIFY2(whole >= 0 && whole < text.size(),
                 qPrintable(name + ": not shown as whole characters and \u2026"));
        QVERIFY2(TextWidthIn(field, text.left(whole + 1) + kMark) > room,
                 qPrintable(name + QStringLiteral(": \u2026 after %1 characters").arg(whole)));
        // The whole text can be read in the tooltip, above any advice of the field's own, and is the
        // field's description for screen readers.
        QCOMPARE(field->toolTip().section(QLatin1Char('\n'), 0, 0), text);
        QCOMPARE(field->accessibleDescription(), field->toolTip());
    }
}

void TestCalculatorLook::longTypedEntryShowsItsStartAfterEnter()
{
    const auto w = MakeWindow(QStringLiteral("combining"), m_dialogs, *m_store);
    w->activateWindow(); // there may be no window manager to do it
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *comb = static_cast<CombMeansWindow *>(w.get());
    const QStringList typed = {QStringLiteral("123456789.123456"), QStringLiteral("1"), QStringLiteral("10")};
    EnterCombiningEntry(comb, typed[0], typed[1], typed[2]);
    QVERIFY(m_dialogs.messages.isEmpty());

    // Back in the first field, its text selected for the next value, and in view from its start.
    QLineEdit *first = comb->NumberEditField[0];
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(first->selectedText(), typed[0]);
    first->grab();
    QVERIFY2(CursorX(first) <= 6, qPrintable(QString::number(CursorX(first))));
}

void TestCalculatorLook::repeatedResultsShowTheirStart()
{
    const auto w = MakeWindow(QStringLiteral("two-variable"), m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *ratio = static_cast<RatioStatsWindow *>(w.get());
    m_store->gDecimalPlaces = 3;
    const QStringList inputs = {"-12.5", "1.5", "10", "1203.7", "35.25", "12"};
    for (int k = 0; k < 6; ++k)
        ratio->NumberEditField[k]->setText(inputs[k]);
    const auto results = ratio->resultFields();
    // The second Calculate sets every field to the text it already holds.
    for (int round = 1; round <= 2; ++round) {
        ratio->PushButton1->click();
        QVERIFY(m_dialogs.messages.isEmpty());
        QCOMPARE(ratio->EditField12->text(), QStringLiteral("-15046.250"));
        QCOMPARE(ratio->EditField18->text(), QStringLiteral("-1216.200"));
        for (QLineEdit *field : results) {
            field->grab();
            QVERIFY2(field->cursorPosition() == 0 && CursorX(field) <= 6,
                     qPrintable(QStringLiteral("round %1, %2: cursor %3 at x %4")
                                    .arg(round)
                                    .arg(field->accessibleName())
                                    .arg(field->cursorPosition())
                                    .arg(CursorX(field))));
        }
    }
}

void TestCalculatorLook::ordinaryNumbersShowWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("typed n") << "combining"
                             << "NumberEditField2"
                             << "1210";
    QTest::newRow("typed mean") << "combining"
                                << "NumberEditField0"
                                << "604.386";
    QTest::newRow("combined N") << "combining"
                                << "CombEditField2"
                                << "1210";
    QTest::newRow("negative combined mean") << "combining"
                                            << "CombEditField0"
                                            << "-1245.000";
    QTest::newRow("combined SEM at 4 decimals") << "combining"
                                                << "CombEditField1"
                                                << "12.3457";
    QTest::newRow("n1") << "two-variable"
                        << "NumberEditField2"
                        << "1210";
    QTest::newRow("n2") << "two-variable"
                        << "NumberEditField5"
                        << "1350";
    QTest::newRow("Mean2") << "two-variable"
                           << "NumberEditField3"
                           << "604.386";
    QTest::newRow("X+Y") << "two-variable"
                         << "EditField15"
                         << "604.386";
    QTest::newRow("X-Y negative") << "two-variable"
                                  << "EditField18"
                                  << "-57.750";
    QTest::newRow("SD of X*Y") << "two-variable"
                               << "EditField13"
                               << "1022.913";
    // Values a user found cut short in the first, narrower fields.
    QTest::newRow("typed n of 100000") << "combining"
                                       << "NumberEditField2"
                                       << "100000";
    QTest::newRow("combined N of 100000") << "combining"
                                          << "CombEditField2"
                                          << "100000";
    QTest::newRow("ratio of a million") << "two-variable"
                                        << "EditField9"
                                        << "1028806.500";
    QTest::newRow("SD of tens of millions") << "two-variable"
                                            << "EditField10"
                                            << "42349182.285";
}

void TestCalculatorLook::ordinaryNumbersShowWhole()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, text);
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QLineEdit *shown = FieldNamed(w.get(), field);
    QVERIFY(shown);

    SetFieldText(shown, text);
    shown->grab();
    shown->clearFocus();
    // Whole, with no mark that it goes on, in type no smaller than the fitter allows: a style that pads
    // the small fields more leaves too little room ("12…" for 1210).
    QVERIFY2(shown->grab().toImage() == PlainFieldPicture(shown, text),
             qPrintable(QStringLiteral("%1 shows \"%2\" cut, %3 px of room in the %4 style")
                            .arg(field, text)
                            .arg(FieldFitter::TextWidth(shown))
                            .arg(shown->style()->name())));
    const double width = QFontMetricsF(shown->font()).horizontalAdvance(text);
    QVERIFY2(width <= FieldFitter::TextWidth(shown),
             qPrintable(QStringLiteral("%1 px for %2 px").arg(width).arg(FieldFitter::TextWidth(shown))));
    QVERIFY(shown->font().pixelSize() >= 9);
}

void TestCalculatorLook::largestValuesShowTheirWholePart_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("desktopStyle"); // empty: as started
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");

    const QString n = QStringLiteral("3000000000");                // the largest N a data set may pool
    const QString large = QStringLiteral("1000000000000000.0000"); // 1e15 at 4 decimals
    const QString negative = QStringLiteral("-999999999999999.9999");
    const QStringList results = {"EditField9",  "EditField10", "EditField11", "EditField12",
                                 "EditField13", "EditField14", "EditField15", "EditField16",
                                 "EditField17", "EditField18", "EditField19", "EditField20"};
    for (const char *style : {"", "Adwaita-Dark"}) {
        const auto row = [style](const char *what, const char *window, const QStringList &fields,
                                 const QString &text) {
            QTest::addRow("%s, %s", what, *style ? style : "as started")
                << QString::fromLatin1(window) << QString::fromLatin1(style) << fields << text;
        };
        row("typed n and combined N of 3e9", "combining", {"NumberEditField2", "CombEditField2"}, n);
        row("combined mean and SEM of 1e15", "combining", {"CombEditField0", "CombEditField1"}, large);
        row("negative combined mean", "combining", {"CombEditField0"}, negative);
        row("n1 and n2 of 3e9", "two-variable", {"NumberEditField2", "NumberEditField5"}, n);
        row("every result of 1e15", "two-variable", results, large);
        row("negative results", "two-variable", results, negative);
    }
}

void TestCalculatorLook::largestValuesShowTheirWholePart()
{
    QFETCH(QString, window);
    QFETCH(QString, desktopStyle);
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    if (!desktopStyle.isEmpty()) {
        QVERIFY2(QStyleFactory::keys().contains(desktopStyle, Qt::CaseInsensitive),
                 qPrintable(desktopStyle + QStringLiteral(" is not installed (Debian: adwaita-qt6)")));
        QApplication::setStyle(desktopStyle);
    }
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Decimals may give way, from the right and marked "…"; no digit before the point may.
    const qsizetype wholePart =
        text.contains(QLatin1Char('.')) ? text.indexOf(QLatin1Char('.')) : text.size();
    for (const QString &name : fields) {
        QLineEdit *field = FieldNamed(w.get(), name);
        QVERIFY2(field, qPrintable(name));
        SetFieldText(field, text);
        field->grab();
        const qsizetype shown = ShownCharacters(field, text);
        QVERIFY2(shown >= wholePart,
                 qPrintable(QStringLiteral("%1 shows \"%2\" of \"%3\" (%4 px of room, %5 at %6 px)")
                                .arg(name, shown < 0 ? QStringLiteral("?") : text.left(shown) + kMark, text)
                                .arg(FieldFitter::TextWidth(field))
                                .arg(QFontInfo(field->font()).family())
                                .arg(field->font().pixelSize())));
        QVERIFY(field->font().pixelSize() >= kSmallestFieldPixelSize);
        if (shown < text.size())
            QCOMPARE(field->toolTip().section(QLatin1Char('\n'), 0, 0), text);
    }
}

void TestCalculatorLook::decimalPlacesShowsItsValue_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("combining") << "combining";
    QTest::newRow("two-variable") << "two-variable";
}

void TestCalculatorLook::decimalPlacesShowsItsValue()
{
    QFETCH(QString, window);
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *popup = w->findChild<QComboBox *>(QStringLiteral("PopupMenu1"));
    QVERIFY(popup);

    // The part of the pop-up that shows the chosen row holds every row's text whole, in height too.
    QStyleOptionComboBox option;
    option.initFrom(popup);
    option.editable = popup->isEditable();
    option.currentText = popup->currentText();
    option.frame = popup->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect value =
        popup->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, popup);
    const QFontMetrics metrics = popup->fontMetrics();
    for (int row = 0; row < popup->count(); ++row) {
        const int needed = metrics.horizontalAdvance(popup->itemText(row));
        QVERIFY2(needed <= value.width(), qPrintable(QStringLiteral("\"%1\": %2 px for %3 px")
                                                         .arg(popup->itemText(row))
                                                         .arg(needed)
                                                         .arg(value.width())));
    }
    QVERIFY2(metrics.capHeight() <= value.height(), qPrintable(QString::number(value.height())));
}

void TestCalculatorLook::realisticRowsFitTheirLists_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("whole");

    QTest::newRow("combining result, 12th dataset, N 1350") << "combining"
                                                            << "ListBox2"
                                                            << "12   306.2855 ± 1.5926  n = 1350" << true;
    QTest::newRow("combining result, 100th dataset") << "combining"
                                                     << "ListBox2"
                                                     << "100   306.285 ± 1.593  n = 99999" << true;
    QTest::newRow("entered data") << "combining"
                                  << "ListBox1"
                                  << "3   298.7654 ± 5.1     n = 12" << true;
    QTest::newRow("entered data, 100th entry") << "combining"
                                               << "ListBox1"
                                               << "100   1298.7654 ± 15.12     n = 120" << true;
    QTest::newRow("two-variable product row") << "two-variable"
                                              << "ListBox2"
                                              << "X*Y= 50.000 SD=22.913 SEM= 5.401" << true;
    QTest::newRow("two-variable, values under 1000") << "two-variable"
                                                     << "ListBox2"
                                                     << "X-Y= -999.999 SD=999.999 SEM= 999.999" << true;
    QTest::newRow("two-variable data line") << "two-variable"
                                            << "ListBox1"
                                            << "12 X1= 10.5±1.25 (10) : X2= 5.75±0.5 (12)" << true;
    QTest::newRow("too long: on two lines") << "combining"
                                            << "ListBox1"
                                            << "7   1234567.789 ± 98765.54321     n = 1234567" << false;
}

void TestCalculatorLook::realisticRowsFitTheirLists()
{
    QFETCH(QString, window);
    QFETCH(QString, list);
    QFETCH(QString, row);
    QFETCH(bool, whole);
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *box = w->findChild<RecordList *>(list);
    QVERIFY(box);

    box->appendRows({row});
    QTableWidgetItem *item = box->item(box->rowCount() - 1, 0);
    // QStyledItemDelegate keeps the focus frame's margin plus one pixel free on each side of the text.
    const int margin = box->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, box) + 1;
    const QRect shown = box->visualItemRect(item);
    // No row reaches past the list's right edge, where it would be clipped with nothing to show it.
    QVERIFY2(shown.right() < box->viewport()->width(), qPrintable(QString::number(shown.right())));
    const int room = shown.width() - 2 * margin;
    const int needed = box->fontMetrics().horizontalAdvance(row);
    QVERIFY2((needed <= room) == whole, qPrintable(QStringLiteral("%1 px for %2 px").arg(needed).arg(room)));
    // A row that fits takes one line, as tall as the heading row; a longer one takes more.
    QCOMPARE(shown.height() == box->rowHeight(0), whole);
    QCOMPARE(item->toolTip(), row);
}

void TestCalculatorLook::longRowsShowEveryNumberWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("desktopStyle"); // empty: as started
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("row");

    for (const char *style : {"", "Adwaita-Dark"}) {
        const auto row = [style](const char *what, const char *window, const char *list, const char *text) {
            QTest::addRow("%s, %s", what, *style ? style : "as started")
                << QString::fromLatin1(window) << QString::fromLatin1(style) << QString::fromLatin1(list)
                << QString::fromUtf8(text);
        };
        row("entered data", "combining", "ListBox1",
            "100   1000000000000000.0000 ± 1000000000000000.0000     n = 3000000000");
        row("combined values", "combining", "ListBox2",
            "100   1000000000000000.0000 ± 1000000000000000.0000  n = 3000000000");
        row("negative combined mean", "combining", "ListBox2",
            "100   -999999999999999.9999 ± 999999999999999.9999  n = 3000000000");
        row("two-variable result", "two-variable", "ListBox2",
            "X*Y= 1000000000000000.0000 SD=1000000000000000.0000 SEM= 1000000000000000.0000");
        row("two-variable difference", "two-variable", "ListBox2",
            "X-Y= -999999999999999.9999 SD=999999999999999.9999 SEM= 999999999999999.9999");
        row("two-variable data line", "two-variable", "ListBox1",
            "100 X1= 123456789.123±98765.4321 (3000000000) : X2= 0.000123±0.0000456 (3000000000)");
    }
}

void TestCalculatorLook::longRowsShowEveryNumberWhole()
{
    QFETCH(QString, window);
    QFETCH(QString, desktopStyle);
    QFETCH(QString, list);
    QFETCH(QString, row);
    if (!desktopStyle.isEmpty()) {
        QVERIFY2(QStyleFactory::keys().contains(desktopStyle, Qt::CaseInsensitive),
                 qPrintable(desktopStyle + QStringLiteral(" is not installed (Debian: adwaita-qt6)")));
        QApplication::setStyle(desktopStyle);
    }
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *box = w->findChild<RecordList *>(list);
    QVERIFY(box);
    box->appendRows({row});
    QCoreApplication::processEvents();

    // What the list draws of its new row, which is scrolled into view: the runs of text inside the row.
    const QRect shown = box->visualItemRect(box->item(box->rowCount() - 1, 0))
                            .translated(box->viewport()->geometry().topLeft());
    QStringList words;
    int lines = 0;
    for (const DrawnText &run : DrawnTexts(box)) {
        if (!shown.contains(run.rect.center().toPoint()))
            continue;
        ++lines;
        const QString where = QStringLiteral("\"%1\" at %2..%3 in %4..%5")
                                  .arg(run.text)
                                  .arg(run.rect.left())
                                  .arg(run.rect.right())
                                  .arg(run.clip.left())
                                  .arg(run.clip.right());
        // Each line shown whole: inside the row, not cut by the list's edge, and with no mark of a cut.
        QVERIFY2(!run.text.contains(kMark), qPrintable(where));
        QVERIFY2(run.rect.right() <= run.clip.right() + 0.5, qPrintable(where));
        QVERIFY2(run.rect.top() >= shown.top() - 0.5 && run.rect.bottom() <= shown.bottom() + 1.5,
                 qPrintable(where));
        words += QString(run.text)
                     .replace(QChar(0x00A0), QLatin1Char(' '))
                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // Every number of the row, each on one line, and nothing else.
    QCOMPARE(words, row.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    QVERIFY2(lines > 1, qPrintable(QString::number(lines)));
    QCOMPARE(box->item(box->rowCount() - 1, 0)->toolTip(), row);
}

void TestCalculatorLook::listScrolledToItsEndStartsWithAWholeRow()
{
    const auto w = MakeWindow(QStringLiteral("two-variable"), m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    RecordList *list = static_cast<RatioStatsWindow *>(w.get())->ListBox2;
    // Blocks of five rows, as Calculate adds them; the list is not a whole number of rows high.
    for (int block = 0; block < 8; ++block) {
        list->appendRows(QStringList(5, QStringLiteral("X/Y= 2.000 SD=0.894 SEM= 0.211")));
        QCoreApplication::processEvents();
    }
    QVERIFY(list->viewport()->height() % list->rowHeight(0) != 0);
    const QTableWidgetItem *top = list->itemAt(QPoint(1, 1));
    QVERIFY(top);
    QCOMPARE(list->visualItemRect(top).top(), 0);
    const QRect last = list->visualItemRect(list->item(list->rowCount() - 1, 0));
    QVERIFY2(last.bottom() < list->viewport()->height(), qPrintable(QString::number(last.bottom())));
}

void TestCalculatorLook::textKeepsItsContrast_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("darkDesktop");
    for (const char *window : {"combining", "two-variable"}) {
        QTest::addRow("%s, light desktop", window) << QString::fromLatin1(window) << false;
        QTest::addRow("%s, dark desktop", window) << QString::fromLatin1(window) << true;
    }
}

void TestCalculatorLook::textKeepsItsContrast()
{
    QFETCH(QString, window);
    QFETCH(bool, darkDesktop);
    if (darkDesktop)
        QApplication::setPalette(contrast::DarkDesktopPalette());
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Something in every list, pop-up and field, so that each has text to measure.
    for (RecordList *list : w->findChildren<RecordList *>())
        list->appendRows({QStringLiteral("1   10 ± 1     n = 10")});

    struct Measured
    {
        QString what;
        QImage picture;
    };
    QList<Measured> parts;
    for (QLabel *label : w->centralWidget()->findChildren<QLabel *>()) {
        // The red column headings are the layout's fixed colour, 3.4:1 on the yellow: not body text.
        if (label->palette().color(QPalette::WindowText) == QColor(255, 0, 0) || !label->isVisible())
            continue;
        parts.append({label->objectName(), GrabInWindow(w.get(), label)});
    }
    for (QWidget *control : w->centralWidget()->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(control) || qobject_cast<QPushButton *>(control) ||
            qobject_cast<QComboBox *>(control) || qobject_cast<RecordList *>(control))
            parts.append({control->objectName(), Inside(control)});
    }
    parts.append({QStringLiteral("menu bar"), w->menuBar()->grab().toImage()});
    for (QMenu *menu : w->menuBar()->findChildren<QMenu *>()) {
        menu->adjustSize();
        parts.append({menu->title(), Inside(menu)});
    }
    // The pop-ups a user opens: the Decimal places list and a field's context menu.
    auto *popup = w->findChild<QComboBox *>(QStringLiteral("PopupMenu1"));
    QVERIFY(popup);
    QWidget *list = OpenPopupList(popup);
    QVERIFY(list);
    parts.append({QStringLiteral("Decimal places list"), Inside(list)});
    popup->hidePopup();
    auto *field = w->centralWidget()->findChild<QLineEdit *>();
    QVERIFY(field);
    QMenu *contextMenu = OpenContextMenu(field);
    QVERIFY(contextMenu);
    parts.append({QStringLiteral("context menu"), Inside(contextMenu)});
    contextMenu->close();
    QVERIFY(parts.size() > 15);

    for (const Measured &part : parts) {
        const double ratio = contrast::TextContrast(part.picture);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(part.what).arg(ratio, 0, 'f', 2)));
        // One look on every desktop: the light palette, also where a dark desktop's would show through.
        const QColor background = contrast::Background(part.picture);
        QVERIFY2(contrast::Luminance(background) > 0.5,
                 qPrintable(QStringLiteral("%1 on %2").arg(part.what, background.name())));
    }
}

void TestCalculatorLook::oneStyleWhateverTheDesktops_data()
{
    // The application style as the desktop selects it: the one this run started with, Qt's Windows style,
    // and Debian's adwaita-qt6 (as QT_STYLE_OVERRIDE=Adwaita-Dark gives it).
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("desktopStyle"); // empty: as started
    for (const char *window : {"combining", "two-variable"}) {
        QTest::addRow("%s, as started", window) << QString::fromLatin1(window) << QString();
        QTest::addRow("%s, Windows", window) << QString::fromLatin1(window) << QStringLiteral("Windows");
        QTest::addRow("%s, Adwaita-Dark", window)
            << QString::fromLatin1(window) << QStringLiteral("Adwaita-Dark");
    }
}

void TestCalculatorLook::oneStyleWhateverTheDesktops()
{
    QFETCH(QString, window);
    QFETCH(QString, desktopStyle);
    if (!desktopStyle.isEmpty()) {
        QVERIFY2(QStyleFactory::keys().contains(desktopStyle, Qt::CaseInsensitive),
                 qPrintable(desktopStyle + QStringLiteral(" is not installed (Debian: adwaita-qt6)")));
        QApplication::setStyle(desktopStyle);
    }
    QStyle *desktop = QApplication::style();
    const auto w = MakeWindow(window, m_dialogs, *m_store);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Pop-ups are created when first opened: open them, so that they are among the widgets checked.
    auto *popup = w->findChild<QComboBox *>(QStringLiteral("PopupMenu1"));
    QVERIFY(popup);
    QVERIFY(OpenPopupList(popup));
    popup->hidePopup();
    auto *field = w->centralWidget()->findChild<QLineEdit *>();
    QMenu *contextMenu = OpenContextMenu(field);
    QVERIFY(contextMenu);
    QList<QWidget *> ours = w->findChildren<QWidget *>();
    ours.append(w.get());
    QVERIFY(ours.contains(popup->view()));
    QVERIFY(ours.contains(contextMenu));
    for (const QWidget *widget : std::as_const(ours)) {
        QVERIFY2(widget->style() == OwnStyle(),
                 qPrintable(QStringLiteral("%1 (%2): %3")
                                .arg(widget->objectName(), widget->metaObject()->className(),
                                     widget->style()->name())));
    }
    QCOMPARE(OwnStyle()->name(), QStringLiteral("fusion"));
    contextMenu->close();

    // A message box over the calculator and a file dialog stay with the desktop, their buttons too.
    QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("Numbers only please!"), QMessageBox::Ok,
                    w.get());
    QFileDialog files(w.get());
    files.setOption(QFileDialog::DontUseNativeDialog);
    for (QWidget *dialog : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&files)}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->style(), desktop);
        const auto buttons = dialog->findChildren<QPushButton *>();
        QVERIFY(!buttons.isEmpty());
        for (const QPushButton *button : buttons)
            QVERIFY2(button->style() == desktop, qPrintable(button->text()));
        dialog->hide();
    }
}

QTEST_MAIN(TestCalculatorLook)
#include "tst_calculatorlook.moc"
