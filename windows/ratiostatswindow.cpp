#include "windows/ratiostatswindow.h"

#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/store.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/userdialogs.h"
#include "windows/windowplacement.h"

#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include <cstdint>

namespace {

// Content area in points; the window is not resizable.
constexpr int kContentWidth = 400;
constexpr int kContentHeight = 400;
// Placement constants: both calculators are centred as if they were 400 x 300.
constexpr int kPlacementWidth = 400;
constexpr int kPlacementHeight = 300;

const QColor kBackground(255, 237, 152);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

struct LabelStyle
{
    QColor colour = kBlack;
    bool underlined = false;
    bool wraps = false; // two-line captions
};

const LabelStyle kHeading{kRed, true, false};   // column headings
const LabelStyle kRowName{kBlue, false, false}; // row names
const LabelStyle kSummaryName{kBlue, false, true};

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                  const LabelStyle &style)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colour);
    label->setPalette(palette);
    if (style.underlined) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    label->setWordWrap(style.wraps);
    return label;
}

// Result fields stay editable: the user may copy or overwrite a value; the next calculation rewrites it.
QLineEdit *MakeResultField(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                           const QString &accessibleName)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(geometry);
    field->setAccessibleName(accessibleName);
    return field;
}

QListWidget *MakeList(QWidget *parent, const char *name, const QString &firstRow, const QRect &geometry)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    list->setAccessibleName(firstRow);
    QFont font = list->font();
    font.setPointSize(11);
    list->setFont(font);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->addItem(firstRow);
    return list;
}

} // namespace

