#include "jet/indexes/text_sort_codes.h"

#include <algorithm>

namespace morvik::jet {

TextSortCode textSortCode(char16_t unit)
{
    using detail::kTextSortRunCount;
    using detail::kTextSortRuns;
    // The last run whose first unit is not after `unit`; the first run starts at 0.
    const detail::TextSortRun* end = kTextSortRuns + kTextSortRunCount;
    const detail::TextSortRun* run =
        std::upper_bound(kTextSortRuns, end, unit,
                         [](char16_t u, const detail::TextSortRun& r) { return u < r.first; }) -
        1;

    TextSortCode code;
    code.kind = run->kind;
    code.inlineLength = run->inlineLength;
    uint32_t inlineCode = run->inlineLength ? run->inlineCode + (unit - run->first) : 0;
    for (int i = 0; i < run->inlineLength; ++i)
        code.inlineBytes[i] = uint8_t(inlineCode >> (8 * (run->inlineLength - 1 - i)));
    code.extraLength = run->extraLength;
    for (int i = 0; i < run->extraLength; ++i)
        code.extraBytes[i] = uint8_t(run->extraCode >> (8 * (run->extraLength - 1 - i)));
    code.flag = run->flag;
    return code;
}

}  // namespace morvik::jet
