// The program's actions at full capacity, offscreen, timed with Qt Test's benchmark support. Not a test:
// scripts/bench runs it and compares the figures with the targets (an action under 1 ms, a report under
// 10 ms).
//
// Full capacity: the combining-means store holds 99 stored datasets of 100 entries and the current dataset
// 99 entries (Enter adds the 100th) or 100 (Store then stores the 100th dataset); the two-variable window
// has done 10 000 calculations. Every state is reached through the windows' own buttons, so the lists hold
// every row a user would see and the data store is filled exactly as the program fills it. Nothing here
// changes how the windows' lists lay out their rows: what is timed is the program as it is.
// Before the first timed row of an action, each list it adds to must show, scrolled to its end, the same
// rows pixel for pixel as a QListWidget set up as the lists were before they became one-column tables.
//
// Enter, Store and Calculate change the state they are measured in, so each is timed in three ways (rows):
//   "handler"              the button's click alone, one QElapsedTimer per click; after each click the data
//                          store, the fields and the lists are put back as they were, outside the timed part
//   "handler + repaint"    the same, and also the events the click posted (repaint, list layout), processed
//                          until none is left
//   "QBENCHMARK, undo included"  Qt Test's own loop over click + putting back: an upper bound on the click
// The timed rows report the median click as their result (Qt Test runs every benchmark row twice and keeps
// the second run). The reports are pure functions of the store and are timed with QBENCHMARK alone.
// appendRows and viewAtCapacity have no target: they show where the remaining time of an action goes and
// what another Qt view would cost at the same size.
//
#include "app/app.h"
#include "core/store.h"
#include "reporttext/reporttext.h"
#include "ui/appearance.h"
#include "ui/userdialogs.h"
#include "windows/calculatorcontrols.h"
#include "windows/combmeanswindow.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"
#include "windows/recordlist.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxSamples = 200;     // clicks per timed row, at most ...
constexpr int kMinSamples = 5;       // ... and at least, however slow they are
constexpr qint64 kBudgetMs = 10'000; // per timed row, once kMinSamples are taken
constexpr std::int64_t kEntries = core::kMaxIndex;
constexpr std::int64_t kDatasets = core::kMaxIndex;
constexpr std::int64_t kCalculations = 10'000;

// Any modal question during a benchmark means the setup went wrong (a refused entry, for instance).
class BenchDialogs final : public UserDialogs
{
public:
    void showMessage(const QString &text) override { qWarning("unexpected message: %s", qPrintable(text)); }
    SaveChoice askToSaveBeforeQuit(const QString &) override
    {
        qWarning("unexpected save question");
        return SaveChoice::Cancel;
    }
    std::optional<QString> chooseReportFile(const QString &) override
    {
        qWarning("unexpected save-file dialog");
        return std::nullopt;
    }
    bool confirmTable(const QString &question, const QString &) override
    {
        qWarning("unexpected table question: %s", qPrintable(question));
        return false;
    }
    bool runPageSetupDialog(QPrinter &) override
    {
        qWarning("unexpected page-setup dialog");
        return false;
    }
    bool runPrintDialog(QPrinter &) override
    {
        qWarning("unexpected print dialog");
        return false;
    }
};

// Counts the paints of one widget, to show that "handler + repaint" really includes a repaint.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs what the event loop would run now: the posted repaints, list layouts and due timers.
void Settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
}

// Runs the event loop until the window's pasted table has been read and entered (or refused): the
// entering happens in the same turn of the loop as the end of the reading.
void WaitForTable(CalculatorWindow &window)
{
    if (!window.readingTable())
        return;
    QEventLoop loop;
    QObject::connect(&window, &CalculatorWindow::tableReadingChanged, &loop, [&loop](bool reading) {
        if (!reading)
            loop.quit();
    });
    loop.exec();
}

App &TheApp()
{
    return *App::instance();
}

