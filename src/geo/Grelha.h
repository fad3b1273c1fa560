#pragma once
// Uniform grid over boxes, for the point lookups of the geo layers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vorn {

// Uniform grid over closed boxes; a point's candidates come in item order.
// Its size grows linearly with the boxes, however much they overlap: a grid
// whose cells would hold too many entries is made coarser.
class Grelha {
public:
    struct Caixa {
        double x0, x1, y0, y1;
    };

    // Most cell entries a box may add on average before the grid is made coarser.
    static constexpr std::size_t ENTRADAS_POR_CAIXA = 32;

    // Cell or band of a value: (v - origem) * inverso cut to a whole number,
    // monotone in v and clamped to [0, n - 1] (a NaN gives 0).
    static int celula(double v, double origem, double inverso, int n)
    {
        const double t = (v - origem) * inverso;
        if (!(t >= 0)) return 0;
        return t >= n ? n - 1 : std::min(int(t), n - 1);
    }

    // Items are the boxes' indexes; about alvoPorCelula bounded boxes a cell.
    // A box with a NaN side or a side the wrong way round holds no point; one
    // with an infinite side is a candidate wherever its sides allow.
    void constroi(const std::vector<Caixa>& caixas, double alvoPorCelula)
    {
        if (caixas.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("Grelha: demasiadas caixas");
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        std::size_t finitas = 0;
        for (const Caixa& c : caixas)
            if (finita(c) && c.x0 <= c.x1 && c.y0 <= c.y1) {
                ++finitas;
                x0 = std::min(x0, c.x0);
                x1 = std::max(x1, c.x1);
                y0 = std::min(y0, c.y0);
                y1 = std::max(y1, c.y1);
            }
        gx0 = x0;
        gx1 = x1;
        gy0 = y0;
        gy1 = y1;
        nx = ny = 0;
        inicio.assign(1, 0);
        itens.clear();
        ilimitadas.clear();
        for (std::uint32_t i = 0; i < caixas.size(); ++i) {
            const Caixa& c = caixas[i];
            if (c.x0 <= c.x1 && c.y0 <= c.y1 && !finita(c)) ilimitadas.push_back({c, i});
        }
        if (finitas > 0) {
            const double w = x1 - x0, h = y1 - y0;
            const double alvo = std::max(1.0, double(finitas) / alvoPorCelula);
            if (w > 0 && h > 0) {
                const double lado = std::sqrt(w * h / alvo);
                nx = int(std::clamp(std::ceil(w / lado), 1.0, 4096.0));
                ny = int(std::clamp(std::ceil(h / lado), 1.0, 4096.0));
            } else {
                nx = w > 0 ? int(std::clamp(alvo, 1.0, 4096.0)) : 1;
                ny = h > 0 ? int(std::clamp(alvo, 1.0, 4096.0)) : 1;
            }
            // Coarser until the entries stay within a fixed number per box
            // and are counted in 32 bits (a 1 x 1 grid holds each box once).
            const std::size_t limite =
                std::min<std::size_t>(ENTRADAS_POR_CAIXA * finitas, std::numeric_limits<std::uint32_t>::max());
            while ((nx > 1 || ny > 1) && entradas(caixas, w, h) > limite) {
                nx = (nx + 1) / 2;
                ny = (ny + 1) / 2;
            }
            ix = w > 0 ? nx / w : 0;
            iy = h > 0 ? ny / h : 0;
        }
        std::vector<std::uint32_t> conta(std::size_t(nx) * std::size_t(ny) + 1, 0);
        auto percorre = [&](auto&& f) {
            for (std::uint32_t i = 0; i < caixas.size(); ++i) {
                const Caixa& c = caixas[i];
                if (nx == 0 || !finita(c) || !(c.x0 <= c.x1 && c.y0 <= c.y1)) continue;
                const int c0 = celula(c.x0, gx0, ix, nx), c1 = celula(c.x1, gx0, ix, nx);
                const int l0 = celula(c.y0, gy0, iy, ny), l1 = celula(c.y1, gy0, iy, ny);
                for (int l = l0; l <= l1; ++l)
                    for (int k = c0; k <= c1; ++k) f(std::size_t(l) * std::size_t(nx) + std::size_t(k), i);
            }
        };
        percorre([&](std::size_t cel, std::uint32_t) { ++conta[cel + 1]; });
        for (std::size_t c = 1; c < conta.size(); ++c) conta[c] += conta[c - 1];
        itens.resize(conta.back());
        percorre([&](std::size_t cel, std::uint32_t i) { itens[conta[cel]++] = i; });
        // Each cell's count now ends where the next one starts.
        std::copy_backward(conta.begin(), conta.end() - 1, conta.end());
        conta[0] = 0;
        inicio = std::move(conta);
    }

    // Items whose cell holds (x, y), merged in item order with the unbounded
    // ones whose sides hold it; f returns true to stop.
    template <class F>
    void candidatos(double x, double y, F&& f) const
    {
        const std::uint32_t* a = nullptr;
        const std::uint32_t* aFim = nullptr;
        if (nx > 0 && x >= gx0 && x <= gx1 && y >= gy0 && y <= gy1) {
            const std::size_t c =
                std::size_t(celula(y, gy0, iy, ny)) * std::size_t(nx) + std::size_t(celula(x, gx0, ix, nx));
            a = itens.data() + inicio[c];
            aFim = itens.data() + inicio[c + 1];
        }
        auto b = ilimitadas.begin();
        const auto bFim = ilimitadas.end();
        auto proximaIlimitada = [&] {
            while (b != bFim && !(x >= b->caixa.x0 && x <= b->caixa.x1 && y >= b->caixa.y0 && y <= b->caixa.y1)) ++b;
        };
        proximaIlimitada();
        while (a != aFim || b != bFim) {
            if (b == bFim || (a != aFim && *a < b->item)) {
                if (f(*a++)) return;
            } else {
                if (f((b++)->item)) return;
                proximaIlimitada();
            }
        }
    }

    // Every item of the cells that meet the rectangle (points: each once),
    // then the unbounded ones.
    template <class F>
    void noRectangulo(double x0, double x1, double y0, double y1, F&& f) const
    {
        if (nx > 0 && !(x1 < gx0 || x0 > gx1 || y1 < gy0 || y0 > gy1)) {
            const int c0 = celula(std::max(x0, gx0), gx0, ix, nx), c1 = celula(std::min(x1, gx1), gx0, ix, nx);
            const int l0 = celula(std::max(y0, gy0), gy0, iy, ny), l1 = celula(std::min(y1, gy1), gy0, iy, ny);
            for (int l = l0; l <= l1; ++l)
                for (int c = c0; c <= c1; ++c) {
                    const std::size_t cel = std::size_t(l) * std::size_t(nx) + std::size_t(c);
                    for (std::size_t k = inicio[cel]; k < inicio[cel + 1]; ++k) f(itens[k]);
                }
        }
        for (const Ilimitada& u : ilimitadas) f(u.item);
    }

    // Bytes the grid holds.
    std::size_t bytes() const
    {
        return inicio.size() * sizeof(std::uint32_t) + itens.size() * sizeof(std::uint32_t)
               + ilimitadas.size() * sizeof(Ilimitada);
    }

private:
    struct Ilimitada {
        Caixa caixa;
        std::uint32_t item;
    };

    static bool finita(const Caixa& c)
    {
        return std::isfinite(c.x0) && std::isfinite(c.x1) && std::isfinite(c.y0) && std::isfinite(c.y1);
    }

    // Cell entries of the finite boxes on an nx x ny grid of the extent.
    std::size_t entradas(const std::vector<Caixa>& caixas, double w, double h) const
    {
        const double jx = w > 0 ? nx / w : 0, jy = h > 0 ? ny / h : 0;
        std::size_t total = 0;
        for (const Caixa& c : caixas) {
            if (!finita(c) || !(c.x0 <= c.x1 && c.y0 <= c.y1)) continue;
            const std::size_t colunas = std::size_t(celula(c.x1, gx0, jx, nx) - celula(c.x0, gx0, jx, nx)) + 1;
            const std::size_t linhas = std::size_t(celula(c.y1, gy0, jy, ny) - celula(c.y0, gy0, jy, ny)) + 1;
            total += colunas * linhas;
        }
        return total;
    }

    double gx0 = 0, gx1 = -1, gy0 = 0, gy1 = -1, ix = 0, iy = 0;
    int nx = 0, ny = 0;
    std::vector<std::uint32_t> inicio{0};
    std::vector<std::uint32_t> itens;
    std::vector<Ilimitada> ilimitadas; // boxes with an infinite side, in item order
};

} // namespace vorn
