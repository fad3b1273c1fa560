/*
 * Carries out the lookout-post operations and the checks that both tabs share. Each write first
 * checks the editor's boxes outside any transaction (camposPosto, then posicaoEditor). Then,
 * inside one transaction opened by operacao, it looks the post up, lets semRepeticoes refuse
 * duplicates and writes, keeping the work only when the body returns true. Refusals go through
 * recusa, which returns false so a caller can return it directly. A delete reads the post in one
 * transaction, asks the operator outside it, then deletes in a second one that matches rowid and
 * id again.
 */
#include "resources/Administracao.h"

#include "platform/Falhas.h"
#include "resources/AdministracaoComum.h"

#include "geo/Coordenadas.h"
#include "geo/PostosVigia.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>

#include <cmath>
#include <cstdint>

namespace vorn::recursos {

std::optional<double> coordenadaEditor(const QString& texto)
{
    const std::optional<double> v = wholeNumber(texto);
    // Zero counts as no coordinate, like an empty box, so a box reading 0 is refused as missing;
    // so is a value that is not finite.
    if (!v || *v == 0 || !std::isfinite(*v)) return std::nullopt;
    return v;
}

bool convertivelWgs84(double x, double y)
{
    // Only the success of the conversion matters; the longitude and latitude it gives are dropped.
    double lonW = 0, lat = 0;
    return Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat);
}

