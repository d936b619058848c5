#pragma once

// Writes a text report to disk in one go.

#include "reporttext/reporttext.h"

#include <QString>

// Writes the title, the platform's native line ending and the body, as UTF-8 without a byte-order mark.
// The text goes to a new file next to the target that replaces it only once everything is written, so a
// failed save leaves an existing file byte for byte as it was; where no new file can be made there, the
// save fails. Only a regular file or a new name is written: a folder, pipe, device or socket is refused
// without being opened. A link is followed to its file, whose folder takes the new file and is named when
// it refuses. Returns an empty string on success, otherwise the reason as a sentence for the user.
QString WriteReportFile(const QString &path, const reports::ReportText &report);

// Where a save stopped.
enum class SaveStep {
    CreateBesideNew,      // making the file, where no file of that name exists yet
    CreateBesideExisting, // making the new file that is to replace an existing one
    Write,                // writing the new file or putting it in place
};

// Why a save failed, as a sentence for the user, from the step and the errno it left; qtReason (the file's
// errorString()) where no better words exist. A non-empty folder is named in the sentences about the
// folder: the one the file goes into when the chosen name is a link to another folder.
QString SaveFailureReason(SaveStep step, int error, const QString &folder, const QString &qtReason);
