#include "geo/Locator.h"

#include "geo/Grelha.h"
#include "geo/LimitesAdmin.h"
#include "geo/TabelaToponimos.h"
#include "platform/Database.h"
#include "platform/NumText.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorn::Locator {

using platform::campo;
using platform::campoInteiro;
using platform::campoTexto;

namespace {

// Leading and trailing blanks off (blanks only: tabs and line ends stay).
QString semBrancos(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ') ++a;
    while (b > a && s[b - 1] == u' ') --b;
    return s.mid(a, b - a);
}

// A point's coordinate as the lookups write it into their statements: at
// most 15 significant digits. A value that is not a number stays so and is
// near nothing.
double quinzeDigitos(double v) { return std::isfinite(v) ? numTextValue(v) : v; }

// What the range lookups need of QO, Cartas25 and continente, kept per
// connection while their tables do not change (platform::guardadoDaLigacao).
// The winning row is then read by its rowid.
struct TabelaQO {
    // The squares' sides in stored order: as whole numbers while every side
    // is one (in half the room; lados is then empty), else as they stand.
    std::vector<std::array<std::int32_t, 4>> ladosInteiros;
    std::vector<Grelha::Caixa> lados;
    // The codes of the squares (stored order), one run of text, in Latin-1
    // when every code is (codigosQO is then empty); a Null code is marked.
    // A table whose codes cannot be read keeps the failure for the lookup
    // that finds a square.
    QString codigosQO;
    QByteArray codigosQOLatin1;
    std::vector<std::uint32_t> fimCodigoQO;
    std::vector<bool> codigoQONulo;
    std::optional<platform::DbError> falhaCodigosQO;
    Grelha grelhaQO;

    std::size_t quadriculas() const { return lados.empty() ? ladosInteiros.size() : lados.size(); }
    // Square k holds the point, edges included.
    bool contem(std::uint32_t k, double x, double y) const
    {
        if (lados.empty()) {
            const auto& [x0, x1, y0, y1] = ladosInteiros[k];
            return x0 <= x && x1 >= x && y0 <= y && y1 >= y;
        }
        const Grelha::Caixa& q = lados[k];
        return q.x0 <= x && q.x1 >= x && q.y0 <= y && q.y1 >= y;
    }

    QString codigo(std::uint32_t k) const
    {
        const std::uint32_t de = k ? fimCodigoQO[k - 1] : 0, n = fimCodigoQO[k] - de;
        return codigosQO.isEmpty() ? QString::fromLatin1(codigosQOLatin1.constData() + de, n) : codigosQO.mid(de, n);
    }
};

struct TabelaFolhas {
    struct Folha {
        double x0, x1, y0, y1;
        qint64 rowid;
    };
    struct Ponto {
        double x, y;
    };
    static constexpr std::int32_t ROWID_GRANDE = std::numeric_limits<std::int32_t>::min();

    std::vector<Folha> folhas;
    Grelha grelhaFolhas;
    // The toponyms with a position, grouped by their first sheet (the
    // nearest is chosen by distance, then rowid, whatever the order), so
    // that a sheet's toponyms lie together, in stored order.
    std::vector<Ponto> pontos;
    std::vector<std::int32_t> rowids; // ROWID_GRANDE: in rowidsGrandes
    QHash<std::uint32_t, qint64> rowidsGrandes;
    // Sheet k's toponyms: pontos[j] for j from inicio[k] up to inicio[k + 1]
    // while no toponym is on two sheets, else pontos[membros[j]].
    std::vector<std::uint32_t> inicio, membros;
    // The toponyms whose x and y are finite numbers by band of y and within
    // a band by x: band b is porBanda[inicioBanda[b]] up to
    // porBanda[inicioBanda[b + 1]]. The toponyms of a rectangle are found by
    // a search in each of its bands.
    int bandas = 0;
    double yMin = 0, yMax = 0, inversoBanda = 0;
    std::vector<std::uint32_t> porBanda, inicioBanda{0};

    qint64 rowid(std::uint32_t i) const { return rowids[i] == ROWID_GRANDE ? rowidsGrandes.value(i) : rowids[i]; }

    // Sheet k's toponyms in stored order.
    template <class F>
    void daFolha(std::uint32_t k, F&& f) const
    {
        for (std::uint32_t j = inicio[k]; j < inicio[k + 1]; ++j) f(membros.empty() ? j : membros[j]);
    }

