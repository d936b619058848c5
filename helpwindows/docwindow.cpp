#include "helpwindows/docwindow.h"

#include "helpwindows/helptexts.h"
#include "ui/appearance.h"
#include "ui/windowplacement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>

namespace {

// A screen reader learns of a top-level window by its role: as a plain QWidget, the window would be a
// "filler" among the program's frames, not a window with a title.
QAccessibleInterface *DocWindowAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(DocWindow::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

void InstallDocWindowAccessible()
{
    QAccessible::installFactory(&DocWindowAccessible);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallDocWindowAccessible)

namespace {

constexpr QSize kMinimumSize(64, 64);
constexpr QSize kMaximumSize(32000, 32000);

Qt::WindowFlags FlagsFor(bool minimisable)
{
    // CustomizeWindowHint drops the buttons not named here, maximise/zoom and full screen among them.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimisable)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

} // namespace

DocWindow::DocWindow(const Setup &setup)
    : QWidget(nullptr, FlagsFor(setup.buttons == Buttons::CloseAndMinimise)), m_placement(setup.placement)
{
    setObjectName(QLatin1String(setup.objectName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(setup.title);
    // The texts are black: they need a light background whatever the desktop's theme.
    UseOwnLook(this, LightWindowColour());
    auto *close = new QAction(this);
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    if (setup.resizable) {
        setMinimumSize(kMinimumSize);
        setMaximumSize(kMaximumSize);
        resize(setup.size);
    } else {
        setFixedSize(setup.size);
    }
}

void DocWindow::Open()
{
    const QSize centredBy = m_placement.value_or(size());
    PlaceWindow(this, centredBy.width(), centredBy.height(), [this](QSize room) { fitToRoom(room); });
}

void DocWindow::fitToRoom(QSize room)
{
    // The About window is one picture painted on the window, and small enough for any screen.
    if (m_anchors.empty())
        return;
    if (!m_scroller) {
        // The page keeps the window's size and everything on it its place; in a resizable window it grows
        // with the window beyond that size, and the controls keep their edges on it.
        auto *page = new QWidget;
        page->setMinimumSize(size());
        page->resize(size());
        for (const Anchor &anchor : m_anchors)
            anchor.control->setParent(page);
        for (const Anchor &anchor : m_anchors)
            anchor.control->show();
        page->installEventFilter(this);
        m_scroller = new QScrollArea(this);
        m_scroller->setFrameShape(QFrame::NoFrame);
        m_scroller->setWidgetResizable(true);
        m_scroller->setWidget(page);
        m_scroller->setGeometry(rect());
        m_scroller->show();
        // Nothing on the page takes the keyboard: the scroll area does, for the arrows and Page Up, Down.
        m_scroller->setFocus();
    }
    // All of the page where it fits, with room for the scroll bar that the other direction needs.
    const QSize page = m_scroller->widget()->minimumSize();
    const int bar = m_scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroller);
    QSize wanted = page;
    if (page.height() > room.height())
        wanted.rwidth() += bar;
    if (page.width() > room.width())
        wanted.rheight() += bar;
    const QSize fitted = wanted.boundedTo(room);
    if (minimumSize() == maximumSize())
        setFixedSize(fitted);
    else
        resize(fitted);
}

QLabel *DocWindow::addStaticText(const QRect &geometry, const QString &text)
{
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("StaticText1"));
    label->setTextFormat(Qt::PlainText);
    label->setText(DisplayText(text));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(false); // the window's background shows through

    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black); // black also under a dark desktop theme
    label->setPalette(palette);

    label->setGeometry(geometry);
    anchor(label);
    return label;
}

QLabel *DocWindow::addImageWell(const QRect &geometry, const QPixmap &picture, const QString &name,
                                const QString &description)
{
    auto *well = new QLabel(this);
    well->setObjectName(QStringLiteral("ImageWell1"));
    // What a screen reader says in place of the picture.
    well->setAccessibleName(name);
    well->setAccessibleDescription(description);
    well->setAlignment(Qt::AlignCenter);
    if (!picture.isNull())
        well->setPixmap(picture);
    well->setGeometry(geometry);
    anchor(well);
    return well;
}

void DocWindow::anchor(QWidget *control)
{
    const QRect r = control->geometry();
    const QMargins edges(r.left(), r.top(), width() - (r.left() + r.width()),
                         height() - (r.top() + r.height()));
    m_anchors.push_back({control, edges});
}

void DocWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scroller)
        m_scroller->setGeometry(rect()); // the page follows through eventFilter()
    else
        placeControls(event->size());
}

bool DocWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroller && watched == m_scroller->widget() && event->type() == QEvent::Resize)
        placeControls(static_cast<QResizeEvent *>(event)->size());
    return QWidget::eventFilter(watched, event);
}

void DocWindow::placeControls(QSize page)
{
    for (const auto &[control, edges] : m_anchors) {
        const int w = qMax(0, page.width() - edges.left() - edges.right());
        const int h = qMax(0, page.height() - edges.top() - edges.bottom());
        control->setGeometry(edges.left(), edges.top(), w, h);
    }
}
