#include "app/qtdialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// A message box makes its default button the focus proxy of its row of buttons, and QWidget::hasFocus()
// follows a focus proxy: Qt's interface for the row then reports it focused along with the button, and a
// screen reader is told of two focused objects. The row itself never takes the focus; its interface here
// reports the focus only where the row is the focus widget. The same holds for the rows of Qt's other
// dialogs.
class ButtonRowAccessible : public QAccessibleWidget
{
public:
    explicit ButtonRowAccessible(QWidget *row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = QApplication::focusWidget() == widget();
        return state;
    }
};

QAccessibleInterface *CreateButtonRowAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(QDialogButtonBox::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new ButtonRowAccessible(static_cast<QWidget *>(object));
}

} // namespace

namespace {

// Gives the keyboard back to the window that was active when a dialog opened, once it closes. A window
// manager does this; without one (a kiosk, a bare X session) nothing does, and Alt keys, Ctrl+Q and Tab
// would reach no window until a click.
class KeyboardReturn
{
public:
    KeyboardReturn() : m_window(QApplication::activeWindow()) {}
    ~KeyboardReturn()
    {
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
    }
    KeyboardReturn(const KeyboardReturn &) = delete;
    KeyboardReturn &operator=(const KeyboardReturn &) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace

QtDialogs::QtDialogs()
{
    // Factories are asked latest first, and Qt's own for widgets is installed with the application object:
    // this one, installed after it and before any dialog exists, answers for the rows of buttons.
    static const bool installed = (QAccessible::installFactory(&CreateButtonRowAccessible), true);
    Q_UNUSED(installed);
}

void QtDialogs::showMessage(const QString &text)
{
    const KeyboardReturn keyboardReturn;
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

UserDialogs::SaveChoice QtDialogs::askToSaveBeforeQuit(const QString &unstored)
{
    const KeyboardReturn keyboardReturn;
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    QPushButton *save = box.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    QPushButton *dontSave = box.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.setText(QStringLiteral("Do you want to save your data before closing?"));
    const QString saved =
        QStringLiteral("Your entered data and Tarvanes calculations will be saved as a TEXT file. ");
    box.setInformativeText(unstored.isEmpty() ? saved : unstored + QStringLiteral("\n\n") + saved);
    box.exec();

    const QAbstractButton *pressed = box.clickedButton();
    if (pressed == save)
        return SaveChoice::Save;
    if (pressed == dontSave)
        return SaveChoice::DontSave;
    if (pressed == cancel)
        return SaveChoice::Cancel;
    // Closed some other way: treat as Cancel, so no data is lost by accident.
    return SaveChoice::Cancel;
}

std::optional<QString> QtDialogs::chooseReportFile(const QString &defaultName)
{
    const KeyboardReturn keyboardReturn;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // No filter, so no extension is added to the name the user accepts.
    const QString path = QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(defaultName));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool QtDialogs::confirmTable(const QString &question, const QString &accept)
{
    const KeyboardReturn keyboardReturn;
    QMessageBox box(QMessageBox::Question, QString(), question, QMessageBox::NoButton,
                    QApplication::activeWindow());
    QPushButton *yes = box.addButton(accept, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == yes;
}

bool QtDialogs::runPageSetupDialog(QPrinter &printer)
{
    const KeyboardReturn keyboardReturn;
    QPageSetupDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::runPrintDialog(QPrinter &printer)
{
    const KeyboardReturn keyboardReturn;
    QPrintDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted;
}
