#include "tables/fieldexcerpt.h"

namespace tables {

std::string FieldExcerpt(std::string_view text)
{
    std::string excerpt;
    std::size_t characters = 0;
    std::size_t k = 0;
    for (; k < text.size() && characters < kExcerptCharacters; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80)
            ++characters;
        excerpt += c < ' ' || c == 0x7F ? '?' : static_cast<char>(c);
    }
    // The rest of the last character's bytes.
    while (k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
        excerpt += text[k++];
    if (k < text.size())
        excerpt += "\u2026";
    return excerpt;
}

std::string QuotedExcerpt(std::string_view text)
{
    // Appended rather than `"\"" + excerpt + "\""`, which GCC 12 at -O3 warns about (-Wrestrict) wrongly.
    std::string quoted(1, '"');
    quoted += FieldExcerpt(text);
    quoted += '"';
    return quoted;
}

} // namespace tables
