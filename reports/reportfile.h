#pragma once

// Writes a text report to disk in one go.

#include "reports/reporttext.h"

#include <QString>

// Writes the title, the platform's native line ending and the body, as UTF-8 without a byte-order mark.
// The text goes to a temporary file that replaces the target only once everything is written, so a failed
// save leaves an existing file as it was; in a folder that allows no new files an existing, writable file
// is overwritten in place instead. Returns an empty string on success, otherwise the reason.
QString WriteReportFile(const QString &path, const reports::ReportText &report);
