#pragma once

#include <QString>
#include <optional>

namespace morvik {

class Connection;

// What the user is told, once, on opening a database that another program has
// open, so that the connection only reads: "此数据库正由其他程序使用（…），只能查看",
// naming whom the other program's lock file names. Unset for any other connection.
std::optional<QString> inUseNotice(const Connection& cn);

}  // namespace morvik
