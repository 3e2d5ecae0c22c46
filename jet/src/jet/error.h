// The one exception type of the file engine. Every refusal and every damaged
// structure the reader meets ends up here, with a kind a caller can switch on
// and a message that names the reason.
#pragma once

#include <stdexcept>
#include <string>

namespace morvik::jet {

enum class ErrorKind {
    Io,                  // the operating system refused to open or read the file
    Empty,               // the file has no bytes at all
    NotJetFile,          // not a Jet database (text, random bytes, another format)
    UnsupportedVersion,  // a Jet database, but not Jet 4 (Access 97, ACE .accdb)
    PasswordProtected,   // a database password is set; we do not open those
    Encrypted,           // the pages are encoded in a way we do not decode
    PasswordRequired,    // the pages are encrypted with a password, and none was given
    WrongPassword,       // the password given is not the one the pages are encrypted with
    Truncated,           // the file ends before a page the database refers to
    Corrupt,             // a structure inside the file is inconsistent
    NotFound,            // a table, column or object name that does not exist
    Unsupported,         // a valid construct this reader does not handle
};

const char* errorKindName(ErrorKind kind);

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message);
    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

}  // namespace morvik::jet
