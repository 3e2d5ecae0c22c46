#include "jet/sql/design_runner.h"

#include "jet/default_value.h"
#include "jet/error.h"
#include "jet/schema_changes.h"

namespace morvik::jet::sql {

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

[[noreturn]] void notYet(const char* what)
{
    throw Error(ErrorKind::Unsupported, std::string(what) + " statements are not supported yet");
}

}  // namespace

void runDesignStatement(DatabaseEditor& editor, const DesignStatement& statement)
{
    const double now = currentJetTime();
    std::visit(Overloaded{
                   [&](const DropTable& drop) {
                       editor.applyChange(
                           [&](PageTransaction& pages) { dropTable(pages, editor.database(), drop.table, now); });
                   },
                   [&](const SetColumnDefault& change) {
                       editor.applyChange([&](PageTransaction& pages) {
                           setColumnDefault(pages, editor.database(), change.table, change.column,
                                            change.expression, now);
                       });
                   },
                   [](const CreateTable&) { notYet("CREATE TABLE"); },
                   [](const CreateIndex&) { notYet("CREATE INDEX"); },
                   [](const DropIndex&) { notYet("DROP INDEX"); },
               },
               statement);
}

}  // namespace morvik::jet::sql
