// Access to the fixture databases. Tests read them, or copies of their bytes;
// the files themselves are never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvik::jet::testing {

std::filesystem::path fixture(const std::string& name);
std::vector<uint8_t> fixtureBytes(const std::string& name);

}  // namespace morvik::jet::testing
