#include "windows/combmeanswindow.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/store.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/userdialogs.h"
#include "windows/windowplacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include <algorithm>
#include <string>

namespace {

// Content area, in points, and the constants the window is centred by (not its own height, on purpose:
// both calculators open at the same spot).
constexpr int kContentWidth = 400;
constexpr int kContentHeight = 373;
constexpr int kPlacementWidth = 400;
constexpr int kPlacementHeight = 300;

const QColor kBackground(255, 237, 152);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

constexpr int kSmallPointSize = 10; // lists and the decimal-places pop-up

const QString kMeanPlaceholder = QStringLiteral("Mean");
const QString kSemPlaceholder = QStringLiteral("SEM");
const QString kNPlaceholder = QStringLiteral("n");
const QString kNotAllEntered = QStringLiteral("Data not all entered!");

QString FromCore(const std::string &text)
{
    return QString::fromStdString(text);
}

double ReadNumber(const QLineEdit *field)
{
    return core::NumberFromText(field->text().toStdString());
}

QString RefusalText(core::EntryCheck check)
{
    switch (check) {
    case core::EntryCheck::Accepted:
        break;
    case core::EntryCheck::DatasetFull:
        return QStringLiteral("This data set already holds 100 entries. Press Store before entering more.");
    case core::EntryCheck::StoreFull:
        return QStringLiteral(
            "100 data sets are stored, which is the most Tarvane can hold. Save your data as text.");
    case core::EntryCheck::NTooLarge:
        return QStringLiteral("The combined n of this data set would be too large.");
    }
    return {};
}

void SetTextColours(QWidget *widget, QPalette::ColorRole backgroundRole, const QColor &background)
{
    QPalette palette = widget->palette();
    palette.setColor(backgroundRole, background);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

QLabel *MakeLabel(QWidget *parent, const QString &text, const QRect &geometry, const QColor &colour,
                  bool underlined, bool twoLines)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(twoLines);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    if (underlined) {
        QFont font = label->font();
        font.setUnderline(true);
        label->setFont(font);
    }
    return label;
}

QListWidget *MakeList(QWidget *parent, const QString &firstRow, const QRect &geometry, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setGeometry(geometry);
    QFont font = list->font();
    font.setPointSize(kSmallPointSize);
    list->setFont(font);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lists only record; choosing a row means nothing.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SetTextColours(list, QPalette::Base, Qt::white);
    list->addItem(firstRow);
    list->setAccessibleName(name);
    return list;
}

} // namespace

