/*
 * Drives the soak test's random walk over the running program and checks it after every action
 * against the model. Each action is drawn from the current phase and first recorded as
 * expectations: field texts, list rows, store contents, messages, dialog answers and report files.
 * The action then reaches the real widgets through Qt Test key and mouse events, or reaches the
 * application's commands. run() clears the per-action expectations, calls step(), lets the event
 * loop run, and calls verify(), which compares messages, dialog counts, saved files, the data
 * store and both windows with the model and stops at the first difference. Combined values and
 * two-variable results are taken from the program only after they match a long double reference.
 * gWhere and the trail of recent actions give each failure its context.
 */
#include "soakwalk.h"

#include "app/apptest.h"
#include "common/storediff.h"
#include "common/widgettext.h"
#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "windows/recordlist.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace soak {

// SoakMessageHandler calls this without a null check, so it must hold the earlier handler before
// SoakMessageHandler is installed.
QtMessageHandler gPreviousHandler = nullptr;

namespace {

constexpr int kTrailLength = 12;        // recent actions repeated in a failure message
constexpr int kFullListCheckEvery = 50; // actions between comparisons of every list row

// Menu command names passed to App::runCommand to bring a calculator to the front;
// switchCalculator picks one by the wanted program flag.
const QString kCombineCommand = QStringLiteral("OptionsCombineMeans±SEM");
const QString kTwoVariableCommand = QStringLiteral("OptionsRatioProductStatistics");

// The twelve result fields, in the same order as RatioReference's array: ratio, product, sum and
// difference, each followed by its SD and SEM. Index k of one matches index k of the other.
std::array<QLineEdit *, 12> ResultFields(RatioStatsWindow *w)
{
    return w->resultFields();
}

// The n fields: NumberEditField 2 of the combining window, 2 and 5 of the two-variable window.
bool IsSampleSize(const Field &f)
{
    // CombEditField[2] also ends in "[2]" but is built with numbersOnly false, which is why the
    // flag is tested as well as the name.
    return f.numbersOnly && (f.name.endsWith(QLatin1String("[2]")) || f.name.endsWith(QLatin1String("[5]")));
}

QString gWhere; // "seed ..., action ...", for messages that fail the test outside the walk's own checks

} // namespace

// Passes every message on to the earlier handler, with two exceptions. The plugin warning is
// dropped. A message starting with "unexpected" is first preceded by an info line naming the
// current seed and action, so a warning raised inside the program can be traced to the step that
// caused it.
void SoakMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (message.startsWith(QLatin1String("unexpected")))
        gPreviousHandler(QtInfoMsg, context, QStringLiteral("soak: the next warning came at %1").arg(gWhere));
    gPreviousHandler(type, context, message);
}

// ---- Texts a user might type ----------------------------------------------------------------------------
//
// Every random draw is a statement of its own: the order in which a compiler evaluates function arguments
// or the operands of + is not fixed, and a seed must replay the same walk in every build.

QString Soak::digits(int count, bool leadingNonZero)
{
    // Builds count decimal digits one draw at a time; with leadingNonZero the first digit is drawn
    // from 1 to 9, so digits(3, true) can give "407" but never "047".
    QString out;
    for (int k = 0; k < count; ++k)
        out += QChar(u'0' + ((k == 0 && leadingNonZero) ? 1 + pick(9) : pick(10)));
    return out;
}

QString Soak::positiveNumber()
{
    // Ten equally likely cases. Cases 0 to 3 give a short integer of 1 to 3 digits. Case 4 gives a
    // bare fraction. Case 5 gives a 5 to 7 digit integer. The rest give an integer part, a point
    // and 1 to 3 decimals. That integer part may start with 0 in a quarter of those draws, so a
    // text such as "00.0" can come out and read as zero.
    switch (pick(10)) {
    case 0:
    case 1:
    case 2:
    case 3:
        return digits(1 + pick(3), true);
    case 4:
        return QStringLiteral(".") + digits(1 + pick(2), true); // ".5"
    case 5:
        return digits(5 + pick(3), true); // large against its spread
    // Whole part, leading digit rule and decimal count are drawn in separate statements so the
    // draws happen in a fixed order.
    default: {
        const int whole = 1 + pick(3);
        const bool leadingNonZero = pick(4) != 0;
        const QString integerPart = digits(whole, leadingNonZero);
        const int decimals = 1 + pick(3);
        return integerPart + QStringLiteral(".") + digits(decimals, false);
    }
    }
}

QString Soak::sampleSizeText()
{
    // One in twenty each for "1", "2.9" (a fractional n that SampleSize truncates to 2) and "0.5";
    // otherwise an integer from 2 to 40.
    switch (pick(20)) {
    case 0:
        return QStringLiteral("1");
    case 1:
        return QStringLiteral("2.9");
    case 2:
        return QStringLiteral("0.5"); // counts as n = 0
    default:
        return QString::number(2 + pick(39));
    }
}

QString Soak::junk()
{
    // Digits, point, minus, comma, space and the exponent letters, so a junk text may still read
    // as a number, be refused key by key, or be misread as a number followed by something else.
    static const QString kKeys = QStringLiteral("0123456789.-, abeE");
    QString out;
    const int length = 1 + pick(5);
    for (int k = 0; k < length; ++k)
        out += kKeys.at(pick(kKeys.size()));
    return out;
}

QString Soak::typedText(bool sampleSize)
{
    // Out of 100 draws: 70 give a plain value, 12 give junk, 8 give one of the zero forms and 10
    // give a number with junk appended.
    const int r = pick(100);
    if (r < 70)
        return sampleSize ? sampleSizeText() : positiveNumber();
    if (r < 82)
        return junk();
    if (r < 90) {
        static const QStringList kZeros = {QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("00"),
                                           QStringLiteral("."), QStringLiteral(".0")};
        return kZeros.at(pick(kZeros.size()));
    }
    const QString number = positiveNumber();
    return number + junk(); // a valid number spoilt at the end, or not
}

QString Soak::pasteText(bool sampleSize)
{
    // Pasted text is inserted whole, so these reach the field past the key-by-key rule: signs,
    // exponents, a comma, a carriage return, a leading space, letters and values beyond double or
    // 64-bit range.
    static const QStringList kOddTexts = {
        QStringLiteral("-5"),         QStringLiteral("-2.5"),  QStringLiteral("1e5"),
        QStringLiteral("2e-3"),       QStringLiteral("abc5"),  QStringLiteral("Mean5"),
        QStringLiteral("12\r"),       QStringLiteral("3,5"),   QStringLiteral("5±"),
        QStringLiteral("é"),          QStringLiteral("inf5"),  QStringLiteral("nan5"),
        QStringLiteral("1e-400"),     QStringLiteral("1e300"), QStringLiteral("99999999999"),
        QStringLiteral("1500000000"), QStringLiteral(" 7.25"), QStringLiteral("4.5.6"),
    };
    // Half of all pastes use an odd text; the other half use a text a user would type into that
    // kind of field.
    if (chance(0.5))
        return kOddTexts.at(pick(kOddTexts.size()));
    return sampleSize ? sampleSizeText() : positiveNumber();
}

// ---- The walk -------------------------------------------------------------------------------------------

