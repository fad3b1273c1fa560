/*
 * Carries out the strip operations on pistas_geral. pistaDoCodigo finds a strip by its code and,
 * when known, its rowid, because codes may repeat. camposPista checks the boxes before any
 * transaction; inside operacao, pistaUnica refuses repeats of only what changed. lat and lon are
 * computed by latLonDaPista in the form that formaLatLon reads from the first filled row. An edit
 * keeps a stored coordinate whose box still shows it, and a delete reads, asks outside the
 * transaction, then deletes in a second one that matches rowid and code again.
 */
#include "platform/Falhas.h"
#include "resources/Administracao.h"

#include "resources/AdministracaoComum.h"

#include "geo/Coordenadas.h"
#include "navigation/PontoSeleccionado.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/NumText.h"

#include <QSqlQuery>
#include <cmath>

namespace vorn::recursos {

using namespace administracao;

namespace {

// Decimal degrees are kept to this many places (about 0.1 m).
constexpr double CASAS_GRAUS = 1e6;

// A strip as stored.
struct PistaGuardada {
    qint64 rowid = 0;
    // Kept as the stored values so that a Null stays apart from 0 or an empty text.
    QVariant codigo, nome, tipo, cma, x, y, lat, lon;
};

bool igual(const QVariant& guardado, double v)
{
    bool ok = false;
    const double g = guardado.toDouble(&ok);
    // A Null, or a text that does not read as a number, never equals; a stored text "150000"
    // equals 150000.
    return !guardado.isNull() && ok && g == v;
}

// A stored text (a blob's bytes read as text) as the program compares text.
bool mesmoTexto(const QVariant& guardado, const QString& texto)
{
    return !guardado.isNull() && platform::comparaTexto(guardado.toString(), texto) == 0;
}

// Refuses a strip that would repeat another's code, name or position. For a
// strip being rewritten (`antes`, as stored), only what changes is checked:
// tables written elsewhere may already repeat a code.
bool pistaUnica(const QSqlDatabase& bd, const EditorPista& e, const Posicao& p, const PistaGuardada* antes)
{
    // With nothing changed the list stays empty and semRepeticoes runs no query. The rowid key
    // keeps the strip itself out of the search.
    std::vector<Repeticao> r;
    if (!antes || !mesmoTexto(antes->codigo, e.codigo))
        r.push_back({platform::igualTexto(QStringLiteral("\"codigo pista\"")), {e.codigo}, MSG_CODIGO_REPETIDO});
    if (!antes || !mesmoTexto(antes->nome, e.nome))
        r.push_back({platform::igualTexto(QStringLiteral("nome")), {e.nome}, MSG_NOME_REPETIDO});
    if (!antes || !igual(antes->x, p.x) || !igual(antes->y, p.y))
        r.push_back({QStringLiteral("x = ? AND y = ?"), {p.x, p.y}, MSG_COORDENADAS_PISTA_REPETIDAS});
    return semRepeticoes(bd, QStringLiteral("pistas_geral"), QStringLiteral("rowid"),
                         antes ? QVariant(antes->rowid) : QVariant(), r);
}

std::optional<Posicao> camposPista(const EditorPista& e)
{
    if (e.codigo.isEmpty()) return recusa(MSG_SEM_CODIGO), std::nullopt;
    if (e.nome.isEmpty()) return recusa(MSG_SEM_NOME), std::nullopt;
    return posicaoEditor(e.x, e.y, false);
}

bool mesmoTipo(const QVariant& tipo, const QString& nome) { return mesmoTexto(tipo, nome); }

// An invalid and a Null QVariant both mean that no row is given.
bool temLinha(const QVariant& linha) { return linha.isValid() && !linha.isNull(); }

// The stored coordinate where the box still shows it (its text holds at most
// 15 significant digits), else the typed one.
double comoGuardada(const QString& caixa, const QVariant& guardado, double tecleada)
{
    bool ok = false;
    const double g = guardado.toDouble(&ok);
    // The trimmed box is compared with the stored value's cell text. With stored 150000.25 and the
    // box " 150000.25 ", the stored double goes on exactly; any other text gives the typed number.
    return ok && !guardado.isNull() && caixa.trimmed() == textoCelula(guardado) ? g : tecleada;
}

// The strip of the code: its row `linha` while it has that code, else (no
// row given) the first with the code.
std::optional<PistaGuardada> pistaDoCodigo(const QSqlDatabase& bd, const QString& codigo, const QVariant& linha)
{
    const bool porLinha = temLinha(linha);
    // With a row given, both code and rowid must match, so a row recoded since it was picked is
    // not found. Without one, ORDER BY rowid gives the first stored strip with the code.
    QSqlQuery q = platform::query(bd,
                                  QStringLiteral("SELECT rowid, \"codigo pista\", nome, \"tipo de pista\", cma, x, y, "
                                                 "lat, lon FROM pistas_geral WHERE %1 %2 ORDER BY rowid LIMIT 1")
                                      .arg(platform::igualTexto(QStringLiteral("\"codigo pista\"")),
                                           porLinha ? QStringLiteral("AND rowid = ?") : QString()),
                                  porLinha ? QVariantList{codigo, linha} : QVariantList{codigo});
    if (!q.next()) return std::nullopt;
    // The fields follow the order of the SELECT's columns.
    return PistaGuardada{q.value(0).toLongLong(),
                         q.value(1),
                         q.value(2),
                         q.value(3),
                         q.value(4),
                         q.value(5),
                         q.value(6),
                         q.value(7),
                         q.value(8)};
}

} // namespace

FormaLatLon formaLatLon(const QSqlDatabase& bd)
{
    QSqlQuery q =
        platform::query(bd, QStringLiteral("SELECT lat, lon, typeof(lat) FROM pistas_geral "
                                           "WHERE trim(lat) <> '' AND trim(lon) <> '' ORDER BY rowid LIMIT 1"));
    FormaLatLon f;
    if (!q.next()) return f;
    const QString lat = q.value(0).toString().trimmed(), lon = q.value(1).toString().trimmed();
    const QString tipo = q.value(2).toString();
    const std::optional<double> lonDecimal = wholeNumber(lon);
    // Storage as integer or real gives Numero outright, and a text pair that both read as numbers
    // gives TextoDecimal. Anything else is taken as degrees, minutes and seconds.
    if (tipo == QLatin1String("integer") || tipo == QLatin1String("real") || (wholeNumber(lat) && lonDecimal)) {
        f.tipo = tipo == QLatin1String("text") ? FormaLatLon::TextoDecimal : FormaLatLon::Numero;
        // A positive stored longitude marks the table as west-positive; a lon that does not read
        // as a number counts as 0 and leaves it east-positive.
        f.oestePositiva = lonDecimal.value_or(0) > 0;
    } else {
        // Only a latitude that starts with N or n marks the lettered form. oestePositiva stays
        // false, and latLonDaPista does not use it for these forms.
        f.tipo = lat.startsWith(QLatin1Char('N'), Qt::CaseInsensitive) ? FormaLatLon::TextoGMS
                                                                       : FormaLatLon::TextoGMSSemLetra;
    }
    return f;
}

std::pair<QVariant, QVariant> latLonDaPista(double x, double y, const FormaLatLon& forma)
{
    if (forma.tipo == FormaLatLon::TextoGMS || forma.tipo == FormaLatLon::TextoGMSSemLetra) {
        const auto textos = navegacao::textosGMS(x, y);
        // A point that textosGMS cannot convert gives two default QVariants, which are written as
        // Nulls.
        if (!textos) return {};
        const bool letras = forma.tipo == FormaLatLon::TextoGMS;
        return {(letras ? QStringLiteral("N") : QString()) + textos->first,
                (letras ? QStringLiteral("W") : QString()) + textos->second};
    }
    double lonW = 0, lat = 0;
    if (!Coordenadas::GaussMilitarParaWGS84(x, y, lonW, lat)) return {};
    // Six places: a lonW of 7.9008334 rounds to 7.900833, and for an east-positive table it is
    // written -7.900833.
    lat = std::round(lat * CASAS_GRAUS) / CASAS_GRAUS;
    double lon = std::round(lonW * CASAS_GRAUS) / CASAS_GRAUS;
    if (!forma.oestePositiva) lon = -lon;
    if (lon == 0) lon = 0; // never "-0"
    // TextoDecimal stores numText texts, Numero stores the doubles themselves.
    if (forma.tipo == FormaLatLon::TextoDecimal) return {numText(lat), numText(lon)};
    return {lat, lon};
}

EditorPista escolhePista(const AbreBase& toponimia, const QVariant& tag, const QVariant& linha)
{
    EditorPista e;
    // The code box is filled from the tag before the lookup, so it alone shows when the strip is
    // gone. An empty tag never reaches the database.
    e.codigo = textoCelula(tag);
    if (e.codigo.isEmpty()) return e;
    platform::Hourglass ampulheta;
    try {
        if (const auto p = pistaDoCodigo(toponimia(), e.codigo, linha)) {
            // id and linha come from the stored row, so a later edit or delete finds this exact
            // row.
            e.id = textoCelula(p->codigo);
            e.linha = p->rowid;
            e.nome = textoCelula(p->nome);
            e.helipista = mesmoTipo(p->tipo, TIPO_HELIPISTA);
            e.pista = mesmoTipo(p->tipo, TIPO_PISTA);
            // cma is set when it is non-Null and reads as a non-zero number; a text that does not
            // read as one gives 0, which counts as not set.
            e.cma = !p->cma.isNull() && p->cma.toDouble() != 0;
            e.x = textoCelula(p->x);
            e.y = textoCelula(p->y);
        }
    } catch (const std::exception& ex) {
        platform::mostraFalha(ex);
    }
    return e;
}

bool adicionaPista(const AbreBase& toponimia, const EditorPista& e)
{
    // The boxes are checked before the transaction, so a refusal here never opens the database.
    const std::optional<Posicao> p = camposPista(e);
    if (!p) return false;
    return operacao(toponimia, [&](const QSqlDatabase& bd) {
        if (!pistaUnica(bd, e, *p, nullptr)) return false;
        // The form is read inside the same transaction; the DbError it can throw ends the
        // operation through operacao.
        const auto [lat, lon] = latLonDaPista(p->x, p->y, formaLatLon(bd));
        // Any choice but helipista stores PISTA, including no choice at all; cma goes in as 1 or
        // 0.
        platform::exec(
            bd,
            QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y, lat, lon) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {e.codigo, e.nome, e.helipista ? TIPO_HELIPISTA : TIPO_PISTA, e.cma ? 1 : 0, p->x, p->y, lat, lon});
        return true;
    });
}

