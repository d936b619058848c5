#include "ui/filewriter.h"

#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// QIODevice::write may take fewer bytes than offered and report no error, as a QFileDevice does when
// the disk fills up part-way: the rest is offered again, and the write that then fails says why.
bool WriteAll(QIODevice &device, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

} // namespace

FileWriter::FileWriter(QString path, QStringList inputs)
    : m_path(std::move(path)), m_inputs(std::move(inputs))
{
}

QFileInfo FileWriter::target() const
{
    // Up to 127 links in a row, as QSaveFile follows them.
    QFileInfo info(m_path);
    for (int depth = 0; depth < 127 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? QFileInfo(m_path) : info;
}

FileWriter::Problem FileWriter::check() const
{
    // QFileInfo follows links. Nothing is opened: opening a pipe nobody reads would block for ever, and
    // QSaveFile would replace a pipe, device or socket by a regular file.
    const QFileInfo chosen(m_path);
    if (chosen.isDir())
        return Problem::Folder;
    if (!chosen.exists())
        return Problem::None;
    if (!chosen.isFile())
        return Problem::NotRegular;
    for (const QString &input : m_inputs) {
        std::error_code error; // an input that is gone is not the target
        if (std::filesystem::equivalent(QFileInfo(input).filesystemFilePath(), chosen.filesystemFilePath(),
                                        error))
            return Problem::Input;
    }
    return Problem::None;
}

FileWriter::Problem FileWriter::probe()
{
    m_error = 0;
    m_errorString.clear();
    if (const Problem refused = check(); refused != Problem::None)
        return refused;
    QSaveFile file(m_path); // removes its new file when it goes, uncommitted
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed(Problem::Create, file);
    return Problem::None;
}

FileWriter::Problem FileWriter::write(QByteArrayView bytes)
{
    QSaveFile file; // no direct-write fallback: it is off unless asked for
    return write(file, bytes);
}

FileWriter::Problem FileWriter::write(QSaveFile &file, QByteArrayView bytes)
{
    m_error = 0;
    m_errorString.clear();
    if (const Problem refused = check(); refused != Problem::None)
        return refused;
    file.setFileName(m_path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return failed(Problem::Create, file);
    errno = 0;
    // The explicit flush: commit() overlooks a write that fails while it flushes, and would put a
    // truncated file in place.
    if (!WriteAll(file, bytes) || !file.flush()) {
        failed(Problem::Write, file);
        // After cancelWriting(), commit() removes the new file at once.
        file.cancelWriting();
        file.commit();
        return Problem::Write;
    }
    errno = 0;
    if (!file.commit())
        return failed(Problem::Write, file);
    return Problem::None;
}

FileWriter::Problem FileWriter::failed(Problem problem, const QSaveFile &file)
{
    m_error = errno; // first, before anything else can change it
    m_errorString = file.errorString();
    return problem;
}
