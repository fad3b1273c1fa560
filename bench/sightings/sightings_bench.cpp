// Times the best second observers (every one of 300 synthetic lookout posts
// rated, the 369-column list filled) and the best observation zone (10 201
// grid points x 360 bearings, the 15-column list filled), each beside the
// cell-by-cell way: every table filled one crossing call per bearing, and the
// rows put into a QTreeWidget one cell at a time (and, its best, items made
// apart and added at once). The tables and the texts of the ways are
// compared; the ways take turns at going first. Exits non-zero when the ways
// differ, a figure timed nothing or a goal it prints is missed.
#include "PastaBench.h"
#include "Veredicto.h"
#include "platform/NumText.h"
#include "sightings/ListaMelhores.h"
#include "sightings/MelhoresPV.h"
#include "sightings/TabelaRumos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPolygonF>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

using namespace vorn;
using bench::mediana;

namespace {

// A coarse outline of the mainland in Gauss-Militar metres.
const QPolygonF CONTINENTE({{120000, 570000},
                            {175000, 578000},
                            {232000, 556000},
                            {300000, 545000},
                            {345000, 478000},
                            {318000, 425000},
                            {300000, 330000},
                            {292000, 262000},
                            {280000, 198000},
                            {268000, 128000},
                            {250000, 60000},
                            {232000, 8000},
                            {120000, 8000},
                            {88000, 58000},
                            {102000, 150000},
                            {64000, 196000},
                            {98000, 282000},
                            {128000, 380000},
                            {142000, 478000}});

// 300 posts, denser in the wooded centre and north than in the south.
std::vector<CodigoPV::PostoVigia> postosSinteticos()
{
    std::mt19937 g(2006);
    std::uniform_real_distribution<double> x(60000, 350000), y(0, 580000), u(0, 1);
    std::vector<CodigoPV::PostoVigia> postos;
    while (postos.size() < 300) {
        const QPointF p(std::round(x(g)), std::round(y(g)) + 0.5 * (postos.size() % 2));
        if (!CONTINENTE.containsPoint(p, Qt::OddEvenFill)) continue;
        if (u(g) > 0.25 + 0.75 * p.y() / 580000) continue;
        const int distrito = 1 + static_cast<int>(p.y() / 580000 * 17);
        postos.push_back(
            {QStringLiteral("PV%1-%2").arg(distrito, 2, 10, QChar('0')).arg(postos.size(), 3, 10, QChar('0')),
             p.x(),
             p.y(),
             {},
             {}});
    }
    return postos;
}

double tempo(const std::function<void()>& f)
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

QTreeWidgetItem* item(const sightings::LinhaLista& linha, QTreeWidget* lista)
{
    auto* it = new QTreeWidgetItem(lista);
    for (int c = 0; c < linha.colunas(); ++c) it->setText(c, linha.celula(c).toString());
    if (linha.azul) it->setForeground(0, QColor(0, 0, 255));
    return it;
}

void cabecalhos(QTreeWidget& l, const std::vector<sightings::Coluna>& colunas)
{
    l.clear();
    l.setColumnCount(static_cast<int>(colunas.size()));
    QStringList c;
    for (const auto& coluna : colunas) c << coluna.cabecalho;
    l.setHeaderLabels(c);
}

// The cell-by-cell way: one item per row added to the shown list, one text per cell.
void encheCelula(QTreeWidget& l, const std::vector<sightings::Coluna>& colunas,
                 const std::vector<sightings::LinhaLista>& linhas)
{
    cabecalhos(l, colunas);
    for (const auto& linha : linhas) item(linha, &l);
}

// Its best: the items made apart and added at once.
void encheItens(QTreeWidget& l, const std::vector<sightings::Coluna>& colunas,
                const std::vector<sightings::LinhaLista>& linhas)
{
    cabecalhos(l, colunas);
    QList<QTreeWidgetItem*> itens;
    itens.reserve(static_cast<qsizetype>(linhas.size()));
    for (const auto& linha : linhas) itens << item(linha, nullptr);
    l.addTopLevelItems(itens);
}

void tabelaPorChamada(sightings::TabelaRumos& t, const QPointF& p, std::int32_t xB, std::int32_t yB,
                      const QString& rumo)
{
    const std::int32_t x = roundHalfEven32(p.x()), y = roundHalfEven32(p.y());
    for (int i = 0; i < 360; ++i) {
        const sightings::Cruzamento c = sightings::testaCruzamento(x, y, i, xB, yB, rumo);
        t[i][1] = i;
        t[i][2] = c.valida;
        t[i][3] = c.km;
    }
}

void tabelaEmLeque(sightings::TabelaRumos& t, const QPointF& p, std::int32_t xB, std::int32_t yB, const QString& rumo)
{
    sightings::preencheTabelaRumos(t, roundHalfEven32(p.x()), roundHalfEven32(p.y()), xB, yB, rumo);
}

using Preenche = void (*)(sightings::TabelaRumos&, const QPointF&, std::int32_t, std::int32_t, const QString&);

void tabelas(Preenche f, const std::vector<QPointF>& candidatos, std::int32_t xB, std::int32_t yB, const QString& rumo)
{
    sightings::TabelaRumos t{};
    for (const QPointF& p : candidatos) f(t, p, xB, yB, rumo);
}

bool mesmasTabelas(const std::vector<QPointF>& candidatos, std::int32_t xB, std::int32_t yB, const QString& rumo)
{
    sightings::TabelaRumos a{}, b{};
    for (const QPointF& p : candidatos) {
        tabelaEmLeque(a, p, xB, yB, rumo);
        tabelaPorChamada(b, p, xB, yB, rumo);
        if (a != b) return false;
    }
    return true;
}

// The list's texts are the rows' cells, in the QTreeWidget and in the model.
bool mesmosTextos(const QTreeWidget& l, const QAbstractItemModel& m, const std::vector<sightings::LinhaLista>& linhas)
{
    if (l.topLevelItemCount() != static_cast<int>(linhas.size()) || m.rowCount() != l.topLevelItemCount()) return false;
    for (int i = 0; i < l.topLevelItemCount(); ++i)
        for (int c = 0; c < linhas[i].colunas(); ++c)
            if (l.topLevelItem(i)->text(c) != linhas[i].celula(c)
                || m.index(i, c).data().toString() != linhas[i].celula(c))
                return false;
    return true;
}

struct Medidas {
    std::vector<double> total, calculo, tabelas, tabelasPeer, celulas, itens;
};

// The figures of one rating; a goal given (ms, above 0) is checked.
void relata(const char* nome, const Medidas& m, double objetivoTotal, const char* calculo, double objetivoCalculo,
            bench::Veredicto& veredicto)
{
    for (const auto* t : {&m.total, &m.calculo, &m.tabelas, &m.tabelasPeer, &m.celulas, &m.itens})
        veredicto.tempos(*t, nome);
    const auto objectivo = [&](double ms, double limite, const char* o) -> QByteArray {
        if (limite <= 0) return {};
        const QByteArray texto = QByteArray(nome) + ' ' + o + " under " + QByteArray::number(limite) + " ms";
        return "(goal < " + QByteArray::number(limite) + " ms: " + veredicto.objectivo(ms < limite, texto.constData())
               + ')';
    };
    std::printf("%-34s median %7.2f ms  %s\n", nome, mediana(m.total),
                objectivo(mediana(m.total), objetivoTotal, "").constData());
    std::printf("  %-32s median %7.2f ms  %s\n", calculo, mediana(m.calculo),
                objectivo(mediana(m.calculo), objetivoCalculo, calculo).constData());
    std::printf("  tables alone, fan of 360 bearings: median %7.2f ms | one call per bearing: %7.2f ms\n",
                mediana(m.tabelas), mediana(m.tabelasPeer));
    std::printf("  list by model, in one reset:   median %7.2f ms | QTreeWidget cell by cell: %7.2f ms, "
                "items added at once: %7.2f ms\n",
                mediana(m.total) - mediana(m.calculo), mediana(m.celulas), mediana(m.itens));
}

} // namespace

