// Soak test: a seeded random walk of a few thousand user actions against the running program, offscreen.
//
// The test keeps its own model of what the data store, both calculator windows and a saved report should
// hold (soakmodel.h), drives the real windows with key clicks, pastes, mouse clicks and menu commands
// (soakwalk.h), and after every action compares the whole data store, every field and list, the messages
// shown and the menu enabling with that model. The walk goes through phases (random actions, filling one
// dataset, storing many small datasets, two-variable calculations) so that it also reaches the 100-entry
// and 100-dataset limits.
//
// TARVANE_SOAK_SEED replays a run (the seed is printed first); TARVANE_SOAK_ACTIONS sets its length;
// TARVANE_SOAK_REQUIRE_LIMITS=1 fails a run that did not reach both limits.

#include "soakwalk.h"

#include "app/apptest.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>

using namespace soak;

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void randomWalk();
};

void TestSoak::initTestCase()
{
    gPreviousHandler = qInstallMessageHandler(SoakMessageHandler);
}

void TestSoak::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestSoak::cleanupTestCase()
{
    qInstallMessageHandler(gPreviousHandler);
}

void TestSoak::randomWalk()
{
    quint64 seed = 0;
    const QString seedText = qEnvironmentVariable("TARVANE_SOAK_SEED");
    if (seedText.isEmpty()) {
        seed = static_cast<quint64>(std::chrono::system_clock::now().time_since_epoch().count());
    } else {
        bool ok = false;
        seed = seedText.toULongLong(&ok);
        if (!ok)
            QFAIL(qPrintable(QStringLiteral("TARVANE_SOAK_SEED=%1 is not a number").arg(seedText)));
    }
    int actions = kDefaultActions;
    if (const QString text = qEnvironmentVariable("TARVANE_SOAK_ACTIONS"); !text.isEmpty()) {
        bool ok = false;
        actions = text.toInt(&ok);
        if (!ok || actions < 1)
            QFAIL(qPrintable(QStringLiteral("TARVANE_SOAK_ACTIONS=%1 is not a positive number").arg(text)));
    }
    qInfo("soak seed %llu, %d actions (replay with TARVANE_SOAK_SEED=%llu TARVANE_SOAK_ACTIONS=%d)", seed,
          actions, seed, actions);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Soak soak(seed, actions, folder.path());
    QElapsedTimer clock;
    clock.start();
    try {
        soak.run();
    } catch (const SoakFailure &failure) {
        QFAIL(qPrintable(
            QStringLiteral("%1: %2\nlast actions:\n%3").arg(soak.context(), failure.what, soak.trail())));
    }
    qInfo("%s, in %.1f s", qPrintable(soak.summary()), clock.elapsed() / 1000.0);
    // The fixed-seed run is there to cover a known sequence that reaches both limits; a change to the walk
    // that loses them must choose another seed.
    if (qEnvironmentVariable("TARVANE_SOAK_REQUIRE_LIMITS") == QLatin1String("1"))
        QVERIFY2(soak.reachedBothLimits(),
                 qPrintable(QStringLiteral("seed %1: the walk no longer reaches both the 100-entry and the "
                                           "100-dataset limit")
                                .arg(seed)));
}

TARVANE_APP_TEST_MAIN(TestSoak)
#include "tst_soak.moc"