bool editaPista(const AbreBase& toponimia, EditorPista& e)
{
    const std::optional<Posicao> tecleada = camposPista(e);
    if (!tecleada) return false;
    const bool escrita = operacao(toponimia, [&](const QSqlDatabase& bd) {
        // An empty id refuses the same way as a strip that is gone.
        const auto guardada = e.id.isEmpty() ? std::nullopt : pistaDoCodigo(bd, e.id, e.linha);
        if (!guardada) return recusa(MSG_PISTA_INEXISTENTE);
        // Unchanged boxes carry the stored coordinates exactly, so the repeat check and the moved
        // test below compare like with like.
        const Posicao p{comoGuardada(e.x, guardada->x, tecleada->x), comoGuardada(e.y, guardada->y, tecleada->y)};
        if (!pistaUnica(bd, e, p, &*guardada)) return false;
        const QVariant tipo = e.helipista ? QVariant(TIPO_HELIPISTA) : e.pista ? QVariant(TIPO_PISTA) : guardada->tipo;
        QVariant lat = guardada->lat, lon = guardada->lon;
        const bool noMesmoSitio = igual(guardada->x, p.x) && igual(guardada->y, p.y);
        // lat and lon are recomputed only when the point moved or either is Null. Otherwise the
        // stored pair is kept in whatever form it has.
        if (!noMesmoSitio || lat.isNull() || lon.isNull())
            std::tie(lat, lon) = latLonDaPista(p.x, p.y, formaLatLon(bd));
        platform::exec(
            bd,
            QStringLiteral("UPDATE pistas_geral SET \"codigo pista\" = ?, nome = ?, \"tipo de pista\" = ?, cma = ?, "
                           "x = ?, y = ?, lat = ?, lon = ? WHERE rowid = ?"),
            {e.codigo, e.nome, tipo, e.cma ? 1 : 0, p.x, p.y, lat, lon, guardada->rowid});
        return true;
    });
    // e.id follows the new code only after a committed write, so the next edit or delete still
    // finds the strip, whose linha is unchanged.
    if (escrita) e.id = e.codigo;
    return escrita;
}

