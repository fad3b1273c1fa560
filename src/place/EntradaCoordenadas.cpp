#include "place/EntradaCoordenadas.h"

#include "platform/NumText.h"

#include <QRegularExpression>
#include <cmath>

namespace vorn::place {

namespace {

QString semBrancos(QStringView t)
{
    QString s;
    s.reserve(t.size());
    for (QChar c : t)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s.append(c);
    return s;
}

QString limita(double v, double minimo, double maximo, const QString& textoMin, const QString& textoMax)
{
    if (v > maximo)
        return textoMax;
    if (v < minimo)
        return textoMin;
    return numText(v);
}

} // namespace

double numeroDoCampo(QStringView texto)
{
    return leadingNumber(semBrancos(texto));
}

std::optional<double> numeroInteiro(QStringView texto)
{
    static const QRegularExpression re(
        QStringLiteral("^[ \\t]*[+-]?[ \\t]*(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?[ \\t]*$"));
    const QString s = texto.toString();
    if (!re.match(s).hasMatch())
        return std::nullopt;
    const double v = leadingNumber(semBrancos(s));
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

QString regraNumero(QStringView texto)
{
    return numText(numeroDoCampo(texto));
}

QString regraGraus(QStringView texto)
{
    return limita(numeroDoCampo(texto), -180, 180, QStringLiteral("-180"), QStringLiteral("180"));
}

QString regraMinutos(QStringView texto)
{
    return limita(numeroDoCampo(texto), -60, 60, QStringLiteral("-60"), QStringLiteral("60"));
}

QString regraSegundos(QStringView texto, bool longitude)
{
    return limita(numeroDoCampo(texto), -61, 61,
                  longitude ? QStringLiteral("-60.9999") : QStringLiteral("-60.99999"),
                  QStringLiteral("60.99999"));
}

QString regraRumo(QStringView texto)
{
    return limita(numeroDoCampo(texto), 0, 360, QStringLiteral("0"), QStringLiteral("360"));
}

QString aplicaRegra(Regra regra, QStringView texto)
{
    switch (regra) {
    case Regra::Nenhuma: return texto.toString();
    case Regra::Numero: return regraNumero(texto);
    case Regra::Graus: return regraGraus(texto);
    case Regra::Minutos: return regraMinutos(texto);
    case Regra::Segundos: return regraSegundos(texto, false);
    case Regra::SegundosLongitude: return regraSegundos(texto, true);
    case Regra::Rumo: return regraRumo(texto);
    }
    return texto.toString();
}

Regra regraDoCampo(QStringView controlo, Evento evento)
{
    for (const auto& r : REGRAS_CAMPOS)
        if (r.evento == evento && controlo == QLatin1String(r.controlo))
            return r.regra;
    return Regra::Nenhuma;
}

std::optional<Opcao> opcaoDoClique(QStringView controlo)
{
    for (const auto& s : SELECCOES_CLIQUE)
        if (controlo == QLatin1String(s.controlo))
            return s.opcao;
    return std::nullopt;
}

} // namespace vorn::place
