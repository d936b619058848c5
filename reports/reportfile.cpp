#include "reports/reportfile.h"

#include "ui/filewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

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
    FileWriter writer(path);
    const auto refusal = [](FileWriter::Problem problem) {
        if (problem == FileWriter::Problem::Folder)
            return QStringLiteral("that is a folder, not a file.");
        return QStringLiteral(
            "that is not an ordinary file but a pipe, device or socket; nothing was written.");
    };
    if (const FileWriter::Problem problem = writer.check(); problem != FileWriter::Problem::None)
        return refusal(problem);

    // Through a link, the new file is made in the folder of the file linked to, and that folder is named:
    // "the folder" would read as the link's own.
    const QFileInfo chosen(path);
    const QFileInfo target = writer.target();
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

    const QByteArray bytes = QByteArray::fromStdString(reports::FileHead(report.title) + report.body);
    switch (const FileWriter::Problem problem = writer.write(bytes)) {
    case FileWriter::Problem::None:
        return {};
    case FileWriter::Problem::Folder:
    case FileWriter::Problem::NotRegular:
    case FileWriter::Problem::Input: // a report has no inputs
        return refusal(problem);
    case FileWriter::Problem::Create:
        return SaveFailureReason(replacing ? SaveStep::CreateBesideExisting : SaveStep::CreateBesideNew,
                                 writer.error(), namedFolder, writer.errorString()) +
               unchanged;
    case FileWriter::Problem::Write:
        break;
    }
    return SaveFailureReason(SaveStep::Write, writer.error(), namedFolder, writer.errorString()) + unchanged;
}