void Soak::describe(const QString &what)
{
    // Indexed by int(m_phase), so the order must follow Phase as choosePhase counts it: Random,
    // FillDataset, ManyDatasets, TwoVariable.
    static const char *const kPhaseNames[] = {"random", "fill a dataset", "many datasets", "two-variable"};
    // Updated at every described action so that SoakMessageHandler can name the action that was
    // running when a warning came.
    gWhere = context();
    // Each trail line reads like "#17 [random] click Enter"; fileCommand may later append the
    // shortcut used to the last line.
    m_trail.push_back(
        QStringLiteral("#%1 [%2] %3").arg(m_action).arg(QLatin1String(kPhaseNames[int(m_phase)]), what));
    // Keeps only the last kTrailLength actions, dropping the oldest first.
    if (m_trail.size() > kTrailLength)
        m_trail.pop_front();
}

void Soak::run()
{
    // The walk starts from the program as Start() left it.
    BuildExpectedStore(m_model, *m_expected);
    // Module1 is the program's live store; *m_expected now holds the model's view of it, built
    // from the initial Model.
    if (const QString diff = FirstStoreDifference(core::Module1, *m_expected); !diff.isEmpty())
        Fail(QStringLiteral("at start the data store differs from a freshly opened program: ") + diff);
    // Dialogs, save questions and quit requests that happened during Start become the baseline, so
    // later checks count only what the walk causes.
    m_messagesSeen = gDialogs->messages.size();
    m_saveQuestionsExpected = gDialogs->saveQuestions;
    m_fileDialogsExpected = gDialogs->reportFileDefaults.size();
    m_quitsExpected = gQuitRequests;
    // verifyStore compares each action's grOutputString with this prefix to see exactly what was
    // appended.
    m_lastOutput = core::Module1.grOutputString;
    verifyWindows();

    // A new phase is drawn when the current one has no actions left, including before the first
    // action.
    for (m_action = 1; m_action <= m_actions; ++m_action) {
        if (m_phaseLeft <= 0)
            choosePhase();
        --m_phaseLeft;
        *m_before = core::Module1;
        m_expectedMessages.clear();
        m_filesToCheck.clear();
        // These per-action expectations must be cleared before step(), because the expect* methods
        // only ever set them, and verify() acts on whatever is left in them.
        m_refusal = false;
        m_entryAccepted = false;
        m_calculation.reset();
        step();
        // A user's next action comes after the event loop has run: deferred layouts, activation, painting.
        QCoreApplication::processEvents();
        verify();
    }
    // Every row once more, now that the lists are at their longest.
    m_action = m_actions;
    verifyList(comb()->ListBox1, m_model.comb.list1, QStringLiteral("combining ListBox1"));
    verifyList(comb()->ListBox2, m_model.comb.list2, QStringLiteral("combining ListBox2"));
    if (m_model.ratioOpened) {
        verifyList(ratio()->ListBox1, m_model.ratio.list1, QStringLiteral("two-variable ListBox1"));
        verifyList(ratio()->ListBox2, m_model.ratio.list2, QStringLiteral("two-variable ListBox2"));
    }
}

void Soak::choosePhase()
{
    // Storing many datasets grows likelier as the run goes on: once 100 are stored the combining
    // calculator refuses every entry, so that limit is best reached late. Two-variable phases are kept
    // short: every calculation lays out the whole results list again, so their cost grows with the run.
    const double progress = static_cast<double>(m_action) / m_actions;
    const bool storeFull = m_model.stored.size() >= std::size_t(core::kMaxIndex);
    // Weights for Random, FillDataset, ManyDatasets and TwoVariable. Once the store is full, the
    // two storing phases get weight 0 and can never be drawn.
    const int weights[] = {8, storeFull ? 0 : 3, storeFull ? 0 : progress < 0.5 ? 1 : 5, 2};
    int r = pick(weights[0] + weights[1] + weights[2] + weights[3]);
    int p = 0;
    // Walks r down the weights. With weights {8, 3, 1, 2} and r = 12: 12 leaves 4 after Random, 1
    // after FillDataset, 0 after ManyDatasets, and 0 < 2 stops at TwoVariable. A zero weight is
    // always passed over, because r is never negative.
    while (r >= weights[p])
        r -= weights[p++];
    m_phase = static_cast<Phase>(p);
    switch (m_phase) {
    case Phase::Random:
        m_phaseLeft = 20 + pick(100);
        break;
    case Phase::FillDataset:
        // Fixed length; fillDatasetStep cuts it to 3 once the open dataset is full.
        m_phaseLeft = 160;
        break;
    case Phase::ManyDatasets:
        m_phaseLeft = 40 + pick(160);
        // Each dataset of this phase gets 1 to 3 entries before Store is clicked; the count is
        // drawn again after every store.
        m_entriesWanted = 1 + pick(3);
        break;
    case Phase::TwoVariable:
        m_phaseLeft = 10 + pick(30);
        break;
    }
}

void Soak::step()
{
    switch (m_phase) {
    case Phase::Random:
        randomAction();
        break;
    case Phase::FillDataset:
        fillDatasetStep();
        break;
    case Phase::ManyDatasets:
        manyDatasetsStep();
        break;
    case Phase::TwoVariable:
        twoVariableStep();
        break;
    }
}

void Soak::randomAction()
{
    // Out of 100 draws: 28 type, 8 paste, 8 fill the inputs, 14 press Return, 7 click the main
    // button, 7 click Store (or the main button in the two-variable window), 8 change the
    // decimals, 6 switch calculators, 6 save, 4 quit and 4 use page setup or print.
    const int r = pick(100);
    if (r < 28) {
        // Mostly the entry fields; now and then a result field.
        const std::vector<Field> fields = chance(0.9) ? inputFields() : activeFields();
        const Field f = fields[std::size_t(pick(int(fields.size())))];
        const QString text = typedText(IsSampleSize(f));
        typeInto(f, text, chance(0.6));
    } else if (r < 36) {
        std::vector<Field> fields;
        for (const Field &f : chance(0.85) ? inputFields() : activeFields()) {
            if (!f.readOnly) // a user cannot paste into a read-only field
                fields.push_back(f);
        }
        // Never empty: the entry fields are all writable, and inputFields supplies them in every
        // case.
        const Field f = fields[std::size_t(pick(int(fields.size())))];
        const QString text = pasteText(IsSampleSize(f));
        pasteInto(f, text, chance(0.6));
    } else if (r < 44) {
        fillInputs();
    } else if (r < 58) {
        pressReturn();
    } else if (r < 65) {
        clickButton();
    } else if (r < 72) {
        // Store exists only in the combining window, so in the two-variable window this slot
        // becomes another Calculate click.
        if (m_model.progFlag == core::kProgCombiningMeans)
            clickStore();
        else
            clickButton();
    } else if (r < 80) {
        chooseDecimals();
    } else if (r < 86) {
        // Mostly to the other calculator; sometimes the one already in front, which matters most before
        // the two-variable window has ever opened.
        const std::int64_t other = m_model.progFlag == core::kProgCombiningMeans ? core::kProgTwoVariable
                                                                                 : core::kProgCombiningMeans;
        // Before the two-variable window has opened, half of these switches keep the combining
        // calculator, so its command is also run while already in front.
        switchCalculator(chance(m_model.ratioOpened ? 0.85 : 0.5) ? other : m_model.progFlag);
    } else if (r < 92) {
        saveAsText();
    } else if (r < 96) {
        quit();
    } else {
        pageSetUpOrPrint();
    }
}

