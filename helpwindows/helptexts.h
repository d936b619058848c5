#pragma once

// The texts of the help windows, kept exactly as written, with a carriage return (character 13) ending each
// line and two of them between paragraphs. Windows turn each carriage return into a line break for display.

class QString;

QString CombHelpText();  // combining means and SEMs
QString RatioHelpText(); // ratios, products, sums and differences
QString UserGuideText(); // using the program; ends with the contact address

// The address that ends the user guide, set when the program is configured.
QString ContactEmail();

// A text as a QLabel shows it: every carriage return becomes a line feed.
QString DisplayText(const QString &text);