CombMeansWindow::CombMeansWindow(UserDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowFullscreenButtonHint),
      m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Combining Means±SEM"));

    auto *central = new QWidget(this);
    setCentralWidget(central);
    QPalette background = palette();
    background.setColor(QPalette::Window, kBackground);
    background.setColor(QPalette::WindowText, Qt::black);
    setPalette(background);
    setAutoFillBackground(true);
    central->setAutoFillBackground(true);

    // Created in the table's order; every control keeps its place and size when the window is resized.
    StaticText1 = MakeLabel(central, QStringLiteral("Mean"), {85, 2, 40, 20}, kRed, true, false);
    StaticText2 = MakeLabel(central, QStringLiteral("SEM"), {167, 2, 40, 20}, kRed, true, false);
    StaticText3 = MakeLabel(central, QStringLiteral("n"), {252, 3, 7, 18}, kRed, true, false);
    StaticText4 = MakeLabel(central, QStringLiteral("Input"), {11, 33, 40, 20}, kBlue, false, false);
    StaticText5 = MakeLabel(central, QStringLiteral("Data summary"), {11, 69, 59, 36}, kBlue, false, true);
    StaticText6 =
        MakeLabel(central, QStringLiteral("Combined values"), {11, 184, 70, 36}, kBlue, false, true);
    StaticText7 =
        MakeLabel(central, QStringLiteral("Results summary"), {11, 232, 70, 36}, kBlue, false, true);

    const std::array<QString, 3> placeholders = {kMeanPlaceholder, kSemPlaceholder, kNPlaceholder};
    const std::array<QRect, 3> inputGeometry = {QRect(85, 30, 70, 23), QRect(164, 31, 70, 23),
                                                QRect(241, 32, 30, 21)};
    const std::array<QString, 3> inputNames = {QStringLiteral("Mean input"), QStringLiteral("SEM input"),
                                               QStringLiteral("n input")};
    for (std::size_t k = 0; k < NumberEditField.size(); ++k) {
        // The placeholder is the field's real text, given at creation so the numbers-only rule lets it be.
        auto *field = new NumbersOnlyEditField(placeholders[k], m_dialogs, central);
        field->setGeometry(inputGeometry[k]);
        SetTextColours(field, QPalette::Base, Qt::white);
        field->setAccessibleName(inputNames[k]);
        NumberEditField[k] = field;
    }

    const std::array<QRect, 3> resultGeometry = {QRect(85, 191, 70, 23), QRect(167, 191, 70, 23),
                                                 QRect(241, 191, 30, 23)};
    const std::array<QString, 3> resultNames = {QStringLiteral("Combined mean"),
                                                QStringLiteral("Combined SEM"), QStringLiteral("Combined n")};
    for (std::size_t k = 0; k < CombEditField.size(); ++k) {
        auto *field = new QLineEdit(placeholders[k], central);
        field->setGeometry(resultGeometry[k]);
        SetTextColours(field, QPalette::Base, Qt::white);
        field->setAccessibleName(resultNames[k]);
        CombEditField[k] = field;
    }
    // The combined N stays editable: a number typed there goes into the results row in place of the N.
    CombEditField[0]->setReadOnly(true);
    CombEditField[1]->setReadOnly(true);

    BevelButton2 = new QPushButton(QStringLiteral("Store"), central);
    BevelButton2->setGeometry(293, 150, 60, 22);
    BevelButton2->setFocusPolicy(Qt::NoFocus);
    BevelButton2->setAccessibleName(QStringLiteral("Store"));

    StaticText8 =
        MakeLabel(central, QStringLiteral("Decimal places"), {293, 192, 63, 31}, Qt::black, false, true);

    PopupMenu1 = new QComboBox(central);
    PopupMenu1->setGeometry(293, 220, 40, 20);
    PopupMenu1->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("4")});
    PopupMenu1->setCurrentIndex(3);
    QFont popupFont = PopupMenu1->font();
    popupFont.setPointSize(kSmallPointSize);
    PopupMenu1->setFont(popupFont);
    PopupMenu1->setAccessibleName(QStringLiteral("Decimal places"));

    PushButton1 = new QPushButton(QStringLiteral("Enter"), central);
    PushButton1->setGeometry(284, 32, 80, 20);
    PushButton1->setDefault(true);
    PushButton1->setAccessibleName(QStringLiteral("Enter"));

    ListBox1 =
        MakeList(central, QStringLiteral("Entered data"), {85, 69, 186, 103}, QStringLiteral("Entered data"));
    ListBox2 = MakeList(central, QStringLiteral("Summary of combined values"), {85, 232, 186, 128},
                        QStringLiteral("Summary of combined values"));

    QWidget *previous = NumberEditField[0];
    const auto chain = [&previous](QWidget *next) {
        setTabOrder(previous, next);
        previous = next;
    };
    chain(NumberEditField[1]);
    chain(NumberEditField[2]);
    for (QLineEdit *field : CombEditField)
        chain(field);
    chain(PopupMenu1);
    chain(PushButton1);
    chain(ListBox1);
    chain(ListBox2);

    connect(PushButton1, &QPushButton::clicked, this, &CombMeansWindow::PushButton1_Action);
    connect(BevelButton2, &QPushButton::clicked, this, &CombMeansWindow::BevelButton2_Action);
    // Only a choice by the user, not the row selected above.
    connect(PopupMenu1, &QComboBox::textActivated, this, &CombMeansWindow::PopupMenu1_Change);
}

void CombMeansWindow::Open()
{
    // The content area keeps its full size below a menu bar that sits inside the window; a native (macOS)
    // bar takes no room. Mirrors how QMainWindow's layout measures the bar.
    int barHeight = 0;
    if (QWidget *bar = menuWidget(); bar && !bar->isHidden()) {
        const auto *menuBar = qobject_cast<QMenuBar *>(bar);
        if (!menuBar || !menuBar->isNativeMenuBar()) {
            barHeight = bar->heightForWidth(kContentWidth);
            if (barHeight < 0)
                barHeight = bar->sizeHint().height();
        }
    }
    resize(kContentWidth, kContentHeight + barHeight);
    PlaceWindow(this, kPlacementWidth, kPlacementHeight);
    focusFirstField();

    auto &store = core::Module1;
    store.gProgFlag = 1;
    store.gDecimalPlaces = 3;
    core::ResetCombiner();
    store.gDataHasBeenEntered = false;
    emit dataChanged();
}

