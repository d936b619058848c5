#pragma once

// Writes a file whole or not at all, for Save as text and the command line's plot. The bytes go to a new
// file next to the target (QSaveFile) that replaces it only once every write and the flush have succeeded,
// so a failure leaves an existing file byte for byte as it was and no new file behind. Only a regular file
// or a new name is written: a folder, pipe, device or socket, or a link to one, is refused without being
// opened, and so is a file the caller reads from. A link to a regular file writes the file it points to
// and stays a link.

#include <QByteArrayView>
#include <QFileInfo>
#include <QString>
#include <QStringList>

class QSaveFile;

class FileWriter
{
public:
    enum class Problem {
        None,
        Folder,     // the name is a folder
        NotRegular, // a pipe, device or socket, directly or through links
        Input,      // the file is one of the inputs (the same device and inode)
        Create,     // no new file could be made next to the target
        Write,      // a write, the flush or putting the new file in place failed
    };

    // `inputs`: files the caller reads, which must not be written over; a link or another name of one is
    // caught too.
    explicit FileWriter(QString path, QStringList inputs = {});

    // The file that is really written: the name with its links followed, as QSaveFile follows them.
    QFileInfo target() const;

    // What refuses the name, found without writing anything; Problem::None when it may be written.
    Problem check() const;

    // check(), then makes a new file next to the target and removes it again: what would stop write() at
    // its start, found out beforehand with nothing changed.
    Problem probe();

    // Checks the name, then writes `bytes` in its place.
    Problem write(QByteArrayView bytes);
    // The same through `file`, which the writer names and opens: for a QSaveFile that fails on purpose.
    Problem write(QSaveFile &file, QByteArrayView bytes);

    // After Create or Write: the errno the failed step left (0 where the system gave none) and Qt's words.
    int error() const { return m_error; }
    QString errorString() const { return m_errorString; }

private:
    Problem failed(Problem problem, const QSaveFile &file);

    QString m_path;
    QStringList m_inputs;
    int m_error = 0;
    QString m_errorString;
};
