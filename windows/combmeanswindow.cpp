#include "windows/combmeanswindow.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/store.h"
#include "ui/userdialogs.h"
#include "windows/calculatorcontrols.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/recordlist.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace {

// Content area, in points.
constexpr QSize kContentSize(400, 373);

constexpr int kListPixelSize = 10;

const QString kMeanPlaceholder = QStringLiteral("Mean");
const QString kSemPlaceholder = QStringLiteral("SEM");
const QString kNPlaceholder = QStringLiteral("n");

// How the refusal of a malformed number names each input field, in field order.
const std::array<QString, 3> kFieldNames = {QStringLiteral("mean"), QStringLiteral("SEM"),
                                            QStringLiteral("n")};

} // namespace

CombMeansWindow::CombMeansWindow(UserDialogs &dialogs, core::DataStore &store, QWidget *parent)
    : CalculatorWindow(dialogs, store, QStringLiteral("Combining Means±SEM"), kContentSize, Frame::Resizable,
                       parent)
{
    QWidget *area = content();

    // Created in the table's order, which is also the tab order; every control keeps its place and size
    // when the window is resized.
    StaticText1 =
        MakeLabel(area, "StaticText1", QStringLiteral("Mean"), {85, 2, 40, 20}, LabelStyle::Heading);
    StaticText2 =
        MakeLabel(area, "StaticText2", QStringLiteral("SEM"), {174, 2, 40, 20}, LabelStyle::Heading);
    StaticText3 = MakeLabel(area, "StaticText3", QStringLiteral("n"), {284, 3, 7, 18}, LabelStyle::Heading);
    StaticText4 =
        MakeLabel(area, "StaticText4", QStringLiteral("Input"), {11, 33, 40, 20}, LabelStyle::Caption);
    StaticText5 = MakeLabel(area, "StaticText5", QStringLiteral("Data summary"), {11, 69, 59, 36},
                            LabelStyle::TwoLineCaption);
    StaticText6 = MakeLabel(area, "StaticText6", QStringLiteral("Combined values"), {11, 184, 70, 36},
                            LabelStyle::TwoLineCaption);
    StaticText7 = MakeLabel(area, "StaticText7", QStringLiteral("Results summary"), {11, 232, 70, 36},
                            LabelStyle::TwoLineCaption);

    const std::array<QString, 3> placeholders = {kMeanPlaceholder, kSemPlaceholder, kNPlaceholder};
    // Each column as wide as the largest value it shows needs, whole up to its decimals in the narrow type
    // at the smallest size: a mean or SEM to 1e15 ("1000000000000000.…"), an n or N to 3 000 000 000.
    const std::array<QRect, 3> inputGeometry = {QRect(85, 30, 84, 23), QRect(174, 31, 84, 23),
                                                QRect(263, 32, 50, 21)};
    const std::array<QString, 3> inputNames = {QStringLiteral("Mean input"), QStringLiteral("SEM input"),
                                               QStringLiteral("n input")};
    for (std::size_t k = 0; k < NumberEditField.size(); ++k) {
        // The placeholder is the field's real text, so the numbers-only rule lets it be.
        NumberEditField[k] = MakeEntryField(area, dialogs, QStringLiteral("NumberEditField%1").arg(k),
                                            placeholders[k], inputGeometry[k], inputNames[k]);
    }
    SetFieldAdvice(NumberEditField[0], kNegativeNumberAdvice);

    const std::array<QRect, 3> resultGeometry = {QRect(85, 191, 84, 23), QRect(174, 191, 84, 23),
                                                 QRect(263, 191, 50, 23)};
    const std::array<QString, 3> resultNames = {QStringLiteral("Combined mean"),
                                                QStringLiteral("Combined SEM"), QStringLiteral("Combined n")};
    for (std::size_t k = 0; k < CombEditField.size(); ++k) {
        CombEditField[k] = MakeTextField(area, QStringLiteral("CombEditField%1").arg(k), placeholders[k],
                                         resultGeometry[k], resultNames[k]);
    }
    // The combined N stays editable: a number typed there goes into the results row in place of the N.
    CombEditField[0]->setReadOnly(true);
    CombEditField[1]->setReadOnly(true);

    // Takes no focus, so Store leaves the cursor in the fields; Alt+S presses it from the keyboard.
    BevelButton2 = MakeButton(area, "BevelButton2", QStringLiteral("&Store"), {320, 150, 60, 22});
    BevelButton2->setFocusPolicy(Qt::NoFocus);
    BevelButton2->setToolTip(QStringLiteral("Stores this data set and starts the next one (Alt+S)"));

    StaticText8 = MakeLabel(area, "StaticText8", QStringLiteral("Decimal places"), {320, 192, 63, 31},
                            LabelStyle::TwoLinePlain);
    PopupMenu1 = MakeDecimalPlacesPopup(area, {320, 220, 40, 20}, StaticText8);
    setDecimalPlacesPopup(PopupMenu1);
    // The report formats the stored combined values when it is made, at the decimals then in force.
    PopupMenu1->setToolTip(
        QStringLiteral("Decimals of the combined values from the next Enter on, and in the report"));

    PushButton1 = MakeButton(area, "PushButton1", QStringLiteral("Enter"), {320, 32, 74, 20});
    PushButton1->setToolTip(QStringLiteral("Adds this entry to the data set (Return)"));
    setDefaultButton(PushButton1);

    ListBox1 = MakeList(area, "ListBox1", QStringLiteral("Entered data"), {85, 69, 228, 103}, kListPixelSize);
    ListBox2 = MakeList(area, "ListBox2", QStringLiteral("Summary of combined values"), {85, 232, 228, 128},
                        kListPixelSize);

    connect(PushButton1, &QPushButton::clicked, this, &CombMeansWindow::PushButton1_Action);
    connect(BevelButton2, &QPushButton::clicked, this, &CombMeansWindow::BevelButton2_Action);
    // Only a choice by the user, not the row selected above.
    connect(PopupMenu1, &QComboBox::textActivated, this, &CombMeansWindow::PopupMenu1_Change);
    acceptTables();
}

