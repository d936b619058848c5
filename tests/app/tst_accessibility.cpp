// Every control a person can use or read carries a name a screen reader can speak.
#include "apptest.h"
#include "windows/recordlist.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QWidget>

namespace {
// Roles of controls that take input, show results or hold text to be read.
bool NeedsName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table: // the record lists
    case QAccessible::ComboBox:
    case QAccessible::StaticText:
    case QAccessible::Graphic:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// The visible top-level window with this title, after the command that brings it up.
QWidget *WindowAfter(const QString &command, const QString &title)
{
    App::instance()->runCommand(command);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

// Every node below `node`, depth first.
void Walk(QAccessibleInterface *node, QList<QAccessibleInterface *> &nodes)
{
    if (!node || !node->isValid())
        return;
    nodes << node;
    for (int k = 0; k < node->childCount(); ++k)
        Walk(node->child(k), nodes);
}

void CollectUnnamed(QAccessibleInterface *node, const QString &path, QStringList &unnamed)
{
    if (!node || !node->isValid() || node->state().invisible)
        return;
    if (NeedsName(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject *object = node->object();
        unnamed << path + QLatin1Char('/') + (object ? object->objectName() : QString()) +
                       QStringLiteral(" (role %1)").arg(int(node->role()));
    }
    for (int k = 0; k < node->childCount(); ++k)
        CollectUnnamed(node->child(k), path + QLatin1Char('/') + QString::number(k), unnamed);
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void decimalPlacesPopupIsAnnouncedWithItsLabel_data();
    void decimalPlacesPopupIsAnnouncedWithItsLabel();
    void calculatorsHaveNoTablesOrHiddenParts_data();
    void calculatorsHaveNoTablesOrHiddenParts();
    void formulaPicturesCarryTheirFormulas_data();
    void formulaPicturesCarryTheirFormulas();
};

void TestAccessibility::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestAccessibility::everyControlHasAName_data()
{
    QTest::addColumn<QString>("command"); // the command that brings the window up
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("hasControls"); // the About window is one picture, described on the window
    QTest::newRow("combining means") << "OptionsCombineMeans\u00B1SEM"
                                     << "Combining Means\u00B1SEM" << true;
    QTest::newRow("two-variable statistics")
        << "OptionsRatioProductStatistics"
        << "Statistics of ratios, products, sums and differences" << true;
    QTest::newRow("About") << "FileAboutTarvane"
                           << "About TarvaneX" << false;
    QTest::newRow("combining means help") << "DocumentationCombiningmeans"
                                          << "Combining means and SEMs" << true;
    QTest::newRow("two-variable help") << "DocumentationRatiosandproducts"
                                       << "SEMs of ratios, products, sums & differences" << true;
    QTest::newRow("user guide") << "DocumentationUsingTarvaneX"
                                << "Using TarvaneX" << true;
}

void TestAccessibility::everyControlHasAName()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(bool, hasControls);
    App::instance()->runCommand(command);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title)
            window = w;
    }
    QVERIFY(window);

    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(window);
    QVERIFY(root);
    QVERIFY(!root->text(QAccessible::Name).isEmpty()); // the window's title
    QCOMPARE(root->role(), QAccessible::Window);       // announced as a window, not as a part of one
    QStringList unnamed;
    int named = 0;
    const auto countNamed = [&named](auto &&self, QAccessibleInterface *node) -> void {
        if (!node || !node->isValid())
            return;
        named += NeedsName(node->role()) ? 1 : 0;
        for (int k = 0; k < node->childCount(); ++k)
            self(self, node->child(k));
    };
    countNamed(countNamed, root);
    CollectUnnamed(root, window->windowTitle(), unnamed);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    if (hasControls)
        QVERIFY(named > 0); // the walk did reach the controls
    else
        QVERIFY(!root->text(QAccessible::Description).isEmpty());
}

void TestAccessibility::decimalPlacesPopupIsAnnouncedWithItsLabel_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("places");
    QTest::newRow("combining means, 3 places") << "OptionsCombineMeans\u00B1SEM" << 3;
    QTest::newRow("two-variable statistics, 3 places") << "OptionsRatioProductStatistics" << 3;
    QTest::newRow("combining means, 1 place") << "OptionsCombineMeans\u00B1SEM" << 1;
    QTest::newRow("two-variable statistics, 0 places") << "OptionsRatioProductStatistics" << 0;
}

