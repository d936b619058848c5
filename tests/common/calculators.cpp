/*
 * Builds either calculator window by name and gives the helpers that tests use once it exists. The
 * window is created unopened, so OpenCalculator must run before the window behaves as it does
 * after a switch. WaitForTable then polls readingTable() while the event loop runs.
 * AlternatingLabels supplies a tab-separated table large enough to keep that reading going.
 */
#include "common/calculators.h"

#include "windows/combmeanswindow.h"
#include "windows/ratiostatswindow.h"

#include <QMenuBar>
#include <QTest>

std::unique_ptr<CalculatorWindow> MakeCalculator(const QString &which, UserDialogs &dialogs,
                                                 core::DataStore &store, bool withMenuBar)
{
    std::unique_ptr<CalculatorWindow> window;
    // Any name other than "combining" gives the two-variable window.
    if (which == QLatin1String("combining"))
        window = std::make_unique<CombMeansWindow>(dialogs, store);
    else
        window = std::make_unique<RatioStatsWindow>(dialogs, store);
    if (withMenuBar) {
        // Each of the four menus holds one action, "Save as text".
        auto *bar = new QMenuBar;
        for (const char *title : {"&File", "&Edit", "&Options", "&Documentation"})
            bar->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Save as text"));
        window->setMenuBar(bar);
    }
    return window;
}

QByteArray AlternatingLabels()
{
    const QByteArray header = "group\tmean\tsem\tn\n";
    const QByteArray pair = "A\t10\t1\t4\nB\t12\t2\t5\n";
    // The header is 17 bytes and a pair 18. Integer division gives (16777216 - 17) / 18 = 932066
    // pairs, so the table is 16777205 bytes, just under 16 MiB.
    return header + pair.repeated((16 * 1024 * 1024 - header.size()) / pair.size());
}

bool WaitForTable(const CalculatorWindow &window)
{
    // The limit is 5 * 60 * 1000 = 300000 ms.
    return QTest::qWaitFor([&window] { return !window.readingTable(); }, 5 * 60 * 1000);
}

void OpenCalculator(CalculatorWindow &window)
{
    // qobject_cast picks out the combining window; anything else is taken to be a
    // RatioStatsWindow, the only other kind MakeCalculator builds.
    if (auto *combining = qobject_cast<CombMeansWindow *>(&window))
        combining->Open();
    else
        static_cast<RatioStatsWindow &>(window).Open();
}
