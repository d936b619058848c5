#pragma once

// A pasted or dropped table read and checked on a thread of its own, so that its window keeps answering
// the keyboard, repainting and opening menus while a long table is read. The thread works on a copy of the
// data store and on the pasted text or the dropped file, nothing the window touches, and leaves a
// TablePlan; the question and the entering of the rows stay with the window, on the window's thread.

#include "windows/tablepaste.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace core {
struct DataStore;
}

class TableRead : public QThread
{
    Q_OBJECT

public:
    enum class From {
        Paste, // `input` is the pasted text
        Drop,  // `input` is the dropped file's path
    };

    // Reads once start() is called. `store` is copied here, on the caller's thread.
    TableRead(From from, const QString &input, TableTarget target, const core::DataStore &store,
              QObject *parent);
    // Cancels the read and waits for the thread.
    ~TableRead() override;

    // Stops the reading at the next line or row the reader comes to, and waits for the thread.
    void cancel();

    // What the table would do, once the thread has finished.
    TablePlan takePlan();

protected:
    void run() override;

private:
    const From m_from;
    const QString m_input;
    const TableTarget m_target;
    std::unique_ptr<core::DataStore> m_store;
    std::atomic<bool> m_cancel{false};
    TablePlan m_plan;
};
