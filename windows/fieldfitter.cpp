#include "windows/fieldfitter.h"

#include "ui/appearance.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>
#include <utility>

namespace {

// QLineEdit's own margin between the frame and the text, on each side (not configurable).
constexpr int kLineEditMargin = 2;

const QString kMark = QStringLiteral("…");

bool Fits(const QString &text, const QFont &font, int width)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) <= width;
}

} // namespace

FieldFitter *FieldFitter::Fit(QLineEdit *field)
{
    if (FieldFitter *existing = Of(field))
        return existing;
    return new FieldFitter(field);
}

FieldFitter *FieldFitter::Of(const QLineEdit *field)
{
    return field->findChild<FieldFitter *>(QString(), Qt::FindDirectChildrenOnly);
}

QRect FieldFitter::TextRect(const QLineEdit *field)
{
    // As QLineEdit::initStyleOption() and paintEvent() work it out.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    return contents.marginsRemoved(field->textMargins()).adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
}

int FieldFitter::TextWidth(const QLineEdit *field)
{
    return TextRect(field).width() - 1; // QLineEdit keeps a pixel for the cursor
}

FieldFitter::FieldFitter(QLineEdit *field)
    : QObject(field), m_field(field), m_mark(new QLabel(kMark, field)), m_pixelSize(field->font().pixelSize())
{
    if (m_pixelSize <= 0)
        m_pixelSize = QFontInfo(field->font()).pixelSize();
    m_mark->setAutoFillBackground(true);
    m_mark->setBackgroundRole(QPalette::Base);
    m_mark->setForegroundRole(QPalette::Text);
    m_mark->setAlignment(Qt::AlignCenter);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->setAccessibleName(QStringLiteral("continues"));
    m_mark->hide();

    // QLineEdit emits textEdited, for the user's changes only, just before textChanged.
    connect(field, &QLineEdit::textEdited, this, [this] { m_userEdit = true; });
    connect(field, &QLineEdit::textChanged, this, [this] {
        fitText();
        // Typing keeps the cursor where the user put it; a text set by the program shows its start.
        if (!std::exchange(m_userEdit, false))
            showStart();
        updateMark();
    });
    connect(field, &QLineEdit::cursorPositionChanged, this, &FieldFitter::updateMark);
    field->installEventFilter(this);
    fitText();
    showStart();
    updateMark();
}

bool FieldFitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::FocusOut:
            // Whatever the user scrolled to, the field shows its start again once it is left.
            if (m_overflows)
                showStart();
            updateMark();
            break;
        case QEvent::FocusIn:
        case QEvent::Resize:
        case QEvent::StyleChange:
            fitText();
            updateMark();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldFitter::fitText()
{
    const QString text = m_field->text();
    const int width = TextWidth(m_field);
    QFont font = m_field->font();
    int size = m_pixelSize;
    font.setPixelSize(size);
    while (size > kSmallestFieldPixelSize && !Fits(text, font, width))
        font.setPixelSize(--size);
    m_overflows = !Fits(text, font, width);
    if (font != m_field->font())
        m_field->setFont(font);

    // Whoever sees less than the whole text at the field's normal size can read it here.
    const bool shortened = size < m_pixelSize || m_overflows;
    const QString whole = shortened ? text : QString();
    if (m_field->toolTip() != whole)
        m_field->setToolTip(whole);
    if (m_field->accessibleDescription() != whole)
        m_field->setAccessibleDescription(whole);
}

void FieldFitter::showStart()
{
    // Keeps a selection, with the cursor at its start, so Copy and typing over it behave as before.
    if (m_field->hasSelectedText() && m_field->selectedText() == m_field->text())
        m_field->setSelection(m_field->text().size(), -m_field->text().size());
    else
        m_field->setCursorPosition(0);
    updateMark();
}

void FieldFitter::updateMark()
{
    const bool show = m_overflows && (!m_field->hasFocus() || m_field->cursorPosition() == 0);
    if (show) {
        // Over the right end of the text, clear of the frame, in the field's own type.
        m_mark->setFont(m_field->font());
        const QRect text = TextRect(m_field);
        const int width = QFontMetrics(m_field->font()).horizontalAdvance(kMark) + kLineEditMargin;
        m_mark->setGeometry(text.right() + 1 - width, text.top() + 1, width + kLineEditMargin,
                            text.height() - 2);
    }
    m_mark->setVisible(show);
}
