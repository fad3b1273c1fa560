#include "geo/Triangulacao.h"

#include "geo/CodigoPV.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vorn::CodigoPV {
namespace {

struct Ponto {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Reads a post's position rounded to whole metres; false (after a message)
// when the post is unknown or has no position.
bool lePosto(FontePostos& postos, const QString& indicativo, Ponto& p)
{
    const std::optional<PostoVigia> posto = postos.procura(indicativo);
    if (const auto pos = posto ? posto->posicao() : std::nullopt) {
        p = {roundHalfEven32(pos->x), roundHalfEven32(pos->y)};
        return true;
    }
    platform::messages().show(msgPostoDesconhecido(indicativo), platform::MsgKind::Plain);
    return false;
}

bool leRumo(const ListaDeteccoes& lista, int indice, double& rumo)
{
    const QString texto = lista.rumo(indice);
    if (!startsWithNumber(texto)) {
        platform::messages().show(msgRumoInvalido(lista.posto(indice)), platform::MsgKind::Plain);
        return false;
    }
    const std::optional<double> v = leadingNumberInRange(texto);
    if (!v) {
        platform::messages().show(platform::capacidadeExcedida().texto(), platform::MsgKind::Plain);
        return false;
    }
    rumo = *v;
    return true;
}

// Bearing from a post to a candidate in whole degrees, matched to the way
// the reported bearing writes north (0 or 360).
int rumoInteiro(const Ponto& de, const Ponto& para, double reportado)
{
    const int r = roundHalfEven32(calculaRumo(de.x, de.y, para.x, para.y));
    if (reportado == 360 && r == 0) return 360;
    if (reportado == 0 && r == 360) return 0;
    return r;
}

// How far, in degrees, a candidate's bearing from a post is from the
// reported one; a candidate on the post itself is as far as can be.
double desvio(const Ponto& de, const Ponto& para, double reportado)
{
    const float r = calculaRumo(de.x, de.y, para.x, para.y);
    if (r < 0) return 360;
    const double d = std::fmod(std::fabs(reportado - r), 360.0);
    return std::min(d, 360 - d);
}

// Picks the pair's point from the two candidates: A when both fall in the
// same 10 m cell, else the one whose bearings from the posts match the
// reported ones in whole degrees, else the one closer to them.
Ponto escolhe(const Ponto& pi, const Ponto& pj, double ri, double rj, const Ponto& a, const Ponto& b)
{
    if (std::trunc(a.x / 10.0) == std::trunc(b.x / 10.0) && std::trunc(a.y / 10.0) == std::trunc(b.y / 10.0)) return a;
    if (ri == rumoInteiro(pi, a, ri) && rj == rumoInteiro(pj, a, rj)) return a;
    if (ri == rumoInteiro(pi, b, ri) && rj == rumoInteiro(pj, b, rj)) return b;
    const double da = desvio(pi, a, ri) + desvio(pj, a, rj);
    const double db = desvio(pi, b, ri) + desvio(pj, b, rj);
    return db < da ? b : a;
}

void juntaNaMedia(double& media, std::int32_t v) { media = media == 0 ? v : (v + media) / 2; }

} // namespace

void ListaDeteccoesVector::remove(int indice)
{
    if (indice < 1 || indice > quantos()) return;
    entradas.erase(entradas.begin() + (indice - 1));
    if (seleccao == indice)
        seleccao = 0;
    else if (seleccao > indice)
        --seleccao;
}

QString msgPostoDesconhecido(const QString& indicativo)
{
    return QStringLiteral("O posto de vigia %1 não tem posição na base de dados !...").arg(indicativo);
}

QString msgRumoInvalido(const QString& indicativo)
{
    return QStringLiteral("O rumo do posto de vigia %1 não é válido !...").arg(indicativo);
}

bool triangulaVisadas(ListaDeteccoes& lista, FontePostos& postos, double& x, double& y)
{
    double mx = 0, my = 0;
    const int n = lista.quantos();
    for (int i = 1; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            Ponto pi, pj, p;
            double ri = 0, rj = 0;
            bool ok = lePosto(postos, lista.posto(i), pi) && lePosto(postos, lista.posto(j), pj) && leRumo(lista, i, ri)
                      && leRumo(lista, j, rj);
            if (ok && (rj == 0 || rj == 180 || rj == 360)) {
                // Post j's north-south line goes first: the crossing's y is
                // read off the second line.
                ok = intersectaVisadas(pj.x, pj.y, pi.x, pi.y, rj, ri, p.x, p.y);
            } else if (ok) {
                Ponto a, b;
                const bool okA = intersectaVisadas(pi.x, pi.y, pj.x, pj.y, ri, rj, a.x, a.y);
                ok = intersectaVisadas(pj.x, pj.y, pi.x, pi.y, rj, ri, b.x, b.y);
                if (ok) p = okA ? escolhe(pi, pj, ri, rj, a, b) : b;
            }
            if (!ok) {
                const int sel = lista.seleccionada();
                if (sel >= 1 && sel <= lista.quantos()) lista.remove(sel);
                return false;
            }
            juntaNaMedia(mx, p.x);
            juntaNaMedia(my, p.y);
        }
    }
    x = mx;
    y = my;
    return true;
}

} // namespace vorn::CodigoPV