RatioStatsWindow::RatioStatsWindow(UserDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Statistics of ratios, products, sums and differences"));

    // Yellow behind everything; fields and lists black on white whatever the desktop theme.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::WindowText, kBlack);
    palette.setColor(QPalette::Base, kWhite);
    palette.setColor(QPalette::Text, kBlack);
    setPalette(palette);
    setAutoFillBackground(true);

    auto *content = new QWidget(this);
    content->setAutoFillBackground(true);
    setCentralWidget(content);

    // Created in tab order; positions are absolute, in points.
    StaticText1 = MakeLabel(content, "StaticText1", QStringLiteral("Mean"), {101, 15, 40, 20}, kHeading);
    StaticText2 = MakeLabel(content, "StaticText2", QStringLiteral("SEM"), {176, 14, 40, 20}, kHeading);
    StaticText3 = MakeLabel(content, "StaticText3", QStringLiteral("n"), {250, 15, 17, 20}, kHeading);
    StaticText4 = MakeLabel(content, "StaticText4", QStringLiteral("X"), {20, 38, 30, 20}, kRowName);
    StaticText5 = MakeLabel(content, "StaticText5", QStringLiteral("Y"), {20, 61, 30, 20}, kRowName);
    StaticText6 =
        MakeLabel(content, "StaticText6", QStringLiteral("Data summary"), {20, 90, 59, 36}, kSummaryName);
    StaticText7 = MakeLabel(content, "StaticText7", QStringLiteral("X/Y"), {20, 190, 30, 20}, kRowName);
    StaticText8 = MakeLabel(content, "StaticText8", QStringLiteral("X*Y"), {20, 216, 30, 20}, kRowName);
    StaticText9 =
        MakeLabel(content, "StaticText9", QStringLiteral("Results summary"), {20, 306, 59, 36}, kSummaryName);

    struct EntrySpec
    {
        const char *text;
        QRect geometry;
        const char *accessibleName;
    };
    const std::array<EntrySpec, 6> entries = {{
        {"Mean1", {90, 34, 60, 23}, "Mean of X input"},
        {"SEM1", {169, 34, 60, 23}, "SEM of X input"},
        {"n1", {239, 36, 40, 23}, "n of X input"},
        {"Mean2", {90, 61, 60, 23}, "Mean of Y input"},
        {"SEM2", {169, 61, 60, 23}, "SEM of Y input"},
        {"n2", {239, 61, 40, 23}, "n of Y input"},
    }};
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The initial texts are real contents, not hints: they read as 0, i.e. not entered.
        auto *field = new NumbersOnlyEditField(QString::fromLatin1(entries[k].text), dialogs, content);
        field->setObjectName(QStringLiteral("NumberEditField%1").arg(k));
        field->setGeometry(entries[k].geometry);
        field->setAccessibleName(QString::fromLatin1(entries[k].accessibleName));
        NumberEditField[k] = field;
    }

    StaticText10 = MakeLabel(content, "StaticText10", QStringLiteral("Decimal places"), {294, 14, 63, 31},
                             LabelStyle{kBlack, false, true});

    PopupMenu1 = new QComboBox(content);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setGeometry(294, 49, 40, 20);
    PopupMenu1->setAccessibleName(QStringLiteral("Decimal places"));
    QFont popupFont = PopupMenu1->font();
    popupFont.setPointSize(10);
    PopupMenu1->setFont(popupFont);
    PopupMenu1->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4")});
    // Only shows "3": the decimal places in the store stay as the other calculator left them.
    PopupMenu1->setCurrentIndex(3);

    EditField9 = MakeResultField(content, "EditField9", QStringLiteral("Ratio"), {90, 190, 55, 23},
                                 QStringLiteral("X/Y"));
    EditField10 = MakeResultField(content, "EditField10", QStringLiteral("SD"), {157, 190, 55, 23},
                                  QStringLiteral("SD of X/Y"));
    EditField11 = MakeResultField(content, "EditField11", QStringLiteral("SEM"), {224, 190, 55, 23},
                                  QStringLiteral("SEM of X/Y"));
    EditField12 = MakeResultField(content, "EditField12", QStringLiteral("Product"), {90, 216, 55, 23},
                                  QStringLiteral("X*Y"));
    EditField13 = MakeResultField(content, "EditField13", QStringLiteral("SD"), {157, 216, 55, 23},
                                  QStringLiteral("SD of X*Y"));
    EditField14 = MakeResultField(content, "EditField14", QStringLiteral("SEM"), {224, 216, 55, 23},
                                  QStringLiteral("SEM of X*Y"));

    PushButton1 = new QPushButton(QStringLiteral("Calculate"), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(294, 202, 80, 20);
    PushButton1->setAccessibleName(QStringLiteral("Calculate"));
    PushButton1->setDefault(true); // drawn as the default; Return is routed to it in keyPressEvent()

    ListBox1 = MakeList(content, "ListBox1", QStringLiteral("Entered data"), {90, 90, 244, 67});
    ListBox2 = MakeList(content, "ListBox2", QStringLiteral("Summary of statistics"), {90, 306, 243, 79});

    StaticText11 = MakeLabel(content, "StaticText11", QStringLiteral("Result"), {98, 169, 40, 20}, kHeading);
    StaticText12 = MakeLabel(content, "StaticText12", QStringLiteral("SEM"), {235, 169, 40, 20}, kHeading);
    StaticText13 = MakeLabel(content, "StaticText13", QStringLiteral("SD"), {172, 169, 40, 20}, kHeading);
    StaticText14 = MakeLabel(content, "StaticText14", QStringLiteral("X+Y"), {20, 242, 30, 20}, kRowName);
    EditField15 = MakeResultField(content, "EditField15", QStringLiteral("Sum"), {90, 244, 55, 23},
                                  QStringLiteral("X+Y"));
    EditField16 = MakeResultField(content, "EditField16", QStringLiteral("SD"), {157, 244, 55, 23},
                                  QStringLiteral("SD of X+Y"));
    EditField17 = MakeResultField(content, "EditField17", QStringLiteral("SEM"), {224, 244, 55, 23},
                                  QStringLiteral("SEM of X+Y"));
    StaticText15 = MakeLabel(content, "StaticText15", QStringLiteral("X-Y"), {20, 269, 30, 20}, kRowName);
    EditField18 = MakeResultField(content, "EditField18", QStringLiteral("Difference"), {89, 271, 55, 23},
                                  QStringLiteral("X-Y"));
    EditField19 = MakeResultField(content, "EditField19", QStringLiteral("SD"), {156, 271, 55, 23},
                                  QStringLiteral("SD of X-Y"));
    EditField20 = MakeResultField(content, "EditField20", QStringLiteral("SEM"), {223, 271, 55, 23},
                                  QStringLiteral("SEM of X-Y"));

    connect(PushButton1, &QPushButton::clicked, this, &RatioStatsWindow::PushButton1_Action);
    // textActivated: only a choice by the user, never the selection made above.
    connect(PopupMenu1, &QComboBox::textActivated, this, &RatioStatsWindow::PopupMenu1_Change);
}

