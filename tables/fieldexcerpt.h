#pragma once

// A field as a message quotes it: a field may be a megabyte long, and the message must still be one short
// line. The command line and the windows' paste messages quote with it, and so do the reader's own
// messages that name another field or a header.

#include <cstddef>
#include <string>
#include <string_view>

namespace tables {

inline constexpr std::size_t kExcerptCharacters = 40;

// The first kExcerptCharacters characters of the UTF-8 `text`, cut between characters, then "…" when there
// is more; control characters become "?".
std::string FieldExcerpt(std::string_view text);

// The excerpt in double quotes, as messages name a field, a header or a column.
std::string QuotedExcerpt(std::string_view text);

} // namespace tables
