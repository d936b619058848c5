// Which command lines start the windows rather than a command, and when there is no display to show them
// on: what main() decides before any part of Qt starts.
#include "commands/toolkitoptions.h"

#include <QTest>

#include <string>
#include <string_view>
#include <vector>

class TestToolkitOptions : public QObject
{
    Q_OBJECT

private slots:
    void startsWindows_data();
    void startsWindows();
    void missingDisplay_data();
    void missingDisplay();
};

void TestToolkitOptions::startsWindows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("windows");

    QTest::newRow("no arguments") << QStringList{} << true;
    QTest::newRow("platform and its value") << QStringList{"-platform", "offscreen"} << true;
    QTest::newRow("style=, reverse, double dash")
        << QStringList{"-style=Fusion", "-reverse", "--stylesheet", "a.qss"} << true;
    QTest::newRow("a command") << QStringList{"combine", "a.csv"} << false;
    QTest::newRow("a command after a toolkit option") << QStringList{"-reverse", "combine"} << false;
    QTest::newRow("help") << QStringList{"--help"} << false;
    QTest::newRow("version") << QStringList{"-v"} << false;
    QTest::newRow("an unknown command") << QStringList{"data.csv"} << false;
}

void TestToolkitOptions::startsWindows()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, windows);

    std::vector<std::string> texts;
    for (const QString &argument : arguments)
        texts.push_back(argument.toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    QCOMPARE(cli::StartsWindows(views), windows);
}

// Each row sets the arguments and three environment values: the X display, the Wayland value and
// QT_QPA_PLATFORM. refused means a non-empty message, which keeps the windows from starting.
void TestToolkitOptions::missingDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("refused");

    // A null QString stands for an unset variable and an empty one for a variable set to nothing.
    // The "DISPLAY set empty" row shows that an empty DISPLAY is refused like an unset one.
    const QString unset; // null: not in the environment
    QTest::newRow("nothing set") << QStringList{} << unset << unset << unset << true;
    QTest::newRow("DISPLAY set empty") << QStringList{} << "" << unset << unset << true;
    QTest::newRow("X display") << QStringList{} << ":0" << unset << unset << false;
    QTest::newRow("Wayland") << QStringList{} << unset << "wayland-0" << unset << false;
    QTest::newRow("QT_QPA_PLATFORM") << QStringList{} << unset << unset << "offscreen" << false;
    // A platform given on the command line, as "-platform value" or as "--platform=value", avoids
    // the refusal even with no display.
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << unset << unset << unset << false;
    QTest::newRow("--platform=") << QStringList{"--platform=vnc"} << unset << unset << unset << false;
}

void TestToolkitOptions::missingDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(bool, refused);

    std::vector<std::string> texts;
    for (const QString &argument : arguments)
        texts.push_back(argument.toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    // The lambda stores the text in kept so that the c_str pointer stays valid. A null QString
    // becomes nullptr, unlike an empty one, which becomes a pointer to an empty string.
    const auto value = [](const QString &text, std::string &kept) {
        kept = text.toStdString();
        return text.isNull() ? nullptr : kept.c_str();
    };
    // d, w and p are declared before the call, so the pointers passed into MissingDisplayMessage
    // point into strings that live through it.
    std::string d, w, p;
    const std::string message =
        cli::MissingDisplayMessage(views, value(display, d), value(wayland, w), value(platform, p));
    QCOMPARE(!message.empty(), refused);
}

QTEST_APPLESS_MAIN(TestToolkitOptions)
#include "tst_toolkitoptions.moc"
