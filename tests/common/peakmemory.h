#pragma once

// A process's peak resident memory, to show that a large input is read in bounded memory.

#include <QByteArray>
#include <QFile>
#include <QString>

// The most memory the process has held so far, in KiB (VmHWM in /proc), or -1 when /proc does not tell.
// process: a process id, or "self".
inline qint64 PeakMemoryKiB(const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
