#pragma once
// Uniform grid over boxes, for the point lookups of the geo layers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace vorn {

// Uniform grid over closed boxes; a point's candidates come in item order.
class Grelha {
public:
    struct Caixa { double x0, x1, y0, y1; };

    // Cell or band of a value: (v - origem) * inverso cut to a whole number,
    // monotone in v and clamped to [0, n - 1] (a NaN gives 0).
    static int celula(double v, double origem, double inverso, int n)
    {
        const double t = (v - origem) * inverso;
        if (!(t >= 0))
            return 0;
        return t >= n ? n - 1 : std::min(int(t), n - 1);
    }

    // Items are the boxes' indexes; about alvoPorCelula bounded boxes a cell.
    // A box with a NaN side or a side the wrong way round holds no point.
    void constroi(const std::vector<Caixa>& caixas, double alvoPorCelula)
    {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        std::size_t finitas = 0;
        for (const Caixa& c : caixas)
            if (std::isfinite(c.x0) && std::isfinite(c.x1) && std::isfinite(c.y0) && std::isfinite(c.y1)
                && c.x0 <= c.x1 && c.y0 <= c.y1) {
                ++finitas;
                x0 = std::min(x0, c.x0); x1 = std::max(x1, c.x1);
                y0 = std::min(y0, c.y0); y1 = std::max(y1, c.y1);
            }
        gx0 = x0; gx1 = x1; gy0 = y0; gy1 = y1;
        nx = ny = 0;
        inicio.assign(1, 0);
        itens.clear();
        sempre.clear();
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
            ix = w > 0 ? nx / w : 0;
            iy = h > 0 ? ny / h : 0;
        }
        std::vector<std::uint32_t> conta(std::size_t(nx) * std::size_t(ny) + 1, 0);
        auto percorre = [&](auto&& f) {
            for (std::uint32_t i = 0; i < caixas.size(); ++i) {
                const Caixa& c = caixas[i];
                if (!(c.x0 <= c.x1 && c.y0 <= c.y1))
                    continue; // NaN (Null) or empty: never holds a point
                const bool finita = std::isfinite(c.x0) && std::isfinite(c.x1) && std::isfinite(c.y0)
                                    && std::isfinite(c.y1);
                if (!finita)
                    sempre.push_back(i);
                if (nx == 0 || c.x1 < gx0 || c.x0 > gx1 || c.y1 < gy0 || c.y0 > gy1)
                    continue;
                const int c0 = celula(std::max(c.x0, gx0), gx0, ix, nx), c1 = celula(std::min(c.x1, gx1), gx0, ix, nx);
                const int l0 = celula(std::max(c.y0, gy0), gy0, iy, ny), l1 = celula(std::min(c.y1, gy1), gy0, iy, ny);
                for (int l = l0; l <= l1; ++l)
                    for (int k = c0; k <= c1; ++k)
                        f(std::size_t(l) * std::size_t(nx) + std::size_t(k), i);
            }
        };
        percorre([&](std::size_t cel, std::uint32_t) { ++conta[cel + 1]; });
        for (std::size_t c = 1; c < conta.size(); ++c)
            conta[c] += conta[c - 1];
        inicio = conta;
        itens.resize(conta.back());
        sempre.clear();
        percorre([&](std::size_t cel, std::uint32_t i) { itens[conta[cel]++] = i; });
    }

    // Items whose cell holds (x, y), in item order, then the unbounded ones;
    // f returns true to stop.
    template <class F>
    void candidatos(double x, double y, F&& f) const
    {
        if (nx > 0 && x >= gx0 && x <= gx1 && y >= gy0 && y <= gy1) {
            const std::size_t c = std::size_t(celula(y, gy0, iy, ny)) * std::size_t(nx) + std::size_t(celula(x, gx0, ix, nx));
            for (std::uint32_t k = inicio[c]; k < inicio[c + 1]; ++k)
                if (f(itens[k]))
                    return;
        }
        for (std::uint32_t i : sempre)
            if (f(i))
                return;
    }

    // Every item of the cells that meet the rectangle (points: each once).
    template <class F>
    void noRectangulo(double x0, double x1, double y0, double y1, F&& f) const
    {
        if (nx > 0 && !(x1 < gx0 || x0 > gx1 || y1 < gy0 || y0 > gy1)) {
            const int c0 = celula(std::max(x0, gx0), gx0, ix, nx), c1 = celula(std::min(x1, gx1), gx0, ix, nx);
            const int l0 = celula(std::max(y0, gy0), gy0, iy, ny), l1 = celula(std::min(y1, gy1), gy0, iy, ny);
            for (int l = l0; l <= l1; ++l)
                for (int c = c0; c <= c1; ++c) {
                    const std::size_t cel = std::size_t(l) * std::size_t(nx) + std::size_t(c);
                    for (std::uint32_t k = inicio[cel]; k < inicio[cel + 1]; ++k)
                        f(itens[k]);
                }
        }
        for (std::uint32_t i : sempre)
            f(i);
    }

private:
    double gx0 = 0, gx1 = -1, gy0 = 0, gy1 = -1, ix = 0, iy = 0;
    int nx = 0, ny = 0;
    std::vector<std::uint32_t> inicio{0}, itens, sempre;
};

} // namespace vorn
