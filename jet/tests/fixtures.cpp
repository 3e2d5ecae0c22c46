#include "fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace morvik::jet::testing {

std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(MORVIK_FIXTURES_DIR) / name;
}

std::vector<uint8_t> fixtureBytes(const std::string& name)
{
    std::ifstream in(fixture(name), std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace morvik::jet::testing
