#pragma once
// What every resource list shares beyond the list of a fill
// (platform/Lista.h, whose fill rule they follow): the kind filters, the
// airstrip filter and the plane distance with its three forms.
#include "platform/Database.h"
#include "platform/Lista.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <utility>

namespace vorn::recursos {

// The list of a fill and its rules (platform/Lista.h), under the names the
// resource lists use.
using platform::AbreBase;
using platform::AvisoNaoFinitos;
using platform::AvisoNull;
using platform::Coluna;
using platform::Efeito;
using platform::Largura;
using platform::Linha;
using platform::Lista;
using platform::listaDeNomes;
using platform::naoFinito;
using platform::nomeOuChave;
using platform::numeroFinito;
using platform::preencheLista;
using platform::textoCelula;
using platform::textoSimNao;

// ---- Kind filters

// The condition on the SQL column `coluna` that keeps the rows of kind `a`
// when `comA` and of kind `b` when `comB`, kinds compared without regard to
// letter case: empty when both are kept, those of another kind when neither.
// `a` and `b` are the program's own constants, written into the SQL text.
QString condicaoTipos(const QString& coluna, const QString& a, const QString& b, bool comA, bool comB);

// The condition on table pistas_geral for the flags airstrips, helipads and
// CMAs only ("WHERE ..." or empty for every strip). Kinds compare without
// regard to letter case; a strip without a kind passes only the conditions
// that do not test the kind.
QString filtroPistas(bool pistas, bool helipistas, bool soCma);

// ---- Plane distance

// SQL text of the squared plane distance of a row's `colunaX`, `colunaY`
// from an origin bound as valoresOrigem(): Null for a row without a usable
// position (a Null, a text or an infinite coordinate).
QString expressaoDistancia(const QString& colunaX = QStringLiteral("x"), const QString& colunaY = QStringLiteral("y"));
QVariantList valoresOrigem(double x, double y);
// SQL text of the coordinate `coluna` (colunaX or colunaY) of a row as the
// distance above computes with it, Null where the distance is Null: the
// squared distance of the two from (ox, oy), (x - ox) * (x - ox) +
// (y - oy) * (y - oy) in doubles, is the one the database gives.
QString expressaoCoordenada(const QString& coluna, const QString& colunaX = QStringLiteral("x"),
                            const QString& colunaY = QStringLiteral("y"));
// The distance in metres of a squared distance read back; none for Null.
std::optional<double> distanciaMetros(const QVariant& quadrado);

enum class FormaDistancia { MetrosInteiros, KmInteiros, KmExactos };
// Whole forms are cut toward zero: 1999.9 m is 1 whole km.
double formaDistancia(double metros, FormaDistancia forma);

// ---- Tables kept in memory

// guardadoDaLigacao (platform/Database.h) for the data of one resource
// table, the connection's file checked first (platform::confereLigacao).
void olhaFicheiro(const QSqlDatabase& bd);
template <class T, class F>
std::shared_ptr<const T> guardado(const QSqlDatabase& bd, const QStringList& tabelas, const QString& chave, F&& carrega)
{
    olhaFicheiro(bd);
    return platform::guardadoDaLigacao<T>(bd, chave, tabelas, std::forward<F>(carrega));
}
template <class T, class F>
std::shared_ptr<const T> guardado(const QSqlDatabase& bd, const QString& tabela, const QString& chave, F&& carrega)
{
    return guardado<T>(bd, QStringList{tabela}, chave, std::forward<F>(carrega));
}

// Rows are ranked by exact distance, those without a position last, then in
// stored order.
inline const QString ORDEM_DISTANCIA = QStringLiteral(" ORDER BY d2 NULLS LAST, rowid");

// Why a row is listed last and without distance.
inline const QString SEM_POSICAO = QStringLiteral("sem coordenadas x, y, no fim da lista e sem distância");

} // namespace vorn::recursos
