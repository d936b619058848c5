// The real Qt dialogs behind the seam: shown, read and answered as a person would.
#include "app/qtdialogs.h"
#include "reports/pagesetup.h"
#include "reports/reportcommands.h"
#include "reports/reportfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
struct SeenBox
{
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QStringList focused; // what the box's accessible tree reports as focused: "role name" each
};

// Every node of the accessible tree below `node` that reports the focus.
void CollectFocused(QAccessibleInterface *node, QStringList &focused)
{
    if (!node || !node->isValid())
        return;
    if (node->state().focused)
        focused << QStringLiteral("%1 %2").arg(int(node->role())).arg(node->text(QAccessible::Name));
    for (int k = 0; k < node->childCount(); ++k)
        CollectFocused(node->child(k), focused);
}

QString Caption(const QAbstractButton *button)
{
    return QString(button->text()).remove(QLatin1Char('&')); // mnemonics depend on the platform theme
}

// Once the modal box is up, records what it shows and clicks the button with the given caption.
void AnswerNextBox(const QString &caption, SeenBox &seen)
{
    QTimer::singleShot(0, [caption, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [caption, &seen] { AnswerNextBox(caption, seen); });
            return;
        }
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << Caption(b);
        seen.defaultButton = box->defaultButton() ? Caption(box->defaultButton()) : QString();
        CollectFocused(QAccessible::queryAccessibleInterface(box), seen.focused);
        for (QAbstractButton *b : box->buttons()) {
            if (Caption(b) == caption) {
                b->click();
                return;
            }
        }
        box->reject();
    });
}
// Once a modal dialog of type T is up, lets `act` do what the user does in it, then presses OK.
template <typename T> void AcceptNextDialog(std::function<void(T *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [act] { AcceptNextDialog<T>(act); });
            return;
        }
        act(dialog);
        dialog->accept();
    });
}

// The paper of the first page of a PDF that Qt wrote, in points: its /MediaBox.
QSizeF PdfPaper(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression box(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
    const auto match = box.match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}
} // namespace

class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void messageBox();
    void oneFocusedObjectInEachBox_data();
    void oneFocusedObjectInEachBox();
    void quitQuestion_data();
    void quitQuestion();
    void customPageSizeThroughQtDialogs_data();
    void customPageSizeThroughQtDialogs();
};

void TestQtDialogs::messageBox()
{
    QtDialogs dialogs;
    SeenBox seen;
    AnswerNextBox(QStringLiteral("OK"), seen);
    dialogs.showMessage(QStringLiteral("Data not all entered!"));
    QCOMPARE(seen.text, QStringLiteral("Data not all entered!"));
    QCOMPARE(seen.buttons.size(), 1);
}

void TestQtDialogs::oneFocusedObjectInEachBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focused"); // the one button a screen reader is told has the focus
    QTest::newRow("message") << "message"
                             << "OK";
    QTest::newRow("quit question") << "quit"
                                   << "Save";
    QTest::newRow("table question") << "table"
                                    << "Enter";
}

// A screen reader follows the one object with the focus. Qt's message box makes its default button the
// focus proxy of the row of buttons, and the row must not report the focus as well.
void TestQtDialogs::oneFocusedObjectInEachBox()
{
    QFETCH(QString, kind);
    QFETCH(QString, focused);
    QWidget window; // the boxes open over the active window, as over a calculator
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QtDialogs dialogs;
    SeenBox seen;
    AnswerNextBox(focused, seen);
    if (kind == QLatin1String("message"))
        dialogs.showMessage(QStringLiteral("Data not all entered!"));
    else if (kind == QLatin1String("quit"))
        dialogs.askToSaveBeforeQuit(QString());
    else
        dialogs.confirmTable(QStringLiteral("Enter 2 rows?"), QStringLiteral("Enter"));
    QCOMPARE(seen.focused, QStringList{QStringLiteral("%1 %2").arg(int(QAccessible::Button)).arg(focused)});
}

void TestQtDialogs::quitQuestion_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("unstored");
    QTest::addColumn<QString>("informative");
    const QString saved =
        QStringLiteral("Your entered data and Tarvanes calculations will be saved as a TEXT file. ");
    QTest::newRow("Save") << "Save" << int(UserDialogs::SaveChoice::Save) << QString() << saved;
    QTest::newRow("Don't Save") << "Don't Save" << int(UserDialogs::SaveChoice::DontSave) << QString()
                                << saved;
    QTest::newRow("Cancel") << "Cancel" << int(UserDialogs::SaveChoice::Cancel) << QString() << saved;
    const QString open = QStringLiteral("The open data set 3 holds 4 entries that have not been stored. Save "
                                        "stores it first.");
    QTest::newRow("Save, an open data set")
        << "Save" << int(UserDialogs::SaveChoice::Save) << open << open + QStringLiteral("\n\n") + saved;
}

void TestQtDialogs::quitQuestion()
{
    QFETCH(QString, caption);
    QFETCH(int, choice);
    QFETCH(QString, unstored);
    QFETCH(QString, informative);
    QtDialogs dialogs;
    SeenBox seen;
    AnswerNextBox(caption, seen);
    QCOMPARE(int(dialogs.askToSaveBeforeQuit(unstored)), choice);
    QCOMPARE(seen.text, QStringLiteral("Do you want to save your data before closing?"));
    QCOMPARE(seen.informativeText, informative);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.defaultButton, QStringLiteral("Save"));
    seen.buttons.sort();
    QCOMPARE(seen.buttons, (QStringList{"Cancel", "Don't Save", "Save"}));
}

void TestQtDialogs::customPageSizeThroughQtDialogs_data()
{
    // choice: the paper picked in the page-setup dialog's list; empty leaves it alone.
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QSizeF>("paper"); // points, of the confirmed setup and of the printed page
    QTest::newRow("left alone") << QString() << QSizeF(500, 700);
    QTest::newRow("A4 chosen") << "A4" << QPageSize(QPageSize::A4).size(QPageSize::Point);
}

// Qt's own page-setup and print dialogs open a paper size without a standard name on Letter and confirm
// that; the size the user left alone comes through both, and a size chosen in the dialog is kept.
void TestQtDialogs::customPageSizeThroughQtDialogs()
{
    QFETCH(QString, choice);
    QFETCH(QSizeF, paper);
    QtDialogs dialogs;
    QString pageSetUp =
        EncodePageLayout(QPageLayout(QPageSize(QSizeF(500, 700), QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    QString shown;
    AcceptNextDialog<QPageSetupDialog>([&](QPageSetupDialog *dialog) {
        auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
        QVERIFY(sizes);
        shown = sizes->currentText();
        if (!choice.isEmpty())
            sizes->setCurrentIndex(sizes->findText(choice, Qt::MatchStartsWith));
    });
    RunPageSetUp(dialogs, pageSetUp);
    QVERIFY(!shown.isEmpty()); // the dialog was answered
    const auto confirmed = DecodePageLayout(pageSetUp);
    QVERIFY2(confirmed && confirmed->pageSize().size(QPageSize::Point) == paper, qPrintable(pageSetUp));

    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    auto store = reportfixture::OpenedCombinerStore();
    reportfixture::FillCombiner(*store, {{{10, 1, 10}}});
    AcceptNextDialog<QPrintDialog>([&](QPrintDialog *dialog) {
        auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
        QVERIFY(file);
        file->setText(pdf);
    });
    PrintFile(dialogs, *store, pageSetUp);
    QCOMPARE(PdfPaper(pdf), paper);
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