    // Every toponym whose band meets [y0, y1] and whose x lies in [x0, x1].
    template <class F>
    void noRectangulo(double x0, double x1, double y0, double y1, F&& f) const
    {
        if (bandas == 0 || !(y0 <= yMax && y1 >= yMin)) return;
        const int b0 = Grelha::celula(std::max(y0, yMin), yMin, inversoBanda, bandas);
        const int b1 = Grelha::celula(std::min(y1, yMax), yMin, inversoBanda, bandas);
        for (int b = b0; b <= b1; ++b) {
            const auto fim = porBanda.begin() + inicioBanda[std::size_t(b) + 1];
            auto it = std::lower_bound(porBanda.begin() + inicioBanda[std::size_t(b)], fim, x0,
                                       [this](std::uint32_t i, double x) { return pontos[i].x < x; });
            for (; it != fim && pontos[*it].x <= x1; ++it) f(*it);
        }
    }
};

// The columns a lookup reads of the first row (stored order) that
// "id column = ?" finds for each whole number, and where each asked column
// lies in those rows (-1: the table has no such column).
struct PorNumero {
    QStringList colunas;
    std::vector<int> posicao;
    QHash<qint32, QSqlRecord> linhas;
};

// A row of a PorNumero; its columns read as platform::campo reads them.
struct Linha {
    const PorNumero& p;
    const QSqlRecord& r;
};

QVariant campo(const Linha& l, const QString& coluna)
{
    for (qsizetype c = 0; c < l.p.colunas.size(); ++c)
        if (l.p.posicao[std::size_t(c)] >= 0 && l.p.colunas[c] == coluna) return l.r.value(l.p.posicao[std::size_t(c)]);
    return platform::campo(l.r, coluna);
}
QString campoTexto(const Linha& l, const QString& coluna) { return platform::campoTextoDe(campo(l, coluna), coluna); }
qint32 campoInteiro(const Linha& l, const QString& coluna)
{
    return platform::campoInteiroDe(campo(l, coluna), coluna);
}

struct Contexto {
    platform::DataVersion versao; // of the connection when last used
    const QSqlDriver* driver = nullptr;
    std::unordered_map<QString, QSqlQuery> preparadas; // nodes: references stay valid
};

std::map<QString, Contexto>& contextos()
{
    static auto* c = new std::map<QString, Contexto>; // lives as long as the connections
    return *c;
}

void exigeAberta(const QSqlDatabase& bd)
{
    if (!bd.isOpen())
        throw platform::DbError(platform::dberro::FicheiroBloqueado,
                                QStringLiteral("A base de dados não está aberta."));
}

Contexto& contexto(const QSqlDatabase& bd)
{
    exigeAberta(bd);
    platform::confereLigacao(bd);
    Contexto& c = contextos()[bd.connectionName()];
    const platform::DataVersion versao = platform::dataVersion(bd);
    if (c.versao.handle != versao.handle || c.versao.abertura != versao.abertura || c.driver != bd.driver()) {
        // The connection was reopened.
        c.preparadas.clear();
    }
    c.versao = versao;
    c.driver = bd.driver();
    return c;
}

// Runs a statement kept prepared on the connection; finish() it after use.
QSqlQuery& executa(Contexto& c, const QSqlDatabase& bd, const QString& sql, const QVariantList& valores)
{
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        auto it = c.preparadas.find(sql);
        if (it == c.preparadas.end()) {
            QSqlQuery q(bd);
            q.setForwardOnly(true);
            if (!q.prepare(sql)) throw platform::errorFrom(q);
            it = c.preparadas.emplace(sql, q).first;
        }
        QSqlQuery& q = it->second;
        for (int i = 0; i < valores.size(); ++i) platform::ligaValor(q, i, valores[i]);
        if (q.exec()) return q;
        const platform::DbError e = platform::errorFrom(q);
        c.preparadas.erase(it);
        if (tentativa == 1) throw e;
        // A statement from before the connection was reopened: prepare again.
    }
    Q_UNREACHABLE();
}

struct Termina {
    QSqlQuery& q;
    ~Termina() { q.finish(); }
};

