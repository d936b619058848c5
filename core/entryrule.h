#pragma once

namespace core {

// The numbers-only entry rule: a text is accepted when it is empty or when its last character is a
// digit, a "." or a carriage return. Only the last character counts.
bool AcceptsLastCharacter(char32_t last);

} // namespace core