void CombMeansWindow::Open()
{
    sizeAndPlace();
    FocusAndSelectAll(NumberEditField[0]);

    auto &store = dataStore();
    store.gProgFlag = core::kProgCombiningMeans;
    store.gDecimalPlaces = core::kDefaultDecimalPlaces;
    core::ResetCombiner(store);
    store.gDataHasBeenEntered = false;
    emit dataChanged();
}

void CombMeansWindow::PushButton1_Action()
{
    // "45,25" would read as 45 while the list shows "45,25": refused before anything is read.
    if (refuseMisreadNumber(NumberEditField, kFieldNames))
        return;
    std::array<QString, 3> typed;
    std::array<double, 3> values{};
    for (std::size_t k = 0; k < typed.size(); ++k) {
        typed[k] = NumberEditField[k]->text();
        values[k] = core::NumberFromText(typed[k].toStdString());
    }
    // A placeholder, an empty field and a typed 0 all read as 0: not entered. Not-a-number counts as entered.
    if (std::any_of(values.begin(), values.end(), [](double v) { return v == 0.0; })) {
        dialogs().showMessage(kNotAllEntered);
        return;
    }
    const std::int64_t n = core::TruncateToInteger(values[2]);
    if (const auto check = core::CheckEntry(dataStore(), n); check != core::EntryCheck::Accepted) {
        dialogs().showMessage(EntryRefusalText(check));
        return;
    }

    const core::CombinedValues combined = core::AddEntry(dataStore(), values[0], values[1], n);
    const std::string pattern = core::DecimalPattern(dataStore().gDecimalPlaces);
    SetFieldText(CombEditField[0], FromCore(core::FormatDecimal(combined.mean, pattern)));
    SetFieldText(CombEditField[1], FromCore(core::FormatDecimal(combined.sem, pattern)));
    SetFieldText(CombEditField[2], FromCore(core::IntegerText(combined.n)));

    // The inputs are echoed exactly as typed, not as read.
    ListBox1->appendRows({FromCore(core::IntegerText(combined.entryNumber)) + QStringLiteral("   ") +
                          typed[0] + QStringLiteral(" ± ") + typed[1] + QStringLiteral("     n = ") +
                          typed[2]});

    // The inputs keep their texts, so a value that repeats need not be typed again.
    FocusAndSelectAll(NumberEditField[0]);
    emit dataChanged();
    emit dataEntered();
}

void CombMeansWindow::BevelButton2_Action()
{
    // Refused only when nothing was entered: the N field shows its placeholder until the dataset's first
    // entry, and its typed N may be cleared or 0. A combined mean or SEM shown as 0 at the chosen decimals
    // (0.0000 for 3.3e-05) is a value, and the dataset is stored.
    if (NumberInField(CombEditField[2]) == 0.0) {
        dialogs().showMessage(kNotAllEntered);
        return;
    }
    const std::int64_t dataset = core::StoreDataset(dataStore());
    if (dataset == 0) {
        // The fields show values but the combiner holds no entries (the window was opened again).
        dialogs().showMessage(kNotAllEntered);
        return;
    }

    for (NumbersOnlyEditField *field : NumberEditField)
        SetFieldText(field, QString());
    // The row repeats the fields as shown: rounded as at the last entry, and with a typed N if there is one.
    ListBox2->appendRows({FromCore(core::IntegerText(dataset)) + QStringLiteral("   ") +
                          CombEditField[0]->text() + QStringLiteral(" ± ") + CombEditField[1]->text() +
                          QStringLiteral("  n = ") + CombEditField[2]->text()});
    SetFieldText(CombEditField[0], kMeanPlaceholder);
    SetFieldText(CombEditField[1], kSemPlaceholder);
    SetFieldText(CombEditField[2], kNPlaceholder);
    FocusAndSelectAll(NumberEditField[0]);
    ListBox1->appendRows({QString(20, QLatin1Char('*'))});
    emit dataChanged();
    emit dataEntered();
}

TableTarget CombMeansWindow::tableTarget() const
{
    return TableTarget::Combining;
}

void CombMeansWindow::enterTableStep(const TableStep &step)
{
    if (step.kind == TableStep::Kind::Store) {
        BevelButton2_Action();
        return;
    }
    for (std::size_t k = 0; k < NumberEditField.size(); ++k)
        NumberEditField[k]->setText(step.texts.value(qsizetype(k)));
    PushButton1_Action();
}

void CombMeansWindow::PopupMenu1_Change()
{
    takeDecimalPlaces(PopupMenu1);
}
