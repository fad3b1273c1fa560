// Times the best second observers (every one of 300 synthetic lookout posts
// rated, the 369-column list filled) and the best observation zone (10 201
// grid points x 360 bearings, the 15-column list filled), each beside the
// cell-by-cell way: every table filled one crossing call per bearing, and the
// rows put into a QTreeWidget one cell at a time. The tables and the texts of
// both ways are compared.
#include "PastaBench.h"
#include "platform/NumText.h"
#include "sightings/ListaMelhores.h"
#include "sightings/MelhoresPV.h"
#include "sightings/TabelaRumos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPolygonF>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace vorn;
using bench::mediana;

namespace {

// A coarse outline of the mainland in Gauss-Militar metres.
const QPolygonF CONTINENTE({{120000, 570000}, {175000, 578000}, {232000, 556000}, {300000, 545000},
                            {345000, 478000}, {318000, 425000}, {300000, 330000}, {292000, 262000},
                            {280000, 198000}, {268000, 128000}, {250000, 60000},  {232000, 8000},
                            {120000, 8000},   {88000, 58000},   {102000, 150000}, {64000, 196000},
                            {98000, 282000},  {128000, 380000}, {142000, 478000}});

// 300 posts, denser in the wooded centre and north than in the south.
std::vector<sightings::PostoVigia> postosSinteticos()
{
    std::mt19937 g(2006);
    std::uniform_real_distribution<double> x(60000, 350000), y(0, 580000), u(0, 1);
    std::vector<sightings::PostoVigia> postos;
    while (postos.size() < 300) {
        const QPointF p(std::round(x(g)), std::round(y(g)) + 0.5 * (postos.size() % 2));
        if (!CONTINENTE.containsPoint(p, Qt::OddEvenFill)) continue;
        if (u(g) > 0.25 + 0.75 * p.y() / 580000) continue;
        const int distrito = 1 + static_cast<int>(p.y() / 580000 * 17);
        postos.push_back({QStringLiteral("PV%1-%2").arg(distrito, 2, 10, QChar('0')).arg(postos.size(), 3, 10, QChar('0')),
                          p.x(), p.y()});
    }
    return postos;
}

template <class F>
double tempo(F&& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The rows into the view's model in one go, as the main window fills it.
void enche(QTreeView& v, sightings::ListaMelhores& m, const std::vector<sightings::Coluna>& colunas,
           std::vector<sightings::LinhaLista> linhas)
{
    v.header()->setDefaultSectionSize(colunas.back().largura / 15);
    m.preenche(colunas, std::move(linhas));
}

// The cell-by-cell way: one item per row, one text per cell, into a list
// that shows them.
void encheCelula(QTreeWidget& l, const std::vector<sightings::Coluna>& colunas,
                 const std::vector<sightings::LinhaLista>& linhas)
{
    l.clear();
    l.setColumnCount(static_cast<int>(colunas.size()));
    QStringList cabecalhos;
    for (const auto& c : colunas) cabecalhos << c.cabecalho;
    l.setHeaderLabels(cabecalhos);
    for (const auto& linha : linhas) {
        auto* it = new QTreeWidgetItem(&l);
        for (int c = 0; c < linha.colunas(); ++c) it->setText(c, linha.celula(c).toString());
        if (linha.azul) it->setForeground(0, QColor(0, 0, 255));
    }
}

// The tables of every candidate filled one crossing call per bearing.
std::size_t tabelasPorChamada(const std::vector<QPointF>& candidatos, std::int32_t xB, std::int32_t yB,
                              const QString& rumo, std::vector<sightings::TabelaRumos>* guarda)
{
    std::size_t validas = 0;
    sightings::TabelaRumos t{};
    for (const QPointF& p : candidatos) {
        const std::int32_t x = roundHalfEven32(p.x()), y = roundHalfEven32(p.y());
        for (int i = 0; i < 360; ++i) {
            const sightings::Cruzamento c = sightings::testaCruzamento(x, y, i, xB, yB, rumo);
            t[i][1] = i;
            t[i][2] = c.valida;
            t[i][3] = c.km;
            validas += c.valida;
        }
        if (guarda) guarda->push_back(t);
    }
    return validas;
}

std::size_t tabelasEmLeque(const std::vector<QPointF>& candidatos, std::int32_t xB, std::int32_t yB,
                           const QString& rumo, std::vector<sightings::TabelaRumos>* guarda)
{
    std::size_t validas = 0;
    sightings::TabelaRumos t{};
    for (const QPointF& p : candidatos) {
        sightings::preencheTabelaRumos(t, roundHalfEven32(p.x()), roundHalfEven32(p.y()), xB, yB, rumo);
        for (int i = 0; i < 360; ++i) validas += t[i][2] == 1;
        if (guarda) guarda->push_back(t);
    }
    return validas;
}

bool mesmosTextos(const QTreeWidget& l, const std::vector<sightings::LinhaLista>& linhas)
{
    if (l.topLevelItemCount() != static_cast<int>(linhas.size())) return false;
    for (int i = 0; i < l.topLevelItemCount(); ++i)
        for (int c = 0; c < linhas[i].colunas(); ++c)
            if (l.topLevelItem(i)->text(c) != linhas[i].celula(c)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();

    const std::vector<sightings::PostoVigia> postos = postosSinteticos();
    // The detection of a post amid the others, and one due north.
    const sightings::PostoVigia& detector = postos[150];
    int falhas = 0;

    for (const QString& rumo : {QStringLiteral("63.7"), QStringLiteral("0")}) {
        const sightings::PrimeiraDeteccao d{detector.xx, detector.yy, rumo};
        const std::int32_t xB = roundHalfEven32(d.xx), yB = roundHalfEven32(d.yy);
        std::printf("300 posts, detection of %s at %s degrees\n", qPrintable(detector.indicativo), qPrintable(rumo));

        sightings::ListaMelhores modelo;
        QTreeView vista;
        vista.setUniformRowHeights(true);
        vista.setRootIsDecorated(false);
        vista.setModel(&modelo);
        vista.resize(373, 483);
        vista.show();
        QTreeWidget celulas;
        celulas.setUniformRowHeights(true);
        celulas.setRootIsDecorated(false);
        celulas.resize(373, 483);
        celulas.show();
        qapp.processEvents();

        // ---- best observers
        std::vector<QPointF> candidatos;
        for (const auto& p : postos) candidatos.emplace_back(p.xx, p.yy);
        const auto& colunasPV = sightings::colunasMelhoresPV();
        std::vector<double> pvTotal, pvCalculo, pvTabelas, pvPeerTabelas, pvPeerLista;
        sightings::MelhoresPV r;
        for (int volta = 0; volta < 15; ++volta) {
            pvTotal.push_back(tempo([&] {
                r = sightings::melhoresPV(d, postos, QString());
                enche(vista, modelo, colunasPV, std::move(r.linhas));
                qapp.processEvents();
            }));
            pvCalculo.push_back(tempo([&] { r = sightings::melhoresPV(d, postos, QString()); }));
            pvTabelas.push_back(tempo([&] { tabelasEmLeque(candidatos, xB, yB, rumo, nullptr); }));
            pvPeerTabelas.push_back(tempo([&] { tabelasPorChamada(candidatos, xB, yB, rumo, nullptr); }));
            pvPeerLista.push_back(tempo([&] {
                encheCelula(celulas, colunasPV, r.linhas);
                qapp.processEvents();
            }));
        }
        std::vector<sightings::TabelaRumos> a, b;
        tabelasEmLeque(candidatos, xB, yB, rumo, &a);
        tabelasPorChamada(candidatos, xB, yB, rumo, &b);
        if (a != b || !mesmosTextos(celulas, r.linhas) || modelo.rowCount() != 300) {
            std::fprintf(stderr, "best observers: the two ways differ\n");
            ++falhas;
        }
        std::printf("best observers, rated and listed: median %7.2f ms  (goal < 20 ms)\n", mediana(pvTotal));
        std::printf("  rating alone:                    median %7.2f ms\n", mediana(pvCalculo));
        std::printf("  tables, fan of 360 bearings:     median %7.2f ms | one call per bearing: %7.2f ms\n",
                    mediana(pvTabelas), mediana(pvPeerTabelas));
        std::printf("  list cell by cell (QTreeWidget): median %7.2f ms\n", mediana(pvPeerLista));

        // ---- best zone
        const sightings::PontoInteiro ref = sightings::pontoReferencia25(d.xx, d.yy, leadingNumber(rumo));
        std::vector<QPointF> grelha;
        for (int j = 0; j <= 100; ++j)
            for (int k = 0; k <= 100; ++k) grelha.emplace_back((k - 50) * 1000.0 + ref.x, (j - 50) * 1000.0 + ref.y);
        const auto& colunasZona = sightings::colunasMelhorZona();
        std::vector<double> zTotal, zCalculo, zTabelas, zPeerTabelas, zPeerLista;
        std::vector<sightings::LinhaLista> linhas;
        for (int volta = 0; volta < 7; ++volta) {
            zTotal.push_back(tempo([&] {
                enche(vista, modelo, colunasZona, sightings::melhorZona(d));
                qapp.processEvents();
            }));
            zCalculo.push_back(tempo([&] { linhas = sightings::melhorZona(d); }));
            zTabelas.push_back(tempo([&] { tabelasEmLeque(grelha, xB, yB, rumo, nullptr); }));
            if (volta < 3) {
                zPeerTabelas.push_back(tempo([&] { tabelasPorChamada(grelha, xB, yB, rumo, nullptr); }));
                zPeerLista.push_back(tempo([&] {
                    encheCelula(celulas, colunasZona, linhas);
                    qapp.processEvents();
                }));
            }
        }
        if (!mesmosTextos(celulas, linhas) || modelo.rowCount() != 10201
            || tabelasEmLeque(grelha, xB, yB, rumo, nullptr) != tabelasPorChamada(grelha, xB, yB, rumo, nullptr)) {
            std::fprintf(stderr, "best zone: the two ways differ\n");
            ++falhas;
        }
        std::printf("best zone, rated and listed:       median %7.2f ms  (goal < 100 ms)\n", mediana(zTotal));
        std::printf("  rating alone:                    median %7.2f ms  (goal < 50 ms)\n", mediana(zCalculo));
        std::printf("  tables, fan of 360 bearings:     median %7.2f ms | one call per bearing: %7.2f ms\n",
                    mediana(zTabelas), mediana(zPeerTabelas));
        std::printf("  list cell by cell (QTreeWidget): median %7.2f ms\n\n", mediana(zPeerLista));
    }
    return falhas ? 1 : 0;
}