// Runs a statement once, so that a missing table or column fails as every
// other statement does.
void verifica(const QSqlDatabase& bd, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(bd);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw platform::errorFrom(q);
    for (int i = 0; i < valores.size(); ++i) platform::ligaValor(q, i, valores[i]);
    if (!q.exec()) throw platform::errorFrom(q);
}

// Reads every row of a statement with the engine's own calls (bulk reads of
// a whole table); the statement is checked through Qt first.
template <class F>
void leTudo(const QSqlDatabase& bd, const QString& sql, F&& linha)
{
    verifica(bd, sql + QStringLiteral(" LIMIT 0"), {});
    if (!platform::sqliteHandle(bd))
        throw platform::DbError(platform::dberro::ErroGeral, QStringLiteral("Motor de base de dados indisponível."));
    platform::percorre(bd, sql, {}, linha);
}

double numero(sqlite3_stmt* st, int i)
{
    const int t = sqlite3_column_type(st, i);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(st, i);
    if (t == SQLITE_NULL) return std::nan("");
    bool ok = false;
    const double d =
        platform::textoDeUtf8(QByteArrayView(sqlite3_column_text(st, i), sqlite3_column_bytes(st, i))).toDouble(&ok);
    return ok ? d : std::nan("");
}

std::shared_ptr<const TabelaQO> leQO(const QSqlDatabase& bd)
{
    return platform::guardadoDaLigacao<TabelaQO>(bd, QStringLiteral("locator:QO"), {QStringLiteral("QO")}, [&] {
        auto t = std::make_shared<TabelaQO>();
        std::vector<Grelha::Caixa> lados;
        leTudo(bd, QStringLiteral("SELECT rowid, XMIN, XMAX, YMIN, YMAX FROM QO ORDER BY rowid"),
               [&](sqlite3_stmt* st) {
                   lados.push_back({numero(st, 1), numero(st, 2), numero(st, 3), numero(st, 4)});
               });
        t->grelhaQO.constroi(lados, 1.0);
        const auto inteiro = [](double v) {
            return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()
                   && v == std::trunc(v);
        };
        if (std::all_of(lados.begin(), lados.end(), [&](const Grelha::Caixa& q) {
                return inteiro(q.x0) && inteiro(q.x1) && inteiro(q.y0) && inteiro(q.y1);
            })) {
            t->ladosInteiros.reserve(lados.size());
            for (const Grelha::Caixa& q : lados)
                t->ladosInteiros.push_back(
                    {std::int32_t(q.x0), std::int32_t(q.x1), std::int32_t(q.y0), std::int32_t(q.y1)});
        } else {
            lados.shrink_to_fit();
            t->lados = std::move(lados);
        }
        try {
            platform::percorre(bd, QStringLiteral("SELECT qo FROM QO ORDER BY rowid"), {}, [&](sqlite3_stmt* st) {
                const QVariant v = platform::valorDaColuna(st, 0);
                t->codigoQONulo.push_back(v.isNull());
                t->codigosQO += v.toString();
                t->fimCodigoQO.push_back(std::uint32_t(t->codigosQO.size()));
            });
            if (t->fimCodigoQO.size() != t->quadriculas())
                throw platform::DbError(platform::dberro::ErroGeral,
                                        QStringLiteral("A tabela QO mudou durante a leitura."));
        } catch (const platform::DbError& e) {
            t->falhaCodigosQO = e;
        }
        if (std::all_of(t->codigosQO.cbegin(), t->codigosQO.cend(), [](QChar c) { return c.unicode() < 0x100; })) {
            t->codigosQOLatin1 = t->codigosQO.toLatin1();
            t->codigosQO = QString();
        }
        t->codigosQO.squeeze();
        t->fimCodigoQO.shrink_to_fit();
        t->codigoQONulo.shrink_to_fit();
        return std::shared_ptr<const TabelaQO>(std::move(t));
    });
}