void RatioStatsWindow::Open()
{
    // The content area is 400 x 400 below whatever menu bar the application installed; a native (macOS)
    // menu bar takes no room in the window.
    int menuHeight = 0;
    if (const QWidget *menu = menuWidget()) {
        const auto *bar = qobject_cast<const QMenuBar *>(menu);
        if (!bar || !bar->isNativeMenuBar())
            menuHeight = menu->sizeHint().height();
    }
    setFixedSize(kContentWidth, kContentHeight + menuHeight);
    PlaceWindow(this, kPlacementWidth, kPlacementHeight);

    NumberEditField[0]->setFocus();
    NumberEditField[0]->selectAll();

    auto &store = core::Module1;
    store.gProgFlag = 2;
    store.grDataSetNumber = 1;
    store.gDataHasBeenEntered = false;
    emit dataChanged();
}

void RatioStatsWindow::PushButton1_Action()
{
    const auto read = [this](std::size_t k) {
        return core::NumberFromText(NumberEditField[k]->text().toStdString());
    };
    const core::RatioStatsInput input{read(0), read(1), read(2), read(3), read(4), read(5)};
    if (!core::RatioStatsInputComplete(input)) {
        m_dialogs.showMessage(QStringLiteral("Data not all entered!"));
        return;
    }

    auto &store = core::Module1;
    const std::string counter = core::IntegerText(store.grDataSetNumber);

    // The inputs are echoed as read, not as typed, and without the decimal places of the results.
    const std::string dataLine = counter + " X1= " + core::RealText(input.Mean1) + "±" +
                                 core::RealText(input.SEM1) + " (" + core::RealText(input.n1) + ")" +
                                 " : X2= " + core::RealText(input.Mean2) + "±" + core::RealText(input.SEM2) +
                                 " (" + core::RealText(input.n2) + ")";
    recordLine(ListBox1, dataLine);

    const core::RatioStatsResult result = core::CalculateRatioStats(input);

    struct ResultRow
    {
        const char *label;
        QLineEdit *value;
        QLineEdit *sd;
        QLineEdit *sem;
        double valueNumber;
        double sdNumber;
        double semNumber;
    };
    const std::array<ResultRow, 4> rows = {{
        {"X/Y= ", EditField9, EditField10, EditField11, result.Ratio, result.RatioSD, result.RatioSEM},
        {"X*Y= ", EditField12, EditField13, EditField14, result.Product, result.ProductSD, result.ProductSEM},
        {"X+Y= ", EditField15, EditField16, EditField17, result.Sum, result.SumSD, result.SumSEM},
        {"X-Y= ", EditField18, EditField19, EditField20, result.Difference, result.DifferenceSD,
         result.DifferenceSEM},
    }};

    // One pattern for all twelve results: a later change of the decimal places leaves this block alone.
    const std::string pattern = core::DecimalPattern(store.gDecimalPlaces);
    const auto show = [&pattern](QLineEdit *field, double value) {
        field->setText(QString::fromStdString(core::FormatDecimal(value, pattern)));
    };
    for (const ResultRow &row : rows) {
        show(row.value, row.valueNumber);
        show(row.sd, row.sdNumber);
        show(row.sem, row.semNumber);
    }

    // The summary repeats what the fields show, so list, report and fields always agree.
    for (const ResultRow &row : rows) {
        recordLine(ListBox2, row.label + row.value->text().toStdString() + " SD=" +
                                 row.sd->text().toStdString() + " SEM= " + row.sem->text().toStdString());
    }
    recordLine(ListBox2, counter + " *****************");

    store.grDataSetNumber += 1;

    // The entry fields keep their values, selected, so the next ones can be typed straight over them.
    NumberEditField[0]->setFocus();
    NumberEditField[0]->selectAll();

    store.gDataHasBeenEntered = true;
    emit dataChanged();
}

void RatioStatsWindow::PopupMenu1_Change()
{
    // The row's text counts, not its position; the cast truncates toward zero. Results already shown or
    // recorded keep their decimals.
    core::Module1.gDecimalPlaces =
        static_cast<std::int64_t>(core::NumberFromText(PopupMenu1->currentText().toStdString()));
    emit dataChanged();
}

void RatioStatsWindow::closeEvent(QCloseEvent *event)
{
    // The calculator is only ever hidden; the application decides what closing means (Quit).
    event->ignore();
    emit closeRequested();
}

void RatioStatsWindow::keyPressEvent(QKeyEvent *event)
{
    // Qt presses a default button on Return only inside dialogs. Do as QDialog does: a Return or keypad
    // Enter that no control used (line edits pass it on) presses Calculate.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        PushButton1->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void RatioStatsWindow::recordLine(QListWidget *list, const std::string &line)
{
    list->addItem(QString::fromStdString(line));
    list->scrollToBottom();
    core::Module1.grOutputString += line;
    core::Module1.grOutputString += '\r';
}
