#include "windows/fieldfitter.h"

#include "ui/appearance.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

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
    : QObject(field), m_field(field), m_advice(field->toolTip()), m_font(field->font()),
      m_pixelSize(field->font().pixelSize())
{
    if (m_pixelSize <= 0)
        m_pixelSize = QFontInfo(field->font()).pixelSize();
    m_font.setPixelSize(m_pixelSize);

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
        case QEvent::Paint:
            if (m_markAfter) {
                // The field draws itself first; the mark goes over the end of its text.
                m_field->event(event);
                paintMark();
                return true;
            }
            break;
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
    // The largest type that shows the whole text; at one size, the field's own before the narrow one. Where
    // none does, the narrow type at the smallest size shows the most of it.
    QFont font = m_font;
    m_overflows = !Fits(text, font, width);
    for (int size = m_pixelSize; m_overflows && size >= kSmallestFieldPixelSize; --size) {
        for (QFont candidate : {m_font, NarrowCalculatorFont(size)}) {
            candidate.setPixelSize(size);
            font = candidate;
            m_overflows = !Fits(text, font, width);
            if (!m_overflows)
                break;
        }
    }
    if (font != m_field->font())
        m_field->setFont(font);

    // Whoever sees less than the whole text in the field's own type can read it here, above the advice.
    const bool shortened = font != m_font || m_overflows;
    QString tip = m_advice;
    if (shortened)
        tip = m_advice.isEmpty() ? text : text + QLatin1Char('\n') + m_advice;
    if (m_field->toolTip() != tip)
        m_field->setToolTip(tip);
    // Without a description of its own, a field is described by its tooltip.
    const QString description = shortened ? tip : QString();
    if (m_field->accessibleDescription() != description)
        m_field->setAccessibleDescription(description);
}

void FieldFitter::setAdvice(const QString &advice)
{
    m_advice = advice;
    fitText();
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
    const std::optional<int> after = show ? std::optional(wholeCharacters()) : std::nullopt;
    if (after != m_markAfter) {
        m_markAfter = after;
        m_field->update();
    }
}

namespace {

// One line of text in the font, laid out as QLineEdit lays out its text.
struct LaidOutLine
{
    LaidOutLine(const QString &text, const QFont &font) : layout(text, font)
    {
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

} // namespace

int FieldFitter::wholeCharacters() const
{
    // The text starts at the left of TextRect() while its start is in view. Cursor positions are the places
    // between whole characters.
    const LaidOutLine text(m_field->text(), m_field->font());
    const qreal room = TextWidth(m_field) - QFontMetricsF(m_field->font()).horizontalAdvance(kMark);
    int end = int(m_field->text().size());
    while (end > 0 && text.line.cursorToX(end) > room)
        end = text.layout.previousCursorPosition(end);
    return end;
}

void FieldFitter::paintMark()
{
    // Where QLineEdit::paintEvent() clips its text and places its line: the font's height, centred. The style
    // may draw a shade inside the frame above and below the line, which stays as it is.
    const QRect text = TextRect(m_field);
    const QRect clip = text.adjusted(-kLineEditMargin, 0, kLineEditMargin, 0);
    const QFontMetrics metrics(m_field->font());
    const int top = clip.top() + (clip.height() - metrics.height() + 1) / 2;
    const QRect line = QRect(clip.left(), top, clip.width(), metrics.height()).intersected(clip);

    // What the field shows from the mark on: the whole characters followed by the mark, as one line, so that
    // whatever of the last character reaches past its place stays and the next character goes.
    const LaidOutLine shown(m_field->text().left(*m_markAfter) + kMark, m_field->font());
    const int from = text.left() + int(std::floor(shown.line.cursorToX(*m_markAfter)));
    const QRect covered(from, line.top(), line.right() + 1 - from, line.height());

    // The colours the style gives the field's background and text in its present state.
    const QPalette::ColorGroup group = !m_field->isEnabled()       ? QPalette::Disabled
                                       : m_field->isActiveWindow() ? QPalette::Active
                                                                   : QPalette::Inactive;
    QPalette palette = m_field->palette();
    palette.setCurrentColorGroup(group);
    QPainter painter(m_field);
    painter.setClipRect(covered);
    painter.fillRect(covered, palette.brush(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    // Placed as QLineEdit places its line (whole pixels from the line's top).
    shown.layout.draw(&painter, QPointF(text.left(), top - int(shown.line.ascent() - metrics.ascent())));
}