void Soak::fillDatasetStep()
{
    // Bringing the combining window forward uses up this phase's action; filling resumes on the
    // next one.
    if (m_model.progFlag != core::kProgCombiningMeans) {
        switchCalculator(core::kProgCombiningMeans);
        return;
    }
    const bool full = m_model.current.entries.size() >= std::size_t(core::kMaxIndex);
    // Once the open dataset holds kMaxIndex entries, every Enter is refused; three more actions
    // exercise that refusal.
    if (full && m_phaseLeft > 3)
        m_phaseLeft = 3; // a few refused presses, then on
    // Enter with a missing or odd input would only be refused, so the fields are filled first.
    if (!inputsComplete()) {
        fillInputs();
        return;
    }
    // A dataset whose shown mean or SEM reads as 0 can never be stored; at 4 decimals that is unlikely.
    if (m_model.current.entries.size() + 1 == std::size_t(core::kMaxIndex) && m_model.decimals != 4) {
        chooseDecimals(4);
        return;
    }
    // One in twenty changes the decimals, five in twenty type a new mean, and the rest press
    // Return to add an entry.
    const int r = pick(20);
    if (r == 0)
        chooseDecimals();
    else if (r < 6) // a new mean now and then, so the dataset's SEM stays large enough to show
        typeInto(inputFields()[0], positiveNumber(), true);
    else
        pressReturn();
}

void Soak::manyDatasetsStep()
{
    if (m_model.progFlag != core::kProgCombiningMeans) {
        switchCalculator(core::kProgCombiningMeans);
        return;
    }
    // With the store full, every entry is refused; four more actions exercise that refusal before
    // the phase ends.
    if (m_model.stored.size() >= std::size_t(core::kMaxIndex) && m_phaseLeft > 4)
        m_phaseLeft = 4; // the store is full: a few refused entries, then on
    // Stricter than the program's own rule (see expectStore). Datasets showing a 0 mean or SEM are
    // still stored one time in five.
    const bool storable = Read(m_model.comb.combined[0]) != 0.0 && Read(m_model.comb.combined[1]) != 0.0 &&
                          Read(m_model.comb.combined[2]) != 0.0;
    if (m_model.current.entries.size() >= std::size_t(m_entriesWanted)) {
        if (storable || chance(0.2)) {
            clickStore();
            m_entriesWanted = 1 + pick(3);
            return;
        }
        // Shown as 0 at these decimals: the next entry shows more decimals, and a new mean moves the SEM.
        if (m_model.decimals != 4) {
            chooseDecimals(4);
            return;
        }
        if (!m_retyped) {
            typeInto(inputFields()[0], positiveNumber(), true);
            m_retyped = true;
            return;
        }
    }
    // Cleared on every path that reaches the entry below, so the next dataset that cannot be
    // stored again gets one retyped mean.
    m_retyped = false;
    if (!inputsComplete()) {
        fillInputs();
        return;
    }
    pressReturn();
}

void Soak::twoVariableStep()
{
    if (m_model.progFlag != core::kProgTwoVariable) {
        switchCalculator(core::kProgTwoVariable);
        return;
    }
    if (!inputsComplete()) {
        fillInputs();
        return;
    }
    // Half the draws calculate, by Return or by the button; three in ten change the decimals; two
    // in ten retype one of the six inputs with a fresh number.
    const int r = pick(10);
    if (r < 5)
        chance(0.5) ? pressReturn() : clickButton();
    else if (r < 8)
        chooseDecimals();
    else {
        const Field f = inputFields()[std::size_t(pick(6))];
        typeInto(f, positiveNumber(), true);
    }
}

std::vector<Field> Soak::inputFields()
{
    std::vector<Field> out;
    if (m_model.progFlag == core::kProgCombiningMeans) {
        // Each Field holds the widget, a pointer to the model's text for it, its name, and then
        // the numbers-only and read-only flags. Writing through the pointer changes m_model
        // itself.
        for (int k = 0; k < 3; ++k)
            out.push_back({comb()->NumberEditField[k], &m_model.comb.input[k],
                           QStringLiteral("NumberEditField[%1]").arg(k), true, false});
    } else {
        for (int k = 0; k < 6; ++k)
            out.push_back({ratio()->NumberEditField[k], &m_model.ratio.input[k],
                           QStringLiteral("NumberEditField[%1]").arg(k), true, false});
    }
    return out;
}

std::vector<Field> Soak::activeFields()
{
    std::vector<Field> out = inputFields();
    if (m_model.progFlag == core::kProgCombiningMeans) {
        // The combined mean and SEM are read-only; the combined n is writable and not
        // numbers-only.
        for (int k = 0; k < 3; ++k)
            out.push_back({comb()->CombEditField[k], &m_model.comb.combined[k],
                           QStringLiteral("CombEditField[%1]").arg(k), false, k < 2});
    } else {
        const auto fields = ResultFields(ratio());
        for (int k = 0; k < 12; ++k)
            out.push_back({fields[k], &m_model.ratio.results[k], QStringLiteral("EditField%1").arg(9 + k),
                           false, false});
    }
    return out;
}

// ---- Actions --------------------------------------------------------------------------------------------

void Soak::expectMessage(ExpectedMessage::Kind kind, const QString &text)
{
    // Messages are queued in the order they must appear; verifyMessages requires the same count
    // and the same order.
    m_expectedMessages.push_back({kind, text});
}

void Soak::typeInto(const Field &field, const QString &text, bool replaceAll)
{
    describe(QStringLiteral("type %1 into %2 (%3)")
                 .arg(Quoted(text), field.name,
                      replaceAll ? QStringLiteral("over its text") : QStringLiteral("at its end")));
    // Replacing the selected text starts the result from empty; typing at the end starts it from
    // the model's current text.
    QString expected = replaceAll ? QString() : *field.model;
    if (field.readOnly) {
        expected = *field.model;
    } else {
        // Each key is judged on its own. A refused key queues the message and empties the field,
        // and the next keys start over. Typing "4a5" into an n field gives one message and leaves
        // "5", if 'a' is refused and '5' is accepted.
        for (const QChar c : text) {
            expected += c;
            if (field.numbersOnly && !AcceptedLast(c)) {
                expectMessage(ExpectedMessage::Kind::Exact, kNumbersOnly);
                expected.clear();
                ++m_numbersOnly;
            }
        }
    }
    // Called before the keys are sent, because it also places the selection or the cursor where
    // the keys must land.
    expectFieldText(field, expected, replaceAll);
    QTest::keyClicks(field.widget, text);
}

void Soak::pasteInto(const Field &field, const QString &text, bool replaceAll)
{
    describe(QStringLiteral("paste %1 into %2 (%3)")
                 .arg(Quoted(text), field.name,
                      replaceAll ? QStringLiteral("over its text") : QStringLiteral("at its end")));
    // Only the final text's last character is judged, so "abc5" is kept or refused on its 5 alone,
    // and the whole text is cleared on a refusal.
    QString expected = (replaceAll ? QString() : *field.model) + text;
    // The emptiness test guards back(): replacing with an empty paste would leave nothing to
    // judge.
    if (field.numbersOnly && !expected.isEmpty() && !AcceptedLast(expected.back())) {
        expectMessage(ExpectedMessage::Kind::Exact, kNumbersOnly);
        expected.clear();
        ++m_numbersOnly;
    }
    expectFieldText(field, expected, replaceAll);
    field.widget->insert(text);
}

void Soak::expectFieldText(const Field &field, const QString &expected, bool replaceAll)
{
    // Any message queued for this action makes it a refusal, and verifyStore then requires the
    // store to be unchanged.
    m_refusal = !m_expectedMessages.empty();
    *field.model = expected;
    // Where the new text goes: over the whole text, or after it.
    if (replaceAll)
        field.widget->selectAll();
    else
        field.widget->end(false);
}