bool apagaPista(const AbreBase& toponimia, const EditorPista& e)
{
    if (e.id.isEmpty()) return recusa(MSG_SEM_REGISTO);
    std::optional<PistaGuardada> guardada;
    // This transaction only reads; the question is asked after it ends.
    if (!operacao(toponimia, [&](const QSqlDatabase& bd) {
            guardada = pistaDoCodigo(bd, e.id, e.linha);
            return true;
        }))
        return false;
    if (!guardada) return recusa(MSG_PISTA_INEXISTENTE);
    if (!confirma(QStringLiteral("Tem a certeza que quer eliminar a pista %1?").arg(nomeOuChave(guardada->nome, e.id))))
        return false;
    return operacao(toponimia, [&](const QSqlDatabase& bd) {
        // rowid and code are matched again, so a strip deleted or recoded since the read gives a
        // count other than 1 and is refused, with nothing committed.
        if (platform::exec(bd,
                           QStringLiteral("DELETE FROM pistas_geral WHERE rowid = ? AND %1")
                               .arg(platform::igualTexto(QStringLiteral("\"codigo pista\""))),
                           {guardada->rowid, e.id})
            != 1)
            return recusa(MSG_PISTA_INEXISTENTE);
        return true;
    });
}

} // namespace vorn::recursos
