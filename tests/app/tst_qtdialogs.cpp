// The real Qt dialogs behind the seam: shown, read and answered as a person would.
#include "app/qtdialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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
};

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
        for (QAbstractButton *b : box->buttons()) {
            if (Caption(b) == caption) {
                b->click();
                return;
            }
        }
        box->reject();
    });
}
} // namespace

class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void messageBox();
    void quitQuestion_data();
    void quitQuestion();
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

void TestQtDialogs::quitQuestion_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("choice");
    QTest::newRow("Save") << "Save" << int(UserDialogs::SaveChoice::Save);
    QTest::newRow("Don't Save") << "Don't Save" << int(UserDialogs::SaveChoice::DontSave);
    QTest::newRow("Cancel") << "Cancel" << int(UserDialogs::SaveChoice::Cancel);
}

void TestQtDialogs::quitQuestion()
{
    QFETCH(QString, caption);
    QFETCH(int, choice);
    QtDialogs dialogs;
    SeenBox seen;
    AnswerNextBox(caption, seen);
    QCOMPARE(int(dialogs.askToSaveBeforeQuit()), choice);
    QCOMPARE(seen.text, QStringLiteral("Do you want to save your data before closing?"));
    QCOMPARE(seen.informativeText,
             QStringLiteral("Your entered data and Tarvanes calculations will be saved as a TEXT file. "));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.defaultButton, QStringLiteral("Save"));
    seen.buttons.sort();
    QCOMPARE(seen.buttons, (QStringList{"Cancel", "Don't Save", "Save"}));
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