bool Soak::plainValue(const Field &f) const
{
    // A sample size counts as plain from 1 to 1000. Any other field counts as plain when it is
    // non-zero, finite and at most 1e9 in size, so a negative mean still counts.
    const double v = Read(*f.model);
    if (IsSampleSize(f))
        return v >= 1.0 && v <= 1000.0;
    return v != 0.0 && std::isfinite(v) && std::fabs(v) <= 1e9;
}

bool Soak::inputsComplete()
{
    for (const Field &f : inputFields()) {
        if (!plainValue(f))
            return false;
    }
    return true;
}

void Soak::fillInputs()
{
    // Every entry field without a plain value (not entered, not a number, a huge or a negative n) gets a
    // plain number, typed over its text.
    QStringList typed;
    for (const Field &f : inputFields()) {
        if (plainValue(f))
            continue;
        // A plain n is 1 in one draw of ten, otherwise 2 to 30. A mean or SEM falls back to "1"
        // when the drawn text reads as 0.
        QString text = IsSampleSize(f) ? QString::number(chance(0.1) ? 1 : 2 + pick(29)) : positiveNumber();
        if (Read(text) == 0.0)
            text = QStringLiteral("1");
        typed << f.name + QLatin1Char('=') + text;
        *f.model = text;
        f.widget->selectAll();
        QTest::keyClicks(f.widget, text);
    }
    // Described once after all fields, naming each typed text as name=text.
    describe(QStringLiteral("fill the empty entry fields: ") + typed.join(QStringLiteral(", ")));
}

void Soak::pressReturn()
{
    // Return reaches the default button from whichever control has it, unless that control uses the key.
    // Mostly an entry field, where a user's cursor is; otherwise any control that takes the focus.
    const bool anyControl = chance(0.3);
    QList<QWidget *> targets;
    QStringList names;
    for (const Field &f : anyControl ? activeFields() : inputFields()) {
        targets << f.widget;
        names << f.name;
    }
    if (anyControl) {
        if (m_model.progFlag == core::kProgCombiningMeans)
            targets << comb()->PopupMenu1 << comb()->PushButton1 << comb()->ListBox1 << comb()->ListBox2;
        else
            targets << ratio()->PopupMenu1 << ratio()->PushButton1 << ratio()->ListBox1 << ratio()->ListBox2;
        names << QStringLiteral("PopupMenu1") << QStringLiteral("PushButton1") << QStringLiteral("ListBox1")
              << QStringLiteral("ListBox2");
    }
    const int k = pick(int(targets.size()));
    const bool keypad = chance(0.2);
    describe(QStringLiteral("press %1 in %2")
                 .arg(keypad ? QStringLiteral("keypad Enter") : QStringLiteral("Return"), names[k]));
    // Return is expected to act like the window's default button: Enter in the combining window,
    // Calculate in the two-variable one.
    if (m_model.progFlag == core::kProgCombiningMeans)
        expectEnter();
    else
        expectCalculate();
    // Keypad Enter is sent with the keypad modifier, as a real keypad key would be.
    QTest::keyClick(targets[k], keypad ? Qt::Key_Enter : Qt::Key_Return,
                    keypad ? Qt::KeypadModifier : Qt::NoModifier);
}

void Soak::clickButton()
{
    if (m_model.progFlag == core::kProgCombiningMeans) {
        describe(QStringLiteral("click Enter"));
        expectEnter();
        QTest::mouseClick(comb()->PushButton1, Qt::LeftButton);
    } else {
        describe(QStringLiteral("click Calculate"));
        expectCalculate();
        QTest::mouseClick(ratio()->PushButton1, Qt::LeftButton);
    }
}

void Soak::clickStore()
{
    describe(QStringLiteral("click Store"));
    expectStore();
    QTest::mouseClick(comb()->BevelButton2, Qt::LeftButton);
}

// Follows the refusals in a fixed order, and each refusal returns after queuing exactly one
// message. The order is: a misread field, a zero or missing value, a full store, a full dataset,
// then a too large n or pooled N.
void Soak::expectEnter()
{
    Model &m = m_model;
    const std::array<QString, 3> names = {QStringLiteral("mean"), QStringLiteral("SEM"), QStringLiteral("n")};
    for (int k = 0; k < 3; ++k) {
        if (const QString message = MisreadMessage(names[k], m.comb.input[k]); !message.isEmpty()) {
            expectMessage(ExpectedMessage::Kind::Exact, message);
            m_refusal = true;
            ++m_misread;
            return;
        }
    }
    std::array<double, 3> v{};
    for (int k = 0; k < 3; ++k)
        v[k] = Read(m.comb.input[k]);
    if (v[0] == 0.0 || v[1] == 0.0 || v[2] == 0.0) {
        expectMessage(ExpectedMessage::Kind::Exact, kNotAllEntered);
        m_refusal = true;
        ++m_notEntered;
        return;
    }
    const std::int64_t n = SampleSize(v[2]);
    // Both the entry's own n and the running pooled N must stay within kMaxPooledN in either sign.
    const auto tooLarge = [](std::int64_t x) { return x > core::kMaxPooledN || x < -core::kMaxPooledN; };
    if (m.stored.size() >= std::size_t(core::kMaxIndex)) {
        expectMessage(ExpectedMessage::Kind::Mentions100);
        m_refusal = true;
        ++m_storeFull;
        return;
    }
    if (m.current.entries.size() >= std::size_t(core::kMaxIndex)) {
        expectMessage(ExpectedMessage::Kind::Mentions100);
        m_refusal = true;
        ++m_datasetFull;
        return;
    }
    if (tooLarge(n) || tooLarge(m.sigmaN + n)) {
        expectMessage(ExpectedMessage::Kind::NTooLarge);
        m_refusal = true;
        ++m_nTooLarge;
        return;
    }

    // The sums, in the order and grouping they are defined in.
    m.current.entries.push_back({v[0], v[1], n});
    // With mean 2, SEM 0.5 and n 4 on an empty dataset: sigmaN becomes 4, sigmaMean 4·2 = 8, and
    // sigmaSem (0.25·3 + 4)·4 = 19.
    m.sigmaN += n;
    m.sigmaMean = static_cast<double>(n) * v[0] + m.sigmaMean;
    m.sigmaSem =
        (v[1] * v[1] * static_cast<double>(n - 1) + v[0] * v[0]) * static_cast<double>(n) + m.sigmaSem;
    m.current.n = m.sigmaN;
    m.dataEntered = true;
    m.unsaved[0] = true;
    m_entryAccepted = true;
    ++m_entries;

    const std::int64_t j = static_cast<std::int64_t>(m.current.entries.size());
    // The row shows the entry number followed by the three typed texts verbatim, so a typed "2.9"
    // for n stays "2.9" although the entry counts n as 2.
    m.comb.list1 << FromStd(core::IntegerText(j)) + QStringLiteral("   ") + m.comb.input[0] +
                        QStringLiteral(" ± ") + m.comb.input[1] + QStringLiteral("     n = ") +
                        m.comb.input[2];
    // The combined mean and SEM and their texts are settled in verify(), once the store holds them.
}

