#include "jet/storage/rc4.h"

#include <array>
#include <utility>

namespace morvik::jet {

void rc4Apply(std::span<const uint8_t> key, std::span<uint8_t> data)
{
    std::array<uint8_t, 256> state;
    for (int i = 0; i < 256; ++i)
        state[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + state[i] + key[i % key.size()]);
        std::swap(state[i], state[j]);
    }
    uint8_t x = 0, y = 0;
    for (uint8_t& byte : data) {
        x = uint8_t(x + 1);
        y = uint8_t(y + state[x]);
        std::swap(state[x], state[y]);
        byte ^= state[uint8_t(state[x] + state[y])];
    }
}

}  // namespace morvik::jet
