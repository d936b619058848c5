/*
 * Gives each DecimalPlacesPopup an accessible interface of its own in place of Qt's combo-box one,
 * through a factory installed as the application object is constructed. The factory answers only
 * for this exact class; the interface offers the popup's list view as its single child, takes its
 * name from the accessible name and its value from the current row, and opens or closes the list
 * on either of its two actions.
 */
#include "windows/decimalplacespopup.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>

namespace {

// The pop-up as Qt presents a combo box that cannot be typed into (its list as its one child, the actions
// that open and close the list), but named by its accessible name rather than by its current row.
class DecimalPlacesPopupAccessible : public QAccessibleWidget
{
public:
    explicit DecimalPlacesPopupAccessible(DecimalPlacesPopup *popup)
        : QAccessibleWidget(popup, QAccessible::ComboBox)
    {
    }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        // Index 0 is the list view; every other index has no child.
        return index == 0 ? QAccessible::queryAccessibleInterface(popup()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == popup()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            // With no accessible name set, the current row (say "3") serves as name, as in Qt's
            // own interface.
            return popup()->accessibleName().isEmpty() ? popup()->currentText() : popup()->accessibleName();
        case QAccessible::Value:
            return popup()->currentText();
        case QAccessible::Accelerator:
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Reads true only while the list is on screen, so a screen reader hears the popup open and
        // close.
        state.expanded = popup()->view()->isVisible();
        return state;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString &action) const override
    {
        if (action == showMenuAction() || action == pressAction())
            return QComboBox::tr("Open the combo box selection popup");
        return {};
    }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        // Either action toggles: pressing while the list is open closes it.
        if (popup()->view()->isVisible())
            popup()->hidePopup();
        else
            popup()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    DecimalPlacesPopup *popup() const { return static_cast<DecimalPlacesPopup *>(widget()); }
};

QAccessibleInterface *CreateDecimalPlacesPopupAccessible(const QString &className, QObject *object)
{
    // A subclass's name differs, so it falls back to Qt's interfaces.
    if (className != QLatin1String(DecimalPlacesPopup::staticMetaObject.className()))
        return nullptr;
    auto *popup = qobject_cast<DecimalPlacesPopup *>(object);
    return popup ? new DecimalPlacesPopupAccessible(popup) : nullptr;
}

// Installed before any window exists, so that no pop-up gets Qt's own interface first.
void InstallDecimalPlacesPopupAccessible()
{
    QAccessible::installFactory(&CreateDecimalPlacesPopupAccessible);
}

} // namespace

// Runs the installer when the QCoreApplication is constructed, before any widget can be made.
Q_COREAPP_STARTUP_FUNCTION(InstallDecimalPlacesPopupAccessible)

DecimalPlacesPopup::DecimalPlacesPopup(QWidget *parent) : QComboBox(parent) {}