void Soak::expectStore()
{
    Model &m = m_model;
    // Only an N that reads as 0 (its placeholder, or a typed 0 or nothing) refuses; a mean or SEM shown as 0
    // at the chosen decimals is stored.
    const bool shown = Read(m.comb.combined[2]) != 0.0;
    if (!shown || m.current.entries.empty()) {
        expectMessage(ExpectedMessage::Kind::Exact, kNotAllEntered);
        m_refusal = true;
        ++m_notEntered;
        return;
    }
    // The dataset stored carries the mean and SEM that verifyStore adopted after its last entry.
    m.stored.push_back(m.current);
    m.unsaved[0] = true;
    m.current = Dataset{};
    m.sigmaN = 0;
    m.sigmaMean = 0.0;
    m.sigmaSem = 0.0;
    ++m_stores;

    const auto k = static_cast<std::int64_t>(m.stored.size());
    // The summary row uses the shown combined texts at their current decimals, not the stored
    // doubles.
    m.comb.list2 << FromStd(core::IntegerText(k)) + QStringLiteral("   ") + m.comb.combined[0] +
                        QStringLiteral(" ± ") + m.comb.combined[1] + QStringLiteral("  n = ") +
                        m.comb.combined[2];
    // A row of 20 asterisks separates one dataset's entries from the next in the entries list.
    m.comb.list1 << QString(20, QLatin1Char('*'));
    // After a store the entry fields are empty and the combined fields show their placeholders
    // again, which read as 0 for the next Store.
    m.comb.input = {QString(), QString(), QString()};
    m.comb.combined = {QStringLiteral("Mean"), QStringLiteral("SEM"), QStringLiteral("n")};
}

void Soak::expectCalculate()
{
    Model &m = m_model;
    const std::array<QString, 6> names = {QStringLiteral("mean of X"), QStringLiteral("SEM of X"),
                                          QStringLiteral("n of X"),    QStringLiteral("mean of Y"),
                                          QStringLiteral("SEM of Y"),  QStringLiteral("n of Y")};
    // The two-variable checks stop at a misread field or a zero value; there is no limit on counts
    // or n here.
    for (int k = 0; k < 6; ++k) {
        if (const QString message = MisreadMessage(names[k], m.ratio.input[k]); !message.isEmpty()) {
            expectMessage(ExpectedMessage::Kind::Exact, message);
            m_refusal = true;
            ++m_misread;
            return;
        }
    }
    std::array<double, 6> v{};
    for (int k = 0; k < 6; ++k)
        v[k] = Read(m.ratio.input[k]);
    for (double x : v) {
        if (x == 0.0) {
            expectMessage(ExpectedMessage::Kind::Exact, kNotAllEntered);
            m_refusal = true;
            ++m_notEntered;
            return;
        }
    }
    // Only the inputs and the reference are recorded now; the shown results are read after the
    // event, in verifyStore through takeCalculation.
    m_calculation = Calculation{v, RatioReference(v)};
    ++m_calculations;
}

void Soak::takeCalculation()
{
    static const std::array<const char *, 12> kNames = {
        "X/Y", "SD of X/Y", "SEM of X/Y", "X*Y", "SD of X*Y", "SEM of X*Y",
        "X+Y", "SD of X+Y", "SEM of X+Y", "X-Y", "SD of X-Y", "SEM of X-Y"};
    Model &m = m_model;
    // Copied and cleared first, so the calculation is taken exactly once per action.
    const Calculation c = *m_calculation;
    m_calculation.reset();
    const auto fields = ResultFields(ratio());
    const bool checked = RatioReferenceApplies(c.inputs);
    if (!checked)
        ++m_uncheckedCalculations;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const QString shown = fields[k]->text();
        // With a non-finite input the reference does not apply, and the shown texts are adopted
        // unchecked.
        if (!checked) {
            m.ratio.results[k] = shown;
            continue;
        }
        // The message names the calculation number, all six inputs and which of the twelve results
        // failed.
        if (const QString wrong = CheckShownResult(shown, c.reference[k], m.decimals); !wrong.isEmpty())
            Fail(QStringLiteral("calculation %1 of X = %2 ± %3 (%4), Y = %5 ± %6 (%7): %8 ")
                     .arg(m.calculationNumber)
                     .arg(Num(c.inputs[0]), Num(c.inputs[1]), Num(c.inputs[2]), Num(c.inputs[3]),
                          Num(c.inputs[4]), Num(c.inputs[5]), QLatin1String(kNames[k])) +
                 wrong);
        m.ratio.results[k] = shown;
    }

    const std::array<double, 6> &v = c.inputs;
    const std::string number = core::IntegerText(m.calculationNumber);
    const auto R = [](double x) { return core::RealText(x); };
    std::vector<std::string> lines;
    // The header line shows the inputs as RealText writes the doubles, not as they were typed,
    // followed by one line per operation and a separator, six lines in all.
    lines.push_back(number + " X1= " + R(v[0]) + "±" + R(v[1]) + " (" + R(v[2]) + ") : X2= " + R(v[3]) + "±" +
                    R(v[4]) + " (" + R(v[5]) + ")");
    const char *const labels[] = {"X/Y= ", "X*Y= ", "X+Y= ", "X-Y= "};
    for (int row = 0; row < 4; ++row) {
        lines.push_back(labels[row] + m.ratio.results[3 * row].toStdString() +
                        " SD=" + m.ratio.results[3 * row + 1].toStdString() +
                        " SEM= " + m.ratio.results[3 * row + 2].toStdString());
    }
    lines.push_back(number + " *****************");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Each line ends in a carriage return in the output string. The header goes to the entries
        // list and the other five lines to the summary list.
        m.output += lines[k] + "\r";
        (k == 0 ? m.ratio.list1 : m.ratio.list2) << FromStd(lines[k]);
    }
    // The number is advanced only after it has been used in both the header and the separator
    // lines.
    ++m.calculationNumber;
    m.dataEntered = true;
    m.unsaved[1] = true;
}