bool Command(const QString &name)
{
    if (!TheApp().menuItem(name)) {
        qWarning("unexpected: no menu item %s", qPrintable(name));
        return false;
    }
    TheApp().runCommand(name);
    return true;
}

bool ShowCombiningMeans()
{
    return Command(QStringLiteral("OptionsCombineMeans±SEM")) &&
           core::Module1.gProgFlag == core::kProgCombiningMeans;
}

bool ShowTwoVariables()
{
    return Command(QStringLiteral("OptionsRatioProductStatistics")) &&
           core::Module1.gProgFlag == core::kProgTwoVariable;
}

// What a click may change in the data store, saved so that it can be put back exactly. Only the current
// dataset's elements are written by Enter and Store, and grOutputString is only appended to.
class StoreMark
{
public:
    StoreMark() : m_saved(core::Module1.grOutputString.size())
    {
        const auto &s = core::Module1;
        m_dataset = s.gcDataSetNumber;
        m_entry = s.gcDataCounter;
        m_datasetValues = {s.gcMeanValue[Index(m_dataset)], s.gcSemValue[Index(m_dataset)]};
        m_datasetCounts = {s.gcNValue[Index(m_dataset)], s.gcNumberInSet[Index(m_dataset)]};
        if (Inside(m_dataset) && Inside(m_entry)) {
            m_entryValues = {s.gcMeanData[Index(m_dataset)][Index(m_entry)],
                             s.gcSemData[Index(m_dataset)][Index(m_entry)]};
            m_entryN = s.gcNData[Index(m_dataset)][Index(m_entry)];
        }
        m_sigmaN = s.gSigmaN;
        m_sigmaMean = s.gSigmaMean;
        m_sigmaSem = s.gSigmaSem;
        m_decimalPlaces = s.gDecimalPlaces;
        m_progFlag = s.gProgFlag;
        m_ratioNumber = s.grDataSetNumber;
        m_entered = s.gDataHasBeenEntered;
    }

    void restore() const
    {
        auto &s = core::Module1;
        s.gcDataSetNumber = m_dataset;
        s.gcDataCounter = m_entry;
        std::tie(s.gcMeanValue[Index(m_dataset)], s.gcSemValue[Index(m_dataset)]) = m_datasetValues;
        std::tie(s.gcNValue[Index(m_dataset)], s.gcNumberInSet[Index(m_dataset)]) = m_datasetCounts;
        if (Inside(m_dataset) && Inside(m_entry)) {
            std::tie(s.gcMeanData[Index(m_dataset)][Index(m_entry)],
                     s.gcSemData[Index(m_dataset)][Index(m_entry)]) = m_entryValues;
            s.gcNData[Index(m_dataset)][Index(m_entry)] = m_entryN;
        }
        s.gSigmaN = m_sigmaN;
        s.gSigmaMean = m_sigmaMean;
        s.gSigmaSem = m_sigmaSem;
        s.gDecimalPlaces = m_decimalPlaces;
        s.gProgFlag = m_progFlag;
        s.grDataSetNumber = m_ratioNumber;
        s.gDataHasBeenEntered = m_entered;
        // Keeps the capacity, so the next append does not pay for a reallocation that the real program
        // pays only once per doubling.
        s.grOutputString.resize(m_saved);
    }

private:
    static bool Inside(std::int64_t k) { return k >= 1 && k <= core::kMaxIndex; }
    static std::size_t Index(std::int64_t k)
    {
        return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, core::kMaxIndex));
    }

    std::size_t m_saved;
    std::int64_t m_dataset = 0;
    std::int64_t m_entry = 0;
    std::pair<double, double> m_datasetValues;
    std::pair<std::int64_t, std::int64_t> m_datasetCounts;
    std::pair<double, double> m_entryValues;
    std::int64_t m_entryN = 0;
    std::int64_t m_sigmaN = 0;
    double m_sigmaMean = 0.0;
    double m_sigmaSem = 0.0;
    std::int64_t m_decimalPlaces = 0;
    std::int64_t m_progFlag = 0;
    std::int64_t m_ratioNumber = 0;
    bool m_entered = false;
};