std::shared_ptr<const TabelaFolhas> leFolhas(const QSqlDatabase& bd)
{
    return platform::guardadoDaLigacao<TabelaFolhas>(
        bd, QStringLiteral("locator:Cartas25"), {QStringLiteral("Cartas25"), QStringLiteral("continente")}, [&] {
            using Ponto = TabelaFolhas::Ponto;
            auto t = std::make_shared<TabelaFolhas>();
            leTudo(bd, QStringLiteral("SELECT rowid, Xmin, Xmax, Ymin, Ymax FROM Cartas25 ORDER BY rowid"),
                   [&](sqlite3_stmt* st) {
                       t->folhas.push_back(
                           {numero(st, 1), numero(st, 2), numero(st, 3), numero(st, 4), sqlite3_column_int64(st, 0)});
                   });
            {
                std::vector<Grelha::Caixa> folhas;
                for (const auto& f : t->folhas) folhas.push_back({f.x0, f.x1, f.y0, f.y1});
                t->grelhaFolhas.constroi(folhas, 1.0);
            }
            // Toponyms and their sheets, joined by the engine as the sheet query
            // joins them (whatever the type of the sheet numbers); a toponym comes
            // once per matching sheet row. A toponym with no position is never the
            // nearest.
            QHash<qint64, std::uint32_t> folhaDoRowid;
            for (std::size_t k = 0; k < t->folhas.size(); ++k)
                folhaDoRowid.insert(t->folhas[k].rowid, std::uint32_t(k));
            const std::uint32_t semFolha = std::uint32_t(t->folhas.size());
            // Room for every row at once (a table that cannot be counted tells so below).
            std::size_t previstos = 0;
            try {
                platform::percorre(bd, QStringLiteral("SELECT COUNT(*) FROM continente"), {}, [&](sqlite3_stmt* st) {
                    const qint64 n = sqlite3_column_int64(st, 0);
                    if (n > 0 && n < std::numeric_limits<std::uint32_t>::max()) previstos = std::size_t(n);
                });
            } catch (const platform::DbError&) {}
            std::vector<Ponto> lidos; // stored order
            std::vector<qint64> rowidsLidos;
            std::vector<std::pair<std::uint32_t, std::uint32_t>> pares; // (sheet, toponym read)
            lidos.reserve(previstos);
            rowidsLidos.reserve(previstos);
            pares.reserve(previstos);
            leTudo(bd,
                   QStringLiteral("SELECT c.rowid, c.xx, c.yy, k.rowid FROM continente AS c "
                                  "LEFT JOIN Cartas25 AS k ON c.folha = k.Carta "
                                  "WHERE c.xx IS NOT NULL AND c.yy IS NOT NULL ORDER BY c.rowid"),
                   [&](sqlite3_stmt* st) {
                       const qint64 rowid = sqlite3_column_int64(st, 0);
                       if (rowidsLidos.empty() || rowidsLidos.back() != rowid) {
                           lidos.push_back({numero(st, 1), numero(st, 2)});
                           rowidsLidos.push_back(rowid);
                       }
                       if (sqlite3_column_type(st, 3) != SQLITE_NULL)
                           pares.emplace_back(folhaDoRowid.value(sqlite3_column_int64(st, 3), semFolha),
                                              std::uint32_t(lidos.size() - 1));
                   });

            // Each toponym placed by its first sheet, in stored order; those
            // without one last.
            std::vector<std::uint32_t> primeira(lidos.size(), semFolha);
            bool variasFolhas = false;
            for (const auto& [k, i] : pares) {
                if (k >= semFolha) continue;
                if (primeira[i] == semFolha)
                    primeira[i] = k;
                else
                    variasFolhas = true;
            }
            t->inicio.assign(t->folhas.size() + 2, 0);
            for (const std::uint32_t k : primeira) ++t->inicio[k + 1];
            for (std::size_t k = 1; k < t->inicio.size(); ++k) t->inicio[k] += t->inicio[k - 1];
            std::vector<std::uint32_t> lugar(lidos.size());
            {
                std::vector<std::uint32_t> proximo(t->inicio.begin(), t->inicio.end() - 1);
                for (std::uint32_t i = 0; i < lidos.size(); ++i) lugar[i] = proximo[primeira[i]]++;
            }
            primeira = {};
            t->inicio.pop_back();
            t->pontos.resize(lidos.size());
            t->rowids.resize(lidos.size());
            for (std::uint32_t i = 0; i < lidos.size(); ++i) {
                const std::uint32_t j = lugar[i];
                t->pontos[j] = lidos[i];
                const qint64 rowid = rowidsLidos[i];
                if (rowid > TabelaFolhas::ROWID_GRANDE && rowid <= std::numeric_limits<std::int32_t>::max()) {
                    t->rowids[j] = std::int32_t(rowid);
                } else {
                    t->rowids[j] = TabelaFolhas::ROWID_GRANDE;
                    t->rowidsGrandes.insert(j, rowid);
                }
            }
            lidos = {};
            rowidsLidos = {};
            // A toponym on two sheets: each sheet lists its toponyms.
            if (variasFolhas) {
                t->inicio.assign(t->folhas.size() + 1, 0);
                for (const auto& par : pares)
                    if (par.first < semFolha) ++t->inicio[par.first + 1];
                for (std::size_t k = 0; k < t->folhas.size(); ++k) t->inicio[k + 1] += t->inicio[k];
                t->membros.resize(t->inicio.back());
                std::vector<std::uint32_t> proximo(t->inicio.begin(), t->inicio.end() - 1);
                for (const auto& [k, i] : pares)
                    if (k < semFolha) t->membros[proximo[k]++] = lugar[i];
            }
            pares = {};
            lugar = {};

            // The bands: about as many as toponyms in each, over the finite positions.
            const auto finito = [](const Ponto& p) { return std::isfinite(p.x) && std::isfinite(p.y); };
            double yMin = std::numeric_limits<double>::infinity(), yMax = -yMin;
            std::size_t finitos = 0;
            for (const Ponto& p : t->pontos)
                if (finito(p)) {
                    ++finitos;
                    yMin = std::min(yMin, p.y);
                    yMax = std::max(yMax, p.y);
                }
            if (finitos > 0) {
                t->bandas = int(std::clamp(std::ceil(std::sqrt(double(finitos) / 2)), 1.0, 65536.0));
                t->yMin = yMin;
                t->yMax = yMax;
                t->inversoBanda = yMax > yMin ? t->bandas / (yMax - yMin) : 0;
            }
            const auto banda = [&](const Ponto& p) {
                return std::size_t(Grelha::celula(p.y, t->yMin, t->inversoBanda, t->bandas));
            };
            // Counted into their bands, then each band by x.
            t->inicioBanda.assign(std::size_t(t->bandas) + 1, 0);
            for (const Ponto& p : t->pontos)
                if (finito(p)) ++t->inicioBanda[banda(p) + 1];
            for (std::size_t b = 1; b < t->inicioBanda.size(); ++b) t->inicioBanda[b] += t->inicioBanda[b - 1];
            t->porBanda.resize(finitos);
            {
                std::vector<std::uint32_t> proximo(t->inicioBanda.begin(), t->inicioBanda.end() - 1);
                for (std::uint32_t j = 0; j < t->pontos.size(); ++j)
                    if (finito(t->pontos[j])) t->porBanda[proximo[banda(t->pontos[j])]++] = j;
            }
            for (int b = 0; b < t->bandas; ++b)
                std::sort(t->porBanda.begin() + t->inicioBanda[std::size_t(b)],
                          t->porBanda.begin() + t->inicioBanda[std::size_t(b) + 1],
                          [&](std::uint32_t a, std::uint32_t c) { return t->pontos[a].x < t->pontos[c].x; });
            return std::shared_ptr<const TabelaFolhas>(std::move(t));
        });
}

