#include "reports/reportfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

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

// The file a save really writes: the chosen name with its symbolic links followed as QSaveFile follows
// them (up to 127 in a row), so that a message names the folder that refused, not the link's.
QFileInfo FinalTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 127 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? QFileInfo(path) : info;
}

} // namespace

QString SaveFailureReason(SaveStep step, int error, const QString &folder, const QString &qtReason)
{
    const QString theFolder = folder.isEmpty()
                                  ? QStringLiteral("the folder")
                                  : QStringLiteral("the folder \"%1\"").arg(QDir::toNativeSeparators(folder));
    switch (error) {
    case EACCES:
    case EPERM:
        if (step == SaveStep::CreateBesideExisting)
            return theFolder +
                   QStringLiteral(" does not allow new files, and the existing file is only replaced "
                                  "by a complete new file written next to it.");
        if (step == SaveStep::CreateBesideNew)
            return theFolder + QStringLiteral(" does not allow new files.");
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
        return theFolder + QStringLiteral(" does not exist.");
    default:
        break;
    }
    if (qtReason.isEmpty() || qtReason == QLatin1String("Unknown error"))
        return QStringLiteral("the file could not be written.");
    return qtReason + u'.';
}

QString WriteReportFile(const QString &path, const reports::ReportText &report)
{
    // Only a regular file or a new one: opening a pipe nobody reads would block for ever, and a device or
    // socket is no place for a report.
    const QFileInfo chosen(path);
    if (chosen.isDir())
        return QStringLiteral("that is a folder, not a file.");
    if (chosen.exists() && !chosen.isFile())
        return QStringLiteral(
            "that is not an ordinary file but a pipe, device or socket; nothing was written.");

    // Through a link, the new file is made in the folder of the file linked to, and that folder is named:
    // "the folder" would read as the link's own.
    const QFileInfo target = FinalTarget(path);
    const QFileInfo folder(target.absolutePath());
    const QString namedFolder = QDir::cleanPath(folder.filePath()) == QDir::cleanPath(chosen.absolutePath())
                                    ? QString()
                                    : folder.filePath();
    if (!folder.exists())
        return SaveFailureReason(SaveStep::CreateBesideNew, ENOENT, namedFolder, QString());
    if (!folder.isDir())
        return QStringLiteral("\"%1\" is not a folder.").arg(QDir::toNativeSeparators(folder.filePath()));

    // An existing file is only ever replaced whole, by renaming a complete new file over it, so a failed
    // save leaves it as it was. Where no new file can be made next to it, the save fails rather than
    // overwrite it in place.
    const bool replacing = target.exists();
    const QString unchanged =
        replacing ? QStringLiteral(" The existing file was left unchanged.") : QString();
    if (replacing && !target.isWritable()) {
        // A file on a read-only disk looks write-protected too, but changing its permissions would not help.
        if (QStorageInfo(folder.absoluteFilePath()).isReadOnly())
            return SaveFailureReason(SaveStep::Write, EROFS, namedFolder, QString()) + unchanged;
        return QStringLiteral("the file is write-protected.") + unchanged;
    }

    QSaveFile file(path); // no direct-write fallback: it is off unless asked for
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        return SaveFailureReason(replacing ? SaveStep::CreateBesideExisting : SaveStep::CreateBesideNew,
                                 error, namedFolder, file.errorString()) +
               unchanged;
    }
    errno = 0;
    if (!WriteAll(file, report)) {
        // The temporary file goes with `file`, uncommitted.
        return SaveFailureReason(SaveStep::Write, errno, namedFolder, file.errorString()) + unchanged;
    }
    errno = 0;
    if (!file.commit())
        return SaveFailureReason(SaveStep::Write, errno, namedFolder, file.errorString()) + unchanged;
    return {};
}