// The rows of some lists and the texts of some fields, saved so that a click's additions can be undone.
class WidgetMark
{
public:
    WidgetMark(std::vector<RecordList *> lists, std::vector<QLineEdit *> fields)
    {
        for (RecordList *list : lists)
            m_rows.emplace_back(list, list->rowCount());
        for (QLineEdit *field : fields)
            m_texts.emplace_back(field, field->text());
    }

    void restore() const
    {
        for (const auto &[list, count] : m_rows) {
            if (list->rowCount() > count)
                list->setRowCount(count);
        }
        for (const auto &[field, text] : m_texts) {
            if (field->text() != text)
                field->setText(text);
        }
    }

private:
    std::vector<std::pair<RecordList *, int>> m_rows;
    std::vector<std::pair<QLineEdit *, QString>> m_texts;
};

enum Timing { HandlerOnly, HandlerAndRepaint, QBenchmarkWithUndo };

// Times `click` from the same state every time; `undo` puts that state back. `list` is a list the click
// adds to: it must be repainted within the "handler + repaint" timing.
void Measure(Timing timing, const std::function<void()> &click, const std::function<void()> &undo,
             QAbstractItemView *list)
{
    Settle();
    if (timing == QBenchmarkWithUndo) {
        QBENCHMARK
        {
            click();
            undo();
        }
        Settle();
        return;
    }

    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    int timedPaints = 0;
    std::vector<double> milliseconds;
    milliseconds.reserve(kMaxSamples);
    QElapsedTimer budget;
    budget.start();
    QElapsedTimer timer;
    while (int(milliseconds.size()) < kMaxSamples &&
           (int(milliseconds.size()) < kMinSamples || budget.elapsed() < kBudgetMs)) {
        Settle(); // nothing of the previous sample may be left pending
        const int paintsBefore = counter.paints;
        timer.start();
        click();
        if (timing == HandlerAndRepaint)
            Settle();
        milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timedPaints += counter.paints - paintsBefore;
        undo();
    }
    Settle();
    list->viewport()->removeEventFilter(&counter);
    const int samples = int(milliseconds.size());
    if (timing == HandlerAndRepaint)
        QVERIFY2(timedPaints >= samples, "the list was not repainted within the timed part");

    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds[milliseconds.size() / 2];
    qInfo("median %.4f ms, 90th percentile %.4f ms, slowest %.4f ms, over %d clicks from the same state",
          median, milliseconds[milliseconds.size() * 9 / 10], milliseconds.back(), samples);
    QTest::setBenchmarkResult(median, QTest::WalltimeMilliseconds);
}

void AddTimingRows()
{
    QTest::addColumn<int>("timing");
    QTest::newRow("handler") << int(HandlerOnly);
    QTest::newRow("handler + repaint") << int(HandlerAndRepaint);
    QTest::newRow("QBENCHMARK, undo included") << int(QBenchmarkWithUndo);
}

// The windows' lists became one-column tables (RecordList) so that adding a row does not lay out every row
// again. That may only change the time, not what the lists show: each list, scrolled to its end as the
// windows leave it, must show the same rows pixel for pixel as a QListWidget holding the same rows, set up
// as the lists were before (uniform item sizes, no selection, the same font, size and scroll bars). The
// scroll bars themselves are left out: their thumbs may differ by a pixel.
bool LooksLikeTheFormerList(const std::vector<RecordList *> &lists)
{
    for (RecordList *list : lists) {
        QListWidget former(list->parentWidget());
        former.setGeometry(list->geometry());
        former.setFont(list->font());
        former.setUniformItemSizes(true);
        former.setSelectionMode(QAbstractItemView::NoSelection);
        former.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        former.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QStringList rows;
        for (int k = 0; k < list->rowCount(); ++k)
            rows << list->item(k, 0)->text();
        former.addItems(rows);
        former.show();
        former.scrollToBottom();
        Settle();
        const QImage formerRows = former.viewport()->grab().toImage();
        const QImage rowsNow = list->viewport()->grab().toImage();
        if (formerRows != rowsNow) {
            qWarning("unexpected: the list \"%s\" shows its rows differently from a QListWidget",
                     qPrintable(list->item(0, 0)->text()));
            return false;
        }
    }
    return true;
}