// The type a column's declared type gives its values (the engine's rule).
enum class Afinidade { Inteiro, Texto, Nenhuma, Real, Numerica };

Afinidade afinidade(const char* declarado)
{
    const QByteArray t = QByteArray(declarado ? declarado : "").toUpper();
    if (t.contains("INT")) return Afinidade::Inteiro;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT")) return Afinidade::Texto;
    if (t.contains("BLOB") || t.isEmpty()) return Afinidade::Nenhuma;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB")) return Afinidade::Real;
    return Afinidade::Numerica;
}

// The whole number n (32 bits) for which "coluna = n" holds on the stored
// value, as the engine compares a column with a bound whole number.
std::optional<qint32> numeroQueCasa(sqlite3_stmt* st, int i, Afinidade a)
{
    constexpr double lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, i);
        if (v >= lo && v <= hi) return qint32(v);
        return std::nullopt;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st, i);
        if (v >= lo && v <= hi && v == std::trunc(v)) return qint32(v);
        return std::nullopt;
    }
    case SQLITE_TEXT: {
        // Only a text column compares as text: the number's own digits.
        if (a != Afinidade::Texto) return std::nullopt;
        const QByteArray t(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
        bool ok = false;
        const qint32 v = t.toInt(&ok);
        if (ok && QByteArray::number(v) == t) return v;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// The first row (stored order) of `tabela` for each whole number that
// "coluna = ?" finds, with the columns named in `colunas` that it has. The
// lookup's own statement is run once first, so that a missing table or
// column fails as that statement does.
std::shared_ptr<const PorNumero> lePorNumero(const QSqlDatabase& bd, const QString& tabela, const QString& coluna,
                                             const QString& instrucao, const QStringList& colunas)
{
    verifica(bd, instrucao, {0});
    auto tabelaLida = std::make_shared<PorNumero>();
    auto& linhas = tabelaLida->linhas;
    QSqlRecord molde;
    std::vector<int> origem; // column of the row for each field of the record
    int chave = -1;
    Afinidade tipoChave = Afinidade::Nenhuma;
    platform::percorre(bd, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(platform::quoteIdentifier(tabela)), {},
                       [&](sqlite3_stmt* st) {
                           if (chave < 0) {
                               for (int i = 0; i < sqlite3_column_count(st); ++i) {
                                   const QString nome = QString::fromUtf8(sqlite3_column_name(st, i));
                                   if (chave < 0 && nome.compare(coluna, Qt::CaseInsensitive) == 0) {
                                       chave = i;
                                       tipoChave = afinidade(sqlite3_column_decltype(st, i));
                                   }
                                   if (colunas.contains(nome, Qt::CaseInsensitive) && molde.indexOf(nome) < 0) {
                                       molde.append(QSqlField(nome));
                                       origem.push_back(i);
                                   }
                               }
                               if (chave < 0)
                                   throw platform::DbError(
                                       platform::dberro::ItemNaoEncontrado,
                                       QStringLiteral("Item não encontrado nesta colecção: coluna '%1' da tabela '%2'.")
                                           .arg(coluna, tabela));
                           }
                           const std::optional<qint32> n = numeroQueCasa(st, chave, tipoChave);
                           if (!n || linhas.contains(*n)) return;
                           QSqlRecord r = molde;
                           for (int k = 0; k < int(origem.size()); ++k)
                               r.setValue(k, platform::valorDaColuna(st, origem[std::size_t(k)]));
                           linhas.insert(*n, r);
                       });
    tabelaLida->colunas = colunas;
    for (const QString& c : colunas) tabelaLida->posicao.push_back(molde.indexOf(c));
    return tabelaLida;
}

std::shared_ptr<const PorNumero> porNumero(const QSqlDatabase& bd, const QString& tabela, const QString& coluna,
                                           const QString& instrucao, const QStringList& colunas)
{
    return platform::guardadoDaLigacao<PorNumero>(bd, QStringLiteral("locator:numero:") + tabela, {tabela},
                                                  [&] { return lePorNumero(bd, tabela, coluna, instrucao, colunas); });
}

std::shared_ptr<const PorNumero> fregCartPorCodigo(const QSqlDatabase& bd)
{
    static const QStringList colunas{"Concelho", "Freguesia",     "Distrito",        "CodINE",   "CBOMB",
                                     "Nut",      "RegiaoAgraria", "NucleoFlorestal", "CodPostal"};
    return porNumero(bd, QStringLiteral("FregCart"), QStringLiteral("CodINE"),
                     QStringLiteral("SELECT * FROM FregCart WHERE CodINE = ? ORDER BY rowid LIMIT 1"), colunas);
}

std::shared_ptr<const PorNumero> areaPorId(const QSqlDatabase& bd, const QString& tabela)
{
    static const QStringList colunas{"Nome", "Classificacao"};
    return porNumero(bd, tabela, QStringLiteral("id"),
                     QStringLiteral("SELECT * FROM \"%1\" WHERE id = ? ORDER BY rowid LIMIT 1").arg(tabela), colunas);
}

// First row of FregCart for a parish code: calls f with it when found.
template <class F>
void fregCart(const QSqlDatabase& bd, std::int32_t codigo, F&& f)
{
    exigeAberta(bd);
    const auto tabela = fregCartPorCodigo(bd);
    const auto it = tabela->linhas.constFind(codigo);
    if (it != tabela->linhas.cend()) f(Linha{*tabela, *it});
}

// Name (and class) of an area by its id in the area's polygon table.
void nomeDaArea(const QSqlDatabase& bd, LimitesAdmin& camada, const QString& tabela, double x, double y, QString& nome,
                QString* classificacao)
{
    const std::int32_t rx = roundHalfEven32(x);
    const std::int32_t ry = roundHalfEven32(y);
    const std::int32_t id = camada.retiraID(rx, ry);
    nome.clear();
    if (classificacao) classificacao->clear();
    if (id <= 0) return;
    exigeAberta(bd);
    const auto area = areaPorId(bd, tabela);
    const auto it = area->linhas.constFind(id);
    if (it == area->linhas.cend()) return;
    const Linha linha{*area, *it};
    const QVariant n = campo(linha, QStringLiteral("Nome"));
    if (n.isNull()) return;
    nome = n.toString();
    if (!classificacao) return;
    const QVariant cl = campo(linha, QStringLiteral("Classificacao"));
    if (!cl.isNull()) *classificacao = cl.toString();
}

// "name \\ kind" of the toponym with this rowid; nothing when there is none.
std::optional<QString> textoDoLocal(const QSqlDatabase& bd, qint64 rowid)
{
    const std::shared_ptr<const TabelaToponimos> t = TabelaToponimos::de(bd);
    const std::size_t i = t->porRowid(rowid);
    if (i >= t->linhas()) return std::nullopt;
    if (!t->temNome(i)) platform::campoTextoDe(QVariant(), QStringLiteral("nome")); // throws, as for any Null name
    QString texto = semBrancos(t->nome(i).toString());
    if (t->descricao(i) != TabelaToponimos::SEM_DESCRICAO)
        texto += QStringLiteral(" \\ ") + semBrancos(t->descricoes()[t->descricao(i)]);
    return texto;
}

} // namespace

void dadosAdministrativosINE(const QSqlDatabase& bd, std::int32_t codigoINE, QString& distrito, QString& concelho,
                             QString& freguesia, QString& nut, std::int32_t& codPostal, QString& regiaoAgraria,
                             QString& nucleoFlorestal)
{
    concelho = DESCONHECE_CONCELHO;
    freguesia = DESCONHECE_FREGUESIA;
    distrito = DESCONHECE_DISTRITO;
    nut = QStringLiteral("0");
    codPostal = 0;
    fregCart(bd, codigoINE, [&](const Linha& q) {
        concelho = campoTexto(q, QStringLiteral("Concelho"));
        freguesia = campoTexto(q, QStringLiteral("Freguesia"));
        distrito = campoTexto(q, QStringLiteral("Distrito"));
        nut = campoTexto(q, QStringLiteral("Nut"));
        const QVariant regiao = campo(q, QStringLiteral("RegiaoAgraria"));
        regiaoAgraria = regiao.isNull() ? QStringLiteral("-") : regiao.toString();
        const QVariant nucleo = campo(q, QStringLiteral("NucleoFlorestal"));
        nucleoFlorestal = nucleo.isNull() ? QStringLiteral("-") : nucleo.toString();
        if (!campo(q, QStringLiteral("CodPostal")).isNull()) codPostal = campoInteiro(q, QStringLiteral("CodPostal"));
    });
}

void freguesiaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesFreguesias, double x, double y, QString& distrito,
                      QString& concelho, QString& freguesia, std::int32_t& codigoINE, std::int32_t& codBombeiros)
{
    const std::int32_t rx = roundHalfEven32(x);
    const std::int32_t ry = roundHalfEven32(y);
    const std::int32_t id = limitesFreguesias.retiraID(rx, ry);
    codBombeiros = 0;
    codigoINE = 0;
    concelho = DESCONHECE_CONCELHO;
    freguesia = DESCONHECE_FREGUESIA;
    distrito = DESCONHECE_DISTRITO;
    fregCart(bd, id, [&](const Linha& q) {
        concelho = campoTexto(q, QStringLiteral("Concelho"));
        freguesia = campoTexto(q, QStringLiteral("Freguesia"));
        distrito = campoTexto(q, QStringLiteral("Distrito"));
        codigoINE = campoInteiro(q, QStringLiteral("CodINE"));
        if (!campo(q, QStringLiteral("CBOMB")).isNull()) codBombeiros = campoInteiro(q, QStringLiteral("CBOMB"));
    });
}

void perimetroFlorestalDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesPerimetros, double x, double y,
                               QString& nome)
{
    nomeDaArea(bd, limitesPerimetros, QStringLiteral("GeoDataPerimetros02"), x, y, nome, nullptr);
}

void quadriculaAfocelcaDoPonto(const QSqlDatabase& bd, LimitesAdmin& limitesAfocelca, double x, double y, QString& nome)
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
    if (!(x > 0 && y > 0)) return;
    const double X = roundHalfEven32(x);
    const double Y = roundHalfEven32(y);
    exigeAberta(bd);
    const std::shared_ptr<const TabelaQO> tq = leQO(bd);
    const TabelaQO& t = *tq;
    // First square in stored order with all four edges included.
    std::uint32_t achado = std::numeric_limits<std::uint32_t>::max();
    t.grelhaQO.candidatos(X, Y, [&](std::uint32_t i) {
        if (i < achado && t.contem(i, X, Y)) {
            achado = i;
            return true;
        }
        return false;
    });
    if (achado == std::numeric_limits<std::uint32_t>::max()) return;
    if (t.falhaCodigosQO) throw *t.falhaCodigosQO;
    if (!t.codigoQONulo[achado]) codigo = t.codigo(achado);
}

std::optional<QSqlRecord> quadriculaQOPorCodigo(const QSqlDatabase& bd, const QString& codigo)
{
    Contexto& c = contexto(bd);
    QSqlQuery& q = executa(c, bd, QStringLiteral("SELECT * FROM QO WHERE qo = ? ORDER BY rowid LIMIT 1"), {codigo});
    Termina fim{q};
    if (!q.next()) return std::nullopt;
    return q.record();
}