void TestAccessibility::decimalPlacesPopupIsAnnouncedWithItsLabel()
{
    QFETCH(QString, command);
    QFETCH(int, places);
    core::Module1.gDecimalPlaces = places;
    App::instance()->runCommand(command);
    QComboBox *popup = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->findChild<QComboBox *>(QStringLiteral("PopupMenu1")))
            popup = w->findChild<QComboBox *>(QStringLiteral("PopupMenu1"));
    }
    QVERIFY(popup);
    QCOMPARE(popup->currentText(), QString::number(places));

    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(popup);
    QVERIFY(node && node->isValid());
    // Announced as "Decimal places" with the value "3", not as "3" alone: named by the label beside it,
    // which is also tied to it, and with the chosen row as its value and as its list's selected item.
    QCOMPARE(node->role(), QAccessible::ComboBox);
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Decimal places"));
    QStringList labels;
    for (const auto &[label, relation] : node->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    QCOMPARE(labels, QStringList{"Decimal places"});
    QCOMPARE(node->text(QAccessible::Value), QString::number(places));

    // Its rows are items to choose by key, with no "Toggle" (or other) action to offer.
    QCOMPARE(node->childCount(), 1);
    QAccessibleInterface *list = node->child(0);
    QVERIFY(list && list->isValid());
    QCOMPARE(list->role(), QAccessible::List);
    QStringList rows;
    QStringList selected;
    for (int k = 0; k < list->childCount(); ++k) {
        QAccessibleInterface *row = list->child(k);
        QVERIFY(row && row->isValid());
        QCOMPARE(row->role(), QAccessible::ListItem);
        rows << row->text(QAccessible::Name);
        if (row->state().selected)
            selected << row->text(QAccessible::Name);
        const QStringList actions =
            row->actionInterface() ? row->actionInterface()->actionNames() : QStringList();
        QVERIFY2(actions.isEmpty(), qPrintable(actions.join(QStringLiteral(", "))));
        QCOMPARE(list->indexOfChild(row), k);
    }
    QCOMPARE(rows, (QStringList{"0", "1", "2", "3", "4"}));
    QCOMPARE(selected, QStringList{QString::number(places)});
    // The actions that open the list stay the combo box's own.
    QVERIFY(node->actionInterface());
    QVERIFY(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

void TestAccessibility::calculatorsHaveNoTablesOrHiddenParts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::newRow("combining means") << "OptionsCombineMeans\u00B1SEM"
                                     << "Combining Means\u00B1SEM";
    QTest::newRow("two-variable statistics") << "OptionsRatioProductStatistics"
                                             << "Statistics of ratios, products, sums and differences";
}

void TestAccessibility::calculatorsHaveNoTablesOrHiddenParts()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QWidget *window = WindowAfter(command, title);
    QVERIFY(window);

    QList<QAccessibleInterface *> nodes;
    // The controls of the calculator, below its menu bar.
    Walk(QAccessible::queryAccessibleInterface(static_cast<QMainWindow *>(window)->centralWidget()), nodes);
    int lists = 0;
    int fields = 0;
    for (QAccessibleInterface *node : std::as_const(nodes)) {
        const QObject *object = node->object();
        const QString what = (object ? object->objectName() : QStringLiteral("item")) +
                             QStringLiteral(" (role %1)").arg(int(node->role()));
        // The record lists are lists of their rows: no table, header or cell, hidden or shown.
        QVERIFY2(node->role() != QAccessible::Table && node->role() != QAccessible::Cell &&
                     node->role() != QAccessible::ColumnHeader && node->role() != QAccessible::RowHeader,
                 qPrintable(what));
        // A field is one text; what marks it cut short is drawn, not a control of its own.
        if (node->role() == QAccessible::EditableText) {
            ++fields;
            QVERIFY2(node->childCount() == 0, qPrintable(what));
        }
        if (node->role() == QAccessible::List && qobject_cast<const RecordList *>(object)) {
            ++lists;
            QCOMPARE(node->childCount(), static_cast<const RecordList *>(object)->rowCount());
        }
    }
    QCOMPARE(lists, 2);
    QVERIFY(fields >= 6);
}

void TestAccessibility::formulaPicturesCarryTheirFormulas_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("formulas"); // what the lines of the description begin with, in order

    QTest::newRow("combining means help")
        << "DocumentationCombiningmeans"
        << "Combining means and SEMs" << QStringList{"Entry k", "N =", "mean =", "SEM =", "Q =", "The same"};
    QTest::newRow("two-variable help")
        << "DocumentationRatiosandproducts"
        << "SEMs of ratios, products, sums & differences"
        << QStringList{"x:", "V_X =", "SD(X/Y) =", "SD(X\u00D7Y) =", "SD(X+Y) = SD(X\u2212Y) =", "SEM ="};
}

void TestAccessibility::formulaPicturesCarryTheirFormulas()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QStringList, formulas);
    QWidget *window = WindowAfter(command, title);
    QVERIFY(window);
    auto *well = window->findChild<QLabel *>(QStringLiteral("ImageWell1"));
    QVERIFY(well);

    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(well);
    QVERIFY(node && node->isValid());
    QCOMPARE(node->role(), QAccessible::Graphic);
    QVERIFY(!node->text(QAccessible::Name).isEmpty());
    // One line for each formula the picture shows, in the picture's order.
    const QStringList lines = node->text(QAccessible::Description).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), formulas.size());
    for (int k = 0; k < lines.size(); ++k)
        QVERIFY2(lines[k].startsWith(formulas[k]), qPrintable(lines[k]));
    window->close();
}

TARVANE_APP_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
