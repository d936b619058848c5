#include "reports/reportfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string_view>

namespace {

// What a text stream appends to a line by default on this platform.
#ifdef Q_OS_WIN
constexpr std::string_view kNativeLineEnding = "\r\n";
#else
constexpr std::string_view kNativeLineEnding = "\n";
#endif

// Writes everything and pushes it out of Qt's buffer. The explicit flush matters: QSaveFile::commit()
// overlooks a write that fails while it flushes, and would put a truncated file in place.
bool WriteAll(QFileDevice &file, const reports::ReportText &report)
{
    for (const std::string_view part :
         {std::string_view(report.title), kNativeLineEnding, std::string_view(report.body)}) {
        const auto size = static_cast<qint64>(part.size());
        if (size > 0 && file.write(part.data(), size) != size)
            return false;
    }
    return file.flush();
}

// A device or pipe (/dev/full, a FIFO) cannot be replaced by renaming a temporary file over it, and
// where we may create files next to it (as root in /dev) QSaveFile would swap the device for a regular
// file. Such targets are written directly.
QString WriteSpecialFile(const QString &path, const reports::ReportText &report)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!WriteAll(file, report))
        return file.errorString();
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

} // namespace

QString WriteReportFile(const QString &path, const reports::ReportText &report)
{
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir())
        return WriteSpecialFile(path, report);

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (!WriteAll(file, report)) {
        const QString reason = file.errorString();
        file.cancelWriting(); // commit() now discards the temporary file
        file.commit();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