int main(int argc, char** argv)
{
    bench::plataformaSemEcra();
    QApplication qapp(argc, argv);
    bench::semAvisosDeTamanho();

    const std::vector<CodigoPV::PostoVigia> postos = postosSinteticos();
    // The detection of a post amid the others, and one due north.
    const CodigoPV::PostoVigia& detector = postos[150];
    bench::Veredicto veredicto;

    for (const QString& rumo : {QStringLiteral("63.7"), QStringLiteral("0")}) {
        const sightings::PrimeiraDeteccao d{detector.xx.toDouble(), detector.yy.toDouble(), rumo};
        const std::int32_t xB = roundHalfEven32(d.xx), yB = roundHalfEven32(d.yy);
        std::printf("300 posts, detection of %s at %s degrees, %d processors\n", qPrintable(detector.indicativo),
                    qPrintable(rumo), QThread::idealThreadCount());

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

        const auto mede = [&](Medidas& m, const std::vector<sightings::Coluna>& colunas,
                              const std::vector<QPointF>& candidatos, int voltas,
                              const std::function<std::vector<sightings::LinhaLista>()>& avalia) {
            std::vector<sightings::LinhaLista> linhas;
            // The rating first (its rows then for the other ways), then the
            // program's way and the cell-by-cell way, first in turn.
            for (int volta = 0; volta < voltas; ++volta) {
                m.calculo.push_back(tempo([&] { linhas = avalia(); }));
                const auto nossa = [&] {
                    m.total.push_back(tempo([&] {
                        enche(vista, modelo, colunas, avalia());
                        qapp.processEvents();
                    }));
                    m.tabelas.push_back(tempo([&] { tabelas(tabelaEmLeque, candidatos, xB, yB, rumo); }));
                };
                const auto celulaACelula = [&] {
                    m.tabelasPeer.push_back(tempo([&] { tabelas(tabelaPorChamada, candidatos, xB, yB, rumo); }));
                    m.celulas.push_back(tempo([&] {
                        encheCelula(celulas, colunas, linhas);
                        qapp.processEvents();
                    }));
                    m.itens.push_back(tempo([&] {
                        encheItens(celulas, colunas, linhas);
                        qapp.processEvents();
                    }));
                };
                if (volta >= 3) {
                    nossa();
                } else if (volta % 2) {
                    celulaACelula();
                    nossa();
                } else {
                    nossa();
                    celulaACelula();
                }
            }
            if (!mesmasTabelas(candidatos, xB, yB, rumo) || !mesmosTextos(celulas, modelo, linhas))
                veredicto.falha("%s at %s degrees: the ways differ",
                                colunas.size() > 20 ? "best observers" : "best zone", qPrintable(rumo));
        };

        std::vector<QPointF> candidatos;
        for (const auto& p : postos) candidatos.emplace_back(p.xx.toDouble(), p.yy.toDouble());
        Medidas pv;
        mede(pv, sightings::colunasMelhoresPV(), candidatos, 15,
             [&] { return sightings::melhoresPV(d, postos, QString()).linhas; });
        relata("best observers, rated and listed:", pv, 20, "rating alone:", 0, veredicto);

        const sightings::PontoInteiro ref = sightings::pontoReferencia25(d.xx, d.yy, leadingNumber(rumo));
        std::vector<QPointF> grelha;
        for (int j = 0; j <= 100; ++j)
            for (int k = 0; k <= 100; ++k) grelha.emplace_back((k - 50) * 1000.0 + ref.x, (j - 50) * 1000.0 + ref.y);
        Medidas zona;
        mede(zona, sightings::colunasMelhorZona(), grelha, 7, [&] { return sightings::melhorZona(d); });
        relata("best zone, rated and listed:", zona, 100, "rating alone, on every processor:", 50, veredicto);
        std::printf("\n");
    }
    return veredicto.codigo();
}
