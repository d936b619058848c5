// The command line's output held back until the run has succeeded: bounded, and what was taken before
// the bound read back whole.
#include "commands/output.h"

#include <QTest>

#include <string>

class TestOutput : public QObject
{
    Q_OBJECT

private slots:
    void spoolIsBounded_data();
    void spoolIsBounded();
};

// Each row gives a bound and the sizes of successive writes. 1000 + 24 reaches 1024 exactly and is
// taken, while 1000 + 25 goes one byte past and is refused. The bound is printed as 1 KiB for 1024
// and 1 MiB for 2^20, but as 1000 bytes when it is no whole multiple of 1024.
void TestOutput::spoolIsBounded_data()
{
    QTest::addColumn<qint64>("mostBytes");
    QTest::addColumn<QList<qint64>>("writes");
    QTest::addColumn<QByteArray>("message"); // empty: every write taken

    QTest::newRow("up to the bound") << qint64(1024) << QList<qint64>{1000, 24} << QByteArray();
    QTest::newRow("a byte past the bound")
        << qint64(1024) << QList<qint64>{1000, 25}
        << QByteArray(
               "tarvane: the output is larger than 1 KiB, more than is held back until every input has "
               "been read; split the input");
    QTest::newRow("one write past the bound")
        << (qint64(1) << 20) << QList<qint64>{(qint64(1) << 20) + 1}
        << QByteArray(
               "tarvane: the output is larger than 1 MiB, more than is held back until every input has "
               "been read; split the input");
    QTest::newRow("a bound in bytes")
        << qint64(1000) << QList<qint64>{600, 600}
        << QByteArray(
               "tarvane: the output is larger than 1000 bytes, more than is held back until every input "
               "has been read; split the input");
}

void TestOutput::spoolIsBounded()
{
    QFETCH(qint64, mostBytes);
    QFETCH(QList<qint64>, writes);
    QFETCH(QByteArray, message);

    cli::Spool spool(static_cast<std::uint64_t>(mostBytes));
    std::string taken;
    QByteArray stopped;
    // Each write uses the next letter, so reading back in the wrong order or from the wrong write
    // would fail the content check.
    char letter = 'a';
    for (const qint64 size : writes) {
        const std::string text(static_cast<std::size_t>(size), letter++);
        // A refused write throws cli::Stop. The loop ends before adding that text to taken, so
        // taken holds only accepted writes.
        try {
            spool.write(text);
        } catch (const cli::Stop &stop) {
            stopped = QByteArray::fromStdString(stop.message);
            break;
        }
        taken += text;
    }
    QCOMPARE(stopped, message);
    std::string back;
    // read hands back the held text in blocks, whose concatenation must equal every accepted write
    // and nothing of the refused one.
    spool.read([&](std::string_view block) { back += block; });
    // Only the lengths go through QCOMPARE; the contents are checked with QVERIFY, so a failure
    // does not print megabytes of text.
    QCOMPARE(back.size(), taken.size());
    QVERIFY(back == taken);
}

QTEST_APPLESS_MAIN(TestOutput)
#include "tst_output.moc"
