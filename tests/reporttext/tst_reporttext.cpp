// The report texts straight from the data store: the printed text byte for byte, a damaged store, and the
// cost of a full store. The saved file's bytes are checked in tst_reportfile.
#include "reports/reportfixture.h"
#include "reporttext/reporttext.h"

#include <QTest>

#include <functional>
#include <memory>
#include <string>

using namespace reportfixture;

namespace {

// Occurrences of `what` in `text`.
int Count(const std::string &text, const std::string &what)
{
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Every dataset with 100 entries, all 100 datasets stored.
void FillToCapacity(core::DataStore &s)
{
    FillCombiner(s, {});
    for (int i = 1; i <= 100; ++i) {
        for (int j = 1; j <= 100; ++j)
            core::AddEntry(s, 1000.0 / (i + j), 1.0 / j + 0.123456789, 10 + i + j);
        core::StoreDataset(s);
    }
}

} // namespace

class TestReportText : public QObject
{
    Q_OBJECT

private slots:
    void printedText_data();
    void printedText();
    void damagedStoreStaysInBounds_data();
    void damagedStoreStaysInBounds();
    void fullStoreTexts();
    void init();

private:
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
};

void TestReportText::init()
{
    m_store = std::make_unique<core::DataStore>();
}

void TestReportText::printedText_data()
{
    QTest::addColumn<QList<Dataset>>("stored");
    QTest::addColumn<Dataset>("open");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("worked example, 2 decimals: entries as entered")
        << QList<Dataset>{kWorkedExample} << Dataset{} << 2
        << QByteArray("Combining means\u00B1SEM\r"
                      "\r"
                      "Data set  1\r"
                      "Mean1: 10   SEM 1: 1   N 1: 10\r"
                      "Mean2: 12   SEM 2: 2   N 2: 10\r"
                      "Combined mean: 11.00\r"
                      "Combined SEM: 1.11\r"
                      "Combined N: 20\r"
                      "**************************\r");
    QTest::newRow("entered digits kept at 0 decimals; open dataset left out")
        << QList<Dataset>{{{10.25, 0.125, 4}}, {{-3.5, 1e-5, 7}, {-3.5, 0.5, 3}}} << Dataset{{1, 1, 1}} << 0
        << QByteArray("Combining means\u00B1SEM\r"
                      "\r"
                      "Data set  1\r"
                      "Mean1: 10.25   SEM 1: 0.125   N 1: 4\r"
                      "Combined mean: 10\r"
                      "Combined SEM: 0\r"
                      "Combined N: 4\r"
                      "**************************\r"
                      "Data set  2\r"
                      "Mean1: -3.5   SEM 1: 1e-05   N 1: 7\r"
                      "Mean2: -3.5   SEM 2: 0.5   N 2: 3\r"
                      "Combined mean: -4\r"
                      "Combined SEM: 0\r"
                      "Combined N: 10\r"
                      "**************************\r");
    QTest::newRow("nothing stored: title and empty line")
        << QList<Dataset>{} << kWorkedExample << 3 << QByteArray("Combining means\u00B1SEM\r\r");
}

void TestReportText::printedText()
{
    QFETCH(QList<Dataset>, stored);
    QFETCH(Dataset, open);
    QFETCH(int, decimals);
    QFETCH(QByteArray, text);
    FillCombiner(*m_store, stored, open);
    m_store->gDecimalPlaces = decimals;
    QCOMPARE(QByteArray::fromStdString(reports::PrintedReport(*m_store)), text);
}

void TestReportText::damagedStoreStaysInBounds_data()
{
    QTest::addColumn<std::function<void(core::DataStore &)>>("damage");
    QTest::addColumn<int>("datasets");
    QTest::addColumn<int>("entryLines");
    QTest::addColumn<std::string>("combinedSem"); // of dataset 1

    using Damage = std::function<void(core::DataStore &)>;
    QTest::newRow("dataset number past the arrays")
        << Damage([](core::DataStore &s) { s.gcDataSetNumber = 5000; }) << 100 << 100 << std::string("0.500");
    QTest::newRow("entry count past the arrays")
        << Damage([](core::DataStore &s) { s.gcNumberInSet[1] = 5000; }) << 1 << 100 << std::string("0.500");
    QTest::newRow("negative counts") << Damage([](core::DataStore &s) {
        s.gcDataSetNumber = -7;
        s.gcNumberInSet[1] = -7;
    }) << 0 << 0 << std::string();
    QTest::newRow("decimal places above 4")
        << Damage([](core::DataStore &s) { s.gDecimalPlaces = 1000; }) << 1 << 1 << std::string("0.5000");
    QTest::newRow("negative decimal places")
        << Damage([](core::DataStore &s) { s.gDecimalPlaces = -3; }) << 1 << 1 << std::string("1");
}

// The windows never leave the store like this; the reports must still read only inside the arrays and
// stay a sane size, so that a fuzzed store cannot make them misbehave.
void TestReportText::damagedStoreStaysInBounds()
{
    QFETCH(std::function<void(core::DataStore &)>, damage);
    QFETCH(int, datasets);
    QFETCH(int, entryLines);
    QFETCH(std::string, combinedSem);
    FillCombiner(*m_store, {{{2, 0.5, 4}}});
    for (auto &count : m_store->gcNumberInSet)
        count = count == 0 ? 2 : count; // every row reads as one entry
    damage(*m_store);

    const std::string file = reports::TextReport(*m_store).body;
    QCOMPARE(Count(file, "Data set "), datasets);
    QCOMPARE(Count(file, "   N "), entryLines);
    if (!combinedSem.empty())
        QVERIFY2(file.find("Combined SEM: " + combinedSem + "\r") != std::string::npos, file.c_str());
    const std::string paper = reports::PrintedReport(*m_store);
    QCOMPARE(Count(paper, "Data set  "), datasets);
    QCOMPARE(Count(paper, "   N "), entryLines);
}

// 100 datasets of 100 entries: both texts hold every entry and the last data set. (How long they take is
// measured by scripts/bench, not here.)
void TestReportText::fullStoreTexts()
{
    FillToCapacity(*m_store);
    m_store->gDecimalPlaces = 4;

    const reports::ReportText file = reports::TextReport(*m_store);
    const std::string paper = reports::PrintedReport(*m_store);

    QCOMPARE(Count(file.body, "   N "), 100 * 100);
    QCOMPARE(Count(paper, "   N "), 100 * 100);
    QVERIFY(file.body.find("Data set 100\rMean 1: ") != std::string::npos);
    QVERIFY(file.body.ends_with("\r**************************\r"));
    QVERIFY(paper.find("Data set  100\rMean1: ") != std::string::npos);
}

QTEST_APPLESS_MAIN(TestReportText)
#include "tst_reporttext.moc"