// Values of the k-th entry typed overall, varied so the sums are not degenerate.
void TypeEntry(CombMeansWindow &window, std::int64_t k)
{
    window.NumberEditField[0]->setText(QString::number(10.0 + static_cast<double>(k % 13) * 0.25));
    window.NumberEditField[1]->setText(QString::number(0.5 + static_cast<double>(k % 7) * 0.125));
    window.NumberEditField[2]->setText(QString::number(5 + k % 11));
}

void TypeCalculation(RatioStatsWindow &window, std::int64_t k)
{
    const std::array<double, 6> values = {12.5 + static_cast<double>(k % 10), 1.2, 6, 2.5, 0.3, 8};
    for (std::size_t f = 0; f < values.size(); ++f)
        window.NumberEditField[f]->setText(QString::number(values[f]));
}

std::int64_t StoredDatasets()
{
    return core::Module1.gcDataSetNumber - 1;
}

std::int64_t CurrentEntries()
{
    return core::Module1.gcDataCounter - 1;
}

// Brings the combining-means store to `stored` datasets of 100 entries and `entries` entries in the current
// one, typing and pressing Enter and Store as a user would. The state only moves forward.
bool FillCombining(std::int64_t stored, std::int64_t entries)
{
    if (!ShowCombiningMeans())
        return false;
    CombMeansWindow &window = *TheApp().existingCombMeansWindow();
    if (StoredDatasets() > stored || (StoredDatasets() == stored && CurrentEntries() > entries)) {
        qWarning("unexpected: the store is already past %lld datasets and %lld entries",
                 static_cast<long long>(stored), static_cast<long long>(entries));
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    int presses = 0;
    while (StoredDatasets() < stored || CurrentEntries() < entries) {
        const std::int64_t before = StoredDatasets() * 1000 + CurrentEntries();
        if (StoredDatasets() < stored && CurrentEntries() == kEntries) {
            window.BevelButton2->click();
        } else {
            TypeEntry(window, StoredDatasets() * kEntries + CurrentEntries());
            window.PushButton1->click();
        }
        if (StoredDatasets() * 1000 + CurrentEntries() == before) {
            qWarning("unexpected: a press changed nothing at %lld datasets and %lld entries",
                     static_cast<long long>(StoredDatasets()), static_cast<long long>(CurrentEntries()));
            return false;
        }
        // As the event loop would between two presses.
        if (++presses % 50 == 0)
            Settle();
    }
    if (presses > 0)
        qInfo("filled to %lld datasets + %lld entries with %d presses in %.1f s",
              static_cast<long long>(stored), static_cast<long long>(entries), presses,
              static_cast<double>(timer.elapsed()) / 1000.0);
    return true;
}

bool FillTwoVariable(std::int64_t calculations)
{
    if (!ShowTwoVariables())
        return false;
    RatioStatsWindow &window = *TheApp().existingRatioStatsWindow();
    QElapsedTimer timer;
    timer.start();
    int presses = 0;
    while (core::Module1.grDataSetNumber - 1 < calculations) {
        const std::int64_t before = core::Module1.grDataSetNumber;
        TypeCalculation(window, before);
        window.PushButton1->click();
        if (core::Module1.grDataSetNumber == before) {
            qWarning("unexpected: Calculate changed nothing at calculation %lld",
                     static_cast<long long>(before));
            return false;
        }
        if (++presses % 50 == 0)
            Settle();
    }
    if (presses > 0)
        qInfo("filled to %lld calculations in %.1f s", static_cast<long long>(calculations),
              static_cast<double>(timer.elapsed()) / 1000.0);
    return core::Module1.grDataSetNumber - 1 == calculations;
}

// One timed row of a click that adds to `lists`; `painted` is the list that must be repainted.
void MeasureClick(QPushButton *button, const std::vector<RecordList *> &lists,
                  const std::vector<QLineEdit *> &fields, RecordList *painted)
{
    QFETCH(int, timing);
    // Once per action is enough: the rows of one action time the same lists.
    if (timing == HandlerOnly)
        QVERIFY(LooksLikeTheFormerList(lists));
    const StoreMark store;
    const WidgetMark widgets(lists, fields);
    Measure(
        Timing(timing), [button] { button->click(); },
        [&] {
            store.restore();
            widgets.restore();
        },
        painted);
}

} // namespace

