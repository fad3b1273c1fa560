/*
 * Implements Lista.h: the texts of cell values, the fill wrapper that turns a thrown
 * std::exception into a shown failure and an emptied list, and two notices that gather row names
 * during a fill. Each notice is identified by the file and line where it was made, and mostra
 * hands that identity and the names to Messages::rowsChanged before showing anything.
 */
#include "platform/Lista.h"

#include "platform/Database.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vorn::platform {

namespace {

// Names shown in one notice.
constexpr int NOMES_NO_AVISO = 10;

// The notice made at `onde`, told apart from the others.
QString avisoDe(const char* ficheiro, int linha, const QString& motivo)
{
    // Gives the key passed to rowsChanged, "file:line reason", so notices made at different places
    // never share a record.
    return QStringLiteral("%1:%2 %3").arg(QString::fromUtf8(ficheiro)).arg(linha).arg(motivo);
}

} // namespace

// A share multiplies the list's width and truncates toward zero: parte(0.25) in a 6000-twip list
// gives 1500. A fixed width ignores the list.
int Largura::emTwips(int larguraLista) const { return fraccao ? int(larguraLista * valor) : int(valor); }

bool naoFinito(const QVariant& v)
{
    // Only Double and Float values are checked; integers and texts never count as non-finite here.
    return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !std::isfinite(v.toDouble());
}

QString textoCelula(const QVariant& v)
{
    // Null and non-finite numbers both give an empty text; booleans give the fixed words True and
    // False.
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
    // ok is false when the value has no numeric reading; NaN and infinities are refused after
    // conversion.
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString nomeOuChave(const QVariant& nome, const QVariant& chave)
{
    const QString n = textoCelula(nome);
    return n.isEmpty() ? textoCelula(chave) : n;
}

Lista preencheLista(const std::function<Lista()>& fill)
{
    // The operator action and the hourglass are held for the whole call, the failure box included,
    // and released on return. Only std::exception is caught.
    const AccaoOperador accao;
    Hourglass ampulheta;
    try {
        return fill();
    } catch (const std::exception& e) {
        mostraFalha(e);
    }
    // SemLinhas with no columns of its own: the control drops its rows and keeps its columns, so
    // no earlier list stays in view.
    Lista vazia;
    vazia.efeito = Efeito::SemLinhas;
    return vazia;
}

QString listaDeNomes(const QStringList& nomes)
{
    QString lista = nomes.mid(0, NOMES_NO_AVISO).join(QStringLiteral(", "));
    // With twelve names, the first ten are shown, then " e mais 2".
    if (nomes.size() > NOMES_NO_AVISO) lista += QStringLiteral(" e mais %1").arg(nomes.size() - NOMES_NO_AVISO);
    return lista;
}

AvisoNull::AvisoNull(QString motivo, const char* ficheiro, int linha)
    : motivo_(std::move(motivo)), aviso_(avisoDe(ficheiro, linha, motivo_))
{}

QString AvisoNull::texto() const
{
    // Goes through DbError with the invalid-Null number, so the notice has the same
    // number-and-description form as a database failure.
    return DbError(dberro::UsoInvalidoNull,
                   QStringLiteral("Utilização inválida de Null: %1: %2.").arg(motivo_, listaDeNomes(nomes_)))
        .texto();
}

AvisoNaoFinitos::AvisoNaoFinitos(const char* ficheiro, int linha) : aviso_(avisoDe(ficheiro, linha, QString())) {}

void AvisoNaoFinitos::confere(const QString& nome, std::initializer_list<QVariant> valores)
{
    // A row is named once per call however many of its values fail; separate calls for the same
    // name add it again.
    if (std::any_of(valores.begin(), valores.end(), naoFinito)) nomes_ << nome;
}

void AvisoNaoFinitos::confere(const QString& nome, const QVariantList& valores)
{
    if (std::any_of(valores.begin(), valores.end(), naoFinito)) nomes_ << nome;
}

void AvisoNaoFinitos::mostra() const
{
    // rowsChanged is asked on every call, with no names too, before the emptiness test; the box
    // appears only when it reports a change and some row is named.
    if (messages().rowsChanged(aviso_, nomes_) && !nomes_.isEmpty())
        messages().show(QStringLiteral("Linhas com valores que não são números finitos, mostrados em branco: %1.")
                            .arg(listaDeNomes(nomes_)),
                        MsgKind::Plain);
}

void AvisoNull::mostra() const
{
    // Same order as the other notice: rowsChanged first, then the box only when it reports a
    // change and the list of names is not empty.
    if (messages().rowsChanged(aviso_, nomes_) && !vazio()) messages().show(texto(), MsgKind::Plain);
}

} // namespace vorn::platform
