#include "geo/Locator.h"

#include "geo/LimitesAdmin.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QSqlQuery>
#include <QVariant>

#include <cmath>

namespace vorn::Locator {

using platform::campo;
using platform::campoInteiro;
using platform::campoTexto;
using platform::query;

namespace {

// Leading and trailing blanks off (blanks only: tabs and line ends stay).
QString semBrancos(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

// A point's coordinate as the lookups write it into their statements: at
// most 15 significant digits.
double quinzeDigitos(double v)
{
    if (!std::isfinite(v) || v == 0)
        return v;
    return QString::number(v, 'g', 15).toDouble();
}

// First row of FregCart for a parish code, or an inactive query.
QSqlQuery fregCart(const QSqlDatabase& bd, std::int32_t codigo)
{
    QSqlQuery q = query(bd, QStringLiteral("SELECT * FROM FregCart WHERE CodINE = ? ORDER BY rowid LIMIT 1"),
                        {codigo});
    q.next();
    return q;
}

// Name (and class) of an area by its id in the area's polygon table.
void nomeDaArea(const QSqlDatabase& bd, LimitesAdmin& camada, const QString& tabela, double x, double y,
                QString& nome, QString* classificacao)
{
    const std::int32_t rx = roundHalfEven32(x);
    const std::int32_t ry = roundHalfEven32(y);
    const std::int32_t id = camada.retiraID(rx, ry);
    nome.clear();
    if (classificacao)
        classificacao->clear();
    if (id <= 0)
        return;
    QSqlQuery q = query(bd, QStringLiteral("SELECT * FROM \"%1\" WHERE id = ? ORDER BY rowid LIMIT 1").arg(tabela),
                        {id});
    if (!q.next())
        return;
    const QVariant n = campo(q, QStringLiteral("Nome"));
    if (n.isNull())
        return;
    nome = n.toString();
    if (!classificacao)
        return;
    const QVariant c = campo(q, QStringLiteral("Classificacao"));
    if (!c.isNull())
        *classificacao = c.toString();
}

QString textoDoLocal(const QSqlQuery& q)
{
    QString texto = semBrancos(campoTexto(q, QStringLiteral("nome")));
    const QVariant d = campo(q, QStringLiteral("descrição"));
    if (!d.isNull())
        texto += QStringLiteral(" \\ ") + semBrancos(d.toString());
    return texto;
}

} // namespace

void dadosAdministrativosINE(const QSqlDatabase& bd, std::int32_t codigoINE, QString& distrito,
                             QString& concelho, QString& freguesia, QString& nut,
                             std::int32_t& codPostal, QString& regiaoAgraria, QString& nucleoFlorestal)
{
    concelho = DESCONHECE_CONCELHO;
    freguesia = DESCONHECE_FREGUESIA;
    distrito = DESCONHECE_DISTRITO;
    nut = QStringLiteral("0");
    codPostal = 0;
    const QSqlQuery q = fregCart(bd, codigoINE);
    if (!q.isValid())
        return;
    concelho = campoTexto(q, QStringLiteral("Concelho"));
    freguesia = campoTexto(q, QStringLiteral("Freguesia"));
    distrito = campoTexto(q, QStringLiteral("Distrito"));
    nut = campoTexto(q, QStringLiteral("Nut"));
    const QVariant regiao = campo(q, QStringLiteral("RegiaoAgraria"));
    regiaoAgraria = regiao.isNull() ? QStringLiteral("-") : regiao.toString();
    const QVariant nucleo = campo(q, QStringLiteral("NucleoFlorestal"));
    nucleoFlorestal = nucleo.isNull() ? QStringLiteral("-") : nucleo.toString();
    if (!campo(q, QStringLiteral("CodPostal")).isNull())
        codPostal = campoInteiro(q, QStringLiteral("CodPostal"));
}

void freguesiaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesFreguesias, double x, double y,
                      QString& distrito, QString& concelho, QString& freguesia, std::int32_t& codigoINE,
                      std::int32_t& codBombeiros)
{
    const std::int32_t rx = roundHalfEven32(x);
    const std::int32_t ry = roundHalfEven32(y);
    const std::int32_t id = limitesFreguesias.retiraID(rx, ry);
    codBombeiros = 0;
    codigoINE = 0;
    concelho = DESCONHECE_CONCELHO;
    freguesia = DESCONHECE_FREGUESIA;
    distrito = DESCONHECE_DISTRITO;
    const QSqlQuery q = fregCart(bd, id);
    if (!q.isValid())
        return;
    concelho = campoTexto(q, QStringLiteral("Concelho"));
    freguesia = campoTexto(q, QStringLiteral("Freguesia"));
    distrito = campoTexto(q, QStringLiteral("Distrito"));
    codigoINE = campoInteiro(q, QStringLiteral("CodINE"));
    if (!campo(q, QStringLiteral("CBOMB")).isNull())
        codBombeiros = campoInteiro(q, QStringLiteral("CBOMB"));
}

void perimetroFlorestalDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesPerimetros, double x, double y,
                               QString& nome)
{
    nomeDaArea(bd, limitesPerimetros, QStringLiteral("GeoDataPerimetros02"), x, y, nome, nullptr);
}

void quadriculaAfocelcaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesAfocelca, double x, double y,
                               QString& nome)
{
    nomeDaArea(bd, limitesAfocelca, QStringLiteral("GeoDataafocelpa05"), x, y, nome, nullptr);
}

void areaProtegidaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesAreasProtegidas, double x, double y,
                          QString& nome, QString& classificacao)
{
    nomeDaArea(bd, limitesAreasProtegidas, QStringLiteral("GeoDataAPS02"), x, y, nome, &classificacao);
}

void quadriculaQODoPonto(const QSqlDatabase& bd, double x, double y, QString& codigo)
{
    codigo.clear();
    if (!(x > 0 && y > 0))
        return;
    const std::int32_t X = roundHalfEven32(x);
    const std::int32_t Y = roundHalfEven32(y);
    QSqlQuery q = query(bd,
                        QStringLiteral("SELECT * FROM QO WHERE XMIN <= ? AND XMAX >= ? AND YMIN <= ? AND YMAX >= ? "
                                       "ORDER BY rowid LIMIT 1"),
                        {X, X, Y, Y});
    if (!q.next())
        return;
    const QVariant qo = campo(q, QStringLiteral("qo"));
    if (!qo.isNull())
        codigo = qo.toString();
}

QString localMaisProximo(const QSqlDatabase& bd, double x, double y)
{
    const double px = quinzeDigitos(x);
    const double py = quinzeDigitos(y);
    // The sheet that holds the point strictly inside: its nearest toponym,
    // however far. A toponym with no position is never the nearest.
    {
        QSqlQuery a = query(
            bd,
            QStringLiteral(
                "SELECT c.nome, c.xx, c.yy, c.\"descrição\", c.Ine, "
                "(c.xx - ?) * (c.xx - ?) + (c.yy - ?) * (c.yy - ?) AS distancia2 "
                "FROM continente c INNER JOIN Cartas25 k ON c.folha = k.Carta "
                "WHERE k.Xmin < ? AND k.Xmax > ? AND k.Ymin < ? AND k.Ymax > ? "
                "AND c.xx IS NOT NULL AND c.yy IS NOT NULL "
                "ORDER BY distancia2, c.rowid LIMIT 1"),
            {px, px, py, py, px, px, py, py});
        if (a.next())
            return textoDoLocal(a);
    }
    // Otherwise rings of 1 km up to 5 km, each strictly closer than r.
    for (int r = 1000; r <= 5000; r += 1000) {
        QSqlQuery b = query(
            bd,
            QStringLiteral(
                "SELECT c.nome, c.xx, c.yy, c.\"descrição\", c.Ine, "
                "(c.xx - ?) * (c.xx - ?) + (c.yy - ?) * (c.yy - ?) AS distancia2 "
                "FROM continente c WHERE c.xx > ? AND c.xx < ? AND c.yy > ? AND c.yy < ? "
                "ORDER BY distancia2, c.rowid LIMIT 1"),
            {px, px, py, py, px - r - 1, px + r + 1, py - r - 1, py + r + 1});
        if (b.next() && std::sqrt(b.value(5).toDouble()) < r)
            return textoDoLocal(b);
    }
    return DESCONHECE_LOCAL;
}

} // namespace vorn::Locator
