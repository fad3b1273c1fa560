#include "geo/TabelaToponimos.h"

#include "platform/Database.h"
#include "platform/OrdenaDigitos.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorn {

namespace {
char16_t codigo(char c) { return static_cast<unsigned char>(c); }
char16_t codigo(QChar c) { return c.unicode(); }

template <class Vista>
bool abaixoDe(Vista s, char16_t limite)
{
    return std::all_of(s.begin(), s.end(), [limite](auto c) { return codigo(c) < limite; });
}
// Plain ASCII folds to itself with its capitals made small.
bool soAscii(QStringView s) { return abaixoDe(s, 0x80); }
bool soLatin1(QStringView s) { return abaixoDe(s, 0x100); }

// Latin-1 text searched as bytes: each place where the first letter is
// (found by memchr), then the others.
struct BlocoLatin1 {
    std::string_view texto;
    qsizetype indexOf(std::string_view agulha, qsizetype de) const
    {
        const std::size_t p =
            agulha.size() == 1 ? texto.find(agulha.front(), std::size_t(de)) : texto.find(agulha, std::size_t(de));
        return p == std::string_view::npos ? -1 : qsizetype(p);
    }
};

// Each Latin-1 letter folded as platform::dobraTexto folds it: one to three
// letters, and whether they are Latin-1 too. No Latin-1 letter composes
// with another, so a text of them folds letter by letter.
struct DobraLatin1 {
    std::array<std::array<char16_t, 3>, 256> letras{};
    std::array<std::uint8_t, 256> tamanho{};
    std::array<bool, 256> emLatin1{};
};

const DobraLatin1& dobraLatin1()
{
    static const DobraLatin1 tabela = [] {
        DobraLatin1 t;
        for (char16_t c = 0; c < 256; ++c) {
            const QString d = platform::dobraTexto(QString(QChar(c)));
            t.tamanho[c] = std::uint8_t(std::min<qsizetype>(d.size(), 3));
            for (std::size_t k = 0; k < t.tamanho[c]; ++k) t.letras[c][k] = d[qsizetype(k)].unicode();
            t.emLatin1[c] = soLatin1(d);
        }
        return t;
    }();
    return tabela;
}

// Writes the name case folded at p, as C (char for Latin-1, else QChar);
// returns the end of what was written.
template <class C, class Vista>
C* escreveDobrado(Vista nome, C* p)
{
    if constexpr (!std::is_same_v<Vista, QLatin1StringView>) {
        if (!abaixoDe(nome, 0x100)) {
            const QString d = platform::dobraTexto(nome.toString());
            for (const QChar c : d) *p++ = C(c.unicode());
            return p;
        }
    }
    const DobraLatin1& t = dobraLatin1();
    for (const auto c : nome) {
        const char16_t u = codigo(c);
        if (u < 0x80) {
            *p++ = C(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
            continue;
        }
        for (std::size_t k = 0; k < t.tamanho[u]; ++k) *p++ = C(t.letras[u][k]);
    }
    return p;
}

// Appends a column's text to `destino` as Latin-1 when every letter of it
// is one (the same letters as its UTF-16 reading); false, with `destino` as
// it was, otherwise.
bool juntaLatin1(sqlite3_stmt* st, int c, QByteArray& destino)
{
    const auto* u = reinterpret_cast<const unsigned char*>(sqlite3_column_text(st, c));
    const qsizetype n = sqlite3_column_bytes(st, c);
    if (!u) return n == 0;
    // Letters of two bytes are those up to U+00FF.
    const auto dupla = [&](qsizetype i) {
        return (u[i] == 0xC2 || u[i] == 0xC3) && i + 1 < n && (u[i + 1] & 0xC0) == 0x80;
    };
    qsizetype letras = 0;
    for (qsizetype i = 0; i < n; ++i, ++letras) {
        if (u[i] < 0x80) continue;
        if (!dupla(i)) return false;
        ++i;
    }
    const qsizetype antes = destino.size();
    destino.resize(antes + letras);
    char* d = destino.data() + antes;
    for (qsizetype i = 0; i < n; ++i) {
        if (u[i] < 0x80) {
            *d++ = char(u[i]);
        } else {
            *d++ = char((u[i] & 0x1F) << 6 | (u[i + 1] & 0x3F));
            ++i;
        }
    }
    return true;
}

// The length of a Latin-1 text case folded, and whether that is Latin-1 too.
std::pair<std::uint32_t, bool> dobradoLatin1(QLatin1StringView texto)
{
    const DobraLatin1& t = dobraLatin1();
    std::uint32_t n = 0;
    bool latin1 = true;
    for (const char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        n += u < 0x80 ? 1 : t.tamanho[u];
        latin1 = latin1 && (u < 0x80 || t.emLatin1[u]);
    }
    return {n, latin1};
}

// A column's text as the engine's UTF-8 bytes; empty for any other value.
QByteArray bytesDoTexto(sqlite3_stmt* st, int c)
{
    if (sqlite3_column_type(st, c) != SQLITE_TEXT) return QByteArray();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                   sqlite3_column_bytes(st, c));
}

// A whole-number column as Qt's reading of it gives it.
qint64 inteiroDaColuna(sqlite3_stmt* st, int c)
{
    if (sqlite3_column_type(st, c) == SQLITE_INTEGER) return sqlite3_column_int64(st, c);
    return platform::valorDaColuna(st, c).toLongLong();
}

QLatin1StringView vistaDe(const char* p, std::uint32_t n) { return QLatin1StringView(p, n); }
QStringView vistaDe(const QChar* p, std::uint32_t n) { return QStringView(p, n); }

// Sorts the keys by their upper 32 bits, keys of equal upper bits kept in
// the order they come: one pass over the keys for each 11 bits (none for a
// digit that all keys share, none at all for keys already in order).
void ordenaPelaParteAlta(std::vector<std::uint64_t>& chaves)
{
    if (std::is_sorted(chaves.begin(), chaves.end())) return;
    platform::ordenaPorDigitos(chaves, 32, 64);
}
} // namespace

