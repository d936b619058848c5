#include "reports/reportfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <string_view>

namespace {

// Writes everything and pushes it out of Qt's buffer. The explicit flush matters: QSaveFile::commit()
// overlooks a write that fails while it flushes, and would put a truncated file in place.
bool WriteAll(QFileDevice &file, const reports::ReportText &report)
{
    const std::string head = reports::FileHead(report.title);
    for (const std::string_view part : {std::string_view(head), std::string_view(report.body)}) {
        const auto size = static_cast<qint64>(part.size());
        if (size > 0 && file.write(part.data(), size) != size)
            return false;
    }
    return file.flush();
}

// Why a file operation failed, in words for the user, from the errno it left; Qt's own text where there
// is no better one.
QString Reason(int error, const QFileDevice &file, bool creatingInFolder)
{
    switch (error) {
    case EACCES:
    case EPERM:
        if (creatingInFolder)
            return QStringLiteral("the folder does not allow new files.");
        return QStringLiteral("permission was denied.");
    case ENOSPC:
        return QStringLiteral("the disk is full.");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("the disk quota is used up.");
#endif
    case EFBIG:
        return QStringLiteral("the file would be larger than the system allows.");
    case EROFS:
        return QStringLiteral("the disk is read-only.");
    case EIO:
        return QStringLiteral("the disk reported an input/output error.");
    case ENAMETOOLONG:
        return QStringLiteral("the file name is too long.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder does not exist.");
    default:
        break;
    }
    const QString qtReason = file.errorString();
    if (qtReason.isEmpty() || qtReason == QLatin1String("Unknown error"))
        return QStringLiteral("the file could not be written.");
    return qtReason + u'.';
}

} // namespace

QString WriteReportFile(const QString &path, const reports::ReportText &report)
{
    // Only a regular file or a new one: opening a pipe nobody reads would block for ever, and a device or
    // socket is no place for a report.
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("that is a folder, not a file.");
    if (target.exists() && !target.isFile())
        return QStringLiteral(
            "that is not an ordinary file but a pipe, device or socket; nothing was written.");
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("the folder does not exist.");
    if (!folder.isDir())
        return QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(folder.filePath()));

    // An existing file is only ever replaced whole, by renaming a complete new file over it, so a failed
    // save leaves it as it was. Where no new file can be made next to it, the save fails rather than
    // overwrite it in place.
    const bool replacing = target.exists();
    const QString unchanged =
        replacing ? QStringLiteral(" The existing file was left unchanged.") : QString();
    if (replacing && !target.isWritable())
        return QStringLiteral("the file is write-protected.") + unchanged;

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        if (replacing && (error == EACCES || error == EPERM))
            return QStringLiteral(
                       "the folder does not allow new files, and the existing file is only replaced "
                       "by a complete new file written next to it.") +
                   unchanged;
        return Reason(error, file, true) + unchanged;
    }
    errno = 0;
    if (!WriteAll(file, report)) {
        const QString reason = Reason(errno, file, false);
        file.cancelWriting(); // commit() now discards the temporary file
        file.commit();
        return reason + unchanged;
    }
    errno = 0;
    if (!file.commit())
        return Reason(errno, file, false) + unchanged;
    return {};
}
