#pragma once

// Jet compares object, column and index names without regard to the case of
// ASCII letters; other characters must match exactly.
#include <string>
#include <string_view>

namespace morvik::jet {

inline std::string foldedName(std::string_view name)
{
    std::string text(name);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

}  // namespace morvik::jet
