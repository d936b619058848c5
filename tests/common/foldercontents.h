#pragma once

// What a folder holds, to show that a write left it whole or untouched.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// Every entry of the folder: a regular file with its bytes, anything else by what it is (a pipe or device
// is not opened).
inline QMap<QString, QByteArray> FolderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QFileInfo info(dir.filePath(name));
        if (info.isSymLink())
            contents.insert(name, "(a link to " + QFile::encodeName(info.symLinkTarget()) + ")");
        else if (info.isDir())
            contents.insert(name, "(a folder)");
        else if (!info.isFile())
            contents.insert(name, "(neither a file nor a folder)");
        else if (QFile file(info.filePath()); file.open(QIODevice::ReadOnly))
            contents.insert(name, file.readAll());
        else
            contents.insert(name, "(unreadable)");
    }
    return contents;
}
