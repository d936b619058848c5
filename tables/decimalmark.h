#pragma once

// Which mark is the decimal one, decided for a whole text from its numbers, never guessed for a field:
// a number shows the mark only where the two readings differ and just one of them is a number, or where
// the separator rules one out ("1,234" in a file of semicolons is a decimal). Until one does, rows whose
// numbers read either way are held back by the caller; a text that ends undecided is refused.

#include "tables/numberfield.h"
#include "tables/tablereader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tables {

class MarkDecision
{
public:
    explicit MarkDecision(MarkRule rule);

    std::optional<DecimalMark> mark() const { return m_mark; }
    // The mark was found in the numbers, not given by an option.
    bool inferred() const { return m_rule == MarkRule::Detect && m_mark.has_value(); }

    // A number field (ExamineNumber's kind Number) of line `line`, in a text separated by `separator`.
    // Once the mark is decided, throws ReadError when the field does not read with it. Returns true when
    // the field reads either way and so leaves the mark open.
    bool observe(const FieldNumber &number, std::string_view text, std::size_t field, std::int64_t line,
                 char separator);
    // Throws ReadError when a field seen before the mark was decided does not read with it.
    void check(const FieldNumber &number, std::string_view text, std::size_t field, std::int64_t line) const;

    // The refusal for a text that ended with the mark open, naming its first open field.
    ReadError openError() const;
    // The held rows were read: the next open field is the first again.
    void forgetOpen() { m_openLine = 0; }

private:
    MarkRule m_rule;
    std::optional<DecimalMark> m_mark;
    std::int64_t m_markLine = 0; // the field that decided it, for a message
    std::string m_markText;
    std::int64_t m_openLine = 0; // the first field that left it open
    std::size_t m_openField = 0;
    std::string m_openText;
};

} // namespace tables
