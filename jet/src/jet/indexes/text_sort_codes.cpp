/*
 * Picks the code table for a sort order and turns one UTF-16 code unit into its sort code. The
 * unit's run supplies the kind, the extra bytes and the flag, and the unit's distance from the
 * run's start is added to the inline code.
 */
#include "jet/indexes/text_sort_codes.h"

#include <algorithm>

namespace morvik::jet {
namespace {

const TextSortTable kGeneralLegacy{{detail::kGeneralLegacyRuns, detail::kGeneralLegacyRunCount}};
const TextSortTable kGeneral2010{{detail::kGeneral2010Runs, detail::kGeneral2010RunCount}};

}  // namespace

const TextSortTable* textSortTable(SortOrder order)
{
    // Only the General locale has tables here; within it the version picks the legacy or the 2010
    // table, and any other version gives nullptr.
    if (order.locale != kGeneralLegacySortOrder.locale)
        return nullptr;
    if (order.version == kGeneralLegacySortOrder.version)
        return &kGeneralLegacy;
    if (order.version == kGeneralSortOrder2010.version)
        return &kGeneral2010;
    return nullptr;
}

TextSortCode textSortCode(const TextSortTable& table, char16_t unit)
{
    // The last run whose first unit is not after `unit`; the first run starts at 0.
    auto after = std::upper_bound(table.runs.begin(), table.runs.end(), unit,
                                  [](char16_t u, const detail::TextSortRun& r) { return u < r.first; });
    // `upper_bound` returns the first run starting after `unit`, so the run before it is the one
    // containing `unit`. The table must not be empty.
    const detail::TextSortRun& run = *(after - 1);

    TextSortCode code;
    code.kind = run.kind;
    code.inlineLength = run.inlineLength;
    // For example, a run starting at 0x41 with inline code 0x0102 and length 2 gives unit 0x43 the
    // code 0x0104, emitted most significant byte first as 01 04.
    uint64_t inlineCode = run.inlineLength ? run.inlineCode + (unit - run.first) : 0;
    for (int i = 0; i < run.inlineLength; ++i)
        code.inlineBytes[i] = uint8_t(inlineCode >> (8 * (run.inlineLength - 1 - i)));
    code.extraLength = run.extraLength;
    for (int i = 0; i < run.extraLength; ++i)
        code.extraBytes[i] = uint8_t(run.extraCode >> (8 * (run.extraLength - 1 - i)));
    code.flag = run.flag;
    return code;
}

}  // namespace morvik::jet
