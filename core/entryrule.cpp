#include "core/entryrule.h"

namespace core {

bool AcceptsLastCharacter(char32_t last)
{
    if (last == U'.' || last == U'\r')
        return true;
    // Every character that is not an ASCII digit, letters with accents and "±" included, is refused.
    return last >= U'0' && last <= U'9';
}

} // namespace core