void Soak::chooseDecimals(std::optional<int> wanted)
{
    const bool combining = m_model.progFlag == core::kProgCombiningMeans;
    QComboBox *popup = combining ? comb()->PopupMenu1 : ratio()->PopupMenu1;
    // A reference into the model: the front window's pop-up row is tracked separately from the
    // decimal count shared by both calculators.
    int &shown = combining ? m_model.comb.popup : m_model.ratio.popup;
    // Either the pop-up is opened and a row chosen with Return, which counts as a choice even when
    // the row is unchanged, or an arrow key is pressed on the closed pop-up.
    if (wanted || chance(0.6)) {
        // Open the pop-up and choose a row, possibly the one it shows already.
        const int row = wanted ? *wanted : pick(5);
        // Row k gives k decimal places, so rows 0 to 4 cover 0 to 4 places.
        describe(QStringLiteral("choose decimal places \"%1\" from the pop-up").arg(row));
        shown = row;
        m_model.decimals = row;
        ++m_decimalChanges;
        popup->showPopup();
        QAbstractItemView *view = popup->view();
        view->setCurrentIndex(popup->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
        return;
    }
    // Arrow keys on the closed pop-up: a row is chosen only when the selection moves.
    static const std::array<std::pair<Qt::Key, const char *>, 4> kKeys = {
        {{Qt::Key_Up, "Up"}, {Qt::Key_Down, "Down"}, {Qt::Key_Home, "Home"}, {Qt::Key_End, "End"}}};
    const auto &[key, name] = kKeys[pick(4)];
    // The new row is clamped to 0 to 4. From row 0, Up stays at 0 and so changes nothing. End
    // always lands on 4.
    int row = shown;
    switch (key) {
    case Qt::Key_Up:
        row = std::max(0, row - 1);
        break;
    case Qt::Key_Down:
        row = std::min(4, row + 1);
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    default:
        row = 4;
        break;
    }
    describe(QStringLiteral("press %1 on the decimal places pop-up").arg(QLatin1String(name)));
    if (row != shown) {
        shown = row;
        m_model.decimals = row;
        ++m_decimalChanges;
    }
    QTest::keyClick(popup, key);
}

void Soak::switchCalculator(std::int64_t flag)
{
    Model &m = m_model;
    describe(flag == core::kProgCombiningMeans ? QStringLiteral("Options > Combine Means±SEM")
                                               : QStringLiteral("Options > Two variable statistics"));
    // The model changes before the command runs, so a command that fails to switch shows up as a
    // window or pop-up mismatch in verifyWindows.
    m.progFlag = flag;
    if (flag == core::kProgTwoVariable && !m.ratioOpened) {
        // The first time, the window opens: its counter starts at 1 and the entered-data flag is cleared.
        m.ratioOpened = true;
        m.calculationNumber = 1;
        m.dataEntered = false;
    }
    // The calculator shown shows the shared decimal places in its pop-up (row k is k places).
    (flag == core::kProgCombiningMeans ? m.comb.popup : m.ratio.popup) = int(m.decimals);
    ++m_switches;
    // runCommand returning true counts as consumed, which these calculator commands must not
    // report.
    if (App::instance()->runCommand(flag == core::kProgCombiningMeans ? kCombineCommand
                                                                      : kTwoVariableCommand))
        Fail(QStringLiteral("a calculator command reported itself consumed"));
}

void Soak::expectReportFile(const QString &path, std::int64_t calculator, bool storeOpen)
{
    // A copy, so that forcing the calculator or storing the open dataset for the report leaves the
    // walk's model untouched.
    Model m = m_model;
    // A calculator of 0 keeps the one in front.
    if (calculator != 0)
        m.progFlag = calculator;
    // Save in the Quit question puts the open data set in the report as Store would.
    if (storeOpen && m.progFlag == core::kProgCombiningMeans && !m.current.entries.empty()) {
        m.stored.push_back(m.current);
        m.current = {};
        m.sigmaN = 0;
        m.sigmaMean = 0.0;
        m.sigmaSem = 0.0;
    }
    // The bytes are kept with the path and compared with the file on disk in verify() after the
    // action.
    m_filesToCheck.emplace_back(path, ExpectedReportFile(m));
}

std::optional<bool> Soak::fileCommand(const QString &name)
{
    static const std::array<std::pair<const char *, Qt::Key>, 3> kShortcuts = {
        {{"FileSaveasText", Qt::Key_S}, {"FilePrint", Qt::Key_P}, {"FileQuit", Qt::Key_Q}}};
    // Three times in ten, Save, Print and Quit are sent as Ctrl+S, Ctrl+P or Ctrl+Q instead of
    // through runCommand; page setup always uses the command.
    for (const auto &[item, key] : kShortcuts) {
        if (name != QLatin1String(item) || !chance(0.3))
            continue;
        // Shortcuts go to the active window, which the calculator in front becomes once activated.
        QWidget *window = inputFields()[0].widget->window();
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            // The shortcut is sent to the front calculator's first entry field, whose window must
            // first be the active one; a second spent waiting is enough to fail.
            if (!QTest::qWaitForWindowActive(window, 1000))
                Fail(QStringLiteral("the calculator in front cannot be made the active window"));
        }
        // Qt's letter keys are consecutive, so Key_S gives 'A' + 18 = 'S'. The trail's last line
        // must already describe this action.
        m_trail.back() += QStringLiteral(", by its shortcut Ctrl+") + QChar(u'A' + (key - Qt::Key_A));
        QTest::keyClick(inputFields()[0].widget, key, Qt::ControlModifier);
        // A key press returns nothing, so callers see no value and choose the outcome through
        // value_or.
        return std::nullopt;
    }
    return App::instance()->runCommand(name);
}

void Soak::saveAsText()
{
    // While the command is disabled, nothing is queued; a dialog shown anyway would break the file
    // dialog count in verify().
    if (!m_model.dataEntered) {
        describe(QStringLiteral("File > Save as text, while it is disabled"));
        fileCommand(QStringLiteral("FileSaveasText"));
        return;
    }
    const int r = pick(10);
    std::optional<QString> answer;
    // Seven in ten save to one of three names, two in ten to a path inside a missing folder, which
    // must fail with a message naming it, and one in ten cancel.
    if (r < 7) {
        // A few names, so that saves also replace earlier files.
        answer = QDir(m_folder).filePath(QStringLiteral("report %1").arg(pick(3)));
        expectReportFile(*answer);
        // Only a successful save clears the unsaved flag, and only that of the calculator in
        // front.
        m_model.unsaved[m_model.progFlag == core::kProgCombiningMeans ? 0 : 1] = false;
        ++m_saves;
    } else if (r < 9) {
        answer = QDir(m_folder).filePath(QStringLiteral("no such folder/report"));
        expectMessage(ExpectedMessage::Kind::NamesFile, QStringLiteral("no such folder"));
        m_refusal = true;
    }
    describe(QStringLiteral("File > Save as text, answered %1")
                 .arg(answer ? Quoted(QDir(m_folder).relativeFilePath(*answer)) : QStringLiteral("Cancel")));
    ++m_fileDialogsExpected;
    // The dialog's answer is queued before the command runs; an empty optional stands for Cancel.
    gDialogs->reportFiles << answer;
    if (fileCommand(QStringLiteral("FileSaveasText")).value_or(false))
        Fail(QStringLiteral("Save as text reported itself consumed"));
    const QString expectedDefault = m_model.progFlag == core::kProgTwoVariable
                                        ? QStringLiteral("Two variable statistics")
                                        : QStringLiteral("Combined Means");
    // Checks the default name offered by the latest dialog. If no dialog was shown, the count
    // check in verify() reports it.
    if (!gDialogs->reportFileDefaults.isEmpty() && gDialogs->reportFileDefaults.last() != expectedDefault)
        Fail(QStringLiteral("the save-file dialog offered %1, expected %2")
                 .arg(Quoted(gDialogs->reportFileDefaults.last()), Quoted(expectedDefault)));
}

