#pragma once

// Writes a text report to disk in one go.

#include "reports/reporttext.h"

#include <QString>

// Writes the title, the platform's native line ending and the body, as UTF-8 without a byte-order mark.
// The text goes to a new file next to the target that replaces it only once everything is written, so a
// failed save leaves an existing file byte for byte as it was; where no new file can be made there, the
// save fails. Only a regular file or a new name is written: a folder, pipe, device or socket is refused
// without being opened. Returns an empty string on success, otherwise the reason as a sentence for the
// user.
QString WriteReportFile(const QString &path, const reports::ReportText &report);