std::int32_t TabelaToponimos::pequeno(qint64 v, QHash<std::uint32_t, qint64>& lado, std::size_t i)
{
    if (v > std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return std::int32_t(v);
    lado.insert(std::uint32_t(i), v);
    return GRANDE;
}

std::size_t TabelaToponimos::bytes() const
{
    std::size_t n = linhas_.capacity() * sizeof(Linha) + rowids_.capacity() * sizeof(qint64)
                    + std::size_t(nomes_.capacity()) * sizeof(QChar) + std::size_t(nomesLatin1_.capacity())
                    + std::size_t(dobrados_.capacity()) * sizeof(QChar) + std::size_t(dobradosLatin1_.capacity())
                    + porIne_.capacity() * sizeof(std::uint32_t) + inesReais_.capacity() * sizeof(inesReais_[0]);
    for (const QString& d : descricoes_) n += sizeof(QString) + std::size_t(d.capacity()) * sizeof(QChar);
    for (const auto* lado : {&idsGrandes_, &inesGrandes_}) n += std::size_t(lado->capacity()) * 32;
    for (const auto* lado : {&descricoesGrandes_, &tamanhosGrandes_}) n += std::size_t(lado->capacity()) * 16;
    for (const QString& d : dobradoDoMotor_) n += 32 + std::size_t(d.capacity()) * sizeof(QChar);
    return n;
}

std::size_t TabelaToponimos::porRowid(qint64 rowid) const
{
    if (rowids_.empty())
        return rowid >= 1 && std::size_t(rowid) <= linhas_.size() ? std::size_t(rowid - 1) : linhas_.size();
    const auto it = std::lower_bound(rowids_.begin(), rowids_.end(), rowid);
    return it != rowids_.end() && *it == rowid ? std::size_t(it - rowids_.begin()) : linhas_.size();
}

std::pair<std::uint32_t, std::uint32_t> TabelaToponimos::trechoNome(std::size_t i) const
{
    const std::uint32_t total = std::uint32_t(nomes_.isEmpty() ? nomesLatin1_.size() : nomes_.size());
    const std::uint32_t fim = i + 1 < linhas_.size() ? linhas_[i + 1].nome : total;
    return {linhas_[i].nome, fim - linhas_[i].nome};
}

QAnyStringView TabelaToponimos::nome(std::size_t i) const
{
    const auto [de, n] = trechoNome(i);
    if (nomes_.isEmpty()) return QLatin1StringView(nomesLatin1_).mid(de, n);
    return QStringView(nomes_).mid(de, n);
}

QChar* TabelaToponimos::copiaNome(std::size_t i, QChar* p) const
{
    const auto [de, n] = trechoNome(i);
    if (nomes_.isEmpty()) {
        for (const char c : QLatin1StringView(nomesLatin1_).mid(de, n)) *p++ = QLatin1Char(c);
        return p;
    }
    const QStringView v = QStringView(nomes_).mid(de, n);
    return std::copy(v.begin(), v.end(), p);
}

QAnyStringView TabelaToponimos::dobrado(std::size_t i) const
{
    const std::uint32_t de = linhas_[i].dobrado, n = tamanhoDobrado(i);
    if (dobrados_.isEmpty()) return QLatin1StringView(dobradosLatin1_).mid(de, n);
    return QStringView(dobrados_).mid(de, n);
}

QAnyStringView TabelaToponimos::dobradoDoMotor(std::size_t i) const
{
    if (!dobradoDoMotor_.isEmpty()) {
        const auto it = dobradoDoMotor_.constFind(std::uint32_t(i));
        if (it != dobradoDoMotor_.cend()) return *it;
    }
    return dobrado(i);
}

bool TabelaToponimos::casa(std::size_t i, const platform::PadraoJet& padrao) const
{
    if (!temNome(i)) return false;
    if (!dobradoDoMotor_.isEmpty()) {
        const auto it = dobradoDoMotor_.constFind(std::uint32_t(i));
        if (it != dobradoDoMotor_.cend()) return padrao.casaDobrado(QStringView(*it));
    }
    const std::uint32_t de = linhas_[i].dobrado, n = tamanhoDobrado(i);
    if (dobrados_.isEmpty()) return padrao.casaDobrado(QLatin1StringView(dobradosLatin1_).mid(de, n));
    return padrao.casaDobrado(QStringView(dobrados_).mid(de, n));
}

std::shared_ptr<const TabelaToponimos> TabelaToponimos::de(const QSqlDatabase& db)
{
    return platform::guardadoDaLigacao<TabelaToponimos>(db, QStringLiteral("continente"),
                                                        {QStringLiteral("continente")}, [&] {
                                                            auto t = std::make_shared<TabelaToponimos>();
                                                            t->carrega(db);
                                                            return std::shared_ptr<const TabelaToponimos>(std::move(t));
                                                        });
}

void TabelaToponimos::carrega(const QSqlDatabase& db)
{
    QHash<QString, std::uint32_t> descricoes;
    QHash<QByteArray, std::uint32_t> descricoesPorBytes;
    // The rows whose Ine is a whole number, each a key of its code (above)
    // and its row (below), in stored order.
    std::vector<std::uint64_t> chavesIne;
    bool inesGrandes = false;
    // Each row's folded length, then where its folded name goes.
    std::vector<std::uint32_t> ondeDobrado;
    bool denso = true;
    qsizetype letrasPrevistas = 0;
    // Room for every row and name at once: grown row by row, the table would
    // hold about twice its size while it is read.
    // A table that cannot be counted tells so on the reading below.
    try {
        platform::percorre(db, QStringLiteral("SELECT COUNT(*), TOTAL(LENGTH(nome)) FROM continente"), {},
                           [&](sqlite3_stmt* st) {
                               const qint64 n = sqlite3_column_int64(st, 0);
                               const double letras = sqlite3_column_double(st, 1);
                               if (n > 0 && n < std::numeric_limits<std::uint32_t>::max()) {
                                   linhas_.reserve(std::size_t(n));
                                   chavesIne.reserve(std::size_t(n));
                                   ondeDobrado.reserve(std::size_t(n));
                               }
                               if (letras > 0 && letras < double(std::numeric_limits<std::int32_t>::max())) {
                                   letrasPrevistas = qsizetype(letras);
                                   nomesLatin1_.reserve(letrasPrevistas);
                               }
                           });
    } catch (const platform::DbError&) {}
    // The names are kept in Latin-1 (as they mostly are) until one is not;
    // the folded names are laid out once the rows are in order of Ine, in
    // Latin-1 when they all are.
    bool nomesEmLatin1 = true, dobradosEmLatin1 = true;
    const auto juntaNome = [&](const QString& nome) {
        if (nomesEmLatin1 && !soLatin1(nome)) {
            nomesEmLatin1 = false;
            nomes_.reserve(std::max(letrasPrevistas, nomesLatin1_.size() + nome.size()));
            nomes_.append(QLatin1StringView(nomesLatin1_));
            nomesLatin1_ = QByteArray();
        }
        if (!nomesEmLatin1) {
            nomes_ += nome;
            return;
        }
        const qsizetype n = nomesLatin1_.size();
        nomesLatin1_.resize(n + nome.size());
        char* p = nomesLatin1_.data() + n;
        for (const QChar c : nome) *p++ = char(c.unicode());
    };
    qsizetype totalDobrados = 0;
    platform::percorre(db, QStringLiteral("SELECT rowid, id, nome, Ine, \"descrição\" FROM continente ORDER BY rowid"),
                       {}, [&](sqlite3_stmt* st) {
                           const std::size_t i = linhas_.size();
                           const qint64 rowid = sqlite3_column_int64(st, 0);
                           if (denso && rowid != qint64(i) + 1) {
                               denso = false;
                               for (std::size_t k = 0; k < i; ++k) rowids_.push_back(qint64(k) + 1);
                           }
                           if (!denso) rowids_.push_back(rowid);
                           Linha l;
                           l.id = pequeno(inteiroDaColuna(st, 1), idsGrandes_, i);
                           l.ine = pequeno(inteiroDaColuna(st, 3), inesGrandes_, i);
                           switch (sqlite3_column_type(st, 3)) {
                           case SQLITE_INTEGER:
                               chavesIne.push_back(std::uint64_t(std::uint32_t(l.ine) ^ 0x80000000u) << 32 | i);
                               inesGrandes = inesGrandes || l.ine == GRANDE;
                               l.tipoIne = INE_INTEIRO;
                               break;
                           case SQLITE_FLOAT:
                               inesReais_.emplace_back(std::uint32_t(i), sqlite3_column_double(st, 3));
                               l.tipoIne = INE_REAL;
                               break;
                           default: break;
                           }
                           l.nome = std::uint32_t(nomesEmLatin1 ? nomesLatin1_.size() : nomes_.size());
                           const int tipo = sqlite3_column_type(st, 2);
                           l.comNome = tipo != SQLITE_NULL;
                           std::uint32_t tamanho = 0;
                           // A text of Latin-1 letters (most names) goes straight in.
                           const qsizetype antes = nomesLatin1_.size();
                           if (tipo == SQLITE_TEXT && nomesEmLatin1 && juntaLatin1(st, 2, nomesLatin1_)) {
                               const auto [n, latin1] = dobradoLatin1(QLatin1StringView(nomesLatin1_).sliced(antes));
                               tamanho = n;
                               dobradosEmLatin1 = dobradosEmLatin1 && latin1;
                           } else {
                               const QString nome = platform::valorDaColuna(st, 2).toString();
                               juntaNome(nome);
                               tamanho = std::uint32_t(nome.size());
                               if (!soAscii(nome)) {
                                   const QString dobrado = platform::dobraTexto(nome);
                                   tamanho = std::uint32_t(dobrado.size());
                                   dobradosEmLatin1 = dobradosEmLatin1 && soLatin1(dobrado);
                               }
                           }
                           l.tamanhoDobrado = std::uint16_t(std::min<std::uint32_t>(tamanho, TAMANHO_GRANDE));
                           if (tamanho >= TAMANHO_GRANDE) tamanhosGrandes_.insert(std::uint32_t(i), tamanho);
                           totalDobrados += tamanho;
                           ondeDobrado.push_back(tamanho);
                           if (l.comNome && tipo != SQLITE_TEXT)
                               dobradoDoMotor_.insert(std::uint32_t(i),
                                                      platform::dobraTexto(platform::textoDeUtf8(QByteArrayView(
                                                          sqlite3_column_text(st, 2), sqlite3_column_bytes(st, 2)))));
                           // A kind met before as the same stored text is found by its bytes.
                           const QByteArray bytesTipo = bytesDoTexto(st, 4);
                           const auto porBytes =
                               bytesTipo.isNull() ? descricoesPorBytes.cend() : descricoesPorBytes.constFind(bytesTipo);
                           std::optional<std::uint32_t> descricao;
                           // Copied now: reading the text as UTF-16 frees these bytes.
                           const QByteArray chaveTipo = porBytes == descricoesPorBytes.cend() && !bytesTipo.isNull()
                                                            ? QByteArray(bytesTipo.constData(), bytesTipo.size())
                                                            : QByteArray();
                           if (porBytes != descricoesPorBytes.cend()) {
                               descricao = *porBytes;
                           } else if (const QVariant valor = platform::valorDaColuna(st, 4); !valor.isNull()) {
                               const QString texto = valor.toString();
                               auto it = descricoes.constFind(texto);
                               if (it == descricoes.cend()) {
                                   it = descricoes.insert(texto, std::uint32_t(descricoes_.size()));
                                   descricoes_.push_back(texto);
                               }
                               descricao = *it;
                               if (!chaveTipo.isNull()) descricoesPorBytes.insert(chaveTipo, *it);
                           }
                           if (descricao) {
                               l.descricao = std::uint16_t(std::min<std::uint32_t>(*descricao, DESCRICAO_GRANDE));
                               if (*descricao >= DESCRICAO_GRANDE)
                                   descricoesGrandes_.insert(std::uint32_t(i), *descricao);
                           }
                           linhas_.push_back(l);
                       });
    if (nomesEmLatin1)
        nomesLatin1_.squeeze();
    else
        nomes_.squeeze();
    linhas_.shrink_to_fit();
    rowids_.shrink_to_fit();
    // By Ine, among equal codes in stored order; the folded names laid out
    // in that order, then the other rows' in stored order, and ranked.
    // A code beyond 32 bits (kept beside its row) is compared as it stands.
    if (!inesGrandes) ordenaPelaParteAlta(chavesIne);
    porIne_.reserve(chavesIne.size());
    for (const std::uint64_t c : chavesIne) porIne_.push_back(std::uint32_t(c));
    chavesIne = {};
    if (inesGrandes)
        std::stable_sort(porIne_.begin(), porIne_.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return ine(a) < ine(b); });
    if (dobradosEmLatin1) {
        dobradosLatin1_ = QByteArray(totalDobrados, Qt::Uninitialized);
        if (nomesEmLatin1)
            dispoe(dobradosLatin1_.data(), nomesLatin1_.constData(), ondeDobrado);
        else
            dispoe(dobradosLatin1_.data(), nomes_.constData(), ondeDobrado);
    } else {
        dobrados_ = QString(totalDobrados, Qt::Uninitialized);
        if (nomesEmLatin1)
            dispoe(dobrados_.data(), nomesLatin1_.constData(), ondeDobrado);
        else
            dispoe(dobrados_.data(), nomes_.constData(), ondeDobrado);
    }
}

