#include "resources/ListaRecursos.h"

#include "app/ListHelpers.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <algorithm>
#include <cmath>

namespace vorn::recursos {

namespace {

// Beyond this a coordinate is damaged, not a place (the mainland's lie
// within a million metres).
constexpr const char* COORDENADA_MAXIMA = "1e12";

// Names shown in the notice of rows without a position.
constexpr int NOMES_NO_AVISO = 10;

} // namespace

int Largura::emTwips(int larguraLista) const
{
    return fraccao ? int(larguraLista * valor) : int(valor);
}

QString condicaoTipos(const QString& coluna, const QString& a, const QString& b, bool comA, bool comB)
{
    if (comA && comB) return QString();
    if (comA) return QStringLiteral("%1 = '%2' COLLATE NOCASE").arg(coluna, a);
    if (comB) return QStringLiteral("%1 = '%2' COLLATE NOCASE").arg(coluna, b);
    return QStringLiteral("%1 <> '%2' COLLATE NOCASE AND %1 <> '%3' COLLATE NOCASE").arg(coluna, a, b);
}

QString filtroPistas(bool pistas, bool helipistas, bool soCma)
{
    QStringList partes;
    if (soCma) partes << QStringLiteral("cma <> 0");
    const QString tipo = condicaoTipos(QStringLiteral("\"tipo de pista\""), QStringLiteral("pista"),
                                       QStringLiteral("helipista"), pistas, helipistas);
    if (!tipo.isEmpty()) partes << tipo;
    return partes.isEmpty() ? QString() : QStringLiteral("WHERE ") + partes.join(QStringLiteral(" AND "));
}

QString expressaoDistancia(const QString& colunaX, const QString& colunaY)
{
    const QString x = platform::quoteIdentifier(colunaX), y = platform::quoteIdentifier(colunaY);
    const QString max = QString::fromLatin1(COORDENADA_MAXIMA);
    // Text and blobs sort above every number, Null and infinities fall
    // outside: only finite numbers in range pass.
    return QStringLiteral("(CASE WHEN %1 BETWEEN -%3 AND %3 AND %2 BETWEEN -%3 AND %3 "
                          "THEN (%1 - ?) * (%1 - ?) + (%2 - ?) * (%2 - ?) END)")
        .arg(x, y, max);
}

QVariantList valoresOrigem(double x, double y) { return {x, x, y, y}; }

std::optional<double> distanciaMetros(const QVariant& quadrado)
{
    if (quadrado.isNull()) return std::nullopt;
    return std::sqrt(quadrado.toDouble());
}

double formaDistancia(double metros, FormaDistancia forma)
{
    switch (forma) {
    case FormaDistancia::MetrosInteiros: return std::trunc(metros);
    case FormaDistancia::KmInteiros: return std::trunc(metros / 1000);
    case FormaDistancia::KmExactos: break;
    }
    return metros / 1000;
}

bool naoFinito(const QVariant& v)
{
    return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !std::isfinite(v.toDouble());
}

QString textoValor(const QVariant& v)
{
    if (v.isNull() || naoFinito(v)) return QString();
    switch (v.typeId()) {
    case QMetaType::Double: return numText(v.toDouble());
    case QMetaType::Float: return numText(v.toFloat());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

QString textoSimNao(const QVariant& v)
{
    if (v.isNull()) return QString();
    return v.toDouble() != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<double> numeroFinito(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString nomeOuChave(const QVariant& nome, const QVariant& chave)
{
    const QString n = textoValor(nome);
    return n.isEmpty() ? textoValor(chave) : n;
}

Lista preencheLista(const std::function<Lista()>& fill)
{
    platform::Hourglass ampulheta;
    try {
        return fill();
    } catch (const std::exception& e) {
        app::mostraFalha(e);
    }
    Lista vazia;
    vazia.efeito = Efeito::SemLinhas;
    return vazia;
}

QString listaDeNomes(const QStringList& nomes)
{
    QString lista = nomes.mid(0, NOMES_NO_AVISO).join(QStringLiteral(", "));
    if (nomes.size() > NOMES_NO_AVISO) lista += QStringLiteral(" e mais %1").arg(nomes.size() - NOMES_NO_AVISO);
    return lista;
}

QString AvisoNull::texto() const
{
    return platform::DbError(platform::dberro::UsoInvalidoNull,
                             QStringLiteral("Utilização inválida de Null: %1: %2.").arg(motivo_, listaDeNomes(nomes_)))
        .texto();
}

void AvisoNaoFinitos::confere(const QString& nome, std::initializer_list<QVariant> valores)
{
    if (std::any_of(valores.begin(), valores.end(), naoFinito)) nomes_ << nome;
}

void AvisoNaoFinitos::confere(const QString& nome, const QVariantList& valores)
{
    if (std::any_of(valores.begin(), valores.end(), naoFinito)) nomes_ << nome;
}

void AvisoNaoFinitos::mostra() const
{
    if (!nomes_.isEmpty())
        platform::messages().show(
            QStringLiteral("Linhas com valores que não são números finitos, mostrados em branco: %1.")
                .arg(listaDeNomes(nomes_)),
            platform::MsgKind::Plain);
}

void AvisoNull::mostra() const
{
    if (!vazio()) platform::messages().show(texto(), platform::MsgKind::Plain);
}

} // namespace vorn::recursos
