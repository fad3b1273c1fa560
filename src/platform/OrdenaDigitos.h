#pragma once
// A stable sort of 64-bit keys by a range of their bits, digit by digit.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vorn::platform {

// Sorts `chaves` by their bits from `desde` up to `ate`, keys equal there
// kept in the order they come: one pass over the keys for each 11 bits, from
// the lowest, none for a digit that all keys share.
inline void ordenaPorDigitos(std::vector<std::uint64_t>& chaves, int desde, int ate)
{
    constexpr int DIGITO = 11;
    constexpr std::size_t BASE = std::size_t(1) << DIGITO;
    std::vector<std::uint64_t> outras(chaves.size());
    for (int desvio = desde; desvio < ate; desvio += DIGITO) {
        std::array<std::uint32_t, BASE> onde{};
        for (const std::uint64_t c : chaves) ++onde[(c >> desvio) & (BASE - 1)];
        if (std::find(onde.begin(), onde.end(), std::uint32_t(chaves.size())) != onde.end()) continue;
        std::uint32_t soma = 0;
        for (std::uint32_t& o : onde) soma += std::exchange(o, soma);
        for (const std::uint64_t c : chaves) outras[onde[(c >> desvio) & (BASE - 1)]++] = c;
        chaves.swap(outras);
    }
}

} // namespace vorn::platform
