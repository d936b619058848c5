#include "windows/ratiostatswindow.h"

#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/store.h"
#include "core/twovariableblock.h"
#include "ui/userdialogs.h"
#include "windows/calculatorcontrols.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/recordlist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Content area in points; the window is not resizable.
constexpr QSize kContentSize(400, 400);

constexpr int kListPixelSize = 11;

} // namespace

RatioStatsWindow::RatioStatsWindow(UserDialogs &dialogs, core::DataStore &store, QWidget *parent)
    : CalculatorWindow(dialogs, store, QStringLiteral("Statistics of ratios, products, sums and differences"),
                       kContentSize, Frame::FixedSize, parent)
{
    QWidget *area = content();
    using enum LabelStyle;

    // Created in tab order; positions are absolute, in points.
    StaticText1 = MakeLabel(area, "StaticText1", QStringLiteral("Mean"), {101, 15, 40, 20}, Heading);
    StaticText2 = MakeLabel(area, "StaticText2", QStringLiteral("SEM"), {176, 14, 40, 20}, Heading);
    StaticText3 = MakeLabel(area, "StaticText3", QStringLiteral("n"), {260, 15, 17, 20}, Heading);
    StaticText4 = MakeLabel(area, "StaticText4", QStringLiteral("X"), {20, 38, 30, 20}, Caption);
    StaticText5 = MakeLabel(area, "StaticText5", QStringLiteral("Y"), {20, 61, 30, 20}, Caption);
    StaticText6 =
        MakeLabel(area, "StaticText6", QStringLiteral("Data summary"), {20, 90, 59, 36}, TwoLineCaption);
    StaticText7 = MakeLabel(area, "StaticText7", QStringLiteral("X/Y"), {20, 190, 30, 20}, Caption);
    StaticText8 = MakeLabel(area, "StaticText8", QStringLiteral("X*Y"), {20, 216, 30, 20}, Caption);
    StaticText9 =
        MakeLabel(area, "StaticText9", QStringLiteral("Results summary"), {20, 306, 59, 36}, TwoLineCaption);

    struct EntryLayout
    {
        const char *text;
        QRect geometry;
        const char *accessibleName;
        const char *refusalName; // how a refused malformed number names the field
    };
    // An n field holds 3 000 000 000 whole in the narrow type at the smallest size.
    const std::array<EntryLayout, 6> entries = {{
        {"Mean1", {90, 34, 60, 23}, "Mean of X input", "mean of X"},
        {"SEM1", {169, 34, 60, 23}, "SEM of X input", "SEM of X"},
        {"n1", {239, 36, 50, 23}, "n of X input", "n of X"},
        {"Mean2", {90, 61, 60, 23}, "Mean of Y input", "mean of Y"},
        {"SEM2", {169, 61, 60, 23}, "SEM of Y input", "SEM of Y"},
        {"n2", {239, 61, 50, 23}, "n of Y input", "n of Y"},
    }};
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The initial texts are real contents, not hints: they read as 0, i.e. not entered.
        NumberEditField[k] = MakeEntryField(area, dialogs, QStringLiteral("NumberEditField%1").arg(k),
                                            QString::fromLatin1(entries[k].text), entries[k].geometry,
                                            QString::fromLatin1(entries[k].accessibleName));
        m_refusalNames[k] = QString::fromLatin1(entries[k].refusalName);
    }
    SetFieldAdvice(NumberEditField[0], kNegativeNumberAdvice);
    SetFieldAdvice(NumberEditField[3], kNegativeNumberAdvice);

    StaticText10 =
        MakeLabel(area, "StaticText10", QStringLiteral("Decimal places"), {294, 14, 63, 31}, TwoLinePlain);
    // Shows the shared decimal places once the window is shown; creating it changes nothing in the store.
    PopupMenu1 = MakeDecimalPlacesPopup(area, {294, 49, 40, 20}, StaticText10);
    setDecimalPlacesPopup(PopupMenu1);
    // Results already calculated keep their decimals, in the fields, the lists and the report.
    PopupMenu1->setToolTip(QStringLiteral("Decimals of the results from the next Calculate on"));

    // Result fields stay editable: the user may copy or overwrite a value; the next calculation rewrites it.
    // Each holds a result to 1e15 whole up to its decimals ("1000000000000000.…") in the narrow type at the
    // smallest size, which leaves the Calculate button room only to the right of the three columns.
    EditField9 = MakeTextField(area, "EditField9", QStringLiteral("Ratio"), {52, 190, 84, 23}, "X/Y");
    EditField10 = MakeTextField(area, "EditField10", QStringLiteral("SD"), {141, 190, 84, 23}, "SD of X/Y");
    EditField11 = MakeTextField(area, "EditField11", QStringLiteral("SEM"), {230, 190, 84, 23}, "SEM of X/Y");
    EditField12 = MakeTextField(area, "EditField12", QStringLiteral("Product"), {52, 216, 84, 23}, "X*Y");
    EditField13 = MakeTextField(area, "EditField13", QStringLiteral("SD"), {141, 216, 84, 23}, "SD of X*Y");
    EditField14 = MakeTextField(area, "EditField14", QStringLiteral("SEM"), {230, 216, 84, 23}, "SEM of X*Y");

    PushButton1 = MakeButton(area, "PushButton1", QStringLiteral("Calculate"), {320, 202, 74, 20});
    PushButton1->setToolTip(QStringLiteral("Calculates X/Y, X*Y, X+Y and X-Y (Return)"));
    setDefaultButton(PushButton1);

    ListBox1 = MakeList(area, "ListBox1", QStringLiteral("Entered data"), {90, 90, 244, 67}, kListPixelSize);
    ListBox2 = MakeList(area, "ListBox2", QStringLiteral("Summary of statistics"), {90, 306, 243, 79},
                        kListPixelSize);

    StaticText11 = MakeLabel(area, "StaticText11", QStringLiteral("Result"), {76, 169, 40, 20}, Heading);
    StaticText12 = MakeLabel(area, "StaticText12", QStringLiteral("SEM"), {261, 169, 40, 20}, Heading);
    StaticText13 = MakeLabel(area, "StaticText13", QStringLiteral("SD"), {176, 169, 40, 20}, Heading);
    StaticText14 = MakeLabel(area, "StaticText14", QStringLiteral("X+Y"), {20, 242, 30, 20}, Caption);
    EditField15 = MakeTextField(area, "EditField15", QStringLiteral("Sum"), {52, 244, 84, 23}, "X+Y");
    EditField16 = MakeTextField(area, "EditField16", QStringLiteral("SD"), {141, 244, 84, 23}, "SD of X+Y");
    EditField17 = MakeTextField(area, "EditField17", QStringLiteral("SEM"), {230, 244, 84, 23}, "SEM of X+Y");
    StaticText15 = MakeLabel(area, "StaticText15", QStringLiteral("X-Y"), {20, 269, 30, 20}, Caption);
    EditField18 = MakeTextField(area, "EditField18", QStringLiteral("Difference"), {51, 271, 84, 23}, "X-Y");
    EditField19 = MakeTextField(area, "EditField19", QStringLiteral("SD"), {140, 271, 84, 23}, "SD of X-Y");
    EditField20 = MakeTextField(area, "EditField20", QStringLiteral("SEM"), {229, 271, 84, 23}, "SEM of X-Y");

    connect(PushButton1, &QPushButton::clicked, this, &RatioStatsWindow::PushButton1_Action);
    // textActivated: only a choice by the user, never the selection made above.
    connect(PopupMenu1, &QComboBox::textActivated, this, &RatioStatsWindow::PopupMenu1_Change);
    acceptTables();
}