template <class C, class Letra>
void TabelaToponimos::dispoe(C* inicio, const Letra* nomes, std::vector<std::uint32_t>& onde)
{
    // Each row's place: porIne_'s rows one after the other, then the others
    // in stored order.
    std::uint32_t lugar = 0;
    for (const std::uint32_t i : porIne_) lugar += std::exchange(onde[i], lugar);
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        if (linhas_[i].tipoIne != INE_INTEIRO) lugar += std::exchange(onde[i], lugar);
    // The rows taken in stored order, as their names lie: each folded name
    // written at its place and numbered among the distinct ones, which are
    // kept apart, where they are found again without reaching into the
    // whole text.
    using Texto = std::conditional_t<std::is_same_v<C, char>, QByteArray, QString>;
    QHash<Texto, std::uint32_t> distintos;
    std::vector<Texto> primeiros;
    for (std::size_t i = 0; i < linhas_.size(); ++i) {
        Linha& l = linhas_[i];
        const auto [de, tamanho] = trechoNome(i);
        C* const p = inicio + onde[i];
        C* const fim = escreveDobrado(vistaDe(nomes + de, tamanho), p);
        l.dobrado = onde[i];
        auto it = distintos.constFind(Texto::fromRawData(p, fim - p));
        if (it == distintos.cend()) {
            primeiros.emplace_back(p, fim - p);
            it = distintos.insert(primeiros.back(), std::uint32_t(primeiros.size() - 1));
        }
        l.ordem = *it;
    }
    onde = {};
    distintos = {};
    using Vista = std::conditional_t<std::is_same_v<C, char>, QLatin1StringView, QStringView>;
    std::vector<Vista> vistas;
    vistas.reserve(primeiros.size());
    for (const Texto& t : primeiros) vistas.emplace_back(t);
    ordena(vistas);
}

