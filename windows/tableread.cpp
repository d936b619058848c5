#include "windows/tableread.h"

#include "core/store.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

// The bytes of the dropped file at `path`, named `name` in messages, or why it is refused. Only a regular
// file is opened, and only kLargestTable bytes of it are read: a FIFO would hold the reading until
// something wrote to it, and a device may never end.
QString ReadDroppedFile(const QString &path, const QString &name, TableTarget target, QByteArray &bytes)
{
    const auto cannotRead = [&name](const QString &why) {
        return QStringLiteral("\u201C%1\u201D cannot be read: %2.").arg(name, why);
    };
    const auto systemError = [] { return QString::fromStdString(std::generic_category().message(errno)); };
    const QString notAFile = cannotRead(QStringLiteral("it is not a regular file"));
    const QByteArray encoded = QFile::encodeName(path);
    struct stat facts = {};
    if (::stat(encoded.constData(), &facts) != 0)
        return cannotRead(systemError());
    if (!S_ISREG(facts.st_mode))
        return notAFile;
    // Should a FIFO have taken the file's place since, opening does not wait for a writer, and fstat()
    // tells.
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return cannotRead(systemError());
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return cannotRead(file.errorString());
    }
    if (::fstat(descriptor, &facts) != 0)
        return cannotRead(systemError());
    if (!S_ISREG(facts.st_mode))
        return notAFile;
    if (facts.st_size > kLargestTable)
        return TableTooLargeText(target, name);
    // One byte more than the limit tells a file that grew meanwhile.
    bytes = file.read(kLargestTable + 1);
    if (file.error() != QFileDevice::NoError)
        return cannotRead(file.errorString());
    if (bytes.size() > kLargestTable)
        return TableTooLargeText(target, name);
    return {};
}

} // namespace

TableRead::TableRead(From from, const QString &input, TableTarget target, const core::DataStore &store,
                     QObject *parent)
    : QThread(parent), m_from(from), m_input(input), m_target(target),
      m_store(std::make_unique<core::DataStore>(store))
{
}

TableRead::~TableRead()
{
    cancel();
}

void TableRead::cancel()
{
    m_cancel.store(true);
    wait();
}

TablePlan TableRead::takePlan()
{
    wait(); // returns at once: finished() is emitted as run() ends
    return std::move(m_plan);
}

void TableRead::run()
{
    QByteArray bytes;
    QString source;
    if (m_from == From::Drop) {
        source = QFileInfo(m_input).fileName();
        if (const QString refusal = ReadDroppedFile(m_input, source, m_target, bytes); !refusal.isEmpty()) {
            m_plan.refusal = refusal;
            return;
        }
    } else if (m_input.size() > kLargestTable) {
        // Its UTF-8 is at least as long: refused before it is converted.
        m_plan.refusal = TableTooLargeText(m_target, source);
        return;
    } else {
        bytes = m_input.toUtf8();
    }
    if (m_cancel.load())
        return;
    m_plan = PlanTable(bytes, m_target, *m_store, source, &m_cancel);
}
