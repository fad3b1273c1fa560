#include "place/Localizacao.h"

#include "geo/CodigoPV.h"
#include "geo/Coordenadas.h"
#include "geo/Locator.h"
#include "place/PesquisaToponimia.h"
#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace vorn::place {

bool Localizacao::localizado() const { return leadingNumber(txtX) > 0 && leadingNumber(txtY) > 0; }

namespace {

void limpaCma(Localizacao& l)
{
    l.txtcmaprox.clear();
    l.txtcmarumo.clear();
    l.txtcmadist.clear();
}

} // namespace

void limpaLocalizacao(Localizacao& l, bool incluiCma)
{
    for (QString* c :
         {&l.txtDistrito, &l.txtConcelho, &l.txtFreguesia, &l.txtLocal, &l.txtINE, &l.txtNut, &l.txtLat, &l.txtLon,
          &l.TxtAfocelpa, &l.txtPerimetro, &l.txtRegiaoAgraria, &l.TxtAps, &l.txtNucleoFlorestal, &l.TxtQO})
        c->clear();
    l.txtX = QStringLiteral("0");
    l.txtY = QStringLiteral("0");
    if (incluiCma) limpaCma(l);
}

namespace {

// The aerial-means centres, in stored order: the numbers the engine's
// arithmetic reads in x and y (what it orders the distances by), and the
// position and name as a query gives them; the names of those whose x or y
// is no usable number (Null, a text, not finite or beyond any place), left
// out. Kept while the file does not change.
struct Centros {
    struct Centro {
        double ordemX, ordemY, x, y;
        QString nome;
    };
    std::vector<Centro> centros;
    QStringList semPosicao;
};

// A stored coordinate that gives a distance: a finite number, its square too.
std::optional<double> coordenadaCma(const QVariant& v)
{
    constexpr double MAXIMA = 1e12;
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > MAXIMA) return std::nullopt;
    return d;
}

// A name as stored: Null or a number that is not finite (damaged) empty.
QString textoNome(const QVariant& v)
{
    if (v.isNull()
        || ((v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !std::isfinite(v.toDouble())))
        return QString();
    return platform::textoValor(v);
}

std::shared_ptr<const Centros> centros(const QSqlDatabase& db)
{
    return platform::guardadoDaLigacao<Centros>(
        db, QStringLiteral("cma:pistas_geral"), {QStringLiteral("pistas_geral")}, [&] {
            auto c = std::make_shared<Centros>();
            platform::percorre(
                db,
                QStringLiteral("SELECT nome, x, y, x + 0.0, y + 0.0, \"codigo pista\" FROM pistas_geral "
                               "WHERE cma <> 0 ORDER BY rowid"),
                {}, [&](sqlite3_stmt* st) {
                    const QString nome = textoNome(platform::valorDaColuna(st, 0));
                    const auto x = coordenadaCma(platform::valorDaColuna(st, 1)),
                               y = coordenadaCma(platform::valorDaColuna(st, 2));
                    if (!x || !y) {
                        c->semPosicao << (nome.trimmed().isEmpty() ? textoNome(platform::valorDaColuna(st, 5)) : nome);
                        return;
                    }
                    c->centros.push_back({sqlite3_column_double(st, 3), sqlite3_column_double(st, 4), *x, *y, nome});
                });
            return std::shared_ptr<const Centros>(std::move(c));
        });
}

} // namespace

void aqueceLocalizacao(const QSqlDatabase& db)
{
    Locator::aquece(db);
    try {
        centros(db);
    } catch (const std::exception&) {
        // Told by the fill that needs them.
    }
}

void cmaMaisProximo(const QSqlDatabase& db, double x, double y, QString& nome, double& distancia, double& rumo)
{
    std::optional<platform::Hourglass> ampulheta(std::in_place);
    // Plane distance order; among equals the first stored row wins.
    const std::shared_ptr<const Centros> c = centros(db);
    // Told when those centres change, not at every fill.
    const QString aviso = QStringLiteral("CMA sem posição utilizável na base de dados, deixados de fora: %1 !...");
    if (platform::messages().rowsChanged(aviso, c->semPosicao) && !c->semPosicao.isEmpty()) {
        ampulheta.reset();
        platform::messages().show(aviso.arg(c->semPosicao.join(QStringLiteral(", "))), platform::MsgKind::Plain);
    }
    const Centros::Centro* melhor = nullptr;
    double menor = 0;
    for (const Centros::Centro& k : c->centros) {
        const double dx = k.ordemX - x, dy = k.ordemY - y;
        const double xx = dx * dx, yy = dy * dy;
        const double d = xx + yy;
        if (!melhor || d < menor) {
            melhor = &k;
            menor = d;
        }
    }
    if (!melhor) {
        nome.clear();
        return;
    }
    nome = melhor->nome;
    const double dx = melhor->x - x, dy = melhor->y - y;
    distancia = leadingNumber(formatMask(std::sqrt(dx * dx + dy * dy) / 1000, u"##0.00"));
    rumo = leadingNumber(formatMask(CodigoPV::calculaRumo(melhor->x, melhor->y, x, y), u"000.0"));
}