template <class Vista>
void TabelaToponimos::ordena(const std::vector<Vista>& distintos)
{
    // Every distinct name ranked once in the database's order: a search then
    // sorts its rows by rank and stored order. The names' base letters one
    // after the other: base k ends at fimBase[k].
    QString bases;
    std::vector<std::uint32_t> fimBase(distintos.size());
    {
        QString espaco;
        for (std::size_t k = 0; k < distintos.size(); ++k) {
            const QString dobrado = distintos[k].toString();
            bases += platform::letrasBase(dobrado, espaco);
            fimBase[k] = std::uint32_t(bases.size());
        }
    }
    const auto base = [&](std::uint32_t k) {
        const std::uint32_t de = k == 0 ? 0 : fimBase[k - 1];
        return QStringView(bases).mid(de, fimBase[k] - de);
    };
    std::vector<std::uint32_t> porOrdem(distintos.size());
    for (std::uint32_t k = 0; k < porOrdem.size(); ++k) porOrdem[k] = k;
    std::sort(porOrdem.begin(), porOrdem.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (const int c = base(a).compare(base(b))) return c < 0;
        return distintos[a].compare(distintos[b]) < 0;
    });
    std::vector<std::uint32_t> posto(porOrdem.size());
    for (std::uint32_t k = 0; k < porOrdem.size(); ++k) posto[porOrdem[k]] = k;
    for (Linha& l : linhas_) l.ordem = posto[l.ordem];
}

