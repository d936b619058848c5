// The least a Qt Widgets program of the calculator's shape costs: one 400 x 373 main window with a
// four-menu bar, ten line edits, two lists, a combo box and three buttons at fixed positions. Start-up time
// and memory of the real program are compared with this one; it does nothing else.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWidget>

#include <array>

namespace {

struct Item
{
    const char *menu;
    const char *text;
    const char *shortcut; // portable text; empty for none
};

// A few items per menu, with shortcuts where the calculator has them, so the bar costs about the same.
constexpr std::array kItems = {
    Item{"&File", "Save as text", "Ctrl+S"}, Item{"&File", "Page SetUp", ""},
    Item{"&File", "Print", "Ctrl+P"},        Item{"&File", "&Quit", "Ctrl+Q"},
    Item{"&Edit", "&Undo", "Ctrl+Z"},        Item{"&Edit", "Cu&t", "Ctrl+X"},
    Item{"&Edit", "&Copy", "Ctrl+C"},        Item{"&Edit", "&Paste", "Ctrl+V"},
    Item{"Options", "First calculator", ""}, Item{"Options", "Second calculator", ""},
    Item{"Documentation", "About", ""},      Item{"Documentation", "Help", ""},
};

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
        QAction *action = menu->addAction(QString::fromUtf8(item.text));
        action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
    }

    auto *central = new QWidget(&window);
    window.setCentralWidget(central);

    for (int k = 0; k < 10; ++k) {
        auto *edit = new QLineEdit(QStringLiteral("Field %1").arg(k), central);
        edit->setGeometry(85 + (k % 3) * 80, 30 + (k / 3) * 40, 70, 23);
    }
    auto *entered = new QListWidget(central);
    entered->setGeometry(85, 190, 186, 80);
    entered->addItem(QStringLiteral("Entered data"));
    auto *results = new QListWidget(central);
    results->setGeometry(85, 280, 186, 80);
    results->addItem(QStringLiteral("Summary"));

    auto *places = new QComboBox(central);
    places->setGeometry(293, 220, 40, 20);
    places->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4")});
    places->setCurrentIndex(3);

    const std::array<const char *, 3> buttons = {"Enter", "Store", "Calculate"};
    for (int k = 0; k < 3; ++k) {
        auto *button = new QPushButton(QString::fromLatin1(buttons[static_cast<std::size_t>(k)]), central);
        button->setGeometry(293, 32 + k * 40, 80, 20);
    }

    window.resize(kWidth, kHeight + bar->sizeHint().height());
    window.show();
    return app.exec();
}