void CombMeansWindow::PushButton1_Action()
{
    std::array<QString, 3> typed;
    std::array<double, 3> values{};
    for (std::size_t k = 0; k < typed.size(); ++k) {
        typed[k] = NumberEditField[k]->text();
        values[k] = core::NumberFromText(typed[k].toStdString());
    }
    // A placeholder, an empty field and a typed 0 all read as 0: not entered. Not-a-number counts as entered.
    if (std::any_of(values.begin(), values.end(), [](double v) { return v == 0.0; })) {
        m_dialogs.showMessage(kNotAllEntered);
        return;
    }
    const std::int64_t n = core::TruncateToInteger(values[2]);
    if (const auto check = core::CheckEntry(n); check != core::EntryCheck::Accepted) {
        m_dialogs.showMessage(RefusalText(check));
        return;
    }

    const core::CombinedValues combined = core::AddEntry(values[0], values[1], n);
    const std::string pattern = core::DecimalPattern(core::Module1.gDecimalPlaces);
    CombEditField[0]->setText(FromCore(core::FormatDecimal(combined.mean, pattern)));
    CombEditField[1]->setText(FromCore(core::FormatDecimal(combined.sem, pattern)));
    CombEditField[2]->setText(FromCore(core::IntegerText(combined.n)));

    // The inputs are echoed exactly as typed, not as read.
    ListBox1->addItem(FromCore(core::IntegerText(combined.entryNumber)) + QStringLiteral("   ") + typed[0] +
                      QStringLiteral(" ± ") + typed[1] + QStringLiteral("     n = ") + typed[2]);
    ListBox1->scrollToBottom();

    // The inputs keep their texts, so a value that repeats need not be typed again.
    focusFirstField();
    emit dataChanged();
}

void CombMeansWindow::BevelButton2_Action()
{
    // The result fields show placeholders until the dataset's first entry, so an empty dataset is refused
    // here; so is a typed combined N, or a value shown at the current decimals, that reads as 0.
    if (std::any_of(CombEditField.begin(), CombEditField.end(),
                    [](const QLineEdit *field) { return ReadNumber(field) == 0.0; })) {
        m_dialogs.showMessage(kNotAllEntered);
        return;
    }
    const std::int64_t dataset = core::StoreDataset();
    if (dataset == 0) {
        // The fields show values but the combiner holds no entries (the window was opened again).
        m_dialogs.showMessage(kNotAllEntered);
        return;
    }

    for (NumbersOnlyEditField *field : NumberEditField)
        field->setText(QString());
    // The row repeats the fields as shown: rounded as at the last entry, and with a typed N if there is one.
    ListBox2->addItem(FromCore(core::IntegerText(dataset)) + QStringLiteral("   ") +
                      CombEditField[0]->text() + QStringLiteral(" ± ") + CombEditField[1]->text() +
                      QStringLiteral("  n = ") + CombEditField[2]->text());
    ListBox2->scrollToBottom();
    CombEditField[0]->setText(kMeanPlaceholder);
    CombEditField[1]->setText(kSemPlaceholder);
    CombEditField[2]->setText(kNPlaceholder);
    focusFirstField();
    ListBox1->addItem(QString(20, QLatin1Char('*')));
    ListBox1->scrollToBottom();
    emit dataChanged();
}

void CombMeansWindow::PopupMenu1_Change()
{
    // The row's text is what counts. Nothing shown is reformatted; the next result uses the new decimals.
    core::Module1.gDecimalPlaces =
        core::TruncateToInteger(core::NumberFromText(PopupMenu1->currentText().toStdString()));
    emit dataChanged();
}

void CombMeansWindow::closeEvent(QCloseEvent *event)
{
    // The calculator lives until the program quits; a close request means Quit.
    event->ignore();
    emit closeRequested();
}

void CombMeansWindow::keyPressEvent(QKeyEvent *event)
{
    // Qt presses a default button only in dialogs. Return and keypad Enter that a control leaves unused (the
    // text fields do, after returnPressed) reach the window here and press Enter, as a dialog would. The
    // focused Enter button handles the key itself, so one key press runs Enter once.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (returnKey && plain && PushButton1->isEnabled()) {
        event->accept();
        PushButton1->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CombMeansWindow::focusFirstField()
{
    NumberEditField[0]->setFocus();
    NumberEditField[0]->selectAll();
}
