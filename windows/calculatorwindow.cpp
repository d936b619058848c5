#include "windows/calculatorwindow.h"

#include "core/numbertext.h"
#include "core/store.h"
#include "ui/appearance.h"
#include "ui/userdialogs.h"
#include "ui/windowplacement.h"
#include "windows/calculatorcontrols.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/tableread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Both calculators are centred as if they were 400 x 300, whatever their real size, so that they open at
// the same spot.
constexpr int kPlacementWidth = 400;
constexpr int kPlacementHeight = 300;

const QColor kBackground(255, 237, 152);

// The local text table a drag carries, or an empty string.
QString DroppedTable(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().first();
    if (!url.isLocalFile())
        return {};
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("tsv") && suffix != QLatin1String("txt"))
        return {};
    return url.toLocalFile();
}

// How long a table's outcome waits, at a time, for a dialog or menu that is open to close.
constexpr int kOutcomeRetryMs = 100;

Qt::WindowFlags FrameFlags(CalculatorWindow::Frame frame)
{
    // No close or maximise button: the calculators live until the program quits.
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint;
    if (frame == CalculatorWindow::Frame::Resizable)
        flags |= Qt::WindowFullscreenButtonHint;
    return flags;
}

} // namespace

CalculatorWindow::CalculatorWindow(UserDialogs &dialogs, core::DataStore &store, const QString &title,
                                   QSize contentSize, Frame frame, QWidget *parent)
    : QMainWindow(parent, FrameFlags(frame)), m_dialogs(dialogs), m_store(store), m_contentSize(contentSize),
      m_frame(frame)
{
    setWindowTitle(title);

    // Yellow behind everything, fields and lists black on white, light buttons, menu bar and menus, in the
    // same style on every desktop.
    UseOwnLook(this, kBackground);
    setAutoFillBackground(true);

    m_area = new QWidget(this);
    m_area->setAutoFillBackground(true);
    // Every control is placed on the area, so they all take its type; the menu bar keeps the desktop's.
    m_area->setFont(CalculatorFont());
    setCentralWidget(m_area);
}

CalculatorWindow::~CalculatorWindow()
{
    // Nothing need hear of a read that ends with its window.
    blockSignals(true);
    cancelTableRead();
}

void CalculatorWindow::acceptTables()
{
    setAcceptDrops(true);
    for (NumbersOnlyEditField *field : findChildren<NumbersOnlyEditField *>())
        connect(field, &NumbersOnlyEditField::tablePasted, this, &CalculatorWindow::enterTable);
    // A field would take a dropped file's name as text; the window takes the file instead.
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->installEventFilter(this);
}

void CalculatorWindow::enterTable(const QString &text)
{
    if (!refuseWhileReading())
        startTableRead(new TableRead(TableRead::From::Paste, text, tableTarget(), m_store, this));
}

bool CalculatorWindow::readingTable() const
{
    return !m_read.isNull();
}

void CalculatorWindow::cancelTableRead()
{
    if (!m_read)
        return;
    delete m_read.data(); // stops the reader at its next line or row, and waits for it
    setTableReading(false);
}

bool CalculatorWindow::refuseWhileReading()
{
    if (!m_read)
        return false;
    m_dialogs.showMessage(kStillReadingText);
    return true;
}

void CalculatorWindow::startTableRead(TableRead *read)
{
    m_read = read;
    // Queued: finished() comes from the reading thread. With the read as the context, a read that is
    // cancelled (deleted) never reports.
    connect(read, &QThread::finished, read, [this, read] { tableReadEnded(read); });
    setTableReading(true);
    read->start();
}

void CalculatorWindow::setTableReading(bool reading)
{
    // Enter, Store and Calculate would change the data store the table is being checked against.
    for (QPushButton *button : content()->findChildren<QPushButton *>())
        button->setEnabled(!reading);
    if (reading)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    emit tableReadingChanged(reading);
}

void CalculatorWindow::tableReadEnded(TableRead *read)
{
    // A message or question now would open over a dialog or menu that is open (the Quit question, the
    // save-file dialog, a context menu): the outcome waits until it is closed.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(kOutcomeRetryMs, read, [this, read] { tableReadEnded(read); });
        return;
    }
    const TablePlan plan = read->takePlan();
    m_read = nullptr;
    read->deleteLater();
    setTableReading(false);

    if (!plan.refusal.isEmpty()) {
        m_dialogs.showMessage(plan.refusal);
        return;
    }
    const QString accept =
        tableTarget() == TableTarget::Combining ? QStringLiteral("Enter") : QStringLiteral("Calculate");
    if (!m_dialogs.confirmTable(plan.question, accept))
        return;
    for (const TableStep &step : plan.steps)
        enterTableStep(step);
}