void RatioStatsWindow::Open()
{
    sizeAndPlace();
    FocusAndSelectAll(NumberEditField[0]);

    auto &store = dataStore();
    store.gProgFlag = core::kProgTwoVariable;
    store.grDataSetNumber = 1;
    store.gDataHasBeenEntered = false;
    emit dataChanged();
}

std::array<QLineEdit *, 12> RatioStatsWindow::resultFields() const
{
    return {EditField9,  EditField10, EditField11, EditField12, EditField13, EditField14,
            EditField15, EditField16, EditField17, EditField18, EditField19, EditField20};
}

void RatioStatsWindow::PushButton1_Action()
{
    // "45,25" would read as 45: refused before anything is read or recorded.
    if (refuseMisreadNumber(NumberEditField, m_refusalNames))
        return;
    const auto read = [this](std::size_t k) { return NumberInField(NumberEditField[k]); };
    const core::RatioStatsInput input{read(0), read(1), read(2), read(3), read(4), read(5)};
    if (!core::RatioStatsInputComplete(input)) {
        dialogs().showMessage(kNotAllEntered);
        return;
    }

    auto &store = dataStore();
    // One format for all twelve results: a later change of the decimal places leaves this block alone.
    const core::TwoVariableBlock block =
        core::MakeTwoVariableBlock(store.grDataSetNumber, input, core::CalculateRatioStats(input),
                                   core::RealFormat::Decimals(store.gDecimalPlaces));
    ListBox1->appendRows({FromCore(block.dataLine)});

    const std::array<QLineEdit *, 12> fields = resultFields();
    for (std::size_t k = 0; k < fields.size(); ++k)
        SetFieldText(fields[k], FromCore(block.results[k]));

    // The summary repeats what the fields show, so list, report and fields always agree.
    QStringList summary;
    for (const std::string &line : block.resultLines)
        summary << FromCore(line);
    summary << FromCore(block.closingLine);
    ListBox2->appendRows(summary);

    core::RecordBlock(store, block);

    // The entry fields keep their values, selected, so the next ones can be typed straight over them.
    FocusAndSelectAll(NumberEditField[0]);

    emit dataChanged();
    emit dataEntered();
}

TableTarget RatioStatsWindow::tableTarget() const
{
    return TableTarget::TwoVariable;
}

void RatioStatsWindow::enterTableStep(const TableStep &step)
{
    for (std::size_t k = 0; k < NumberEditField.size(); ++k)
        NumberEditField[k]->setText(step.texts.value(qsizetype(k)));
    PushButton1_Action();
}

void RatioStatsWindow::PopupMenu1_Change()
{
    takeDecimalPlaces(PopupMenu1);
}
