// The numbers-only entry field under arbitrary text changes: whatever is typed, pasted or set, the field
// ends up empty or ending in a digit, "." or a carriage return, with at most one message per change.
#include "core/entryrule.h"
#include "ui/userdialogs.h"
#include "windows/numbersonlyeditfield.h"

#include <QApplication>
#include <QPrinter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
struct CountingDialogs final : UserDialogs
{
    int messages = 0;
    void showMessage(const QString &) override { ++messages; }
    SaveChoice askToSaveBeforeQuit(const QString &) override { return SaveChoice::Cancel; }
    std::optional<QString> chooseReportFile(const QString &) override { return std::nullopt; }
    bool confirmTable(const QString &, const QString &) override { return false; }
    bool runPageSetupDialog(QPrinter &) override { return false; }
    bool runPrintDialog(QPrinter &) override { return false; }
};

CountingDialogs *gDialogs = nullptr;
NumbersOnlyEditField *gField = nullptr;

[[noreturn]] void Broken(const char *what, const QString &text)
{
    std::fprintf(stderr, "property broken: %s (field text: %s)\n", what, qPrintable(text));
    std::abort();
}

bool Acceptable(const QString &text)
{
    if (text.isEmpty())
        return true;
    const auto points = text.right(2).toUcs4();
    return core::AcceptsLastCharacter(points.isEmpty() ? U'\0' : points.back());
}

void Check(int messagesBefore)
{
    const int shown = gDialogs->messages - messagesBefore;
    if (shown > 1)
        Broken("more than one message for one change", gField->text());
    if (!Acceptable(gField->text()))
        Broken("the field kept a refused last character", gField->text());
    if (shown == 1 && !gField->text().isEmpty())
        Broken("a refusal left text in the field", gField->text());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    gDialogs = new CountingDialogs;
    gField = new NumbersOnlyEditField(QStringLiteral("Mean"), *gDialogs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks how the text arrives; the rest is the text, in pieces separated by 0xFF.
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    int before = gDialogs->messages;
    gField->setText(QString());
    Check(before);
    for (const QByteArray &piece : bytes.split('\xff')) {
        const QString text = QString::fromUtf8(piece);
        before = gDialogs->messages;
        switch (mode % 3) {
        case 0: // set by the program
            gField->setText(text);
            break;
        case 1: // pasted or typed at the cursor
            gField->insert(text);
            break;
        default: // some text deleted, then the rest inserted
            gField->backspace();
            Check(before);
            before = gDialogs->messages;
            gField->insert(text);
            break;
        }
        Check(before);
    }
    return 0;
}
