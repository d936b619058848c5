#include "app/menubar1.h"

#include "app/app.h"

#include <QMenu>

MenuBar1::MenuBar1(App &app, QWidget *parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar1"));
    QMenu *menu = nullptr;
    for (const MenuRow &row : kMenuRows) {
        if (row.isTitle) {
            menu = addMenu(QString::fromUtf8(row.text));
            menu->setObjectName(QString::fromUtf8(row.name));
            // The enabling pass runs before a menu is shown, with the Edit items following the focused field
            // of the window this bar belongs to. A parentless bar (macOS) serves whichever window is active.
            connect(menu, &QMenu::aboutToShow, &app,
                    [this, &app] { app.menuAboutToShow(parentWidget() ? window() : nullptr); });
            continue;
        }
        if (QAction *item = app.menuItem(QString::fromUtf8(row.name)))
            menu->addAction(item);
    }
}
