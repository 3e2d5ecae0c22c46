#include "dbconn/criteria_like.h"

#include <QList>

namespace morvik {

std::u32string foldedCharacters(const QString& text)
{
    const QList<uint> codes = text.toCaseFolded().toUcs4();
    return std::u32string(codes.begin(), codes.end());
}

LikePattern::LikePattern(const QString& pattern)
{
    const std::u32string chars = foldedCharacters(pattern);
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'[' && i + 2 < chars.size() && chars[i + 2] == U']') {
            elements_.push_back({Element::Kind::Character, chars[i + 1]});
            i += 2;
        } else if (c == U'*' || c == U'%') {
            // Runs of '*' match what one does; keeping one keeps matching linear.
            if (elements_.empty() || elements_.back().kind != Element::Kind::AnyRun)
                elements_.push_back({Element::Kind::AnyRun});
        } else if (c == U'?' || c == U'_') {
            elements_.push_back({Element::Kind::AnyOne});
        } else {
            elements_.push_back({Element::Kind::Character, c});
        }
    }
}

// Greedy matching that returns only to the latest any-run: when a later part
// fails, letting an earlier run take more characters cannot help, so the time
// stays within pattern length times text length.
bool LikePattern::matches(const QString& text) const
{
    const std::u32string chars = foldedCharacters(text);
    const size_t patternLength = elements_.size();
    size_t p = 0;
    size_t t = 0;
    size_t runElement = patternLength;  // none yet
    size_t runTextStart = 0;
    while (t < chars.size()) {
        if (p < patternLength && elements_[p].kind == Element::Kind::AnyRun) {
            runElement = p++;
            runTextStart = t;
        } else if (p < patternLength && (elements_[p].kind == Element::Kind::AnyOne ||
                                         elements_[p].character == chars[t])) {
            ++p;
            ++t;
        } else if (runElement != patternLength) {
            p = runElement + 1;
            t = ++runTextStart;
        } else {
            return false;
        }
    }
    while (p < patternLength && elements_[p].kind == Element::Kind::AnyRun)
        ++p;
    return p == patternLength;
}

}  // namespace morvik
