#pragma once

// Keeps a single-line field's text readable when it is wider than the field. QLineEdit scrolls to its
// cursor, and setText() puts the cursor at the end, so a long number would show its tail: "-15046.2951"
// in a 55 px field reads "46.2951", a plausible and wrong value. A fitted field instead
//   - shrinks its type, one pixel at a time, down to kSmallestFieldPixelSize until the text fits, trying
//     at each size the field's own type and then the narrow one (NarrowCalculatorFont);
//   - shows the start of the text whenever the program sets it and whenever the field loses the focus;
//   - if the text is still too wide, shows it in the narrow type at the smallest size, cut after its last
//     whole character that leaves room for "…", with "…" after it, while the start is in view, and gives
//     the field the whole text as tooltip and accessible description. A number thus loses decimals from
//     the right; the windows' fields are wide enough for the whole part of every value they show (n and
//     N to 3 000 000 000, results to 1e15).
// The field's text itself is never changed. The mark is painted over the field rather than made a child
// label, which screen readers would announce as a control of its own.

#include <QFont>
#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;
class QRect;

class FieldFitter : public QObject
{
    Q_OBJECT

public:
    // Fits the field from now on; the fitter is a child of the field. The field's font at this moment is
    // the type it returns to whenever the text fits.
    static FieldFitter *Fit(QLineEdit *field);
    static FieldFitter *Of(const QLineEdit *field);

    // Where QLineEdit draws its text: inside the frame and its 2 px margins.
    static QRect TextRect(const QLineEdit *field);
    // The widest text that shows whole: TextRect() less a pixel for the cursor.
    static int TextWidth(const QLineEdit *field);

    // Shows the text from its start (the cursor at 0; a whole selection is kept, reversed).
    void showStart();

    // The field's own tooltip, shown after the whole text when the text does not fit.
    void setAdvice(const QString &advice);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FieldFitter(QLineEdit *field);

    void fitText();
    void updateMark();
    // How many characters of the text show whole before the mark: as many as fit with the mark after them.
    int wholeCharacters() const;
    void paintMark();

    QLineEdit *m_field;
    QString m_advice;
    std::optional<int> m_markAfter; // characters shown before the mark; none while no mark is shown
    QFont m_font;                   // the field's own type, at its own size
    int m_pixelSize;
    bool m_overflows = false;
    bool m_userEdit = false;
};
