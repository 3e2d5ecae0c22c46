// The tables an ACE file has besides the Jet provider's four: those of
// complex columns, Access's own storage and navigation pane and, from
// Access 2010, MSysResources with the flat table of its attachment column.
#pragma once

#include <vector>

#include "jet/schema/new_database/system_tables.h"

namespace morvik::jet {

void addAceSystemTables(std::vector<SystemTable>& tables, const FileFormat& format, SortOrder sortOrder,
                        const NewNames& names);

// The complex id of MSysResources' attachment column: the first complex
// column of a new file, numbered by MSysComplexColumns' autonumber.
inline constexpr int32_t kResourcesComplexId = 1;
inline constexpr const char* kResourcesTable = "MSysResources";
inline constexpr const char* kAttachmentTemplate = "MSysComplexType_Attachment";
inline constexpr const char* kComplexColumnsTable = "MSysComplexColumns";

// The name of the hidden table that holds MSysResources' attachments.
std::string resourcesFlatTableName(const NewNames& names);

}  // namespace morvik::jet