QString localMaisProximo(const QSqlDatabase& bd, double x, double y)
{
    const double px = quinzeDigitos(x);
    const double py = quinzeDigitos(y);
    exigeAberta(bd);
    const std::shared_ptr<const TabelaFolhas> tf = leFolhas(bd);
    const TabelaFolhas& t = *tf;

    // Nearest first, equal distances in stored order.
    struct Melhor {
        double d2 = std::numeric_limits<double>::infinity();
        std::uint32_t i = 0;
        bool achou = false;
        void considera(const TabelaFolhas& t, std::uint32_t j, double px, double py)
        {
            const TabelaFolhas::Ponto& p = t.pontos[j];
            const double d2p = (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
            if (!achou || d2p < d2 || (d2p == d2 && t.rowid(j) < t.rowid(i))) {
                d2 = d2p;
                i = j;
                achou = true;
            }
        }
    };
    auto texto = [&](const Melhor& m) { return textoDoLocal(bd, t.rowid(m.i)).value_or(DESCONHECE_LOCAL); };

    // The sheet that holds the point strictly inside: its nearest toponym,
    // however far.
    Melhor m;
    t.grelhaFolhas.candidatos(px, py, [&](std::uint32_t k) {
        const auto& f = t.folhas[k];
        if (f.x0 < px && f.x1 > px && f.y0 < py && f.y1 > py)
            t.daFolha(k, [&](std::uint32_t j) { m.considera(t, j, px, py); });
        return false;
    });
    if (m.achou) return texto(m);

    // Otherwise rings of 1 km up to 5 km, each strictly closer than r.
    for (int r = 1000; r <= 5000; r += 1000) {
        const double x0 = px - r - 1, x1 = px + r + 1, y0 = py - r - 1, y1 = py + r + 1;
        Melhor n;
        t.noRectangulo(x0, x1, y0, y1, [&](std::uint32_t i) {
            const auto& p = t.pontos[i];
            if (p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1) n.considera(t, i, px, py);
        });
        if (n.achou && std::sqrt(n.d2) < r) return texto(n);
    }
    return DESCONHECE_LOCAL;
}

void aquece(const QSqlDatabase& bd)
{
    const auto passo = [](const auto& f) {
        try {
            f();
        } catch (const std::exception&) {
            // Told by the lookup that needs it.
        }
    };
    passo([&] { leQO(bd); });
    passo([&] { leFolhas(bd); });
    passo([&] { fregCartPorCodigo(bd); });
    for (const char* tabela : {"GeoDataPerimetros02", "GeoDataafocelpa05", "GeoDataAPS02"})
        passo([&] { areaPorId(bd, QString::fromLatin1(tabela)); });
    passo([&] { TabelaToponimos::de(bd); });
}

} // namespace vorn::Locator