class BenchActions : public QObject
{
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected"))); }

    void enter_data() { AddTimingRows(); }
    void enter()
    {
        QVERIFY(FillCombining(kDatasets - 1, kEntries - 1));
        CombMeansWindow &window = *TheApp().existingCombMeansWindow();
        QCOMPARE(window.ListBox1->rowCount(), 1 + (kDatasets - 1) * (kEntries + 1) + (kEntries - 1));
        TypeEntry(window, (kDatasets - 1) * kEntries + kEntries - 1);
        MeasureClick(window.PushButton1, {window.ListBox1, window.ListBox2},
                     {window.CombEditField.begin(), window.CombEditField.end()}, window.ListBox1);
        QCOMPARE(CurrentEntries(), kEntries - 1); // every click was undone
    }

    void store_data() { AddTimingRows(); }
    void store()
    {
        QVERIFY(FillCombining(kDatasets - 1, kEntries));
        CombMeansWindow &window = *TheApp().existingCombMeansWindow();
        std::vector<QLineEdit *> fields(window.NumberEditField.begin(), window.NumberEditField.end());
        fields.insert(fields.end(), window.CombEditField.begin(), window.CombEditField.end());
        MeasureClick(window.BevelButton2, {window.ListBox1, window.ListBox2}, fields, window.ListBox2);
        QCOMPARE(StoredDatasets(), kDatasets - 1);
    }

    void calculate_data() { AddTimingRows(); }
    void calculate()
    {
        QVERIFY(FillTwoVariable(kCalculations));
        RatioStatsWindow &window = *TheApp().existingRatioStatsWindow();
        QCOMPARE(window.ListBox2->rowCount(), 1 + 5 * kCalculations);
        const auto results = window.resultFields();
        MeasureClick(window.PushButton1, {window.ListBox1, window.ListBox2}, {results.begin(), results.end()},
                     window.ListBox2);
        QCOMPARE(core::Module1.grDataSetNumber, kCalculations + 1);
    }

    // Where the rest of an action's time goes, on the two-variable summary list at 50 001 rows as the program
    // has it: adding rows with the lists' own appendRows, and the layout pass that their
    // scroll to the last row sets off, timed alone (nothing added).
    void appendRows_data()
    {
        QTest::addColumn<int>("rows"); // 0: the layout pass alone
        QTest::newRow("appendRows, one row, 50001-row list") << 1;
        QTest::newRow("appendRows, five rows (as Calculate), 50001-row list") << 5;
        QTest::newRow("layout pass alone (doItemsLayout), 50001-row list") << 0;
    }
    void appendRows()
    {
        QFETCH(int, rows);
        QVERIFY(FillTwoVariable(kCalculations));
        RecordList *list = TheApp().existingRatioStatsWindow()->ListBox2;
        QCOMPARE(list->rowCount(), 1 + 5 * kCalculations);
        const QString text = QStringLiteral("X/Y= 5.000 SD=2.065 SEM= 0.596");
        const WidgetMark widgets({list}, {});
        std::function<void()> action;
        if (rows == 0)
            action = [list] { list->doItemsLayout(); };
        else if (rows == 1)
            action = [list, &text] { list->appendRows({text}); };
        else
            action = [list, &text, rows] { list->appendRows(QStringList(rows, text)); };
        Measure(
            HandlerOnly, action, [&] { widgets.restore(); }, list);
        QCOMPARE(list->rowCount(), 1 + 5 * kCalculations);
    }

