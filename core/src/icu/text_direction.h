#pragma once

#include <cstddef>
#include <string_view>

// Where a long text can be cut so that the characters before the cut keep the direction
// the bidirectional algorithm gives them in the whole text. UTF-8 in; safe from any thread.
namespace lumograph::unicode {

// Whether the text holds a right-to-left character (R, AL or AN) or an explicit
// directional formatting character. Without one, every character of the text runs left
// to right, whatever follows.
bool hasRightToLeft(std::string_view utf8);

// The first offset at or after `from` that ends a strongly directed character (class L,
// R or AL). Before such a character no neutral or weak character waits for what follows,
// and a paragraph that has one has its direction, so a text cut there orders and places
// its characters as the whole text does. The text's size when there is none.
std::size_t afterStrongCharacter(std::string_view utf8, std::size_t from);

}  // namespace lumograph::unicode
