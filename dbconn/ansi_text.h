#pragma once

#include <QString>
#include <string>

namespace morvik {

// Text a Windows program wrote in its ANSI code page, as names in Access's
// lock files are. The code page is not recorded: text that reads as UTF-8 is
// taken as such (our own records, plain ASCII), else as GBK, the code page of
// the Chinese Windows this program's users run Access on.
QString ansiText(const std::string& bytes);

}  // namespace morvik
