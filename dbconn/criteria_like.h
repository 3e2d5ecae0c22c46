#pragma once

#include <QString>

#include <string>
#include <vector>

namespace morvik {

// Text with case differences removed, one element per character (so that a
// character outside the Basic Multilingual Plane is one character, not two).
std::u32string foldedCharacters(const QString& text);

// The pattern of LIKE. '*' and '%' stand for any run of characters, '?' and '_'
// for any one character, anywhere in the pattern; a character in brackets
// ([*], [_]) stands for itself. Letters match regardless of case.
class LikePattern {
public:
    LikePattern() = default;
    explicit LikePattern(const QString& pattern);

    bool matches(const QString& text) const;

private:
    struct Element {
        enum class Kind { AnyRun, AnyOne, Character };
        Kind kind;
        char32_t character = 0;
    };
    std::vector<Element> elements_;
};

}  // namespace morvik