void Soak::quit()
{
    Model &m = m_model;
    const bool open = !m.current.entries.empty(); // entries typed into a data set not stored
    // With nothing entered, unsaved or open, Quit is expected to ask nothing and go straight to
    // the quit request, which only counts here, so the walk continues.
    if (!m.dataEntered && !m.unsaved[0] && !m.unsaved[1] && !open) {
        // Nothing to save: Quit asks nothing and quits (here: the quit function only counts).
        describe(QStringLiteral("File > Quit with no data entered"));
        ++m_quitsExpected;
        if (fileCommand(QStringLiteral("FileQuit")).value_or(false))
            Fail(QStringLiteral("Quit with no data entered was consumed"));
        return;
    }
    ++m_saveQuestionsExpected;
    const int r = pick(10);
    // Eight in ten answer Cancel, which must be consumed; one answers Don't Save and one answers
    // Save.
    if (r < 8) {
        describe(QStringLiteral("File > Quit, answered Cancel"));
        gDialogs->saveChoices << UserDialogs::SaveChoice::Cancel;
        ++m_quitCancels;
        // value_or(true) lets the shortcut path pass, since a key press reports no result.
        if (!fileCommand(QStringLiteral("FileQuit")).value_or(true))
            Fail(QStringLiteral("Quit answered Cancel was not consumed"));
    } else if (r < 9) {
        describe(QStringLiteral("File > Quit, answered Don't Save"));
        gDialogs->saveChoices << UserDialogs::SaveChoice::DontSave;
        ++m_quitsExpected;
        if (fileCommand(QStringLiteral("FileQuit")).value_or(false))
            Fail(QStringLiteral("Quit answered Don't Save was consumed"));
    } else {
        // Each calculator with unsaved data in turn, the active one when neither has any.
        std::vector<std::int64_t> calculators;
        // The combining calculator is queued first. It joins when it has unsaved data or an open
        // dataset; the two-variable one only when it has unsaved data.
        for (const std::int64_t calculator : {core::kProgCombiningMeans, core::kProgTwoVariable}) {
            if (m.unsaved[calculator == core::kProgCombiningMeans ? 0 : 1] ||
                (calculator == core::kProgCombiningMeans && open))
                calculators.push_back(calculator);
        }
        // With data entered but nothing unsaved in either, the calculator in front is the one
        // expected to write a report.
        if (calculators.empty())
            calculators.push_back(m.progFlag);
        describe(QStringLiteral("File > Quit, answered Save, %1 report(s) to \"quit report N\"")
                     .arg(calculators.size()));
        gDialogs->saveChoices << UserDialogs::SaveChoice::Save;
        for (const std::int64_t calculator : calculators) {
            // Each report goes to "quit report" followed by the program flag, so the two
            // calculators never overwrite each other's file.
            const QString path = QDir(m_folder).filePath(QStringLiteral("quit report %1").arg(calculator));
            gDialogs->reportFiles << path;
            ++m_fileDialogsExpected;
            // Expected with the open dataset stored, as Save from the Quit question does.
            expectReportFile(path, calculator, true);
            m.unsaved[calculator == core::kProgCombiningMeans ? 0 : 1] = false;
        }
        ++m_quitsExpected;
        if (fileCommand(QStringLiteral("FileQuit")).value_or(false))
            Fail(QStringLiteral("Quit answered Save was consumed although the file was written"));
    }
}

void Soak::pageSetUpOrPrint()
{
    const bool print = chance(0.5);
    const QString command = print ? QStringLiteral("FilePrint") : QStringLiteral("FilePageSetUp");
    // As with Save, a disabled command queues no answer, so any dialog it showed would be left
    // unexplained.
    if (!m_model.dataEntered) {
        describe(QStringLiteral("File > %1, while it is disabled").arg(command));
        fileCommand(command);
        return;
    }
    if (!print) {
        const bool ok = chance(0.5);
        describe(QStringLiteral("File > Page SetUp, answered %1")
                     .arg(ok ? QStringLiteral("OK") : QStringLiteral("Cancel")));
        gDialogs->pageSetupAnswers << ok;
        fileCommand(command);
        return;
    }
    // Printing draws a real page; to a PDF now and then, otherwise the dialog is cancelled.
    const bool ok = chance(0.15);
    const QString pdf = QDir(m_folder).filePath(QStringLiteral("printed.pdf"));
    // Removed first, so the size check sees only the file this print wrote.
    QFile::remove(pdf);
    describe(QStringLiteral("File > Print, answered %1")
                 .arg(ok ? QStringLiteral("Print (to PDF)") : QStringLiteral("Cancel")));
    gDialogs->printAnswers << ok;
    gDialogs->onPrint = [pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    fileCommand(command);
    // Cleared at once, so a later print never inherits this hook.
    gDialogs->onPrint = nullptr;
    if (ok) {
        ++m_prints;
        if (QFileInfo(pdf).size() <= 0)
            Fail(QStringLiteral("Print to PDF wrote no file"));
    }
}

// ---- Checks after every action --------------------------------------------------------------------------

void Soak::verify()
{
    // verifyStore runs before verifyWindows because it adopts the combined and result texts into
    // the model that the window checks then compare.
    verifyMessages();

    // Any answer still queued means the action did not show a dialog it was expected to show.
    if (!gDialogs->reportFiles.isEmpty() || !gDialogs->saveChoices.isEmpty() ||
        !gDialogs->pageSetupAnswers.isEmpty() || !gDialogs->printAnswers.isEmpty())
        Fail(QStringLiteral("a dialog the action should have shown was not shown"));
    if (gDialogs->saveQuestions != m_saveQuestionsExpected)
        Fail(QStringLiteral("the save question was asked %1 times in all, expected %2")
                 .arg(gDialogs->saveQuestions)
                 .arg(m_saveQuestionsExpected));
    if (gDialogs->reportFileDefaults.size() != m_fileDialogsExpected)
        Fail(QStringLiteral("the save-file dialog was shown %1 times in all, expected %2")
                 .arg(gDialogs->reportFileDefaults.size())
                 .arg(m_fileDialogsExpected));
    if (gQuitRequests != m_quitsExpected)
        Fail(QStringLiteral("the program was told to quit %1 times in all, expected %2")
                 .arg(gQuitRequests)
                 .arg(m_quitsExpected));

    for (const auto &[path, expected] : m_filesToCheck) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("the saved report %1 cannot be read back: %2").arg(path, file.errorString()));
        const QByteArray bytes = file.readAll();
        if (bytes != expected) {
            // Finds the first differing byte and shows up to 80 bytes around it from both sides. A
            // difference at byte 10 shows the bytes from 0 on.
            qsizetype at = 0;
            while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at])
                ++at;
            Fail(QStringLiteral(
                     "the saved report (%1 bytes) differs from the expected %2 bytes at byte %3: %4, "
                     "expected %5")
                     .arg(bytes.size())
                     .arg(expected.size())
                     .arg(at)
                     .arg(Quoted(QString::fromUtf8(bytes.mid(std::max<qsizetype>(0, at - 40), 80))),
                          Quoted(QString::fromUtf8(expected.mid(std::max<qsizetype>(0, at - 40), 80)))));
        }
    }

    verifyStore();
    verifyWindows();

    const bool enabled = ReportItemsEnabled();
    if (enabled != m_model.dataEntered)
        Fail(QStringLiteral("the report commands are %1 while data entered is %2")
                 .arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                      m_model.dataEntered ? QStringLiteral("true") : QStringLiteral("false")));
}

void Soak::verifyMessages()
{
    const QStringList &all = gDialogs->messages;
    // Only messages shown since the previous action are compared, pairwise and in order, with what
    // this action queued.
    const QStringList shown = all.mid(m_messagesSeen);
    m_messagesSeen = all.size();
    bool ok = shown.size() == qsizetype(m_expectedMessages.size());
    for (qsizetype k = 0; ok && k < shown.size(); ++k)
        ok = m_expectedMessages[std::size_t(k)].matches(shown[k]);
    if (!ok) {
        QStringList expected;
        for (const ExpectedMessage &e : m_expectedMessages)
            expected << e.describe();
        QStringList quoted;
        for (const QString &s : shown)
            quoted << Quoted(s);
        Fail(QStringLiteral("messages shown: [%1], expected: [%2]")
                 .arg(quoted.join(QStringLiteral(", ")), expected.join(QStringLiteral(", "))));
    }
}