bool CalculatorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!DroppedTable(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!DroppedTable(drop->mimeData()).isEmpty()) {
            dropEvent(drop);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CalculatorWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedTable(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CalculatorWindow::dropEvent(QDropEvent *event)
{
    const QString path = DroppedTable(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    if (!refuseWhileReading())
        startTableRead(new TableRead(TableRead::From::Drop, path, tableTarget(), m_store, this));
}

QWidget *CalculatorWindow::content() const
{
    return m_area;
}

UserDialogs &CalculatorWindow::dialogs() const
{
    return m_dialogs;
}

core::DataStore &CalculatorWindow::dataStore() const
{
    return m_store;
}

void CalculatorWindow::setDefaultButton(QPushButton *button)
{
    button->setDefault(true); // drawn as the default; keyPressEvent() routes Return to it
    m_defaultButton = button;
}

void CalculatorWindow::sizeAndPlace()
{
    const QSize size(m_contentSize.width(), m_contentSize.height() + menuBarHeight(m_contentSize.width()));
    if (m_frame == Frame::FixedSize)
        setFixedSize(size);
    else
        resize(size);
    PlaceWindow(this, kPlacementWidth, kPlacementHeight, [this](QSize room) { fitToRoom(room); });
}

void CalculatorWindow::fitToRoom(QSize room)
{
    if (!m_scroller) {
        // Frameless, so that the content looks as it does without it, and out of the tab order: Tab goes
        // on through the controls, and the scroll area brings the one it reaches into view.
        m_scroller = new QScrollArea;
        m_scroller->setFrameShape(QFrame::NoFrame);
        m_scroller->setFocusPolicy(Qt::NoFocus);
        m_scroller->setWidgetResizable(true); // the area fills a window larger than the content
        m_area->setMinimumSize(m_contentSize);
        takeCentralWidget();
        m_scroller->setWidget(m_area);
        setCentralWidget(m_scroller);
        // The scroll area itself shows a control that Tab reaches only as far as its cursor or current row;
        // a control that gets the focus, by Tab, a click or the window, comes wholly into view.
        connect(qApp, &QApplication::focusChanged, m_scroller, [this](QWidget *, QWidget *now) {
            if (!now || !m_area->isAncestorOf(now))
                return;
            const QPoint centre = now->mapTo(m_area, now->rect().center());
            m_scroller->ensureVisible(centre.x(), centre.y(), now->width() / 2 + 1, now->height() / 2 + 1);
        });
    }
    // All of the content where it fits, with room for the scroll bar that the other direction needs.
    const int bar = m_scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroller);
    const int width = std::min(m_contentSize.width(), room.width());
    QSize wanted(m_contentSize.width(), m_contentSize.height() + menuBarHeight(width));
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    const QSize size = wanted.boundedTo(room);
    if (m_frame == Frame::FixedSize)
        setFixedSize(size);
    else
        resize(size);
}

void CalculatorWindow::takeDecimalPlaces(const QComboBox *popup)
{
    m_store.gDecimalPlaces = DecimalPlacesOf(popup);
    emit dataChanged();
}

void CalculatorWindow::setDecimalPlacesPopup(QComboBox *popup)
{
    m_decimalPlacesPopup = popup;
}

bool CalculatorWindow::refuseMisreadNumber(std::span<NumbersOnlyEditField *const> fields,
                                           std::span<const QString> names)
{
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (const QString message = MisreadNumberMessage(fields[k], names[k]); !message.isEmpty()) {
            dialogs().showMessage(message);
            return true;
        }
    }
    return false;
}

void CalculatorWindow::showEvent(QShowEvent *event)
{
    // setCurrentIndex() does not emit textActivated: showing the setting is not a choice by the user and
    // changes nothing else.
    if (m_decimalPlacesPopup) {
        const int row =
            m_decimalPlacesPopup->findText(QString::fromStdString(core::IntegerText(m_store.gDecimalPlaces)));
        if (row >= 0)
            m_decimalPlacesPopup->setCurrentIndex(row);
    }
    QMainWindow::showEvent(event);
}

void CalculatorWindow::closeEvent(QCloseEvent *event)
{
    // The calculator is only ever hidden; the application decides what closing means (Quit).
    event->ignore();
    emit closeRequested();
}

void CalculatorWindow::keyPressEvent(QKeyEvent *event)
{
    // Qt presses a default button only in dialogs. Return and keypad Enter that a control leaves unused (the
    // text fields do, after returnPressed) reach the window here and press the default button, as a dialog
    // would. A focused default button handles the key itself, so one key press acts once.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (returnKey && plain && m_defaultButton && m_defaultButton->isEnabled()) {
        event->accept();
        m_defaultButton->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

int CalculatorWindow::menuBarHeight(int width) const
{
    // A native (macOS) menu bar takes no room in the window. Otherwise measured as QMainWindow's layout
    // measures it, at the window's width, where a long bar may wrap onto a second line.
    const QWidget *bar = menuWidget();
    if (!bar || bar->isHidden())
        return 0;
    if (const auto *menuBar = qobject_cast<const QMenuBar *>(bar); menuBar && menuBar->isNativeMenuBar())
        return 0;
    const int height = bar->heightForWidth(width);
    return height >= 0 ? height : bar->sizeHint().height();
}