    // The former list view against the program's RecordList, appending a row at 50 001 rows: standalone views
    // of ListBox2's size and font, filled with the same number of rows, appending one row and scrolling to
    // it; timed with the repaint, since a view may leave part of the work to the event loop.
    void viewAtCapacity_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("QListWidget, uniform item sizes (as the program's lists were)")
            << QStringLiteral("list");
        QTest::newRow("RecordList: one-column QTableWidget (as the program's lists are)")
            << QStringLiteral("table");
    }
    void viewAtCapacity()
    {
        QFETCH(QString, view);
        constexpr int kRows = 1 + 5 * kCalculations;
        const QString text = QStringLiteral("X/Y= 5.000 SD=2.065 SEM= 0.596");
        std::unique_ptr<QAbstractItemView> widget;
        std::function<void()> append;
        std::function<void()> undo;
        const QFont font = CalculatorFont(11); // ListBox2's
        if (view == QLatin1String("table")) {
            auto *table = new RecordList(text, font);
            widget.reset(table);
            table->appendRows(QStringList(kRows - 1, text));
            append = [table, &text] { table->appendRows({text}); };
            undo = [table] { table->setRowCount(table->rowCount() - 1); };
        } else {
            auto *list = new QListWidget;
            widget.reset(list);
            list->setFont(font);
            list->setUniformItemSizes(true);
            list->addItems(QStringList(kRows, text));
            append = [list, &text] {
                auto *row = new QListWidgetItem(text, list);
                row->setToolTip(text);
                list->scrollToItem(row);
            };
            undo = [list] { delete list->takeItem(list->count() - 1); };
        }
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget->resize(243, 79);
        widget->show();
        widget->scrollToBottom();
        Settle();
        Measure(HandlerAndRepaint, append, undo, widget.get());
    }

    void reports_data()
    {
        QTest::addColumn<qint64>("calculator"); // gProgFlag
        QTest::addColumn<bool>("printed");
        QTest::newRow("TextReport, 100 datasets x 100 entries") << qint64(core::kProgCombiningMeans) << false;
        QTest::newRow("PrintedReport, 100 datasets x 100 entries")
            << qint64(core::kProgCombiningMeans) << true;
        QTest::newRow("TextReport, 10000 two-variable blocks") << qint64(core::kProgTwoVariable) << false;
        QTest::newRow("PrintedReport, 10000 two-variable blocks") << qint64(core::kProgTwoVariable) << true;
    }
    void reports()
    {
        QFETCH(qint64, calculator);
        QFETCH(bool, printed);
        QVERIFY(FillCombining(kDatasets, 0));
        QVERIFY(FillTwoVariable(kCalculations));
        QVERIFY(calculator == core::kProgCombiningMeans ? ShowCombiningMeans() : ShowTwoVariables());

        std::size_t size = 0;
        if (printed) {
            QBENCHMARK
            {
                size = reports::PrintedReport(core::Module1).size();
            }
        } else {
            QBENCHMARK
            {
                const reports::ReportText report = reports::TextReport(core::Module1);
                size = report.title.size() + report.body.size();
            }
        }
        // Every entry line or every two-variable line is in it, so it cannot have been cut short.
        const std::size_t lower = calculator == core::kProgCombiningMeans
                                      ? std::size_t(kDatasets * kEntries * 30)
                                      : core::Module1.grOutputString.size();
        QVERIFY2(size >= lower, qPrintable(QStringLiteral("report of %1 bytes").arg(size)));
    }

    // A table of 100 rows pasted into a combining window's mean field and answered Enter: reading and
    // checking it (on its own thread, waited for), then the 100 entries through the window's Enter, with
    // the lists repainted; one fresh
    // window per sample, its own store, so nothing else is in the way. The result is the median paste.
    void pasteTable()
    {
        struct EnterDialogs final : UserDialogs
        {
            int messages = 0;
            void showMessage(const QString &) override { ++messages; }
            SaveChoice askToSaveBeforeQuit(const QString &) override { return SaveChoice::Cancel; }
            std::optional<QString> chooseReportFile(const QString &) override { return std::nullopt; }
            bool confirmTable(const QString &, const QString &) override { return true; }
            bool runPageSetupDialog(QPrinter &) override { return false; }
            bool runPrintDialog(QPrinter &) override { return false; }
        } dialogs;
        QString table = QStringLiteral("mean\tsem\tn\n");
        for (int k = 0; k < 100; ++k)
            table +=
                QStringLiteral("%1\t%2\t%3\n").arg(90 + k % 20).arg(0.5 + (k % 7) * 0.25).arg(5 + k % 40);
        QGuiApplication::clipboard()->setText(table);

        std::vector<qint64> samples;
        for (int sample = 0; sample < 30; ++sample) {
            auto store = std::make_unique<core::DataStore>();
            CombMeansWindow window(dialogs, *store);
            window.Open();
            window.show();
            Settle();
            PaintCounter counter;
            window.ListBox1->viewport()->installEventFilter(&counter);
            QElapsedTimer clock;
            clock.start();
            window.NumberEditField[0]->pasteText();
            WaitForTable(window);
            Settle();
            samples.push_back(clock.nsecsElapsed());
            QCOMPARE(window.ListBox1->rowCount(), 101);
            QVERIFY(counter.paints > 0);
        }
        QCOMPARE(dialogs.messages, 0);
        std::sort(samples.begin(), samples.end());
        const double medianMs = double(samples[samples.size() / 2]) / 1e6;
        qInfo("pasteTable: 100 rows entered with repaint, median %.2f ms, slowest %.2f ms (of %zu)", medianMs,
              double(samples.back()) / 1e6, samples.size());
        QTest::setBenchmarkResult(medianMs, QTest::WalltimeMilliseconds);
    }

    // Typing while a large table is read. A key press ("1") is posted to the window's second entry field
    // just before the paste and again a few milliseconds after each one took effect, until the table's
    // outcome (its refusal, or the question, answered Cancel) has reached the window; each is timed from
    // the post to the field's text changing. No input may wait 100 ms while a table is read: the result is
    // the slowest round trip, and the median is printed beside it.
    void keysWhileReading_data()
    {
        QTest::addColumn<bool>("combining");
        QTest::addColumn<QByteArray>("table");
        constexpr qsizetype kSixteenMiB = 16 * 1024 * 1024;
        // Labels that alternate keep every data set open to the end of the table: nothing can be checked,
        // let alone refused, before all of it is read.
        QByteArray alternating = "group\tmean\tsem\tn\n";
        const QByteArray pair = "A\t10\t1\t4\nB\t12\t2\t5\n";
        alternating.append(pair.repeated((kSixteenMiB - alternating.size()) / pair.size()));
        // 13 bytes a row: 1 290 555 rows, each a calculation of its own.
        const QByteArray row = "10\t1\t4\t5\t2\t4\n";
        const QByteArray rows = row.repeated(kSixteenMiB / row.size());
        QTest::newRow("16 MiB, labels A, B, A, B ... (combining)") << true << alternating;
        QTest::newRow("1.29 million rows (two-variable)") << false << rows;
    }
    void keysWhileReading()
    {
        QFETCH(bool, combining);
        QFETCH(QByteArray, table);
        struct OutcomeDialogs final : UserDialogs
        {
            QString outcome;
            std::function<void()> reached;
            void showMessage(const QString &text) override
            {
                outcome = text;
                reached();
            }
            bool confirmTable(const QString &question, const QString &) override
            {
                outcome = question;
                reached();
                return false;
            }
            SaveChoice askToSaveBeforeQuit() override { return SaveChoice::Cancel; }
            std::optional<QString> chooseReportFile(const QString &) override { return std::nullopt; }
            bool runPageSetupDialog(QPrinter &) override { return false; }
            bool runPrintDialog(QPrinter &) override { return false; }
        } dialogs;
        auto store = std::make_unique<core::DataStore>();
        std::unique_ptr<QWidget> window;
        NumbersOnlyEditField *pasted = nullptr;
        NumbersOnlyEditField *typed = nullptr;
        if (combining) {
            auto *w = new CombMeansWindow(dialogs, *store);
            window.reset(w);
            w->Open();
            pasted = w->NumberEditField[0];
            typed = w->NumberEditField[1];
        } else {
            auto *w = new RatioStatsWindow(dialogs, *store);
            window.reset(w);
            w->Open();
            pasted = w->NumberEditField[0];
            typed = w->NumberEditField[1];
        }
        window->show();
        typed->clear();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(table));
        Settle();

        QEventLoop loop;
        bool reached = false;
        dialogs.reached = [&] {
            reached = true;
            loop.quit();
        };
        QElapsedTimer clock;
        clock.start();
        qint64 postedAt = 0;
        int posted = 0;
        std::vector<double> trips;
        const auto post = [&] {
            postedAt = clock.nsecsElapsed();
            ++posted;
            QCoreApplication::postEvent(
                typed, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1")));
        };
        QTimer next;
        next.setSingleShot(true);
        next.setInterval(5);
        connect(&next, &QTimer::timeout, &loop, post);
        connect(typed, &QLineEdit::textChanged, &loop, [&] {
            trips.push_back(double(clock.nsecsElapsed() - postedAt) / 1e6);
            if (!reached)
                next.start();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
        watchdog.start(600'000);

        post();
        const qint64 started = clock.nsecsElapsed();
        pasted->pasteText();
        if (!reached)
            loop.exec();
        const double readMs = double(clock.nsecsElapsed() - started) / 1e6;
        next.stop();
        // The key posted last counts too, however long it takes.
        while (int(trips.size()) < posted && watchdog.isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        QVERIFY2(reached, "no outcome within 10 minutes");
        QCOMPARE(int(trips.size()), posted);
        QCOMPARE(typed->text(), QString(posted, QLatin1Char('1')));

        // The outcome's first sentence: the refusal's line, or the question.
        QString outcome = dialogs.outcome.section(QLatin1Char('\n'), 0, 0);
        if (const qsizetype stop = outcome.indexOf(QLatin1String(". ")); stop >= 0)
            outcome.truncate(stop);
        std::sort(trips.begin(), trips.end());
        const double worst = trips.back();
        const double median = trips[trips.size() / 2];
        qInfo(
            "keysWhileReading: %s: key round trip worst %.1f ms, median %.2f ms, over %d key presses during "
            "%.0f ms from the paste to its outcome (%s): %s (< 100 ms)",
            QTest::currentDataTag(), worst, median, posted, readMs, qPrintable(outcome),
            worst < 100 ? "target met" : "target missed");
        QTest::setBenchmarkResult(worst, QTest::WalltimeMilliseconds);
    }
};

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Filling the lists to full capacity takes longer than Qt Test's default five minutes on a slow machine.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    App app(argc, argv, std::make_unique<BenchDialogs>());
    app.setQuitFunction([] {});
    app.Start();
    BenchActions bench;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_actions.moc"
