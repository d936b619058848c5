#include "windows/calculatorcontrols.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/store.h"
#include "ui/appearance.h"
#include "windows/decimalplacespopup.h"
#include "windows/fieldfitter.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/recordlist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

constexpr int kPopupPixelSize = 10;

} // namespace

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
                  LabelStyle style)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Top-aligned, so a caption starts level with the control it names.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(style == LabelStyle::TwoLineCaption || style == LabelStyle::TwoLinePlain);

    QColor colour = Qt::black;
    if (style == LabelStyle::Heading)
        colour = kRed;
    else if (style == LabelStyle::Caption || style == LabelStyle::TwoLineCaption)
        colour = kBlue;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);

    if (style == LabelStyle::Heading) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    return label;
}

NumbersOnlyEditField *MakeEntryField(QWidget *parent, UserDialogs &dialogs, const QString &name,
                                     const QString &text, const QRect &geometry,
                                     const QString &accessibleName)
{
    // Given at creation, the text is not run through the numbers-only rule.
    auto *field = new NumbersOnlyEditField(text, dialogs, parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    field->setAccessibleName(accessibleName);
    FieldFitter::Fit(field);
    return field;
}

QLineEdit *MakeTextField(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
                         const QString &accessibleName)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    field->setAccessibleName(accessibleName);
    FieldFitter::Fit(field);
    return field;
}

void SetFieldAdvice(QLineEdit *field, const QString &advice)
{
    if (FieldFitter *fitter = FieldFitter::Of(field))
        fitter->setAdvice(advice);
    else
        field->setToolTip(advice);
}

QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // A screen reader speaks the caption without its mnemonic marker ("&&" is a plain "&").
    QString spoken;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == u'&' && k + 1 < text.size())
            ++k;
        spoken += text[k];
    }
    button->setAccessibleName(spoken);
    return button;
}

RecordList *MakeList(QWidget *parent, const QString &name, const QString &firstRow, const QRect &geometry,
                     int pixelSize)
{
    auto *list = new RecordList(firstRow, CalculatorFont(pixelSize), parent);
    list->setObjectName(name);
    list->setGeometry(geometry);
    list->setAccessibleName(firstRow);
    return list;
}

QComboBox *MakeDecimalPlacesPopup(QWidget *parent, const QRect &geometry, QLabel *label)
{
    auto *popup = new DecimalPlacesPopup(parent);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->setGeometry(geometry);
    label->setBuddy(popup);
    popup->setAccessibleName(label->text());
    popup->setFont(CalculatorFont(kPopupPixelSize));
    popup->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4")});
    // Only what the pop-up shows: the windows connect to textActivated, which a choice made here does not
    // emit, so the store's decimal places stay as they are.
    popup->setCurrentIndex(int(core::kDefaultDecimalPlaces)); // row k is k places
    return popup;
}

std::int64_t DecimalPlacesOf(const QComboBox *popup)
{
    // The row's text counts, not its position.
    return core::TruncateToInteger(core::NumberFromText(popup->currentText().toStdString()));
}

double NumberInField(const QLineEdit *field)
{
    return core::NumberFromText(field->text().toStdString());
}

QString MisreadNumberMessage(const QLineEdit *field, const QString &fieldName)
{
    const QString text = field->text();
    if (core::ClassifyNumberText(text.toStdString()) != core::NumberTextKind::NumberThenOther)
        return {};
    // The advice must not change the number when followed: "1,000" told to use a point would become 1.000.
    QString advice;
    switch (core::ClassifyCommas(text.toStdString())) {
    case core::CommaKind::DecimalComma:
        advice = QStringLiteral("Use a point as the decimal separator.");
        break;
    case core::CommaKind::ThousandsGroups:
        advice = QStringLiteral("Type it without thousands separators.");
        break;
    case core::CommaKind::None:
        advice = QStringLiteral("Type only the number.");
        break;
    }
    return QStringLiteral("The %1 \u201C%2\u201D is not a number. %3").arg(fieldName, text, advice);
}

QString FromCore(const std::string &text)
{
    return QString::fromStdString(text);
}

void SetFieldText(QLineEdit *field, const QString &text)
{
    field->setText(text);
    if (FieldFitter *fitter = FieldFitter::Of(field))
        fitter->showStart();
}

void FocusAndSelectAll(QLineEdit *field)
{
    field->setFocus();
    // Selected from the end back to the start: the cursor, and so the view, at the start of the text.
    field->setSelection(int(field->text().size()), -int(field->text().size()));
}