void Soak::verifyStore()
{
    const core::DataStore &s = core::Module1;
    Model &m = m_model;
    // The calculation is taken first, so the model's results and output are complete before the
    // expected store is built.
    if (m_calculation)
        takeCalculation();

    if (m_refusal) {
        // A refused action must leave every part of the store as it was before the action.
        if (const QString diff = FirstStoreDifference(s, *m_before); !diff.isEmpty())
            Fail(QStringLiteral("a refused action changed the data store: ") + diff);
    }

    // grOutputString only grows, by six CR-ended lines per calculation.
    const std::string &out = s.grOutputString;
    if (out.size() < m_lastOutput.size() || out.compare(0, m_lastOutput.size(), m_lastOutput) != 0)
        Fail(QStringLiteral("grOutputString no longer starts with its previous %1 bytes")
                 .arg(m_lastOutput.size()));
    // Growth must be exactly the six lines of one calculation, with the added text ending in a
    // carriage return.
    if (out.size() != m_lastOutput.size()) {
        const std::string added = out.substr(m_lastOutput.size());
        const auto lines = std::count(added.begin(), added.end(), '\r');
        if (lines != 6 || added.back() != '\r')
            Fail(QStringLiteral("one action added %1 to grOutputString, not six lines each ended by CR")
                     .arg(Quoted(QString::fromStdString(added))));
        m_lastOutput = out;
    }

    // An accepted entry: the combined values are checked against the model's reference, then kept as the
    // dataset's values, which must never change again.
    if (m_entryAccepted) {
        // The store indexes the open dataset as the stored count plus one, so with 2 datasets
        // stored it reads element 3.
        const std::size_t open = m.stored.size() + 1;
        const double mean = s.gcMeanValue[open];
        const double sem = s.gcSemValue[open];
        if (ReferenceApplies(m.current.entries)) {
            if (const QString wrong = CheckCombinedValues(m, mean, sem); !wrong.isEmpty())
                Fail(QStringLiteral("dataset %1 after entry %2: ").arg(open).arg(m.current.entries.size()) +
                     wrong);
        } else {
            // Entries outside the reference's range are adopted unchecked and only counted for the
            // summary.
            ++m_uncheckedCombined;
        }
        m.current.mean = mean;
        m.current.sem = sem;
        // The combined fields are expected to show the adopted values at the current decimals,
        // with n as the pooled count.
        const std::string pattern = core::DecimalPattern(m.decimals);
        m.comb.combined = {FromStd(core::FormatDecimal(mean, pattern)),
                           FromStd(core::FormatDecimal(sem, pattern)), FromStd(core::IntegerText(m.sigmaN))};
    }

    // Rebuilt after every adoption above, so the whole store is compared with the model's current
    // state.
    BuildExpectedStore(m, *m_expected);
    if (const QString diff = FirstStoreDifference(s, *m_expected); !diff.isEmpty())
        Fail(QStringLiteral("the data store differs from the model: ") + diff);
}

void Soak::verifyField(const QLineEdit *field, const QString &model, const QString &name)
{
    if (field->text() != model)
        Fail(QStringLiteral("%1 shows %2, expected %3").arg(name, Quoted(field->text()), Quoted(model)));
}

void Soak::verifyList(const RecordList *list, const QStringList &model, const QString &name)
{
    const QStringList rows = Rows(list);
    if (rows == model)
        return;
    qsizetype at = 0;
    // Finds the first differing row; "none" stands for the side that has run out of rows.
    while (at < rows.size() && at < model.size() && rows[at] == model[at])
        ++at;
    Fail(QStringLiteral("%1 has %2 rows, expected %3; first difference at row %4: %5, expected %6")
             .arg(name)
             .arg(rows.size())
             .arg(model.size())
             .arg(at)
             .arg(at < rows.size() ? Quoted(rows[at]) : QStringLiteral("none"),
                  at < model.size() ? Quoted(model[at]) : QStringLiteral("none")));
}

void Soak::verifyWindows()
{
    const Model &m = m_model;
    const bool everyRow = m_action % kFullListCheckEvery == 0;
    // The lists only grow: between full comparisons, their length and their last rows.
    const auto list = [&](const RecordList *widget, const QStringList &model, const QString &name) {
        if (everyRow) {
            verifyList(widget, model, name);
            return;
        }
        const int tail = 6;
        const int from = std::max<int>(0, int(model.size()) - tail);
        if (widget->rowCount() != model.size() || Rows(widget, from) != model.mid(from))
            verifyList(widget, model, name);
    };

    CombMeansWindow *c = comb();
    // Fail never returns, so a missing window is never used below.
    if (!c)
        Fail(QStringLiteral("the combining-means window is gone"));
    for (int k = 0; k < 3; ++k) {
        verifyField(c->NumberEditField[k], m.comb.input[k],
                    QStringLiteral("combining NumberEditField[%1]").arg(k));
        verifyField(c->CombEditField[k], m.comb.combined[k], QStringLiteral("CombEditField[%1]").arg(k));
    }
    if (c->PopupMenu1->currentIndex() != m.comb.popup)
        Fail(QStringLiteral("the combining pop-up shows row %1, expected %2")
                 .arg(c->PopupMenu1->currentIndex())
                 .arg(m.comb.popup));
    list(c->ListBox1, m.comb.list1, QStringLiteral("combining ListBox1"));
    list(c->ListBox2, m.comb.list2, QStringLiteral("combining ListBox2"));
    if (c->isVisible() != (m.progFlag == core::kProgCombiningMeans))
        Fail(QStringLiteral("the combining-means window is %1")
                 .arg(c->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden")));

    RatioStatsWindow *r = ratio();
    // Before the two-variable window is first chosen it may not exist, but if it does it must be
    // hidden.
    if (!m.ratioOpened) {
        if (r && r->isVisible())
            Fail(QStringLiteral("the two-variable window is visible before it was chosen"));
        return;
    }
    if (!r)
        Fail(QStringLiteral("the two-variable window is gone"));
    for (int k = 0; k < 6; ++k)
        verifyField(r->NumberEditField[k], m.ratio.input[k],
                    QStringLiteral("two-variable NumberEditField[%1]").arg(k));
    const auto results = ResultFields(r);
    for (int k = 0; k < 12; ++k)
        verifyField(results[k], m.ratio.results[k], QStringLiteral("EditField%1").arg(9 + k));
    if (r->PopupMenu1->currentIndex() != m.ratio.popup)
        Fail(QStringLiteral("the two-variable pop-up shows row %1, expected %2")
                 .arg(r->PopupMenu1->currentIndex())
                 .arg(m.ratio.popup));
    list(r->ListBox1, m.ratio.list1, QStringLiteral("two-variable ListBox1"));
    list(r->ListBox2, m.ratio.list2, QStringLiteral("two-variable ListBox2"));
    // Exactly one calculator window is expected to be visible: the one named by the program flag.
    if (r->isVisible() != (m.progFlag == core::kProgTwoVariable))
        Fail(QStringLiteral("the two-variable window is %1")
                 .arg(r->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden")));
}

QString Soak::summary() const
{
    // Counts what the walk did and which refusals it caused, so a run shows how much of each path
    // it exercised.
    return QStringLiteral(
               "%1 actions: %2 entries, %3 datasets stored, %4 two-variable calculations; refusals: "
               "%5 not all entered, %6 numbers only, %7 dataset full, %8 store full, %9 n too large, "
               "%10 not a number; %11 reports saved, %12 Quit cancelled, %13 printed, %14 switches, "
               "%15 decimal choices; %16 combined values and %17 calculations outside the reference's range")
        .arg(m_actions)
        .arg(m_entries)
        .arg(m_stores)
        .arg(m_calculations)
        .arg(m_notEntered)
        .arg(m_numbersOnly)
        .arg(m_datasetFull)
        .arg(m_storeFull)
        .arg(m_nTooLarge)
        .arg(m_misread)
        .arg(m_saves)
        .arg(m_quitCancels)
        .arg(m_prints)
        .arg(m_switches)
        .arg(m_decimalChanges)
        .arg(m_uncheckedCombined)
        .arg(m_uncheckedCalculations);
}

} // namespace soak