namespace administracao {

bool recusa(const QString& mensagem)
{
    platform::messages().show(mensagem, platform::MsgKind::Plain);
    // Always false, so a bool function can end with return recusa(...) and an optional one with
    // the comma form recusa(...), std::nullopt.
    return false;
}

bool operacao(const AbreBase& toponimia, const std::function<bool(const QSqlDatabase&)>& corpo)
{
    platform::Hourglass ampulheta;
    try {
        // The database is opened inside the try, so a failure to open is shown like any other
        // failure.
        const QSqlDatabase bd = toponimia();
        platform::Transaction tx(bd);
        // A body that refuses returns before commit, so tx is left uncommitted and nothing the
        // body wrote is kept.
        if (!corpo(bd)) return false;
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        // Only std::exception is caught; the failure is shown and false returned, again without a
        // commit.
        platform::mostraFalha(e);
    }
    return false;
}

bool existe(const QSqlDatabase& bd, const QString& sql, const QVariantList& valores)
{
    return platform::query(bd, sql, valores).next();
}

bool semRepeticoes(const QSqlDatabase& bd, const QString& tabela, const QString& colunaChave, const QVariant& chave,
                   const std::vector<Repeticao>& repeticoes)
{
    // The first repetition found refuses, so its message wins. The parentheses keep an OR inside
    // the condition from escaping the key test, and the key is bound after the condition's own
    // values, in the order of the placeholders.
    for (const Repeticao& r : repeticoes)
        if (existe(bd,
                   QStringLiteral("SELECT 1 FROM %1 WHERE (%2) AND %3 IS NOT ?")
                       .arg(platform::quoteIdentifier(tabela), r.condicao, platform::quoteIdentifier(colunaChave)),
                   r.valores + QVariantList{chave}))
            return recusa(r.mensagem);
    return true;
}

namespace {

// The value of a box as it is placed: as typed, or the whole metres read of
// it (none beyond 32 bits).
std::optional<double> lugar(const std::optional<double>& v, bool metrosInteiros)
{
    // Without metrosInteiros the typed value goes on unchanged. With it, 150000.5 becomes 150000
    // and 150001.5 becomes 150002; a value past 32 bits gives none, which posicaoEditor refuses as
    // a missing coordinate.
    if (!v || !metrosInteiros) return v;
    try {
        return double(roundHalfEven32(*v));
    } catch (const OverflowError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Posicao> posicaoEditor(const QString& x, const QString& y, bool metrosInteiros)
{
    // An x is judged on the northing of the grid's origin, y then with it.
    constexpr double Y_ORIGEM = 300000;
    const auto px = coordenadaEditor(x);
    const auto lx = lugar(px, metrosInteiros);
    // A bad x refuses before y is read, so only the first failing box is reported.
    if (!lx || !convertivelWgs84(*lx, Y_ORIGEM)) return recusa(MSG_SEM_X), std::nullopt;
    const auto py = coordenadaEditor(y);
    const auto ly = lugar(py, metrosInteiros);
    // y is judged together with the accepted x, so a y that would pass on its own can still be
    // refused with MSG_SEM_Y.
    if (!ly || !convertivelWgs84(*lx, *ly)) return recusa(MSG_SEM_Y), std::nullopt;
    // The typed values are returned, not the rounded ones: rounding only decides whether the point
    // passes.
    return Posicao{*px, *py};
}

bool confirma(const QString& pergunta) { return platform::messages().ask(pergunta); }

} // namespace administracao

using namespace administracao;

namespace {

// Refuses a post that would repeat another's indicativo, designation or
// position; `id` is the post being rewritten (Null for a new one).
bool postoUnico(const QSqlDatabase& bd, const EditorPosto& e, const Posicao& p, const QVariant& id)
{
    // A Null id leaves every row counted; a post's own id excludes its row.
    return semRepeticoes(bd, QStringLiteral("postos_vigia"), QStringLiteral("id"), id,
                         {{platform::igualTexto(QStringLiteral("indicativo")), {e.indicativo}, MSG_INDICATIVO_REPETIDO},
                          {platform::igualTexto(QStringLiteral("designacao")), {e.designacao}, MSG_DESIGNACAO_REPETIDA},
                          {QStringLiteral("xx = ? AND yy = ?"), {p.x, p.y}, MSG_COORDENADAS_POSTO_REPETIDAS}});
}

// The texts and the position of the editor, or the first refusal.
std::optional<Posicao> camposPosto(const EditorPosto& e)
{
    if (e.indicativo.isEmpty()) return recusa(MSG_SEM_INDICATIVO), std::nullopt;
    if (e.designacao.isEmpty()) return recusa(MSG_SEM_DESIGNACAO), std::nullopt;
    return posicaoEditor(e.x, e.y, true);
}

// rowid of the first post with that id, and its indicativo (else the id).
std::optional<std::pair<qint64, QString>> postoDoId(const QSqlDatabase& bd, double id)
{
    const auto posto = CodigoPV::PostosVigiaBD(bd).porId(id);
    if (!posto) return std::nullopt;
    return std::pair{posto->first, nomeOuChave(posto->second.indicativo, id)};
}

} // namespace

Lista listaPostosVigia(const AbreBase& toponimia)
{
    return preencheLista([&]() -> Lista {
        Lista l;
        l.efeito = Efeito::SemLinhas;
        AvisoNull semIndicativo(QStringLiteral("postos sem indicativo"));
        AvisoNaoFinitos naoFinitos;
        for (const CodigoPV::PostoVigia& p : CodigoPV::PostosVigiaBD(toponimia()).todos()) {
            // A Null indicativo is collected by designation for one notice; an empty, non-Null one
            // is not, though both rows are named by designation.
            if (p.indicativo.isNull()) semIndicativo.junta(p.designacao);
            const QString nome = p.indicativo.isEmpty() ? p.designacao : p.indicativo;
            if (p.textoNaoFinito)
                naoFinitos.junta(nome);
            else
                naoFinitos.confere(nome, {p.xx, p.yy});
            l.linhas.push_back({p.id, p.indicativo, {p.designacao, textoCelula(p.xx), textoCelula(p.yy)}, {}});
        }
        if (!l.linhas.empty()) {
            l.efeito = Efeito::Nova;
            const Largura metade = Largura::parte(0.5);
            l.colunas = {{QStringLiteral("Nome"), metade},
                         {QStringLiteral("designacao"), metade},
                         {QStringLiteral("xx"), metade},
                         {QStringLiteral("yy"), metade}};
        }
        semIndicativo.mostra();
        naoFinitos.mostra();
        return l;
    });
}

EditorPosto escolhePosto(const AbreBase& toponimia, const Linha& linha)
{
    EditorPosto e;
    // The row's texts go in first, so the editor shows the row even when the post is gone or the
    // lookup fails.
    e.indicativo = linha.texto;
    e.designacao = linha.subitens.value(0);
    e.x = linha.subitens.value(1);
    e.y = linha.subitens.value(2);
    // Without a usable tag the database is not read and id stays empty, so edit and delete then
    // refuse with MSG_SEM_REGISTO.
    if (linha.tag.isNull() || !linha.tag.isValid()) return e;
    platform::Hourglass ampulheta;
    try {
        if (const auto posto = CodigoPV::PostosVigiaBD(toponimia()).porId(linha.tag))
            e.id = textoCelula(posto->second.id);
    } catch (const std::exception& ex) {
        platform::mostraFalha(ex);
    }
    return e;
}

bool adicionaPosto(const AbreBase& toponimia, const EditorPosto& e)
{
    const std::optional<Posicao> p = camposPosto(e);
    if (!p) return false;
    return operacao(toponimia, [&](const QSqlDatabase& bd) {
        if (!postoUnico(bd, e, *p, QVariant())) return false;
        // last_insert_rowid() picks the row just inserted, and id IS NULL leaves an id the table
        // set itself. Otherwise MAX ignores the new row's Null: with highest id 7 the post gets 8,
        // and in an empty table COALESCE gives 1.
        platform::exec(bd,
                       QStringLiteral("INSERT INTO postos_vigia (indicativo, designacao, xx, yy) VALUES (?, ?, ?, ?)"),
                       {e.indicativo, e.designacao, p->x, p->y});
        // A table whose id is not numbered by the database gets the next one.
        platform::exec(
            bd, QStringLiteral("UPDATE postos_vigia SET id = (SELECT COALESCE(MAX(id), 0) + 1 FROM postos_vigia) "
                               "WHERE rowid = last_insert_rowid() AND id IS NULL"));
        return true;
    });
}

bool editaPosto(const AbreBase& toponimia, const EditorPosto& e)
{
    if (e.id.isEmpty()) return recusa(MSG_SEM_REGISTO);
    const std::optional<Posicao> p = camposPosto(e);
    if (!p) return false;
    return operacao(toponimia, [&](const QSqlDatabase& bd) {
        // An id text that is not a number is refused as a missing post.
        const std::optional<double> id = wholeNumber(e.id);
        const auto posto = id ? postoDoId(bd, *id) : std::nullopt;
        if (!posto) return recusa(MSG_POSTO_INEXISTENTE);
        if (!postoUnico(bd, e, *p, *id)) return false;
        // The row is rewritten by the rowid found in this same transaction, so only the first post
        // with that id changes.
        platform::exec(
            bd,
            QStringLiteral("UPDATE postos_vigia SET indicativo = ?, designacao = ?, xx = ?, yy = ? WHERE rowid = ?"),
            {e.indicativo, e.designacao, p->x, p->y, posto->first});
        return true;
    });
}

bool apagaPosto(const AbreBase& toponimia, const EditorPosto& e)
{
    if (e.id.isEmpty()) return recusa(MSG_SEM_REGISTO);
    const std::optional<double> id = wholeNumber(e.id);
    std::optional<std::pair<qint64, QString>> posto;
    // This transaction only reads; the question is asked after it ends.
    if (!operacao(toponimia, [&](const QSqlDatabase& bd) {
            posto = id ? postoDoId(bd, *id) : std::nullopt;
            return true;
        }))
        return false;
    if (!posto) return recusa(MSG_POSTO_INEXISTENTE);
    if (!confirma(QStringLiteral("Tem a certeza que quer eliminar o posto de vigia %1?").arg(posto->second)))
        return false;
    return operacao(toponimia, [&](const QSqlDatabase& bd) {
        // Matching both rowid and id means a row deleted or renumbered since the read gives a
        // count other than 1 and is refused, so nothing is committed.
        if (platform::exec(bd, QStringLiteral("DELETE FROM postos_vigia WHERE rowid = ? AND id = ?"),
                           {posto->first, *id})
            != 1)
            return recusa(MSG_POSTO_INEXISTENTE);
        return true;
    });
}

} // namespace vorn::recursos
