#include "place/Localizacao.h"

#include "geo/CodigoPV.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>
#include <QVariant>

namespace vorn::place {

bool Localizacao::localizado() const { return leadingNumber(txtX) > 0 && leadingNumber(txtY) > 0; }

void limpaLocalizacao(Localizacao& l, bool incluiCma)
{
    for (QString* c : {&l.txtDistrito, &l.txtConcelho, &l.txtFreguesia, &l.txtLocal, &l.txtINE, &l.txtNut,
                       &l.txtLat, &l.txtLon, &l.TxtAfocelpa, &l.txtPerimetro, &l.txtRegiaoAgraria, &l.TxtAps,
                       &l.txtNucleoFlorestal, &l.TxtQO})
        c->clear();
    l.txtX = QStringLiteral("0");
    l.txtY = QStringLiteral("0");
    if (incluiCma) {
        l.txtcmaprox.clear();
        l.txtcmarumo.clear();
        l.txtcmadist.clear();
    }
}

void cmaMaisProximo(const QSqlDatabase& db, double x, double y, QString& nome, double& distancia, double& rumo)
{
    platform::Hourglass ampulheta;
    // Plane distance order; among equals the first stored row wins.
    QSqlQuery q = platform::query(db,
                                  QStringLiteral("SELECT nome, x, y FROM pistas_geral WHERE cma <> 0 AND x IS NOT NULL AND y IS NOT NULL "
                                                 "ORDER BY (x - ?) * (x - ?) + (y - ?) * (y - ?), rowid LIMIT 1"),
                                  {x, x, y, y});
    if (!q.next()) {
        nome.clear();
        return;
    }
    nome = q.value(0).isNull() ? QString() : q.value(0).toString();
    const double cx = q.value(1).toDouble(), cy = q.value(2).toDouble();
    const double dx = cx - x, dy = cy - y;
    distancia = leadingNumber(formatMask(std::sqrt(dx * dx + dy * dy) / 1000, u"##0.00"));
    rumo = leadingNumber(formatMask(CodigoPV::calculaRumo(cx, cy, x, y), u"000.0"));
}

QString textoDistanciaCma(double distancia) { return formatMask(distancia, u"##0.00"); }

QString textoRumoCma(double rumo) { return numText(rumo); }

} // namespace vorn::place
