// The least a Qt Widgets program of the calculator's shape costs: one 400 x 373 main window with the
// combining calculator's menu bar (File, Edit, Options, Documentation: sixteen items, two separators), and
// its controls at their places and sizes: eight labels, six line edits, two lists, a combo box and two
// buttons. Start-up time and memory of the real program are compared with this one; it does nothing else.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <array>

namespace {

struct Item
{
    const char *menu;
    const char *text;     // "-" is a separator
    const char *shortcut; // portable text; empty for none
};

// The calculator's items and shortcuts, so the bar costs the same.
constexpr std::array kItems = {
    Item{"&File", "Save as text", "Ctrl+S"},
    Item{"&File", "Page SetUp", ""},
    Item{"&File", "Print", "Ctrl+P"},
    Item{"&File", "&Quit", "Ctrl+Q"},
    Item{"&Edit", "&Undo", "Ctrl+Z"},
    Item{"&Edit", "-", ""},
    Item{"&Edit", "Cu&t", "Ctrl+X"},
    Item{"&Edit", "&Copy", "Ctrl+C"},
    Item{"&Edit", "&Paste", "Ctrl+V"},
    Item{"&Edit", "&Delete", ""},
    Item{"&Edit", "-", ""},
    Item{"&Edit", "Select &All", "Ctrl+A"},
    Item{"&Options", "First calculator", ""},
    Item{"&Options", "Second calculator", ""},
    Item{"&Documentation", "About", ""},
    Item{"&Documentation", "Using", ""},
    Item{"&Documentation", "First help", ""},
    Item{"&Documentation", "Second help", ""},
};

struct Control
{
    const char *text;
    QRect geometry;
};

// The combining calculator's controls, at its places and sizes.
const std::array kLabels = {
    Control{"Mean", {85, 2, 40, 20}},
    Control{"SEM", {174, 2, 40, 20}},
    Control{"n", {284, 3, 7, 18}},
    Control{"Input", {11, 33, 40, 20}},
    Control{"Data summary", {11, 69, 59, 36}},
    Control{"Combined values", {11, 184, 70, 36}},
    Control{"Results summary", {11, 232, 70, 36}},
    Control{"Decimal places", {320, 192, 63, 31}},
};
const std::array kFields = {
    Control{"Mean", {85, 30, 84, 23}},  Control{"SEM", {174, 31, 84, 23}},  Control{"n", {263, 32, 50, 21}},
    Control{"Mean", {85, 191, 84, 23}}, Control{"SEM", {174, 191, 84, 23}}, Control{"n", {263, 191, 50, 23}},
};
const std::array kLists = {
    Control{"Entered data", {85, 69, 228, 103}},
    Control{"Summary of combined values", {85, 232, 228, 128}},
};
const std::array kButtons = {
    Control{"&Store", {320, 150, 60, 22}},
    Control{"Enter", {320, 32, 74, 20}},
};
const QRect kPopup(320, 220, 40, 20);

constexpr int kWidth = 400;
constexpr int kHeight = 373; // content area, below the menu bar

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvane baseline"));

    QMenuBar *bar = window.menuBar();
    QMenu *menu = nullptr;
    for (const Item &item : kItems) {
        const QString title = QString::fromUtf8(item.menu);
        if (!menu || menu->title() != title)
            menu = bar->addMenu(title);
        if (QString::fromUtf8(item.text) == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(item.text));
        action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
    }

    auto *central = new QWidget(&window);
    window.setCentralWidget(central);

    for (const Control &control : kLabels) {
        auto *label = new QLabel(QString::fromUtf8(control.text), central);
        label->setGeometry(control.geometry);
        label->setWordWrap(control.geometry.height() > 30);
    }
    for (const Control &control : kFields)
        (new QLineEdit(QString::fromUtf8(control.text), central))->setGeometry(control.geometry);
    for (const Control &control : kLists) {
        auto *list = new QListWidget(central);
        list->setGeometry(control.geometry);
        list->addItem(QString::fromUtf8(control.text));
    }

    auto *places = new QComboBox(central);
    places->setGeometry(kPopup);
    places->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4")});
    places->setCurrentIndex(3);

    for (const Control &control : kButtons)
        (new QPushButton(QString::fromUtf8(control.text), central))->setGeometry(control.geometry);

    window.resize(kWidth, kHeight + bar->sizeHint().height());
    window.show();
    return app.exec();
}