namespace {

LimitesAdmin& camada(LimitesAdmin* c)
{
    if (!c)
        throw platform::DbError(platform::dberro::ErroGeral,
                                QStringLiteral("Os limites administrativos não estão carregados"));
    return *c;
}

// A point the conversion cannot take (far outside the grid) leaves both
// boxes empty rather than showing 0º0'0''.
void latitudeLongitude(Localizacao& l, double x, double y)
{
    double latG = 0, latM = 0, latS = 0, lonG = 0, lonM = 0, lonS = 0;
    if (!Coordenadas::GaussMilitarParaGMS(x, y, latG, latM, latS, lonG, lonM, lonS)) return;
    l.txtLat = gmsText(latG, latM, latS);
    l.txtLon = gmsText(lonG, lonM, lonS);
}

// The nearest CMA reports its own failures and goes on, as the fill expects.
void cmaDoPainel(Localizacao& l, const FontesLocal& f, double x, double y)
{
    QString nome;
    double distancia = 0, rumo = 0;
    try {
        cmaMaisProximo(f.bd, x, y, nome, distancia, rumo);
    } catch (const std::exception& e) {
        platform::mostraFalha(e);
    }
    l.txtcmaprox = nome;
    l.txtcmadist = textoDistanciaCma(distancia);
    l.txtcmarumo = textoRumoCma(rumo);
}

struct Administrativo {
    QString distrito, concelho, freguesia, nut, regiao, nucleo;
    std::int32_t codPostal = 0;
};

Administrativo administrativo(const QSqlDatabase& bd, std::int32_t ine)
{
    Administrativo a;
    Locator::dadosAdministrativosINE(bd, ine, a.distrito, a.concelho, a.freguesia, a.nut, a.codPostal, a.regiao,
                                     a.nucleo);
    return a;
}

} // namespace

void preencheLocalizacao(Localizacao& l, double x, double y, const FontesLocal& f)
{
    const platform::AccaoOperador accao;
    QString d, c, fr;
    std::int32_t ine = 0, bombeiros = 0;
    Locator::freguesiaDoPonto(f.bd, camada(f.freguesias), x, y, d, c, fr, ine, bombeiros);
    Locator::quadriculaQODoPonto(f.bd, x, y, l.TxtQO);
    l.txtLocal = Locator::localMaisProximo(f.bd, x, y);
    const Administrativo a = administrativo(f.bd, ine);
    latitudeLongitude(l, x, y);
    l.txtINE = numText(static_cast<double>(ine));
    // The names shown are those of the parish code, not of the polygon.
    l.txtDistrito = a.distrito;
    l.txtConcelho = a.concelho;
    l.txtFreguesia = a.freguesia;
    l.txtNut = a.nut;
    l.txtX = numText(x);
    l.txtY = numText(y);
    QString classificacao;
    Locator::areaProtegidaDoPonto(f.bd, camada(f.areasProtegidas), x, y, l.TxtAps, classificacao);
    Locator::perimetroFlorestalDoPonto(f.bd, camada(f.perimetros), x, y, l.txtPerimetro);
    l.txtNucleoFlorestal = a.nucleo;
    l.txtRegiaoAgraria = a.regiao;
    Locator::quadriculaAfocelcaDoPonto(f.bd, camada(f.afocelca), x, y, l.TxtAfocelpa);
    cmaDoPainel(l, f, x, y);
}

void preencheDoToponimo(Localizacao& l, const LinhaToponimo& t, const FontesLocal& f,
                        const std::function<void(const std::exception&)>& falha)
{
    const platform::AccaoOperador accao;
    auto passo = [&](auto&& accao) {
        try {
            accao();
        } catch (const std::exception& e) {
            falha(e);
        }
    };
    // A Null column is told once; what depends on it is left empty rather
    // than filled for a made-up 0.
    auto presente = [&](const QString& valor, const char* coluna) {
        if (!valor.isEmpty()) return true;
        falha(
            platform::DbError(platform::dberro::UsoInvalidoNull,
                              QStringLiteral("Utilização inválida de Null (coluna '%1').").arg(QLatin1String(coluna))));
        return false;
    };
    const bool temPosicao = presente(t.xx, "xx") && presente(t.yy, "yy");
    const double x = leadingNumber(t.xx), y = leadingNumber(t.yy);
    Administrativo a;
    // The boxes keep number text: the stored values as they read.
    l.txtX = numText(temPosicao ? x : 0.0);
    l.txtY = numText(temPosicao ? y : 0.0);
    if (temPosicao) passo([&] { latitudeLongitude(l, x, y); });
    l.txtINE = t.Ine;
    if (presente(t.Ine, "Ine")) passo([&] { a = administrativo(f.bd, roundHalfEven32(leadingNumber(t.Ine))); });
    l.txtLocal = t.nome;
    l.txtDistrito = a.distrito;
    l.txtConcelho = a.concelho;
    l.txtFreguesia = a.freguesia;
    l.txtNut = a.nut;
    if (temPosicao) {
        passo([&] {
            QString classificacao;
            Locator::areaProtegidaDoPonto(f.bd, camada(f.areasProtegidas), x, y, l.TxtAps, classificacao);
        });
        passo([&] { Locator::perimetroFlorestalDoPonto(f.bd, camada(f.perimetros), x, y, l.txtPerimetro); });
    }
    l.txtNucleoFlorestal = a.nucleo;
    l.txtRegiaoAgraria = a.regiao;
    if (!temPosicao) {
        // The previous place's centre must not stay beside this one.
        limpaCma(l);
        return;
    }
    passo([&] { Locator::quadriculaAfocelcaDoPonto(f.bd, camada(f.afocelca), x, y, l.TxtAfocelpa); });
    passo([&] { Locator::quadriculaQODoPonto(f.bd, x, y, l.TxtQO); });
    cmaDoPainel(l, f, x, y);
}

QString textoDistanciaCma(double distancia) { return formatMask(distancia, u"##0.00"); }

QString textoRumoCma(double rumo) { return numText(rumo); }

} // namespace vorn::place
