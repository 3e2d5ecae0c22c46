// Carries out a parsed design statement on a database open for writing, as
// one operation: it reaches the file completely or not at all.
#pragma once

#include "jet/writing/database_editor.h"
#include "jet/sql/design_statement.h"

namespace morvik::jet::sql {

void runDesignStatement(DatabaseEditor& editor, const DesignStatement& statement);

}  // namespace morvik::jet::sql