std::vector<std::uint32_t> TabelaToponimos::linhasComNome(qint64 de, qint64 ate) const
{
    std::vector<std::uint32_t> r;
    if (de >= ate) return r;
    const auto menor = [this](std::uint32_t i, qint64 v) { return ine(i) < v; };
    const auto fim = std::lower_bound(porIne_.begin(), porIne_.end(), ate, menor);
    const auto inicio = std::lower_bound(porIne_.begin(), fim, de, menor);
    r.reserve(std::size_t(fim - inicio));
    for (auto it = inicio; it != fim; ++it)
        if (temNome(*it)) r.push_back(*it);
    for (const auto& [i, v] : inesReais_)
        if (v >= double(de) && v < double(ate) && temNome(i)) r.push_back(i);
    return r;
}

std::vector<std::uint32_t> TabelaToponimos::linhasQueCasam(qint64 de, qint64 ate,
                                                           const platform::PadraoJet& padrao) const
{
    std::vector<std::uint32_t> r;
    if (de >= ate) return r;
    const auto casa = [&](std::size_t i) { return this->casa(i, padrao); };
    const auto menor = [this](std::uint32_t i, qint64 v) { return ine(i) < v; };
    const auto fim = std::lower_bound(porIne_.begin(), porIne_.end(), ate, menor);
    const auto inicio = std::lower_bound(porIne_.begin(), fim, de, menor);
    const QString letras = padrao.letrasContidas();
    if (letras.isEmpty() || inicio == fim) {
        for (auto it = inicio; it != fim; ++it)
            if (casa(*it)) r.push_back(*it);
    } else {
        // The range's names lie one after the other: one search for the
        // letters through them all, each place found settled by its row.
        const qsizetype de0 = linhas_[*inicio].dobrado;
        const qsizetype ate0 = qsizetype(linhas_[*(fim - 1)].dobrado) + tamanhoDobrado(*(fim - 1));
        const auto procura = [&](auto bloco, auto agulha) {
            auto it = inicio;
            for (qsizetype pos = bloco.indexOf(agulha, de0); pos >= 0; pos = bloco.indexOf(agulha, pos)) {
                // The last row that starts at or before the place found.
                it =
                    std::upper_bound(it, fim, pos,
                                     [this](qsizetype v, std::uint32_t i) { return v < qsizetype(linhas_[i].dobrado); })
                    - 1;
                const std::size_t i = *it;
                const qsizetype fimLinha = qsizetype(linhas_[i].dobrado) + tamanhoDobrado(i);
                if (pos + qsizetype(agulha.size()) > fimLinha) {
                    ++pos; // across two names
                    continue;
                }
                if (!dobradoDoMotor_.contains(std::uint32_t(i)) && casa(i)) r.push_back(std::uint32_t(i));
                pos = fimLinha;
                ++it;
                if (it == fim) break;
            }
        };
        if (!dobrados_.isEmpty()) {
            procura(QStringView(dobrados_).left(ate0), QStringView(letras));
        } else if (soLatin1(letras)) {
            const QByteArray agulha = letras.toLatin1();
            procura(BlocoLatin1{std::string_view(dobradosLatin1_.constData(), std::size_t(ate0))},
                    std::string_view(agulha.constData(), std::size_t(agulha.size())));
        } // else no name of Latin-1 letters holds them
        // A name that the engine reads otherwise, on its own.
        for (auto m = dobradoDoMotor_.cbegin(); m != dobradoDoMotor_.cend(); ++m) {
            const std::size_t i = m.key();
            if (linhas_[i].tipoIne == INE_INTEIRO && ine(i) >= de && ine(i) < ate && casa(i))
                r.push_back(std::uint32_t(i));
        }
    }
    for (const auto& [i, v] : inesReais_)
        if (v >= double(de) && v < double(ate) && casa(i)) r.push_back(i);
    return r;
}

} // namespace vorn
