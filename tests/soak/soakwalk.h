#pragma once

// The soak test's random walk: user actions drawn from a seeded generator and done on the running program
// as a user would do them, each told to the model first and checked against it after.

#include "soakmodel.h"

#include "app/app.h"
#include "core/store.h"
#include "windows/combmeanswindow.h"
#include "windows/ratiostatswindow.h"

#include <QLineEdit>
#include <QString>
#include <QtGlobal>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

class RecordList;

namespace soak {

inline constexpr int kDefaultActions = 3000;

// Passes the offscreen platform's notices that say nothing about the program by, and says where in the
// walk a warning came.
void SoakMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
extern QtMessageHandler gPreviousHandler;

// A text field as the walk sees it: the widget, its text in the model, and how it treats typing.
struct Field
{
    QLineEdit *widget = nullptr;
    QString *model = nullptr;
    QString name;
    bool numbersOnly = false;
    bool readOnly = false;
};

enum class Phase { Random, FillDataset, ManyDatasets, TwoVariable };

class Soak
{
public:
    Soak(quint64 seed, int actions, const QString &folder)
        : m_seed(seed), m_actions(actions), m_folder(folder), m_rng(seed),
          m_before(std::make_unique<core::DataStore>()), m_expected(std::make_unique<core::DataStore>())
    {
    }

    void run();
    QString context() const
    {
        return QStringLiteral("seed %1, action %2 of %3").arg(m_seed).arg(m_action).arg(m_actions);
    }
    QString trail() const
    {
        QStringList lines;
        for (const QString &line : m_trail)
            lines << QStringLiteral("  ") + line;
        return lines.join(QLatin1Char('\n'));
    }
    QString summary() const;
    bool reachedBothLimits() const { return m_datasetFull > 0 && m_storeFull > 0; }

private:
    // Random choices.
    quint64 next() { return m_rng(); }
    int pick(int count) { return static_cast<int>(next() % static_cast<quint64>(count)); }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
    QString digits(int count, bool leadingNonZero);
    QString positiveNumber();
    QString sampleSizeText();
    QString junk();
    QString typedText(bool sampleSize);
    QString pasteText(bool sampleSize);

    // The walk.
    void choosePhase();
    void step();
    void randomAction();
    void fillDatasetStep();
    void manyDatasetsStep();
    void twoVariableStep();

    // Actions: each says what it does, tells the model what should follow, then does it as a user would.
    void typeInto(const Field &field, const QString &text, bool replaceAll);
    void pasteInto(const Field &field, const QString &text, bool replaceAll);
    // Records what the field will hold after the change and puts its cursor where the change goes.
    void expectFieldText(const Field &field, const QString &expected, bool replaceAll);
    void fillInputs();
    void pressReturn();
    void clickButton();
    void clickStore();
    void chooseDecimals(std::optional<int> row = std::nullopt);
    void switchCalculator(std::int64_t flag);
    // Runs a File command from its menu item or, now and then, by its Ctrl shortcut typed into the active
    // window's first entry field. Returns whether the command was consumed; a shortcut does not tell.
    std::optional<bool> fileCommand(const QString &name);
    void saveAsText();
    void quit();
    void pageSetUpOrPrint();

    // The model's side of the buttons.
    void expectEnter();
    void expectStore();
    void expectCalculate();
    // Checks the results the two-variable window shows against the reference, then records the
    // calculation in the model as shown.
    void takeCalculation();
    void expectMessage(ExpectedMessage::Kind kind, const QString &text = {});
    // The report of `calculator` (the active one when 0) is written to path.
    // storeOpen: as Save in the Quit question writes it, with the open data set stored first.
    void expectReportFile(const QString &path, std::int64_t calculator = 0, bool storeOpen = false);

    // After every action.
    void verify();
    void verifyMessages();
    void verifyStore();
    void verifyWindows();
    void verifyList(const RecordList *list, const QStringList &model, const QString &name);
    void verifyField(const QLineEdit *field, const QString &model, const QString &name);

    std::vector<Field> activeFields();
    std::vector<Field> inputFields();
    bool plainValue(const Field &f) const;
    bool inputsComplete(); // every entry field holds a plain value
    CombMeansWindow *comb() const { return App::instance()->existingCombMeansWindow(); }
    RatioStatsWindow *ratio() const { return App::instance()->existingRatioStatsWindow(); }
    void describe(const QString &what);

    const quint64 m_seed;
    const int m_actions;
    const QString m_folder;
    std::mt19937_64 m_rng;
    int m_action = 0;
    Phase m_phase = Phase::Random;
    int m_phaseLeft = 0;
    int m_entriesWanted = 1; // ManyDatasets: entries to make before the next Store
    bool m_retyped = false;  // ManyDatasets: the mean was just typed anew

    Model m_model;
    std::unique_ptr<core::DataStore> m_before;   // the store before the action
    std::unique_ptr<core::DataStore> m_expected; // the store the model expects after it
    std::string m_lastOutput;                    // grOutputString as last seen

    std::vector<ExpectedMessage> m_expectedMessages; // this action's
    qsizetype m_messagesSeen = 0;
    int m_quitsExpected = 0;
    int m_saveQuestionsExpected = 0;
    qsizetype m_fileDialogsExpected = 0;
    std::vector<std::pair<QString, QByteArray>> m_filesToCheck; // path and expected bytes
    bool m_refusal = false;                                     // the action must leave the store as it was
    bool m_entryAccepted = false; // the action added an entry to the open dataset
    // The two-variable calculation the action should make: its inputs as read and the reference results.
    struct Calculation
    {
        std::array<double, 6> inputs{};
        std::array<long double, 12> reference{};
    };
    std::optional<Calculation> m_calculation;

    std::deque<QString> m_trail;

    // What the walk reached, for the summary.
    int m_entries = 0;
    int m_stores = 0;
    int m_calculations = 0;
    int m_notEntered = 0;
    int m_misread = 0;
    int m_numbersOnly = 0;
    int m_datasetFull = 0;
    int m_storeFull = 0;
    int m_nTooLarge = 0;
    int m_saves = 0;
    int m_quitCancels = 0;
    int m_prints = 0;
    int m_switches = 0;
    int m_decimalChanges = 0;
    int m_uncheckedCombined = 0;
    int m_uncheckedCalculations = 0;
};

} // namespace soak
